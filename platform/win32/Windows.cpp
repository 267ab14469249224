// Window classes and windows on SDL2, properties, visibility, focus, foreground and mouse capture.
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>
#include <unistd.h>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Utf.h"

// After the layer's headers, whose APIENTRY stays.
#include <GL/gl.h>

#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_INVALID_WINDOW_HANDLE 1400

namespace
{
std::vector<std::unique_ptr<SLayerClass>> g_classes;
std::vector<SLayerWindow*> g_windows; // live windows of this process and remote stand-ins
// Records of destroyed windows are freed only some destructions later, so that a window made right after one
// is destroyed never gets its handle (as on Windows, where a handle is not handed out again at once).
// Reached from static initialisers too (test processes that run a role before main).
std::deque<std::unique_ptr<SLayerWindow>>& Destroyed()
{
    static std::deque<std::unique_ptr<SLayerWindow>> destroyed;
    return destroyed;
}
constexpr size_t kDestroyedKept = 16;
// SDL windows that GL contexts hold (LayerHoldSDLWindow): how many hold each, and whether its window is destroyed
// and the SDL window waits for the last to let go.
struct SHeldSDLWindow
{
    int iHolders = 0;
    bool bWindowGone = false;
};
// Reached from static initialisers too (test processes that run a role before main).
std::map<SDL_Window*, SHeldSDLWindow>& HeldSDLWindows()
{
    static std::map<SDL_Window*, SHeldSDLWindow> held;
    return held;
}
HWND g_hFocus = nullptr;
HWND g_hForeground = nullptr;
HWND g_hCapture = nullptr;
int g_iVideo = -1;    // -1 untried, 0 no display, 1 ready
int g_iModeWidth = 0; // display mode of ChangeDisplaySettingsW; 0 x 0 is the desktop's own
int g_iModeHeight = 0;
int g_iCursorCount = 0;  // ShowCursor's display counter
bool g_bClipped = false; // ClipCursor holds the pointer in g_rcClip
RECT g_rcClip = {0, 0, 0, 0};

// Frame measures, in pixels: the caption bar, the sizing border, the fixed (dialog) border, a thin border and
// the menu bar.
constexpr int kCaption = 23;
constexpr int kSizeFrame = 8;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kMenu = 20;

// What the style's frame adds on each side of the client area.
RECT FrameOf(DWORD dwStyle, bool bMenu)
{
    int iSide = 0;
    if (dwStyle & WS_THICKFRAME)
        iSide = kSizeFrame;
    else if (dwStyle & WS_DLGFRAME)
        iSide = kFixedFrame;
    else if (dwStyle & WS_BORDER)
        iSide = kBorder;
    int iTop = iSide;
    if ((dwStyle & WS_CAPTION) == WS_CAPTION)
        iTop += kCaption;
    if (bMenu)
        iTop += kMenu;
    return {iSide, iTop, iSide, iSide};
}

// A pop-up without a caption has no frame the display should draw.
bool IsFrameless(DWORD dwStyle)
{
    return (dwStyle & WS_POPUP) && !(dwStyle & WS_CAPTION);
}

SLayerClass* FindClass(const WCHAR* pszName)
{
    if (!pszName)
        return nullptr;
    const std::u16string strFolded = LayerFoldCase(pszName);
    for (auto& p : g_classes)
    {
        if (p->strFolded == strFolded)
            return p.get();
    }
    return nullptr;
}

std::u16string PropKey(LPCWSTR pszName)
{
    if (IS_INTRESOURCE(pszName))
    {
        const std::string strAtom = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(pszName));
        return Utf8ToUtf16(strAtom);
    }
    return LayerFoldCase(pszName);
}

SLayerWindow* Local(HWND hWnd)
{
    SLayerWindow* p = LayerFindWindow(hWnd);
    if (!p || p->bRemote)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return p;
}

