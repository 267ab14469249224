// The level base: stage entry and reset (the order of their actions and checks), texts, ambient sounds on the
// frame clock, stars, arrows, zoom, tutorial page navigation and the end of the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/ParamStatic.h"
#include "game/GameData.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "tests/game/scene/SceneFixture.h"

using namespace scenetest;

namespace
{
constexpr DWORD V = OBJECT_VISIBLE, C = OBJECT_CLICKABLE, D = OBJECT_DONE;
const char kStars[] = "[STARS]\r\nSTARS_COUNT_PER_LEVEL = 5\r\n";

SElementDefinition Objects(std::vector<SSceneObject> objects)
{
    SElementDefinition d;
    d.fBackgroundWidth = 1024.0f;
    d.fBackgroundHeight = 768.0f;
    d.objects = std::move(objects);
    return d;
}

// A level of the world (level 0) read from its file, with its meshes made and STARS_COUNT_PER_LEVEL stars.
struct SLevelWorld
{
    explicit SLevelWorld(const SLevelBaseFile& file, std::vector<SSceneObject> objects = {Object(1), Object(1)},
                         const char* pszParam = kStars)
        : param(reinterpret_cast<const BYTE*>(pszParam), DWORD(std::strlen(pszParam)))
    {
        w.m_p->m_pGameParam = &param;
        level = new CTestLevel(w.m_p, 0);
        level->m_pLog = &w.m_log;
        tooltip = new CTestZoneTooltip(w.m_p, 0, &w.m_log);
        w.SetLevels({level});
        w.SetTooltips({tooltip});
        EXPECT_EQ(level->Init(), RESULT_OK);
        fixtures::CBufferStream s(LevelBytes(Objects(std::move(objects)), file));
        EXPECT_EQ(level->ReadDefinition(&s), RESULT_OK) << level->GetReadError();
        w.m_pStars->m_fStarHalfWidth = 16.0f;
        w.m_pStars->m_fStarRadius = 22.6f;
        w.m_pHint->m_wMinStarHints = 2;
        w.m_pHint->m_wMaxHints = 9;
        w.m_pHint->m_wHintsLeft = 5;
    }
    ~SLevelWorld() { w.m_p->m_pGameParam = nullptr; }

    CSceneWorld w;
    CParamStatic param;
    CTestLevel* level;
    CTestZoneTooltip* tooltip;
};

SLevelBaseFile OneStage(const SStageBaseFile& stage)
{
    SLevelBaseFile l;
    l.stages = {stage};
    return l;
}

// A stage whose entry and reset actions each touch object 0 twice and tooltip 0 twice.
SStageBaseFile ActionStage()
{
    SStageBaseFile s;
    s.entryText = {30, 0, 0, 0};
    const WORD obj0 = MakeObjectRef(false, 0, 0);
    s.entryShow = s.resetShow = {obj0};
    s.entryHide = s.resetHide = {obj0};
    s.entryDeactivate = s.resetDeactivate = {obj0};
    s.entryActivate = s.resetActivate = {obj0};
    s.entryHideTooltip = s.resetHideTooltip = {0};
    s.entryShowTooltip = s.resetShowTooltip = {0};
    return s;
}
} // namespace

TEST(Level, StageEntryOrder)
{
    SLevelWorld lw(OneStage(ActionStage()));
    lw.level->m_pObjects[0].dwFlags = V;
    lw.w.m_log.clear();
    ASSERT_EQ(lw.level->EnterStage(STAGE_ENTER_NEW), RESULT_OK);
    // Tooltip actions first (hide, then show), then the object actions (show, hide, deactivate, activate), then
    // the tooltips' completion checks; the hint and the particles last.
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"waiting -1", "close tooltip 0", "open tooltip 0",
                                                    "check tooltip 0", "hint enabled 1", "particles clear"}));
    EXPECT_EQ(lw.level->m_pObjects[0].dwFlags, C);
    EXPECT_EQ(lw.level->GetPopupText(), 30);
    EXPECT_EQ(lw.level->GetStage(0)->entryText.bDone, 1);

    // A re-entry (a mode change) queues nothing and applies nothing.
    lw.w.m_log.clear();
    lw.level->PopPopupText();
    ASSERT_EQ(lw.level->EnterStage(2), RESULT_OK);
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"hint enabled 1", "particles clear"}));
    EXPECT_EQ(lw.level->GetPopupText(), -1);
}

