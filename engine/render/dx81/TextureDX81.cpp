// C3DTextureDX81: texture upload through a locked level, stage and blend states per draw, texel read-back.
#include "engine/render/dx81/TextureDX81.h"

#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3DX8.h"

// Builds a one-level Direct3D texture from raw pixels, sets up a stage to draw with it and reads
// single texels back. CreateFromPixels picks the format by bit depth and converts the rows into
// it; GetTexelColor relies on the same depth and byte order, so the two must change together.
// Apply, Bind, CopyFromRenderTarget and GetTexelColor run UploadPending before they look at
// m_pTexture. Apply sets the blend and stage states as well, whereas Bind sets the texture alone.
C3DTextureDX81::C3DTextureDX81(SSharedInfos* pSharedInfos) : C3DTexture(pSharedInfos), m_pTexture(nullptr) {}

C3DTextureDX81::~C3DTextureDX81()
{
    DropTexture();
}

void C3DTextureDX81::DropTexture()
{
    // The pointer is cleared after the release, so calling this twice does no harm.
    if (!m_pTexture)
        return;
    m_pTexture->Release();
    m_pTexture = nullptr;
}

HRESULT C3DTextureDX81::Init()
{
    return RESULT_OK;
}

HRESULT C3DTextureDX81::Release()
{
    if (C3DTexture::Release() < 0)
        return RESULT_FAILED;
    DropTexture();
    return RESULT_OK;
}

