// GDI on SDL2: device contexts, the one pixel format every window has, buffer swaps, display modes and palettes.
#include "platform/gdi/GdiRecords.h"
#include "platform/win32/Seams.h"

#include <cstring>
#include <new>

namespace
{

// The format SDL2 gives every window of the layer: it is fixed when the window is made.
void FillLayerFormat(PIXELFORMATDESCRIPTOR* pPfd)
{
    std::memset(pPfd, 0, sizeof(*pPfd));
    pPfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pPfd->nVersion = 1;
    pPfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE;
    pPfd->iPixelType = PFD_TYPE_RGBA;
    pPfd->cColorBits = 32;
    pPfd->cRedBits = 8;
    pPfd->cRedShift = 16;
    pPfd->cGreenBits = 8;
    pPfd->cGreenShift = 8;
    pPfd->cBlueBits = 8;
    pPfd->cBlueShift = 0;
    pPfd->cAlphaBits = 8;
    pPfd->cAlphaShift = 24;
    pPfd->cDepthBits = 24;
    pPfd->cStencilBits = 8;
    pPfd->iLayerType = PFD_MAIN_PLANE;
}

constexpr int LAYER_FORMAT = 1;

// The largest side of a display mode: the largest back buffer the Direct3D 8 layer makes.
constexpr int kLargestMode = 8192;

} // namespace

HDC GetDC(HWND hWnd)
{
    SDL_Window* pWindow = nullptr;
    if (hWnd)
    {
        pWindow = LayerGetSDLWindow(hWnd);
        if (!pWindow)
            return nullptr;
    }
    SLayerDC* pDC = new (std::nothrow) SLayerDC{};
    if (!pDC)
        return nullptr;
    pDC->hWnd = hWnd;
    pDC->pWindow = pWindow;
    return pDC;
}

int ReleaseDC(HWND hWnd, HDC hDC)
{
    if (!hDC || hDC->hWnd != hWnd)
        return 0;
    if (wglGetCurrentDC() == hDC)
        LayerForgetCurrentDC(); // the context stays current on the window; only the handle goes
    delete hDC;
    return 1;
}

int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR* pPfd)
{
    if (!hDC || !pPfd || pPfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || pPfd->nVersion != 1)
        return 0;
    // Whatever was asked, the window's own format is the closest there is.
    return LAYER_FORMAT;
}

BOOL SetPixelFormat(HDC hDC, int iFormat, const PIXELFORMATDESCRIPTOR*)
{
    // Every window already has the layer's format; setting it again is allowed, another one is not.
    return hDC && hDC->pWindow && iFormat == LAYER_FORMAT ? TRUE : FALSE;
}

int DescribePixelFormat(HDC hDC, int iFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR pPfd)
{
    if (!hDC)
        return 0;
    if (pPfd)
    {
        if (iFormat != LAYER_FORMAT || nBytes < sizeof(PIXELFORMATDESCRIPTOR))
            return 0;
        FillLayerFormat(pPfd);
    }
    return 1;
}

int GetPixelFormat(HDC hDC)
{
    return hDC && hDC->pWindow ? LAYER_FORMAT : 0;
}

SDL_Window* LayerDCWindow(HDC hDC)
{
    return hDC && hDC->pWindow && LayerFindWindow(hDC->hWnd) ? hDC->pWindow : nullptr;
}

BOOL SwapBuffers(HDC hDC)
{
    SDL_Window* pWindow = LayerDCWindow(hDC);
    if (!pWindow)
        return FALSE;
    // The context current on this window presents its back buffer; any other window just swaps.
    SLayerGLRC* pRC = LayerCurrentRC();
    if (pRC && pRC->pWindow == pWindow)
        LayerSwapBackBuffer(pRC, pWindow);
    else
    {
        LayerSnapBeforeSwap(pWindow);
        SDL_GL_SwapWindow(pWindow);
    }
    return TRUE;
}

LONG ChangeDisplaySettingsW(DEVMODEW* pDevMode, DWORD dwFlags)
{
    if (!pDevMode)
    {
        // Back to the desktop mode: fullscreen windows become plain windows again.
        LayerSetDisplayMode(0, 0);
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return DISP_CHANGE_FAILED;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return DISP_CHANGE_FAILED;
    const int iWidth = (pDevMode->dmFields & DM_PELSWIDTH) ? (int)pDevMode->dmPelsWidth : desktop.w;
    const int iHeight = (pDevMode->dmFields & DM_PELSHEIGHT) ? (int)pDevMode->dmPelsHeight : desktop.h;
    if (pDevMode->dmFields & DM_BITSPERPEL)
    {
        DWORD dwBits = pDevMode->dmBitsPerPel;
        if (dwBits != 16 && dwBits != 24 && dwBits != 32)
            return DISP_CHANGE_BADMODE;
    }
    // The display itself keeps the desktop's mode: the asked one is a virtual mode, whose fullscreen windows are
    // shown scaled onto the display (LayerSetDisplayMode). Any size a frame can have is one.
    if (iWidth <= 0 || iHeight <= 0 || iWidth > kLargestMode || iHeight > kLargestMode)
        return DISP_CHANGE_BADMODE;
    if (!(dwFlags & CDS_TEST))
        LayerSetDisplayMode(iWidth, iHeight);
    return DISP_CHANGE_SUCCESSFUL;
}

HPALETTE CreatePalette(const LOGPALETTE* pPalette)
{
    if (!pPalette || pPalette->palVersion != 0x300 || pPalette->palNumEntries == 0)
        return nullptr;
    SLayerPalette* pRecord = new (std::nothrow) SLayerPalette{};
    if (!pRecord)
        return nullptr;
    pRecord->pEntries = new (std::nothrow) PALETTEENTRY[pPalette->palNumEntries];
    if (!pRecord->pEntries)
    {
        delete pRecord;
        return nullptr;
    }
    pRecord->dwKind = GDI_OBJECT_PALETTE;
    pRecord->wEntryCount = pPalette->palNumEntries;
    std::memcpy(pRecord->pEntries, pPalette->palPalEntry, sizeof(PALETTEENTRY) * pPalette->palNumEntries);
    return pRecord;
}

HPALETTE SelectPalette(HDC hDC, HPALETTE hPalette, BOOL)
{
    if (!hDC || !hPalette)
        return nullptr;
    HPALETTE hOld = hDC->pPalette;
    hDC->pPalette = hPalette;
    return hOld ? hOld : hPalette;
}

UINT RealizePalette(HDC hDC)
{
    // True-colour windows map nothing.
    return hDC ? 0 : (UINT)-1;
}

UINT GetSystemPaletteEntries(HDC hDC, UINT, UINT, PALETTEENTRY*)
{
    // A true-colour display has no system palette.
    (void)hDC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ hObject)
{
    if (!hObject)
        return FALSE;
    SLayerPalette* pPalette = static_cast<SLayerPalette*>(hObject);
    if (pPalette->dwKind != GDI_OBJECT_PALETTE)
        return FALSE;
    pPalette->dwKind = 0;
    delete[] pPalette->pEntries;
    delete pPalette;
    return TRUE;
}
