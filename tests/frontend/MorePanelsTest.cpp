// The more-games and bonus panels: pagination, the entries shown, the description and its links, the bonus
// order, and the loads that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "game/scene/Level.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"

namespace
{
using menus_test::MenusTest;

// Resources of the panels' tests: string tables by name, one picture for every other name, minus the refused.
std::map<std::u16string, std::vector<BYTE>> g_tables;
std::vector<std::u16string> g_refused;

const std::vector<uint8_t>& Picture()
{
    // 1024 x 512: five columns of three rows make cells of 204.8 x 170.7, so a page holds 4 x 2 of them.
    static const std::vector<uint8_t> png =
        fixtures::WritePng({1024, 512, 0, 8, false, std::vector<uint8_t>(1024 * 512, 0x80), {}, {}});
    return png;
}

HRESULT ServePanelResource(const WCHAR* pszName, SStaticResource* pResource)
{
    const std::u16string name(pszName);
    if (std::find(g_refused.begin(), g_refused.end(), name) != g_refused.end())
        return RESULT_FAILED;
    auto it = g_tables.find(name);
    if (it != g_tables.end())
    {
        pResource->pData = it->second.data();
        pResource->dwSize = static_cast<DWORD>(it->second.size());
        return RESULT_OK;
    }
    if (name.find(u"strings/") == 0)
        return RESULT_FAILED;
    pResource->pData = Picture().data();
    pResource->dwSize = static_cast<DWORD>(Picture().size());
    return RESULT_OK;
}

std::vector<BYTE> Table(const std::vector<std::u16string>& entries)
{
    std::vector<BYTE> bytes;
    EXPECT_TRUE(BuildStringTable(entries, &bytes));
    return bytes;
}

std::string Narrow(const WCHAR* psz)
{
    return Utf16ToUtf8(psz);
}

constexpr DWORD kEntries = 21;

class MorePanelsTest : public testing::Test, public MenusTest
{
public:
    MorePanelsTest()
    {
        P()->pfGetResStatic = ServePanelResource;
        // The world opens its own resources through its own block.
        W()->m_pSharedInfos->pfGetResStatic = ServePanelResource;
        CopyString(W()->m_szAppName, 32, u"Brannoc");
        W()->m_pMenus = M();
        D()->m_fMoreGamesFontWidth = 10;
        D()->m_fMoreGamesFontHeight = 20;
        D()->m_bWebLinks = 1;
        CopyString(D()->m_szWebSiteUrl, GAME_PATH_UNITS, u"http://site.example/");
        std::vector<std::u16string> games, bonus;
        for (DWORD i = 0; i < kEntries; ++i)
        {
            games.push_back(Utf8ToUtf16("G" + std::to_string(i + 1)));
            games.push_back(Utf8ToUtf16("About " + std::to_string(i + 1) + "#more about it"));
            bonus.push_back(Utf8ToUtf16("B" + std::to_string(i) + "|x"));
        }
        g_tables[u"strings/_strings.en.moregames.utf8.ucs2.raw"] = Table(games);
        g_tables[u"strings/_strings.en.morebonus.utf8.ucs2.raw"] = Table(bonus);
        SetGameText(kEntries, "");
        SetEnabled(20);
        // Levels 1, 3, 4 and 6 are mini-games.
        const DWORD kTypes[] = {ELEMENT_TYPE_JIGSAW,  ELEMENT_TYPE_HIDDEN_OBJECTS, ELEMENT_TYPE_SHOOT,
                                ELEMENT_TYPE_SLIDING, ELEMENT_TYPE_HIDDEN_OBJECTS, ELEMENT_TYPE_MATCH3};
        for (WORD i = 0; i < 6; ++i)
        {
            m_levels.push_back(std::make_unique<CLevel>(P(), i));
            m_levels.back()->m_dwType = kTypes[i];
            m_levelPointers.push_back(m_levels.back().get());
        }
        W()->m_ppLevels = m_levelPointers.data();
        W()->m_dwLevelCount = 6;
        // What the menus hold; a panel gives back everything beyond.
        m_iBaseObjects = E()->m_iLiveObjects;
        m_iBaseTextures = E()->m_iLiveTextures;
        m_nBaseContainers = E()->ListLength(&E()->m_listContainer);
    }
    ~MorePanelsTest() override
    {
        if (m_pPanel)
        {
            m_pPanel->Unload();
            m_pPanel.reset();
        }
        W()->m_ppLevels = nullptr;
        W()->m_dwLevelCount = 0;
        W()->m_pMenus = nullptr;
        P()->m_pGameParam = m_pGameParam.get();
        D()->m_pMoreGamesParam = nullptr;
        g_tables.clear();
        g_refused.clear();
    }