// Makes hWnd the active window holding the focus, telling the old and the new one as Windows does.
void Activate(HWND hWnd)
{
    if (g_hFocus == hWnd)
        return;
    const HWND hOld = g_hFocus;
    g_hFocus = hWnd;
    if (hOld && LayerFindWindow(hOld))
    {
        SendMessageW(hOld, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hWnd));
        SendMessageW(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    if (hWnd)
    {
        SendMessageW(hWnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(hOld));
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    }
}
RECT FrameOfWindow(const SLayerWindow* p)
{
    return FrameOf(p->dwStyle, p->hMenu != nullptr);
}

// Puts the SDL window's client area where the window rectangle says.
void PlaceSDLWindow(SLayerWindow* p)
{
    if (!p->pSDLWindow || !p->bPlaced || p->bFullscreen)
        return;
    const RECT frame = FrameOfWindow(p);
    SDL_SetWindowPosition(p->pSDLWindow, p->iX + frame.left, p->iY + frame.top);
}

void ApplyClip();

// A pop-up window without a caption that covers exactly the switched display mode is shown fullscreen: it covers
// the display in the desktop's own mode, which is never changed, and shows its client area (of the switched mode's
// size) scaled onto it. Any other window, or the desktop's own mode, is a plain window.
void UpdateFullscreen(SLayerWindow* p)
{
    if (!p->pSDLWindow)
        return;
    const bool bWants = g_iModeWidth > 0 && (p->dwStyle & WS_POPUP) && (p->dwStyle & WS_CAPTION) != WS_CAPTION &&
                        p->iX == 0 && p->iY == 0 && p->iWidth == g_iModeWidth && p->iHeight == g_iModeHeight;
    if (bWants == p->bFullscreen)
        return;
    if (bWants)
        p->bFullscreen = SDL_SetWindowFullscreen(p->pSDLWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    else
    {
        SDL_SetWindowFullscreen(p->pSDLWindow, 0);
        p->bFullscreen = false;
        SDL_SetWindowSize(p->pSDLWindow, p->iWidth, p->iHeight);
        PlaceSDLWindow(p);
    }
    LayerSyncFullscreenState(p->pSDLWindow, p->bFullscreen);
    if (g_bClipped)
        ApplyClip(); // the client area moved on the SDL window
}

// A window being shown is erased with its class background before anything draws in it: the X server fills it
// with the brush's colour; elsewhere the colour goes into the window's frame buffer once, through a GL context of
// the layer's own that leaves the current one as it was.
void PaintBackground(SLayerWindow* p)
{
    if (!p->pSDLWindow || !p->hbrBackground)
        return;
    const SLayerBrush* pBrush = p->hbrBackground;
    if (LayerFillWindowBackground(p->pSDLWindow, pBrush->byRed, pBrush->byGreen, pBrush->byBlue))
        return;
    SDL_Window* pPrevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext hPrevContext = SDL_GL_GetCurrentContext();
    if (SDL_GLContext hContext = SDL_GL_CreateContext(p->pSDLWindow))
    {
        SDL_GL_SetSwapInterval(0);
        glClearColor(pBrush->byRed / 255.0f, pBrush->byGreen / 255.0f, pBrush->byBlue / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(p->pSDLWindow);
        SDL_GL_DeleteContext(hContext);
    }
    if (hPrevContext)
        SDL_GL_MakeCurrent(pPrevWindow, hPrevContext);
    else
        SDL_GL_MakeCurrent(p->pSDLWindow, nullptr);
}

// Where a client area of w x h is shown on a surface of sw x sh: scaled to the largest size that keeps its aspect,
// centred.
SDL_Rect FitClient(int w, int h, int sw, int sh)
{
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return {0, 0, std::max(sw, 0), std::max(sh, 0)};
    SDL_Rect rc;
    // Whichever side fills the surface first decides the scale; the other is rounded to the nearest pixel.
    if (static_cast<long long>(sw) * h <= static_cast<long long>(sh) * w)
    {
        rc.w = sw;
        rc.h = std::max(1, static_cast<int>((static_cast<long long>(h) * sw + w / 2) / w));
    }
    else
    {
        rc.h = sh;
        rc.w = std::max(1, static_cast<int>((static_cast<long long>(w) * sh + h / 2) / h));
    }
    rc.x = (sw - rc.w) / 2;
    rc.y = (sh - rc.h) / 2;
    return rc;
}

SLayerWindow* LocalOfSDLWindow(SDL_Window* pWindow)
{
    for (SLayerWindow* p : g_windows)
    {
        if (!p->bRemote && p->pSDLWindow == pWindow)
            return p;
    }
    return nullptr;
}

// Confines the pointer to the clip rectangle inside each window it overlaps (SDL confines per window, in its own
// coordinates: a fullscreen window's client area lies scaled between its bars).
void ApplyClip()
{
    if (g_iVideo != 1)
        return;
    for (SLayerWindow* p : g_windows)
    {
        if (p->bRemote || !p->pSDLWindow)
            continue;
        const RECT frame = FrameOfWindow(p);
        const int iLeft = p->iX + frame.left;
        const int iTop = p->iY + frame.top;
        SDL_Rect rc = {std::max<int>(g_rcClip.left - iLeft, 0), std::max<int>(g_rcClip.top - iTop, 0), 0, 0};
        rc.w = std::min<int>(g_rcClip.right - iLeft, p->iWidth) - rc.x;
        rc.h = std::min<int>(g_rcClip.bottom - iTop, p->iHeight) - rc.y;
        if (p->bFullscreen && rc.w > 0 && rc.h > 0)
        {
            int iSurfaceWidth = 0, iSurfaceHeight = 0;
            SDL_GetWindowSize(p->pSDLWindow, &iSurfaceWidth, &iSurfaceHeight);
            const SDL_Rect shown = FitClient(p->iWidth, p->iHeight, iSurfaceWidth, iSurfaceHeight);
            const int iRight = shown.x + (rc.x + rc.w) * shown.w / p->iWidth;
            const int iBottom = shown.y + (rc.y + rc.h) * shown.h / p->iHeight;
            rc.x = shown.x + rc.x * shown.w / p->iWidth;
            rc.y = shown.y + rc.y * shown.h / p->iHeight;
            rc.w = iRight - rc.x;
            rc.h = iBottom - rc.y;
        }
        SDL_SetWindowMouseRect(p->pSDLWindow, (g_bClipped && rc.w > 0 && rc.h > 0) ? &rc : nullptr);
    }
}
} // namespace

bool LayerScaledClient(SDL_Window* pWindow, int iSurfaceWidth, int iSurfaceHeight, int* piClientWidth,
                       int* piClientHeight, SDL_Rect* pShown)
{
    const SLayerWindow* p = pWindow ? LocalOfSDLWindow(pWindow) : nullptr;
    if (!p || !p->bFullscreen)
        return false;
    *piClientWidth = p->iWidth;
    *piClientHeight = p->iHeight;
    *pShown = FitClient(p->iWidth, p->iHeight, iSurfaceWidth, iSurfaceHeight);
    return true;
}

int LayerBarRects(int iSurfaceWidth, int iSurfaceHeight, const SDL_Rect& shown, SDL_Rect aBars[2])
{
    int n = 0;
    auto Add = [&](int x, int y, int w, int h)
    {
        if (w > 0 && h > 0)
            aBars[n++] = {x, y, w, h};
    };
    // Below and above (shown.y counts rows from the top), or left and right.
    if (shown.w >= iSurfaceWidth)
    {
        Add(0, 0, iSurfaceWidth, iSurfaceHeight - shown.y - shown.h);
        Add(0, iSurfaceHeight - shown.y, iSurfaceWidth, shown.y);
    }
    else
    {
        Add(0, 0, shown.x, iSurfaceHeight);
        Add(shown.x + shown.w, 0, iSurfaceWidth - shown.x - shown.w, iSurfaceHeight);
    }
    return n;
}

bool LayerClientPoint(HWND hWnd, int* piX, int* piY)
{
    const SLayerWindow* p = LayerFindWindow(hWnd);
    if (!p || p->bRemote || !p->bFullscreen || !p->pSDLWindow)
        return true;
    int iSurfaceWidth = 0, iSurfaceHeight = 0;
    SDL_GetWindowSize(p->pSDLWindow, &iSurfaceWidth, &iSurfaceHeight);
    const SDL_Rect shown = FitClient(p->iWidth, p->iHeight, iSurfaceWidth, iSurfaceHeight);
    if (shown.w <= 0 || shown.h <= 0)
        return false;
    // The client pixel under the surface pixel; the bars map beyond the client area's edges.
    auto Map = [](int v, int iOrigin, int iShown, int iClient)
    {
        const long long d = static_cast<long long>(v - iOrigin) * iClient;
        return static_cast<int>(d >= 0 ? d / iShown : -((-d + iShown - 1) / iShown));
    };
    *piX = Map(*piX, shown.x, shown.w, p->iWidth);
    *piY = Map(*piY, shown.y, shown.h, p->iHeight);
    return *piX >= 0 && *piX < p->iWidth && *piY >= 0 && *piY < p->iHeight;
}

bool LayerInitVideo()
{
    if (g_iVideo < 0)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Mesa's software renderer draws on a thread for each processor (32 at most), and waits for ever on those
        // that did not start; where the system would refuse some it is told to draw on the program's thread (it
        // reads this once, as it loads).
        const long lProcessors = sysconf(_SC_NPROCESSORS_ONLN);
        const unsigned uDrawing = lProcessors > 32 ? 32u : lProcessors > 1 ? static_cast<unsigned>(lProcessors) : 0u;
        if (!std::getenv("LP_NUM_THREADS") && LayerSpareThreads(uDrawing) < uDrawing)
        {
            setenv("LP_NUM_THREADS", "0", 0);
            LayerNoteThreadRefused("the GL driver (Mesa's llvmpipe)", "it is told to draw on the program's thread");
        }
        g_iVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
        if (g_iVideo)
            SDL_StartTextInput();
        else
        {
            SDL_Log("video: SDL_InitSubSystem failed: %s", SDL_GetError());
            LayerNoteStartFailure(LAYER_START_DISPLAY, SDL_GetError());
        }
    }
    return g_iVideo == 1;
}

SLayerWindow* LayerFindWindow(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    SLayerWindow* p = reinterpret_cast<SLayerWindow*>(hWnd);
    return std::find(g_windows.begin(), g_windows.end(), p) != g_windows.end() ? p : nullptr;
}

SDL_Window* LayerGetSDLWindow(HWND hWnd)
{
    SLayerWindow* p = LayerFindWindow(hWnd);
    return p ? p->pSDLWindow : nullptr;
}

void LayerHoldSDLWindow(SDL_Window* pWindow)
{
    if (pWindow)
        ++HeldSDLWindows()[pWindow].iHolders;
}

void LayerLetGoSDLWindow(SDL_Window* pWindow)
{
    auto held = HeldSDLWindows().find(pWindow);
    if (held == HeldSDLWindows().end() || --held->second.iHolders > 0)
        return;
    if (held->second.bWindowGone)
        SDL_DestroyWindow(pWindow);
    HeldSDLWindows().erase(held);
}

HWND LayerWindowFromSDLId(unsigned int uId)
{
    for (SLayerWindow* p : g_windows)
    {
        if (!p->bRemote && p->pSDLWindow && p->uSDLId == uId)
            return reinterpret_cast<HWND>(p);
    }
    return nullptr;
}

std::vector<HWND> LayerAllWindows()
{
    std::vector<HWND> out;
    for (SLayerWindow* p : g_windows)
    {
        if (!p->bRemote)
            out.push_back(reinterpret_cast<HWND>(p));
    }
    return out;
}

void LayerAddRemoteWindow(SLayerWindow* pRemote)
{
    g_windows.push_back(pRemote);
}

void LayerFocusChanged(HWND hWnd, bool bGained)
{
    if (bGained)
    {
        g_hForeground = hWnd;
        Activate(hWnd);
    }
    else if (g_hFocus == hWnd)
    {
        if (g_hForeground == hWnd)
            g_hForeground = nullptr;
        Activate(nullptr);
    }
}

void LayerSetIconic(HWND hWnd, bool bIconic)
{
    if (SLayerWindow* p = Local(hWnd))
        p->bIconic = bIconic;
}

void LayerSetDisplayMode(int iWidth, int iHeight)
{
    g_iModeWidth = std::max(iWidth, 0);
    g_iModeHeight = std::max(iHeight, 0);
    for (SLayerWindow* p : g_windows)
    {
        if (!p->bRemote)
            UpdateFullscreen(p);
    }
}

bool LayerHasInputFocus(HWND hWnd)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !p->pSDLWindow)
        return false;
    // Focus changes come back from the display as events; a loaded display may take seconds to send them.
    const Uint64 qwEnd = SDL_GetTicks64() + 20000;
    for (;;)
    {
        SDL_PumpEvents();
        if (SDL_GetKeyboardFocus() == p->pSDLWindow)
            return true;
        if (SDL_GetTicks64() >= qwEnd)
            return false;
        SDL_Delay(5);
    }
}

