// CTouchScreen: the marker quad, the two markers' fade and their drawing.
#include "game/hud/TouchScreen.h"

#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "game/hud/HudCommon.h"

namespace
{
// Alpha lost per frame unit: a marker fades out in about 13 frame units.
constexpr FLOAT TOUCH_FADE_SPEED = 0.075f;
} // namespace

CTouchScreen::CTouchScreen(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CTouchScreen::~CTouchScreen() = default;

HRESULT CTouchScreen::Load(FLOAT fHalfSize, DWORD dwColor, const WCHAR* pszSection, const WCHAR* pszKey)
{
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld->m_p3DEngine;
    m_pQuad = pEngine->CreateObject(0x28010, 0x20C09);
    if (!m_pQuad)
        return RESULT_FAILED;
    if (m_pQuad->Create(1, 4, 4) < 0)
        return RESULT_FAILED;
    // The picture is turned by a quarter turn: u runs down the quad, v across it.
    const FLOAT a = fHalfSize;
    m_pQuad->Lock();
    m_pQuad->SetVertex(0, -a, -a, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pQuad->SetVertex(1, a, -a, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pQuad->SetVertex(2, -a, a, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pQuad->SetVertex(3, a, a, 0.0f, 0xFFFFFFFF, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pQuad->SetPart(0, 0, 4, 0, 4, 2, 0, 1, -1);
    m_pQuad->FillIndices();
    m_pQuad->Unlock(1);
    if (AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pQuad, 1, 0x52, 0, pszSection, pszKey, u"touch.png",
                                         m_pSharedInfos->m_pGameParam, m_pSharedInfos) < 0)
        return RESULT_FAILED;
    m_pQuad->SetColor(dwColor);
    return RESULT_OK;
}

HRESULT CTouchScreen::Unload()
{
    DestroyHudObject(m_pSharedInfos, &m_pQuad);
    return RESULT_OK;
}

void CTouchScreen::PlaceMarker(FLOAT fX, FLOAT fY, DWORD dwMarker)
{
    STouchMarker& marker = m_markers[(dwMarker & 0xFF) ? 1 : 0];
    marker.vPosition = {fX, fY, 0.0f};
    marker.fAlpha = 1.0f;
    marker.bVisible = 1;
}

void CTouchScreen::Update()
{
    m_bBusy = 0;
    for (STouchMarker& marker : m_markers)
    {
        if (!marker.bVisible)
            continue;
        if (marker.fAlpha != 0.0f)
        {
            marker.fAlpha -= static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor * TOUCH_FADE_SPEED);
            if (marker.fAlpha < 0.0f)
            {
                marker.fAlpha = 0.0f;
                marker.bVisible = 0;
            }
            if (m_pQuad)
                m_pQuad->SetAlpha(AlphaByte(marker.fAlpha));
        }
        m_bBusy = 1;
    }
}

void CTouchScreen::Render()
{
    if (!m_pQuad)
        return;
    // One quad for both markers: each is drawn with the alpha the update set last.
    for (STouchMarker& marker : m_markers)
    {
        if (marker.fAlpha == 0.0f || !marker.bVisible)
            continue;
        m_pQuad->SetTranslation(&marker.vPosition);
        m_pQuad->Draw();
    }
}
