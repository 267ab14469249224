// Not built yet: placeholders of CShootLevel; they report failure where they return a result.
#include "game/levels/ShootLevel.h"

#include "engine/core/Result.h"

CShootLevel::CShootLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CMiniGameLevel(pSharedInfos, wIndex) {}

CShootLevel::~CShootLevel() = default;

HRESULT CShootLevel::Init()
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::Release()
{
    return RESULT_FAILED;
}

INT CShootLevel::Update()
{
    return RESULT_FAILED;
}

void CShootLevel::Render() {}

HRESULT CShootLevel::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CShootLevel::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CShootLevel::PlayStageSounds() {}

HRESULT CShootLevel::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

DWORD CShootLevel::GetTutorialKind()
{
    return 0;
}

bool CShootLevel::ResetsTutorialOnEntry()
{
    return false;
}

HRESULT CShootLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CShootLevel::GetStage(DWORD)
{
    return nullptr;
}

INT CShootLevel::UpdateTransition()
{
    return RESULT_FAILED;
}

INT CShootLevel::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CShootLevel::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CShootLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

bool CShootLevel::HasNextTutorialPage()
{
    return false;
}

HRESULT CShootLevel::NextTutorialPage()
{
    return RESULT_FAILED;
}

void CShootLevel::ShowTutorialText() {}

void CShootLevel::RenderTutorial() {}

bool CShootLevel::CanZoom()
{
    return false;
}

HRESULT CShootLevel::Build()
{
    return RESULT_FAILED;
}

void CShootLevel::Restart(BYTE) {}

void CShootLevel::Spawn() {}

void CShootLevel::AddScorePopup(SShootSlot*, DWORD) {}

void CShootLevel::AddSolveBonusPopup() {}

void CShootLevel::CheckGoal() {}
