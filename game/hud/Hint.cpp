// CHint: the timer dial and its charge, the count of hints left, the spinning hint picture and the saved state.
#include "game/hud/Hint.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/SoundsManager.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/hud/HudCommon.h"
#include "game/scene/Level.h"

namespace
{
// Runs the hint button and the picture that points at a hidden thing. The dial's charge grows in
// Recharge and becomes a frame number, which OnTimerClick requires to be full before it spends a
// hint. The picture is separate: StartHint places it, Update carries it through fade-in, display
// and fade-out, and RenderHint draws it. Load must come first, since it reads the limits and
// speeds that the other steps use.
constexpr FLOAT TWO_PI = 6.2831855f;
constexpr FLOAT HINT_TURN_SPEED = 0.1f;
constexpr DWORD TIMER_FRAME_COUNT = 16;
// Centred on the position in both directions, with a drop shadow.
constexpr WORD COUNT_TEXT_ALIGN = 0x103;
} // namespace

CHint::CHint(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CHint::~CHint() = default;

CManagedWorld* CHint::World() const
{
    return static_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
}

// The stream holds 32 bits but only the low 16 are kept: 0x12345 is stored as 0x2345. A failed
// read leaves the old index in place.
HRESULT CHint::ReadSoundIndex(CStream* pStream)
{
    DWORD dwIndex = 0;
    if (!ReadU32(pStream, &dwIndex))
        return RESULT_FAILED;
    m_wHintSoundIndex = static_cast<WORD>(dwIndex & 0xFFFF);
    return RESULT_OK;
}

HRESULT CHint::WriteSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex)
{
    return WriteHudSoundIndexFile(pStream, pszAppName, dwSoundIndex);
}

HRESULT CHint::Load()
{
    CManagedWorld* pWorld = World();
    CParam* pSettings = pWorld->m_pExternalParam;
    CParam* pGame = m_pSharedInfos->m_pGameParam;
    m_wMaxHints = static_cast<WORD>(pSettings->ReadInt(u"HINT", u"HINT_MAX_COUNT", 9));
    // The star minimum stays at least one below the maximum: with 9 hints at most, a setting of 12
    // is cut to 8.
    const WORD wMostStarHints = static_cast<WORD>(m_wMaxHints - 1);
    m_wMinStarHints = static_cast<WORD>(pSettings->ReadInt(u"HINT", u"HINT_MIN_STAR", wMostStarHints));
    if (m_wMinStarHints > wMostStarHints)
        m_wMinStarHints = wMostStarHints;
    m_wStartHints = static_cast<WORD>(pSettings->ReadInt(u"HINT", u"HINT_START_COUNT", 9));

    C3DEngine* pEngine = pWorld->m_p3DEngine;
    m_pTimerObject = pEngine->CreateObject(0x8010, 0xC29);
    if (!m_pTimerObject)
        return RESULT_FAILED;
    // A charge time of 0 or less leaves nothing to wait for: the timer is full at once.
    const FLOAT fChargeSeconds = pSettings->ReadFloat(u"HINT", u"TIMER_CHARGE_SECONDS", 10.0f);
    // The charge is counted in units of the time factor, 30 to the second: 10 seconds become 300
    // units.
    m_fChargeFrames = fChargeSeconds > 0.0f ? fChargeSeconds * 30.0f : 0.0f;
    m_fTimerHalfWidth = pGame->ReadFloat(u"HINT", u"TIMER_WIDTH", 32.0f) * 0.5f;
    m_vTimerPos = {pGame->ReadFloat(u"HINT", u"TIMER_POS_X", 0.0f), pGame->ReadFloat(u"HINT", u"TIMER_POS_Y", 0.0f),
                   0.0f};
    if (m_pTimerObject->Create(TIMER_FRAME_COUNT, 4 * TIMER_FRAME_COUNT, 4 * TIMER_FRAME_COUNT) < 0)
        return RESULT_FAILED;
    // A 4 x 4 sheet read row by row: cells 0 to 14 are the charge frames, cell 15 the disabled look.
    m_pTimerObject->Lock();
    for (DWORD k = 0; k < TIMER_FRAME_COUNT; ++k)
    {
        // Cell 6 lies in column 2, row 1, so its corner is u = 0.5, v = 0.25. Each cell has its
        // own four vertices and its own part, which lets RenderTimer pick a frame by part number
        // alone.
        const FLOAT u = 0.25f * static_cast<FLOAT>(k % 4), v = 0.25f * static_cast<FLOAT>(k / 4);
        SetHudQuad(m_pTimerObject, 4 * k, m_fTimerHalfWidth, m_fTimerHalfWidth, u, v, u + 0.25f, v + 0.25f);
        SetHudQuadPart(m_pTimerObject, k);
    }
    m_pTimerObject->Unlock(1);
    if (AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pTimerObject, 1, 0x52, 0, u"HINT",
                                         u"TIMER_TEXTURE_FILE_NAME", u"timer.png", pGame, m_pSharedInfos) < 0)
        return RESULT_FAILED;

    m_fHintFadeInSpeed = pGame->ReadFloat(u"HINT", u"HINT_FADE_IN_SPEED", 0.1f);
    m_fHintShowSpeed = pGame->ReadFloat(u"HINT", u"HINT_RENDERING_SPEED", 0.01f);
    m_fHintFadeOutSpeed = pGame->ReadFloat(u"HINT", u"HINT_FADE_OUT_SPEED", 0.1f);
    const FLOAT w = pGame->ReadFloat(u"HINT", u"HINT_WIDTH", 256.0f) / 2;
    m_pHintObject = MakeHudQuadObject(m_pSharedInfos, 0x28010, 0x20C29, w, w, 0.0f, 0.0f, 1.0f, 1.0f);
    if (!m_pHintObject ||
        AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pHintObject, 1, 0xD2, 0, u"HINT",
                                         u"HINT_TEXTURE_FILE_NAME", u"hint.png", pGame, m_pSharedInfos) < 0)
        return RESULT_FAILED;

    m_pCountText = pEngine->CreateCallbackContainer(0xFFFFFFFF, false);
    if (!m_pCountText)
        return RESULT_FAILED;
    m_pCountText->SetCallback(DrawTextCallback);
    m_pCountText->SetUserData(pWorld);
    m_pCountText->SetScale(pWorld->m_fGameFontWidth, pWorld->m_fGameFontHeight);
    m_pCountText->SetValue(COUNT_TEXT_ALIGN);
    m_pCountText->SetColor(pWorld->m_dwGameFontColor, true, 0xFFFFFFFF);
    // UpdateCountText does nothing without the container, so a count set earlier gets its text
    // only here.
    UpdateCountText();
    return RESULT_OK;
}

