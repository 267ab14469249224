// Not built yet: placeholders of CMatch3Level; they report failure where they return a result.
#include "game/levels/Match3Level.h"

#include "engine/core/Result.h"

CMatch3Level::CMatch3Level(SSharedInfos* pSharedInfos, WORD wIndex) : CMiniGameLevel(pSharedInfos, wIndex) {}

CMatch3Level::~CMatch3Level() = default;

HRESULT CMatch3Level::Init()
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::Release()
{
    return RESULT_FAILED;
}

INT CMatch3Level::Update()
{
    return RESULT_FAILED;
}

void CMatch3Level::Render() {}

HRESULT CMatch3Level::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CMatch3Level::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CMatch3Level::PlayStageSounds() {}

HRESULT CMatch3Level::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

DWORD CMatch3Level::GetTutorialKind()
{
    return 0;
}

HRESULT CMatch3Level::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CMatch3Level::GetStage(DWORD)
{
    return nullptr;
}

INT CMatch3Level::UpdateTransition()
{
    return RESULT_FAILED;
}

INT CMatch3Level::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CMatch3Level::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CMatch3Level::IsTutorialPageSkipped(INT)
{
    return false;
}

void CMatch3Level::ShowTutorialText() {}

void CMatch3Level::RenderTutorial() {}

bool CMatch3Level::CanZoom()
{
    return false;
}

void CMatch3Level::DealBoard(BYTE) {}

bool CMatch3Level::HasTwoLeft(INT, INT, INT, SHORT)
{
    return false;
}

bool CMatch3Level::HasTwoAbove(INT, INT, INT, SHORT)
{
    return false;
}

bool CMatch3Level::MakesLine(INT, INT, INT, SHORT, INT, INT)
{
    return false;
}

bool CMatch3Level::MakesRowLine(INT, INT, INT, INT, SHORT, INT, INT)
{
    return false;
}

bool CMatch3Level::MakesColumnLine(INT, INT, INT, INT, SHORT, INT, INT)
{
    return false;
}

bool CMatch3Level::ShiftMakesLine(INT, INT, INT, INT)
{
    return false;
}

INT CMatch3Level::FindMatches()
{
    return RESULT_FAILED;
}

void CMatch3Level::Collapse() {}

void CMatch3Level::SettleFalling(INT, INT) {}

INT CMatch3Level::CountMoves()
{
    return RESULT_FAILED;
}

void CMatch3Level::RemoveMostFrequentKind() {}

void CMatch3Level::StartSwap(INT, INT, BYTE) {}

void CMatch3Level::StartShiftBack(INT, INT, FLOAT) {}

void CMatch3Level::AddScorePopup(INT) {}

void CMatch3Level::CheckGoal() {}

HRESULT CMatch3Level::BuildGems()
{
    return RESULT_FAILED;
}

bool CMatch3Level::HitCell(FLOAT, FLOAT, INT*, INT*)
{
    return false;
}
