// CScreenshot: capture texture and quad, capture, fade and drawing.
#include "engine/services/Screenshot.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/TimerFactor.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"

namespace
{
// Doubles a side from 1 until it reaches dw, so 1080 gives 2048, 1024 stays 1024, and 0 and 1 both
// give 1. The argument must not exceed 0x80000000, or the shift would drop to 0 and the loop would
// not end; the callers pass 16-bit sides.
DWORD NextPowerOfTwo(DWORD dw)
{
    DWORD dwSide = 1;
    while (dwSide < dw)
        dwSide <<= 1;
    return dwSide;
}

// The OpenGL family of the renderer table: the renderer bit with one of the GL, GLES or PSGL bits.
bool RendererNeedsPowerOfTwo(const SSharedInfos* pInfos)
{
    const SModuleDesc* pDesc = pInfos->m_modRenderer.pDesc;
    if (!pDesc)
        return false;
    return (pDesc->dwFlags & 0x1000000) && (pDesc->dwFlags & (0x10 | 0x20 | 0x80 | 0x100));
}

// One corner of a part: a position around the quad's centre and its texture coordinates. It holds
// nothing but floats, and Load copies whole 4 by 4 tables of it as 16 corners in a row.
struct SQuadCorner
{
    float x, y, u, v;
};
} // namespace