    // The game text: the menus' own sections, then the panels' with dwCount entries (entry 12 names this game).
    void SetGameText(DWORD dwCount, const std::string& strBonusList, int iColumns = 5, int iRows = 3)
    {
        std::string text = "[MENU_DIALOG]\nNAV_CLOSE_BUTTON_POS_Y=688\n[MORE_GAMES]\nMORE_GAMES_ROW_COUNT=" +
                           std::to_string(iColumns) + "\nMORE_GAMES_LINE_COUNT=" + std::to_string(iRows) +
                           "\nMORE_GAMES_COUNT=" + std::to_string(dwCount) + "\n";
        for (DWORD i = 1; i <= dwCount; ++i)
            text += "MORE_GAMES_" + std::to_string(i) + "_ROW=" + std::to_string((i - 1) % 5) + "\nMORE_GAMES_" +
                    std::to_string(i) + "_LINE=" + std::to_string((i - 1) / 5 % 3) + "\nMORE_GAMES_" +
                    std::to_string(i) + "_APP_NAME=" + (i == 12 ? "Brannoc" : "Game" + std::to_string(i)) + "\n";
        text += "[MORE_BONUS]\nMORE_BONUS_ROW_COUNT=" + std::to_string(iColumns) +
                "\nMORE_BONUS_LINE_COUNT=" + std::to_string(iRows) + "\nMORE_BONUS_INDEX_LIST=" + strBonusList + "\n";
        m_strGameText = text;
        m_pPanelText =
            std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(m_strGameText.data()), m_strGameText.size());
        P()->m_pGameParam = m_pPanelText.get();
    }
    // The more-games settings file: the first dwCount entries other than this game's enabled, plus this game's.
    void SetEnabled(DWORD dwCount)
    {
        m_strMoreGames = "[MORE_GAMES]\nENABLE_MORE_GAMES=1\n";
        for (DWORD i = 1, n = 0; i <= kEntries && n < dwCount; ++i)
        {
            m_strMoreGames += "MORE_GAMES_" + std::to_string(i) + "_ENABLE=1\n";
            if (i != 12)
                ++n;
            if (i % 2)
                m_strMoreGames +=
                    "MORE_GAMES_" + std::to_string(i) + "_URL=http://game" + std::to_string(i) + ".example/\n";
        }
        m_pMoreGamesText =
            std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(m_strMoreGames.data()), m_strMoreGames.size());
        D()->m_pMoreGamesParam = m_pMoreGamesText.get();
    }

    template <typename T> T* Open(INT iLanguage = 0)
    {
        if (m_pPanel)
            m_pPanel->Unload();
        m_pPanel = std::make_unique<T>(P());
        m_hrCreate = m_pPanel->Create(iLanguage);
        m_pPanel->Update();
        return static_cast<T*>(m_pPanel.get());
    }
    C3DContainer* Child(C3DContainer* pParent, DWORD dwIndex)
    {
        DWORD i = 0;
        for (void* c = pParent->m_listChildren.GetFirst(); c; c = pParent->m_listChildren.GetNext(), ++i)
            if (i == dwIndex)
                return static_cast<C3DContainer*>(static_cast<C3DTransform*>(c));
        return nullptr;
    }
    // The item ids of each page, pages joined by "|".
    std::string Pages()
    {
        std::string s;
        for (DWORD p = 0; m_pPanel->m_pPages && p < m_pPanel->m_nPages; ++p)
        {
            C3DContainer* pPage = Child(m_pPanel->m_pPages, p);
            s += p ? "|" : "";
            for (DWORD k = 0; pPage && Child(pPage, k); ++k)
                s += (k ? " " : "") + std::to_string(Child(pPage, k)->GetId());
        }
        return s;
    }
    // A left click released where it was pressed, on an item node of the page shown; then one panel frame.
    void ClickItem(DWORD dwPlace)
    {
        C3DContainer* pNode = Child(Child(m_pPanel->m_pPages, m_pPanel->m_nPage), dwPlace);
        ASSERT_NE(pNode, nullptr);
        ClearInput();
        P()->m_fMouseX = P()->m_fMousePressX = pNode->m_vWorldPosition.x;
        P()->m_fMouseY = P()->m_fMousePressY = pNode->m_vWorldPosition.y;
        P()->m_bMouseReleased[0] = 1;
        m_pPanel->Update();
        ClearInput();
    }
    bool ScreenButtonShown(DWORD dwId)
    {
        C3DContainer* pNode = M()->m_pScreenButtons ? M()->m_pScreenButtons->FindById(dwId) : nullptr;
        return pNode && pNode->m_bVisible;
    }
    bool NavShown(DWORD dwSlot) { return M()->m_navButtons[dwSlot].pNode->m_bVisible != 0; }

    std::string m_strGameText, m_strMoreGames;
    std::unique_ptr<CParamStatic> m_pPanelText, m_pMoreGamesText;
    std::vector<std::unique_ptr<CLevel>> m_levels;
    std::vector<CLevel*> m_levelPointers;
    std::unique_ptr<CMoreItemsPanel> m_pPanel;
    HRESULT m_hrCreate = RESULT_FAILED;
    int m_iBaseObjects = 0, m_iBaseTextures = 0;
    size_t m_nBaseContainers = 0;
};