HRESULT CHint::Unload()
{
    DestroyHudObject(m_pSharedInfos, &m_pTimerObject);
    DestroyHudObject(m_pSharedInfos, &m_pHintObject);
    if (m_pCountText)
        World()->m_p3DEngine->DestroyContainer(m_pCountText);
    // Cleared so that later count changes and RenderTimer skip the text instead of using a
    // destroyed container.
    m_pCountText = nullptr;
    return RESULT_OK;
}

void CHint::Update()
{
    if (m_iHintState == HINT_IDLE || !m_pHintObject)
        return;
    const FLOAT t = static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor);
    switch (m_iHintState)
    {
    case HINT_FADING_IN:
        m_fHintProgress += t * m_fHintFadeInSpeed;
        if (m_fHintProgress > 1.0f)
        {
            m_fHintProgress = 1.0f;
            m_iHintState = HINT_SHOWN;
        }
        m_pHintObject->SetAlpha(AlphaByte(m_fHintProgress));
        break;
    // Here the progress is a countdown from 1, not an alpha, so the picture stays opaque. At the
    // default speed of 0.01 it lasts about 100 units, a little over 3 seconds.
    case HINT_SHOWN:
        m_fHintProgress -= t * m_fHintShowSpeed;
        // Written as a negated test so that a progress that is not a number also ends the phase.
        if (!(m_fHintProgress >= 0.0f))
        {
            m_iHintState = HINT_FADING_OUT;
            m_fHintProgress = 1.0f;
        }
        break;
    default:
        m_fHintProgress -= t * m_fHintFadeOutSpeed;
        if (!(m_fHintProgress >= 0.0f))
        {
            m_iHintState = HINT_IDLE;
            // Set back to 0 before the alpha is computed, so AlphaByte is not given a negative
            // value.
            m_fHintProgress = 0.0f;
        }
        m_pHintObject->SetAlpha(AlphaByte(m_fHintProgress));
        break;
    }
    m_fHintAngle -= t * HINT_TURN_SPEED;
    if (m_fHintAngle < 0.0f)
    {
        // The angle stays in 0 to 2 pi however long the frame was.
        m_fHintAngle = std::fmod(m_fHintAngle, TWO_PI) + TWO_PI;
        // A tiny negative angle plus 2 pi can round to 2 pi itself, which is outside the range; it
        // becomes 0.
        if (!(m_fHintAngle >= 0.0f && m_fHintAngle < TWO_PI))
            m_fHintAngle = 0.0f;
    }
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    const vec3 vAt = {m_vHintPos.x + pData->m_vLook.x * m_fHintParallaxX,
                      m_vHintPos.y + pData->m_vLook.y * m_fHintParallaxY, 0.0f};
    if (m_bHintOnTop)
    {
        // A hint over the interface points at a place of the screen (a close-up's zone), which the camera does not
        // move: it is drawn there at the size the fitting zoom gives it.
        m_pHintObject->SetMatrix(pData->m_matScreen);
        m_pHintObject->SetTranslation(&vAt);
    }
    else
    {
        m_pHintObject->SetMatrix(pData->m_matScene);
        m_pHintObject->Translate(&vAt);
    }
    // The matrix was set afresh above, so the whole angle is applied, not just this frame's step.
    m_pHintObject->RotateLocalZ(m_fHintAngle);
}

