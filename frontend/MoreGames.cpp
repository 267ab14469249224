// CMoreGames: the makers' other games, each with its description and, where links are allowed, its link.
#include "frontend/MoreGames.h"

#include <cstdlib>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/services/StringsFile.h"
#include "frontend/Background.h"
#include "frontend/MenuDialog.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/HudCommon.h"

namespace
{
// Shows a grid of other games and, for a clicked one, a description with an optional link.
// m_nSelected decides between the two: Update sends the picked buttons to UpdateGrid while it is
// -1 and to UpdateDetail otherwise, and Render draws the matching view. The strings come in pairs,
// the title of entry i at 2 * i and its description right after it. Layout and names come from the
// game settings, while the enable flags and links come from the separate more-games settings.
constexpr WCHAR kSection[] = u"MORE_GAMES";
constexpr WCHAR kStringsPart[] = u".moregames";
// Screen buttons of the panel.
constexpr INT BUTTON_COLLECTION = 22;
// A DWORD, because UpdateDetail passes its address as a list of one button id; the comparison with
// the clicked button needs a cast.
constexpr DWORD BUTTON_PLATFORM = 25;
constexpr DWORD SCREEN_BITS_COLLECTION = 0x2;

// Compares with regard to case. The loop stops at the first difference or at the end of a, so "ab"
// and "abc" differ: one stands at its final zero, the other at c.
bool SameText(const WCHAR* a, const WCHAR* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}
} // namespace

CMoreGames::CMoreGames(SSharedInfos* pSharedInfos) : CMoreItemsPanel(pSharedInfos) {}

CMoreGames::~CMoreGames()
{
    delete m_pDetail;
}

HRESULT CMoreGames::Unload()
{
    CMoreItemsPanel::Unload();
    if (m_pDetail)
        m_pDetail->Unload();
    // Without a selection, the panel opens on the grid again.
    m_nSelected = -1;
    return RESULT_OK;
}

SMoreItem* CMoreGames::GetItem(DWORD dwIndex)
{
    // Steps by the size of SMoreGamesItem, which is larger than the base item.
    return m_pItems && dwIndex < m_nCount ? static_cast<SMoreGamesItem*>(m_pItems) + dwIndex : nullptr;
}

