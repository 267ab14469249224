// CMoreGames: the more-games panel with its entries' descriptions and links.
#pragma once

#include "frontend/MoreItemsPanel.h"

constexpr DWORD MORE_GAMES_APP_NAME_UNITS = 32;
constexpr DWORD MORE_GAMES_LINK_UNITS = 260;

struct SMoreGamesItem : SMoreItem
{
    WCHAR szAppName[MORE_GAMES_APP_NAME_UNITS];
    WCHAR szLink[MORE_GAMES_LINK_UNITS];
};

class CMoreGames : public CMoreItemsPanel
{
public:
    explicit CMoreGames(SSharedInfos* pSharedInfos);
    ~CMoreGames() override;

    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    HRESULT Create(INT iLanguage) override;
    SMoreItem* GetItem(DWORD dwIndex) override;

    // Called by the world; virtual so that tests can stand in for the panel.
    virtual void ReloadText();
    // The command the panel leaves to the world (NAV_CLOSE closes it).
    virtual INT UpdateGrid(INT iCommand, INT iScreenButton);
    virtual INT UpdateDetail(INT iCommand, INT iScreenButton);

    INT m_nSelected = -1; // -1: the grid is shown
    CPopupText* m_pDetail = nullptr;
};
