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

// Forgets the current device context when its handle is released (the context stays current).
void LayerForgetCurrentDC();

struct SLayerGLRC
{
    SDL_GLContext hContext;
};

struct SLayerPalette
{
    DWORD dwKind; // GDI_OBJECT_PALETTE
    WORD wEntryCount;
    PALETTEENTRY* pEntries;
};
