// Not built yet: placeholders of CInertiaPosition; they report failure where they return a result.
#include "game/hud/InertiaPosition.h"

#include "engine/core/Result.h"

CInertiaPosition::CInertiaPosition(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CInertiaPosition::~CInertiaPosition() = default;

HRESULT CInertiaPosition::Load()
{
    return RESULT_FAILED;
}

HRESULT CInertiaPosition::Unload()
{
    return RESULT_FAILED;
}

void CInertiaPosition::Press(FLOAT, FLOAT) {}

void CInertiaPosition::Move(FLOAT, FLOAT) {}

void CInertiaPosition::Release(FLOAT, FLOAT) {}

vec3* CInertiaPosition::Step(vec3*)
{
    return nullptr;
}

void CInertiaPosition::Stop() {}
