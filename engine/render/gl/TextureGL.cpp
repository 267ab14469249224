// C3DTextureGL: texture upload with mipmaps (GLU, or as they stand for one colour), per-draw texture states,
// copies of the frame.
#include "engine/render/gl/TextureGL.h"

#include <GL/glu.h>

#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/gl/3DEngineGL.h"
#include "platform/win32/Seams.h"

namespace
{
// The levels of a picture's mip chain down to 1 x 1.
int MipLevels(WORD wWidth, WORD wHeight)
{
    int iLevels = 1;
    for (WORD w = wWidth, h = wHeight; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        ++iLevels;
    return iLevels;
}

// True when every pixel of the picture holds the same bytes (each pixel equals the one before it).
bool IsOneColour(const BYTE* pPixels, size_t nBytes, size_t nPixelBytes)
{
    return nBytes <= nPixelBytes || std::memcmp(pPixels, pPixels + nPixelBytes, nBytes - nPixelBytes) == 0;
}

// The mip chain of a one-colour power-of-two picture, each level uploaded as it stands: GLU's box filter gives
// every level that same colour, so only the level sizes differ and the picture's first rows serve each level.
void UploadOneColourChain(GLint iComponents, WORD wWidth, WORD wHeight, GLenum eFormat, const BYTE* pPixels)
{
    GLsizei w = wWidth, h = wHeight;
    for (GLint iLevel = 0;; ++iLevel)
    {
        glTexImage2D(GL_TEXTURE_2D, iLevel, iComponents, w, h, 0, eFormat, GL_UNSIGNED_BYTE, pPixels);
        if (w == 1 && h == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}
} // namespace

C3DTextureGL::C3DTextureGL(SSharedInfos* pSharedInfos) : C3DTexture(pSharedInfos), m_uTextureId(0) {}

C3DTextureGL::~C3DTextureGL()
{
    DeleteName();
}

void C3DTextureGL::DeleteName()
{
    if (!m_uTextureId)
        return;
    LayerNoteReleased(this);
    if (m_pSharedInfos->m_pRendererData)
        GLStateOf(m_pSharedInfos).TextureDeleted(m_uTextureId);
    glDeleteTextures(1, &m_uTextureId);
    m_uTextureId = 0;
}

HRESULT C3DTextureGL::Init()
{
    return RESULT_OK;
}

HRESULT C3DTextureGL::Release()
{
    DeleteName();
    C3DTexture::Release();
    return RESULT_OK;
}

GLint C3DTextureGL::MinFilter(DWORD dwFilterFlags)
{
    if (dwFilterFlags & TEXTURE_FILTER_MIN_NEAREST)
        return GL_NEAREST;
    if (dwFilterFlags & TEXTURE_FILTER_MIN_LINEAR)
        return GL_LINEAR;
    if ((dwFilterFlags & TEXTURE_FILTER_MIN_MIPMAP) && !(dwFilterFlags & TEXTURE_FILTER_PROJECTIVE))
        return GL_LINEAR_MIPMAP_LINEAR;
    return GL_LINEAR;
}

GLint C3DTextureGL::MagFilter(DWORD dwFilterFlags)
{
    return (dwFilterFlags & TEXTURE_FILTER_MAG_NEAREST) ? GL_NEAREST : GL_LINEAR;
}

DWORD C3DTextureGL::NextPowerOfTwo(DWORD n)
{
    DWORD p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

HRESULT C3DTextureGL::CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                                       const WCHAR* pszName)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    GLenum eFormat;
    GLint iComponents;
    switch (byDepth)
    {
    case 8:
        if (m_dwFilterFlags & TEXTURE_FILTER_ALPHA)
        {
            eFormat = GL_ALPHA;
            iComponents = GL_ALPHA8;
        }
        else
        {
            eFormat = GL_LUMINANCE;
            iComponents = 1;
        }
        break;
    case 16:
        eFormat = GL_LUMINANCE_ALPHA;
        iComponents = 2;
        break;
    case 24:
        eFormat = GL_RGB;
        iComponents = 3;
        break;
    case 32:
        eFormat = GL_RGBA;
        iComponents = 4;
        break;
    default:
        return RESULT_FAILED;
    }
    if (!pPixels || wWidth == 0 || wHeight == 0)
        return RESULT_FAILED;

    // A second picture without a release: the first name is not kept hanging.
    DeleteName();
    m_byDepth = byDepth;
    m_wWidth = wWidth;
    m_wHeight = wHeight;
    glGenTextures(1, &m_uTextureId);
    if (m_uTextureId == 0)
        return RESULT_FAILED;
    gl.BindTexture(m_uTextureId);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (m_dwFlags & TEXTURE_WRAP_U) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (m_dwFlags & TEXTURE_WRAP_V) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(m_dwFilterFlags));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter(m_dwFilterFlags));
    // Rows are tightly packed, so 1- and 2-pixel-wide and 8- and 24-bit pictures upload right.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLU filters each level on the CPU; a one-colour picture (the blank screenshot texture, a plain fill) needs no
    // filtering, as long as GLU would not rescale it (a power of two within the largest texture).
    const bool bKeepsSize = IsPowerOfTwo(wWidth) && IsPowerOfTwo(wHeight) &&
                            wWidth <= m_pSharedInfos->m_dwMaxTextureWidth &&
                            wHeight <= m_pSharedInfos->m_dwMaxTextureHeight;
    // Level 1 defined first, without pixels, makes the driver lay out the whole chain at once: given level 0 first,
    // Mesa keeps it alone and lays out the chain again beside it at level 1, both held until the first draw.
    if (bKeepsSize && (wWidth > 1 || wHeight > 1))
        glTexImage2D(GL_TEXTURE_2D, 1, iComponents, wWidth > 1 ? wWidth / 2 : 1, wHeight > 1 ? wHeight / 2 : 1, 0,
                     eFormat, GL_UNSIGNED_BYTE, nullptr);
    if (bKeepsSize && IsOneColour(pPixels, size_t(wWidth) * wHeight * (byDepth / 8), byDepth / 8))
        UploadOneColourChain(iComponents, wWidth, wHeight, eFormat, pPixels);
    else if (gluBuild2DMipmaps(GL_TEXTURE_2D, iComponents, wWidth, wHeight, eFormat, GL_UNSIGNED_BYTE, pPixels) != 0)
    {
        Release();
        return RESULT_FAILED;
    }
    SLayerHeld held{LAYER_HELD_TEXTURE};
    held.iWidth = wWidth, held.iHeight = wHeight, held.iFormat = iComponents, held.iLevels = MipLevels(wWidth, wHeight);
    LayerNoteHeld(this, held);
    return C3DTexture::CreateFromPixels(wWidth, wHeight, byDepth, pPixels, pszName);
}

