// Popup text over the memory back end and a font of fixed glyph widths: pages, markup, speakers, typing, fades,
// navigation, formats and reloads.
#include <gtest/gtest.h>

#include <string>

#include "TextsFixture.h"
#include "engine/core/Text.h"
#include "engine/services/Screenshot.h"
#include "engine/services/StringsFile.h"
#include "frontend/Background.h"
#include "frontend/PopupText.h"
#include "platform/win32/User.h"

namespace texts_test
{
namespace
{
// Character size of the popup: every glyph 10 units wide, lines 20 high.
constexpr float kCharWidth = 10.0f;
constexpr float kCharHeight = 20.0f;
// 1,024 less the popup border of 200.
constexpr WORD kFullWidth = 824;

// Records what the popup asks of the background.
class CBackgroundDouble : public CBackground
{
public:
    using CBackground::CBackground;
    // Joins the four flags as digits in parameter order, so "Render 0001" means that bBackground
    // alone was set.
    void Render(BYTE bSmall, BYTE bBig, BYTE bBlack, BYTE bBackground) override
    {
        m_vCalls.push_back("Render " + std::to_string(bSmall) + std::to_string(bBig) + std::to_string(bBlack) +
                           std::to_string(bBackground));
    }
    void RenderFade(BYTE byAlpha) override { m_vCalls.push_back("Fade " + std::to_string(byAlpha)); }
    std::vector<std::string> m_vCalls;
};

class PopupTextTest : public TextsTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base only leaves the base function, so it is checked here
        // before m_world is used.
        ASSERT_NO_FATAL_FAILURE(TextsTest::SetUp());
        m_pPopup = new CPopupText(m_world.p);
        ASSERT_EQ(m_pPopup->Create(kCharWidth, kCharHeight), RESULT_OK);
        // Labels: 0 left and 1 right beside the text, 2 left but wider than the box, 3 between the buttons.
        CLabelsDouble* pLabels = m_world.Labels();
        pLabels->AddLabel(100, LABEL_FROM_LEFT, vec3{-200.0f, 100.0f, 0.0f});
        pLabels->AddLabel(100, LABEL_FROM_RIGHT, vec3{200.0f, 100.0f, 0.0f});
        // The box is 824 units wide, so a label of 2,000 leaves nothing to wrap in.
        pLabels->AddLabel(2000, LABEL_FROM_LEFT, vec3{0.0f, 0.0f, 0.0f});
        pLabels->AddLabel(50, 2, vec3{0.0f, 0.0f, 0.0f});
        CMenusDouble* pMenus = m_world.Menus();
        // With button 2 at 944, button 3 at 90 and a half width of 50, the markup test expects 704
        // units of text for label 3.
        pMenus->m_navButtons[2].vPosition = vec3{944.0f, 688.0f, 0.0f};
        pMenus->m_navButtons[3].vPosition = vec3{90.0f, 688.0f, 0.0f};
        pMenus->m_fButtonHalfWidth = 50.0f;
        m_world.Bubble();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there may be no popup yet.
        if (m_pPopup)
        {
            EXPECT_EQ(m_pPopup->Unload(), RESULT_OK);
            delete m_pPopup;
        }
        TextsTest::TearDown();
        // Counted after both the popup and the base fixture have let go of what they hold; an
        // object still alive at this point was leaked by one of them.
        EXPECT_EQ(E()->m_iLiveObjects, 0);
    }

