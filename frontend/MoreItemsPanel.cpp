// Not built yet: placeholders of CMoreItemsPanel; they report failure where they return a result.
#include "frontend/MoreItemsPanel.h"

#include "engine/core/Result.h"

CMoreItemsPanel::CMoreItemsPanel(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CMoreItemsPanel::~CMoreItemsPanel() = default;

HRESULT CMoreItemsPanel::Load()
{
    return RESULT_FAILED;
}

HRESULT CMoreItemsPanel::Unload()
{
    return RESULT_FAILED;
}

void CMoreItemsPanel::Update() {}

void CMoreItemsPanel::Render() {}

HRESULT CMoreItemsPanel::Create(INT)
{
    return RESULT_FAILED;
}

HRESULT CMoreItemsPanel::BuildGrid(DWORD, DWORD, DWORD, FLOAT)
{
    return RESULT_FAILED;
}

void CMoreItemsPanel::ShowPanelPage(DWORD) {}