// The alpha starts at 0, so Render draws nothing before the first capture has set it to 1.
CScreenshot::CScreenshot(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwLoadFlags(1024), m_wCaptureWidth(0), m_wCaptureHeight(0), m_fAlpha(0.0f),
      m_fFadeStep(0.075f), m_pQuad(nullptr), m_pTexture(nullptr), m_pSpareTexture(nullptr), m_pBackdrop(nullptr),
      m_pKept(nullptr), m_pOldTexture(nullptr), m_pOldQuad(nullptr)
{
}

CScreenshot::~CScreenshot() = default;

C3DEngine* CScreenshot::Engine() const
{
    return m_pSharedInfos->m_pWorld->m_p3DEngine;
}

// The sizes are written only once the engine has given a texture object. On a null result, sizes
// still at the caller's 0 therefore mean that CreateTexture failed, and other values that filling
// the texture failed; Load uses this to decide whether to log.
C3DTexture* CScreenshot::CreateCaptureTexture(DWORD* pdwWidth, DWORD* pdwHeight)
{
    C3DEngine* pEngine = Engine();
    C3DTexture* pTexture = pEngine->CreateTexture(1, 0x52);
    if (!pTexture)
        return nullptr;
    DWORD dwTexWidth = m_wCaptureWidth, dwTexHeight = m_wCaptureHeight;
    if (RendererNeedsPowerOfTwo(m_pSharedInfos))
    {
        dwTexWidth = NextPowerOfTwo(dwTexWidth);
        dwTexHeight = NextPowerOfTwo(dwTexHeight);
    }
    *pdwWidth = dwTexWidth;
    *pdwHeight = dwTexHeight;
    // Three bytes for each 24-bit pixel: a 1920 by 1080 capture rounded up to 2048 by 2048 takes
    // 12,582,912 bytes here.
    const std::vector<BYTE> pixels(static_cast<size_t>(dwTexWidth) * dwTexHeight * 3, 0);
    // A 16-bit side above 32768 is rounded up to 65536, which the cast to WORD would turn into 0,
    // so the range is tested before the call.
    if (dwTexWidth > 0xFFFF || dwTexHeight > 0xFFFF ||
        pTexture->CreateFromPixels(static_cast<WORD>(dwTexWidth), static_cast<WORD>(dwTexHeight), 24, pixels.data(),
                                   nullptr) < 0)
    {
        pEngine->DestroyTexture(pTexture);
        return nullptr;
    }
    return pTexture;
}

HRESULT CScreenshot::Load(DWORD dwFlags)
{
    SSharedInfos* p = m_pSharedInfos;
    m_fFadeStep =
        p->m_pGameParam ? p->m_pGameParam->ReadFloat(u"TEXTURES", u"SCREENSHOT_FADE_RATIO_SPEED", 0.075f) : 0.075f;
    C3DEngine* pEngine = Engine();
    Unload(); // a second load replaces the texture and the quad
    m_dwLoadFlags = dwFlags;
    // The size is recorded before anything can fail. Capture compares it with the back buffer, so
    // after a failed load it does not try again until the back buffer changes size once more.
    m_wCaptureWidth = p->m_wRealWidth;
    m_wCaptureHeight = p->m_wRealHeight;

    const DWORD w = m_wCaptureWidth, h = m_wCaptureHeight;
    DWORD dwTexWidth = 0, dwTexHeight = 0;
    m_pTexture = CreateCaptureTexture(&dwTexWidth, &dwTexHeight);
    if (!m_pTexture)
    {
        if (dwTexWidth || dwTexHeight)
            WriteLog(p->m_szLogPath, 0, u"# CScreenshot::Load failed! Can't make from raw texture %dx%d\n",
                     static_cast<int>(dwTexWidth), static_cast<int>(dwTexHeight));
        Unload();
        return RESULT_FAILED;
    }
    // Until the first capture the backdrop is this zeroed texture.
    m_pBackdrop = m_pTexture;

    // Four parts with four corners of their own need 16 vertices and 16 indices.
    m_pQuad = pEngine->CreateObject(0x28010, 0x20C29);
    if (!m_pQuad || m_pQuad->Create(4, 16, 16) < 0)
    {
        Unload();
        return RESULT_FAILED;
    }
    // Half the virtual size, with the corners placed around the origin: 800 by 600 gives corners
    // at -400 to 400 and -300 to 300. The translation at the end moves them to 0 to 800 and 0 to
    // 600.
    const float X = static_cast<float>(p->m_wVirtualWidth / 2), Y = static_cast<float>(p->m_wVirtualHeight / 2);
    const float fTexW = static_cast<float>(dwTexWidth), fTexH = static_cast<float>(dwTexHeight);
    // Four parts, one per view orientation; a quarter turn at load exchanges the roles of the two sides.
    SQuadCorner aCorners[4][4];
    if (p->m_iOrientation != 3 && p->m_iOrientation != 4)
    {
        // The share of the texture that the capture fills, which is less than all of it when the
        // sides were rounded up. For 1920 by 1080 in 2048 by 2048, U is 0.9375 and V is about
        // 0.473, and v runs from V to 1. Without rounding they are 1 and 0.
        const float U = static_cast<float>(w) / fTexW, V = 1.0f - static_cast<float>(h) / fTexH;
        // The rows are part numbers, not orientation values: Draw maps orientations 1, 2, 4 and 3
        // to parts 0, 1, 2 and 3. Row 1 is row 0 turned by half, with both texture coordinates
        // exchanged end for end.
        const SQuadCorner table[4][4] = {
            {{-X, -Y, 0, V}, {X, -Y, U, V}, {-X, Y, 0, 1}, {X, Y, U, 1}},
            {{-X, -Y, U, 1}, {X, -Y, 0, 1}, {-X, Y, U, V}, {X, Y, 0, V}},
            {{-X, -Y, 0, V}, {X, -Y, U, V}, {-X, Y, 0, 1}, {X, Y, U, 1}},
            {{-Y, -X, U, V}, {Y, -X, U, 1}, {-Y, X, 0, V}, {Y, X, 0, 1}},
        };
        std::copy(&table[0][0], &table[0][0] + 16, &aCorners[0][0]);
    }
    else
    {
        const float P = static_cast<float>(h) / fTexH, Q = 1.0f - static_cast<float>(w) / fTexW;
        const SQuadCorner table[4][4] = {
            {{-X, -Y, 0, 1}, {X, -Y, 0, Q}, {-X, Y, P, 1}, {X, Y, P, Q}},
            {{-X, -Y, P, Q}, {X, -Y, P, 1}, {-X, Y, 0, Q}, {X, Y, 0, 1}},
            {{-Y, -X, 0, 1}, {Y, -X, 0, Q}, {-Y, X, P, 1}, {Y, X, P, Q}},
            {{-Y, -X, P, Q}, {Y, -X, P, 1}, {-Y, X, 0, Q}, {Y, X, 0, 1}},
        };
        std::copy(&table[0][0], &table[0][0] + 16, &aCorners[0][0]);
    }
    m_pQuad->Lock();
    for (DWORD i = 0; i < 4; ++i)
    {
        // Part i owns the vertices and indices from 4 * i on, so part 2 uses 8 to 11.
        for (DWORD c = 0; c < 4; ++c)
        {
            const SQuadCorner& k = aCorners[i][c];
            m_pQuad->SetVertex(4 * i + c, k.x, k.y, 0.0f, 0xFFFFFFFF, k.u, k.v, 0.0f, 0.0f, 0.0f, 0);
        }
        m_pQuad->SetPart(i, static_cast<int32_t>(4 * i), 4, static_cast<int32_t>(4 * i), 4, 2, 0, 1, -1);
        m_pQuad->FillIndexRange(4 * i, 4);
    }
    m_pQuad->Unlock(1);
    m_pQuad->SetTexture(m_pTexture, 0);
    p->m_pMath->MatrixIdentity(m_pQuad->GetMatrix());
    p->m_pMath->MatrixSetTranslationXYZ(m_pQuad->GetMatrix(), X, Y, 0.0f);
    return RESULT_OK;
}

// Each pointer is tested and then cleared, so this also works after a half-finished load and when
// called twice. The quad lets go of its texture and is destroyed before the textures are. The
// alpha is left alone, as Draw does nothing without a quad.
HRESULT CScreenshot::Unload()
{
    C3DEngine* pEngine = Engine();
    if (m_pQuad)
    {
        m_pQuad->SetTexture(nullptr, 0);
        pEngine->DestroyObject(m_pQuad);
    }
    if (m_pTexture)
        pEngine->DestroyTexture(m_pTexture);
    if (m_pSpareTexture)
        pEngine->DestroyTexture(m_pSpareTexture);
    m_pQuad = nullptr;
    m_pTexture = m_pSpareTexture = m_pBackdrop = m_pKept = nullptr;
    DestroyOldCopy();
    return RESULT_OK;
}

void CScreenshot::DestroyOldCopy()
{
    C3DEngine* pEngine = Engine();
    if (m_pOldQuad)
    {
        m_pOldQuad->SetTexture(nullptr, 0);
        pEngine->DestroyObject(m_pOldQuad);
    }
    if (m_pOldTexture)
        pEngine->DestroyTexture(m_pOldTexture);
    // The kept copy and the backdrop are only second pointers to a texture. They are compared
    // while the old pointer still holds its value, so that neither is left pointing at the
    // destroyed texture.
    if (m_pKept == m_pOldTexture)
        m_pKept = nullptr;
    if (m_pBackdrop == m_pOldTexture)
        m_pBackdrop = nullptr;
    m_pOldTexture = nullptr;
    m_pOldQuad = nullptr;
}

void CScreenshot::DropOldCopyUnlessUsed()
{
    if (m_pOldTexture && m_pKept != m_pOldTexture && m_pBackdrop != m_pOldTexture)
        DestroyOldCopy();
}

void CScreenshot::Rebuild()
{
    // The kept copy (a text's, under the pause page) is taken out of what the load replaces, with the quad that
    // draws it at its size; it is given back as the backdrop once the pause is over. The rest goes.
    C3DTexture* pKept = m_pKept;
    C3DObject* pKeptQuad = nullptr;
    // The back buffer changed size again while the kept copy was already of an earlier size: it
    // has its own quad, and both just step out of Unload's reach.
    if (pKept && pKept == m_pOldTexture)
    {
        pKeptQuad = m_pOldQuad;
        m_pOldTexture = nullptr;
        m_pOldQuad = nullptr;
    }
    else if (pKept)
    {
        // There is room for one copy of an earlier size, so a previous one goes before the kept
        // copy takes its place. The present quad was made for the kept copy's size and leaves with
        // it; the cleared members keep Unload from destroying either.
        DestroyOldCopy();
        pKeptQuad = m_pQuad;
        m_pQuad = nullptr;
        (m_pTexture == pKept ? m_pTexture : m_pSpareTexture) = nullptr;
    }
    Unload();
    if (Load(m_dwLoadFlags) < 0)
        Unload();
    if (!pKept)
        return;
    // Unload cleared the kept pointer too, which is why it was held in a local. The backdrop
    // remains the new texture that Load set.
    m_pOldTexture = pKept;
    m_pOldQuad = pKeptQuad;
    m_pKept = pKept;
    // Without a copy to capture to, nothing is kept either.
    if (!m_pTexture)
        DestroyOldCopy();
}

void CScreenshot::Capture(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel)
{
    const SSharedInfos* p = m_pSharedInfos;
    if (p->m_wRealWidth != m_wCaptureWidth || p->m_wRealHeight != m_wCaptureHeight)
        Rebuild();
    if (!m_pTexture || !m_pQuad)
        return;
    // A kept copy is left as it is: the capture goes to the other texture.
    if (m_pKept && m_pKept == m_pTexture)
        std::swap(m_pTexture, m_pSpareTexture);
    m_pTexture->CopyFromRenderTarget(bSubImage, bRealSize, bGrey, dwLevel);
    // The backdrop moves to the new capture first. Only then can a copy of an earlier size that
    // was the backdrop until now be seen as unused and be dropped.
    m_pBackdrop = m_pTexture;
    DropOldCopyUnlessUsed();
    m_pQuad->NotifyChanged();
    // The time spent copying is not counted as frame time.
    if (p->m_pTimerFactor)
        p->m_pTimerFactor->Tick();
    m_fAlpha = 1.0f;
}

void CScreenshot::Update()
{
    if (m_fAlpha == 0.0f)
        return;
    // With a time factor of 1 and the default step of 0.075, 13 updates leave about 0.025 and the
    // 14th ends the fade.
    m_fAlpha = static_cast<FLOAT>(m_fAlpha - m_pSharedInfos->m_dTimeFactor * m_fFadeStep);
    // The end must be exactly 0, since this method and Render compare with it to tell that no fade
    // is running.
    if (m_fAlpha < 0.0f)
        m_fAlpha = 0.0f;
}

void CScreenshot::Render()
{
    if (m_fAlpha != 0.0f)
        Draw(m_pTexture, static_cast<BYTE>(static_cast<int>(m_fAlpha * 255.0f)));
}

void CScreenshot::DrawWithAlpha(BYTE byAlpha)
{
    Draw(m_pBackdrop, byAlpha);
}

void CScreenshot::DrawKeptWithAlpha(BYTE byAlpha)
{
    Draw(m_pKept ? m_pKept : m_pBackdrop, byAlpha);
}

// Only pointers change here, no pixels are copied. The second texture must exist before anything
// is marked as kept, because Capture swaps it in when the kept copy is its target. On failure
// m_pKept stays what it was.
void CScreenshot::KeepBackdrop()
{
    if (!m_pBackdrop)
        return;
    if (!m_pSpareTexture && m_pTexture)
    {
        // The spare has the capture texture's size: a resized back buffer rebuilds both.
        DWORD dwTexWidth = 0, dwTexHeight = 0;
        m_pSpareTexture = CreateCaptureTexture(&dwTexWidth, &dwTexHeight);
        if (!m_pSpareTexture)
        {
            WriteLog(m_pSharedInfos->m_szLogPath, 0,
                     u"# CScreenshot::KeepBackdrop failed! Can't make from raw texture %dx%d\n",
                     static_cast<int>(dwTexWidth), static_cast<int>(dwTexHeight));
            return;
        }
    }
    m_pKept = m_pBackdrop;
}

// The restored copy is protected no longer: the next Capture makes its own texture the backdrop
// and drops a copy of an earlier size.
void CScreenshot::RestoreBackdrop()
{
    if (m_pKept)
        m_pBackdrop = m_pKept;
    m_pKept = nullptr;
}

void CScreenshot::ReleaseBackdrop()
{
    m_pKept = nullptr;
    DropOldCopyUnlessUsed();
}

void CScreenshot::Draw(C3DTexture* pTexture, BYTE byAlpha)
{
    // A copy of an earlier size is drawn with the quad made for it.
    C3DObject* pQuad = pTexture && pTexture == m_pOldTexture ? m_pOldQuad : m_pQuad;
    if (!pQuad || !pTexture)
        return;
    // The capture texture, the spare and the kept copy of the present size share one quad, so the
    // texture is exchanged whenever another one was drawn last.
    if (pQuad->GetPartTexture(0, 0) != pTexture)
        pQuad->SetTexture(pTexture, 0);
    const C3DView* pView = Engine()->m_pView;
    pQuad->SetAlpha(byAlpha);
    // Part for each view orientation: 3 takes part 3 and 4 takes part 2. Entry 0 is no part; the
    // range test below keeps it from being used, also when there is no view.
    static const int aiParts[5] = {-1, 0, 1, 3, 2};
    const INT iOrientation = pView ? pView->m_iOrientation : 0;
    if (iOrientation >= 1 && iOrientation <= 4)
        pQuad->DrawPart(static_cast<DWORD>(aiParts[iOrientation]));
}