void LayerGetDisplayMode(int* piWidth, int* piHeight)
{
    *piWidth = g_iModeWidth;
    *piHeight = g_iModeHeight;
}

void LayerWindowMoved(HWND hWnd, int iClientX, int iClientY)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || p->bFullscreen)
        return;
    const RECT frame = FrameOfWindow(p);
    p->iX = iClientX - frame.left;
    p->iY = iClientY - frame.top;
}

void LayerSDLWindowResized(HWND hWnd)
{
    SLayerWindow* p = Local(hWnd);
    // A fullscreen window's client area keeps the switched mode's size, whatever the display's is. SDL's size is
    // read now rather than taken from the event, which may be older than the last change the layer made.
    if (!p || !p->pSDLWindow || p->bFullscreen)
        return;
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(p->pSDLWindow, &iWidth, &iHeight);
    LayerSizeChanged(hWnd, iWidth, iHeight);
}

void LayerSizeChanged(HWND hWnd, int iWidth, int iHeight)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || (p->iWidth == iWidth && p->iHeight == iHeight))
        return;
    p->iWidth = iWidth;
    p->iHeight = iHeight;
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(iWidth, iHeight));
}

void LayerForgetWindowState(HWND hWnd)
{
    if (g_hFocus == hWnd)
        g_hFocus = nullptr;
    if (g_hForeground == hWnd)
        g_hForeground = nullptr;
    if (g_hCapture == hWnd)
    {
        g_hCapture = nullptr;
        if (g_iVideo == 1)
            SDL_CaptureMouse(SDL_FALSE);
    }
}

