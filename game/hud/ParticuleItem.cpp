// Not built yet: placeholders of CParticuleItem and its kinds; they report failure where they return a result.
#include "game/hud/ParticuleItem.h"

#include "engine/core/Result.h"

CParticuleItem::CParticuleItem(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : m_pSharedInfos(pSharedInfos), m_pOwner(pOwner)
{
}

CParticuleItem::~CParticuleItem() = default;

HRESULT CParticuleItem::Load()
{
    return RESULT_FAILED;
}

HRESULT CParticuleItem::Unload()
{
    return RESULT_FAILED;
}

void CParticuleItem::Update() {}

void CParticuleItem::Render() {}

BYTE CParticuleItem::Step(FLOAT)
{
    return 0;
}

DWORD CParticuleItem::GetType()
{
    return 0;
}

void CParticuleItem::SetPosition(const vec3*) {}

CParticuleFirework::CParticuleFirework(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
}

CParticuleFirework::~CParticuleFirework() = default;

void CParticuleFirework::Render() {}

BYTE CParticuleFirework::Step(FLOAT)
{
    return 0;
}

HRESULT CParticuleFirework::SetParams(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

CParticuleStar::CParticuleStar(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
}

CParticuleStar::~CParticuleStar() = default;

void CParticuleStar::Render() {}

BYTE CParticuleStar::Step(FLOAT)
{
    return 0;
}

HRESULT CParticuleStar::SetParams(const vec3*, DWORD, DWORD, DWORD, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

CParticulePulse::CParticulePulse(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
}

CParticulePulse::~CParticulePulse() = default;

void CParticulePulse::Render() {}

BYTE CParticulePulse::Step(FLOAT)
{
    return 0;
}

HRESULT CParticulePulse::SetParams(const vec3*, DWORD, DWORD, DWORD, FLOAT, BYTE, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

CParticuleSpark::CParticuleSpark(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
}

CParticuleSpark::~CParticuleSpark() = default;

void CParticuleSpark::Render() {}

BYTE CParticuleSpark::Step(FLOAT)
{
    return 0;
}

HRESULT CParticuleSpark::SetParams(const vec3*, DWORD, DWORD, DWORD, const vec3*, FLOAT, FLOAT, DWORD, const FLOAT*)
{
    return RESULT_FAILED;
}

CParticuleText::CParticuleText(SSharedInfos* pSharedInfos, CParticulesBase* pOwner)
    : CParticuleItem(pSharedInfos, pOwner)
{
}

CParticuleText::~CParticuleText() = default;

HRESULT CParticuleText::Unload()
{
    return RESULT_FAILED;
}

void CParticuleText::Render() {}

BYTE CParticuleText::Step(FLOAT)
{
    return 0;
}

HRESULT CParticuleText::SetParams(const vec3*, const WCHAR*, BYTE, FLOAT, FLOAT, WORD, FLOAT, DWORD)
{
    return RESULT_FAILED;
}
