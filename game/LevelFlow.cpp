// CHiddenObjectsWorld level flow. Not built yet beyond the level and stage requests: the other bodies are placeholders
// that report failure.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"
#include "game/scene/Level.h"

HRESULT CHiddenObjectsWorld::OnPrepareGame()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::EnterLevel(INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::StartNewGame(INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::ContinueGame(INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::PlayBonusLevel(INT)
{
    return RESULT_FAILED;
}

CLevel* CHiddenObjectsWorld::CurrentLevel() const
{
    if (!m_ppLevels || m_iLevel < 0 || static_cast<DWORD>(m_iLevel) >= m_dwLevelCount)
        return nullptr;
    return m_ppLevels[m_iLevel];
}

INT CHiddenObjectsWorld::RequestLevel(INT iLevel)
{
    INT iResult = iLevel;
    CLevel* pCurrent = CurrentLevel();
    if (pCurrent && (iLevel != m_iLevel || m_iRequestedStage != -1))
        iResult = pCurrent->OnLeave();
    else if (pCurrent)
        iResult = 0;
    m_iRequestedLevel = iLevel;
    return iResult;
}

INT CHiddenObjectsWorld::RequestStage(INT iStage)
{
    m_iRequestedStage = iStage;
    return RequestLevel(m_iLevel);
}

HRESULT CHiddenObjectsWorld::OnGameCompleted(BYTE)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::OpenTooltip(DWORD) {}

void CHiddenObjectsWorld::CloseTooltip(DWORD) {}

void CHiddenObjectsWorld::ChangeLanguage(INT) {}

HRESULT CHiddenObjectsWorld::LoadLanguage(INT)
{
    return RESULT_FAILED;
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowIntroMenu()
{
    return nullptr;
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowOutroMenu()
{
    return nullptr;
}

HRESULT CHiddenObjectsWorld::LoadCredits(INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnWhoisTextEx(const WCHAR*, WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::Load_Legals(INT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::FreeLegals() {}
