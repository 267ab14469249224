// The menu pages: which items each page shows for each state of the game data, what every click does, the entry
// validators, the time text of the mode buttons, the options sliders and the score-upload steps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>

#include "MenuFixture.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/services/MusicManager.h"
#include "engine/services/SoundsManager.h"
#include "platform/win32/Utf.h"

using namespace menus_test;

namespace
{
class MenuPagesTest : public ::testing::Test, public MenusTest
{
public:
    // Each item of a page as "id[/command][!state][#flags]".
    std::string Describe(INT nPage)
    {
        M()->m_nCurrentPage = nPage;
        DWORD n = 0;
        const SMenuItem* pItems = M()->GetPageItems(&n);
        std::string s;
        for (DWORD i = 0; i < n; ++i)
        {
            const SMenuItem& it = pItems[i];
            char sz[48];
            std::snprintf(sz, sizeof(sz), "%u", it.id);
            std::string item = sz;
            if (it.command != -1)
                item += "/" + std::to_string(it.command);
            if (it.state)
                item += "!" + std::to_string(it.state);
            if (it.flags)
            {
                std::snprintf(sz, sizeof(sz), "#%x", it.flags);
                item += sz;
            }
            s += (s.empty() ? "" : " ") + item;
        }
        return s;
    }
    SProgressRecord& Record(int iMode, int iSlot) { return D()->m_records[iMode][iSlot]; }
    CCountingSound* Click() { return m_apSounds[1]; }
};

TEST_F(MenuPagesTest, PageItemsFollowTheGameState)
{
    struct SCase
    {
        const char* pszName;
        std::function<void(MenuPagesTest*)> setup;
        INT nPage;
        const char* pszItems;
    } const cases[] = {
        {"main", nullptr, 0, "0#10000 1 4 5 7"},
        {"main, account and more games", [](MenuPagesTest* t) { t->D()->m_bAccount = t->D()->m_bMoreGames = 1; }, 0,
         "0#10000 1#440000 4 5 6 7"},
        {"main without web scoring", [](MenuPagesTest* t) { t->D()->m_bWebScoring = 0; }, 0, "0#10000 4 5 7"},
        {"in game", nullptr, 1, "14 15 5 13"},
        {"in a bonus level", [](MenuPagesTest* t) { t->D()->m_iMode = GAME_MODE_BONUS; }, 1, "14 15 5 12 13"},
        {"modes, nothing played", nullptr, 2, "43/4#230000 8#110000 12!2"},
        {"modes, second slot, normal going on, timed finished",
         [](MenuPagesTest* t)
         {
             t->D()->m_byProfile = 1;
             t->D()->m_bTimeAttack = 1;
             t->Record(0, 1).m_bUsed = 1;
             SProgressRecord& r = t->Record(1, 1);
             r.m_bUsed = r.m_bCompleted = r.m_bDateSet = 1;
         },
         2, "44/4#230000 9#990000 10/53#9d0000 12"},
        {"modes, the saves of a story going on and of a timed game damaged",
         [](MenuPagesTest* t)
         {
             t->D()->m_bTimeAttack = 1;
             t->Record(0, 0).m_bUsed = 1;
             t->W()->m_vDamaged = {{0, 0}, {1, 0}};
         },
         2, "43/4#230000 32 8#990000 33 10#110000 12!2"},
        {"modes in developer mode", [](MenuPagesTest* t) { t->D()->m_bDeveloperMode = 1; }, 2,
         "43/4#230000 8#110000 12"},
        {"options, windowed, one language", nullptr, 4, "35 36 37 42 39"},
        {"options, fullscreen, two languages, legals",
         [](MenuPagesTest* t)
         {
             t->P()->m_bFullscreen = 1;
             t->D()->m_bLegals = 1;
             t->SetLanguages({0, 1}, 0);
         },
         4, "35 36 37 41 38 39 40"},
        {"options in game", nullptr, 5, "35 36 37 42"},
        {"profiles: the current slot editable, played slots erasable",
         [](MenuPagesTest* t)
         {
             t->D()->m_byProfile = 1;
             t->Record(0, 0).m_bUsed = 1;
             t->Record(1, 2).m_bDateSet = 1;
         },
         6, "43!1#990000 44#330000 45!1#990000"},
        {"erase question", nullptr, 7, "49 58 59"},
        {"profile name", nullptr, 13, "47 34"},
        {"e-mail", nullptr, 16, "29 34"},
        {"propose sending", nullptr, 18, "55 60 61"},
        {"account, nothing to send",
         [](MenuPagesTest* t)
         {
             t->D()->m_bAccount = 1;
             t->UseScoring();
         },
         20, "16#880000 17 18!2"},
        {"account with an unsent record but no network engine",
         [](MenuPagesTest* t)
         {
             t->D()->m_bWebLinks = 0;
             t->Record(0, 2).m_bCompleted = 1;
         },
         20, "16 18!2"},
        {"account with an unsent record",
         [](MenuPagesTest* t)
         {
             t->UseScoring();
             t->Record(0, 2).m_bCompleted = 1;
         },
         20, "16 17 18"},
        {"account accepted", nullptr, 26, "22"},
        {"network error", nullptr, 29, "26"},
        {"empty page", nullptr, 32, ""},
        {"languages",
         [](MenuPagesTest* t) {
             t->SetLanguages({0, 2, 5}, 2);
         },
         34, "62!1#110000 64#220000 67!1#110000"},
    };
    for (const SCase& c : cases)
    {
        MenuPagesTest* t = this;
        std::unique_ptr<SGameData> saved = std::make_unique<SGameData>(*D());
        if (c.setup)
            c.setup(t);
        EXPECT_EQ(Describe(c.nPage), c.pszItems) << c.pszName;
        *D() = *saved;
        P()->m_bFullscreen = 0;
        SetLanguages({0}, 0);
        W()->m_pNetworkEngine = nullptr;
        W()->m_pWebScoring = nullptr;
        W()->m_vDamaged.clear();
    }
}

// What a click on a node does, from the page it was made on.
TEST_F(MenuPagesTest, ClickDispatch)
{
    struct SCase
    {
        INT nPage;
        DWORD dwId;
        std::function<void(MenuPagesTest*)> setup;
        INT nPageAfter;
        INT nCommand;
        int iProfile;
        const char* pszCalls;
    } const cases[] = {
        {0, 0x10000, nullptr, 2, -1, 0, ""},
        {0, 1, nullptr, 17, -1, 0, ""},
        {0, 1, [](MenuPagesTest* t) { t->D()->m_bAccount = 1; }, 20, -1, 0, ""},
        {0, 4, nullptr, 6, -1, 0, ""},
        {0, 5, nullptr, 4, -1, 0, ""},
        {1, 5, nullptr, 5, -1, 0, ""},
        {0, 7, nullptr, 3, -1, 0, ""},
        {2, 0x10009, nullptr, 2, 9, 0, ""},
        {2, 11, nullptr, 2, 11, 0, ""},
        {0, 6, nullptr, 0, 6, 0, ""},
        {4, 39, nullptr, 4, 39, 0, ""},
        {1, 13, nullptr, 1, -1, 0, "ReturnToMenu"},
        {1, 14, nullptr, 1, -1, 0, "ResumeGame"},
        {1, 15, nullptr, 1, -1, 0, "ShowTutorial 8"},
        {20, 17, nullptr, 20, -1, 0, "OpenUrlOnExit http://example.org/"},
        // Profile icons: select, edit, erase. Another profile than the current one holds no game in the world.
        {6, 0x1002C, nullptr, 6, -1, 1, "DropGame"},
        {6, 43, nullptr, 6, -1, 0, ""},
        {6, 45, nullptr, 6, -1, 2, "DropGame"},
        {6, 0x2002D, nullptr, 13, -1, 2, "DropGame"},
        {6, 0x2002B, nullptr, 13, -1, 0, ""},
        {2, 0x20004, nullptr, 13, -1, 0, ""},
        {6, 0x8002B, nullptr, 7, -1, 0, ""},
        {6, 0x8002C, nullptr, 6, -1, 1, "DropGame"},
        {2, 0x80009, nullptr, 8, -1, 0, ""},
        {2, 0x80034, nullptr, 8, -1, 0, ""},
        {2, 0x80035, nullptr, 9, -1, 0, ""},
        {2, 52, nullptr, 10, -1, 0, ""},
        // Confirmations.
        {3, 58, nullptr, 3, -1, 0, "QuitGame"},
        {3, 59, nullptr, 0, -1, 0, "OpenUrlOnExit "},
        {7, 58, [](MenuPagesTest* t) { t->D()->m_byProfile = 2; }, 6, -1, 2, "EraseProfile 0 2 1; EraseProfile 1 2 1"},
        {7, 59, nullptr, 6, -1, 0, ""},
        {9, 58, nullptr, 2, -1, 0, "EraseProfile 1 0 0"},
        {10, 58, nullptr, 10, 8, 0, ""},
        {11, 58, nullptr, 11, 10, 0, ""},
        {19, 58, nullptr, 0, -1, 0, "SaveOptions"},
        {17, 60, nullptr, 14, -1, 0, ""},
        {17, 61, nullptr, 0, -1, 0, ""},
        // Languages: the bits of either icon are dropped; the current one is not asked for again.
        {34, 0x20040, nullptr, 4, -1, 0, "ChangeLanguage 2"},
        {34, 62, nullptr, 4, -1, 0, ""},
        // Navigation.
        {6, NAV_NEXT, nullptr, 2, -1, 0, ""},
        {16, NAV_PREVIOUS, nullptr, 15, -1, 0, ""},
        {5, NAV_CLOSE, nullptr, 1, -1, 0, ""},
        {13, NAV_CLOSE, nullptr, 6, -1, 0, ""},
        {20, 0x80010, nullptr, 19, -1, 0, ""},
        {14, 1015, nullptr, 15, -1, 0, ""},
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<SGameData> saved = std::make_unique<SGameData>(*D());
        CopyString(D()->m_szWebSiteUrl, GAME_PATH_UNITS, u"http://example.org/");
        CopyString(D()->m_szLogin, LOGIN_UNITS, u"bob");
        CopyString(D()->m_szPassword, PASSWORD_UNITS, u"pw");
        Record(0, 0).m_bUsed = Record(0, 1).m_bUsed = 1;
        SetLanguages({0, 2}, 0);
        if (c.setup)
            c.setup(this);
        M()->ShowPage(c.nPage);
        M()->m_nCommand = -1;
        const int nClicks = Click()->m_nPlays;
        M()->OnNodeClicked(c.dwId);
        const std::string where = std::to_string(c.nPage) + " / " + std::to_string(c.dwId);
        EXPECT_EQ(M()->m_nCurrentPage, c.nPageAfter) << where;
        EXPECT_EQ(M()->m_nCommand, c.nCommand) << where;
        EXPECT_EQ(D()->m_byProfile, c.iProfile) << where;
        EXPECT_EQ(W()->Take(), c.pszCalls) << where;
        EXPECT_EQ(Click()->m_nPlays, nClicks + 1) << where;
        if (c.nPage == 10)
        {
            EXPECT_EQ(Record(0, 0).m_bUsed, 1);
            EXPECT_EQ(Record(0, 0).m_bCompleted, 0);
        }
        if (c.nPage == 19)
        {
            EXPECT_EQ(D()->m_bAccount, 0);
            EXPECT_EQ(D()->m_szLogin[0], 0);
        }
        if (c.nPage == 17 && c.dwId == 60)
        {
            EXPECT_EQ(D()->m_szPassword[0], 0);
            EXPECT_EQ(std::u16string(M()->m_szEntry), u"bob");
        }
        *D() = *saved;
    }
    // An id no page handles does nothing and is silent.
    M()->ShowPage(0);
    const int nClicks = Click()->m_nPlays;
    M()->OnNodeClicked(3);
    M()->OnNodeClicked(0x40001);
    EXPECT_EQ(M()->m_nCurrentPage, 0);
    EXPECT_EQ(Click()->m_nPlays, nClicks);
}

// Clicks through the page's hit areas: icons by their own ids, a disabled item and a release elsewhere ignored.
TEST_F(MenuPagesTest, ClicksReachNodesThroughTheirHitAreas)
{
    Record(0, 0).m_bUsed = Record(0, 1).m_bUsed = 1;
    M()->ShowPage(6);
    ASSERT_TRUE(ClickNode(0x8002C)); // the dimmed slot's erase icon only selects it
    EXPECT_EQ(M()->m_nCurrentPage, 6);
    EXPECT_EQ(D()->m_byProfile, 1);
    ASSERT_TRUE(ClickNode(0x8002C)); // now the current slot's: the erase question
    EXPECT_EQ(M()->m_nCurrentPage, 7);

    M()->ShowPage(2);
    ASSERT_TRUE(ClickNode(12)); // disabled: no hit area
    EXPECT_EQ(M()->m_nCurrentPage, 2);
    EXPECT_EQ(M()->m_nCommand, -1);
    C3DContainer* pPlay = M()->m_pPageContainer->FindById(9); // continue the slot's normal game
    ASSERT_NE(pPlay, nullptr);
    P()->m_fMousePressX = pPlay->m_vWorldPosition.x;
    P()->m_fMousePressY = pPlay->m_vWorldPosition.y;
    P()->m_fMouseX = P()->m_fMousePressX;
    P()->m_fMouseY = P()->m_fMousePressY + 200;
    P()->m_bMouseReleased[0] = 1;
    M()->Update();
    M()->Render();
    ClearInput();
    EXPECT_EQ(M()->m_nCommand, -1);
    ASSERT_TRUE(ClickNode(9));
    EXPECT_EQ(M()->m_nCommand, 9);

    // A finished mode's button: its mode icon asks to play it again as the button does, its erase icon asks to
    // erase it; each at its drawn place.
    struct SIcon
    {
        DWORD dwNode;
        INT nPage;
    } const icons[] = {{52, 10}, {0x10034, 10}, {0x80034, 8}, {53, 11}, {0x10035, 11}, {0x80035, 9}};
    D()->m_bTimeAttack = 1;
    for (BYTE byMode = 0; byMode < 2; ++byMode)
    {
        SProgressRecord& r = Record(byMode, 1);
        r.m_bUsed = r.m_bCompleted = r.m_bDateSet = 1;
    }
    for (const SIcon& icon : icons)
    {
        M()->ShowPage(2);
        ASSERT_TRUE(ClickNode(icon.dwNode)) << std::hex << icon.dwNode;
        EXPECT_EQ(M()->m_nCurrentPage, icon.nPage) << std::hex << icon.dwNode;
    }
}

// The four entry pages' validators through Return on the page.
TEST_F(MenuPagesTest, EntryValidators)
{
    UseScoring(); // an accepted e-mail then waits on page 22
    struct SCase
    {
        INT nPage;
        const char16_t* pszEntry;
        INT nPageAfter;
        const char16_t* pszStored; // the field after the entry (login, password, e-mail or the slot's name)
    } const cases[] = {
        {14, u"", 14, u"old"},         {14, u"bob", 15, u"bob"},
        {15, u"", 15, u"old"},         {15, u"pass word", 16, u"pass word"},
        {16, u"a@b.c", 22, u"a@b.c"},  {16, u"a@b@c.d", 16, u"old"},
        {16, u"ab@cd", 16, u"old"},    {16, u"a@.c", 16, u"old"},
        {13, u"   ", 2, u"old"},       {13, u"  Ann ", 2, u"Ann"},
        {13, u"I43", 2, u"old"}, // the slot's default text
        {13, u"Tester", 2, u"Tester"}, {13, u"Maker*", 2, u"Maker*"},
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<SGameData> saved = std::make_unique<SGameData>(*D());
        WCHAR* pszField = c.nPage == 13   ? D()->m_szProfileNames[0]
                          : c.nPage == 14 ? D()->m_szLogin
                          : c.nPage == 15 ? D()->m_szPassword
                                          : D()->m_szEmail;
        CopyString(pszField, LOGIN_UNITS, u"old");
        W()->Take();
        M()->ShowPage(c.nPage);
        CopyString(M()->m_szEntry, MENU_ENTRY_UNITS, c.pszEntry);
        Type(u'\r');
        const std::string where = Utf16ToUtf8(c.pszEntry);
        EXPECT_EQ(M()->m_nCurrentPage, c.nPageAfter) << where;
        EXPECT_EQ(std::u16string(pszField), c.pszStored) << where;
        // A new profile name goes into the options at once.
        const bool bRenamed = c.nPage == 13 && std::u16string(c.pszStored) != u"old";
        EXPECT_EQ(W()->Take(), bRenamed ? "SaveOptions" : "") << where;
        // The frame that validated the address already took the first step of the request.
        EXPECT_EQ(M()->m_nWebState, c.nPageAfter == 22 ? MENU_WEB_ACCOUNT_SEND : MENU_WEB_IDLE) << where;
        const bool bPlain = std::u16string(c.pszEntry) == u"Tester", bStarred = std::u16string(c.pszEntry) == u"Maker*";
        EXPECT_EQ(D()->m_bDeveloperMode, bPlain || bStarred ? 1 : 0) << where;
        EXPECT_EQ(D()->m_bShowDebugText, bPlain || bStarred ? 1 : 0) << where;
        EXPECT_EQ(D()->m_bSkipScorePrompt, bPlain ? 1 : 0) << where;
        // The starred name finishes the game of the current mode (none counts as normal).
        const SProgressRecord& r = Record(0, 0);
        EXPECT_EQ(r.m_bCompleted, bStarred ? 1 : 0) << where;
        if (bStarred)
        {
            EXPECT_EQ(r.m_bUsed, 1);
            EXPECT_EQ(r.m_bSent, 0);
            EXPECT_EQ(r.m_bDateSet, 1);
            EXPECT_EQ(r.m_byPlayHours, 11);
            EXPECT_EQ(r.m_byPlayMinutes, 21);
            EXPECT_FLOAT_EQ(r.m_fPlayFrames, 1680);
        }
        *D() = *saved;
        M()->m_nWebState = MENU_WEB_IDLE;
    }
}

// Typing into the entry line: the page's set and length, Backspace and Delete, the cursor shown.
TEST_F(MenuPagesTest, TypingIntoTheEntryLine)
{
    M()->ShowPage(13);
    ASSERT_NE(M()->m_pEntryLine, nullptr);
    Type(8); // Backspace on an empty entry changes nothing
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"");
    for (WCHAR c : std::u16string(u"Zoe~ \u00E9"))
        Type(c);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"Zoe \u00E9"); // '~' is not in the name set
    Type(127);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"Zoe ");
    C3DContainer* pLine = M()->m_pPageContainer->FindById(34);
    EXPECT_EQ(TextOf(pLine), u"Zoe _");
    for (WCHAR c : std::u16string(u"123456789"))
        Type(c);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"Zoe 12345678"); // twelve at most

    M()->ShowPage(14);
    for (WCHAR c : std::u16string(u"a b"))
        Type(c);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"ab"); // no blank in a login
    EXPECT_EQ(TextOf(M()->m_pPageContainer->FindById(34)), u"ab_");

    // The password page keeps what is typed and shows one '*' for each character.
    M()->ShowPage(15);
    for (WCHAR c : std::u16string(u"pa s"))
        Type(c);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"pa s");
    EXPECT_EQ(TextOf(M()->m_pPageContainer->FindById(34)), u"****_");
    Type(8);
    EXPECT_EQ(TextOf(M()->m_pPageContainer->FindById(34)), u"***_");
}

