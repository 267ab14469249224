// Not built yet: placeholders of CSceneObjectsElement; they report failure where they return a result.
#include "game/scene/SceneObjectsElement.h"

#include "engine/core/Result.h"

CSceneObjectsElement::CSceneObjectsElement(SSharedInfos* pSharedInfos, WORD wIndex)
    : CSceneElement(pSharedInfos, wIndex)
{
}

CSceneObjectsElement::~CSceneObjectsElement() = default;

HRESULT CSceneObjectsElement::Init()
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::Release()
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CSceneObjectsElement::PlayStageSounds() {}

HRESULT CSceneObjectsElement::EnterStage(DWORD)
{
    return RESULT_FAILED;
}

void CSceneObjectsElement::ResetStage() {}

void CSceneObjectsElement::SnapshotObjectFlags() {}

void CSceneObjectsElement::RestoreFoundObjects(DWORD, INT) {}

bool CSceneObjectsElement::StartsAtFarEdge()
{
    return false;
}

bool CSceneObjectsElement::PinsViewFarX()
{
    return false;
}

bool CSceneObjectsElement::PinsViewFarY()
{
    return false;
}

HRESULT CSceneObjectsElement::RayPickObject(DWORD, FLOAT, FLOAT, FLOAT*, FLOAT*)
{
    return RESULT_FAILED;
}

HRESULT CSceneObjectsElement::MakeLocalizedName(const WCHAR*, INT, WCHAR*)
{
    return RESULT_FAILED;
}
