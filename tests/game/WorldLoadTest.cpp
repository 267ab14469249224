// The game world's numbered load steps, its configuration values, the unload order and the destructor, on
// the memory back end with stand-ins for the components.
#include <gtest/gtest.h>

#include <cfloat>
#include <sys/stat.h>

#include "engine/services/BrightnessManager.h"
#include "engine/services/QuarnelFont.h"
#include "game/WorldFixture.h"
#include "game/levels/ObjectKinds.h"
#include "support/MustRun.h"

using namespace world_test;

namespace
{
const char* const kSteps[] = {
    "CManagedWorld::Load 001",
    "CManagedWorld::LoadExternalPacker 001",
    "CManagedWorld::LoadFont 002",
    "CManagedWorld::LoadScreenshot 003",
    "CManagedWorld::LoadSoundsManager 004",
    "CManagedWorld::LoadMusicManager 005",
    "CManagedWorld::PARAM_NAME_FACEBOOK_PLATFORM 008",
    "CManagedWorld::PARAM_NAME_ASK_RATING_PLATFORM 009",
    "CManagedWorld::CMenus 010",
    "CManagedWorld::LoadStringsManager 011",
    "CManagedWorld::LoadBrightnessManager 012",
    "CManagedWorld::CWebScoring 013",
    "CManagedWorld::PARAM_NAME_MORE_GAMES_PLATFORM 014",
    "CManagedWorld::CToolbar 015",
    "CManagedWorld::CBorders 016",
    "CManagedWorld::CHint 017",
    "CManagedWorld::CStars 018",
    "CManagedWorld::CBackground 019",
    "CManagedWorld::CParticules 020",
    "CManagedWorld::CFlashlight 021",
    "CManagedWorld::CBubbleText 022",
    "CManagedWorld::CTouchScreen 023",
    "CManagedWorld::CInertiaPosition 024",
    "CManagedWorld::CInertiaPosition 025",
    "CManagedWorld::CScreenLayeredMenu 026",
    "CManagedWorld::CScreenLayeredMenu 027",
    "CManagedWorld::CPopupText 028",
    "CManagedWorld::OnPrepareGame 029",
    "CManagedWorld::OnPrepareGame 030",
    "CManagedWorld::OnPrepareGame 031",
    "CManagedWorld::OnPrepareGame 032",
    "CManagedWorld::OnPrepareGame 033",
    "CManagedWorld::OnLoadProfile 034",
    "CManagedWorld::eOK 035",
};

// The step lines of the log, in order, without their common start.
std::vector<std::string> StepLines(const std::string& strLog)
{
    const std::string strStart = "# CHiddenObjectsWorld::Load - ";
    std::vector<std::string> lines;
    for (size_t i = strLog.find(strStart); i != std::string::npos; i = strLog.find(strStart, i + 1))
    {
        const size_t iEnd = strLog.find('\n', i);
        lines.push_back(strLog.substr(i + strStart.size(), iEnd - i - strStart.size()));
    }
    return lines;
}

bool HasLeakLines(const std::string& strLog)
{
    return strLog.find("detected memory leaks") != std::string::npos;
}

class WorldLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fresh();
        if (!m_pHarness->m_bContent)
            CANNOT_RUN_TEST("the demo content was not built");
    }
    // A new harness in a folder of its own (the old one gives its folder back first).
    void Fresh()
    {
        m_pHarness.reset();
        m_pHarness = std::make_unique<CWorldHarness>();
    }
    CTestGameWorld* W() { return m_pHarness->m_pWorld.get(); }
    SGameData* D() { return W()->m_pSharedInfos->m_pGameData; }
    std::unique_ptr<CWorldHarness> m_pHarness;
};
} // namespace

