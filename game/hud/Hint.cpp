// Not built yet: placeholders of CHint; they report failure where they return a result.
#include "game/hud/Hint.h"

#include "engine/core/Result.h"

CHint::CHint(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CHint::~CHint() = default;

HRESULT CHint::Load()
{
    return RESULT_FAILED;
}

HRESULT CHint::Unload()
{
    return RESULT_FAILED;
}

void CHint::Update() {}

void CHint::Render() {}

HRESULT CHint::ReadSoundIndex(CStream*)
{
    return RESULT_FAILED;
}

void CHint::LoadSound() {}

void CHint::RenderHint() {}

void CHint::Recharge() {}

void CHint::RenderTimer(FLOAT) {}

void CHint::RenderTimerPreview(FLOAT) {}

HRESULT CHint::OnTimerClick()
{
    return RESULT_FAILED;
}

void CHint::StartHint(const vec3*, FLOAT, FLOAT, BYTE) {}

void CHint::StopHint() {}

HRESULT CHint::ResetHint()
{
    return RESULT_FAILED;
}

void CHint::AddHints(WORD) {}

void CHint::FillCharge() {}

void CHint::EmptyCharge() {}

void CHint::SetEnabled(BYTE) {}

void CHint::UpdateCountText() {}

HRESULT CHint::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CHint::ReadState(CStream*)
{
    return RESULT_FAILED;
}
