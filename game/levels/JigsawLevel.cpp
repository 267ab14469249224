// Not built yet: placeholders of CJigsawLevel; they report failure where they return a result.
#include "game/levels/JigsawLevel.h"

#include "engine/core/Result.h"

CJigsawLevel::CJigsawLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CMiniGameLevel(pSharedInfos, wIndex) {}

CJigsawLevel::~CJigsawLevel() = default;

HRESULT CJigsawLevel::Init()
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::Release()
{
    return RESULT_FAILED;
}

INT CJigsawLevel::Update()
{
    return RESULT_FAILED;
}

void CJigsawLevel::Render() {}

HRESULT CJigsawLevel::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CJigsawLevel::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CJigsawLevel::PlayStageSounds() {}

HRESULT CJigsawLevel::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

DWORD CJigsawLevel::GetTutorialKind()
{
    return 0;
}

HRESULT CJigsawLevel::AllocStages(DWORD)
{
    return RESULT_FAILED;
}

SStageBase* CJigsawLevel::GetStage(DWORD)
{
    return nullptr;
}

INT CJigsawLevel::UpdateTransition()
{
    return RESULT_FAILED;
}

INT CJigsawLevel::GetFirstTutorialPage()
{
    return RESULT_FAILED;
}

INT CJigsawLevel::GetLastTutorialPage()
{
    return RESULT_FAILED;
}

bool CJigsawLevel::IsTutorialPageSkipped(INT)
{
    return false;
}

void CJigsawLevel::ShowTutorialText() {}

void CJigsawLevel::RenderTutorial() {}

void CJigsawLevel::RenderSolution() {}

bool CJigsawLevel::CanZoom()
{
    return false;
}

HRESULT CJigsawLevel::BuildPieces()
{
    return RESULT_FAILED;
}

void CJigsawLevel::Shuffle(BYTE) {}

bool CJigsawLevel::HitCell(FLOAT, FLOAT, INT*, INT*)
{
    return false;
}

bool CJigsawLevel::IsSolved()
{
    return false;
}

void CJigsawLevel::OnSolved(BYTE) {}

void CJigsawLevel::PlayMoveSound() {}

void CJigsawLevel::PlaySolvedSound() {}

void CJigsawLevel::FlipPiece(INT) {}

void CJigsawLevel::RotatePiece(INT) {}

void CJigsawLevel::SwapPieces(INT, INT) {}

void CJigsawLevel::SlideIntoHole(INT, INT) {}

BYTE CJigsawLevel::GetHoleNeighbours(INT, INT)
{
    return 0;
}