TEST(Level, BonusReplayEntryQueuesAndAppliesNothing)
{
    SLevelWorld lw(OneStage(ActionStage()));
    lw.w.AddSounds(4);
    lw.level->GetStage(0)->wTimeOutSound = 1;
    lw.w.m_pData->m_iMode = GAME_MODE_BONUS;
    lw.level->m_pObjects[0].dwFlags = V;
    lw.w.m_log.clear();
    ASSERT_EQ(lw.level->EnterStage(STAGE_ENTER_NEW), RESULT_OK);
    lw.level->PlayStageSounds();
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"particles clear"}));
    EXPECT_EQ(lw.level->m_pObjects[0].dwFlags, V);
    EXPECT_EQ(lw.level->GetPopupText(), -1);
}

TEST(Level, StageResetOrder)
{
    SStageBaseFile s = ActionStage();
    s.resetSetStage = {MakeLevelPair(0, 1)};
    SLevelBaseFile file = OneStage(s);
    file.stages.push_back(SStageBaseFile());
    SLevelWorld lw(file, {Object(1), Object(1, 0, V | D | OBJECT_TRIGGER), Object(1, 0, OBJECT_FADING_IN | D),
                          Object(0, 0, D | OBJECT_OVERLAY)});
    lw.level->m_pObjects[2].fAlpha = 0.5f;
    lw.level->m_wCurrentStar = 2;
    lw.w.m_log.clear();
    lw.level->ResetStage();
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"close tooltip 0", "open tooltip 0", "check tooltip 0"}));
    EXPECT_EQ(lw.level->m_dwCurrentStage, 1u); // the stage is set after the object actions
    EXPECT_EQ(lw.level->m_pObjects[0].dwFlags, C);
    // Found hidden objects are findable again with their visibility flipped at once, after a running fade ended;
    // triggers and overlays are cleared on every object.
    EXPECT_EQ(lw.level->m_pObjects[1].dwFlags, C);
    EXPECT_EQ(lw.level->m_pObjects[2].dwFlags, C);
    EXPECT_EQ(lw.level->m_pObjects[3].dwFlags, D);
    EXPECT_EQ(lw.level->m_wCurrentStar, LEVEL_NO_STAR);

    // A completed stage applies no action; its found hidden objects still come back.
    lw.level->m_dwCurrentStage = 0;
    lw.level->m_bStageCompleted = 1;
    lw.level->m_pObjects[0].dwFlags = D;
    lw.w.m_log.clear();
    lw.level->ResetStage();
    EXPECT_EQ(lw.w.m_log, std::vector<std::string>{});
    EXPECT_EQ(lw.level->m_dwCurrentStage, 0u);
    EXPECT_EQ(lw.level->m_pObjects[0].dwFlags, C | V);
}

TEST(Level, TextsAndTheObjective)
{
    SStageBaseFile s;
    s.objective = {12, 0, 0, 0};
    SLevelWorld lw(OneStage(s));
    CTestLevel* l = lw.level;
    STextRecord once = {5, 0, 0, 0}, again = {6, 1, 0, 0}, none = {-1, 0, 0, 0};
    l->QueueText(&once);
    l->QueueText(&once);
    l->QueueText(&again);
    l->QueueText(&again);
    l->QueueText(&none);
    std::vector<INT> shown;
    for (INT i; (i = l->GetPopupText()) != -1; l->PopPopupText())
        shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<INT>{5, 6, 6}));
    EXPECT_EQ(l->GetObjectiveText(-1), 12);
    EXPECT_EQ(l->GetStage(0)->objective.bDone, 1);
    EXPECT_EQ(l->GetObjectiveText(0), 12); // kept once shown
}

