// Gamma ramps of a device context on SDL2's window gamma: a window's context uses its window, the screen's
// context the first window of the process that has one.
#include <SDL.h>

#include "platform/gdi/GdiRecords.h"
#include "platform/win32/Internal.h"

namespace
{
SDL_Window* GammaWindow(HDC hDC)
{
    if (!hDC)
        return nullptr;
    if (hDC->pWindow)
        return hDC->pWindow;
    for (HWND hWnd : LayerAllWindows())
        if (SDL_Window* pWindow = LayerGetSDLWindow(hWnd))
            return pWindow;
    return nullptr;
}
} // namespace

BOOL GetDeviceGammaRamp(HDC hDC, LPVOID pRamp)
{
    SDL_Window* pWindow = GammaWindow(hDC);
    if (!pWindow || !pRamp)
        return FALSE;
    Uint16* p = static_cast<Uint16*>(pRamp);
    return SDL_GetWindowGammaRamp(pWindow, p, p + 256, p + 512) == 0 ? TRUE : FALSE;
}

BOOL SetDeviceGammaRamp(HDC hDC, LPVOID pRamp)
{
    SDL_Window* pWindow = GammaWindow(hDC);
    if (!pWindow || !pRamp)
        return FALSE;
    const Uint16* p = static_cast<const Uint16*>(pRamp);
    return SDL_SetWindowGammaRamp(pWindow, p, p + 256, p + 512) == 0 ? TRUE : FALSE;
}
