// Test seam of the Direct3D 8 layer: scripted device results and stand-alone GL windows for tests.
#pragma once

#include <functional>

#include "platform/d3d8/D3D8.h"

// The calls whose results a test can script.
enum ED3D8ScriptedCall
{
    D3D8_CALL_CREATE_DEVICE = 0,
    D3D8_CALL_TEST_COOPERATIVE_LEVEL = 1,
    D3D8_CALL_RESET = 2,
    D3D8_CALL_PRESENT = 3,
};

// Asked before each scripted call with the device type and behaviour flags of the device (of the attempt, for
// CreateDevice); a failure it returns is the call's result and the call does nothing else, D3D_OK lets the call
// run. An empty hook (the default) scripts nothing.
typedef std::function<HRESULT(ED3D8ScriptedCall call, D3DDEVTYPE type, DWORD dwBehavior)> D3D8ScriptHook;
void D3D8SetScriptHook(D3D8ScriptHook hook);

// A window of the given client size with the layer's GL attributes (RGBA 8-8-8-8, depth 24, stencil 8, double
// buffer), usable as the HWND of CreateDevice; null when no display is available.
HWND D3D8CreateTestWindow(int iWidth, int iHeight);
void D3D8DestroyTestWindow(HWND hWnd);