TEST_F(WorldLoadTest, EveryStepRunsInOrderAndTheUnloadGivesEverythingBackInItsOrder)
{
    W()->m_vStages = {2, 1};
    W()->m_dwTooltips = 2;
    W()->m_iFirstLogo = 2;
    m_pHarness->WritePack();
    ASSERT_EQ(m_pHarness->Load(), RESULT_OK) << m_pHarness->Log();
    EXPECT_EQ(StepLines(m_pHarness->Log()), std::vector<std::string>(std::begin(kSteps), std::end(kSteps)));

    // What the steps handed to the components.
    EXPECT_EQ(W()->m_iScreenState, 3); // the background's first intro picture, index 2
    EXPECT_TRUE(m_pHarness->m_stage.Saw("LoadLanguage 12"));
    EXPECT_TRUE(m_pHarness->m_stage.Saw("menus.ShowPage 0"));
    auto* pParticules = dynamic_cast<CParticulesDouble*>(W()->m_pParticules);
    ASSERT_NE(pParticules, nullptr);
    EXPECT_EQ(pParticules->m_dwKinds, 14u);
    EXPECT_EQ(pParticules->m_pfText, &DrawTextCallback);
    EXPECT_EQ(pParticules->m_pTextUser, W());
    const FLOAT kSizes[5] = {15, 20, 25, 100};
    for (DWORD i = 0; i < 20; ++i)
    {
        // Four plain sizes, then each size with the variants 1 to 4.
        const DWORD dwSize = i < 4 ? i : (i - 4) / 4, dwCut = i < 4 ? 0 : 1 + (i - 4) % 4;
        EXPECT_EQ(pParticules->m_sizes[i].fSize, kSizes[dwSize]) << i;
        EXPECT_EQ(pParticules->m_sizes[i].dwCut, dwCut) << i;
    }
    auto* pTouch = dynamic_cast<CTouchScreenDouble*>(W()->m_pTouchScreen);
    ASSERT_NE(pTouch, nullptr);
    EXPECT_EQ(pTouch->m_fHalf, 16.0f);
    EXPECT_EQ(pTouch->m_dwColor, 0xFFFFFFFFu); // the built-in text's A, R, G, B
    EXPECT_EQ(pTouch->m_strKey, u"TOUCH_SCREEN/TOUCH_TEXTURE_FILE_NAME");
    auto* pTutorial = dynamic_cast<CPopupTextDouble*>(W()->m_pTutorialText);
    ASSERT_NE(pTutorial, nullptr);
    EXPECT_EQ(pTutorial->m_fWidth, 30.0f);

    // The game data of the built-in text and the demo's settings file.
    EXPECT_EQ(D()->m_iMode, GAME_MODE_NONE);
    EXPECT_EQ(D()->m_pMainFont, W()->m_pFont);
    EXPECT_EQ(D()->m_wTextAlign, 12);
    EXPECT_EQ(W()->m_wPopupTextBorder, 200);
    EXPECT_EQ(std::u16string(D()->m_szLogoKeys[0]), u"");
    EXPECT_EQ(std::u16string(D()->m_szLogoKeys[3]), u"KIVLANDER");
    EXPECT_EQ(D()->m_fMaxZoomRatio, 1.3f);
    EXPECT_EQ(D()->m_fAbuseSecondsShowed, 2.0f); // 2.5 truncated
    EXPECT_EQ(D()->m_fAbuseWindowSeconds, 1.0f);
    EXPECT_EQ(W()->m_fMissTimer, 30.0f);
    EXPECT_EQ(D()->m_byAbuseOverClick, 3);
    EXPECT_EQ(D()->m_byButtonParticleIndex, 2);
    EXPECT_EQ(D()->m_fSkipChargeFrames, 3.0f * 1800.0f);
    EXPECT_EQ(D()->m_iNormalModeVersion, 1);
    EXPECT_EQ(std::u16string(D()->m_szScoringUrl), u"https://scores.brannoc.example/api/");
    EXPECT_EQ(D()->m_bTimeAttack, 1);
    EXPECT_EQ(D()->m_iSecondsPerObject[2], 25);
    EXPECT_EQ(W()->m_pBrightnessManager->m_wBrightness, 127);
    EXPECT_EQ(D()->m_matBackground[0], 1.0f);
    EXPECT_EQ(D()->m_dwTotalStages, 3u);
    for (const auto& modes : D()->m_records)
    {
        for (const SProgressRecord& r : modes)
        {
            ASSERT_NE(r.m_pLevelTimes, nullptr);
            EXPECT_EQ(r.m_pLevelTimes[1].fFrames, FLT_MAX);
            EXPECT_EQ(r.m_byBestHours, 255);
        }
    }

    m_pHarness->m_stage.journal.clear();
    EXPECT_EQ(m_pHarness->Unload(), RESULT_OK);
    const std::vector<std::string> expected = {"hint.Unload",
                                               "delete hint",
                                               "stars.Unload",
                                               "delete stars",
                                               "toolbar.Unload",
                                               "delete toolbar",
                                               "borders.Unload",
                                               "delete borders",
                                               "background.Unload",
                                               "delete background",
                                               "particules.Unload",
                                               "delete particules",
                                               "flashlight.Unload",
                                               "delete flashlight",
                                               "bubble.Unload",
                                               "delete bubble",
                                               "touch.Unload",
                                               "delete touch",
                                               "gameinertia.Unload",
                                               "delete gameinertia",
                                               "creditsinertia.Unload",
                                               "delete creditsinertia",
                                               "intro.Release",
                                               "delete intro",
                                               "outro.Release",
                                               "delete outro",
                                               "menus.Unload",
                                               "delete menus",
                                               "L0.Release",
                                               "delete L0",
                                               "L1.Release",
                                               "delete L1",
                                               "T0.Release",
                                               "delete T0",
                                               "T1.Release",
                                               "delete T1",
                                               "clock.Release",
                                               "delete clock",
                                               "popup0.Unload",
                                               "delete popup0",
                                               "popup1.Unload",
                                               "delete popup1",
                                               "popup2.Unload",
                                               "delete popup2",
                                               "popup3.Unload",
                                               "delete popup3"};
    EXPECT_EQ(m_pHarness->m_stage.journal, expected);
    EXPECT_FALSE(HasLeakLines(m_pHarness->Log())) << m_pHarness->Log();
    EXPECT_EQ(W()->m_ppLevels, nullptr);
    EXPECT_EQ(D()->m_records[1][2].m_pLevelTimes, nullptr);

    // The options were written for their owner alone; no mode was chosen, so no profile was.
    struct stat st;
    ASSERT_EQ(stat(m_pHarness->UserFile("options.sav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat(m_pHarness->UserFile("profile_normal_full_0.sav").c_str(), &st), 0);
}

// Each required pack entry or component failing fails the load at its step with its line; the unload after
// it gives everything back.
TEST_F(WorldLoadTest, AFailingEntryOrComponentStopsTheLoadAtItsStep)
{
    const auto Drop = [](const char* pszName) {
        return std::vector<std::pair<std::string, std::vector<BYTE>>>{{pszName, {}}};
    };
    const struct SRow
    {
        const char* pszFault; // a stand-in's call that fails
        std::vector<std::pair<std::string, std::vector<BYTE>>> pack;
        std::string strGameLines;
        const char* pszLastStep;
        const char* pszMessage; // the failure's line, or null
    } rows[] = {
        {"", Drop("HiddenObjects.External.Desktop.ini"), "", "CManagedWorld::LoadExternalPacker 001",
         "# CManagedWorld::LoadExternalParam_FromPacker failed! \"HiddenObjects.External.Desktop.ini\" is missing !!!"},
        {"", Drop("fonts/EFFLB.desktop.charset"), "", "CManagedWorld::LoadFont 002", nullptr},
        {"", Drop("fonts/EFFLB.desktop.1.png"), "", "CManagedWorld::LoadFont 002", nullptr},
        {"", Drop("_raw.full.Win32/_menu_dialog.raw"), "", "CManagedWorld::CMenus 010",
         "# CHiddenObjectsWorld::Load failed! \"_raw.full.Win32/_menu_dialog.raw\" is missing !!!"},
        {"menus.Read", {}, "", "CManagedWorld::CMenus 010", nullptr},
        {"", Drop("strings/_symbols.utf8.indexed.ucs2.raw"), "", "CManagedWorld::LoadStringsManager 011", nullptr},
        {"LoadLanguage 12", {}, "", "CManagedWorld::LoadStringsManager 011", nullptr},
        {"",
         {},
         "[MINI_GAMES]\nON_BUTTON_PARTICULE_INDEX = 0\n",
         "CManagedWorld::CWebScoring 013",
         "# CHiddenObjectsWorld::Load error ON_BUTTON_PARTICULE_INDEX invalid index !!!"},
        {"",
         {},
         "[MINI_GAMES]\nON_BUTTON_PARTICULE_INDEX = 5\n",
         "CManagedWorld::CWebScoring 013",
         "ON_BUTTON_PARTICULE_INDEX invalid index"},
        {"toolbar.Load", {}, "", "CManagedWorld::CToolbar 015", "# CHiddenObjectsWorld::Load failed! CToolbar error"},
        {"borders.Load", {}, "", "CManagedWorld::CBorders 016", "# CHiddenObjectsWorld::Load failed! CBorders error"},
        {"", Drop("_raw.full.Win32/_menu_hint.raw"), "", "CManagedWorld::CHint 017", "_menu_hint.raw\" is missing"},
        {"hint.ReadSoundIndex", {}, "", "CManagedWorld::CHint 017", "# CHiddenObjectsWorld::Load failed! CHint error"},
        {"hint.Load", {}, "", "CManagedWorld::CHint 017", "CHint error"},
        {"", Drop("_raw.full.Win32/_menu_stars.raw"), "", "CManagedWorld::CStars 018", "_menu_stars.raw\" is missing"},
        {"stars.Load", {}, "", "CManagedWorld::CStars 018", "# CHiddenObjectsWorld::Load failed! CStars error"},
        {"background.Load", {}, "", "CManagedWorld::CBackground 019", "CBackground error"},
        {"particules.Load", {}, "", "CManagedWorld::CParticules 020", nullptr},
        {"flashlight.Load", {}, "", "CManagedWorld::CFlashlight 021", "CFlashlight error"},
        {"bubble.Load", {}, "", "CManagedWorld::CBubbleText 022", "CBubbleText error"},
        {"touch.Load", {}, "", "CManagedWorld::CTouchScreen 023", nullptr},
        {"gameinertia.Load",
         {},
         "",
         "CManagedWorld::CInertiaPosition 024",
         "# CHiddenObjectsWorld::Load failed! CInertiaPosition error"},
        {"creditsinertia.Load", {}, "", "CManagedWorld::CInertiaPosition 025", "CInertiaPosition credits error"},
        {"intro.Init", {}, "", "CManagedWorld::CScreenLayeredMenu 026", "CScreenLayeredMenu intro error"},
        {"", Drop("_raw.full.Win32/_menu_0.raw"), "", "CManagedWorld::CScreenLayeredMenu 026",
         "_menu_0.raw\" is missing"},
        {"intro.ReadDefinition", {}, "", "CManagedWorld::CScreenLayeredMenu 026", "CScreenLayeredMenu intro error"},
        {"outro.Init", {}, "", "CManagedWorld::CScreenLayeredMenu 027", "CScreenLayeredMenu outro error"},
        {"", Drop("_raw.full.Win32/_menu_1.raw"), "", "CManagedWorld::CScreenLayeredMenu 027",
         "_menu_1.raw\" is missing"},
        {"menus.Load",
         {},
         "",
         "CManagedWorld::CScreenLayeredMenu 027",
         "# CHiddenObjectsWorld::Load failed! CMenuDialog error"},
        {"popup0.Create", {}, "", "CManagedWorld::CPopupText 028", "CPopupText waiting error"},
        {"popup1.Create", {}, "", "CManagedWorld::CPopupText 028", "CPopupText waiting error"},
        {"popup2.Create", {}, "", "CManagedWorld::CPopupText 028", "CPopupText ingame error"},
        {"popup3.Create", {}, "", "CManagedWorld::CPopupText 028", "CPopupText tuto error"},
        {"OnPrepareGame",
         {},
         "",
         "CManagedWorld::OnPrepareGame 029",
         "# CHiddenObjectsWorld::Load failed! OnPrepareGame error"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.pszLastStep) + " / " + row.pszFault);
        Fresh();
        m_pHarness->m_stage.fails.insert(row.pszFault);
        W()->m_vStages = {1};
        m_pHarness->WritePack(row.pack);
        EXPECT_EQ(m_pHarness->Load(GameText(row.strGameLines)), RESULT_FAILED);
        const std::string strLog = m_pHarness->Log();
        const std::vector<std::string> steps = StepLines(strLog);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), row.pszLastStep) << strLog;
        if (row.pszMessage)
        {
            EXPECT_NE(strLog.find(row.pszMessage), std::string::npos) << strLog;
        }
        // Until the background chose the first intro picture the state stays 5.
        if (!m_pHarness->m_stage.Saw("background.Load"))
        {
            EXPECT_EQ(W()->m_iScreenState, 5);
        }
        m_pHarness->Unload();
        EXPECT_FALSE(HasLeakLines(m_pHarness->Log())) << m_pHarness->Log();
        // No game was chosen: nothing the player saved is touched.
        struct stat st;
        EXPECT_NE(stat(m_pHarness->UserFile("profile_normal_full_0.sav").c_str(), &st), 0);
    }
}