ATOM RegisterClassExW(const WNDCLASSEXW* pClass)
{
    if (!pClass || !pClass->lpszClassName || IS_INTRESOURCE(pClass->lpszClassName) || !pClass->lpfnWndProc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(pClass->lpszClassName))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto p = std::make_unique<SLayerClass>();
    p->strName = pClass->lpszClassName;
    p->strFolded = LayerFoldCase(p->strName);
    p->uStyle = pClass->style;
    p->pfnWndProc = pClass->lpfnWndProc;
    p->hInstance = pClass->hInstance;
    p->hIcon = pClass->hIcon;
    p->hCursor = pClass->hCursor;
    p->hbrBackground = pClass->hbrBackground;
    g_classes.push_back(std::move(p));
    // Atoms of registered classes lie in 0xC000..0xFFFF.
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR pszClassName, HINSTANCE)
{
    SLayerClass* pClass = FindClass(pszClassName);
    if (!pClass)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (SLayerWindow* p : g_windows)
    {
        if (!p->bRemote && LayerFoldCase(p->strClass) == pClass->strFolded)
        {
            SetLastError(ERROR_INVALID_PARAMETER); // a window of the class still exists
            return FALSE;
        }
    }
    g_classes.erase(std::find_if(g_classes.begin(), g_classes.end(), [&](auto& q) { return q.get() == pClass; }));
    return TRUE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID pParam)
{
    SLayerClass* pClass = FindClass(pszClassName);
    if (!pClass)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!LayerInitVideo())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!hWndParent || hWndParent == GetDesktopWindow())
        LayerWatchCloseSignals();
    // The sizes given are those of the window rectangle; the client area is what the frame leaves.
    const RECT frame = FrameOf(dwStyle, hMenu != nullptr);
    const int iFrameWidth = frame.left + frame.right;
    const int iFrameHeight = frame.top + frame.bottom;
    if (nWidth == CW_USEDEFAULT)
        nWidth = 640 + iFrameWidth;
    if (nHeight == CW_USEDEFAULT)
        nHeight = 480 + iFrameHeight;
    const int iClientWidth = std::max(nWidth - iFrameWidth, 1);
    const int iClientHeight = std::max(nHeight - iFrameHeight, 1);

    auto* p = new SLayerWindow;
    p->strClass = pClass->strName;
    p->strTitle = pszWindowName ? pszWindowName : u"";
    p->pfnWndProc = pClass->pfnWndProc;
    p->hInstance = hInstance;
    p->hParent = hWndParent == GetDesktopWindow() ? nullptr : hWndParent;
    p->hMenu = hMenu;
    p->dwStyle = dwStyle;
    p->dwExStyle = dwExStyle;
    p->hbrBackground = pClass->hbrBackground;
    p->iWidth = iClientWidth;
    p->iHeight = iClientHeight;
    p->bPlaced = x != CW_USEDEFAULT && y != CW_USEDEFAULT;
    p->iX = p->bPlaced ? x : 0;
    p->iY = p->bPlaced ? y : 0;
    p->bVisible = (dwStyle & WS_VISIBLE) != 0;

    // Every window gets the same framebuffer, since a fullscreen switch moves the GL context to a new window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 uFlags = SDL_WINDOW_OPENGL | (p->bVisible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (dwStyle & WS_THICKFRAME)
        uFlags |= SDL_WINDOW_RESIZABLE;
    if (IsFrameless(dwStyle))
        uFlags |= SDL_WINDOW_BORDERLESS;
    const int iX = p->bPlaced ? x + frame.left : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    const int iY = p->bPlaced ? y + frame.top : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    p->pSDLWindow = SDL_CreateWindow(Utf16ToUtf8(p->strTitle).c_str(), iX, iY, iClientWidth, iClientHeight, uFlags);
    if (!p->pSDLWindow)
    {
        SDL_Log("CreateWindowExW: SDL_CreateWindow failed: %s", SDL_GetError());
        // Every window is an OpenGL one: the driver's visual or library is what fails here.
        LayerNoteStartFailure(LAYER_START_GRAPHICS, SDL_GetError());
        delete p;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    p->uSDLId = SDL_GetWindowID(p->pSDLWindow);
    LayerSetWindowIcon(p->pSDLWindow, pClass->hIcon);
    if (!p->bPlaced)
    {
        // Where SDL put it, as a window rectangle.
        SDL_GetWindowPosition(p->pSDLWindow, &p->iX, &p->iY);
        p->iX -= frame.left;
        p->iY -= frame.top;
        p->bPlaced = true;
    }
    UpdateFullscreen(p);
    if (p->bVisible)
        PaintBackground(p);
    const HWND hWnd = reinterpret_cast<HWND>(p);
    // The class socket lets a later process find this window; a class whose socket another window
    // (here or in another process) holds simply goes without.
    if (!p->hParent)
        p->iInstanceSocket = LayerBindClassSocket(hWnd, p->strClass);
    g_windows.push_back(p);

    CREATESTRUCTW cs = {pParam,
                        hInstance,
                        hMenu,
                        hWndParent,
                        iClientHeight + iFrameHeight,
                        iClientWidth + iFrameWidth,
                        p->iY,
                        p->iX,
                        static_cast<LONG>(dwStyle),
                        pszWindowName,
                        pszClassName,
                        dwExStyle};
    if (SendMessageW(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hWnd);
        return nullptr;
    }
    return LayerFindWindow(hWnd) ? hWnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || p->bDestroying)
        return FALSE;
    p->bDestroying = true;
    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);
    LayerKillWindowTimers(hWnd);
    LayerDropWindowMessages(hWnd);
    LayerForgetWindowState(hWnd);
    if (p->iInstanceSocket >= 0)
        LayerCloseClassSocket(p->iInstanceSocket);
    if (p->pSDLWindow)
    {
        auto held = HeldSDLWindows().find(p->pSDLWindow);
        if (held == HeldSDLWindows().end())
            SDL_DestroyWindow(p->pSDLWindow);
        else
        {
            SDL_HideWindow(p->pSDLWindow);
            held->second.bWindowGone = true;
        }
    }
    g_windows.erase(std::find(g_windows.begin(), g_windows.end(), p));
    Destroyed().emplace_back(p);
    if (Destroyed().size() > kDestroyedKept)
        Destroyed().pop_front();
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    return LayerFindWindow(hWnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    SLayerWindow* p = LayerFindWindow(hWnd);
    if (!p)
        return FALSE;
    if (p->bRemote)
    {
        LayerSendRemote(p, "SHOW " + std::to_string(nCmdShow), nullptr);
        return FALSE;
    }
    const BOOL bWasVisible = p->bVisible ? TRUE : FALSE;
    switch (nCmdShow)
    {
    case SW_HIDE:
        SDL_HideWindow(p->pSDLWindow);
        p->bVisible = false;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SDL_ShowWindow(p->pSDLWindow);
        SDL_MinimizeWindow(p->pSDLWindow);
        p->bVisible = true;
        p->bIconic = true;
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(p->pSDLWindow);
        SDL_MaximizeWindow(p->pSDLWindow);
        p->bVisible = true;
        p->bIconic = false;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        SDL_ShowWindow(p->pSDLWindow);
        if (p->bIconic)
            SDL_RestoreWindow(p->pSDLWindow);
        p->bVisible = true;
        p->bIconic = false;
        break;
    default: // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE and the rest
        SDL_ShowWindow(p->pSDLWindow);
        p->bVisible = true;
        break;
    }
    if (!bWasVisible && p->bVisible && !p->bIconic)
        PaintBackground(p);
    return bWasVisible;
}

