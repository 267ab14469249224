// What a window of the layer shows, read back from the X display (kept apart: Xlib's macros clash with GoogleTest).
#include "WindowPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include "platform/win32/WindowRecord.h"

bool ReadShownPixel(HWND hWnd, int iX, int iY, int* pRgb)
{
    SDL_Window* pWindow = LayerGetSDLWindow(hWnd);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(pWindow, &iWidth, &iHeight);
    XImage* pImage =
        XGetImage(info.info.x11.display, info.info.x11.window, iX, iHeight - 1 - iY, 1, 1, AllPlanes, ZPixmap);
    if (!pImage)
        return false;
    const unsigned long uPixel = XGetPixel(pImage, 0, 0);
    XDestroyImage(pImage);
    pRgb[0] = (int)((uPixel >> 16) & 0xFF);
    pRgb[1] = (int)((uPixel >> 8) & 0xFF);
    pRgb[2] = (int)(uPixel & 0xFF);
    return true;
}
