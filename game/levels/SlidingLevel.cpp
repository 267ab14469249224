// Not built yet: placeholders of CSlidingLevel; they report failure where they return a result.
#include "game/levels/SlidingLevel.h"

#include "engine/core/Result.h"

CSlidingLevel::CSlidingLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CMiniGameLevel(pSharedInfos, wIndex) {}

CSlidingLevel::~CSlidingLevel() = default;

HRESULT CSlidingLevel::Init()
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::Release()
{
    return RESULT_FAILED;
}

INT CSlidingLevel::Update()
{
    return RESULT_FAILED;
}

void CSlidingLevel::Render() {}

HRESULT CSlidingLevel::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CSlidingLevel::PlayStageSounds() {}

HRESULT CSlidingLevel::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

DWORD CSlidingLevel::GetTutorialKind()
{
    return 0;
}

HRESULT CSlidingLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CSlidingLevel::GetStage(DWORD)
{
    return nullptr;
}

INT CSlidingLevel::UpdateTransition()
{
    return RESULT_FAILED;
}

INT CSlidingLevel::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CSlidingLevel::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CSlidingLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

void CSlidingLevel::ShowTutorialText() {}

void CSlidingLevel::RenderTutorial() {}

bool CSlidingLevel::CanZoom()
{
    return false;
}

HRESULT CSlidingLevel::BuildPieces()
{
    return RESULT_FAILED;
}

void CSlidingLevel::ResetBoard(BYTE) {}

bool CSlidingLevel::HitCell(FLOAT, FLOAT, INT*, INT*)
{
    return false;
}

bool CSlidingLevel::IsSolved()
{
    return false;
}

void CSlidingLevel::OnSolved(BYTE) {}

void CSlidingLevel::PlayMoveSound() {}

void CSlidingLevel::PlaySolvedSound() {}

void CSlidingLevel::GetDragRange(INT, INT) {}

bool CSlidingLevel::BlockFits(INT, INT, INT)
{
    return false;
}
