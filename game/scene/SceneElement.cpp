// Not built yet: placeholders of CSceneElement; they report failure where they return a result.
#include "game/scene/SceneElement.h"

#include "engine/core/Result.h"

CSceneElement::CSceneElement(SSharedInfos* pSharedInfos, WORD wIndex) : m_pSharedInfos(pSharedInfos), m_wIndex(wIndex)
{
}

CSceneElement::~CSceneElement() = default;

HRESULT CSceneElement::Init()
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::Release()
{
    return RESULT_FAILED;
}

INT CSceneElement::Update()
{
    return RESULT_FAILED;
}

void CSceneElement::Render() {}

HRESULT CSceneElement::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::Load3DObject(C3DObject*, const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

DWORD CSceneElement::IsCameraLocked()
{
    return 0;
}

bool CSceneElement::IsQuizStage()
{
    return false;
}

FLOAT CSceneElement::GetZoomRatio()
{
    return 0.0f;
}

FLOAT CSceneElement::GetStageFactor()
{
    return 0.0f;
}

bool CSceneElement::IgnoresMisses()
{
    return false;
}

bool CSceneElement::HandlesDrag()
{
    return false;
}

bool CSceneElement::IsPanInverted()
{
    return false;
}

bool CSceneElement::IsHudHidden()
{
    return false;
}

bool CSceneElement::IsObjectListHidden()
{
    return false;
}

bool CSceneElement::IsHintRechargePaused()
{
    return false;
}

bool CSceneElement::IsHintDisabled()
{
    return false;
}

HRESULT CSceneElement::GetLocalizedFileName(SMeshData*)
{
    return RESULT_FAILED;
}
