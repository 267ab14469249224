// Not built yet: placeholders of CMoreBonus; they report failure where they return a result.
#include "frontend/MoreBonus.h"

#include "engine/core/Result.h"

CMoreBonus::CMoreBonus(SSharedInfos* pSharedInfos) : CMoreItemsPanel(pSharedInfos) {}

CMoreBonus::~CMoreBonus() = default;

HRESULT CMoreBonus::Unload()
{
    return RESULT_FAILED;
}

void CMoreBonus::Update() {}

void CMoreBonus::Render() {}

HRESULT CMoreBonus::Create(INT)
{
    return RESULT_FAILED;
}

SMoreItem* CMoreBonus::GetItem(DWORD)
{
    return nullptr;
}

INT CMoreBonus::UpdateGrid(INT, INT)
{
    return RESULT_FAILED;
}

INT CMoreBonus::ReadParam_ItemIndex(const WCHAR*, DWORD*, DWORD)
{
    return RESULT_FAILED;
}