BOOL UpdateWindow(HWND hWnd)
{
    return Local(hWnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd)
{
    SLayerWindow* p = Local(hWnd);
    return (p && p->bIconic) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    SLayerWindow* p = Local(hWnd);
    return (p && p->bVisible) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR pszText)
{
    SLayerWindow* p = Local(hWnd);
    if (!p)
        return FALSE;
    p->strTitle = pszText ? pszText : u"";
    if (p->pSDLWindow)
        SDL_SetWindowTitle(p->pSDLWindow, Utf16ToUtf8(p->strTitle).c_str());
    return TRUE;
}

int GetWindowTextW(HWND hWnd, LPWSTR pszText, int nMaxCount)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pszText || nMaxCount <= 0)
        return 0;
    const size_t n = std::min(p->strTitle.size(), static_cast<size_t>(nMaxCount - 1));
    p->strTitle.copy(pszText, n);
    pszText[n] = 0;
    return static_cast<int>(n);
}

BOOL GetClientRect(HWND hWnd, LPRECT pRect)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pRect)
        return FALSE;
    *pRect = {0, 0, p->iWidth, p->iHeight};
    return TRUE;
}

HWND FindWindowW(LPCWSTR pszClassName, LPCWSTR pszWindowName)
{
    const std::u16string strClass = pszClassName ? LayerFoldCase(pszClassName) : u"";
    for (SLayerWindow* p : g_windows)
    {
        if (p->bRemote || p->hParent || p->bDestroying)
            continue;
        if (pszClassName && LayerFoldCase(p->strClass) != strClass)
            continue;
        if (pszWindowName && p->strTitle != pszWindowName)
            continue;
        return reinterpret_cast<HWND>(p);
    }
    if (!pszClassName)
        return nullptr;
    return LayerFindRemoteWindow(pszClassName, pszWindowName);
}

