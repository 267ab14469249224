// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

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

INT CHiddenObjectsWorld::RequestLevel(INT)
{
    return RESULT_FAILED;
}

INT CHiddenObjectsWorld::RequestStage(INT)
{
    return RESULT_FAILED;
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
