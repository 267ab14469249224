// Not built yet: placeholders of CLevel; they report failure where they return a result.
#include "game/scene/Level.h"

#include "engine/core/Result.h"

CLevel::CLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex) {}

CLevel::~CLevel() = default;

HRESULT CLevel::Init()
{
    return RESULT_FAILED;
}

HRESULT CLevel::Release()
{
    return RESULT_FAILED;
}

void CLevel::Render() {}

HRESULT CLevel::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CLevel::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CLevel::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CLevel::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CLevel::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CLevel::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CLevel::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

DWORD CLevel::IsCameraLocked()
{
    return 0;
}

bool CLevel::IsQuizStage()
{
    return false;
}

FLOAT CLevel::GetZoomRatio()
{
    return 0.0f;
}

FLOAT CLevel::GetStageFactor()
{
    return 0.0f;
}

bool CLevel::IgnoresMisses()
{
    return false;
}

bool CLevel::HandlesDrag()
{
    return false;
}

bool CLevel::IsPanInverted()
{
    return false;
}

bool CLevel::IsHudHidden()
{
    return false;
}

bool CLevel::IsObjectListHidden()
{
    return false;
}

bool CLevel::IsHintRechargePaused()
{
    return false;
}

bool CLevel::IsHintDisabled()
{
    return false;
}

void CLevel::PlayStageSounds() {}

HRESULT CLevel::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

void CLevel::ResetStage() {}

bool CLevel::StartsAtFarEdge()
{
    return false;
}

DWORD CLevel::GetTutorialKind()
{
    return 0;
}

bool CLevel::ResetsTutorialOnEntry()
{
    return false;
}

bool CLevel::HasNoStars()
{
    return false;
}

bool CLevel::StarsIgnoreClock()
{
    return false;
}

bool CLevel::UsesHints()
{
    return false;
}

HRESULT CLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CLevel::GetStage(DWORD)
{
    return nullptr;
}

void CLevel::StartStageClock(DWORD) {}

void CLevel::OnTimeOut() {}

void CLevel::CompleteGame() {}

INT CLevel::UpdateTransition()
{
    return RESULT_FAILED;
}

void CLevel::RenderOverlay() {}

INT CLevel::OnLeave()
{
    return RESULT_FAILED;
}

INT CLevel::OnHintCharged()
{
    return RESULT_FAILED;
}

HRESULT CLevel::UseHint()
{
    return RESULT_FAILED;
}

INT CLevel::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CLevel::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

HRESULT CLevel::StartTutorial(BYTE*, DWORD)
{
    return RESULT_FAILED;
}

bool CLevel::HasPrevTutorialPage()
{
    return false;
}

HRESULT CLevel::PrevTutorialPage()
{
    return RESULT_FAILED;
}

bool CLevel::HasNextTutorialPage()
{
    return false;
}

HRESULT CLevel::NextTutorialPage()
{
    return RESULT_FAILED;
}

void CLevel::ShowTutorialText() {}

void CLevel::RenderTutorial() {}

void CLevel::RenderSolution() {}

bool CLevel::CanZoom()
{
    return false;
}

INT CLevel::GetObjectiveText(INT)
{
    return RESULT_FAILED;
}

void CLevel::PushPopupText(INT) {}

INT CLevel::GetPopupText()
{
    return RESULT_FAILED;
}

void CLevel::PopPopupText() {}

void CLevel::UpdateAmbientSounds() {}

void CLevel::RearmAmbientSounds() {}

void CLevel::UpdateStars() {}

void CLevel::RenderStar() {}

HRESULT CLevel::ClickStar(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CLevel::ClickArrow(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

void CLevel::PlaceStars() {}

void CLevel::ShowNextStar() {}

void CLevel::RenderTutorialStar() {}

void CLevel::QueueText(STextRecord*) {}

void CLevel::PlayButtonSound(WORD) {}
