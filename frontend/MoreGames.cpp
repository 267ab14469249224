// Not built yet: placeholders of CMoreGames; they report failure where they return a result.
#include "frontend/MoreGames.h"

#include "engine/core/Result.h"

CMoreGames::CMoreGames(SSharedInfos* pSharedInfos) : CMoreItemsPanel(pSharedInfos) {}

CMoreGames::~CMoreGames() = default;

HRESULT CMoreGames::Unload()
{
    return RESULT_FAILED;
}

void CMoreGames::Update() {}

void CMoreGames::Render() {}

HRESULT CMoreGames::Create(INT)
{
    return RESULT_FAILED;
}

SMoreItem* CMoreGames::GetItem(DWORD)
{
    return nullptr;
}

void CMoreGames::ReloadText() {}

INT CMoreGames::UpdateGrid(INT, INT)
{
    return RESULT_FAILED;
}

INT CMoreGames::UpdateDetail(INT, INT)
{
    return RESULT_FAILED;
}