// Draws nothing: the picture and the dial have their own calls, RenderHint and RenderTimer.
void CHint::Render() {}

void CHint::RenderHint()
{
    if (m_iHintState != HINT_IDLE && m_pHintObject)
        m_pHintObject->Draw();
}

void CHint::LoadSound()
{
    CManagedWorld* pWorld = World();
    if (m_wHintSoundIndex != SOUND_NONE && pWorld->m_pSoundsManager)
        pWorld->m_pSoundsManager->AddSound(m_wHintSoundIndex, 0);
}

// The conversion rounds down, so the full frame appears only at a full charge: 299 of 300 units
// still shows the frame before it. A negative or not-a-number charge gives frame 0.
void CHint::SetFrameFromCharge()
{
    if (m_fChargeFrames > 0.0f)
    {
        const FLOAT fFrame = m_fCharge / m_fChargeFrames * HINT_FRAME_FULL;
        m_byTimerFrame = fFrame >= 0.0f ? static_cast<BYTE>(fFrame < HINT_FRAME_FULL ? fFrame : HINT_FRAME_FULL) : 0;
    }
    else
        m_byTimerFrame = HINT_FRAME_FULL;
}

void CHint::NotifyCharged()
{
    if (CLevel* pLevel = CurrentLevel(m_pSharedInfos))
        pLevel->OnHintCharged();
}

// With no hints left or the timer disabled, the charge stands still and keeps its value.
void CHint::Recharge()
{
    if (m_wHintsLeft == 0 || !m_bTimerEnabled)
        return;
    m_fCharge += static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor);
    // Once full, a further step of positive length passes the limit again, so the level is
    // notified on each such call and not only on the first.
    if (m_fCharge > m_fChargeFrames)
    {
        m_fCharge = m_fChargeFrames;
        NotifyCharged();
    }
    // Computed after the notification, so a charge changed by the level's handler is taken into
    // account.
    SetFrameFromCharge();
}

void CHint::RenderTimer(FLOAT fY)
{
    if (!m_pTimerObject)
        return;
    // A height of 0 means the configured position; another value centres the dial across the
    // screen at that height. Clicks are tested against the configured position only.
    const vec3 vAt = fY != 0.0f ? vec3{m_pSharedInfos->m_wVirtualWidth * 0.5f, fY, 0.0f} : m_vTimerPos;
    m_pTimerObject->ResetMatrixPointer();
    m_pTimerObject->SetTranslation(&vAt);
    m_pTimerObject->DrawPart(m_bTimerEnabled ? m_byTimerFrame : HINT_FRAME_DISABLED);
    if (m_pCountText)
    {
        m_pCountText->SetTranslation(&vAt);
        m_pCountText->UpdateWorldMatrix();
        m_pCountText->Draw(0);
    }
}

void CHint::RenderTimerPreview(FLOAT fY)
{
    if (!m_pTimerObject)
        return;
    const FLOAT fWidth = m_pSharedInfos->m_wVirtualWidth;
    const struct
    {
        FLOAT fX;
        DWORD dwPart;
    } previews[] = {{fWidth * 0.25f, 6}, {fWidth * 0.5f, 10}, {fWidth * 0.75f, 14}};
    m_pTimerObject->ResetMatrixPointer();
    for (const auto& preview : previews)
    {
        const vec3 vAt = {preview.fX, fY, 0.0f};
        m_pTimerObject->SetTranslation(&vAt);
        m_pTimerObject->DrawPart(preview.dwPart);
    }
}

bool CHint::InTimerSquare(FLOAT fX, FLOAT fY) const
{
    return std::fabs(fX - m_vTimerPos.x) < m_fTimerHalfWidth && std::fabs(fY - m_vTimerPos.y) < m_fTimerHalfWidth;
}

// Both the press and the current pointer must be inside the square, so a drag that starts
// elsewhere and ends on the dial is no click.
bool CHint::IsTimerClicked()
{
    const SSharedInfos* p = m_pSharedInfos;
    return InTimerSquare(p->m_fMouseX, p->m_fMouseY) && InTimerSquare(p->m_fMousePressX, p->m_fMousePressY);
}

