// The window of the bare OpenGL floors: an SDL2 window of the game's size with the attributes every window of the
// game has, its context current, the entry points loaded and no swap interval, drawn into directly or through an
// off-screen framebuffer copied to the window at each frame, as the game's renderers draw; and the drawing set-up
// the floors share: textured, blended vertices in client arrays under an orthographic view. Whoever holds one
// deletes its own GL objects before the window goes (members are destroyed after their owner's destructor body).
#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include "support/FloorGL.h"

#include <cstdint>
#include <vector>

// A vertex of the floors: position, colour (R, G, B, A bytes) and texture coordinates.
struct SFloorVertex
{
    float x, y, z;
    uint32_t uColor;
    float u, v;
};

struct SFloorWindow
{
    SDL_Window* pWindow = nullptr;
    SDL_GLContext hContext = nullptr;
    int iWidth = 0, iHeight = 0;
    GLuint uFramebuffer = 0, uColor = 0, uDepthStencil = 0; // the off-screen framebuffer, 0 for none

    SFloorWindow() = default;
    SFloorWindow(const SFloorWindow&) = delete;
    SFloorWindow& operator=(const SFloorWindow&) = delete;
    ~SFloorWindow()
    {
        if (hContext)
        {
            MakeCurrent();
            if (uFramebuffer)
            {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glDeleteFramebuffers(1, &uFramebuffer);
                glDeleteRenderbuffers(1, &uColor);
                glDeleteRenderbuffers(1, &uDepthStencil);
            }
            SDL_GL_MakeCurrent(pWindow, nullptr);
            SDL_GL_DeleteContext(hContext);
        }
        if (pWindow)
            SDL_DestroyWindow(pWindow);
    }

    // Null when the window is ready, else what failed. With bOffscreen every frame is drawn into a framebuffer
    // object of the window's size (RGBA 8-8-8-8, depth 24, stencil 8), bound from then on.
    const char* Open(const char* pszTitle, int iWindowWidth, int iWindowHeight, bool bOffscreen = false, int iX = 0,
                     int iY = 0)
    {
        iWidth = iWindowWidth;
        iHeight = iWindowHeight;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return "no display";
        SetFloorWindowAttributes();
        pWindow = SDL_CreateWindow(pszTitle, iX, iY, iWidth, iHeight,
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
        return bOffscreen ? OpenFramebuffer() : nullptr;
    }

    void MakeCurrent() const { SDL_GL_MakeCurrent(pWindow, hContext); }

    // The frame drawn shown in the window: copied there from the off-screen framebuffer, then swapped.
    void Present() const
    {
        if (uFramebuffer)
        {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, iWidth, iHeight, 0, 0, iWidth, iHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        SDL_GL_SwapWindow(pWindow);
        if (uFramebuffer)
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, uFramebuffer);
    }

    // The whole window shows the view from left to right and from top to bottom (y grows downwards when top is
    // below bottom), cleared to black; textures are modulated by the vertex colour and blended by their alpha;
    // the vertices are drawn from the client arrays of the given vector, which must outlive the draws.
    void SetScene(float fLeft, float fRight, float fBottom, float fTop, const std::vector<SFloorVertex>& vertices)
    {
        glViewport(0, 0, iWidth, iHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(fLeft, fRight, fBottom, fTop, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(SFloorVertex), &vertices[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SFloorVertex), &vertices[0].uColor);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SFloorVertex), &vertices[0].u);
    }

    const char* OpenFramebuffer()
    {
        if (!glGenFramebuffers || !glBlitFramebuffer)
            return "no framebuffer objects";
        glGenRenderbuffers(1, &uColor);
        glBindRenderbuffer(GL_RENDERBUFFER, uColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, iWidth, iHeight);
        glGenRenderbuffers(1, &uDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, uDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, iWidth, iHeight);
        glGenFramebuffers(1, &uFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, uFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, uColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, uDepthStencil);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE
                   ? nullptr
                   : "the off-screen framebuffer is incomplete";
    }

    // A texture of RGBA rows, sampled linearly and clamped at its edges; it stays bound.
    static GLuint CreateTexture(int iTextureWidth, int iTextureHeight, const void* pRgba)
    {
        const GLuint uTexture = NewFloorTexture();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, iTextureWidth, iTextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pRgba);
        return uTexture;
    }
};
