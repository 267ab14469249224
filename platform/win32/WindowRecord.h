// Private records of the layer's windows and classes, shared by the Win32 core and the other families.
#pragma once

#include <map>
#include <string>

#include "platform/win32/User.h"

struct SDL_Window;
struct SDL_Rect;

// A solid brush (a GDI stock object): the colour a window of its class is painted with as it is shown.
struct SLayerBrush
{
    DWORD dwKind; // tag of the GDI objects DeleteObject tells apart
    BYTE byRed, byGreen, byBlue;
};

// A registered window class.
struct SLayerClass
{
    std::u16string strName;   // as registered
    std::u16string strFolded; // lower-case form used for look-ups
    UINT uStyle = 0;
    WNDPROC pfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
};

// A window of this process, or a stand-in for a top-level window that another process owns.
struct SLayerWindow
{
    std::u16string strClass; // class name as registered (remote: as asked)
    std::u16string strTitle;
    WNDPROC pfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    HWND hParent = nullptr;
    HMENU hMenu = nullptr;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    HBRUSH hbrBackground = nullptr;   // the class's background
    SDL_Window* pSDLWindow = nullptr; // null for remote stand-ins and when no display exists
    unsigned int uSDLId = 0;
    int iWidth = 0; // client size
    int iHeight = 0;
    int iX = 0; // top-left corner of the window rectangle (frame included), in screen pixels
    int iY = 0;
    bool bPlaced = false;     // created at a given place (not CW_USEDEFAULT) or placed since
    bool bFullscreen = false; // the SDL window covers the display in its fullscreen mode
    bool bVisible = false;
    bool bIconic = false;
    bool bDestroying = false;
    std::map<std::u16string, HANDLE> mapProps; // keys folded to lower case
    int iInstanceSocket = -1;                  // listening socket named after the class, when this window holds it
    bool bRemote = false;                      // a window of another process, reached through its class socket
    std::string strRemoteSocket;               // remote: the socket file it was found at
    bool bRemoteBusy = false; // remote: took a request but did not answer in time; later ones are left queued
};

// The SDL window behind a window of this process (null for other handles).
SDL_Window* LayerGetSDLWindow(HWND hWnd);
// The record behind a live handle, or null.
SLayerWindow* LayerFindWindow(HWND hWnd);
// A GL context made or made current on an SDL window holds it until it lets go: a window destroyed meanwhile
// hides its SDL window and leaves its destruction to the last holder's letting go, so that the context can still
// be made current on it and free its objects after the window is gone (a program's exit destroys its window before
// its renderer lets go of the device).
void LayerHoldSDLWindow(SDL_Window* pWindow);
void LayerLetGoSDLWindow(SDL_Window* pWindow);
// The window of this process made from an SDL window id, or null.
HWND LayerWindowFromSDLId(unsigned int uId);
// Makes SDL's video subsystem ready; false when no display can be opened.
bool LayerInitVideo();
// The display mode ChangeDisplaySettingsW switched to (0 x 0: the desktop's own). It is a virtual mode: the
// display keeps the desktop's own. A pop-up window without a caption whose rectangle is exactly (0, 0, width,
// height) of that mode is fullscreen: it covers the display (SDL's desktop fullscreen) and shows its client area,
// which keeps the mode's size, scaled to the largest size that keeps its aspect, centred between dark bars.
void LayerSetDisplayMode(int iWidth, int iHeight);
// For a fullscreen window: its client size and where its client area is shown on a surface of the given size (the
// window's drawable, whose rows run from the top here, or the window in SDL's coordinates). False for any other
// window, whose client area is its whole surface.
bool LayerScaledClient(SDL_Window* pWindow, int iSurfaceWidth, int iSurfaceHeight, int* piClientWidth,
                       int* piClientHeight, SDL_Rect* pShown);
// The bars around the shown client area on the surface, as GL counts rows (from the bottom): how many (0 to 2) went
// into the array.
int LayerBarRects(int iSurfaceWidth, int iSurfaceHeight, const SDL_Rect& shown, SDL_Rect aBars[2]);
// Whether the window's SDL window holds the keyboard focus of the display (X input focus), waiting (up to 20
// seconds) for the display to report a focus change that is on its way. For tests and tools.
bool LayerHasInputFocus(HWND hWnd);
// The size LayerSetDisplayMode last set, 0 x 0 for the desktop's own mode.
void LayerGetDisplayMode(int* piWidth, int* piHeight);