    void Show(const std::u16string& strText)
    {
        // Index -1 ties the text to no string table entry, so a text set here cannot be taken
        // again by ReloadText.
        m_pPopup->SetText(-1, strText.c_str());
        m_pPopup->LayoutPage(1);
    }
    std::u16string Page() const { return m_pPopup->m_szPage; }
    std::u16string Typed() const { return m_pPopup->m_szTyped; }
    // Frames until the state leaves the given one (at most 100).
    int FramesIn(INT iState)
    {
        int n = 0;
        // NAV_NONE lets time alone drive the state. The limit of 100 turns a state that does not
        // end into a wrong count instead of a hang.
        while (m_pPopup->m_nState == iState && n < 100)
        {
            m_pPopup->UpdateText(NAV_NONE, 0.0f);
            ++n;
        }
        return n;
    }
    void PressCtrl(bool bDown)
    {
        // The key message is posted and then removed without being dispatched. Taking it from the
        // queue is all that happens here to make the key count as held or released.
        PostMessageW(nullptr, bDown ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, 1);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    // Replaces the manager's table with the given texts, packed one after another with a
    // terminating zero each. "First#Second" and "Other" get the offsets 0 and 13 in a buffer of 19
    // units.
    void FillStrings(const std::vector<std::u16string>& texts)
    {
        CStringsManager* s = m_world.m_pStrings;
        size_t nUnits = 0;
        for (const auto& t : texts)
            nUnits += t.size() + 1;
        // The old arrays are released here with delete[] and their replacements come from new[],
        // so a second call can release them in the same way.
        delete[] s->m_pszText;
        delete[] s->m_pwOffsets;
        s->m_pszText = new WCHAR[nUnits];
        s->m_pwOffsets = new WORD[texts.size()];
        size_t nAt = 0;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            // Offsets count units, not bytes, and are held in a WORD, so a text must start below
            // unit 65,536.
            s->m_pwOffsets[i] = static_cast<WORD>(nAt);
            CopyString(s->m_pszText + nAt, nUnits - nAt, texts[i].c_str());
            nAt += texts[i].size() + 1;
        }
        s->m_nEntries = static_cast<INT>(texts.size());
    }

    CPopupText* m_pPopup = nullptr;
};

TEST_F(PopupTextTest, PagesFollowTheBreaksAndTheLastOneEndsTheText)
{
    m_pPopup->SetText(7, u"One#Two#Three");
    EXPECT_TRUE(m_pPopup->LayoutPage(1));
    EXPECT_EQ(Page(), u"One");
    // A page without a speaker is shown whole at once.
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SHOWN);
    EXPECT_EQ(Typed(), u"One");

    // A command that turns a page is used up and comes back as NAV_NONE. The caller gets NAV_NEXT
    // back once there is no page left, which is its sign that the text has ended.
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NEXT, 0.0f), NAV_NONE);
    EXPECT_EQ(Page(), u"Two");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NEXT_VALIDATE, 0.0f), NAV_NONE);
    EXPECT_EQ(Page(), u"Three");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NEXT, 0.0f), NAV_NEXT);
    EXPECT_EQ(Page(), u"");
    EXPECT_EQ(m_pPopup->m_pszNext, nullptr);
    EXPECT_EQ(m_pPopup->m_nStringIndex, -1);
    EXPECT_FALSE(m_pPopup->LayoutPage(1)); // nothing left to lay out
    // One click for each of the three commands, including the one that ended the text.
    EXPECT_EQ(m_world.Menus()->m_nClicks, 3);

    // One page without a break: the next command ends it at once.
    Show(u"Alone");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NEXT, 0.0f), NAV_NEXT);
}

TEST_F(PopupTextTest, PreviousGoesBackAPageAndStaysInsideTheText)
{
    Show(u"One#Two#Three");
    // On the first page there is nothing to go back to, so the command is handed back to the
    // caller and the page stays.
    EXPECT_EQ(m_pPopup->UpdateText(NAV_PREVIOUS, 0.0f), NAV_PREVIOUS);
    EXPECT_EQ(Page(), u"One");
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    ASSERT_EQ(Page(), u"Three");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_PREVIOUS, 0.0f), NAV_NONE);
    EXPECT_EQ(Page(), u"Two");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_PREVIOUS, 0.0f), NAV_NONE);
    EXPECT_EQ(Page(), u"One");

    // Empty pages at the start: going back from the second page finds the first one at the text's start.
    for (const std::u16string strText : {u"#One", u"##One"})
    {
        SCOPED_TRACE(std::string(strText.begin(), strText.end()));
        Show(strText);
        // "#One" has one empty page before the word and "##One" has two, so the number of steps
        // differs between the texts.
        while (Page() != u"One")
            ASSERT_EQ(m_pPopup->UpdateText(NAV_NEXT, 0.0f), NAV_NONE);
        EXPECT_EQ(m_pPopup->UpdateText(NAV_PREVIOUS, 0.0f), NAV_NONE);
        EXPECT_EQ(Page(), u"");
        // The page before "One" starts at unit 0 in "#One", but at unit 1 in "##One", where it is
        // the second of the two empty pages. Going back must find the nearest earlier page and not
        // jump to the start of the text.
        EXPECT_EQ(m_pPopup->m_pszPage, strText.size() == 4 ? m_pPopup->m_szSource : m_pPopup->m_szSource + 1);
    }
}

