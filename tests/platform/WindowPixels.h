// What a window of the layer shows, read back from the X display.
#pragma once

#include "platform/win32/Types.h"

// The pixel of the window at (x, y) counted from its bottom left corner, as in OpenGL, into R, G, B.
// False when the window has no X window or the display gives no image.
bool ReadShownPixel(HWND hWnd, int iX, int iY, int* pRgb);
