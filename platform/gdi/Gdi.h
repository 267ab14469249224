// GDI and WGL calls of the layer: device contexts, pixel formats, OpenGL rendering contexts, display modes, palettes.
#pragma once

#include "platform/win32/Types.h"

typedef void* HGDIOBJ;

// Pixel format descriptor (40 bytes, field order of the Windows record).
struct PIXELFORMATDESCRIPTOR
{
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");
typedef PIXELFORMATDESCRIPTOR* LPPIXELFORMATDESCRIPTOR;

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_NEED_PALETTE 0x00000080
#define PFD_NEED_SYSTEM_PALETTE 0x00000100
#define PFD_SWAP_EXCHANGE 0x00000200
#define PFD_DOUBLEBUFFER_DONTCARE 0x40000000
#define PFD_STEREO_DONTCARE 0x80000000

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

// Display-mode record of ChangeDisplaySettingsW (the fields the layer reads, in the Windows order).
struct DEVMODEW
{
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    LONG dmPositionX;
    LONG dmPositionY;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};

#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFREQUENCY 0x00400000

#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004

#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)

// Palettes (PALETTEENTRY is one of the basic types).
struct LOGPALETTE
{
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Device contexts. GetDC(NULL) gives the screen's context, which has no window to draw on.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Pixel formats: the layer offers one format, number 1, the one every window is made with
// (RGBA 8-8-8-8, depth 24, stencil 8, double buffered, drawable by OpenGL).
int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR* pPfd);
BOOL SetPixelFormat(HDC hDC, int iFormat, const PIXELFORMATDESCRIPTOR* pPfd);
// Returns the number of formats (1); fills the record when it is given and large enough.
int DescribePixelFormat(HDC hDC, int iFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR pPfd);
int GetPixelFormat(HDC hDC);
BOOL SwapBuffers(HDC hDC);

// OpenGL rendering contexts.
HGLRC wglCreateContext(HDC hDC);
BOOL wglMakeCurrent(HDC hDC, HGLRC hGLRC);
BOOL wglDeleteContext(HGLRC hGLRC);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();

// Display modes: a fullscreen mode is accepted only when the display offers that size; a pop-up window
// covering it is then shown in it. NULL returns to the desktop mode.
LONG ChangeDisplaySettingsW(DEVMODEW* pDevMode, DWORD dwFlags);

// Stock objects: only the black brush, which a window class may take as its background (the window layer paints
// a class brush into a window as it is shown). Stock objects are never deleted.
#define BLACK_BRUSH 4
HGDIOBJ GetStockObject(int iObject);

// Palettes exist for completeness; the layer's formats are never colour-indexed.
HPALETTE CreatePalette(const LOGPALETTE* pPalette);
HPALETTE SelectPalette(HDC hDC, HPALETTE hPalette, BOOL bForceBackground);
UINT RealizePalette(HDC hDC);
UINT GetSystemPaletteEntries(HDC hDC, UINT iStart, UINT nEntries, PALETTEENTRY* pEntries);
BOOL DeleteObject(HGDIOBJ hObject);

// Gamma ramps: 3 x 256 WORD values (red, green, blue). The screen's context (GetDC(NULL)) reaches the display
// through a window of the process; without one, or when the display refuses, the calls fail.
BOOL GetDeviceGammaRamp(HDC hDC, LPVOID pRamp);
BOOL SetDeviceGammaRamp(HDC hDC, LPVOID pRamp);
