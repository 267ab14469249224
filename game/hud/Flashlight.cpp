// Not built yet: placeholders of CFlashlight; they report failure where they return a result.
#include "game/hud/Flashlight.h"

#include "engine/core/Result.h"

CFlashlight::CFlashlight(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CFlashlight::~CFlashlight() = default;

HRESULT CFlashlight::Load()
{
    return RESULT_FAILED;
}

HRESULT CFlashlight::Unload()
{
    return RESULT_FAILED;
}

void CFlashlight::Update() {}

void CFlashlight::Render() {}

HRESULT CFlashlight::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CFlashlight::OnPointerMove(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CFlashlight::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

void CFlashlight::Reset() {}

void CFlashlight::RenderAt(const vec3*) {}