TEST(Level, AmbientSoundsOnTheFrameClock)
{
    SStageBaseFile s;
    s.ambient[0] = {10.0f, 10.0f, 2, 0, 0}; // once per stage entry
    s.ambient[1] = {5.0f, 20.0f, 3, 0, 0};  // again and again, 5 to 20 frames apart
    SLevelWorld lw(OneStage(s));
    lw.w.AddSounds(4);
    lw.level->EnterStage(STAGE_ENTER_NEW);
    EXPECT_EQ(lw.level->m_ambientTimers[0].fNext, 10.0f);
    lw.w.m_log.clear();
    for (int frame = 1; frame <= 11; ++frame)
    {
        lw.level->UpdateAmbientSounds();
        const bool bPlayed = !lw.w.Lines("play 2").empty();
        EXPECT_EQ(bPlayed, frame == 11) << frame; // elapsed must pass the delay
        lw.w.m_log.clear();
    }
    int nPlays = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        lw.level->UpdateAmbientSounds();
        nPlays += int(lw.w.Lines("play 3").size());
        EXPECT_TRUE(lw.w.Lines("play 2").empty());
        lw.w.m_log.clear();
    }
    EXPECT_GE(nPlays, 200 / 21);
    EXPECT_LE(nPlays, 200 / 6 + 1);
    // A sound still playing is not started again; time stops at a time factor of 0.
    lw.w.m_sounds[3]->m_bPlaying = 1;
    for (int frame = 0; frame < 40; ++frame)
        lw.level->UpdateAmbientSounds();
    EXPECT_TRUE(lw.w.Lines("play 3").empty());
    lw.w.m_sounds[3]->m_bPlaying = 0;
    lw.w.m_p->m_dTimeFactor = 0.0;
    for (int frame = 0; frame < 40; ++frame)
        lw.level->UpdateAmbientSounds();
    EXPECT_TRUE(lw.w.Lines("play 3").empty());
}

TEST(Level, LoopingAmbientSoundPlaysOnceAndIsRearmed)
{
    SStageBaseFile s;
    s.ambient[0] = {1.0f, 4.0f, 1, 1, 0};
    SLevelWorld lw(OneStage(s));
    lw.w.AddSounds(2);
    lw.level->PlayStageSounds(); // a looping sound starts with the stage
    EXPECT_EQ(lw.w.Lines("play"), (std::vector<std::string>{"play 1"}));
    lw.level->EnterStage(STAGE_ENTER_NEW);
    lw.w.m_log.clear();
    for (int frame = 0; frame < 50; ++frame)
        lw.level->UpdateAmbientSounds();
    EXPECT_EQ(lw.w.Lines("play").size(), 1u);
    EXPECT_EQ(lw.level->GetStage(0)->ambient[0].bPlayed, 1);
    lw.level->RearmAmbientSounds();
    EXPECT_EQ(lw.level->GetStage(0)->ambient[0].bPlayed, 0);
    EXPECT_EQ(lw.level->m_ambientTimers[0].fNext, 0.0f);
    lw.level->UpdateAmbientSounds();
    EXPECT_EQ(lw.w.Lines("play").size(), 2u);
    // The end of the game stops the ambient sounds and marks their entries.
    lw.w.m_log.clear();
    lw.level->CompleteGame();
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"stop 1", "game completed"}));
    EXPECT_EQ(lw.w.SoundState(1), 3u);
}