// Eight a page: twenty entries make three pages and the last holds four; this game's own entry (12, index 11)
// never shows.
TEST_F(MorePanelsTest, MoreGamesPagination)
{
    struct
    {
        DWORD dwEnabled;
        int iColumns, iRows; // of the picture
        const char* pszPages;
    } kCases[] = {
        {20, 5, 3, "0 1 2 3 4 5 6 7|8 9 10 12 13 14 15 16|17 18 19 20"},
        {8, 5, 3, "0 1 2 3 4 5 6 7"},
        {9, 5, 3, "0 1 2 3 4 5 6 7|8"},
        {0, 5, 3, ""},
        // A cell wider than the screen still makes pages, one item each.
        {3, 1, 1, "0|1|2"},
    };
    for (const auto& c : kCases)
    {
        SetGameText(kEntries, "", c.iColumns, c.iRows);
        SetEnabled(c.dwEnabled);
        Open<CMoreGames>();
        EXPECT_EQ(m_hrCreate, RESULT_OK) << c.dwEnabled;
        EXPECT_EQ(Pages(), c.pszPages) << c.dwEnabled;
    }
    // Without the more-games settings file no entry is enabled: an empty panel, no failure.
    D()->m_pMoreGamesParam = nullptr;
    Open<CMoreGames>();
    EXPECT_EQ(m_hrCreate, RESULT_OK);
    EXPECT_EQ(Pages(), "");
    m_pPanel->Render();
}

// The next button (998), Space or Return (997) and 996 turn the pages within their ends, with the previous and
// next buttons shown where they lead.
TEST_F(MorePanelsTest, PageNavigation)
{
    Open<CMoreGames>();
    ASSERT_EQ(m_pPanel->m_nPages, 3u);
    // Close, next-and-validate, next, previous.
    EXPECT_TRUE(NavShown(0));
    EXPECT_TRUE(NavShown(1));
    EXPECT_FALSE(NavShown(3));
    const struct
    {
        INT iCommand;
        DWORD dwPage;
        INT iResult; // the command left to the world
    } kSteps[] = {
        {NAV_NEXT_VALIDATE, 1, NAV_NONE}, {NAV_NEXT_VALIDATE, 2, NAV_NONE}, {NAV_NEXT_VALIDATE, 2, NAV_NEXT_VALIDATE},
        {NAV_PREVIOUS, 1, NAV_NONE},      {NAV_PREVIOUS, 0, NAV_NONE},      {NAV_PREVIOUS, 0, NAV_PREVIOUS},
        {NAV_NEXT, 1, NAV_NONE},          {NAV_NEXT, 2, NAV_NONE},          {NAV_NEXT, 2, NAV_NEXT},
        {NAV_PREVIOUS, 1, NAV_NONE}};
    CMoreGames* pGames = static_cast<CMoreGames*>(m_pPanel.get());
    for (const auto& s : kSteps)
    {
        EXPECT_EQ(pGames->UpdateGrid(s.iCommand, SCREEN_BUTTON_NONE), s.iResult);
        EXPECT_EQ(m_pPanel->m_nPage, s.dwPage);
        std::string visible;
        for (DWORD i = 0; i < m_pPanel->m_nPages; ++i)
            visible += Child(m_pPanel->m_pPages, i)->m_bVisible ? "1" : "0";
        EXPECT_EQ(visible, std::string(s.dwPage, '0') + "1" + std::string(2 - s.dwPage, '0'));
    }
    m_pPanel->Update();
    EXPECT_TRUE(NavShown(3));
    EXPECT_TRUE(NavShown(1));
}

