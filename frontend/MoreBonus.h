// CMoreBonus: the bonus panel that replays single mini-game levels.
#pragma once

#include "frontend/MoreItemsPanel.h"

struct SMoreBonusItem : SMoreItem
{
    DWORD dwLevel;
};

class CMoreBonus : public CMoreItemsPanel
{
public:
    explicit CMoreBonus(SSharedInfos* pSharedInfos);
    ~CMoreBonus() override;

    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    HRESULT Create(INT iLanguage) override;
    SMoreItem* GetItem(DWORD dwIndex) override;

    // Called by the world; virtual so that tests can stand in for the panel.
    virtual INT UpdateGrid(INT iCommand, INT iScreenButton);

    // The level indices of MORE_BONUS_INDEX_LIST into pdwLevels (at most dwMax); the count, or -1 when bad.
    INT ReadParam_ItemIndex(const WCHAR* pszList, DWORD* pdwLevels, DWORD dwMax);
};
