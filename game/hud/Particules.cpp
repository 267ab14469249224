// Not built yet: placeholders of CParticulesBase, CParticules; they report failure where they return a result.
#include "game/hud/Particules.h"

#include "engine/core/Result.h"

CParticulesBase::CParticulesBase(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CParticulesBase::~CParticulesBase() = default;

HRESULT CParticulesBase::Unload()
{
    return RESULT_FAILED;
}

void CParticulesBase::Update() {}

void CParticulesBase::Render() {}

HRESULT CParticulesBase::Load(const SParticuleSize*)
{
    return RESULT_FAILED;
}

void CParticulesBase::RenderKinds(DWORD) {}

void CParticulesBase::SetKinds(DWORD) {}

void CParticulesBase::SetTextCallback(PFCONTAINERDRAW) {}

void CParticulesBase::SetTextUserData(void*) {}

CParticuleItem* CParticulesBase::CreateFirework(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return nullptr;
}

CParticuleItem* CParticulesBase::CreateStar(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return nullptr;
}

CParticuleItem* CParticulesBase::CreatePulse(const vec3*, DWORD, DWORD, DWORD, FLOAT, BYTE, DWORD, const FLOAT*)
{
    return nullptr;
}

CParticuleItem* CParticulesBase::CreateSpark(const vec3*, DWORD, DWORD, DWORD, const vec3*, FLOAT, FLOAT, DWORD,
                                             const FLOAT*)
{
    return nullptr;
}

CParticuleItem* CParticulesBase::CreateText(const vec3*, const WCHAR*, BYTE, FLOAT, FLOAT, WORD, FLOAT, DWORD)
{
    return nullptr;
}

void CParticulesBase::MoveEmitter(CParticuleItem*, const vec3*) {}

void CParticulesBase::Clear() {}

HRESULT CParticulesBase::RemoveEmitter(CParticuleItem*)
{
    return RESULT_FAILED;
}

HRESULT CParticulesBase::Reserved(DWORD)
{
    return RESULT_FAILED;
}

CParticules::CParticules(SSharedInfos* pSharedInfos) : CParticulesBase(pSharedInfos) {}

CParticules::~CParticules() = default;

HRESULT CParticules::Unload()
{
    return RESULT_FAILED;
}

void CParticules::Update() {}

HRESULT CParticules::Load(const SParticuleSize*)
{
    return RESULT_FAILED;
}

void CParticules::Clear() {}

HRESULT CParticules::AddTrail(const vec3*, const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

HRESULT CParticules::ExplodeUp(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

HRESULT CParticules::ExplodeAround(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

CParticuleItem* CParticules::StartPulse(const vec3*, DWORD, DWORD, DWORD, FLOAT, BYTE, DWORD, const FLOAT*)
{
    return nullptr;
}

CParticuleItem* CParticules::AddSparkle(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return nullptr;
}

BYTE CParticules::IsTrailListEmpty()
{
    return 0;
}

BYTE CParticules::IsIdle()
{
    return 0;
}