TEST_F(MenuPagesTest, FormatProgressTime)
{
    struct SRow
    {
        const char* pszName;
        BYTE bUsed;
        float fFrames;
        BYTE byMinutes, byHours;
        const char16_t* pszText;
    } const rows[] = {
        {"running 59.9 s shows a minute", 1, 1797, 0, 0, u"(00:01:00)"},
        {"running time adds a second", 1, 300, 5, 2, u"(02:05:11)"},
        {"seconds carry into minutes, minutes into hours", 1, 1770, 59, 1, u"(02:00:00)"},
        {"a damaged frame count", 1, std::nanf(""), 0, 0, u"(00:00:01)"},
        // A game saved at its first level's start, before any play: its time was never set.
        {"running time never set", 1, FLT_MAX, 255, 255, u"(00:00:00)"},
        {"best time", 0, 900, 3, 2, u"(02:03:30)"},
        {"best time never set", 0, FLT_MAX, 255, 255, u"(00:00:00)"},
        {"best hours unset", 0, 60, 4, 255, u"(00:00:00)"},
    };
    for (const SRow& c : rows)
    {
        SProgressRecord r{};
        r.m_bUsed = c.bUsed;
        if (c.bUsed)
        {
            r.m_fPlayFrames = c.fFrames;
            r.m_byPlayMinutes = c.byMinutes;
            r.m_byPlayHours = c.byHours;
        }
        r.m_fBestFrames = c.bUsed ? FLT_MAX : c.fFrames;
        r.m_byBestMinutes = c.bUsed ? 255 : c.byMinutes;
        r.m_byBestHours = c.bUsed ? 255 : c.byHours;
        M()->FormatProgressTime(&r);
        EXPECT_EQ(std::u16string(r.m_szTimeText), c.pszText) << c.pszName;
    }
    // The mode buttons show it after their text.
    Record(0, 0).m_bUsed = 1;
    Record(0, 0).m_fPlayFrames = 60;
    M()->ShowPage(2);
    EXPECT_EQ(TextOf(M()->m_pPageContainer->FindById(9)), u"I9 (00:00:03)");
}

