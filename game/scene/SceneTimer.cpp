// Not built yet: placeholders of CSceneTimer; they report failure where they return a result.
#include "game/scene/SceneTimer.h"

#include "engine/core/Result.h"

CSceneTimer::CSceneTimer(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex) {}

CSceneTimer::~CSceneTimer() = default;

HRESULT CSceneTimer::Init()
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::Release()
{
    return RESULT_FAILED;
}

INT CSceneTimer::Update()
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CSceneTimer::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CSceneTimer::Start(DWORD) {}

void CSceneTimer::AddSeconds(DWORD) {}

void CSceneTimer::FadeOut() {}

void CSceneTimer::RenderClock(BYTE) {}

void CSceneTimer::RenderTime(DWORD, BYTE) {}

void CSceneTimer::RenderAt(DWORD, BYTE) {}
