// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

HRESULT CHiddenObjectsWorld::Update()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::Render()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetScreenState(INT, BYTE) {}

void CHiddenObjectsWorld::ApplyPendingState() {}

HRESULT CHiddenObjectsWorld::ReturnToMenu()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::ResumeGame() {}

void CHiddenObjectsWorld::Pause() {}

void CHiddenObjectsWorld::ReturnToModes() {}

void CHiddenObjectsWorld::ShowLevelOverlay() {}

void CHiddenObjectsWorld::ShowMoreBonus() {}

INT CHiddenObjectsWorld::ShowTutorial(DWORD)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::ShowObjectiveText()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetObjectiveText(const STextRecord*) {}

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