HRESULT CHint::OnTimerClick()
{
    // Developer mode waives the full charge and the remaining hint, but not the test of the
    // click's place.
    if (!m_pSharedInfos->m_pGameData->m_bDeveloperMode && (m_byTimerFrame != HINT_FRAME_FULL || m_wHintsLeft == 0))
        return RESULT_FAILED;
    if (!IsTimerClicked())
        return RESULT_FAILED;
    // Developer mode can get here with no hints, where a decrement would wrap the count to 65535.
    if (m_wHintsLeft > 0)
    {
        --m_wHintsLeft;
        UpdateCountText();
    }
    m_fHintProgress = 0.0f;
    m_fCharge = 0.0f;
    // Emptied together with the charge, so a second click outside developer mode is refused until
    // the dial is full again.
    m_byTimerFrame = 0;
    return RESULT_OK;
}

void CHint::StartHint(const vec3* pPosition, FLOAT fParallaxX, FLOAT fParallaxY, BYTE bOnTop)
{
    m_vHintPos = *pPosition;
    m_fHintParallaxX = fParallaxX;
    m_fHintParallaxY = fParallaxY;
    m_bHintOnTop = bOnTop;
    m_iHintState = HINT_FADING_IN;
    m_fHintProgress = 0.0f;
    // The frame shown stays until the next recharge step.
    m_fCharge = 0.0f;
    PlayHudSound(m_pSharedInfos, m_wHintSoundIndex);
    // Sets the matrix and alpha at once, so RenderHint does not draw the new hint with the last
    // one's place. It also takes the first fade-in step.
    Update();
}

// The fade-out starts from 1 because a shown hint's progress is its remaining time, not its alpha.
// A hint already fading or idle is left alone, so repeated calls do not restart the fade.
void CHint::StopHint()
{
    if (m_iHintState == HINT_FADING_IN || m_iHintState == HINT_SHOWN)
    {
        m_iHintState = HINT_FADING_OUT;
        m_fHintProgress = 1.0f;
    }
}

HRESULT CHint::ResetHint()
{
    m_iHintState = HINT_IDLE;
    m_fHintProgress = 0.0f;
    return RESULT_OK;
}

void CHint::AddHints(WORD wCount)
{
    // Added in 32 bits so the sum cannot wrap before it is limited: 7 + 5 with a maximum of 9
    // gives 9.
    const DWORD dwHints = static_cast<DWORD>(m_wHintsLeft) + wCount;
    m_wHintsLeft = static_cast<WORD>(dwHints < m_wMaxHints ? dwHints : m_wMaxHints);
    UpdateCountText();
}

// Sets the frame as well, so a click is accepted without waiting for Recharge; the level is not
// notified.
void CHint::FillCharge()
{
    if (m_wHintsLeft == 0)
        return;
    m_byTimerFrame = HINT_FRAME_FULL;
    m_fCharge = m_fChargeFrames;
}

void CHint::EmptyCharge()
{
    m_fCharge = 0.0f;
    m_byTimerFrame = 0;
}

void CHint::SetEnabled(BYTE bEnabled)
{
    m_bTimerEnabled = bEnabled;
}

void CHint::UpdateCountText()
{
    if (!m_pCountText)
        return;
    WCHAR szText[16];
    FormatString(szText, 16, u"%d", static_cast<INT>(m_wHintsLeft));
    DecodeForFont(m_pSharedInfos, szText);
    m_pCountText->SetText(szText);
    m_pCountText->NotifyRoot();
}

// The order of enabled flag, charge and count must match ReadState, or saved states are misread.
// Writing stops at the first failure.
HRESULT CHint::WriteState(CStream* pStream)
{
    return WriteU8(pStream, m_bTimerEnabled) && WriteF32(pStream, m_fCharge) && WriteU16(pStream, m_wHintsLeft)
               ? RESULT_OK
               : RESULT_FAILED;
}

HRESULT CHint::ReadState(CStream* pStream)
{
    BYTE bEnabled = 0;
    FLOAT fCharge = 0.0f;
    WORD wHints = 0;
    // Read into locals first, so a short stream leaves the current state unchanged.
    if (!ReadU8(pStream, &bEnabled) || !ReadF32(pStream, &fCharge) || !ReadU16(pStream, &wHints))
        return RESULT_FAILED;
    m_bTimerEnabled = bEnabled;
    // A charge outside the timer's range (or not a number) is held to it.
    m_fCharge = fCharge > 0.0f ? (fCharge < m_fChargeFrames ? fCharge : m_fChargeFrames) : 0.0f;
    // The marker for an unset count is replaced by the starting count, which Load reads from the
    // settings.
    m_wHintsLeft = wHints == HINT_COUNT_UNSET ? m_wStartHints : wHints;
    UpdateCountText();
    return RESULT_OK;
}
