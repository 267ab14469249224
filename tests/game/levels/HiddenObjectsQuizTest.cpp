// The quiz mode: where the answers stand by their number, choosing and confirming, the reaction's order, a
// stage without a question, and long texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Random.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/levels/HiddenObjectsFixture.h"
#include "game/scene/StageAction.h"
#include "support/BufferStream.h"

using namespace hidden_test;

namespace
{
constexpr DWORD C = OBJECT_CLICKABLE;

// Every glyph one character width wide.
class CFixedFont : public CQuarnelFont
{
public:
    using CQuarnelFont::CQuarnelFont;

protected:
    float GlyphAdvance(DWORD) const override { return 1.0f; }
};

// The navigation of the menus as the test scripts it; "click" for each click sound.
class CNavMenus : public CMenus
{
public:
    CNavMenus(SSharedInfos* p, scenetest::Log* pLog) : CMenus(p), m_pLog(pLog) {}
    void HideNavButtons() override {}
    void ShowNavButtons(BYTE bPrevious, BYTE bNext, BYTE bClose) override
    {
        m_pLog->push_back("nav " + std::to_string(bPrevious) + std::to_string(bNext) + std::to_string(bClose));
    }
    void UpdateNavButtons() override {}
    void RenderNavButtons() override {}
    INT PickNavButton() override { return m_iPick; }
    void PlayClickSound() override { m_pLog->push_back("click"); }
    void RenderBacking(FLOAT fX, FLOAT fY, FLOAT fTextWidth, FLOAT fTextHeight, FLOAT, BYTE) override
    {
        m_vBackings.push_back({fX, fY, fTextWidth, fTextHeight});
    }
    std::vector<std::vector<FLOAT>> m_vBackings;

    scenetest::Log* m_pLog;
    INT m_iPick = NAV_NONE;
};

// A quiz stage whose answers with a text are those of the list (text 1 + index), each leading to level 1 + index.
SHiddenObjectsStageFile QuizStage(const std::vector<DWORD>& present)
{
    SHiddenObjectsStageFile stage = HiddenStage(HIDDEN_MODE_QUIZ);
    stage.quiz.iQuestion = 0;
    for (DWORD a : present)
    {
        stage.quiz.answers[a].iText = INT(1 + a);
        stage.quiz.answers[a].second.iNextLevel = INT(1 + a);
    }
    return stage;
}

class HiddenObjectsQuizTest : public ::testing::Test
{
protected:
    HiddenObjectsQuizTest()
    {
        h.w.m_pWorld->m_pFont = &m_font;
        h.w.m_pWorld->m_fGameFontWidth = 10.0f;
        h.w.m_pWorld->m_fGameFontHeight = 20.0f;
        h.w.m_pWorld->m_pMenus = &m_menus;
        h.w.m_pData->m_dwHighlightColor = 0xFFFF9600;
    }
    ~HiddenObjectsQuizTest() override
    {
        h.w.m_pWorld->m_pFont = nullptr;
        h.w.m_pWorld->m_pMenus = nullptr;
    }

    CHiddenObjectsLevel* Make(const SHiddenObjectsStageFile& stage, DWORD dwLevels = 5)
    {
        CHiddenObjectsLevel* pLevel =
            h.MakeLevel({Placed(OBJECT_KIND_HIDDEN, 1, {0, 0, 40, 40})}, SLevelBaseFile{{}, {}, {SStageBaseFile{}}},
                        SHiddenObjectsFile{{stage}, {}, 0, 0, {}}, dwLevels);
        pLevel->EndMode(1, -1, -1);
        return pLevel;
    }
    // One frame of the quiz with the left button released at a point (or not released).
    HRESULT Frame(FLOAT fX, FLOAT fY, bool bReleased)
    {
        h.w.m_p->m_fMouseX = fX;
        h.w.m_p->m_fMouseY = fY;
        h.w.m_p->m_bMouseReleased[0] = bReleased ? 1 : 0;
        return h.m_pLevel->RenderQuiz();
    }

    CHiddenWorld h;
    CFixedFont m_font{h.w.m_p};
    CNavMenus m_menus{h.w.m_p, &h.w.m_log};
};
} // namespace

