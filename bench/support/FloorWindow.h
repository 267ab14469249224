// The window of the bare OpenGL floors: an SDL2 window of the game's size with the attributes every window of the
// game has, its context current, the entry points loaded and no swap interval. Whoever holds one deletes its own
// GL objects before the window goes (members are destroyed after their owner's destructor body).
#pragma once

#include <GL/glew.h>
#include <SDL.h>

struct SFloorWindow
{
    SDL_Window* pWindow = nullptr;
    SDL_GLContext hContext = nullptr;

    SFloorWindow() = default;
    SFloorWindow(const SFloorWindow&) = delete;
    SFloorWindow& operator=(const SFloorWindow&) = delete;
    ~SFloorWindow()
    {
        if (hContext)
        {
            SDL_GL_MakeCurrent(pWindow, nullptr);
            SDL_GL_DeleteContext(hContext);
        }
        if (pWindow)
            SDL_DestroyWindow(pWindow);
    }

    // Null when the window is ready, else what failed.
    const char* Open(const char* pszTitle, int iWidth, int iHeight)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return "no display";
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        pWindow = SDL_CreateWindow(pszTitle, 0, 0, iWidth, iHeight,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        if (!pWindow)
            return "cannot open a window";
        hContext = SDL_GL_CreateContext(pWindow);
        if (!hContext || SDL_GL_MakeCurrent(pWindow, hContext) != 0)
            return "cannot make an OpenGL context";
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK)
            return "cannot load the OpenGL entry points";
        glGetError();
        SDL_GL_SetSwapInterval(0);
        return nullptr;
    }
};
