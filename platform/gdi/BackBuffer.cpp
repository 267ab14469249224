// Back buffers of the WGL contexts: an off-screen framebuffer of the window's client size, presented by a blit at each
// swap (scaled into a fullscreen window, which shows its client area scaled onto the display).
// Software rasterizers draw into a framebuffer object far faster than into the window system's own back buffer,
// and the blit costs one copy of the frame.
#include "platform/gdi/GdiRecords.h"
#include "platform/win32/Seams.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

namespace
{

// The framebuffer-object entry points; the window system gives the same addresses to every context.
struct SFramebufferCalls
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

template <typename T> bool Load(T* pfn, const char* pszName)
{
    *pfn = reinterpret_cast<T>(SDL_GL_GetProcAddress(pszName));
    return *pfn != nullptr;
}

// Null until a current context has offered every entry point.
const SFramebufferCalls* FramebufferCalls()
{
    static SFramebufferCalls calls{};
    static bool bLoaded = false;
    if (!bLoaded)
    {
        bLoaded = Load(&calls.GenFramebuffers, "glGenFramebuffers") &&
                  Load(&calls.DeleteFramebuffers, "glDeleteFramebuffers") &&
                  Load(&calls.BindFramebuffer, "glBindFramebuffer") &&
                  Load(&calls.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
                  Load(&calls.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                  Load(&calls.GenRenderbuffers, "glGenRenderbuffers") &&
                  Load(&calls.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
                  Load(&calls.BindRenderbuffer, "glBindRenderbuffer") &&
                  Load(&calls.RenderbufferStorage, "glRenderbufferStorage") &&
                  Load(&calls.BlitFramebuffer, "glBlitFramebuffer");
    }
    return bLoaded ? &calls : nullptr;
}

// Framebuffer objects with blits and packed depth-stencil: OpenGL 3.0, or the extension that brought them.
// Entry points alone prove nothing: the window system hands out addresses for functions the driver lacks.
bool DriverHasFramebuffers()
{
    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int iMajor = 0;
    if (pszVersion && std::sscanf(pszVersion, "%d", &iMajor) == 1 && iMajor >= 3)
        return true;
    return SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") == SDL_TRUE;
}

// The size of the window's client area: its drawable's, except for a fullscreen window, whose client area keeps the
// display mode's size and is shown scaled.
void WindowSize(SDL_Window* pWindow, int* piWidth, int* piHeight)
{
    SDL_GL_GetDrawableSize(pWindow, piWidth, piHeight);
    SDL_Rect shown;
    LayerScaledClient(pWindow, *piWidth, *piHeight, piWidth, piHeight, &shown);
    *piWidth = std::max(*piWidth, 1);
    *piHeight = std::max(*piHeight, 1);
}

void DeleteNames(const SFramebufferCalls& gl, SLayerBackBuffer& back)
{
    if (back.uFramebuffer)
        gl.DeleteFramebuffers(1, &back.uFramebuffer);
    if (back.uColor)
        gl.DeleteRenderbuffers(1, &back.uColor);
    if (back.uDepthStencil)
        gl.DeleteRenderbuffers(1, &back.uDepthStencil);
    back.uFramebuffer = back.uColor = back.uDepthStencil = 0;
    back.iWidth = back.iHeight = 0;
}

// From now on the context draws into its window, as it does where the driver has no framebuffer objects.
void FallBackToWindow(const SFramebufferCalls& gl, SLayerBackBuffer& back)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    DeleteNames(gl, back);
    back.bOffscreen = false;
}

// Storage of the window's size for both renderbuffers (the framebuffer bound), cleared as a new window is.
bool ResizeStorage(const SFramebufferCalls& gl, SLayerBackBuffer& back, int iWidth, int iHeight)
{
    GLint iPrevRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &iPrevRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, back.uColor);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, iWidth, iHeight);
    gl.BindRenderbuffer(GL_RENDERBUFFER, back.uDepthStencil);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, iWidth, iHeight);
    gl.BindRenderbuffer(GL_RENDERBUFFER, (GLuint)iPrevRenderbuffer);
    // Attached once they exist: a generated name becomes a renderbuffer only when first bound.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back.uColor);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, back.uDepthStencil);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false; // a size beyond the driver's largest renderbuffer, or no memory for it
    back.iWidth = iWidth;
    back.iHeight = iHeight;
    // The caller's clear values, write masks and scissor come back afterwards.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFF);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
    return true;
}

