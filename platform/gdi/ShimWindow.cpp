// TEMPORARY (not for landing): stand-in windows until the window layer lands.
#include "platform/gdi/GdiRecords.h"

// Stands in for the window layer by using the SDL_Window pointer itself as the window handle, so
// conversion is a cast in both directions. Being weak, this definition gives way at link time to a
// strong one.
__attribute__((weak)) SDL_Window* LayerGetSDLWindow(HWND hWnd)
{
    return reinterpret_cast<SDL_Window*>(hWnd);
}

HWND ShimCreateGLWindow(int iWidth, int iHeight)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // SDL applies these attributes to windows created afterwards, so they come before
    // SDL_CreateWindow; the sizes agree with FillLayerFormat.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    return reinterpret_cast<HWND>(SDL_CreateWindow("shim", 0, 0, iWidth, iHeight, SDL_WINDOW_OPENGL));
}

void ShimDestroyWindow(HWND hWnd)
{
    SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(hWnd));
}