TEST_F(WorldLoadTest, ThePlatformsKindChoosesTheSettingsFile)
{
    W()->m_iPlatform = 13;
    m_pHarness->WritePack();
    EXPECT_EQ(m_pHarness->Load(), RESULT_FAILED);
    EXPECT_NE(m_pHarness->Log().find("# CHiddenObjectsWorld::Load failed! invalid platform type (13)"),
              std::string::npos);
    m_pHarness->Unload();

    // An embedded platform takes its own settings file, which the pack lacks.
    Fresh();
    W()->m_iPlatform = 3;
    m_pHarness->WritePack();
    EXPECT_EQ(m_pHarness->Load(), RESULT_FAILED);
    EXPECT_NE(m_pHarness->Log().find("\"HiddenObjects.External.Embedded.ini\" is missing"), std::string::npos);
    m_pHarness->Unload();
}

// Configuration values of the game text and the settings file, with the treatment each one gets.
TEST_F(WorldLoadTest, ConfigurationValuesAreTruncatedAndBounded)
{
    const struct
    {
        const char* pszLines;
        std::function<void(CTestGameWorld*, SGameData*)> check;
    } rows[] = {
        {"[CAMERA]\nMAX_ZOOM_REF_RATIO = 0.5\n",
         [](CTestGameWorld*, SGameData* d) { EXPECT_EQ(d->m_fMaxZoomRatio, 1.0f); }},
        {"[ABUSE]\nIS_ABUSING_UNDER_SECONDS = 0.5\nABUSE_OVER_CLICK = 1\n",
         [](CTestGameWorld* w, SGameData* d)
         {
             EXPECT_EQ(d->m_fAbuseWindowSeconds, 0.0f);
             EXPECT_EQ(w->m_fMissTimer, 0.0f);
             EXPECT_EQ(d->m_byAbuseOverClick, 2);
         }},
        {"[MINI_GAMES]\nSOLVE_CHARGE_MINUTES = 1.5\nON_BUTTON_PARTICULE_INDEX = 1\n",
         [](CTestGameWorld*, SGameData* d)
         {
             EXPECT_EQ(d->m_fSolveChargeFrames, 1800.0f);
             EXPECT_EQ(d->m_byButtonParticleIndex, 0);
         }},
        {"[MINI_GAMES]\nON_BUTTON_PARTICULE_INDEX = 4\n[QUIZZ]\nQUIZZ_QUESTION_TEXT_BORDER = 40.9\n",
         [](CTestGameWorld*, SGameData* d)
         {
             EXPECT_EQ(d->m_byButtonParticleIndex, 3);
             EXPECT_EQ(d->m_wQuizQuestionBorder, 40);
         }},
        {"[STARS]\nADD_SECONDS_PER_STAR_IN_TIMED_MODE = 258\n",
         [](CTestGameWorld*, SGameData* d) { EXPECT_EQ(d->m_dwSecondsPerStar, 2u); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszLines);
        Fresh();
        m_pHarness->WritePack();
        ASSERT_EQ(m_pHarness->Load(GameText(row.pszLines)), RESULT_OK) << m_pHarness->Log();
        row.check(W(), D());
        m_pHarness->Unload();
    }
}

// The timed mode's per-level keys: each mode met on the walk from the stage's mode (a cycle ends the walk), the
// stage's zoom ratio; none of them without the timed mode.
TEST_F(WorldLoadTest, PerLevelKeysOfTheTimedMode)
{
    const std::string strKeys = "[TIME_ATTACK]\nLEVEL_1_PARAM_2_EXTRA_SECONDS_ON_EXTRA_OBJECTS = 7\n"
                                "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_HIDDEN_OBJECTS = 9\n"
                                "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_BONUS_OBJECTS = 11\n"
                                "LEVEL_2_PARAM_1_EXTRA_SECONDS_ON_EXTRA_OBJECTS = 3\n"
                                "[ZOOM_RATIO]\nLEVEL_1_PARAM_2_EXTRA_ZOOM = 1.5\nLEVEL_2_PARAM_1_EXTRA_ZOOM = 2\n";
    for (const bool bTimed : {true, false})
    {
        SCOPED_TRACE(bTimed);
        Fresh();
        W()->m_vStages = {2, 1};
        W()->m_fnShapeLevel = [](CLevelDouble* pLevel)
        {
            for (SHiddenObjectsStage& stage : pLevel->m_vStages)
            {
                stage.modes[0].dwSeconds = 99;
                stage.modes[3].dwSeconds = 99;
            }
            if (pLevel->m_wIndex == 0)
            {
                // Level 1, stage 2: extra -> hidden -> extra again (a cycle), bonus never reached.
                pLevel->m_vStages[1].modes[0].dwNextMode = OBJECT_KIND_HIDDEN;
                pLevel->m_vStages[1].modes[1].dwNextMode = OBJECT_KIND_EXTRA;
            }
            else
                pLevel->m_vStages[0].dwInitialMode = OBJECT_KIND_ARROW; // no timed keys for the arrow mode
        };
        m_pHarness->WritePack({{"HiddenObjects.External.Desktop.ini",
                                Bytes(SettingsText(std::string("[TIME_ATTACK]\nENABLE_TIME_ATTACK = ") +
                                                   (bTimed ? "1" : "0") + "\n" + strKeys))}});
        ASSERT_EQ(m_pHarness->Load(), RESULT_OK) << m_pHarness->Log();
        auto* pFirst = dynamic_cast<CLevelDouble*>(W()->m_ppLevels[0]);
        auto* pSecond = dynamic_cast<CLevelDouble*>(W()->m_ppLevels[1]);
        ASSERT_TRUE(pFirst && pSecond);
        const SHiddenObjectsStage& stage = pFirst->m_vStages[1];
        EXPECT_EQ(stage.modes[0].dwSeconds, bTimed ? 7u : 99u);
        EXPECT_EQ(stage.modes[1].dwSeconds, bTimed ? 9u : 0u);
        EXPECT_EQ(stage.modes[3].dwSeconds, 99u);
        EXPECT_EQ(stage.fZoomRatio, bTimed ? 1.5f : 0.0f);
        // The level answers the camera with its current stage's ratio.
        pFirst->m_dwCurrentStage = 1;
        EXPECT_EQ(pFirst->GetZoomRatio(), bTimed ? 1.5f : 0.0f);
        pFirst->m_dwCurrentStage = 0;
        EXPECT_EQ(pFirst->GetZoomRatio(), 0.0f);
        // Stage 1 of level 1 has none of the keys: they read as 0.
        EXPECT_EQ(pFirst->m_vStages[0].modes[0].dwSeconds, bTimed ? 0u : 99u);
        EXPECT_EQ(pSecond->m_vStages[0].modes[0].dwSeconds, 99u);
        EXPECT_EQ(pSecond->m_vStages[0].fZoomRatio, 0.0f);
        m_pHarness->Unload();
    }
}

// A world deleted without its unload still gives back every component it made.
TEST_F(WorldLoadTest, TheDestructorDeletesWhatIsLeft)
{
    W()->m_vStages = {1};
    W()->m_dwTooltips = 1;
    m_pHarness->WritePack();
    ASSERT_EQ(m_pHarness->Load(), RESULT_OK);
    SStage& stage = m_pHarness->m_stage;
    stage.journal.clear();
    // The managed world's services go through its own unload; the game's components stay for the destructor.
    m_pHarness->m_pWorld->CManagedWorld::Unload();
    m_pHarness->m_pWorld.reset();
    const std::vector<std::string> expected = {
        "delete world",   "delete hint",       "delete stars",       "delete toolbar",
        "delete borders", "delete background", "delete particules",  "delete flashlight",
        "delete bubble",  "delete touch",      "delete gameinertia", "delete creditsinertia",
        "delete intro",   "delete outro",      "delete menus",       "delete L0",
        "delete T0",      "delete clock",      "delete popup0",      "delete popup1",
        "delete popup2",  "delete popup3"};
    EXPECT_EQ(stage.journal, expected);
}
