// Not built yet: placeholders of CStageAction and its kinds; they report failure where they return a result.
#include "game/scene/StageAction.h"

#include "engine/core/Result.h"

CStageAction::CStageAction(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CStageAction::~CStageAction() = default;

CStageActionRefs8::CStageActionRefs8(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs8::Clear() {}

HRESULT CStageActionRefs8::Write(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CStageActionRefs8::Read(CStream*)
{
    return RESULT_FAILED;
}

CStageActionRefs16::CStageActionRefs16(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs16::Clear() {}

HRESULT CStageActionRefs16::Write(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CStageActionRefs16::Read(CStream*)
{
    return RESULT_FAILED;
}

CStageActionRefs32::CStageActionRefs32(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs32::Clear() {}

HRESULT CStageActionRefs32::Write(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CStageActionRefs32::Read(CStream*)
{
    return RESULT_FAILED;
}

CStageActionShow::CStageActionShow(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionShow::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionHide::CStageActionHide(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionHide::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionActivate::CStageActionActivate(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionActivate::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionDeactivate::CStageActionDeactivate(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionDeactivate::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionSetStage::CStageActionSetStage(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetStage::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionSetOverlay::CStageActionSetOverlay(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetOverlay::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionSetTrigger::CStageActionSetTrigger(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetTrigger::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionToggle::CStageActionToggle(SSharedInfos* pSharedInfos) : CStageActionRefs32(pSharedInfos) {}

HRESULT CStageActionToggle::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionShowTooltip::CStageActionShowTooltip(SSharedInfos* pSharedInfos) : CStageActionRefs8(pSharedInfos) {}

HRESULT CStageActionShowTooltip::Apply(INT)
{
    return RESULT_FAILED;
}

CStageActionHideTooltip::CStageActionHideTooltip(SSharedInfos* pSharedInfos) : CStageActionRefs8(pSharedInfos) {}

HRESULT CStageActionHideTooltip::Apply(INT)
{
    return RESULT_FAILED;
}
