// Not built yet: placeholders of CToolbar; they report failure where they return a result.
#include "game/hud/Toolbar.h"

#include "engine/core/Result.h"

CToolbar::CToolbar(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CToolbar::~CToolbar() = default;

HRESULT CToolbar::Load()
{
    return RESULT_FAILED;
}

HRESULT CToolbar::Unload()
{
    return RESULT_FAILED;
}

void CToolbar::Update() {}

HRESULT CToolbar::SetLayout(INT)
{
    return RESULT_FAILED;
}

void CToolbar::RenderBody() {}

void CToolbar::RenderList() {}

void CToolbar::RenderFrame() {}

void CToolbar::RenderMenubar() {}

void CToolbar::DrawButton(DWORD, FLOAT, FLOAT) {}

void CToolbar::DrawBarText(INT) {}

void CToolbar::Clear() {}

void CToolbar::AddObject(INT, WORD, WORD, FLOAT, FLOAT, BYTE) {}

bool CToolbar::OnObjectFound(INT, WORD, DWORD, BYTE)
{
    return false;
}

BYTE CToolbar::FindObject(INT)
{
    return 0;
}

void CToolbar::HighlightObject(INT) {}

INT CToolbar::GetTotalCount()
{
    return RESULT_FAILED;
}

void CToolbar::MeasureAll() {}

void CToolbar::ResetScroll() {}

HRESULT CToolbar::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CToolbar::OnPointerMove(FLOAT, FLOAT, FLOAT*)
{
    return RESULT_FAILED;
}

HRESULT CToolbar::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CToolbar::IsOnHud(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CToolbar::OnButton()
{
    return RESULT_FAILED;
}

void CToolbar::UpdateButtons() {}

HRESULT CToolbar::WriteState(CStream*)
{
    return RESULT_FAILED;
}

HRESULT CToolbar::ReadState(CStream*)
{
    return RESULT_FAILED;
}