TEST_F(PopupTextTest, LineBreaksAndPagesLongerThanTheBoxWrap)
{
    Show(u"first|second");
    EXPECT_EQ(Page(), u"first\nsecond");

    // Twelve words of nine letters: eight fit on the 824 units of a line.
    std::u16string strLong;
    for (int i = 0; i < 12; ++i)
        strLong += std::u16string(i ? u" " : u"") + u"abcdefghi";
    Show(strLong);
    // The font double keeps the width it was last asked to wrap to, which shows the room the popup
    // worked out for the page.
    EXPECT_EQ(m_world.m_pFont->m_wLastWrapWidth, kFullWidth);
    const std::u16string strPage = Page();
    const size_t nBreak = strPage.find(u'\n');
    ASSERT_NE(nBreak, std::u16string::npos);
    // 824 units hold 82 glyphs. Eight words with seven spaces take 79, and a ninth word would need
    // 89, so the break falls at index 79.
    EXPECT_EQ(nBreak, 79u);
    // The line break takes the place of the space there, so wrapping leaves the length at 119
    // units. The typed count and the page length can therefore refer to the same text.
    EXPECT_EQ(strPage.size(), strLong.size());
    EXPECT_EQ(m_pPopup->m_nPageLength, strLong.size());

    // A text is held in 4,095 units.
    Show(std::u16string(5000, u'x'));
    // The 905 units beyond that are cut off.
    EXPECT_EQ(std::u16string(m_pPopup->m_szSource).size(), 4095u);
}

// Markup is a block between two backslashes at the start of a page, holding values separated by
// commas. An unclosed block runs to the end of the page, so "\Hi" leaves no text to show.
TEST_F(PopupTextTest, MarkupNamesTheSpeakerAndTheWrapWidth)
{
    const struct
    {
        const char16_t* pszText;
        // Markup counts labels from 1 and the popup from 0, with -1 for no speaker. With four
        // labels loaded, 0 and 5 are both out of range, and a value that is empty, too large or
        // followed by other characters also gives -1.
        INT iLabel;
        const char16_t* pszPage;
        // A label beside the text takes its own width from the line: 824 - 100 leaves 724.
        WORD wWrap;
    } cases[] = {
        {u"\\L=1\\Hello", 0, u"Hello", kFullWidth - 100},
        {u"\\L=2,S=voice.wav\\Hi", 1, u"Hi", kFullWidth - 100},
        {u"\\L=3\\Hi", 2, u"Hi", kFullWidth},     // the label leaves no room: the full width
        {u"\\L=4\\Hi", 3, u"Hi", 944 - 90 - 150}, // between the navigation buttons
        {u"\\L=0\\Hi", -1, u"Hi", kFullWidth},
        {u"\\L=5\\Hi", -1, u"Hi", kFullWidth},
        {u"\\L=1x\\Hi", -1, u"Hi", kFullWidth},
        {u"\\L=\\Hi", -1, u"Hi", kFullWidth},
        {u"\\L=99999999999\\Hi", -1, u"Hi", kFullWidth},
        {u"\\S=voice.wav\\Hi", -1, u"Hi", kFullWidth},
        {u"\\L=1", 0, u"", kFullWidth - 100}, // no closing mark: the block ends with its value
        {u"\\Hi", -1, u"", kFullWidth},
        {u"Hi \\L=1\\", -1, u"Hi \\L=1\\", kFullWidth}, // only a page's start holds markup
    };
    for (const auto& c : cases)
    {
        // Narrowing unit by unit is enough for the trace because the texts are plain ASCII.
        SCOPED_TRACE(std::string(c.pszText, c.pszText + GetWideStringLength(c.pszText)));
        Show(c.pszText);
        EXPECT_EQ(m_pPopup->m_nLabel, c.iLabel);
        EXPECT_EQ(Page(), c.pszPage);
        EXPECT_EQ(m_world.m_pFont->m_wLastWrapWidth, c.wWrap);
    }
}

