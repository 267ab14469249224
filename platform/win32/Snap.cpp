// The event script's "snap FILE": the picture about to be presented, read back and written as a PNG.
#include <GL/glew.h>
#include <SDL.h>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"

namespace
{
std::vector<std::string> g_vPendingSnaps;

bool WritePng(const std::string& strPath, int iWidth, int iHeight, const std::vector<unsigned char>& rgbBottomUp)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile)
        return false;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    bool bOk = pPng && pInfo;
    if (bOk && setjmp(png_jmpbuf(pPng)) == 0)
    {
        png_init_io(pPng, pFile);
        png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(iWidth), static_cast<png_uint_32>(iHeight), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        // The header goes out at once: a reader waiting on the file (a pipe) sees the frame when it is read back,
        // not once it is compressed.
        std::fflush(pFile);
        // GL gives the rows from the bottom up; the file starts with the top row.
        for (int y = iHeight - 1; y >= 0; --y)
            png_write_row(pPng, const_cast<png_bytep>(&rgbBottomUp[static_cast<size_t>(y) * iWidth * 3]));
        png_write_end(pPng, pInfo);
    }
    else
        bOk = false;
    png_destroy_write_struct(pPng ? &pPng : nullptr, pInfo ? &pInfo : nullptr);
    return std::fclose(pFile) == 0 && bOk;
}

typedef void(APIENTRY* PFBINDTARGET)(GLenum eTarget, GLuint uName);

// The window's back buffer (the default framebuffer), or the framebuffer named, whatever framebuffer the renderer
// has bound. The two binding calls come from the context itself: GLEW may not have been set up by whoever made it.
// With a framebuffer, its size comes in *piWidth x *piHeight.
bool ReadBackBuffer(SDL_Window* pWindow, unsigned int uFramebuffer, int* piWidth, int* piHeight,
                    std::vector<unsigned char>* pRgb)
{
    int iWidth = *piWidth, iHeight = *piHeight;
    if (!uFramebuffer)
        SDL_GL_GetDrawableSize(pWindow, &iWidth, &iHeight);
    if (iWidth <= 0 || iHeight <= 0)
        return false;
    const auto pfBindFramebuffer = reinterpret_cast<PFBINDTARGET>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    const auto pfBindBuffer = reinterpret_cast<PFBINDTARGET>(SDL_GL_GetProcAddress("glBindBuffer"));
    GLint iReadFramebuffer = 0, iPackBuffer = 0, iAlignment = 4, iReadBuffer = GL_BACK;
    if (pfBindFramebuffer)
    {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &iReadFramebuffer);
        pfBindFramebuffer(GL_READ_FRAMEBUFFER, uFramebuffer);
    }
    else if (uFramebuffer)
        return false;
    if (pfBindBuffer)
    {
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &iPackBuffer);
        pfBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    glGetIntegerv(GL_READ_BUFFER, &iReadBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &iAlignment);
    glReadBuffer(uFramebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pRgb->assign(static_cast<size_t>(iWidth) * iHeight * 3, 0);
    glReadPixels(0, 0, iWidth, iHeight, GL_RGB, GL_UNSIGNED_BYTE, pRgb->data());
    glPixelStorei(GL_PACK_ALIGNMENT, iAlignment);
    glReadBuffer(static_cast<GLenum>(iReadBuffer));
    if (pfBindBuffer)
        pfBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(iPackBuffer));
    if (pfBindFramebuffer)
        pfBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(iReadFramebuffer));
    *piWidth = iWidth;
    *piHeight = iHeight;
    return true;
}
} // namespace

void LayerRequestSnap(const std::string& strPath)
{
    g_vPendingSnaps.push_back(strPath);
}

void LayerClearSnaps()
{
    g_vPendingSnaps.clear();
}

size_t LayerPendingSnaps()
{
    return g_vPendingSnaps.size();
}

void LayerSnapBeforeSwap(SDL_Window* pWindow, unsigned int uFrameFramebuffer, int iFrameWidth, int iFrameHeight)
{
    if (g_vPendingSnaps.empty() || !pWindow)
        return;
    std::vector<std::string> vPaths;
    vPaths.swap(g_vPendingSnaps);
    int iWidth = uFrameFramebuffer ? iFrameWidth : 0, iHeight = uFrameFramebuffer ? iFrameHeight : 0;
    std::vector<unsigned char> rgb;
    const bool bRead = ReadBackBuffer(pWindow, uFrameFramebuffer, &iWidth, &iHeight, &rgb);
    for (const std::string& strPath : vPaths)
    {
        if (!bRead || !WritePng(strPath, iWidth, iHeight, rgb))
            std::fprintf(stderr, "BRANNOC_EVENT_SCRIPT: cannot write the snap %s\n", strPath.c_str());
    }
}
