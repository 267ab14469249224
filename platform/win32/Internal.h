// Private links between the Win32 core's implementation files.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/WindowRecord.h"

// Messages.cpp: the queue of posted and input messages.
void LayerQueueMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void LayerDropWindowMessages(HWND hWnd);
void LayerSetFrameCount(DWORD dwFrames);

// Windows.cpp: the live windows and the focus, foreground and capture windows.
std::vector<HWND> LayerAllWindows();
void LayerForgetWindowState(HWND hWnd);
void LayerFocusChanged(HWND hWnd, bool bGained);
void LayerSetIconic(HWND hWnd, bool bIconic);
void LayerSizeChanged(HWND hWnd, int iWidth, int iHeight);
// SDL says the window's size changed: its client area follows, unless it is fullscreen.
void LayerSDLWindowResized(HWND hWnd);
// A pointer position in SDL's coordinates of the window becomes one of its client area (a fullscreen window's is
// shown scaled between bars); false when it lies outside the client area of a fullscreen window, on its bars.
bool LayerClientPoint(HWND hWnd, int* piX, int* piY);
// SDL moved the window's client area to a screen position.
void LayerWindowMoved(HWND hWnd, int iClientX, int iClientY);
void LayerAddRemoteWindow(SLayerWindow* pRemote);

// Timers.cpp.
bool LayerTakeDueTimer(HWND hFilter, UINT uMin, UINT uMax, bool bRemove, MSG* pMsg);
bool LayerNextTimerDue(DWORD* pdwDue);
void LayerKillWindowTimers(HWND hWnd);

// Snap.cpp: the event script's "snap FILE" waits for the next picture presented.
void LayerRequestSnap(const std::string& strPath);
void LayerClearSnaps();

// Events.cpp: SDL events and script events become Win32 input messages.
void LayerPumpEvents();
void LayerInjectScriptEvents(DWORD dwFrame);
DWORD LayerScriptFrameStep();
void LayerClearScript();
void LayerQueueKey(HWND hWnd, UINT uVirtualKey, bool bDown, bool bExtended);
void LayerQueueMouseMove(HWND hWnd, int x, int y);
void LayerQueueMouseButton(HWND hWnd, int iButton, bool bDown, int x, int y);
void LayerQueueWheel(HWND hWnd, int iDelta, int x, int y);
void LayerQueueText(HWND hWnd, const std::u16string& strText);
void LayerRetrieveKeyMessage(const MSG& msg);
void LayerResetInput();

// Signals.cpp: from the first top-level window on, SIGTERM, SIGHUP and SIGINT are held for the message loop, which
// takes each as a close of the window; a second one before the loop took the first ends the program at once.
void LayerWatchCloseSignals();
bool LayerTakeCloseSignal();

// DisplayState.cpp: whether the display's keyboard holds Shift, Ctrl or Alt (VK_SHIFT, VK_CONTROL, VK_MENU) at
// the moment of the call, with or without a window; false for other keys and without a display.
bool LayerModifierHeld(UINT uVirtualKey);
// Writes the window's fullscreen state into its X window's _NET_WM_STATE when no window manager runs to do it, and
// then makes a fullscreen window cover its display.
void LayerSyncFullscreenState(SDL_Window* pWindow, bool bFullscreen);
// Makes the colour the X window's background and fills the window with it; false where the window is not an X
// window of a true-colour or direct-colour visual.
bool LayerFillWindowBackground(SDL_Window* pWindow, unsigned char byRed, unsigned char byGreen, unsigned char byBlue);

// SingleInstance.cpp: the socket file named after a window class, through which other processes of the same user
// find its window. The path is empty where no folder of the user's alone can be had.
std::string LayerClassSocketPath(const std::u16string& strClass);
// The window's listening socket, or -1 when another live window (here or in another process) holds the class's.
int LayerBindClassSocket(HWND hWnd, const std::u16string& strClass);
void LayerCloseClassSocket(int iSocket);
// Serves what has arrived on the windows' channels; never waits.
void LayerPollClassSockets();
HWND LayerFindRemoteWindow(const std::u16string& strClass, const WCHAR* pszTitle);
bool LayerSendRemote(SLayerWindow* pRemote, const std::string& strCommand, std::string* pstrReply);

// Icons.cpp: shows the icon as the window's own (nothing for a null icon).
void LayerSetWindowIcon(SDL_Window* pWindow, HICON hIcon);

// Clock.cpp.
DWORD LayerTickCount();

// Files.cpp: the path rules. Normalizing turns "\\" into "/" and collapses ".", ".." and repeated
// separators in the text; resolving then finds an existing file by its exact name, else case-insensitively
// in its folder.
std::u16string LayerFoldCase(const std::u16string& s);
std::string LayerNormalizePath(const WCHAR* pszPath);
std::string LayerResolvePath(const WCHAR* pszPath);
// The program's file, links resolved ("" when the system does not say).
std::string LayerProgramPath();