// Depths 8 and 16 share a format of two bytes a texel, and 24 and 32 both take four, so the 8-bit
// and 24-bit sources are widened during the copy. For other depths the unknown format makes
// CreateFromPixels fail.
D3DFORMAT C3DTextureDX81::FormatOfDepth(BYTE byDepth)
{
    switch (byDepth)
    {
    case 8:
    case 16:
        return D3DFMT_A8L8;
    case 24:
        return D3DFMT_X8R8G8B8;
    case 32:
        return D3DFMT_A8R8G8B8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

DWORD C3DTextureDX81::MinFilter(DWORD dwFilterFlags)
{
    return (dwFilterFlags & TEXTURE_FILTER_MIN_NEAREST) ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

// The first match wins: nearest, then linear, then anisotropic. A projective texture does not get
// the anisotropic filter and falls back to linear, as does one with no flag set.
DWORD C3DTextureDX81::MagFilter(DWORD dwFilterFlags)
{
    if (dwFilterFlags & TEXTURE_FILTER_MAG_NEAREST)
        return D3DTEXF_POINT;
    if (dwFilterFlags & TEXTURE_FILTER_MAG_LINEAR)
        return D3DTEXF_LINEAR;
    if ((dwFilterFlags & TEXTURE_FILTER_ANISOTROPIC) && !(dwFilterFlags & TEXTURE_FILTER_PROJECTIVE))
        return D3DTEXF_ANISOTROPIC;
    return D3DTEXF_LINEAR;
}

void C3DTextureDX81::Apply(DWORD dwRenderFlags, DWORD dwStage)
{
    UploadPending();
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return;
    const DWORD r = dwRenderFlags;
    const DWORD f = m_dwFilterFlags;
    // Transparency needs the consent of the draw flags, the texture's flags and the shared alpha
    // switch. If one is missing, both the alpha test and blending go off.
    const DWORD dwAlpha =
        ((r & OBJECT_RENDER_ALPHA) && (f & TEXTURE_FILTER_ALPHA) && m_pSharedInfos->m_bAlpha[0]) ? TRUE : FALSE;
    pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, dwAlpha);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, dwAlpha);

    if (f & TEXTURE_FILTER_ADDITIVE)
    {
        pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        if (r & OBJECT_RENDER_SINGLE_COLOR)
        {
            // The object colour fades by brightness instead of alpha.
            DWORD dwFactor = 0;
            pDevice->GetRenderState(D3DRS_TEXTUREFACTOR, &dwFactor);
            // One plus one blending ignores alpha, so the alpha is spread over the three colour
            // channels: 0x80FF0000 becomes 0xFF808080, and the hue is lost. The alpha now reads
            // 0xFF, so the factor has to be set afresh before the next such Apply.
            const DWORD dwA = dwFactor >> 24;
            pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | dwA * 0x010101u);
        }
    }
    else
    {
        pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

    if (r & OBJECT_RENDER_SINGLE_COLOR)
    {
        // Texture times the constant colour, in colour and alpha alike; vertex colours play no
        // part. MODULATE reads arguments 1 and 2 only.
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    else if ((f & TEXTURE_FILTER_INTERPOLATE) && !(f & TEXTURE_FILTER_REPLACE))
    {
        // MULTIPLYADD yields argument 0 plus argument 1 times argument 2, here the current colour
        // plus the texture times one minus diffuse. With current 0.5, texture 0.4 and diffuse 0.25
        // that is 0.5 + 0.4 * 0.75 = 0.8.
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    }
    else
    {
        // The ordinary case, texture times vertex colour, in colour and alpha.
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    // Wrapping repeats the picture, while clamping stops filtering from mixing in texels of the
    // opposite edge. Each axis has its own flag.
    pDevice->SetTextureStageState(dwStage, D3DTSS_ADDRESSU,
                                  (m_dwFlags & TEXTURE_WRAP_U) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    pDevice->SetTextureStageState(dwStage, D3DTSS_ADDRESSV,
                                  (m_dwFlags & TEXTURE_WRAP_V) ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);

    pDevice->SetTextureStageState(dwStage, D3DTSS_MINFILTER, MinFilter(f));
    const DWORD dwMag = MagFilter(f);
    pDevice->SetTextureStageState(dwStage, D3DTSS_MAGFILTER, dwMag);
    pDevice->SetTextureStageState(dwStage, D3DTSS_MIPFILTER, dwMag);

    // A null texture leaves the stage without one.
    pDevice->SetTexture(dwStage, m_pTexture);
}

void C3DTextureDX81::Bind(DWORD dwStage)
{
    UploadPending();
    if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
        pDevice->SetTexture(dwStage, m_pTexture);
}

// Stretches the whole render target over level 0, whatever the arguments, with a triangle filter
// to fit a different size.
HRESULT C3DTextureDX81::CopyFromRenderTarget(BYTE, BYTE, BYTE, DWORD)
{
    UploadPending();
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice || !m_pTexture)
        return RESULT_FAILED;
    IDirect3DSurface8* pTarget = nullptr;
    IDirect3DSurface8* pLevel = nullptr;
    HRESULT hr = RESULT_FAILED;
    if (SUCCEEDED(pDevice->GetRenderTarget(&pTarget)) && pTarget &&
        SUCCEEDED(m_pTexture->GetSurfaceLevel(0, &pLevel)) && pLevel &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(pLevel, nullptr, nullptr, pTarget, nullptr, nullptr,
                                             D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0)))
        hr = RESULT_OK;
    // GetRenderTarget and GetSurfaceLevel each add a reference. Both pointers are tested because
    // the chain above may have stopped before the second was fetched.
    if (pLevel)
        pLevel->Release();
    if (pTarget)
        pTarget->Release();
    return hr;
}

HRESULT C3DTextureDX81::CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                                         const WCHAR* pszName)
{
    m_byDepth = byDepth;
    m_wWidth = wWidth;
    m_wHeight = wHeight;
    DropTexture();
    const D3DFORMAT eFormat = FormatOfDepth(byDepth);
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    // Checked after the old texture is gone, so a refused call leaves the object without a
    // texture.
    if (eFormat == D3DFMT_UNKNOWN || !pDevice || !pPixels || wWidth == 0 || wHeight == 0)
        return RESULT_FAILED;
    if (FAILED(D3DXCreateTexture(pDevice, wWidth, wHeight, 1, 0, eFormat, D3DPOOL_MANAGED, &m_pTexture)) || !m_pTexture)
    {
        m_pTexture = nullptr;
        return RESULT_FAILED;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
    {
        DropTexture();
        return RESULT_FAILED;
    }
    const size_t nPixelBytes = byDepth / 8;
    // Source rows are packed without padding: 3 pixels of 24 bits take 9 bytes. The texture's rows
    // are spaced by Pitch, which can be larger.
    const size_t nRowBytes = (size_t)wWidth * nPixelBytes;
    for (size_t y = 0; y < wHeight; ++y)
    {
        // Texture row 0 is the top of the picture, whose rows come bottom-up. One loop per depth, so that the
        // copy of a row is a plain loop the compiler can unroll.
        const BYTE* pSource = pPixels + (wHeight - 1 - y) * nRowBytes;
        // With a height of 4, row 0 is filled from source row 3 and row 3 from source row 0.
        BYTE* pTexel = static_cast<BYTE*>(locked.pBits) + y * (size_t)locked.Pitch;
        switch (byDepth)
        {
        case 8:
            for (size_t x = 0; x < wWidth; ++x, pTexel += 2)
            {
                // A8L8 lies in memory as luminance, then alpha; an 8-bit source has no alpha and
                // becomes opaque.
                pTexel[0] = pSource[x];
                pTexel[1] = 255;
            }
            break;
        case 16:
            // The source already holds luminance and alpha pairs, so rows are copied as they are.
            std::memcpy(pTexel, pSource, nRowBytes);
            break;
        case 24:
            for (size_t x = 0; x < wWidth; ++x, pSource += 3, pTexel += 4)
            {
                // The source is red, green, blue, but this format lies in memory as blue, green,
                // red and a fourth byte, so the outer two channels swap.
                pTexel[0] = pSource[2];
                pTexel[1] = pSource[1];
                pTexel[2] = pSource[0];
                pTexel[3] = 255;
            }
            break;
        // Only 32 can arrive here, as FormatOfDepth has rejected the other depths. The channels
        // swap as above and the alpha is kept.
        default:
            for (size_t x = 0; x < wWidth; ++x, pSource += 4, pTexel += 4)
            {
                pTexel[0] = pSource[2];
                pTexel[1] = pSource[1];
                pTexel[2] = pSource[0];
                pTexel[3] = pSource[3];
            }
            break;
        }
    }
    if (FAILED(m_pTexture->UnlockRect(0)))
        return RESULT_FAILED;
    // The base class gets the pixels only after the texture has been filled and unlocked.
    return C3DTexture::CreateFromPixels(wWidth, wHeight, byDepth, pPixels, pszName);
}

// Returns the texel as ARGB, or 0 on failure, which cannot be told from a fully transparent black
// texel. Row 0 is the top of the picture, so fV grows downwards.
DWORD C3DTextureDX81::GetTexelColor(float fU, float fV)
{
    UploadPending();
    if (!m_pTexture || m_wWidth == 0 || m_wHeight == 0)
        return 0;
    D3DLOCKED_RECT locked{};
    // A read-only lock does not mark the managed texture as changed, so it is not uploaded again.
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits)
        return 0;
    // Coordinates outside [0, 1) are held to the edge texels rather than read beyond the level.
    long lX = (long)((float)m_wWidth * fU);
    long lY = (long)((float)m_wHeight * fV);
    // NaN is the one value not equal to itself, and it is sent to texel 0.
    if (!(fU == fU) || lX < 0)
        lX = 0;
    if (!(fV == fV) || lY < 0)
        lY = 0;
    // With a width of 256, fU 0.5 gives texel 128, while 1.0 gives 256 and is held to 255.
    if (lX >= m_wWidth)
        lX = m_wWidth - 1;
    if (lY >= m_wHeight)
        lY = m_wHeight - 1;
    const BYTE* pRow = static_cast<const BYTE*>(locked.pBits) + (size_t)lY * (size_t)locked.Pitch;
    DWORD dwA = 0, dwR = 0, dwG = 0, dwB = 0;
    bool bKnown = true;
    switch (m_byDepth)
    {
    case 8:
    case 16:
    {
        const BYTE* p = pRow + (size_t)lX * 2;
        dwR = dwG = dwB = p[0];
        // Depth 8 reports full alpha whatever the second byte holds, and depth 24 does the same
        // below, where the fourth byte is unused padding.
        dwA = m_byDepth == 8 ? 255 : p[1];
        break;
    }
    case 24:
    case 32:
    {
        const BYTE* p = pRow + (size_t)lX * 4;
        dwB = p[0];
        dwG = p[1];
        dwR = p[2];
        dwA = m_byDepth == 24 ? 255 : p[3];
        break;
    }
    default:
        // An unknown depth is noted instead of returning at once, because the level must be
        // unlocked first.
        bKnown = false;
        break;
    }
    if (FAILED(m_pTexture->UnlockRect(0)) || !bKnown)
        return 0;
    return dwA << 24 | dwR << 16 | dwG << 8 | dwB;
}