TEST_F(HiddenObjectsQuizTest, AnswersStandInFixedSlotsByTheirNumber)
{
    struct SCase
    {
        std::vector<DWORD> present;
        std::vector<DWORD> slots; // the slots the present answers take, in any order
    } cases[] = {
        {{2}, {2}},
        {{0}, {2}},
        {{0, 3}, {1, 3}},
        {{1, 2}, {1, 3}},
        {{0, 1, 2}, {1, 2, 3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const SCase& c : cases)
        for (DWORD dwSeed : {1u, 2u, 3u, 77u, 5489u})
        {
            CHiddenWorld world;
            InitRandom(world.w.m_p, dwSeed);
            CHiddenObjectsLevel* pLevel = world.MakeLevel({Placed(OBJECT_KIND_HIDDEN, 1, {0, 0, 40, 40})},
                                                          SLevelBaseFile{{}, {}, {SStageBaseFile{}}},
                                                          SHiddenObjectsFile{{QuizStage(c.present)}, {}, 0, 0, {}}, 5);
            pLevel->EndMode(1, -1, -1);
            ASSERT_EQ(HIDDEN_MODE_QUIZ, pLevel->m_iMode);
            std::vector<BYTE> all(pLevel->m_abyQuizSlots, pLevel->m_abyQuizSlots + QUIZ_ANSWERS);
            std::sort(all.begin(), all.end());
            EXPECT_EQ((std::vector<BYTE>{0, 1, 2, 3}), all);
            std::vector<DWORD> taken;
            for (DWORD k = 0; k < QUIZ_ANSWERS; ++k)
                if (std::find(c.present.begin(), c.present.end(), pLevel->m_abyQuizSlots[k]) != c.present.end())
                    taken.push_back(k);
            EXPECT_EQ(c.slots, taken) << c.present.size() << " answers, seed " << dwSeed;
            EXPECT_EQ(QUIZ_NO_ANSWER, pLevel->m_byQuizAnswer);
        }
}

TEST_F(HiddenObjectsQuizTest, ReleaseOnAnAnswerChoosesItAndNextAppliesTheLastChoice)
{
    CHiddenObjectsLevel* pLevel = Make(QuizStage({0, 3}));
    h.ClearLog();
    // One column: slots 1 and 3 at 0.40625 and 0.71875 of the height, centred on the screen.
    const BYTE bySecond = pLevel->m_abyQuizSlots[1], byFourth = pLevel->m_abyQuizSlots[3];
    m_menus.m_iPick = NAV_NEXT; // only asked once an answer is chosen
    EXPECT_LT(Frame(512, 312, false), 0);
    EXPECT_LT(Frame(512, 100, true), 0); // on no answer
    EXPECT_EQ(QUIZ_NO_ANSWER, pLevel->m_byQuizAnswer);
    m_menus.m_iPick = NAV_NONE;
    EXPECT_EQ(0, Frame(512, 312, true));
    EXPECT_EQ(bySecond, pLevel->m_byQuizAnswer);
    EXPECT_EQ(0, Frame(512, 552, true));
    EXPECT_EQ(byFourth, pLevel->m_byQuizAnswer);
    EXPECT_EQ((std::vector<std::string>{"click", "nav 010", "click"}), h.Lines(""));
    EXPECT_TRUE(h.Lines("request").empty());

    h.ClearLog();
    m_menus.m_iPick = NAV_PREVIOUS; // Backspace confirms as well
    EXPECT_EQ(0, Frame(0, 0, false));
    EXPECT_EQ((std::vector<std::string>{"nav 010", "click", "request level " + std::to_string(1 + byFourth)}),
              h.Lines(""));
}

TEST_F(HiddenObjectsQuizTest, AnswerAppliesItsReactionInOrder)
{
    // Object 0 shown then hidden by the answer, tooltip 0's slot toggled.
    SHiddenObjectsStageFile stage = QuizStage({1});
    SQuizAnswerFile& answer = stage.quiz.answers[1];
    answer.bOwnReaction = 1;
    answer.first.iPopup = 11;
    answer.first.toggle = {MakeTooltipLink(0, 0)};
    answer.first.show = {MakeObjectRef(false, 0, 0)};
    answer.first.hide = {MakeObjectRef(false, 0, 0)};
    answer.first.iNextStage = -1;
    answer.first.iNextLevel = -1;
    answer.first.wSound = 4;
    answer.second.iNextLevel = 3; // not the reaction this answer uses
    h.w.AddSounds(8);
    CHiddenObjectsLevel* pLevel = Make(stage);
    auto* pTooltip = new scenetest::CTestZoneTooltip(h.w.m_p, 0, &h.w.m_log);
    SElementDefinition definition;
    definition.objects = {scenetest::Object(TOOLTIP_KIND_ZONE, 0, 0)};
    STooltipZoneFile file;
    file.links = {{{0, 0, 0}, -1}};
    fixtures::CBufferStream stream(scenetest::Bytes(
        [&](CStream* s) { return WriteElementDefinition(s, definition) && WriteTooltipZone(s, file); }));
    ASSERT_EQ(RESULT_OK, pTooltip->Init());
    ASSERT_EQ(RESULT_OK, pTooltip->ReadTooltipFile(&stream));
    h.w.SetTooltips({pTooltip});
    pLevel->m_pObjects[0].dwFlags = C;
    h.ClearLog();

    EXPECT_LT(pLevel->ApplyAnswer(), 0); // nothing chosen yet
    pLevel->m_byQuizAnswer = 1;
    EXPECT_EQ(0, pLevel->ApplyAnswer());
    EXPECT_EQ(11, pLevel->GetPopupText());
    EXPECT_EQ(C, pLevel->m_pObjects[0].dwFlags); // shown, then hidden
    EXPECT_TRUE(pTooltip->m_pObjects[0].dwFlags & OBJECT_DONE);
    EXPECT_EQ((std::vector<std::string>{"check tooltip 0", "play 4"}), h.Lines(""));
    // Neither a stage nor a level (a refusal): the quiz stays, and the answer's mark goes.
    EXPECT_EQ(HIDDEN_MODE_QUIZ, pLevel->m_iMode);
    EXPECT_EQ(QUIZ_NO_ANSWER, pLevel->m_byQuizAnswer);
}

// Each answer shown stands on a backing around its text, centred where the text is; the star of the scene is not
// drawn while the quiz takes every click.
TEST_F(HiddenObjectsQuizTest, AnswersStandOnBackingsAndTheStarWaits)
{
    CHiddenObjectsLevel* pLevel = Make(QuizStage({0, 3}));
    C3DObject* pStar = h.w.m_pEngine->CreateObject(0x28010, 0x20C29);
    ASSERT_NE(pStar, nullptr);
    ASSERT_EQ(RESULT_OK, pStar->Create(1, 4, 4));
    h.w.m_pStars->m_pStarObject = pStar;
    pLevel->m_pStars = new SStarRecord[2]();
    pLevel->m_wStarCount = 2;
    pLevel->m_wCurrentStar = 0;
    pLevel->m_pStars[0] = {{20.0f, 20.0f, 0.0f}, OBJECT_VISIBLE | C, 1.0f};

    Frame(0, 0, false);
    ASSERT_EQ(2u, m_menus.m_vBackings.size());
    // One column: slots 1 and 3 at 0.40625 and 0.71875 of the height, centred on the screen.
    const FLOAT afY[] = {0.40625f * 768, 0.71875f * 768};
    const BYTE abyAnswers[] = {pLevel->m_abyQuizSlots[1], pLevel->m_abyQuizSlots[3]};
    for (size_t i = 0; i < 2; ++i)
    {
        vec3 vText;
        m_font.MeasureText(&vText, h.w.m_pData->m_szQuizAnswers[abyAnswers[i]], 10.0f, 20.0f);
        EXPECT_EQ((std::vector<FLOAT>{512.0f, afY[i], vText.x, vText.y}), m_menus.m_vBackings[i]) << i;
    }

    h.w.m_pEngine->m_vLog.clear();
    pLevel->RenderStar();
    EXPECT_EQ(0u, h.w.m_pEngine->CountLog("DrawPart"));
    pLevel->m_iMode = OBJECT_KIND_HIDDEN; // the hidden-object mode
    pLevel->RenderStar();
    EXPECT_EQ(1u, h.w.m_pEngine->CountLog("DrawPart"));
    h.w.m_pStars->m_pStarObject = nullptr;
    h.w.m_pEngine->DestroyObject(pStar);
}

TEST_F(HiddenObjectsQuizTest, StageWithoutAQuestionGoesOnToTheArrows)
{
    SHiddenObjectsStageFile stage = QuizStage({0});
    stage.quiz.iQuestion = -1;
    CHiddenObjectsLevel* pLevel = Make(stage);
    EXPECT_EQ(HIDDEN_MODE_ARROWS, pLevel->m_iMode);
}

TEST_F(HiddenObjectsQuizTest, QuestionLongerThanAPathIsWrappedWhole)
{
    std::u16string question;
    for (int i = 0; i < 120; ++i)
        question += u"word|";
    h.w.m_pWorld->m_pStringsManager = scenetest::MakeStrings(h.w.m_p, {question, u"Yes"});
    Make(QuizStage({0}));
    const std::u16string wrapped(h.w.m_pData->m_szQuizQuestion);
    EXPECT_EQ(question.size(), wrapped.size());
    EXPECT_EQ(std::u16string::npos, wrapped.find(u'|'));
    EXPECT_EQ(120, std::count(wrapped.begin(), wrapped.end(), u'\n'));
    EXPECT_EQ(std::u16string(u"Yes"), h.w.m_pData->m_szQuizAnswers[0]);
}