TEST_F(PopupTextTest, SoundMarkComposesThePathOnlyWhenItFits)
{
    const std::u16string strData = m_world.p->m_szDataPath;
    Show(u"\\L=1,S=voice.wav\\Hi");
    EXPECT_EQ(std::u16string(m_world.p->m_szTempPath), strData + u"voice.wav");

    // A value of 260 units is skipped; one that fits the value but not the path leaves the path as it was.
    Show(u"\\S=" + std::u16string(260, u'a') + u"\\Hi");
    EXPECT_EQ(std::u16string(m_world.p->m_szTempPath), strData + u"voice.wav");
    // The folder and this value together make exactly MAX_PATH units, which leaves no room for the
    // terminating zero. This is the shortest value that must be refused.
    Show(u"\\S=" + std::u16string(MAX_PATH - strData.size(), u'b') + u"\\Hi");
    EXPECT_EQ(std::u16string(m_world.p->m_szTempPath), strData + u"voice.wav");
    // A refused sound value does not stop the rest of the page from being laid out.
    EXPECT_EQ(Page(), u"Hi");
}

TEST_F(PopupTextTest, SpeakerFadesInThenTheTextTypesInItsBubble)
{
    CBubbleDouble* pBubble = m_world.Bubble();
    CLabelsDouble* pLabels = m_world.Labels();
    Show(u"\\L=1\\Hello there");
    // The bubble is sized around the text with its arrow on the speaker's side and placed at the label.
    EXPECT_EQ(pBubble->m_nSized, 1);
    // Eleven glyphs of 10 units on a single line of 20.
    EXPECT_FLOAT_EQ(pBubble->m_vSize.x, 110.0f);
    EXPECT_FLOAT_EQ(pBubble->m_vSize.y, 20.0f);
    EXPECT_EQ(pBubble->m_bLeft, 1);
    EXPECT_FLOAT_EQ(pBubble->m_vPosition.x, -200.0f);
    EXPECT_FLOAT_EQ(pBubble->m_vPosition.y, 100.0f);

    // No speaker before: the (absent) previous speaker fades out first, then this one fades in.
    ASSERT_EQ(m_pPopup->m_nState, POPUP_SPEAKER_FADING_OUT);
    EXPECT_EQ(Typed(), u"");
    m_pPopup->RenderText();
    // Neither bubble nor text belongs to the new speaker's page while the previous speaker's turn
    // to fade lasts.
    EXPECT_TRUE(pBubble->m_vAlphas.empty());
    // About a tenth of the fade passes in each frame. The tolerance of one frame covers rounding
    // in the summed progress, which decides whether the last step already counts.
    EXPECT_NEAR(FramesIn(POPUP_SPEAKER_FADING_OUT), 10, 1);
    ASSERT_EQ(m_pPopup->m_nState, POPUP_SPEAKER_FADING_IN);
    EXPECT_EQ(m_pPopup->m_nPrevLabel, -1);
    for (int i = 0; i < 5; ++i)
        m_pPopup->UpdateText(NAV_NONE, 0.0f);
    m_pPopup->RenderBackground(0, 0, 0);
    ASSERT_EQ(pLabels->m_vShown.size(), 1u);
    EXPECT_EQ(pLabels->m_vShown[0].dwLabel, 0u);
    // Five frames of a tenth each bring the label half way in.
    EXPECT_NEAR(pLabels->m_vShown[0].fProgress, 0.5f, 0.001f);
    m_pPopup->RenderText();
    ASSERT_EQ(pBubble->m_vAlphas.size(), 1u);
    // The bubble's alpha follows the same progress: 0.5 * 255 is 127.5, cut to 127.
    EXPECT_NEAR(pBubble->m_vAlphas[0], 127, 1);
    // The text itself stays undrawn until the speaker is fully in and typing starts.
    EXPECT_TRUE(m_world.m_pFont->m_vDrawn.empty());
    EXPECT_NEAR(FramesIn(POPUP_SPEAKER_FADING_IN), 6, 1);

    // Typing: two units a frame.
    ASSERT_EQ(m_pPopup->m_nState, POPUP_TYPING);
    m_pPopup->UpdateText(NAV_NONE, 0.0f);
    // The count is taken after one typing frame, so the check covers the step between two frames
    // and does not rest on where typing began.
    const DWORD nFirst = m_pPopup->m_nTyped;
    m_pPopup->UpdateText(NAV_NONE, 0.0f);
    EXPECT_EQ(m_pPopup->m_nTyped, nFirst + 2);
    EXPECT_EQ(Typed(), std::u16string(u"Hello there").substr(0, nFirst + 2));
    FramesIn(POPUP_TYPING);
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SHOWN);
    EXPECT_EQ(Typed(), u"Hello there");

    // Shown: the label at its place, the bubble opaque, the text black at the label plus the centring offset.
    pLabels->m_vShown.clear();
    pBubble->m_vAlphas.clear();
    m_pPopup->RenderBackground(0, 0, 0);
    m_pPopup->RenderText();
    ASSERT_EQ(pLabels->m_vShown.size(), 1u);
    EXPECT_FLOAT_EQ(pLabels->m_vShown[0].fProgress, 1.0f);
    EXPECT_EQ(pBubble->m_vAlphas, std::vector<BYTE>{255});
    ASSERT_EQ(m_world.m_pFont->m_vDrawn.size(), 1u);
    const SDrawnText& drawn = m_world.m_pFont->m_vDrawn[0];
    EXPECT_EQ(drawn.strText, u"Hello there");
    // -200 + (1024 - 110) / 2 gives 257, the left edge of the text.
    EXPECT_FLOAT_EQ(drawn.vPosition.x, -200.0f + (1024.0f - 110.0f) / 2);
    // 100 + (768 - 20) / 2 gives 474.
    EXPECT_FLOAT_EQ(drawn.vPosition.y, 100.0f + (768.0f - 20.0f) / 2);
    // The position already contains the centring, so no flag may ask the font to centre again. A
    // page without a speaker does it the other way round, with x at 0 and flags set.
    EXPECT_EQ(drawn.dwFlags, 0u);
    EXPECT_EQ(drawn.dwColor, 0xFF000000u);
    EXPECT_FLOAT_EQ(drawn.fWidth, kCharWidth);
    EXPECT_FLOAT_EQ(drawn.fHeight, kCharHeight);
}