TEST(Level, SoundIndexPastTheTable)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    lw.level->PlayButtonSound(7); // no sounds manager: nothing
    lw.w.AddSounds(3);
    lw.level->PlayButtonSound(7);
    lw.level->PlayButtonSound(SOUND_NONE);
    EXPECT_EQ(lw.w.Lines("play"), (std::vector<std::string>{"play 0"}));
    EXPECT_EQ(lw.w.SoundState(0), 3u);
    lw.w.AddSounds(0);
    lw.level->PlayButtonSound(7);
    EXPECT_EQ(lw.w.Lines("play").size(), 1u);
}

TEST(Level, StarsInTheNormalAndTheTimedMode)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    CTestLevel* l = lw.level;
    ASSERT_EQ(l->m_wStarCount, 5);
    l->PlaceStars();
    for (DWORD i = 0; i < 5; ++i)
    {
        const vec3& p = l->m_pStars[i].vPosition;
        EXPECT_GE(p.x, 16.0f);
        EXPECT_LE(p.x, 1024.0f - 16.0f);
        EXPECT_GE(p.y, 16.0f);
        EXPECT_LE(p.y, 768.0f - 16.0f);
        for (DWORD j = 0; j < i; ++j)
            EXPECT_GE(std::hypot(p.x - l->m_pStars[j].vPosition.x, p.y - l->m_pStars[j].vPosition.y), 64.0f);
    }
    // Normal mode with few hints: entering the stage shows a star; taking it adds a hint and nothing more.
    lw.w.m_pHint->m_wHintsLeft = 2;
    l->EnterStage(STAGE_ENTER_NEW);
    ASSERT_NE(l->m_wCurrentStar, LEVEL_NO_STAR);
    const WORD wFirst = l->m_wCurrentStar;
    const vec3 at = l->m_pStars[wFirst].vPosition;
    EXPECT_EQ(l->ClickStar(at.x + 30.0f, at.y), RESULT_FAILED); // beyond the radius
    lw.w.m_log.clear();
    EXPECT_EQ(l->ClickStar(at.x + 10.0f, at.y + 10.0f), RESULT_OK);
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"star sound", "hints +1"}));
    EXPECT_EQ(l->m_wCurrentStar, wFirst);
    EXPECT_EQ(l->m_pStars[wFirst].dwFlags & (D | OBJECT_FADING_OUT), D | OBJECT_FADING_OUT);
    EXPECT_EQ(l->ClickStar(at.x, at.y), RESULT_FAILED); // done

    // Timed mode: the clock gains the star's seconds and the next star shows at once.
    lw.w.m_pData->m_iMode = GAME_MODE_TIMED;
    l->ShowNextStar();
    const WORD wSecond = l->m_wCurrentStar;
    EXPECT_NE(wSecond, wFirst);
    lw.w.m_pClock->Start(60);
    const vec3 at2 = l->m_pStars[wSecond].vPosition;
    lw.w.m_log.clear();
    EXPECT_EQ(l->ClickStar(at2.x, at2.y), RESULT_OK);
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"star sound"}));
    EXPECT_EQ(lw.w.m_pClock->m_fRemaining, (60.0f + 15.0f) * 30.0f);
    EXPECT_NE(l->m_wCurrentStar, wSecond);
}

// The star shown when a scene turns to its arrows can no longer be taken, so it is no longer drawn either.
TEST(Level, AStarIsDrawnOnlyWhileItCanBeTaken)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    CTestLevel* l = lw.level;
    C3DObject* pStar = lw.w.m_pEngine->CreateObject(0x28010, 0x20C29);
    ASSERT_NE(pStar, nullptr);
    ASSERT_EQ(pStar->Create(1, 4, 4), RESULT_OK);
    lw.w.m_pStars->m_pStarObject = pStar;
    l->PlaceStars();
    l->ShowNextStar();
    l->m_pStars[l->m_wCurrentStar].dwFlags = C | V;
    const vec3 at = l->m_pStars[l->m_wCurrentStar].vPosition;
    for (bool bNoStars : {false, true})
    {
        SCOPED_TRACE(bNoStars ? "arrow mode" : "play");
        l->m_bNoStars = bNoStars;
        lw.w.m_pEngine->m_vLog.clear();
        l->RenderStar();
        EXPECT_EQ(lw.w.m_pEngine->CountLog("DrawPart 0"), bNoStars ? 0u : 1u);
        EXPECT_EQ(l->ClickStar(at.x, at.y), bNoStars ? RESULT_FAILED : RESULT_OK);
    }
    lw.w.m_pStars->m_pStarObject = nullptr;
    lw.w.m_pEngine->DestroyObject(pStar);
}