// A save that cannot be continued is offered as a new game: its button shows the time a new game shows (the best
// time, or none), not the time of the game that was lost.
TEST_F(MenuPagesTest, TheNewGameInPlaceOfADamagedSaveShowsANewGamesTime)
{
    D()->m_bTimeAttack = 1;
    struct SCase
    {
        const char* pszName;
        bool bDamaged;
        FLOAT fBestFrames;
        BYTE byBestMinutes, byBestHours;
        DWORD dwId;
        const char16_t* pszText;
    } const cases[] = {
        {"damaged, never finished", true, FLT_MAX, 255, 255, 10, u"I10 (00:00:00)"},
        {"damaged, a best time", true, 900, 3, 2, 10, u"I10 (02:03:30)"},
        {"read whole: its own time", false, FLT_MAX, 255, 255, 11, u"I11 (00:05:46)"},
    };
    for (const SCase& c : cases)
    {
        SProgressRecord& r = Record(1, 0);
        r.m_bUsed = 1;
        r.m_fPlayFrames = 1350;
        r.m_byPlayMinutes = 5;
        r.m_byPlayHours = 0;
        r.m_fBestFrames = c.fBestFrames;
        r.m_byBestMinutes = c.byBestMinutes;
        r.m_byBestHours = c.byBestHours;
        W()->m_vDamaged.clear();
        if (c.bDamaged)
            W()->m_vDamaged = {{1, 0}};
        M()->ShowPage(2);
        EXPECT_EQ(TextOf(M()->m_pPageContainer->FindById(c.dwId)), c.pszText) << c.pszName;
    }
    W()->m_vDamaged.clear();
}

