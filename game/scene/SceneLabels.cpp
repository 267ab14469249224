// Not built yet: placeholders of CSceneLabels; they report failure where they return a result.
#include "game/scene/SceneLabels.h"

#include "engine/core/Result.h"

CSceneLabels::CSceneLabels(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex) {}

CSceneLabels::~CSceneLabels() = default;

HRESULT CSceneLabels::Init()
{
    return RESULT_FAILED;
}

HRESULT CSceneLabels::Release()
{
    return RESULT_FAILED;
}

HRESULT CSceneLabels::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSceneLabels::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CSceneLabels::ShowLabel(DWORD, FLOAT) {}
