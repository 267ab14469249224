// Test seam of the Direct3D 8 layer (script hook, test windows) and the link from an HWND to its SDL window.
#include <map>

#include "platform/d3d8/D3D8Seam.h"
#include "platform/d3d8/Internal.h"
#include "platform/win32/WindowRecord.h"

// Keeps one replaceable hook that can make a device call report a failure, and creates hidden
// OpenGL windows that are later found by the HWND handed out for them. Hook and window table are
// function-local statics, built on first use, so code that runs during static initialization can
// reach them too. A window lookup tries the test table first and falls back to the layer's own
// windows.
static D3D8ScriptHook& ScriptHook()
{
    static D3D8ScriptHook hook;
    return hook;
}

void D3D8SetScriptHook(D3D8ScriptHook hook)
{
    ScriptHook() = std::move(hook);
}

// With no hook set the result is D3D_OK. Success codes from the hook, such as S_FALSE, also become
// D3D_OK, so callers see either a failure or exactly D3D_OK.
HRESULT D3D8ScriptedResult(ED3D8ScriptedCall call, D3DDEVTYPE type, DWORD dwBehavior)
{
    const D3D8ScriptHook& hook = ScriptHook();
    if (!hook)
        return D3D_OK;
    HRESULT hr = hook(call, type, dwBehavior);
    return FAILED(hr) ? hr : D3D_OK;
}

// Test windows are keyed by the opaque HWND the layer hands out for them.
static std::map<HWND, SDL_Window*>& TestWindows()
{
    static std::map<HWND, SDL_Window*> windows;
    return windows;
}

HWND D3D8CreateTestWindow(int iWidth, int iHeight)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        SDL_Log("d3d8 test window: SDL_InitSubSystem failed: %s", SDL_GetError());
        return nullptr;
    }
    // SDL applies these attributes to windows created afterwards, so they must precede
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* pWindow = SDL_CreateWindow("d3d8 test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, iWidth,
                                           iHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!pWindow)
    {
        SDL_Log("d3d8 test window: SDL_CreateWindow failed: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    HWND hWnd = reinterpret_cast<HWND>(pWindow);
    TestWindows()[hWnd] = pWindow;
    return hWnd;
}

// Ignores handles not in the table. SDL counts subsystem references, so the quit here balances the
// init made for this one window.
void D3D8DestroyTestWindow(HWND hWnd)
{
    auto it = TestWindows().find(hWnd);
    if (it == TestWindows().end())
        return;
    SDL_DestroyWindow(it->second);
    TestWindows().erase(it);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Window* D3D8WindowFromHwnd(HWND hWnd)
{
    auto it = TestWindows().find(hWnd);
    if (it != TestWindows().end())
        return it->second;
    return LayerGetSDLWindow(hWnd);
}