TEST_F(PopupTextTest, TextWithoutSpeakerIsCentredWhiteAtItsHeight)
{
    Show(u"Plain");
    // The height passed to UpdateText is kept until RenderText, which takes no position of its
    // own.
    m_pPopup->UpdateText(NAV_NONE, 150.0f);
    m_pPopup->RenderText();
    ASSERT_EQ(m_world.m_pFont->m_vDrawn.size(), 1u);
    const SDrawnText& drawn = m_world.m_pFont->m_vDrawn[0];
    EXPECT_FLOAT_EQ(drawn.vPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(drawn.vPosition.y, 150.0f);
    EXPECT_EQ(drawn.dwFlags, 12u);
    EXPECT_EQ(drawn.dwColor, 0xFFFFFFFFu);
    // Without a speaker there is no bubble, so the text is drawn white instead of black.
    EXPECT_TRUE(m_world.Bubble()->m_vAlphas.empty());
}

TEST_F(PopupTextTest, TheNextSpeakerTypesAtOnceOnItsSideAndFadesTheOldOneOutOnTheOther)
{
    Show(u"\\L=1\\Aaaaaaaaaa#\\L=1\\Bbbbbbbbbb#\\L=2\\Cccccccccc#Dddddddddd#\\L=1\\Eeeeeeeeee");
    m_pPopup->UpdateText(NAV_NEXT, 0.0f); // the whole of the first page
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    ASSERT_EQ(Page(), u"Bbbbbbbbbb");
    // The speaker is the same as on the page before, so both fades are skipped and typing starts
    // at once.
    EXPECT_EQ(m_pPopup->m_nState, POPUP_TYPING);

    // A page that is still typing needs two commands: the first shows it whole and the second
    // turns it.
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    ASSERT_EQ(Page(), u"Cccccccccc");
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SPEAKER_FADING_OUT);
    EXPECT_EQ(m_pPopup->m_nPrevLabel, 0);
    CLabelsDouble* pLabels = m_world.Labels();
    pLabels->m_vShown.clear();
    m_pPopup->RenderBackground(0, 0, 0);
    ASSERT_EQ(pLabels->m_vShown.size(), 1u);
    // The page already belongs to label 1, but the label drawn is still label 0, the one that is
    // leaving.
    EXPECT_EQ(pLabels->m_vShown[0].dwLabel, 0u);
    // The label leaving runs backwards: as the progress goes from 0 to 1, it is shown from 1 down
    // to 0.
    EXPECT_NEAR(pLabels->m_vShown[0].fProgress, 1.0f - m_pPopup->m_fProgress, 0.001f);
    // The bubble was already turned for the new speaker when the page was laid out, before that
    // speaker can be seen.
    EXPECT_EQ(m_world.Bubble()->m_bLeft, 0);

    // After a page without speaker, a speaker whose predecessor still fades fades straight in.
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    ASSERT_EQ(Page(), u"Dddddddddd");
    // The page without a speaker remembers label 1 as the one to fade out, although its own text
    // is shown at once.
    EXPECT_EQ(m_pPopup->m_nPrevLabel, 1);
    // One command is enough here, since a page without a speaker has no animation to cut short.
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    ASSERT_EQ(Page(), u"Eeeeeeeeee");
    // The fade-out state is left out because the speakerless page in between has taken over that
    // part.
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SPEAKER_FADING_IN);
}

