// Records behind the layer's GDI and WGL handles (device contexts, rendering contexts, palettes).
#pragma once

#include <SDL.h>

#include "platform/gdi/Gdi.h"
#include "platform/win32/WindowRecord.h"

// Tag of the objects DeleteObject accepts.
enum EGdiObjectKind : DWORD
{
    GDI_OBJECT_PALETTE = 0x50414C31, // "PAL1"
    GDI_OBJECT_BRUSH = 0x42525331,   // "BRS1"
};

struct SLayerDC
{
    HWND hWnd;           // null for the screen's context
    SDL_Window* pWindow; // the window drawn on, null for the screen
    struct SLayerPalette* pPalette;
};

// The SDL window a device context draws on while its window lives, else null (also for the screen's context).
SDL_Window* LayerDCWindow(HDC hDC);

// Forgets the current device context when its handle is released (the context stays current).
void LayerForgetCurrentDC();

// The back buffer a rendering context draws into: an off-screen framebuffer of its window's client size (colour RGBA
// 8-8-8-8, depth 24, stencil 8), blitted to the window at each swap (scaled into a fullscreen window). Without
// framebuffer objects the context draws into the window itself.
struct SLayerBackBuffer
{
    bool bChecked = false;   // the driver was asked for framebuffer objects
    bool bOffscreen = false; // the framebuffer is in use
    unsigned int uFramebuffer = 0;
    unsigned int uColor = 0; // renderbuffers
    unsigned int uDepthStencil = 0;
    int iWidth = 0; // size of the renderbuffers' storage, 0 before the first
    int iHeight = 0;
};

struct SLayerGLRC
{
    SDL_GLContext hContext;
    SDL_Window* pWindow; // the window it was made or last made current on, which it holds (LayerHoldSDLWindow)
    SLayerBackBuffer backBuffer;
};

// The layer's context that is current on this thread, or null (also when SDL has another context current).
SLayerGLRC* LayerCurrentRC();

// With the context current on the window: binds the context's back buffer, first making it (when the driver
// has framebuffer objects) or resizing it to the window.
void LayerBindBackBuffer(SLayerGLRC* pRC, SDL_Window* pWindow);
// With the context current on the window: copies the back buffer to the window's own buffer (when it is
// off screen), lets a waiting snap read it there, swaps the window's buffers, and resizes the back buffer when the
// window's size has changed.
void LayerSwapBackBuffer(SLayerGLRC* pRC, SDL_Window* pWindow);
// With the context current: deletes the back buffer's names.
void LayerDeleteBackBuffer(SLayerGLRC* pRC);

struct SLayerPalette
{
    DWORD dwKind; // GDI_OBJECT_PALETTE
    WORD wEntryCount;
    PALETTEENTRY* pEntries;
};