// A click shows the entry's description; its link opens only through the platform button and with links allowed;
// next on the description's last page goes back to the grid.
TEST_F(MorePanelsTest, DescriptionAndLinks)
{
    CMoreGames* pGames = Open<CMoreGames>();
    ClickItem(2);
    ASSERT_EQ(pGames->m_nSelected, 2);
    EXPECT_EQ(Narrow(pGames->m_pDetail->m_szSource), "About 3#more about it");
    // Entry 3 has a link: the platform button is shown.
    EXPECT_TRUE(ScreenButtonShown(25));
    W()->Take();
    D()->m_bWebLinks = 0;
    pGames->UpdateDetail(NAV_NONE, 25);
    EXPECT_EQ(W()->Take(), "");
    D()->m_bWebLinks = 1;
    pGames->UpdateDetail(NAV_NONE, 25);
    EXPECT_EQ(W()->Take(), "OpenUrlOnExit http://game3.example/");

    pGames->UpdateDetail(NAV_NEXT, SCREEN_BUTTON_NONE);
    EXPECT_EQ(pGames->m_nSelected, 2);
    EXPECT_EQ(Narrow(pGames->m_pDetail->m_szPage), "more about it");
    pGames->UpdateDetail(NAV_NEXT, SCREEN_BUTTON_NONE);
    EXPECT_EQ(pGames->m_nSelected, -1);

    // Entry 2 has none: no platform button, and the button does nothing.
    ClickItem(1);
    ASSERT_EQ(pGames->m_nSelected, 1);
    EXPECT_FALSE(ScreenButtonShown(25));
    pGames->UpdateDetail(NAV_NONE, 25);
    EXPECT_EQ(W()->Take(), "");

    // The grid's collection button leads to the web site; close is left to the world.
    pGames->m_nSelected = -1;
    EXPECT_EQ(pGames->UpdateGrid(NAV_NONE, 22), NAV_NONE);
    EXPECT_EQ(W()->Take(), "OpenUrlOnExit http://site.example/");
    EXPECT_EQ(pGames->UpdateGrid(NAV_CLOSE, SCREEN_BUTTON_NONE), NAV_CLOSE);
}

// A failed load gives back what it had taken.
TEST_F(MorePanelsTest, LoadFailures)
{
    struct
    {
        const char* pszCase;
        bool bBonus;
        void (*pfPrepare)(MorePanelsTest*);
    } kCases[] = {
        {"no strings", false, [](MorePanelsTest*) { g_refused = {u"strings/_strings.en.moregames.utf8.ucs2.raw"}; }},
        {"no columns", false, [](MorePanelsTest* t) { t->SetGameText(kEntries, "", 0, 3); }},
        {"no rows", true, [](MorePanelsTest* t) { t->SetGameText(kEntries, "", 5, 0); }},
        {"no entries", false, [](MorePanelsTest* t) { t->SetGameText(0, ""); }},
        {"no picture", false, [](MorePanelsTest*) { g_refused = {u"more_games.png"}; }},
        {"no bonus picture", true, [](MorePanelsTest*) { g_refused = {u"MORE_BONUS.png"}; }},
        {"index beyond the levels", true, [](MorePanelsTest* t) { t->SetGameText(kEntries, "7"); }},
        {"index of no mini-game", true, [](MorePanelsTest* t) { t->SetGameText(kEntries, "3 2"); }},
        {"index that is no number", true, [](MorePanelsTest* t) { t->SetGameText(kEntries, "1 x"); }},
        {"index 0", true, [](MorePanelsTest* t) { t->SetGameText(kEntries, "0"); }},
    };
    for (const auto& c : kCases)
    {
        g_refused.clear();
        SetGameText(kEntries, "");
        c.pfPrepare(this);
        if (c.bBonus)
            Open<CMoreBonus>();
        else
            Open<CMoreGames>();
        EXPECT_LT(m_hrCreate, 0) << c.pszCase;
        m_pPanel->Unload();
        m_pPanel.reset();
        EXPECT_EQ(E()->ListLength(&E()->m_listContainer), m_nBaseContainers) << c.pszCase;
        EXPECT_EQ(E()->m_iLiveTextures, m_iBaseTextures) << c.pszCase;
        EXPECT_EQ(E()->m_iLiveObjects, m_iBaseObjects) << c.pszCase;
    }
}

