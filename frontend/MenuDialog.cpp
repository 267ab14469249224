// Not built yet: placeholders of CMenuDialog; they report failure where they return a result.
#include "frontend/MenuDialog.h"

#include "engine/core/Result.h"

CMenuDialog::CMenuDialog(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CMenuDialog::~CMenuDialog() = default;

HRESULT CMenuDialog::Load()
{
    return RESULT_FAILED;
}

HRESULT CMenuDialog::Unload()
{
    return RESULT_FAILED;
}

void CMenuDialog::Update() {}

void CMenuDialog::Render() {}

HRESULT CMenuDialog::ShowPage(INT)
{
    return RESULT_FAILED;
}

void CMenuDialog::PlayClickSound() {}

HRESULT CMenuDialog::LoadClickSound()
{
    return RESULT_FAILED;
}

HRESULT CMenuDialog::Read(CStream*)
{
    return RESULT_FAILED;
}

WORD CMenuDialog::GetItemWidth(const SMenuItem*)
{
    return 0;
}

WORD CMenuDialog::GetItemMinLines(const SMenuItem*)
{
    return 0;
}

HRESULT CMenuDialog::CreateButtonMesh(DWORD)
{
    return RESULT_FAILED;
}

void CMenuDialog::SetTextCallback(PFCONTAINERDRAW) {}

FLOAT CMenuDialog::GetBorderSize()
{
    return 0.0f;
}

void CMenuDialog::FillWithWidestGlyph(WCHAR*, DWORD, const WCHAR*, FLOAT) {}

void CMenuDialog::HideNavButtons() {}

void CMenuDialog::ShowNavButtons(BYTE, BYTE, BYTE) {}

void CMenuDialog::UpdateNavButtons() {}

void CMenuDialog::RenderNavButtons() {}

INT CMenuDialog::PickNavButton()
{
    return RESULT_FAILED;
}

FLOAT CMenuDialog::SetSliderFromPointer(C3DContainer*)
{
    return 0.0f;
}

FLOAT CMenuDialog::SetSliderValue(C3DContainer*, FLOAT)
{
    return 0.0f;
}

INT CMenuDialog::HandleTextInput(DWORD, const WCHAR*)
{
    return RESULT_FAILED;
}