bool CreateNames(const SFramebufferCalls& gl, SLayerBackBuffer& back)
{
    gl.GenFramebuffers(1, &back.uFramebuffer);
    gl.GenRenderbuffers(1, &back.uColor);
    gl.GenRenderbuffers(1, &back.uDepthStencil);
    if (!back.uFramebuffer || !back.uColor || !back.uDepthStencil)
        return false;
    return true;
}

// The framebuffer bound: gives it the window's size when that has changed.
void FollowWindowSize(const SFramebufferCalls& gl, SLayerBackBuffer& back, SDL_Window* pWindow)
{
    int iWidth = 0, iHeight = 0;
    WindowSize(pWindow, &iWidth, &iHeight);
    if ((iWidth != back.iWidth || iHeight != back.iHeight) && !ResizeStorage(gl, back, iWidth, iHeight))
        FallBackToWindow(gl, back);
}

} // namespace

void LayerBindBackBuffer(SLayerGLRC* pRC, SDL_Window* pWindow)
{
    SLayerBackBuffer& back = pRC->backBuffer;
    if (!back.bChecked)
    {
        back.bChecked = true;
        const SFramebufferCalls* pCalls = DriverHasFramebuffers() ? FramebufferCalls() : nullptr;
        if (!pCalls)
            return;
        back.bOffscreen = true;
        if (!CreateNames(*pCalls, back))
        {
            FallBackToWindow(*pCalls, back);
            return;
        }
    }
    if (!back.bOffscreen)
        return;
    const SFramebufferCalls& gl = *FramebufferCalls();
    gl.BindFramebuffer(GL_FRAMEBUFFER, back.uFramebuffer);
    FollowWindowSize(gl, back, pWindow);
}

void LayerSwapBackBuffer(SLayerGLRC* pRC, SDL_Window* pWindow)
{
    SLayerBackBuffer& back = pRC->backBuffer;
    if (!back.bOffscreen)
    {
        LayerSnapBeforeSwap(pWindow);
        SDL_GL_SwapWindow(pWindow);
        return;
    }
    const SFramebufferCalls& gl = *FramebufferCalls();
    // A blit is clipped by the scissor box: the whole frame goes to the window, and the caller's scissor stays.
    const GLboolean bScissor = glIsEnabled(GL_SCISSOR_TEST);
    if (bScissor)
        glDisable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, back.uFramebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int iDrawableWidth = 0, iDrawableHeight = 0, iClientWidth = 0, iClientHeight = 0;
    SDL_GL_GetDrawableSize(pWindow, &iDrawableWidth, &iDrawableHeight);
    SDL_Rect shown;
    const bool bScaled =
        LayerScaledClient(pWindow, iDrawableWidth, iDrawableHeight, &iClientWidth, &iClientHeight, &shown);
    if (bScaled)
    {
        // A fullscreen window: the frame scaled into its place, filtered, between dark bars.
        const int iBottom = iDrawableHeight - shown.y - shown.h;
        SDL_Rect bars[2];
        if (const int nBars = LayerBarRects(iDrawableWidth, iDrawableHeight, shown, bars))
        {
            // The caller's clear colour, mask and scissor box come back afterwards.
            GLfloat clear[4];
            GLboolean mask[4];
            GLint box[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glGetIntegerv(GL_SCISSOR_BOX, box);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glEnable(GL_SCISSOR_TEST);
            for (int i = 0; i < nBars; ++i)
            {
                glScissor(bars[i].x, bars[i].y, bars[i].w, bars[i].h);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            glScissor(box[0], box[1], box[2], box[3]);
            glClearColor(clear[0], clear[1], clear[2], clear[3]);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
        gl.BlitFramebuffer(0, 0, back.iWidth, back.iHeight, shown.x, iBottom, shown.x + shown.w, iBottom + shown.h,
                           GL_COLOR_BUFFER_BIT, GL_LINEAR);
        LayerSnapBeforeSwap(pWindow, back.uFramebuffer, back.iWidth, back.iHeight);
    }
    else
    {
        // One to one from the bottom left corner, as the frame lay in the window's own buffer.
        gl.BlitFramebuffer(0, 0, back.iWidth, back.iHeight, 0, 0, back.iWidth, back.iHeight, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
        LayerSnapBeforeSwap(pWindow);
    }
    SDL_GL_SwapWindow(pWindow);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, back.uFramebuffer);
    if (bScissor)
        glEnable(GL_SCISSOR_TEST);
    FollowWindowSize(gl, back, pWindow);
}

void LayerDeleteBackBuffer(SLayerGLRC* pRC)
{
    SLayerBackBuffer& back = pRC->backBuffer;
    if (back.bOffscreen)
        FallBackToWindow(*FramebufferCalls(), back);
}
