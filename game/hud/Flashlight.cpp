// CFlashlight: the black frame with its lit disc, the cover that closes the hole, and the light's states.
#include "game/hud/Flashlight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"
#include "game/hud/HudCommon.h"

namespace
{
constexpr DWORD BLACK = 0xFF000000;
constexpr FLOAT TURN_ON_SPEED = 0.1f;
constexpr FLOAT TURN_OFF_SPEED = 0.01f;
} // namespace

CFlashlight::CFlashlight(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CFlashlight::~CFlashlight() = default;

vec3 CFlashlight::BackgroundCentre() const
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    return {pData->m_fBackgroundTextureWidth / 2, pData->m_fBackgroundTextureHeight / 2, 0.0f};
}

HRESULT CFlashlight::Load()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    const FLOAT w = pParam->ReadWord(u"FLASHLIGHT", u"FLASHLIGHT_SIZE_WIDTH", 128);
    const FLOAT h = pParam->ReadWord(u"FLASHLIGHT", u"FLASHLIGHT_SIZE_HEIGHT", 128);
    const FLOAT fSeconds = pParam->ReadFloat(u"FLASHLIGHT", u"FLASHLIGHT_SECONDS_SHOWED", 3.0f);
    m_fDiscRadius = std::max(w, h) * 0.25f;
    // No time to show gives a light that goes out one frame unit after the release.
    m_fFadeStep = fSeconds > 0.0f ? 1.0f / (fSeconds * 30.0f) : 1.0f;

    C3DEngine* pEngine = m_pSharedInfos->m_pWorld->m_p3DEngine;
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    const FLOAT a = w / 2, b = h / 2;
    const FLOAT A = pData->m_fBackgroundTextureWidth * 0.5f * 2.5f, B = pData->m_fBackgroundTextureHeight * 0.5f * 2.5f;

    m_pFrameMesh = pEngine->CreateObject(0x8010, 0xC29);
    if (!m_pFrameMesh || m_pFrameMesh->Create(2, 14, 14) < 0)
        return RESULT_FAILED;
    m_pFrameMesh->Lock();
    // A strip that alternates between the disc's rectangle and one far beyond the background.
    const FLOAT frame[10][2] = {{-a, -b}, {-A, -B}, {a, -b}, {A, -B},  {a, b},
                                {A, B},   {-a, b},  {-A, B}, {-a, -b}, {-A, -B}};
    for (DWORD i = 0; i < 10; ++i)
        m_pFrameMesh->SetVertex(i, frame[i][0], frame[i][1], 0.0f, BLACK, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pFrameMesh->SetPart(0, 0, 10, 0, 10, 8, 0, 1, -1);
    m_pFrameMesh->FillIndexRange(0, 10);
    // The disc picture, turned by a quarter turn.
    m_pFrameMesh->SetVertex(10, -a, -b, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pFrameMesh->SetVertex(11, a, -b, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pFrameMesh->SetVertex(12, -a, b, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pFrameMesh->SetVertex(13, a, b, 0.0f, 0xFFFFFFFF, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pFrameMesh->SetPart(1, 10, 4, 10, 4, 2, 0, 1, -1);
    m_pFrameMesh->FillIndexRange(10, 4);
    m_pFrameMesh->Unlock(1);
    if (AutoLoad3DObjectOneTextureFromParam(RESOURCE_SOURCE_PACK, m_pFrameMesh, 1, 0x52, 1, 0, u"FLASHLIGHT",
                                            u"FLASHLIGHT_TEXTURE_FILE_NAME", u"flashlight.png", pParam,
                                            m_pSharedInfos) < 0)
        return RESULT_FAILED;

    // A single-colour quad: the object's black, with the alpha that closes the hole.
    m_pCoverQuad = MakeHudQuadObject(m_pSharedInfos, 0x28010, 0x20429, 1.1f * a, 1.1f * b, 0.0f, 0.0f, 0.0f, 0.0f);
    if (!m_pCoverQuad)
        return RESULT_FAILED;
    m_pCoverQuad->SetColor(BLACK);

    m_vDiscPos = BackgroundCentre();
    m_fHoldTimer = 0.0f;
    return RESULT_OK;
}

HRESULT CFlashlight::Unload()
{
    DestroyHudObject(m_pSharedInfos, &m_pFrameMesh);
    DestroyHudObject(m_pSharedInfos, &m_pCoverQuad);
    return RESULT_OK;
}

void CFlashlight::Reset()
{
    m_dwState = FLASHLIGHT_OFF;
    m_fLight = 0.0f;
    m_fHoldTimer = 0.0f;
    m_vDiscPos = BackgroundCentre();
}

void CFlashlight::PlaceFrame(const vec3* pPoint)
{
    // The point is a place on the virtual screen (the pointer's, a hinted object's): the disc is drawn there in
    // screen units, at the size the fitting zoom gives it (the scale of the screen matrix), whatever the camera.
    m_pFrameMesh->SetMatrix(m_pSharedInfos->m_pGameData->m_matScreen);
    m_pFrameMesh->SetTranslation(pPoint);
}

void CFlashlight::Update()
{
    if (!m_pFrameMesh || !m_pCoverQuad)
        return;
    PlaceFrame(&m_vDiscPos);
    const FLOAT t = static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor);
    switch (m_dwState)
    {
    case FLASHLIGHT_TURNING_ON:
        m_fLight += TURN_ON_SPEED * t;
        if (m_fLight > 1.0f)
            m_dwState = FLASHLIGHT_ON;
        break;
    case FLASHLIGHT_ON:
        m_fLight = 1.0f;
        break;
    case FLASHLIGHT_TURNING_OFF:
        m_fLight -= TURN_OFF_SPEED * t;
        if (m_fLight < 0.0f)
            m_dwState = FLASHLIGHT_OFF;
        break;
    default:
        m_fLight = 0.0f;
        break;
    }
    // The light is held while the left button is down; after the release it lasts the hold time.
    if (!m_pSharedInfos->m_bMouseDown[0] && m_fHoldTimer > 0.0f)
    {
        m_fHoldTimer -= t * m_fFadeStep;
        // A timer that lands on 0 has run out too: it would never count down again.
        if (m_fHoldTimer <= 0.0f)
        {
            m_fHoldTimer = 0.0f;
            if (m_dwState == FLASHLIGHT_ON)
            {
                m_fLight = 1.0f;
                m_dwState = FLASHLIGHT_TURNING_OFF;
            }
            else if (m_dwState == FLASHLIGHT_TURNING_ON)
                m_dwState = FLASHLIGHT_TURNING_OFF;
        }
    }
    m_pCoverQuad->SetMatrix(m_pFrameMesh->GetMatrix());
    m_pCoverQuad->SetColor(static_cast<DWORD>(AlphaByte(1.0f - m_fLight)) << 24);
}

void CFlashlight::Render()
{
    if (!m_pFrameMesh || !m_pCoverQuad)
        return;
    m_pFrameMesh->Draw();
    m_pCoverQuad->Draw();
}

void CFlashlight::RenderAt(const vec3* pPoint)
{
    if (!m_pFrameMesh || !m_pCoverQuad)
        return;
    PlaceFrame(pPoint);
    m_pCoverQuad->SetMatrix(m_pFrameMesh->GetMatrix());
    m_pCoverQuad->SetColor(0);
    m_pFrameMesh->Draw();
    m_pCoverQuad->Draw();
}

bool CFlashlight::InPlayArea(FLOAT fX, FLOAT fY) const
{
    FLOAT fLeft = 0.0f, fListHeight = 0.0f;
    const CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (pWorld && pWorld->m_pToolbar)
    {
        CLevel* pLevel = CurrentLevel(m_pSharedInfos);
        if (!pLevel || !pLevel->IsHudHidden())
            fLeft = pWorld->m_pToolbar->m_fMenubarWidth;
        if (!pLevel || !pLevel->IsObjectListHidden())
            fListHeight = pWorld->m_pToolbar->GetBarHeight();
    }
    return fX >= fLeft && m_pSharedInfos->m_wVirtualHeight - fListHeight >= fY;
}

HRESULT CFlashlight::OnPointerDown(FLOAT fX, FLOAT fY)
{
    if (!InPlayArea(fX, fY))
        return RESULT_FAILED;
    m_fHoldTimer = 1.0f;
    const FLOAT dx = fX - m_vDiscPos.x, dy = fY - m_vDiscPos.y;
    // Far from a lit disc the light starts again from dark at the new place; near it, it only moves.
    if (m_dwState == FLASHLIGHT_ON && std::sqrt(dx * dx + dy * dy) > m_fDiscRadius)
    {
        m_dwState = FLASHLIGHT_TURNING_ON;
        m_fLight = 0.0f;
    }
    else if (m_dwState == FLASHLIGHT_TURNING_OFF)
        m_dwState = FLASHLIGHT_TURNING_ON;
    else if (m_dwState == FLASHLIGHT_OFF)
    {
        m_dwState = FLASHLIGHT_TURNING_ON;
        m_fLight = 0.0f;
    }
    m_vDiscPos = {fX, fY, 0.0f};
    return RESULT_FAILED;
}

HRESULT CFlashlight::OnPointerMove(FLOAT fX, FLOAT fY, FLOAT)
{
    if (InPlayArea(fX, fY))
    {
        m_fHoldTimer = 1.0f;
        m_vDiscPos = {fX, fY, 0.0f};
    }
    return RESULT_FAILED;
}

HRESULT CFlashlight::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}