TEST(Level, NextStarNeverRepeatsAndFewStarsMeanNone)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    CTestLevel* l = lw.level;
    for (int n = 0; n < 300; ++n)
    {
        const WORD wBefore = l->m_wCurrentStar;
        l->ShowNextStar();
        ASSERT_NE(l->m_wCurrentStar, wBefore);
        ASSERT_LT(l->m_wCurrentStar, 5);
        EXPECT_EQ(l->m_pStars[l->m_wCurrentStar].dwFlags, C | OBJECT_FADING_IN);
    }
    for (const char* pszParam : {"[STARS]\r\nSTARS_COUNT_PER_LEVEL = 1\r\n", "[STARS]\r\n", "[X]\r\n"})
    {
        SLevelWorld few(OneStage(SStageBaseFile()), {Object(1)}, pszParam);
        few.level->ShowNextStar();
        few.level->PlaceStars();
        EXPECT_FALSE(few.level->LevelHasStars()) << pszParam;
        EXPECT_EQ(few.level->m_wCurrentStar, LEVEL_NO_STAR) << pszParam;
    }
}

TEST(Level, StarPlacementEndsWhenStarsCannotKeepApart)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    lw.w.m_pStars->m_fStarHalfWidth = 300.0f; // far too big for five stars in the scene
    lw.level->PlaceStars();
    EXPECT_EQ(lw.level->m_pStars[4].dwFlags, C | V);
}

TEST(Level, StarsStayInsideTheFitWhenTheCameraIsLocked)
{
    SStageBaseFile s;
    s.dwCameraLock = 1;
    SLevelWorld lw(OneStage(s));
    // A wider screen than the scene at the fit zoom shows the whole width and cuts the height.
    lw.w.m_p->m_wVirtualWidth = 1024;
    lw.w.m_p->m_wVirtualHeight = 768;
    lw.level->m_fBackgroundWidth = 1024.0f;
    lw.level->m_fBackgroundHeight = 1024.0f;
    lw.w.m_pWorld->m_fFitZoom = 1.0f;
    lw.level->PlaceStars();
    for (DWORD i = 0; i < 5; ++i)
    {
        // fy = 0.75 against fx = 1: 768 x 0.25 is lost at the top and at the bottom.
        EXPECT_GE(lw.level->m_pStars[i].vPosition.y, 16.0f + 192.0f);
        EXPECT_LE(lw.level->m_pStars[i].vPosition.y, 768.0f - 16.0f - 192.0f);
    }
}