TEST_F(PopupTextTest, NextWhileAnimatingShowsThePageWholeAndStays)
{
    Show(u"\\L=1\\Hello#World");
    ASSERT_NE(m_pPopup->m_nState, POPUP_SHOWN);
    // The command is used up by ending the animation, so the page does not turn and the caller is
    // told nothing.
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NEXT, 0.0f), NAV_NONE);
    EXPECT_EQ(Page(), u"Hello");
    EXPECT_EQ(Typed(), u"Hello");
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SHOWN);
    // Cutting the animation short leaves no previous speaker waiting to fade.
    EXPECT_EQ(m_pPopup->m_nPrevLabel, -1);
}

TEST_F(PopupTextTest, HoldingCtrlShowsEveryPageWhole)
{
    // The key goes down before the page is laid out, because the layout picks the state the page
    // starts in.
    PressCtrl(true);
    Show(u"\\L=1\\Hello#\\L=2\\World");
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SHOWN);
    EXPECT_EQ(Typed(), u"Hello");
    // With the key held the page is already whole, so a single command turns it despite its
    // speaker.
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    EXPECT_EQ(m_pPopup->m_nState, POPUP_SHOWN);
    EXPECT_EQ(Typed(), u"World");
    // Released again so that the key does not stay held for the tests that follow.
    PressCtrl(false);
}

TEST_F(PopupTextTest, CloseClearsAndOtherCommandsPassThrough)
{
    Show(u"One#Two");
    EXPECT_EQ(m_pPopup->UpdateText(NAV_NONE, 0.0f), NAV_NONE);
    // A command the popup has no use for goes back unchanged and makes no click.
    EXPECT_EQ(m_pPopup->UpdateText(12, 0.0f), 12);
    EXPECT_EQ(m_world.Menus()->m_nClicks, 0);
    EXPECT_EQ(m_pPopup->UpdateText(NAV_CLOSE, 0.0f), NAV_CLOSE);
    EXPECT_EQ(m_world.Menus()->m_nClicks, 1);
    EXPECT_EQ(Page(), u"");
    EXPECT_EQ(std::u16string(m_pPopup->m_szSource), u"");
    // With no page left, the popup is as empty as one whose text has run to its end.
    EXPECT_EQ(m_pPopup->m_pszPage, nullptr);
}