// Entries that are switched off keep their slot in the array, so an index always leads to the same
// strings and settings keys. Only the count given to BuildGrid leaves them out.
HRESULT CMoreGames::Create(INT iLanguage)
{
    CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    CParam* g = m_pSharedInfos->m_pGameParam;
    const SGameData* d = m_pSharedInfos->m_pGameData;
    if (!pWorld || !g || !d || OpenStrings(iLanguage, kStringsPart, u"CMoreGames") < 0)
        return RESULT_FAILED;
    const INT iColumns = g->ReadInt(kSection, u"MORE_GAMES_ROW_COUNT", 0);
    const INT iRows = g->ReadInt(kSection, u"MORE_GAMES_LINE_COUNT", 0);
    const INT iCount = g->ReadInt(kSection, u"MORE_GAMES_COUNT", 0);
    if (iColumns <= 0 || iRows <= 0 || iCount <= 0)
        return RESULT_FAILED;
    std::free(m_pItems);
    // Zeroed memory leaves each entry disabled, with empty texts, until the loop below fills it.
    m_pItems = std::calloc(static_cast<size_t>(iCount), sizeof(SMoreGamesItem));
    if (!m_pItems)
        return RESULT_FAILED;
    m_nCount = static_cast<DWORD>(iCount);

    // Without the more-games settings file no entry is shown.
    CParam* m = d->m_pMoreGamesParam;
    DWORD dwEnabled = 0;
    FLOAT fTextWidth = 0.0f, fTextHeight = 0.0f;
    for (DWORD i = 0; i < m_nCount; ++i)
    {
        SMoreGamesItem* pItem = static_cast<SMoreGamesItem*>(GetItem(i));
        // The settings keys count from 1, the array and the strings from 0: i = 3 reads
        // MORE_GAMES_4_ENABLE and title 6.
        const INT n = static_cast<INT>(i + 1);
        WCHAR szKey[64];
        FormatString(szKey, 64, u"MORE_GAMES_%d_ENABLE", n);
        if (!m || !m->ReadBool(kSection, szKey, 0))
            continue;
        FormatString(szKey, 64, u"MORE_GAMES_%d_APP_NAME", n);
        g->ReadString(kSection, szKey, u"", pItem->szAppName, MORE_GAMES_APP_NAME_UNITS);
        // An entry with the running application's own name is left out; the test comes before the
        // entry is enabled and counted.
        if (SameText(pItem->szAppName, pWorld->m_szAppName))
            continue;
        pItem->bEnabled = 1;
        ++dwEnabled;
        FormatString(szKey, 64, u"MORE_GAMES_%d_ROW", n);
        // Column and row name the cell in the picture, not the place on the page. BuildGrid closes
        // the gaps of missing entries, while their cells in the picture stay where they are.
        pItem->iColumn = g->ReadInt(kSection, szKey, 0);
        FormatString(szKey, 64, u"MORE_GAMES_%d_LINE", n);
        pItem->iRow = g->ReadInt(kSection, szKey, 0);
        TakeTitle(2 * i, pItem->szTitle, &fTextWidth, &fTextHeight);
        FormatString(szKey, 64, u"MORE_GAMES_%d_URL", n);
        m->ReadString(kSection, szKey, u"", pItem->szLink, MORE_GAMES_LINK_UNITS);
    }

    if (!m_pDetail)
    {
        m_pDetail = new (std::nothrow) CPopupText(m_pSharedInfos);
        if (!m_pDetail || m_pDetail->Create(d->m_fMoreGamesFontWidth, d->m_fMoreGamesFontHeight) < 0)
            return RESULT_FAILED;
    }
    // m_nCount must be set by now, because the base Create sizes the quads by it; the picture must
    // be loaded before BuildGrid divides it into cells.
    if (CMoreItemsPanel::Create(iLanguage) < 0 ||
        LoadPicture(kSection, u"MORE_GAMES_TEXTURE_FILE_NAME_", u"more_games.png") < 0)
        return RESULT_FAILED;
    m_nSelected = -1;
    return BuildGrid(dwEnabled, static_cast<DWORD>(iColumns), static_cast<DWORD>(iRows), fTextWidth, fTextHeight);
}

// Reads the strings anew for the strings manager's language, which OpenStrings takes when the
// given one is outside its table. The enable flags, links and picture stay as Create left them.
void CMoreGames::ReloadText()
{
    CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    CParam* g = m_pSharedInfos->m_pGameParam;
    if (!pWorld || !g || OpenStrings(LANGUAGE_NONE, kStringsPart, u"CMoreGames") < 0)
        return;
    DWORD dwEnabled = 0;
    FLOAT fTextWidth = 0.0f, fTextHeight = 0.0f;
    for (DWORD i = 0; i < m_nCount; ++i)
    {
        SMoreItem* pItem = GetItem(i);
        if (!pItem->bEnabled)
            continue;
        ++dwEnabled;
        TakeTitle(2 * i, pItem->szTitle, &fTextWidth, &fTextHeight);
    }
    // The titles' sizes change with the language: the pages are laid out again on the same page.
    const DWORD dwPage = m_nPage;
    BuildGrid(dwEnabled, static_cast<DWORD>(g->ReadInt(kSection, u"MORE_GAMES_ROW_COUNT", 0)),
              static_cast<DWORD>(g->ReadInt(kSection, u"MORE_GAMES_LINE_COUNT", 0)), fTextWidth, fTextHeight);
    if (dwPage < m_nPages)
        ShowPanelPage(dwPage);
    // A closed description needs no reload, since UpdateGrid sets its text when an item is opened.
    if (m_nSelected >= 0 && m_pDetail)
        m_pDetail->ReloadText(m_pStrings);
}

void CMoreGames::Update()
{
    CMenus* pMenus = Menus();
    if (!pMenus)
        return;
    // The pages' places first, so that the click is tested where the pages are drawn.
    CMoreItemsPanel::Update();
    // Both clicks are read before UpdateGrid or UpdateDetail hides the buttons and shows its own
    // set.
    const INT iCommand = pMenus->PickNavButton();
    const INT iButton = pMenus->PickScreenButton();
    if (m_nSelected < 0)
        UpdateGrid(iCommand, iButton);
    else
        UpdateDetail(iCommand, iButton);
    pMenus->UpdateScreenButtons();
}

