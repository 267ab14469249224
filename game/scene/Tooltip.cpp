// Not built yet: placeholders of CTooltip and its kinds; they report failure where they return a result.
#include "game/scene/Tooltip.h"

#include "engine/core/Result.h"

CTooltip::CTooltip(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex) {}

CTooltip::~CTooltip() = default;

HRESULT CTooltip::Init()
{
    return RESULT_FAILED;
}

HRESULT CTooltip::Release()
{
    return RESULT_FAILED;
}

HRESULT CTooltip::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::WriteProgress(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::ReadState(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::ReadProgress(CStream*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CTooltip::PlayStageSounds() {}

void CTooltip::RestoreFoundObjects(DWORD, INT) {}

bool CTooltip::IsOpen()
{
    return false;
}

HRESULT CTooltip::AllocExtra()
{
    return RESULT_FAILED;
}

void* CTooltip::GetExtra()
{
    return nullptr;
}

HRESULT CTooltip::AllocLinks(DWORD)
{
    return RESULT_FAILED;
}

STooltipLinkHead* CTooltip::GetLink(DWORD)
{
    return nullptr;
}

INT CTooltip::FindObject(DWORD, DWORD)
{
    return RESULT_FAILED;
}

HRESULT CTooltip::ToggleObject(DWORD, DWORD, BYTE)
{
    return RESULT_FAILED;
}

bool CTooltip::CheckCompletion()
{
    return false;
}

bool CTooltip::Open(INT)
{
    return false;
}

void CTooltip::ShowHint() {}

INT CTooltip::UpdateTransition()
{
    return RESULT_FAILED;
}

void CTooltip::RenderOverlay() {}

HRESULT CTooltip::OnClickClosed(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

void CTooltip::Close() {}

void CTooltip::ResetClosed() {}

void CTooltip::PlayOpenSound() {}

INT CTooltip::GetPopupText()
{
    return RESULT_FAILED;
}

void CTooltip::PopPopupText() {}

void CTooltip::PushPopupText(INT) {}

void CTooltip::RenderAt(BYTE) {}

CTooltipZone::CTooltipZone(SSharedInfos* pSharedInfos, WORD wIndex) : CTooltip(pSharedInfos, wIndex) {}

CTooltipZone::~CTooltipZone() = default;

HRESULT CTooltipZone::Release()
{
    return RESULT_FAILED;
}

HRESULT CTooltipZone::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CTooltipZone::PlayStageSounds() {}

HRESULT CTooltipZone::AllocExtra()
{
    return RESULT_FAILED;
}

HRESULT CTooltipZone::AllocLinks(DWORD)
{
    return RESULT_FAILED;
}

STooltipLinkHead* CTooltipZone::GetLink(DWORD)
{
    return nullptr;
}

HRESULT CTooltipZone::ToggleObject(DWORD, DWORD, BYTE)
{
    return RESULT_FAILED;
}

bool CTooltipZone::CheckCompletion()
{
    return false;
}

void CTooltipZone::RenderOverlay() {}

CTooltipUseZone::CTooltipUseZone(SSharedInfos* pSharedInfos, WORD wIndex) : CTooltip(pSharedInfos, wIndex) {}

CTooltipUseZone::~CTooltipUseZone() = default;

HRESULT CTooltipUseZone::Release()
{
    return RESULT_FAILED;
}

HRESULT CTooltipUseZone::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CTooltipUseZone::PlayStageSounds() {}

HRESULT CTooltipUseZone::AllocExtra()
{
    return RESULT_FAILED;
}

HRESULT CTooltipUseZone::AllocLinks(DWORD)
{
    return RESULT_FAILED;
}

STooltipLinkHead* CTooltipUseZone::GetLink(DWORD)
{
    return nullptr;
}

bool CTooltipUseZone::Open(INT)
{
    return false;
}

void CTooltipUseZone::ShowHint() {}

void CTooltipUseZone::RenderOverlay() {}

HRESULT CTooltipUseZone::OnUseZone(DWORD, DWORD, DWORD, DWORD, INT)
{
    return RESULT_FAILED;
}

HRESULT CTooltipUseZone::OnZoneRefused(DWORD, DWORD)
{
    return RESULT_FAILED;
}
