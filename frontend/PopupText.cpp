// Not built yet: placeholders of CPopupText; they report failure where they return a result.
#include "frontend/PopupText.h"

#include "engine/core/Result.h"

void DrawTextCallback(const vec3*, DWORD, const float*, DWORD, void*, void*) {}

CPopupText::CPopupText(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CPopupText::~CPopupText() = default;

HRESULT CPopupText::Load()
{
    return RESULT_FAILED;
}

HRESULT CPopupText::Unload()
{
    return RESULT_FAILED;
}

HRESULT CPopupText::Create(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

INT CPopupText::UpdateText(INT, FLOAT)
{
    return RESULT_FAILED;
}

void CPopupText::RenderBackground(BYTE, BYTE, BYTE) {}

void CPopupText::RenderText() {}

void CPopupText::ReloadText(CStringsFile*) {}

void CPopupText::SetText(INT, const WCHAR*) {}

void CPopupText::SetTextFormat(INT, const WCHAR*, ...) {}

void CPopupText::Clear() {}

bool CPopupText::LayoutPage(BYTE)
{
    return false;
}

bool CPopupText::PreviousPage()
{
    return false;
}
