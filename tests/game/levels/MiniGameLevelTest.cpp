// What the four mini-games share: the SOLVE and SKIP charges, the leave texts and the end of a solved stage.
#include <gtest/gtest.h>

#include <vector>

#include "game/FlowWorld.h"
#include "engine/core/Text.h"
#include "engine/services/QuarnelFont.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/ScreenState.h"
#include "game/hud/Particules.h"
#include "game/levels/MiniGameLevel.h"
#include "game/scene/SceneFixture.h"

namespace
{
// A mini-game of two stages whose popup queue and game end are recorded.
class CTestMiniGame : public CMiniGameLevel
{
public:
    // Both stages start with string index -1 in their two texts, so a test sets an index of its
    // own where it wants a text. The stage count is taken from the vector, which keeps it in step
    // with what GetStage accepts.
    CTestMiniGame(SSharedInfos* pInfos, WORD wIndex) : CMiniGameLevel(pInfos, wIndex), m_stages(2)
    {
        for (SStageBase& stage : m_stages)
        {
            stage.leaveText = {-1, 0, 0, 0};
            stage.leaveWaitingText = {-1, 0, 0, 0};
        }
        m_dwStageCount = static_cast<DWORD>(m_stages.size());
    }
    // Hands out a pointer into m_stages, which stays valid only while the vector isn't resized. An
    // index past the end, here 2 or more, gives null.
    SStageBase* GetStage(DWORD dwStage) override { return dwStage < m_stages.size() ? &m_stages[dwStage] : nullptr; }
    // The record is written whether or not the text is forwarded, so m_vPushed counts the pushes
    // even while the level's real queue stays empty.
    void PushPopupText(INT iStringIndex) override
    {
        m_vPushed.push_back(iStringIndex);
        if (m_bQueue)
            CMiniGameLevel::PushPopupText(iStringIndex);
    }
    // The base version isn't called, so a test can go on using the level after the game's end and
    // see whether it was asked for twice.
    void CompleteGame() override { ++m_nCompleted; }

    std::vector<SStageBase> m_stages;
    std::vector<INT> m_vPushed;
    int m_nCompleted = 0;
    // Pushed texts also go to the level's own queue.
    bool m_bQueue = false;
};

struct SBurst
{
    vec3 vAt;
    DWORD dwTexture, dwFirstPart, dwCurve;
    FLOAT fLife;
    DWORD dwColor;
};

class CBurstParticules : public CParticules
{
public:
    using CParticules::CParticules;
    HRESULT ExplodeAround(const vec3* pAt, DWORD dwTexture, DWORD dwFirstPart, DWORD dwCurve, FLOAT fLife,
                          DWORD dwColor, const FLOAT*) override
    {
        // The position is copied out of pAt, so the record doesn't depend on the caller's vector
        // outliving the call.
        m_vBursts.push_back({*pAt, dwTexture, dwFirstPart, dwCurve, fLife, dwColor});
        return 0;
    }
    std::vector<SBurst> m_vBursts;
};

class CButtonsMenus : public CMenus
{
public:
    using CMenus::CMenus;
    // Counts the request and reports success without loading a picture, so the test needs no
    // renderer or texture data.
    HRESULT LoadGamesButtonsTexture() override
    {
        ++m_nGamesTextureLoads;
        return 0;
    }
    int m_nGamesTextureLoads = 0;
};

class MiniGameLevelTest : public ::testing::Test
{
protected:
    MiniGameLevelTest() : m_level(m_world.Infos(), 1), m_other(m_world.Infos(), 0), m_last(m_world.Infos(), 2)
    {
        // The list follows the indices the levels were built with (0, 1, 2), and the 1 makes
        // m_level the current one. With three levels, 2 is the last valid next level and 3 equals
        // the count.
        m_world.UseLevels({&m_other, &m_level, &m_last}, 1);
    }

    // Declared before the levels because they take its Infos() when built. Members are destroyed
    // in reverse order, so the levels also go before the world.
    CFlowWorld m_world;
    CTestMiniGame m_level, m_other, m_last;
};
} // namespace