// Holding the button over a slider sets the volume or the brightness by the step under the pointer.
TEST_F(MenuPagesTest, OptionsSlidersReachTheVolumesAndTheBrightness)
{
    M()->ShowPage(4);
    // Steps of slider 35 from x = 447 to 647; the slider spans them widened by one step on each side.
    struct SCase
    {
        DWORD dwSlider;
        float x;
        const char* pszCall;
        WORD wBrightness;
    } const cases[] = {
        {35, 655, "SetMusicVolume 1.00 1", 127}, // past the last step
        {35, 440, "SetMusicVolume 0.00 1", 127}, // before the first
        {36, 547, "SetSoundsVolume 0.50", 127},
        {37, 587, "", 178},
    };
    for (const SCase& c : cases)
    {
        C3DContainer* pSlider = M()->m_pPageContainer->FindById(c.dwSlider);
        ASSERT_NE(pSlider, nullptr);
        HoldAt(c.x, pSlider->m_vWorldPosition.y);
        EXPECT_EQ(W()->Take(), c.pszCall) << c.dwSlider << " at " << c.x;
        EXPECT_EQ(m_brightness.m_wBrightness, c.wBrightness) << c.dwSlider << " at " << c.x;
    }
    // The steps follow the pointer; the click sound plays only for a change of more than 0.075.
    C3DContainer* pMusic = M()->m_pPageContainer->FindById(35);
    HoldAt(547, pMusic->m_vWorldPosition.y);
    EXPECT_EQ(pMusic->FindById(36005)->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(pMusic->FindById(36006)->GetColor(), MENU_DIMMED_COLOR);
    const int nClicks = Click()->m_nPlays;
    HoldAt(547, pMusic->m_vWorldPosition.y);
    EXPECT_EQ(Click()->m_nPlays, nClicks);
    W()->Take();

    // The icons: music off, brightness back to the middle.
    W()->m_pMusicManager->m_fMusicVolume = 0.8f;
    m_brightness.m_wBrightness = 200;
    M()->OnNodeClicked(0x80023);
    EXPECT_EQ(W()->Take(), "SetMusicVolume 0.00 1");
    M()->OnNodeClicked(0x80025);
    EXPECT_EQ(m_brightness.m_wBrightness, 127);

    // Without an audio engine the sound sliders reach nothing.
    W()->m_pAudioEngine = nullptr;
    M()->ShowPage(4);
    HoldAt(655, M()->m_pPageContainer->FindById(36)->m_vWorldPosition.y);
    EXPECT_EQ(W()->Take(), "");
}

// The account request waits a frame on page 22 before it is sent; the scores the same on page 21.
TEST_F(MenuPagesTest, ScoreUploadSteps)
{
    M()->ShowPage(16);
    EXPECT_EQ(M()->OnEmailEntered(u"a@b.cd"), RESULT_OK);
    M()->Render(); // no network engine
    EXPECT_EQ(M()->m_nCurrentPage, 29);
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE);

    UseScoring();
    M()->OnEmailEntered(u"a@b.cd");
    M()->Render();
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_ACCOUNT_SEND);
    EXPECT_TRUE(m_scoring.m_vCalls.empty());
    M()->Render();
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_ACCOUNT_WAIT);
    EXPECT_EQ(m_scoring.m_vCalls, std::vector<std::string>{"SendSetUser"});
    m_scoring.m_nState = WEB_WAITING_USER; // the reply is awaited
    M()->Render();
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_ACCOUNT_WAIT);

    m_scoring.m_nState = WEB_IDLE;
    m_scoring.m_vCalls.clear();
    M()->SendScores();
    EXPECT_EQ(M()->m_nCurrentPage, 21);
    EXPECT_EQ(m_scoring.m_vCalls, (std::vector<std::string>{"Reset", "QueueScores 255 255"}));
    M()->Render();
    M()->Render(); // nothing queued: back to the account page
    EXPECT_EQ(M()->m_nCurrentPage, 20);
    EXPECT_EQ(m_scoring.m_vCalls.back(), "Reset");
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE);

    m_scoring.m_hrSend = RESULT_FAILED;
    M()->OnEmailEntered(u"a@b.cd");
    M()->Render();
    M()->Render();
    EXPECT_EQ(M()->m_nCurrentPage, 29);
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE);
    m_scoring.m_vCalls.clear();
    M()->OnClose(); // closing a result page resets the client
    EXPECT_EQ(M()->m_nCurrentPage, 0);
    EXPECT_EQ(m_scoring.m_vCalls, std::vector<std::string>{"Reset"});
}
} // namespace
