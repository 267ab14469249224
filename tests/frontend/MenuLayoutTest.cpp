// Page layout of the menu dialog with a font of fixed glyph widths: rows, columns, frames, icons, sliders and the
// entry line, then the navigation buttons, the screen buttons, the credits and the menu data file.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include <cmath>

#include "engine/core/DataHeader.h"
#include "engine/core/Text.h"
#include "engine/services/MusicManager.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsFile.h"
#include "game/ScreenState.h"
#include "game/hud/NinePartFrame.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"

using namespace menus_test;

namespace
{
class MenuLayoutTest : public ::testing::Test, public MenusTest
{
protected:
    C3DContainer* Node(DWORD dwId) { return M()->m_pPageContainer->FindById(dwId); }
    void ExpectAt(DWORD dwId, float x, float y)
    {
        C3DContainer* pNode = Node(dwId);
        ASSERT_NE(pNode, nullptr) << dwId;
        EXPECT_NEAR(pNode->m_vWorldPosition.x, x, 0.01) << dwId;
        EXPECT_NEAR(pNode->m_vWorldPosition.y, y, 0.01) << dwId;
    }
};

// Three rows (a text line and two buttons): frames sized by the widest text, rows spaced by the spacing and
// the frames' half heights, the whole centred on half the screen height.
TEST_F(MenuLayoutTest, RowsAreSpacedAndCentred)
{
    M()->ShowPage(3);
    EXPECT_EQ(PageIds(), "48 58 59");
    // Texts of 3 glyphs at 10 x 20; W = 10 x 3.0, H = 20 x 1.8.
    EXPECT_FLOAT_EQ(M()->m_pTextFrame->m_fWidth, 60);
    EXPECT_FLOAT_EQ(M()->m_pTextFrame->m_fHeight, 38);
    EXPECT_FLOAT_EQ(M()->m_pButtonFrame->m_fWidth, 60);
    EXPECT_FLOAT_EQ(M()->m_pButtonFrame->m_fHeight, 36);
    // Rows at 0, 30.72 + 37 and then + 30.72 + 36; the group at 384 - 134.44 / 2.
    ExpectAt(48, 512, 316.78f);
    ExpectAt(58, 512, 384.50f);
    ExpectAt(59, 512, 451.22f);

    C3DContainer* pButton = Node(58);
    float rc[4];
    pButton->GetRect(rc);
    EXPECT_FLOAT_EQ(rc[0], 30);
    EXPECT_FLOAT_EQ(rc[1], 18);
    EXPECT_EQ(static_cast<C3DObjectContainer*>(pButton)->GetObject(), M()->m_pButtonFrame->m_pMesh);
    EXPECT_EQ(static_cast<C3DObjectContainer*>(Node(48))->GetObject(), M()->m_pTextFrame->m_pMesh);
    EXPECT_EQ(TextOf(pButton), ItemText(58));
    // A page without navigation buttons holds only its group.
    EXPECT_EQ(E()->ListLength(&M()->m_pPageContainer->m_listChildren), 1u);
}

// Two items per row: the column offsets, a new row for the third, alternate icons with the item's id and bit,
// every language but the current one dimmed.
TEST_F(MenuLayoutTest, LanguagesTwoPerRowWithTheirIcons)
{
    SetLanguages({0, 1, 3}, 1);
    M()->ShowPage(34);
    EXPECT_EQ(PageIds(), "62 63 65");
    const float half = 30, y0 = 384 - 66.72f / 2;
    ExpectAt(62, 512 - 1.075f * half, y0);
    ExpectAt(63, 512 + 1.075f * half, y0);
    ExpectAt(65, 512 - 1.075f * half, y0 + 66.72f);
    EXPECT_EQ(Node(62)->GetColor(), MENU_DIMMED_COLOR);
    EXPECT_EQ(Node(63)->GetColor(), 0xFFFFFFFFu);
    ExpectAt(0x1003E, 512 - 1.075f * half - (half + 0.0488f * 1024), y0);
    ExpectAt(0x2003F, 512 + 1.075f * half + (half + 0.0488f * 1024), y0);
    auto* pIcon = static_cast<C3DObjectContainer*>(Node(0x2003F));
    EXPECT_EQ(pIcon->GetTexture(), M()->m_pTextures[MENU_TEXTURE_LANGS]);
    EXPECT_EQ(pIcon->GetPart(), 63 - 57);
    EXPECT_EQ(Node(0x1003E)->GetColor(), MENU_DIMMED_COLOR); // the dimmed item's icon too
    // The close button is shown and hit-tested with the page.
    EXPECT_NE(Node(NAV_CLOSE), nullptr);
    EXPECT_EQ(Node(NAV_NEXT), nullptr);
}

// The options page: eleven steps per slider, lit up to the value; without an audio engine the sound sliders show
// every step grey.
TEST_F(MenuLayoutTest, SliderStepsShowTheValues)
{
    W()->m_pMusicManager->m_fMusicVolume = 0.5f;
    M()->ShowPage(4);
    EXPECT_EQ(PageIds(), "35 36 37 42 39");
    for (DWORD j = 0; j <= 10; ++j)
    {
        C3DContainer* pStep = Node(36000 + j);
        ASSERT_NE(pStep, nullptr) << j;
        // 6w + 4jw - 22w + widest slider text / 2 with w = 5 and texts 30 wide.
        EXPECT_NEAR(pStep->m_vWorldPosition.x, 512 + 20.0f * j - 65, 0.01) << j;
        EXPECT_EQ(pStep->GetColor(), j <= 5 ? 0xFFFFFFFFu : MENU_DIMMED_COLOR) << j;
    }
    // Brightness 127 / 255 lights the steps up to 5.
    EXPECT_EQ(Node(38005)->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Node(38006)->GetColor(), MENU_DIMMED_COLOR);

    W()->m_pAudioEngine = nullptr;
    M()->ShowPage(4);
    for (DWORD j = 0; j <= 10; ++j)
    {
        EXPECT_EQ(Node(36000 + j)->GetColor(), MENU_DIMMED_COLOR) << j;
        EXPECT_EQ(Node(37000 + j)->GetColor(), MENU_DIMMED_COLOR) << j;
    }
}

// An entry page sizes its text frame for 13 of the widest glyph of its set and shows the stored login with
// the cursor in the entry line.
TEST_F(MenuLayoutTest, EntryLineShowsTheLoginAndTheCursor)
{
    CopyString(D()->m_szLogin, LOGIN_UNITS, u"bob");
    M()->ShowPage(14);
    EXPECT_EQ(PageIds(), "27 34");
    ASSERT_NE(M()->m_pEntryLine, nullptr);
    EXPECT_EQ(std::u16string(M()->m_szEntry), u"bob");
    EXPECT_EQ(TextOf(Node(34)), u"bob_");
    // 'W' is two widths wide: 13 x 20 + W; height 2 lines + H / 2.
    EXPECT_FLOAT_EQ(M()->m_pTextFrame->m_fWidth, 290);
    EXPECT_FLOAT_EQ(M()->m_pTextFrame->m_fHeight, 58);
    DWORD n = 0;
    EXPECT_EQ(M()->GetItemWidth(&M()->GetPageItems(&n)[0]), 2 * 422 - 192);
}

TEST_F(MenuLayoutTest, PageWithoutItemsShowsOnlyItsNavigation)
{
    M()->ShowPage(31);
    EXPECT_EQ(PageIds(), "");
    EXPECT_NE(Node(NAV_CLOSE), nullptr);
}

// Paged screens: Backspace, Space and Enter, and a release over the button pressed.
TEST_F(MenuLayoutTest, PickNavButton)
{
    M()->ShowNavButtons(1, 1, 1);
    M()->UpdateNavButtons();
    EXPECT_TRUE(M()->m_navButtons[1].pNode->IsVisible()); // 998 with close
    EXPECT_FALSE(M()->m_navButtons[2].pNode->IsVisible());
    P()->m_bKeyPressed[27] = 1;
    EXPECT_EQ(M()->PickNavButton(), NAV_PREVIOUS);
    ClearInput();
    P()->m_bKeyPressed[20] = 1;
    EXPECT_EQ(M()->PickNavButton(), NAV_NEXT);
    ClearInput();
    P()->m_fMousePressX = P()->m_fMouseX = 944;
    P()->m_fMousePressY = P()->m_fMouseY = 688;
    P()->m_bMouseReleased[0] = 1;
    EXPECT_EQ(M()->PickNavButton(), NAV_CLOSE);
    P()->m_fMouseX = 838; // released over another button
    EXPECT_EQ(M()->PickNavButton(), NAV_NONE);
    ClearInput();
    EXPECT_EQ(M()->PickNavButton(), NAV_NONE);
}

TEST_F(MenuLayoutTest, ClickSound)
{
    CCountingSound* pFirst = m_apSounds[0];
    CCountingSound* pClick = m_apSounds[1];
    M()->PlayClickSound();
    EXPECT_EQ(pClick->m_nPlays, 1);
    M()->m_wClickSound = 7; // beyond the table: the first entry
    M()->PlayClickSound();
    EXPECT_EQ(pFirst->m_nPlays, 1);
    M()->m_wClickSound = 0xFFFF;
    M()->PlayClickSound();
    W()->m_pSoundsManager->m_fSoundsVolume = 0;
    M()->m_wClickSound = 1;
    M()->PlayClickSound();
    EXPECT_EQ(pFirst->m_nPlays + pClick->m_nPlays, 2);
}

// Screen buttons: the menu's flags, the entry line hiding the links, a pick released over the button pressed.
TEST_F(MenuLayoutTest, ScreenButtons)
{
    D()->m_bFacebook = 1;
    M()->ShowPage(0);
    M()->ShowScreenButtons(SCREEN_BUTTONS_MAIN_MENU);
    M()->UpdateScreenButtons();
    std::string shown;
    for (DWORD id = 0; id < SCREEN_BUTTON_COUNT; ++id)
        if (C3DContainer* p = M()->m_pScreenButtons->FindById(id); p && p != M()->m_pScreenButtons && p->IsVisible())
            shown += std::to_string(id) + " ";
    EXPECT_EQ(shown, "21 23 27 ");
    P()->m_fMousePressX = P()->m_fMouseX = 0.07f * 1024;
    P()->m_fMousePressY = P()->m_fMouseY = 0.93f * 768;
    P()->m_bMouseReleased[0] = 1;
    EXPECT_EQ(M()->PickScreenButton(), 21);
    ClearInput();

    M()->HideScreenButtons();
    const DWORD ids[] = {2};
    M()->ShowScreenButtonsById(ids, 1);
    M()->UpdateScreenButtons();
    P()->m_fMousePressX = P()->m_fMouseX = 0.95f * 1024;
    P()->m_fMousePressY = P()->m_fMouseY = 0.77f * 768;
    P()->m_bMouseReleased[0] = 1;
    EXPECT_EQ(M()->PickScreenButton(), 2);
    M()->HideScreenButtons();
    EXPECT_EQ(M()->PickScreenButton(), SCREEN_BUTTON_NONE);
    ClearInput();

    CopyString(D()->m_szLogin, LOGIN_UNITS, u"bob");
    M()->ShowPage(14);
    M()->ShowScreenButtons(SCREEN_BUTTONS_MAIN_MENU | 0x18);
    EXPECT_FALSE(M()->m_pScreenButtons->FindById(21)->IsVisible());
    EXPECT_TRUE(M()->m_pScreenButtons->FindById(24)->IsVisible());
    EXPECT_TRUE(M()->m_pScreenButtons->FindById(25)->IsVisible());
}

TEST_F(MenuLayoutTest, CreditsLogosAndVersionLine)
{
    D()->m_dwDataBuild = 7;
    const int nTextures = E()->m_iLiveTextures;
    ASSERT_EQ(M()->LoadCredits(), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, nTextures + 3);
    P()->m_fMousePressX = P()->m_fMouseX = 0.15f * 1024;
    P()->m_fMousePressY = P()->m_fMouseY = 0.5f * 768;
    P()->m_bMouseReleased[0] = 1;
    EXPECT_EQ(M()->UpdateCredits(), 8);
    ClearInput();
    EXPECT_EQ(M()->UpdateCredits(), CREDITS_NO_LOGO);
    std::u16string version;
    for (void* c = M()->m_pCredits->m_listChildren.GetFirst(); c; c = M()->m_pCredits->m_listChildren.GetNext())
        if (auto* p = static_cast<C3DContainer*>(static_cast<C3DTransform*>(c));
            p->GetKind() == CONTAINER_KIND_CALLBACK)
            version = static_cast<const WCHAR*>(static_cast<C3DCallbackContainer*>(p)->GetData());
    EXPECT_EQ(version.substr(0, 12), u"v 2,049 [7] ");
    M()->UnloadCredits();
    EXPECT_EQ(E()->m_iLiveTextures, nTextures);

    g_vMissingTextures = {u"logo_graph.png"};
    EXPECT_EQ(M()->LoadCredits(), RESULT_FAILED);
    EXPECT_EQ(M()->m_pCredits, nullptr);
    EXPECT_EQ(E()->m_iLiveTextures, nTextures);
}

// The credits page at the game's sizes (the built-in game text's fonts of 30, popup border of 200 and logos of
// 200): wherever the scroll stands, no line of the credits text overlaps a logo or the version line.
TEST_F(MenuLayoutTest, CreditsTextStandsClearOfTheLogosAndTheVersionLine)
{
    W()->m_fMenuFontWidth = W()->m_fMenuFontHeight = 30.0f;
    W()->m_fGameFontWidth = W()->m_fGameFontHeight = 30.0f;
    W()->m_wPopupTextBorder = 200;
    // The world's own block (the menus have the fixture's) for its part: the text's load and drawing.
    SSharedInfos* pWorldInfos = W()->m_pSharedInfos;
    pWorldInfos->m_wVirtualWidth = 1024;
    pWorldInfos->m_wVirtualHeight = 768;
    pWorldInfos->pfGetResStatic = P()->pfGetResStatic;
    pWorldInfos->m_pGameData->m_fLegalsFontWidth = pWorldInfos->m_pGameData->m_fLegalsFontHeight = 30.0f;
    std::vector<BYTE> table;
    ASSERT_TRUE(BuildStringTable({u"BRANNOC", u"A game by Drisket & Farrowel", u"|", u"Programming",
                                  u"Lennart Voss, Priya Halloway and everyone who lent a hand at the harbour"},
                                 &table));
    g_resources[u"strings/_strings.en.credits_main.utf8.ucs2.raw"] = {table.begin(), table.end()};
    W()->m_pMenus = M();
    ASSERT_EQ(W()->LoadCredits(0), RESULT_OK);
    ASSERT_EQ(M()->LoadCredits(), RESULT_OK);

    struct SBox
    {
        float x0, y0, x1, y1;
        bool Overlaps(const SBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    std::vector<SBox> logos;
    for (DWORD dwId = 6; dwId <= 8; ++dwId)
    {
        const vec3& v = M()->m_pCredits->FindById(dwId)->m_vWorldPosition;
        const float h = M()->m_fCreditsHalfSize;
        logos.push_back({v.x - h, v.y - h, v.x + h, v.y + h});
    }
    auto Measure = [&](const std::u16string& strText, float w, float h)
    {
        vec3 v;
        W()->m_pFont->MeasureText(&v, strText.c_str(), w, h);
        return v;
    };
    // Every place of the scroll's cycle, a few pixels apart.
    const float D = 0.5f * 768 + W()->m_fCreditsHeight;
    int nLines = 0, nVersions = 0, nOverlaps = 0;
    std::string strFirst;
    auto Overlap = [&](const char* pszWhat, float fScroll, const SBox& line)
    {
        if (nOverlaps++ == 0)
            strFirst = std::string(pszWhat) + " at scroll " + std::to_string(fScroll) + ", line at (" +
                       std::to_string(line.x0) + ", " + std::to_string(line.y0) + ")";
    };
    for (float fScroll = -D; fScroll <= D; fScroll += 6.0f)
    {
        W()->m_fCreditsScroll = fScroll;
        W()->m_bCreditsRestart = 0;
        W()->m_iScreenState = eScreenCredits;
        m_vDrawnTexts.clear();
        W()->Render();
        std::vector<SBox> lines, versions;
        for (const SDrawnText& text : m_vDrawnTexts)
        {
            if (text.strText.rfind(u"v 2,049 ", 0) == 0)
            {
                const vec3 v = Measure(text.strText, text.fWidth, text.fHeight);
                versions.push_back({text.vAt.x, text.vAt.y, text.vAt.x + v.x, text.vAt.y + v.y});
                continue;
            }
            float y = text.vAt.y;
            for (size_t i = 0, j = 0; i <= text.strText.size(); i = j + 1, y += text.fHeight)
            {
                j = std::min(text.strText.find(u'\n', i), text.strText.size());
                const vec3 v = Measure(text.strText.substr(i, j - i), text.fWidth, text.fHeight);
                lines.push_back({text.vAt.x, y, text.vAt.x + v.x, y + text.fHeight});
            }
        }
        nLines += int(lines.size());
        nVersions += int(versions.size());
        for (const SBox& line : lines)
        {
            if (line.x1 > 1024.0f)
                Overlap("past the right edge", fScroll, line);
            for (const SBox& logo : logos)
                if (line.Overlaps(logo))
                    Overlap("over a logo", fScroll, line);
            for (const SBox& version : versions)
                if (line.Overlaps(version))
                    Overlap("over the version line", fScroll, line);
        }
    }
    EXPECT_EQ(0, nOverlaps) << "first: " << strFirst;
    EXPECT_GT(nLines, 0);
    EXPECT_GT(nVersions, 0);
    M()->UnloadCredits();
    W()->m_pMenus = nullptr;
}

// The menu data file: a cut stream or a border that is no size fails the read and keeps the table read before.
TEST_F(MenuLayoutTest, MenuDataFileReadFailures)
{
    SMenuDialogSource source;
    source.fBorderSize = 24;
    source.wClickSound = 3;
    for (DWORD i = 0; i < MENU_ITEM_COUNT; ++i)
        source.adwItemStrings[i] = i;
    fixtures::CBufferStream whole;
    ASSERT_EQ(WriteMenuDialogFile(&whole, "Brannoc", source), RESULT_OK);
    const std::vector<BYTE>& bytes = whole.Bytes();
    const size_t nHeader = 2 + 4 + 7;
    ASSERT_EQ(bytes.size(), nHeader + 4 + 2 + 404);

    struct SCase
    {
        const char* pszName;
        size_t nKeep;
        float fBorder;
    } const cases[] = {{"border cut", nHeader + 3, 24},
                       {"sound cut", nHeader + 5, 24},
                       {"last index cut", bytes.size() - 1, 24},
                       {"negative border", bytes.size(), -1},
                       {"border not a number", bytes.size(), std::nanf("")}};
    for (const SCase& c : cases)
    {
        SMenuDialogSource bad = source;
        bad.fBorderSize = c.fBorder;
        fixtures::CBufferStream written;
        WriteMenuDialogFile(&written, "Brannoc", bad);
        std::vector<BYTE> cut(written.Bytes().begin(), written.Bytes().begin() + c.nKeep);
        fixtures::CBufferStream stream(cut);
        ASSERT_TRUE(ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"));
        const DWORD* pBefore = M()->m_pItemStrings;
        EXPECT_EQ(M()->Read(&stream), RESULT_FAILED) << c.pszName;
        EXPECT_EQ(M()->m_pItemStrings, pBefore) << c.pszName;
    }
    fixtures::CBufferStream stream(bytes);
    ASSERT_TRUE(ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"));
    ASSERT_EQ(M()->Read(&stream), RESULT_OK);
    EXPECT_FLOAT_EQ(M()->m_fBorderSize, 24);
    EXPECT_EQ(M()->m_wClickSound, 3);
    EXPECT_EQ(M()->m_pItemStrings[100], 100u);
}

// A missing texture fails the load; what was made goes back at the unload.
TEST_F(MenuLayoutTest, MissingTextureFailsTheLoad)
{
    const int nTextures = E()->m_iLiveTextures, nObjects = E()->m_iLiveObjects;
    for (const char16_t* pszMissing : {u"buttons.slider.png", u"dlg_body.png", u"buttons.modes.png"})
    {
        g_vMissingTextures = {pszMissing};
        CMenus menus(P());
        EXPECT_EQ(menus.Load(), RESULT_FAILED) << Utf16ToUtf8(pszMissing);
        menus.Unload();
        EXPECT_EQ(E()->m_iLiveTextures, nTextures);
        EXPECT_EQ(E()->m_iLiveObjects, nObjects);
    }
}
} // namespace
