// CBubbleText: the speech bubble's frame and arrow, their load, layout and drawing.
#include "frontend/BubbleText.h"

#include <algorithm>
#include <new>

#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "game/hud/NinePartFrame.h"

namespace
{
const WCHAR* const kSection = u"BUBBLE_TEXT";

struct SFrameKey
{
    const WCHAR* pszKey;
    const WCHAR* pszDefault;
};

// In the frame's part order.
const SFrameKey kFrameKeys[BUBBLE_FRAME_TEXTURES] = {
    {u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"bubble_up_left.png"},
    {u"DLG_UPPER_TEXTURE_FILE_NAME", u"bubble_up.png"},
    {u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", u"bubble_up_right.png"},
    {u"DLG_LEFT_TEXTURE_FILE_NAME", u"bubble_left.png"},
    {u"DLG_BODY_TEXTURE_FILE_NAME", u"bubble_body.png"},
    {u"DLG_RIGHT_TEXTURE_FILE_NAME", u"bubble_right.png"},
    {u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"bubble_bottom_left.png"},
    {u"DLG_LOWER_TEXTURE_FILE_NAME", u"bubble_bottom.png"},
    {u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", u"bubble_bottom_right.png"},
};

constexpr DWORD kArrowCreateFlags = 0x28010;
constexpr DWORD kArrowRenderFlags = 0x20C09;
constexpr DWORD kTextureFlags = 1;
constexpr DWORD kFilterFlags = 0x52;

C3DEngine* Engine(SSharedInfos* p)
{
    return p->m_pWorld->m_p3DEngine;
}

// The downcast is unchecked, so the world in the shared infos has to be a CManagedWorld.
DWORD TextureKind(SSharedInfos* p)
{
    return static_cast<CManagedWorld*>(p->m_pWorld)->GetTextureSourceKind();
}
} // namespace

CBubbleText::CBubbleText(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Only the frame object is deleted here. The arrow and the textures go back to the engine in
// Unload, which has to run while the world and its engine still exist.
CBubbleText::~CBubbleText()
{
    delete m_pFrame;
}

// LoadParts may stop at any step. Unload can clean up after it because a member stays null until
// its part has been taken.
HRESULT CBubbleText::Load()
{
    if (LoadParts() < 0)
    {
        Unload();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CBubbleText::LoadParts()
{
    SSharedInfos* p = m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    m_fBorder = pParam->ReadFloat(kSection, u"BUUBLE_BORDER", 32.0f);
    m_fArrowWidth = pParam->ReadFloat(kSection, u"BUBBLE_ARROW_WIDTH", 50.0f);
    m_fArrowHeight = pParam->ReadFloat(kSection, u"BUBBLE_ARROW_HEIGHT", 50.0f);
    m_fMinWidth = pParam->ReadFloat(kSection, u"BUBBLE_MIN_WIDTH", 50.0f);
    m_fMinHeight = pParam->ReadFloat(kSection, u"BUBBLE_MIN_HEIGHT", 50.0f);

    const DWORD dwKind = TextureKind(p);
    for (DWORD i = 0; i < BUBBLE_FRAME_TEXTURES; ++i)
    {
        // Each texture goes straight into its member, so when a later one fails, Unload destroys
        // those before it and passes over the null rest.
        m_apFrameTextures[i] = AutoLoadTextureFromParamEx(dwKind, kTextureFlags, kFilterFlags, kSection,
                                                          kFrameKeys[i].pszKey, kFrameKeys[i].pszDefault, pParam, p);
        if (!m_apFrameTextures[i])
            return RESULT_FAILED;
    }
    m_pFrame = new (std::nothrow) CNinePartFrame(p);
    if (!m_pFrame || m_pFrame->Create(m_apFrameTextures) < 0)
        return RESULT_FAILED;

    m_pArrow = Engine(p)->CreateObject(kArrowCreateFlags, kArrowRenderFlags);
    if (!m_pArrow || m_pArrow->Create(1, 4, 4) < 0 || m_pArrow->Lock() < 0)
        return RESULT_FAILED;
    // Only indices and the part are set up here. The four corners are written by SetSize, so the
    // arrow has no shape until that has run once.
    m_pArrow->FillIndices();
    m_pArrow->SetPart(0, 0, 4, 0, 4, 2, 0, 0, -1);
    m_pArrow->Unlock(0);
    // The arrow's picture is the last step and its result is the result of the whole load, so a
    // bubble without it counts as failed too.
    return AutoLoad3DObjectTextureFromParam(dwKind, m_pArrow, kTextureFlags, kFilterFlags, 0, kSection,
                                            u"BUBBLE_ARROW_TEXTURE_FILE_NAME", u"bubble_arrow.png", pParam, p);
}

// Works after a full, a partial or no load, and twice in a row, since each pointer is tested and
// then cleared. The frame is released before the textures it was created from are destroyed.
HRESULT CBubbleText::Unload()
{
    C3DEngine* pEngine = Engine(m_pSharedInfos);
    if (m_pArrow)
    {
        m_pArrow->ReleaseTextures(0);
        pEngine->DestroyObject(m_pArrow);
        m_pArrow = nullptr;
    }
    if (m_pFrame)
    {
        m_pFrame->Release();
        delete m_pFrame;
        m_pFrame = nullptr;
    }
    for (C3DTexture*& pTexture : m_apFrameTextures)
    {
        if (pTexture)
            pEngine->DestroyTexture(pTexture);
        pTexture = nullptr;
    }
    return RESULT_OK;
}

void CBubbleText::SetSize(FLOAT fTextWidth, FLOAT fTextHeight, BYTE bArrowLeft)
{
    if (!m_pFrame || !m_pFrame->m_pMesh || !m_pArrow)
        return;
    // One and a half borders are added to the text in each direction. With a border of 32, a 100
    // by 20 text gives a bubble of 148 by 68; an empty text would give 48 and is raised to a
    // minimum of 50.
    const float fWidth = std::max(m_fMinWidth, fTextWidth + 1.5f * m_fBorder);
    const float fHeight = std::max(m_fMinHeight, fTextHeight + 1.5f * m_fBorder);
    float rect[4];
    m_pFrame->SetSize(rect, fWidth, fHeight, m_fBorder, 0xFFFFFFFF);

    // Below the bubble, from its centre towards the speaker's side; mirrored for a speaker on the right.
    const float c = (rect[0] + rect[2]) * 0.5f;
    const float b = rect[3];
    const float fSide = bArrowLeft ? 1.0f : -1.0f;
    // With a width of 50 the arrow spans c - 50 to c when bArrowLeft is set, otherwise c + 50 to
    // c. The texture's left edge stays on the outer side, which is what mirrors the picture.
    const float fOuter = c - fSide * m_fArrowWidth;
    if (m_pArrow->Lock() < 0)
        return;
    m_pArrow->SetVertex(0, fOuter, b, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pArrow->SetVertex(1, c, b, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pArrow->SetVertex(2, fOuter, b + m_fArrowHeight, 0.0f, 0xFFFFFFFF, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pArrow->SetVertex(3, c, b + m_fArrowHeight, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pArrow->Unlock(0);
}

// The arrow is given the frame's own matrix, because SetSize laid out its corners in the frame's
// coordinates. On a 1024 by 768 virtual screen the point (0, -100) puts the centre at (512, 284).
void CBubbleText::SetPosition(const vec3* pPoint)
{
    if (!m_pFrame)
        return;
    SSharedInfos* p = m_pSharedInfos;
    float* pMatrix = m_pFrame->GetMatrix();
    p->m_pMath->MatrixIdentity(pMatrix);
    p->m_pMath->MatrixSetTranslationXYZ(pMatrix, p->m_wVirtualWidth * 0.5f + pPoint->x,
                                        p->m_wVirtualHeight * 0.5f + pPoint->y, 0.0f);
    if (m_pArrow)
        m_pArrow->SetMatrixPointer(pMatrix);
}

void CBubbleText::RenderAlpha(BYTE byAlpha)
{
    if (m_pArrow)
    {
        m_pArrow->SetAlpha(byAlpha);
        m_pArrow->Draw();
    }
    if (m_pFrame && m_pFrame->m_pMesh)
    {
        m_pFrame->SetAlpha(byAlpha);
        m_pFrame->Render();
    }
}