INT CMoreGames::UpdateGrid(INT iCommand, INT iScreenButton)
{
    CMenus* pMenus = Menus();
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    SGameData* d = m_pSharedInfos->m_pGameData;
    if (!pMenus || !pWorld || !d)
        return iCommand;
    pMenus->HideScreenButtons();
    pMenus->ShowScreenButtons(SCREEN_BITS_COLLECTION);
    // The turn is remembered rather than returned at once, so an item picked in the same call
    // still opens.
    const bool bTurned = UpdatePageNavigation(iCommand);
    const INT iItem = PickItem();
    if (iItem >= 0)
    {
        PlayClickSound();
        m_nSelected = iItem;
        if (m_pDetail && m_pStrings)
        {
            // The description follows the title: item 3 has its title at 6 and its description at
            // 7.
            const DWORD dwEntry = 2 * static_cast<DWORD>(iItem) + 1;
            m_pDetail->SetText(static_cast<INT>(dwEntry), m_pStrings->Get(dwEntry));
            m_pDetail->LayoutPage(1);
        }
        // Sets up the description's buttons in the same frame. No command is passed on, so the
        // click that opened the item does nothing more there.
        UpdateDetail(NAV_NONE, SCREEN_BUTTON_NONE);
        return NAV_NONE;
    }
    if (bTurned)
        return NAV_NONE;
    if (iScreenButton == BUTTON_COLLECTION)
    {
        PlayClickSound();
        pWorld->OpenUrlOnExit(d->m_szWebSiteUrl);
        return NAV_NONE;
    }
    return iCommand;
}

INT CMoreGames::UpdateDetail(INT iCommand, INT iScreenButton)
{
    CMenus* pMenus = Menus();
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    const SGameData* d = m_pSharedInfos->m_pGameData;
    const SMoreGamesItem* pItem =
        m_nSelected >= 0 ? static_cast<SMoreGamesItem*>(GetItem(static_cast<DWORD>(m_nSelected))) : nullptr;
    // If anything needed is gone, the selection is dropped and the grid returns, with the command
    // left to the caller.
    if (!pMenus || !pWorld || !d || !pItem || !m_pDetail)
    {
        m_nSelected = -1;
        return iCommand;
    }
    const bool bLink = pItem->szLink[0] != 0;
    pMenus->HideScreenButtons();
    if (bLink)
        pMenus->ShowScreenButtonsById(&BUTTON_PLATFORM, 1);
    // The page pointer runs through the source text: past its start, there is an earlier page to
    // go back to.
    const bool bPageBefore = m_pDetail->m_pszPage && m_pDetail->m_pszPage > m_pDetail->m_szSource;
    pMenus->HideNavButtons();
    pMenus->ShowNavButtons(bPageBefore, 1, 0);
    pMenus->UpdateNavButtons();
    // The text is shifted by the same band that BuildGrid takes off the pages' height.
    const INT iResult = m_pDetail->UpdateText(iCommand, -m_fBand);
    // NAV_NEXT coming out of the text closes the description, not the panel, so the caller is
    // given no command.
    if (iResult == NAV_NEXT)
    {
        m_nSelected = -1;
        return NAV_NONE;
    }
    // A click opens the link only if the game data allows web links and the entry has one.
    if (iScreenButton == static_cast<INT>(BUTTON_PLATFORM) && d->m_bWebLinks && bLink)
    {
        PlayClickSound();
        pWorld->OpenUrlOnExit(pItem->szLink);
        return NAV_NONE;
    }
    return iResult;
}

void CMoreGames::Render()
{
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (pWorld && pWorld->m_pBackground)
        pWorld->m_pBackground->RenderFade(255);
    if (m_nSelected < 0)
        CMoreItemsPanel::Render();
    else if (m_pDetail)
    {
        m_pDetail->RenderBackground(0, 0, 0);
        m_pDetail->RenderText();
    }
    if (CMenus* pMenus = Menus())
    {
        pMenus->RenderNavButtons();
        pMenus->RenderScreenButtons();
    }
}