TEST_F(MiniGameLevelTest, ChargesRunOutOnceAndShowTheirChargedButtonsWithABurst)
{
    CBurstParticules* pParticules = m_world.Own(&m_world.m_pParticules, new CBurstParticules(m_world.Infos()));
    m_world.Data()->m_byButtonParticleIndex = 2;
    // Each update takes one frame off. SOLVE goes 2.5, 1.5, 0.5 and would then fall to -0.5, so it
    // covers the clamp to 0. SKIP goes 4, 3, 2, 1, 0 and lands on 0 exactly.
    m_world.Data()->m_fSolveCharge = 2.5f;
    m_world.Data()->m_fSkipCharge = 4.0f;
    BYTE abButtons[6] = {1, 0, 0, 1, 0, 1};

    m_level.UpdateCharges(abButtons);
    m_level.UpdateCharges(abButtons);
    EXPECT_FLOAT_EQ(0.5f, m_world.Data()->m_fSolveCharge);
    EXPECT_EQ(0, abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_TRUE(pParticules->m_vBursts.empty());

    // The third update empties SOLVE and leaves SKIP at 1, so just one of the two may show as
    // charged and just one burst may exist.
    m_level.UpdateCharges(abButtons);
    EXPECT_EQ(0.0f, m_world.Data()->m_fSolveCharge);
    EXPECT_EQ(1, abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(0, abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    EXPECT_EQ(1, abButtons[MINIGAME_BUTTON_SKIP_CHARGING]);
    ASSERT_EQ(1u, pParticules->m_vBursts.size());

    // SKIP reaches exactly 0 at the fourth frame; an empty charge stays quiet afterwards.
    for (int i = 0; i < 3; ++i)
        m_level.UpdateCharges(abButtons);
    EXPECT_EQ(1, abButtons[MINIGAME_BUTTON_SKIP]);
    EXPECT_EQ(0, abButtons[MINIGAME_BUTTON_SKIP_CHARGING]);
    // Updates four to six ran in the loop and only the fourth may add a burst. This has to be an
    // ASSERT, since the checks below index both bursts.
    ASSERT_EQ(2u, pParticules->m_vBursts.size());

    // SOLVE ran out a frame before SKIP, so its burst comes first: y is 591.36 for SOLVE and
    // 683.52 for SKIP, both at x 972.8.
    const FLOAT afY[] = {0.77f * 768, 0.89f * 768};
    for (size_t i = 0; i < 2; ++i)
    {
        const SBurst& burst = pParticules->m_vBursts[i];
        EXPECT_FLOAT_EQ(0.95f * 1024, burst.vAt.x);
        EXPECT_FLOAT_EQ(afY[i], burst.vAt.y);
        EXPECT_EQ(1u, burst.dwTexture);
        EXPECT_EQ(6u, burst.dwFirstPart);
        EXPECT_EQ(3u, burst.dwCurve);
        EXPECT_FLOAT_EQ(2.0f, burst.fLife);
        EXPECT_EQ(0xFFFFFFFFu, burst.dwColor);
    }
}

TEST_F(MiniGameLevelTest, StartingTheChargesFillsBothAndReadiesTheButtonsPicture)
{
    CButtonsMenus* pMenus = m_world.Own(&m_world.m_pMenus, new CButtonsMenus(m_world.Infos()));
    // The two lengths differ so that a charge filled from the other one's length would show.
    m_world.Data()->m_fSolveChargeFrames = 1800.0f;
    m_world.Data()->m_fSkipChargeFrames = 5400.0f;
    m_level.StartCharges();
    EXPECT_EQ(1800.0f, m_world.Data()->m_fSolveCharge);
    EXPECT_EQ(5400.0f, m_world.Data()->m_fSkipCharge);
    EXPECT_EQ(1, pMenus->m_nGamesTextureLoads);
}

TEST_F(MiniGameLevelTest, LeavingQueuesTheLeaveTextByItsRepeatByteAndHandsOnTheWaitingText)
{
    SStageBase& stage = m_level.m_stages[0];
    // The second value is the repeat byte. At 0 the text is queued on the first leave and not on
    // the second, so two leaves give a single 40.
    stage.leaveText = {40, 0, 0, 0};
    stage.leaveWaitingText = {41, 0, 0, 0};
    m_level.OnLeave();
    m_level.OnLeave();
    EXPECT_EQ(std::vector<INT>{40}, m_level.m_vPushed);
    EXPECT_EQ(41, m_world.m_iWaitingStringId);

    // Assigning the whole record also clears its done mark, so the new text starts fresh. With the
    // repeat byte at 1 both leaves queue 42.
    stage.leaveText = {42, 1, 0, 0};
    m_level.OnLeave();
    m_level.OnLeave();
    EXPECT_EQ((std::vector<INT>{40, 42, 42}), m_level.m_vPushed);
    // A repeated text is never marked done, which is what lets the next leave queue it again.
    EXPECT_EQ(0, stage.leaveText.bDone);

    // A completed stage leaves silently.
    m_level.m_bStageCompleted = 1;
    // Clears the 41 left from before, so a waiting text handed on by the completed stage would be
    // noticed. The leave text still has its repeat byte set, so the completed flag alone keeps it
    // from being queued.
    m_world.m_iWaitingStringId = -1;
    m_level.OnLeave();
    EXPECT_EQ(3u, m_level.m_vPushed.size());
    EXPECT_EQ(-1, m_world.m_iWaitingStringId);
}

namespace
{
// The outcomes of one try at ending a stage. For Held, EndSolvedStage returns false and changes
// nothing the test looks at; for the others it returns true.
enum class EEnd
{
    Held,
    Bonus,
    Level,
    GameEnd,
    Stage,
    Arrows
};

struct SEndCase
{
    const char* pszName;
    BYTE bSolved;
    INT iNextStage, iNextLevel;
    EEnd expected;
    // Puts the world or level into the state the row needs before the try; null keeps them as
    // built.
    void (*pfArrange)(CFlowWorld&, CTestMiniGame&);
};

// The held rows after the first each add one obstacle to a solved stage that would otherwise
// request level 2. The later rows fix the precedence: bonus mode wins over both next fields, and a
// next level wins over a next stage, as in "next level", where stage 1 is given too but level 2 is
// requested.
const SEndCase kEndCases[] = {
    {"unsolved", 0, -1, 2, EEnd::Held, nullptr},
    {"timed out", 1, -1, 2, EEnd::Held, [](CFlowWorld&, CTestMiniGame& l) { l.m_bTimeOver = 1; }},
    {"level busy", 1, -1, 2, EEnd::Held, [](CFlowWorld& w, CTestMiniGame&) { w.m_iLevelBusy = 1; }},
    {"tooltip busy", 1, -1, 2, EEnd::Held, [](CFlowWorld& w, CTestMiniGame&) { w.m_iTooltipBusy = 3; }},
    {"solution shown", 1, -1, 2, EEnd::Held, [](CFlowWorld& w, CTestMiniGame&) { w.m_iScreenState = 34; }},
    {"solution pending", 1, -1, 2, EEnd::Held, [](CFlowWorld& w, CTestMiniGame&) { w.m_iPendingScreenState = 34; }},
    {"already requested", 1, -1, 2, EEnd::Held, [](CFlowWorld& w, CTestMiniGame&) { w.m_iRequestedLevel = 0; }},
    {"bonus replay", 1, 1, 2, EEnd::Bonus, [](CFlowWorld& w, CTestMiniGame&) { w.Data()->m_iMode = 2; }},
    {"next level", 1, 1, 2, EEnd::Level, nullptr},
    {"level count ends the game", 1, 1, 3, EEnd::GameEnd, nullptr},
    {"next stage", 1, 1, -1, EEnd::Stage, nullptr},
    {"neither: arrows", 1, -1, -1, EEnd::Arrows, nullptr},
};
} // namespace

TEST_F(MiniGameLevelTest, SolvedStageEndsByTheTableOfItsNextFields)
{
    for (const SEndCase& test : kEndCases)
    {
        SCOPED_TRACE(test.pszName);
        // Each row gets its own world and levels, because a request, a mode or a queued text left
        // by one row would change the next.
        CFlowWorld world;
        CTestMiniGame level(world.Infos(), 1), other(world.Infos(), 0), last(world.Infos(), 2);
        world.UseLevels({&other, &level, &last}, 1);
        level.m_stages[0].leaveText = {7, 1, 0, 0};
        if (test.pfArrange)
            test.pfArrange(world, level);
        // Read after pfArrange, so the rows that set a request or a pending screen themselves
        // expect to find that same value afterwards.
        const INT iRequestedBefore = world.m_iRequestedLevel;
        const INT iPendingBefore = world.m_iPendingScreenState;

        const bool bEnded = level.EndSolvedStage(test.bSolved, test.iNextStage, test.iNextLevel);
        EXPECT_EQ(test.expected != EEnd::Held, bEnded);
        EXPECT_EQ(test.expected == EEnd::Bonus ? eScreenMoreBonusLoad : iPendingBefore, world.m_iPendingScreenState);
        // One call is enough to end the game here because m_bQueue is off: the leave text is
        // recorded but never waits in the level's queue.
        EXPECT_EQ(test.expected == EEnd::GameEnd ? 1 : 0, level.m_nCompleted);
        EXPECT_EQ(test.expected == EEnd::Arrows ? MINIGAME_MODE_ARROWS : LEVEL_MODE_NONE, level.m_iMode);
        // A next stage is requested as the level's own index, 1, together with the stage number.
        const INT iLevel = test.expected == EEnd::Level ? 2 : test.expected == EEnd::Stage ? 1 : iRequestedBefore;
        EXPECT_EQ(iLevel, world.m_iRequestedLevel);
        EXPECT_EQ(test.expected == EEnd::Stage ? 1 : -1, world.m_iRequestedStage);
        // A request or the game's end leaves the stage, and nothing else does.
        const bool bLeft =
            test.expected == EEnd::Level || test.expected == EEnd::Stage || test.expected == EEnd::GameEnd;
        EXPECT_EQ(bLeft ? 1u : 0u, level.m_vPushed.size());
    }
}

TEST_F(MiniGameLevelTest, ASolvedStageAsksForTheNextLevelOnlyOnce)
{
    m_level.m_stages[0].leaveText = {7, 1, 0, 0};
    EXPECT_TRUE(m_level.EndSolvedStage(1, -1, 2));
    // The first call's request for level 2 holds this one back. The text repeats, so a second
    // leave would have shown as another 7.
    EXPECT_FALSE(m_level.EndSolvedStage(1, -1, 2));
    EXPECT_EQ(std::vector<INT>{7}, m_level.m_vPushed);
    EXPECT_EQ(2, m_world.m_iRequestedLevel);
}

// A stage that ends the game queues its leave text once however often the stage's end is tried, and the game ends
// only once the text has left the queue (the world takes it for the in-game text, whose screen runs no level
// update: the game ends at the play's first update after it was read, pause or none).
TEST_F(MiniGameLevelTest, TheLastStagesLeaveTextIsQueuedOnceAndTheGameEndsOnceItLeftTheQueue)
{
    for (BYTE bRepeat : {0, 1})
    {
        SCOPED_TRACE(bRepeat ? "a repeated text" : "a text shown once");
        CFlowWorld world;
        CTestMiniGame level(world.Infos(), 1), other(world.Infos(), 0), last(world.Infos(), 2);
        world.UseLevels({&other, &level, &last}, 1);
        // The game's end waits on the level's real queue, so the pushed text has to reach it.
        level.m_bQueue = true;
        level.m_stages[0].leaveText = {7, bRepeat, 0, 0};
        // The first try queues 7; the other two find it still waiting and neither queue it again
        // nor end the game.
        for (int i = 0; i < 3; ++i)
            level.EndSolvedStage(1, -1, 3);
        EXPECT_EQ(std::vector<INT>{7}, level.m_vPushed);
        EXPECT_EQ(0, level.m_nCompleted);
        EXPECT_EQ(7, level.GetPopupText());
        level.PopPopupText(); // the world shows it
        // With the queue empty this try ends the game, and it must not queue the text again even
        // when the text repeats.
        level.EndSolvedStage(1, -1, 3);
        EXPECT_EQ(1, level.m_nCompleted);
        EXPECT_EQ(std::vector<INT>{7}, level.m_vPushed);
    }
}

namespace
{
// Every glyph one character width wide; records what it draws.
class CRecordingFont : public CQuarnelFont
{
public:
    using CQuarnelFont::CQuarnelFont;
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3*, DWORD, DWORD, float, float, const float*, const void*,
                   DWORD) override
    {
        // Stores a copy of the characters, so the page buffer can be rewritten for the next draw
        // without changing the record.
        m_vTexts.push_back(pszText);
        return pOut;
    }
    std::vector<std::u16string> m_vTexts;

protected:
    float GlyphAdvance(DWORD) const override { return 1.0f; }
};
} // namespace

TEST_F(MiniGameLevelTest, TheTutorialMarkerBreaksTheLineWithAHintRewardAndEndsTheTextWithout)
{
    CRecordingFont* pFont = new CRecordingFont(m_world.Infos());
    m_world.m_pFont = pFont;
    CPopupText* pText = m_world.Own(&m_world.m_pTutorialText, new CPopupText(m_world.Infos()));
    pText->m_szPage = new WCHAR[POPUP_TEXT_UNITS]();
    CopyString(pText->m_szPage, POPUP_TEXT_UNITS, u"Put it back.^Win 2 hints^(of 5).");
    m_level.RenderMarkedTutorialText(true);
    // The second call still needs the first marker to know where to stop, so the call before it
    // must have left m_szPage as it was.
    m_level.RenderMarkedTutorialText(false);
    EXPECT_EQ((std::vector<std::u16string>{u"Put it back.\nWin 2 hints\n(of 5).", u"Put it back."}), pFont->m_vTexts);
}

// The first page's text is laid out with the marker already a line break (or the end of the text), so its lines
// break between the two sentences and not among the words of the second, as they did where the marker was taken
// for a letter: "Libérez-le pour gagner 2 / indices".
TEST_F(MiniGameLevelTest, TheFirstTutorialPageIsWrappedWithItsMarkerAlreadyALineBreakOrTheEnd)
{
    constexpr INT kPage = 31;
    CRecordingFont* pFont = new CRecordingFont(m_world.Infos());
    m_world.m_pFont = pFont;
    m_world.m_pStringsManager = scenetest::MakeStrings(
        m_world.Infos(), {u"", u"Faites glisser les blocs pour libérer le bloc doré.^Libérez-le pour gagner %d "
                               u"indices (vous pouvez en garder %d)."});
    // The id for page 31 is read four places further on, at 35. It names string 1, since string 0
    // is the empty one.
    m_world.Data()->m_dwTutorialTextIds[kPage + 4] = 1;
    // 1024 - 200 leaves the 824 units of a line; at 8 units a character that is 103 characters.
    m_world.m_wPopupTextBorder = 200;
    CHint* pHint = m_world.Own(&m_world.m_pHint, new CHint(m_world.Infos()));
    pHint->m_wMaxHints = 9;
    CPopupText* pText = m_world.Own(&m_world.m_pTutorialText, new CPopupText(m_world.Infos()));
    // 103 characters on a line of 824 units; the popup's buffers without its text node (no renderer here).
    pText->m_szSource = new WCHAR[POPUP_TEXT_UNITS]();
    pText->m_szPage = new WCHAR[POPUP_TEXT_UNITS]();
    pText->m_szTyped = new WCHAR[POPUP_TEXT_UNITS]();
    pText->m_fCharWidth = 8.0f;
    pText->m_fCharHeight = 16.0f;
    // The sentences take 51 and 59 characters, so each fits a line of 103. With the marker counted
    // as a letter they would make 111 and break before "garder".
    const struct
    {
        WORD wReward;
        const char16_t* pszDrawn;
    } cases[] = {
        {2, u"Faites glisser les blocs pour libérer le bloc doré.\nLibérez-le pour gagner 2 indices (vous pouvez en "
            u"garder 9)."},
        {0, u"Faites glisser les blocs pour libérer le bloc doré."},
    };
    for (const auto& c : cases)
    {
        // Each case expects exactly one drawn text, so the one from the case before has to go.
        pFont->m_vTexts.clear();
        // Fills the page that the next call draws, so it comes first. Both calls must agree on
        // whether there is a reward: 2 turns the marker into a line break, 0 ends the text there.
        m_level.ShowRewardPage(kPage, c.wReward);
        m_level.RenderMarkedTutorialText(c.wReward != 0);
        EXPECT_EQ(std::vector<std::u16string>{c.pszDrawn}, pFont->m_vTexts) << c.wReward;
    }
}
