// CHiddenObjectsWorld screen states. Not built yet beyond the state changes the levels call: the other bodies are
// placeholders that report failure.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/ScreenState.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"
#include "platform/win32/User.h"

HRESULT CHiddenObjectsWorld::Update()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::Render()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetScreenState(INT iState, BYTE bFaded)
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    const bool bForceNow = pData && pData->m_bDeveloperMode && GetKeyState(VK_CONTROL) < 0;
    if (!bFaded || bForceNow)
    {
        m_iPrevScreenState = m_iScreenState;
        m_iScreenState = iState;
    }
    else
        m_iPendingScreenState = iState;
    m_iLevelBusy = 0;
    m_iTooltipBusy = 0;
    // The click that changed the screen must not act on the new one.
    m_pSharedInfos->m_bMouseDown[0] = 0;
    m_pSharedInfos->m_bMouseReleased[0] = 0;
}

void CHiddenObjectsWorld::ApplyPendingState()
{
    m_iPrevScreenState = m_iScreenState;
    m_iScreenState = m_iPendingScreenState;
    m_iPendingScreenState = eScreenNone;
}

HRESULT CHiddenObjectsWorld::ReturnToMenu()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::ResumeGame()
{
    SetScreenState(eScreenPlay, 1);
}

void CHiddenObjectsWorld::Pause() {}

void CHiddenObjectsWorld::ReturnToModes() {}

void CHiddenObjectsWorld::ShowLevelOverlay()
{
    SetScreenState(eScreenLevelOverlay, 1);
}

void CHiddenObjectsWorld::ShowMoreBonus()
{
    SetScreenState(eScreenMoreBonusLoad, 1);
}

INT CHiddenObjectsWorld::ShowTutorial(DWORD)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::ShowObjectiveText()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetObjectiveText(const STextRecord* pRecord)
{
    if (pRecord)
    {
        if (pRecord->bRepeat)
            m_iWaitingStringId = -1;
        else if (pRecord->iStringIndex != -1)
            m_iWaitingStringId = pRecord->iStringIndex;
    }
    if (m_pToolbar)
        m_pToolbar->UpdateButtons();
}

HRESULT CHiddenObjectsWorld::QueueInGameText(INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::PrepareLevelIntroText()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::RenderTooltipOverlays() {}

void CHiddenObjectsWorld::OnClockExpired() {}

HRESULT CHiddenObjectsWorld::OpenMoreGames(INT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::CloseMoreGames() {}

HRESULT CHiddenObjectsWorld::OpenMoreBonus(INT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::CloseMoreBonus() {}