// The format is text from data and may ask for more than the call supplies. With two integers
// given, "%d %d %d" and "%s" are kept as written instead of reading arguments that are not there,
// and "%d stars" leaves the second integer unused.
TEST_F(PopupTextTest, FormatsFromDataTakeOnlyTheIntegersGiven)
{
    const struct
    {
        const char16_t* pszFormat;
        const char16_t* pszPlain;
        const char16_t* pszIndexed; // with the symbols of the lower-case letters upper-case
    } cases[] = {
        {u"%d of %d", u"3 of 7", u"3 OF 7"},
        {u"%d stars", u"3 stars", u"3 STARS"},
        {u"%d %d %d", u"%d %d %d", u"%D %D %D"},
        {u"%s", u"%s", u"-7"}, // an indexed placeholder is any unit after the mark
        {u"no mark", u"no mark", u"NO MARK"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszFormat, c.pszFormat + GetWideStringLength(c.pszFormat)));
        m_world.UseIndexedMode(false);
        m_pPopup->SetTextFormat(4, c.pszFormat, 3, 7);
        EXPECT_EQ(std::u16string(m_pPopup->m_szSource), c.pszPlain);
        EXPECT_EQ(m_pPopup->m_nStringIndex, 4);
        CStringsManager* s = m_world.m_pStrings;
        // Upper-case symbols make a text that went through the table differ from one that was
        // copied as it stands.
        for (int ch = 'a'; ch <= 'z'; ++ch)
            s->m_awSymbols[ch] = static_cast<WORD>(ch - 'a' + 'A');
        m_world.UseIndexedMode(true);
        // The "%s" row passes -7, so a negative number is covered as well.
        m_pPopup->SetTextFormat(4, c.pszFormat, c.pszFormat[1] == u's' ? -7 : 3, 7);
        EXPECT_EQ(std::u16string(m_pPopup->m_szSource), c.pszIndexed);
        // Puts each letter back to itself, so the next row starts from an unchanged table.
        for (int ch = 'a'; ch <= 'z'; ++ch)
            s->m_awSymbols[ch] = static_cast<WORD>(ch);
    }
    // A format with no argument given shows its percent signs as they are.
    m_world.UseIndexedMode(false);
    m_pPopup->SetTextFormat(4, u"100%%");
    EXPECT_EQ(std::u16string(m_pPopup->m_szSource), u"100%");
    // Here the placeholder has no argument, so the whole format is kept as written, including the
    // doubled sign that was reduced to one just above.
    m_pPopup->SetTextFormat(4, u"%d%%");
    EXPECT_EQ(std::u16string(m_pPopup->m_szSource), u"%d%%");
}

TEST_F(PopupTextTest, IndexedTextsAreDecodedBeforeTheMarkupIsRead)
{
    CStringsManager* s = m_world.m_pStrings;
    // Symbol 1 is the page break and 2 the speaker's letter in this table.
    s->m_awSymbols[1] = u'#';
    s->m_awSymbols[2] = u'L';
    m_world.UseIndexedMode(true);
    // Decoded, this reads "\L=2\A#B". Read before decoding, it would hold neither a speaker letter
    // nor a page break.
    const WCHAR text[] = {u'\\', 2, u'=', u'2', u'\\', u'A', 1, u'B', 0};
    Show(text);
    EXPECT_EQ(m_pPopup->m_nLabel, 1);
    EXPECT_EQ(Page(), u"A");
    // The page has a speaker and is still animating, so the first command completes it and the
    // second turns to "B".
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    m_pPopup->UpdateText(NAV_NEXT, 0.0f);
    EXPECT_EQ(Page(), u"B");
}

TEST_F(PopupTextTest, ReloadTakesTheTextAgainByItsIndex)
{
    FillStrings({u"First#Second", u"Other"});
    m_pPopup->SetText(0, u"Old text");
    m_pPopup->LayoutPage(1);
    // Without a file the text comes from the strings manager. Index 0 is looked up there, and the
    // old text given to SetText is dropped.
    m_pPopup->ReloadText(nullptr);
    EXPECT_EQ(Page(), u"First");
    EXPECT_EQ(m_pPopup->m_nStringIndex, 0);

    CStringsFile file(m_world.p);
    WCHAR fileText[] = u"From the file";
    WORD fileOffsets[] = {0};
    // The file borrows arrays that live on the stack.
    file.m_pszText = fileText;
    file.m_pwOffsets = fileOffsets;
    file.m_nEntries = 1;
    m_pPopup->ReloadText(&file);
    EXPECT_EQ(Page(), u"From the file");
    // The borrowed arrays are taken back before the file goes out of scope, as it must not release
    // memory it did not allocate.
    file.m_pszText = nullptr;
    file.m_pwOffsets = nullptr;
    file.m_nEntries = 0;

    // The table has two entries, so index 5 finds nothing and a fixed notice is shown in place of
    // the text.
    m_pPopup->SetText(5, u"x");
    m_pPopup->ReloadText(nullptr);
    EXPECT_EQ(Page(), u"MISSING STRING !!!");
    // Index -1 has no entry to return to, which gets a notice of its own.
    m_pPopup->SetText(-1, u"x");
    m_pPopup->ReloadText(nullptr);
    EXPECT_EQ(Page(), u"CAN'T HOT RELOAD THIS TEXT !!!");
}

