// Not built yet: placeholders of CHiddenObjectsLevel; they report failure where they return a result.
#include "game/levels/HiddenObjectsLevel.h"

#include "engine/core/Result.h"

CHiddenObjectsLevel::CHiddenObjectsLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CLevel(pSharedInfos, wIndex) {}

CHiddenObjectsLevel::~CHiddenObjectsLevel() = default;

HRESULT CHiddenObjectsLevel::Init()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::Release()
{
    return RESULT_FAILED;
}

INT CHiddenObjectsLevel::Update()
{
    return RESULT_FAILED;
}

void CHiddenObjectsLevel::Render() {}

HRESULT CHiddenObjectsLevel::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

bool CHiddenObjectsLevel::IsQuizStage()
{
    return false;
}

bool CHiddenObjectsLevel::IsHintRechargePaused()
{
    return false;
}

bool CHiddenObjectsLevel::IsHintDisabled()
{
    return false;
}

void CHiddenObjectsLevel::PlayStageSounds() {}

HRESULT CHiddenObjectsLevel::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

void CHiddenObjectsLevel::ResetStage() {}

bool CHiddenObjectsLevel::RestoreFoundObjects(DWORD, INT)
{
    return false;
}

bool CHiddenObjectsLevel::PinsViewFarY()
{
    return false;
}

DWORD CHiddenObjectsLevel::GetTutorialKind()
{
    return 0;
}

bool CHiddenObjectsLevel::HasNoStars()
{
    return false;
}

bool CHiddenObjectsLevel::StarsIgnoreClock()
{
    return false;
}

HRESULT CHiddenObjectsLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CHiddenObjectsLevel::GetStage(DWORD)
{
    return nullptr;
}

void CHiddenObjectsLevel::StartStageClock(DWORD) {}

void CHiddenObjectsLevel::OnTimeOut() {}

INT CHiddenObjectsLevel::UpdateTransition()
{
    return RESULT_FAILED;
}

INT CHiddenObjectsLevel::OnLeave()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::UseHint()
{
    return RESULT_FAILED;
}

INT CHiddenObjectsLevel::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CHiddenObjectsLevel::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CHiddenObjectsLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

void CHiddenObjectsLevel::ShowTutorialText() {}

void CHiddenObjectsLevel::RenderTutorial() {}

bool CHiddenObjectsLevel::CanZoom()
{
    return false;
}

HRESULT CHiddenObjectsLevel::EndMode(BYTE, INT, INT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsLevel::FindObject(DWORD, BYTE, INT) {}

HRESULT CHiddenObjectsLevel::RenderQuiz()
{
    return RESULT_FAILED;
}

void CHiddenObjectsLevel::RenderScene() {}

INT CHiddenObjectsLevel::UpdateFades()
{
    return RESULT_FAILED;
}

void CHiddenObjectsLevel::CreateSparkles() {}

void CHiddenObjectsLevel::FireTrigger(DWORD) {}

DWORD CHiddenObjectsLevel::GetNextMode()
{
    return 0;
}

HRESULT CHiddenObjectsLevel::StartQuiz()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsLevel::ApplyAnswer()
{
    return RESULT_FAILED;
}