BOOL LayerIsBusyRemoteWindow(HWND hWnd)
{
    const SLayerWindow* p = LayerFindWindow(hWnd);
    return p && p->bRemote && p->bRemoteBusy ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    SLayerWindow* p = LayerFindWindow(hWnd);
    if (!p)
        return FALSE;
    if (p->bRemote)
        return LayerSendRemote(p, "FOREGROUND", nullptr) ? TRUE : FALSE;
    if (p->pSDLWindow)
    {
        SDL_RaiseWindow(p->pSDLWindow);
        if (p->bVisible)
            SDL_SetWindowInputFocus(p->pSDLWindow);
    }
    g_hForeground = hWnd;
    Activate(hWnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    return g_hForeground;
}

HWND SetFocus(HWND hWnd)
{
    const HWND hOld = g_hFocus;
    if (hWnd)
    {
        SLayerWindow* p = Local(hWnd);
        if (!p)
            return nullptr;
        // Without a window manager (Xvfb) nobody else hands out the focus: the layer raises the window and
        // takes the X input focus itself.
        if (p->pSDLWindow && p->bVisible)
        {
            SDL_RaiseWindow(p->pSDLWindow);
            SDL_SetWindowInputFocus(p->pSDLWindow);
        }
        g_hForeground = hWnd;
    }
    Activate(hWnd);
    return hOld;
}

HWND GetFocus()
{
    return g_hFocus;
}

HWND GetDesktopWindow()
{
    static char s_cDesktop;
    return reinterpret_cast<HWND>(&s_cDesktop);
}

BOOL AdjustWindowRect(LPRECT pRect, DWORD dwStyle, BOOL bMenu)
{
    if (!pRect)
        return FALSE;
    const RECT frame = FrameOf(dwStyle, bMenu != FALSE);
    pRect->left -= frame.left;
    pRect->top -= frame.top;
    pRect->right += frame.right;
    pRect->bottom += frame.bottom;
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT pRect)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pRect)
        return FALSE;
    if (p->bFullscreen)
    {
        *pRect = {0, 0, p->iWidth, p->iHeight};
        return TRUE;
    }
    const RECT frame = FrameOfWindow(p);
    *pRect = {p->iX, p->iY, p->iX + frame.left + p->iWidth + frame.right,
              p->iY + frame.top + p->iHeight + frame.bottom};
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    SLayerWindow* p = Local(hWnd);
    if (!p)
        return FALSE;
    if (!(uFlags & SWP_NOMOVE))
    {
        p->iX = x;
        p->iY = y;
        p->bPlaced = true;
        PlaceSDLWindow(p);
    }
    if (!(uFlags & SWP_NOSIZE))
    {
        const RECT frame = FrameOfWindow(p);
        const int iWidth = std::max(cx - frame.left - frame.right, 1);
        const int iHeight = std::max(cy - frame.top - frame.bottom, 1);
        if (p->pSDLWindow && !p->bFullscreen)
            SDL_SetWindowSize(p->pSDLWindow, iWidth, iHeight);
        LayerSizeChanged(hWnd, iWidth, iHeight);
        if (!LayerFindWindow(hWnd))
            return TRUE; // the window procedure destroyed it
    }
    if (!(uFlags & SWP_NOZORDER) && p->pSDLWindow)
    {
        if (hWndInsertAfter == HWND_TOPMOST)
            SDL_SetWindowAlwaysOnTop(p->pSDLWindow, SDL_TRUE);
        else if (hWndInsertAfter == HWND_NOTOPMOST)
            SDL_SetWindowAlwaysOnTop(p->pSDLWindow, SDL_FALSE);
    }
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, SW_SHOWNA);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    UpdateFullscreen(p);
    if (g_bClipped)
        ApplyClip();
    return TRUE;
}

