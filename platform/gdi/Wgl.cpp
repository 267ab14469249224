// WGL on SDL2: rendering contexts are SDL OpenGL contexts, made current on the window of a device context, each
// drawing into a back buffer of its own (BackBuffer.cpp).
#include "platform/gdi/GdiRecords.h"

#include <new>

#include "platform/win32/Process.h"

namespace
{

HGLRC g_hCurrentRC = nullptr;
HDC g_hCurrentDC = nullptr;

} // namespace

void LayerForgetCurrentDC()
{
    g_hCurrentDC = nullptr;
}

SLayerGLRC* LayerCurrentRC()
{
    return g_hCurrentRC && SDL_GL_GetCurrentContext() == g_hCurrentRC->hContext ? g_hCurrentRC : nullptr;
}

HGLRC wglCreateContext(HDC hDC)
{
    SDL_Window* pWindow = LayerDCWindow(hDC);
    if (!pWindow)
        return nullptr;
    SLayerGLRC* pRC = new (std::nothrow) SLayerGLRC{};
    if (!pRC)
        return nullptr;
    // SDL makes a new context current; WGL does not, so the previous state comes back afterwards.
    SDL_Window* pPrevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext hPrevContext = SDL_GL_GetCurrentContext();
    pRC->hContext = SDL_GL_CreateContext(pWindow);
    if (!pRC->hContext)
    {
        SDL_Log("wglCreateContext: SDL_GL_CreateContext failed: %s", SDL_GetError());
        LayerNoteStartFailure(LAYER_START_GRAPHICS, SDL_GetError());
        delete pRC;
        return nullptr;
    }
    if (hPrevContext)
        SDL_GL_MakeCurrent(pPrevWindow, hPrevContext);
    else
        SDL_GL_MakeCurrent(pWindow, nullptr);
    pRC->pWindow = pWindow;
    LayerHoldSDLWindow(pRC->pWindow);
    return pRC;
}

BOOL wglMakeCurrent(HDC hDC, HGLRC hGLRC)
{
    if (!hGLRC)
    {
        // Release the calling thread's current context (not an error when there is none).
        if (g_hCurrentRC)
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        g_hCurrentRC = nullptr;
        g_hCurrentDC = nullptr;
        return TRUE;
    }
    SDL_Window* pWindow = LayerDCWindow(hDC);
    if (!pWindow)
        return FALSE;
    if (SDL_GL_MakeCurrent(pWindow, hGLRC->hContext) != 0)
    {
        SDL_Log("wglMakeCurrent: SDL_GL_MakeCurrent failed: %s", SDL_GetError());
        LayerNoteStartFailure(LAYER_START_GRAPHICS, SDL_GetError());
        return FALSE;
    }
    g_hCurrentRC = hGLRC;
    g_hCurrentDC = hDC;
    if (hGLRC->pWindow != pWindow)
    {
        LayerHoldSDLWindow(pWindow);
        LayerLetGoSDLWindow(hGLRC->pWindow);
        hGLRC->pWindow = pWindow;
    }
    LayerBindBackBuffer(hGLRC, pWindow);
    return TRUE;
}

BOOL wglDeleteContext(HGLRC hGLRC)
{
    if (!hGLRC)
        return FALSE;
    if (LayerCurrentRC() == hGLRC)
        LayerDeleteBackBuffer(hGLRC); // elsewhere the names go with the context
    if (g_hCurrentRC == hGLRC)
    {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        g_hCurrentRC = nullptr;
        g_hCurrentDC = nullptr;
    }
    SDL_GL_DeleteContext(hGLRC->hContext);
    LayerLetGoSDLWindow(hGLRC->pWindow);
    delete hGLRC;
    return TRUE;
}

HGLRC wglGetCurrentContext()
{
    return g_hCurrentRC;
}

HDC wglGetCurrentDC()
{
    return g_hCurrentDC;
}