TEST_F(PopupTextTest, BackdropIsTheBackgroundPictureOrTheDarkenedCopy)
{
    CBackgroundDouble background(m_world.p);
    m_world.m_pWorld->m_pBackground = &background;
    CScreenshot screenshot(m_world.p);
    ASSERT_EQ(screenshot.Load(0), RESULT_OK);
    E()->m_pView->m_iOrientation = 1;
    m_world.m_pWorld->m_pScreenshot = &screenshot;
    Show(u"Text");

    const struct
    {
        BYTE bScreenshot, bBlack, bBackground;
        // The darkened copy follows bScreenshot alone, while the other two flags decide what is
        // asked of the background. With neither of them set, the background is not called at all.
        size_t nCopies;
        const char* pszBackground;
    } cases[] = {
        {1, 0, 1, 1, "Render 0001"}, // no picture name: the copy shows under it
        {0, 0, 1, 0, "Render 0001"}, {1, 1, 0, 1, "Fade 255"}, {0, 1, 0, 0, "Fade 255"}, {1, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bScreenshot) + std::to_string(c.bBlack) + std::to_string(c.bBackground));
        background.m_vCalls.clear();
        // The engine's log keeps growing over the cases, so the difference is what counts.
        const size_t nBefore = E()->CountLog("Submit");
        m_pPopup->RenderBackground(c.bScreenshot, c.bBlack, c.bBackground);
        EXPECT_EQ(E()->CountLog("Submit") - nBefore, c.nCopies);
        if (c.pszBackground)
            EXPECT_EQ(background.m_vCalls, std::vector<std::string>{c.pszBackground});
        else
            EXPECT_TRUE(background.m_vCalls.empty());
    }
    // Both objects are locals of this test, so the world must drop its pointers before they go out
    // of scope.
    m_world.m_pWorld->m_pScreenshot = nullptr;
    m_world.m_pWorld->m_pBackground = nullptr;
    // Unloaded here because TearDown expects no live engine objects.
    screenshot.Unload();
}

TEST_F(PopupTextTest, DrawTextCallbackDrawsTheNodeTextWithTheMainFont)
{
    const vec3 vPosition{12.0f, 34.0f, 0.0f};
    const float scale[2] = {8.0f, 16.0f};
    WCHAR text[] = u"Node";
    DrawTextCallback(&vPosition, 0xFF102030, scale, 5, text, m_world.m_pWorld.get());
    // A null text draws nothing, so one entry is expected from the two calls.
    DrawTextCallback(&vPosition, 0xFF102030, scale, 5, nullptr, m_world.m_pWorld.get());
    ASSERT_EQ(m_world.m_pFont->m_vDrawn.size(), 1u);
    const SDrawnText& drawn = m_world.m_pFont->m_vDrawn[0];
    EXPECT_EQ(drawn.strText, u"Node");
    EXPECT_FLOAT_EQ(drawn.vPosition.x, 12.0f);
    EXPECT_FLOAT_EQ(drawn.vPosition.y, 34.0f);
    EXPECT_EQ(drawn.dwFlags, 5u);
    EXPECT_EQ(drawn.dwColor, 0xFF102030u);
    EXPECT_FLOAT_EQ(drawn.fWidth, 8.0f);
    EXPECT_FLOAT_EQ(drawn.fHeight, 16.0f);
}
} // namespace
} // namespace texts_test