LONG GetWindowLongW(HWND hWnd, int nIndex)
{
    const SLayerWindow* p = Local(hWnd);
    if (!p || nIndex != GWL_STYLE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>((p->dwStyle & ~DWORD(WS_VISIBLE)) | (p->bVisible ? WS_VISIBLE : 0));
}

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG lNewLong)
{
    const LONG lOld = GetWindowLongW(hWnd, nIndex);
    SLayerWindow* p = Local(hWnd);
    if (!p || nIndex != GWL_STYLE)
        return 0;
    const RECT oldFrame = FrameOfWindow(p);
    p->dwStyle = static_cast<DWORD>(lNewLong) & ~DWORD(WS_VISIBLE);
    const RECT frame = FrameOfWindow(p);
    p->iX += oldFrame.left - frame.left;
    p->iY += oldFrame.top - frame.top;
    if (p->pSDLWindow)
    {
        SDL_SetWindowBordered(p->pSDLWindow, IsFrameless(p->dwStyle) ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(p->pSDLWindow, (p->dwStyle & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    UpdateFullscreen(p);
    return lOld;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    {
        // A switched display mode is the screen's size until the desktop's own comes back.
        if (g_iModeWidth > 0)
            return nIndex == SM_CXSCREEN ? g_iModeWidth : g_iModeHeight;
        SDL_DisplayMode mode = {};
        if (!LayerInitVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return nIndex == SM_CXSCREEN ? mode.w : mode.h;
    }
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return kSizeFrame;
    case SM_CYMENU:
        return kMenu;
    default:
        return 0;
    }
}

BOOL ClipCursor(const RECT* pRect)
{
    g_bClipped = pRect != nullptr;
    if (pRect)
        g_rcClip = *pRect;
    ApplyClip();
    return TRUE;
}

int ShowCursor(BOOL bShow)
{
    g_iCursorCount += bShow ? 1 : -1;
    if (g_iVideo == 1)
        SDL_ShowCursor(g_iCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_iCursorCount;
}

BOOL SetPropW(HWND hWnd, LPCWSTR pszName, HANDLE hData)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pszName)
        return FALSE;
    p->mapProps[PropKey(pszName)] = hData;
    return TRUE;
}

HANDLE GetPropW(HWND hWnd, LPCWSTR pszName)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pszName)
        return nullptr;
    auto it = p->mapProps.find(PropKey(pszName));
    return it == p->mapProps.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hWnd, LPCWSTR pszName)
{
    SLayerWindow* p = Local(hWnd);
    if (!p || !pszName)
        return nullptr;
    auto it = p->mapProps.find(PropKey(pszName));
    if (it == p->mapProps.end())
        return nullptr;
    HANDLE h = it->second;
    p->mapProps.erase(it);
    return h;
}

HWND SetCapture(HWND hWnd)
{
    const HWND hOld = g_hCapture;
    if (!Local(hWnd))
        return hOld;
    g_hCapture = hWnd;
    if (g_iVideo == 1)
        SDL_CaptureMouse(SDL_TRUE);
    return hOld;
}

BOOL ReleaseCapture()
{
    g_hCapture = nullptr;
    if (g_iVideo == 1)
        SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture()
{
    return g_hCapture;
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR pszCursorName)
{
    // Only the system's arrow exists; it is SDL's default cursor.
    static char s_cArrow;
    if (hInstance || pszCursorName != IDC_ARROW)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(&s_cArrow);
}
