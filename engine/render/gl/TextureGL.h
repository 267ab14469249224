// C3DTextureGL: a mipmapped OpenGL texture with its per-draw blending, combine and filter set-up.
#pragma once

#include <GL/glew.h>

#include "engine/render/3DTexture.h"

class C3DTextureGL : public C3DTexture
{
public:
    explicit C3DTextureGL(SSharedInfos* pSharedInfos);
    ~C3DTextureGL() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Apply(DWORD dwRenderFlags, DWORD dwStage) override;
    void Bind(DWORD dwStage) override;
    HRESULT CopyFromRenderTarget(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel) override;
    DWORD GetTexelColor(float fU, float fV) override;
    HRESULT CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                             const WCHAR* pszName) override;

    // Minification and magnification filters of the filter flags.
    static GLint MinFilter(DWORD dwFilterFlags);
    static GLint MagFilter(DWORD dwFilterFlags);
    // The next power of two at or above n (1 for 0).
    static DWORD NextPowerOfTwo(DWORD n);

    GLuint m_uTextureId;

private:
    // Deletes the GL name (when held) and takes its bytes off the renderer's count.
    void DeleteName();
};