void C3DTextureGL::Apply(DWORD dwRenderFlags, DWORD dwStage)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    // The stage's unit first: a picture taken to GL at its first use is bound where it is made, and would
    // otherwise take the place of the previous stage's texture on that stage's unit.
    if (RendererDataGL(m_pSharedInfos)->m_bMultitexture)
        gl.ActiveTexture(GL_TEXTURE0_ARB + dwStage);
    UploadPending();
    const SSharedInfos* pInfos = m_pSharedInfos;
    const DWORD f = m_dwFilterFlags;
    if (pInfos->m_bAlpha[0] && (dwRenderFlags & OBJECT_RENDER_ALPHA) && (f & TEXTURE_FILTER_ALPHA))
    {
        gl.Enable(GL_BLEND);
        gl.Enable(GL_ALPHA_TEST);
    }
    else
    {
        gl.Disable(GL_BLEND);
        gl.Disable(GL_ALPHA_TEST);
    }
    gl.BlendFunc(GL_SRC_ALPHA, (f & TEXTURE_FILTER_ADDITIVE) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(m_uTextureId);
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.Disable(GL_TEXTURE_GEN_R);
    gl.Disable(GL_TEXTURE_GEN_Q);

    if (f & TEXTURE_FILTER_REPLACE)
    {
        gl.TexEnvi(GL_TEXTURE_ENV_MODE, GL_REPLACE);
        return;
    }
    if (f & TEXTURE_FILTER_INTERPOLATE)
    {
        gl.TexEnvi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        gl.TexEnvi(GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
        gl.TexEnvi(GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
        gl.TexEnvi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        gl.TexEnvi(GL_SOURCE1_RGB_ARB, GL_TEXTURE);
        gl.TexEnvi(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
        gl.TexEnvi(GL_SOURCE2_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        gl.TexEnvi(GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
        return;
    }
    const bool bProjective = (f & TEXTURE_FILTER_PROJECTIVE) != 0;
    if (bProjective)
    {
        const SLightInfo& light = pInfos->m_light[0];
        gl.CurrentMatrixChanged();
        glLoadIdentity();
        gluPerspective(pInfos->m_fViewDegField, 1.0, pInfos->m_fViewNear, pInfos->m_fViewFar);
        glLoadIdentity();
        gluLookAt(light.fPosX, light.fPosY, light.fPosZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    }
    gl.TexEnvi(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.TexEnvi(GL_COMBINE_RGB_ARB, GL_MODULATE);
    gl.TexEnvi(GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    gl.TexEnvi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    if (bProjective)
    {
        static const GLfloat planes[4][4] = {{-0.97831f, -0.467837f, -0.728797f, 1603.12207f},
                                             {-0.923405f, -0.041892f, 0.923405f, 1603.12207f},
                                             {-0.249518f, -0.935693f, 0.249518f, 3205.30835f},
                                             {-0.249513f, -0.935674f, 0.249513f, 3206.244141f}};
        static const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        static const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int i = 0; i < 4; ++i)
        {
            glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
            gl.Enable(gens[i]);
        }
    }
}

void C3DTextureGL::Bind(DWORD)
{
    UploadPending();
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.BindTexture(m_uTextureId);
}

HRESULT C3DTextureGL::CopyFromRenderTarget(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel)
{
    UploadPending();
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    const SSharedInfos* pInfos = m_pSharedInfos;
    gl.Enable(GL_TEXTURE_2D);
    Bind(0);
    DWORD dwWidth = bRealSize ? pInfos->m_wRealWidth : m_wWidth;
    DWORD dwHeight = bRealSize ? pInfos->m_wRealHeight : m_wHeight;
    if (pInfos->m_iOrientation == 3 || pInfos->m_iOrientation == 4)
    {
        const DWORD dwSwap = dwWidth;
        dwWidth = dwHeight;
        dwHeight = dwSwap;
    }
    dwWidth = NextPowerOfTwo(dwWidth);
    dwHeight = NextPowerOfTwo(dwHeight);
    if (bSubImage)
        glCopyTexSubImage2D(GL_TEXTURE_2D, (GLint)dwLevel, 0, 0, 0, 0, (GLsizei)dwWidth, (GLsizei)dwHeight);
    else
        glCopyTexImage2D(GL_TEXTURE_2D, (GLint)dwLevel, bGrey ? GL_LUMINANCE : GL_RGB, 0, 0, (GLsizei)dwWidth,
                         (GLsizei)dwHeight, 0);
    return RESULT_OK;
}

DWORD C3DTextureGL::GetTexelColor(float, float)
{
    return 0;
}
