// Not built yet: placeholders of CMenus; they report failure where they return a result.
#include "frontend/Menus.h"

#include "engine/core/Result.h"

CMenus::CMenus(SSharedInfos* pSharedInfos) : CMenuDialog(pSharedInfos) {}

CMenus::~CMenus() = default;

HRESULT CMenus::Load()
{
    return RESULT_FAILED;
}

HRESULT CMenus::Unload()
{
    return RESULT_FAILED;
}

void CMenus::Update() {}

void CMenus::Render() {}

HRESULT CMenus::Read(CStream*)
{
    return RESULT_FAILED;
}

INT CMenus::OnClose()
{
    return RESULT_FAILED;
}

INT CMenus::OnNextEx()
{
    return RESULT_FAILED;
}

INT CMenus::OnNext()
{
    return RESULT_FAILED;
}

INT CMenus::OnPrevious()
{
    return RESULT_FAILED;
}

const SMenuItem* CMenus::GetPageItems(DWORD*)
{
    return nullptr;
}

void CMenus::AttachNavButtons(C3DContainer*) {}

HRESULT CMenus::GetItemText(const SMenuItem*, WCHAR*, DWORD, BYTE)
{
    return RESULT_FAILED;
}

WORD CMenus::GetItemWidth(const SMenuItem*)
{
    return 0;
}

WORD CMenus::GetItemMinLines(const SMenuItem*)
{
    return 0;
}

FLOAT CMenus::GetPageCentreY()
{
    return 0.0f;
}

vec3* CMenus::GetShadowOffset(vec3*, DWORD)
{
    return nullptr;
}

FLOAT CMenus::GetSliderValue(const SMenuItem*)
{
    return 0.0f;
}

void CMenus::SetItemIcon(DWORD, const SMenuItem*, C3DObjectContainer*) {}

void CMenus::SetNavButtonIcon(DWORD, C3DObjectContainer*) {}

void CMenus::SendScores() {}

void CMenus::HideScreenButtons() {}

void CMenus::ShowScreenButtons(DWORD) {}

void CMenus::ShowScreenButtonsById(const DWORD*, DWORD) {}

void CMenus::UpdateScreenButtons() {}

void CMenus::RenderScreenButtons() {}

INT CMenus::PickScreenButton()
{
    return RESULT_FAILED;
}

HRESULT CMenus::LoadCredits()
{
    return RESULT_FAILED;
}

void CMenus::UnloadCredits() {}

INT CMenus::UpdateCredits()
{
    return RESULT_FAILED;
}

void CMenus::RenderCredits() {}

HRESULT CMenus::LoadGamesButtonsTexture()
{
    return RESULT_FAILED;
}

void CMenus::UnloadGamesButtonsTexture() {}

void CMenus::FormatProgressTime(SProgressRecord*) {}

HRESULT CMenus::OnProfileNameEntered(const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CMenus::OnLoginEntered(const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CMenus::OnPasswordEntered(const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CMenus::OnEmailEntered(const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CMenus::LoadFrameTextures()
{
    return RESULT_FAILED;
}

void CMenus::BuildButtons() {}