TEST(Level, ArrowsLeadToLevelsOrTheEnd)
{
    SLevelBaseFile file;
    file.arrows = {{0, 1}, {1, 2}, {3, 9}};
    SStageBaseFile s;
    s.arrowSounds = {1, 2, 3};
    file.stages = {s};
    const DWORD A = V | C;
    SLevelWorld lw(file, {Object(6, 0, A), Object(6, 0, A), Object(6, 0, A), Object(6, 0, A)});
    CTestLevel* l = lw.level;
    CTestLevel* other = new CTestLevel(lw.w.m_p, 1);
    lw.w.SetLevels({l, other}); // two levels: target 2 is the level count
    lw.w.AddSounds(4);
    MakeQuadMesh(l->m_pCollisionMesh, {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}, {60, 0, 70, 10}});
    auto Click = [&](float x, float pressX)
    {
        lw.w.m_p->m_fMousePressX = pressX;
        lw.w.m_p->m_fMousePressY = 5.0f;
        lw.w.m_log.clear();
        return l->ClickArrow(x, 5.0f);
    };
    EXPECT_EQ(Click(5, 5), RESULT_FAILED); // not the arrow mode
    l->m_iMode = 6;
    EXPECT_EQ(Click(5, 25), RESULT_FAILED); // pressed elsewhere
    EXPECT_EQ(Click(5, 5), RESULT_OK);
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"play 1", "request level 1"}));
    EXPECT_EQ(Click(25, 25), RESULT_OK);
    EXPECT_EQ(lw.w.m_log, (std::vector<std::string>{"play 2", "game completed"}));
    EXPECT_EQ(Click(45, 45), RESULT_OK); // an arrow object no arrow names: taken, nothing happens
    EXPECT_EQ(lw.w.m_log, std::vector<std::string>{});
    EXPECT_EQ(Click(65, 65), RESULT_OK); // a target past the level count leads nowhere
    EXPECT_EQ(lw.w.m_log, std::vector<std::string>{});
    l->m_pObjects[0].dwFlags |= D;
    EXPECT_EQ(Click(5, 5), RESULT_FAILED);
}

TEST(Level, CanZoom)
{
    struct SCase
    {
        DWORD dwLock;
        BYTE bDrag;
        FLOAT fMaxRatio;
        bool bZoom;
    };
    const SCase cases[] = {
        {0, 0, 0.9f, true}, {0, 0, 1.0f, false}, {0, 0, 2.0f, true}, {1, 0, 2.0f, false}, {0, 1, 2.0f, false}};
    for (const SCase& c : cases)
    {
        SStageBaseFile s;
        s.dwCameraLock = c.dwLock;
        s.bHandlesDrag = c.bDrag;
        SLevelWorld lw(OneStage(s));
        lw.w.m_pData->m_fMaxZoomRatio = c.fMaxRatio;
        EXPECT_EQ(lw.level->CanZoom(), c.bZoom) << c.dwLock << " " << int(c.bDrag) << " " << c.fMaxRatio;
    }
}

TEST(Level, TutorialPagesStepOverSkippedOnes)
{
    SLevelWorld lw(OneStage(SStageBaseFile()));
    CTestLevel* l = lw.level;
    l->m_iFirstPage = 1;
    l->m_iLastPage = 6;
    l->m_skippedPages = {2, 3, 6};
    ASSERT_EQ(l->StartTutorial(nullptr, 0), RESULT_OK);
    EXPECT_FALSE(l->HasPrevTutorialPage());
    EXPECT_EQ(l->PrevTutorialPage(), RESULT_FAILED);
    ASSERT_TRUE(l->HasNextTutorialPage());
    ASSERT_EQ(l->NextTutorialPage(), RESULT_OK);
    EXPECT_EQ(lw.w.m_pData->m_iTutorialPage, 4);
    ASSERT_EQ(l->NextTutorialPage(), RESULT_OK);
    EXPECT_EQ(lw.w.m_pData->m_iTutorialPage, 5);
    EXPECT_FALSE(l->HasNextTutorialPage()); // page 6 is skipped and the last
    EXPECT_EQ(l->NextTutorialPage(), RESULT_FAILED);
    EXPECT_EQ(lw.w.m_pData->m_iTutorialPage, 5);
    ASSERT_EQ(l->PrevTutorialPage(), RESULT_OK);
    ASSERT_EQ(l->PrevTutorialPage(), RESULT_OK);
    EXPECT_EQ(lw.w.m_pData->m_iTutorialPage, 1);
    EXPECT_EQ(lw.w.Lines("tutorial page"),
              (std::vector<std::string>{"tutorial page 1", "tutorial page 4", "tutorial page 5", "tutorial page 4",
                                        "tutorial page 1"}));
}