// The bonus items are the mini-game levels in level order, the index list written over the first places; each
// item's title gets a line break, and a click replays its level.
TEST_F(MorePanelsTest, BonusOrder)
{
    struct
    {
        const char* pszList;
        std::vector<DWORD> levels;
    } kCases[] = {
        {"", {0, 2, 3, 5}},
        {"3 1", {2, 0, 3, 5}},
        {"  6\t", {5, 2, 3, 5}},
        // Each item has one place: numbers beyond the last place are not used.
        {"6 4 3 1 3 99", {5, 3, 2, 0}},
    };
    for (const auto& c : kCases)
    {
        SetGameText(kEntries, c.pszList);
        CMoreBonus* pBonus = Open<CMoreBonus>();
        ASSERT_EQ(m_hrCreate, RESULT_OK) << c.pszList;
        ASSERT_EQ(pBonus->m_nCount, c.levels.size());
        for (DWORD i = 0; i < pBonus->m_nCount; ++i)
        {
            const SMoreBonusItem* pItem = static_cast<SMoreBonusItem*>(pBonus->GetItem(i));
            EXPECT_EQ(pItem->dwLevel, c.levels[i]) << c.pszList << " item " << i;
            EXPECT_EQ(pItem->iColumn, static_cast<INT>(i % 5));
            EXPECT_EQ(Narrow(pItem->szTitle), "B" + std::to_string(i) + "\nx\n");
        }
    }
    EXPECT_EQ(Pages(), "0 1 2 3");
    W()->Take();
    ClickItem(1);
    EXPECT_EQ(W()->Take(), "PlayBonusLevel 3");

    // With the indexed font a title's line break is the table's symbol of '|', whatever character that is.
    CStringsManager* pStrings = W()->m_pStringsManager;
    pStrings->m_awSymbols[BYTE('|')] = 0xA6;
    W()->m_iFontType = STRINGS_MODE_INDEXED;
    g_tables[u"strings/_strings.en.morebonus.utf8.indexed.ucs2.raw"] =
        g_tables[u"strings/_strings.en.morebonus.utf8.ucs2.raw"];
    SetGameText(kEntries, "");
    CMoreBonus* pIndexed = Open<CMoreBonus>();
    W()->m_iFontType = 0;
    pStrings->m_awSymbols[BYTE('|')] = u'|';
    ASSERT_EQ(m_hrCreate, RESULT_OK);
    EXPECT_EQ(Narrow(static_cast<SMoreBonusItem*>(pIndexed->GetItem(0))->szTitle), "B0\nx\n");
}

// A game without mini-games opens an empty bonus panel, which draws and runs without pages.
TEST_F(MorePanelsTest, BonusWithoutMiniGames)
{
    for (CLevel* pLevel : m_levelPointers)
        pLevel->m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
    CMoreBonus* pBonus = Open<CMoreBonus>();
    EXPECT_EQ(m_hrCreate, RESULT_OK);
    EXPECT_EQ(pBonus->m_nCount, 0u);
    EXPECT_EQ(pBonus->m_nPages, 0u);
    EXPECT_EQ(pBonus->UpdateGrid(NAV_NEXT_VALIDATE, SCREEN_BUTTON_NONE), NAV_NEXT_VALIDATE);
    pBonus->Render();
    EXPECT_FALSE(NavShown(1));
}
} // namespace
