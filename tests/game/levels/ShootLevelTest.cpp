// The SHOOT level: appearances, the fades of the slots, scoring through pop-ups, winning and losing, SOLVE and
// SKIP, the tutorial's class pages, the end of a solved stage, the level-file part and the progress record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Random.h"
#include "engine/render/3DTexture.h"
#include "game/hud/Toolbar.h"
#include "game/levels/ObjectKinds.h"
#include "game/levels/MiniGameDoubles.h"
#include "game/levels/ShootLevel.h"
#include "game/scene/SceneFixture.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"

using namespace minigames;

namespace
{
// Tests change the descriptions m_stage and m_file first, then call Load, which writes them out
// and reads them into m_level; a change made to them after Load does not reach the level. State of
// the running level, such as slots, score and mode, is set after Load because Load ends in a
// restart.
class ShootTest : public ::testing::Test, public CMiniGameFixture<CShootLevel>
{
protected:
    ShootTest()
    {
        // The level reaches the maths object through the shared infos, but the object belongs to
        // this class. The destructor must therefore take the pointer back.
        m_world.Infos()->m_pMath = &m_math;
        m_pToolbar = m_world.Own(&m_world.m_pToolbar, new CToolbar(m_world.Infos()));
        m_pToolbar->m_fMenubarWidth = 60.0f;
        m_pHint->m_vTimerPos = {30.0f, 738.0f, 0.0f};
        m_pHint->m_fTimerHalfWidth = 32.0f;
        // One stage, matching the single stage that Load writes.
        MakeStages(1);
        // Eight targets in a row, 100 apart, each its own object of radius 30.
        for (DWORD i = 0; i < 8; ++i)
        {
            // Target i is also object i, at x = 100 * (i + 1). So target 5 stands at (600, 200), a
            // number the pop-up test relies on.
            SSceneObject o = {};
            o.vCentre = {100.0f * FLOAT(i + 1), 200.0f, 0.0f};
            o.fHintValue = 30.0f;
            m_objects.push_back(o);
            m_file.targets.push_back({i, 1, o.vCentre});
        }
        // The level borrows the vector's storage. Values in m_objects may still be changed in
        // place, but adding an object after this line could move the storage and leave the level
        // with a stale pointer.
        m_level.m_pObjects = m_objects.data();
        m_level.m_dwObjectCount = DWORD(m_objects.size());
        SShootClass moth;
        moth.iEscapePoints = -5;
        moth.iHitPoints = 10;
        moth.fAppearSeconds = 0.5f;
        moth.fVanishSeconds = 0.5f;
        moth.iDescriptionText = 40;
        SShootClass gold;
        gold.iHitPoints = 25;
        SShootClass owl;
        owl.iHitPoints = -20;
        owl.iDescriptionText = 41;
        owl.byExampleTarget = 7;
        m_stage.classes = {moth, gold, owl};
        // Indexed by target: 0 to 4 are moths (+10 when hit, -5 when they escape), 5 and 6 are
        // gold (+25) and 7 is the owl (-20). The list needs one entry for each target of the file.
        m_stage.targetClasses = {0, 0, 0, 0, 0, 1, 1, 2};
        // With a count of 0 no target appears by itself, so tests that run frames meet only the
        // targets they put into slots by hand.
        m_stage.bySpawnCount = 0;
        m_stage.iGoal = 50;
        m_stage.iLoseScore = -10;
        m_stage.iLoseText = 90;
        m_stage.wHintReward = 2;
        m_stage.iSolveBonus = 15;
        m_stage.fSolveBonusSeconds = 0.5f;
        m_file.fCounterX = 512.0f;
        m_file.fCounterY = 700.0f;
        InitRandom(m_world.Infos(), 5);
    }
    ~ShootTest() override
    {
        // The engine exists only in tests that called MakeCollisionMesh. The mesh came from that
        // engine, so it is destroyed before the engine is unloaded.
        if (m_pEngine)
        {
            m_pEngine->DestroyObject(m_level.m_pCollisionMesh);
            m_level.m_pCollisionMesh = nullptr;
            m_pEngine->Unload();
            m_world.m_p3DEngine = nullptr;
        }
        // The level sits in a base class and outlives this class's members, so it must not keep a
        // pointer into m_objects.
        m_level.m_pObjects = nullptr;
        m_level.m_dwObjectCount = 0;
        m_world.Infos()->m_pMath = nullptr;
    }

    // The stage read from its file part, and a restarted board.
    void Load()
    {
        // Replaces whatever stages m_file held. A failed ASSERT below leaves only this helper, not
        // the test that called it.
        m_file.stages = {m_stage};
        fixtures::CBufferStream out;
        ASSERT_TRUE(WriteShootPart(&out, m_file));
        fixtures::CBufferStream in(out.Bytes());
        ASSERT_EQ(0, m_level.ReadShootPart(&in));
        m_level.Restart(1);
    }
    // The stage as the level read it, which tests may change directly. It is a different object
    // from the description m_stage.
    SShootStage* Stage() { return static_cast<SShootStage*>(m_level.GetStage(0)); }
    // Each target's collision part: a square of 50 around its centre.
    void MakeCollisionMesh()
    {
        // Parts are made in the order of m_objects, so part i belongs to object i. The square
        // reaches 25 to each side but about 35 at its corners, while the targets' radius is 30.
        // Each shape thus covers points the other does not, which lets the click test check the
        // two conditions apart.
        m_pEngine = std::make_unique<C3DEngineMemory>(m_world.Infos());
        m_pEngine->Load(nullptr);
        m_world.m_p3DEngine = m_pEngine.get();
        m_level.m_pCollisionMesh = m_pEngine->CreateObject(COLLISION_MESH_CREATE_FLAGS, COLLISION_MESH_RENDER_FLAGS);
        std::vector<scenetest::SRect> rects;
        for (const SSceneObject& o : m_objects)
            rects.push_back({o.vCentre.x - 25, o.vCentre.y - 25, o.vCentre.x + 25, o.vCentre.y + 25});
        scenetest::MakeQuadMesh(m_level.m_pCollisionMesh, rects);
    }
    void Frames(int n)
    {
        // One turn runs the transition before the update. With a time factor of 7.5 it stands for
        // a quarter of a second, so Frames(4) is one second.
        for (int i = 0; i < n; ++i)
        {
            m_level.UpdateTransition();
            m_level.Update();
        }
    }
    std::vector<int> Occupied()
    {
        // Gives the numbers of the slots in use, in rising order, not the targets in them.
        std::vector<int> v;
        for (DWORD i = 0; i < m_level.m_dwSlotCount; ++i)
            if (m_level.m_pSlots[i].byTarget != SHOOT_NO_TARGET)
                v.push_back(int(i));
        return v;
    }
    std::vector<INT> PopupChanges()
    {
        // Gives the score changes still waiting, in list order. The list itself remembers the
        // place of the walk, since GetNext takes no argument, so this must not be called in the
        // middle of another walk over the pop-ups.
        std::vector<INT> v;
        for (void* p = m_level.m_listPopups.GetFirst(); p; p = m_level.m_listPopups.GetNext())
            v.push_back(static_cast<SShootPopup*>(p)->iScore);
        return v;
    }
    // Puts target t in slot s in the given state, fully faded in.
    void Show(DWORD s, BYTE t, INT iState, BYTE byStay = 1) { m_level.m_pSlots[s] = {t, 1.0f, byStay, iState}; }

    C3DMath m_math;
    std::unique_ptr<C3DEngineMemory> m_pEngine;
    CToolbar* m_pToolbar;
    std::vector<SSceneObject> m_objects;
    SShootLevelFile m_file;
    SShootStageFile m_stage;
};
} // namespace

// The results are random, so the test checks limits over many seeds instead of exact slots. A seed
// that shows fewer targets than the limit passes as well.
TEST_F(ShootTest, AppearancesTakeFreeSlotsSpawningTargetsAndKeepTheirDistance)
{
    struct SCase
    {
        const char* pszName;
        BYTE byCount, byStayMin, byStayMax;
        std::vector<BYTE> spawns; // per target
        FLOAT fRadius;
        // The spawn count is an upper bound that is itself not reached: 3 gives at most 2 targets,
        // 4 at most 3 and 1 none. The number of spawning targets and their distance can lower it
        // further.
        size_t nMost;
    };
    const SCase cases[] = {
        {"up to two at a time", 3, 2, 4, {1, 1, 1, 1, 1, 1, 1, 1}, 30.0f, 2},
        {"only spawning targets", 8, 1, 1, {0, 1, 0, 1, 0, 0, 0, 0}, 30.0f, 2},
        {"a count of one never shows a target", 1, 1, 2, {1, 1, 1, 1, 1, 1, 1, 1}, 30.0f, 0},
        {"no target can appear", 8, 1, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 30.0f, 0},
        // Every target covers all the others: after a first one, three tries fail and the rest is dropped.
        {"targets too close together", 8, 2, 2, {1, 1, 1, 1, 1, 1, 1, 1}, 1000.0f, 1},
        {"a stay range upside down stays at its minimum", 4, 3, 1, {1, 1, 1, 1, 1, 1, 1, 1}, 30.0f, 3},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_stage.bySpawnCount = test.byCount;
        // One to three seconds between appearances, checked below as 30 to 90 because the wait is
        // held in frames, 30 to the second.
        m_stage.bySpawnMinSeconds = 1;
        m_stage.bySpawnMaxSeconds = 3;
        m_stage.byStayMinSeconds = test.byStayMin;
        m_stage.byStayMaxSeconds = test.byStayMax;
        for (size_t i = 0; i < 8; ++i)
        {
            // Both must be set before Load or in place: the spawn flag travels through the file
            // part, while the radius is read from the objects the level borrows.
            m_file.targets[i].bSpawns = test.spawns[i];
            m_objects[i].fHintValue = test.fRadius;
        }
        Load();
        for (DWORD seed = 1; seed <= 20; ++seed)
        {
            InitRandom(m_world.Infos(), seed);
            // Empties the slots filled under the seed before; otherwise the counts below would add
            // up over the seeds.
            m_level.Restart(0);
            m_level.Spawn();
            EXPECT_GE(m_level.m_fSpawnWait, 30.0f);
            EXPECT_LE(m_level.m_fSpawnWait, 90.0f);
            const std::vector<int> occupied = Occupied();
            EXPECT_LE(occupied.size(), test.nMost);
            for (int s : occupied)
            {
                const SShootSlot& slot = m_level.m_pSlots[s];
                EXPECT_EQ(1, test.spawns[slot.byTarget]) << "target " << int(slot.byTarget);
                EXPECT_EQ(SHOOT_APPEARING, slot.iState);
                EXPECT_EQ(0.0f, slot.fFade);
                EXPECT_GE(slot.byStaySeconds, test.byStayMin);
                // The upper end of the stay is not reached either: 2 to 4 gives 2 or 3 seconds.
                // For the range 3 to 1 the larger of 3 and 0 is taken, so the stay is exactly 3. A
                // case needs a maximum of at least 1, as 0 - 1 would wrap to 255 in a BYTE.
                EXPECT_LE(slot.byStaySeconds, std::max(test.byStayMin, BYTE(test.byStayMax - 1)));
                for (int o : occupied)
                {
                    if (o != s)
                    {
                        // All targets share y = 200, so the difference in x is the whole distance.
                        // Neighbours are 100 apart, which a radius of 30 allows. The outermost two
                        // are 700 apart, so with a radius of 1000 no second target fits.
                        EXPECT_GE(std::fabs(m_objects[slot.byTarget].vCentre.x -
                                            m_objects[m_level.m_pSlots[o].byTarget].vCentre.x),
                                  test.fRadius);
                    }
                }
            }
        }
    }
}

TEST_F(ShootTest, AGridOfNoCellShowsNothingAndTheSpawnEnds)
{
    // Columns and rows keep their defaults, which give a grid without cells. The count of 5 still
    // lets the spawn ask for up to four targets, so the call has to come back although there is no
    // slot to find.
    m_stage.bGrid = 1;
    m_stage.bySpawnCount = 5;
    Load();
    EXPECT_EQ(0u, m_level.GetSlotCount());
    m_level.Spawn();
    EXPECT_TRUE(Occupied().empty());
}

TEST_F(ShootTest, SlotsFadeInStayAndFadeOutWithoutDividingByZero)
{
    // 7.5 frames a frame: a quarter second each.
    m_world.Infos()->m_dTimeFactor = 7.5;
    struct SCase
    {
        const char* pszName;
        FLOAT fAppear, fVanish;
        BYTE byStay;
        // Each state takes its seconds times four, plus the frame that notices the end. Half a
        // second is 2 + 1 = 3 frames, one second 4 + 1 = 5 and two seconds 8 + 1 = 9. A time of
        // zero leaves just the one frame.
        int nAppear, nStay, nVanish; // frames in each state
    };
    const SCase cases[] = {
        {"half a second, one, half a second", 0.5f, 0.5f, 1, 3, 5, 3},
        {"a quarter second, two, one", 0.25f, 1.0f, 2, 2, 9, 5},
        {"times of nothing pass in a frame each", 0.0f, 0.0f, 0, 1, 1, 1},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_stage.classes[0].fAppearSeconds = test.fAppear;
        m_stage.classes[0].fVanishSeconds = test.fVanish;
        Load();
        m_level.m_pSlots[2] = {0, 0.0f, test.byStay, SHOOT_APPEARING};
        std::vector<int> frames(3, 0);
        // The bound of 40 makes a target that never leaves fail the test instead of hanging it.
        // The longest case needs 2 + 9 + 5 = 16 frames.
        for (int i = 0; i < 40 && m_level.m_pSlots[2].byTarget != SHOOT_NO_TARGET; ++i)
        {
            // Read before the frame runs, so the frame is counted for the state it started in.
            // Both vanishing states share the third counter.
            const INT iState = m_level.m_pSlots[2].iState;
            ++frames[size_t(std::min(iState, 2))];
            Frames(1);
            EXPECT_TRUE(std::isfinite(m_level.m_pSlots[2].fFade));
        }
        EXPECT_EQ((std::vector<int>{test.nAppear, test.nStay, test.nVanish}), frames);
        // The escape points come as a pop-up when the target has faded out unhit, and count once it has faded.
        Frames(5);
        // The score of -5 stays above the losing score of -10, so no restart wipes it before this
        // check.
        EXPECT_EQ(-5, m_level.m_iScore);
    }
}

TEST_F(ShootTest, ScoresCountWhenTheirPopupsFadeAndNeverPassTheGoal)
{
    m_world.Infos()->m_dTimeFactor = 7.5;
    Load();
    Show(0, 5, SHOOT_VANISHING_HIT);
    // The pop-up takes its change and its place from the slot's target, so the slot has to be
    // filled first.
    m_level.AddScorePopup(&m_level.m_pSlots[0], 0); // gold: +25, half a second
    // The pop-up stands at the target's centre moved with the scene.
    const SShootPopup* pFirst = static_cast<SShootPopup*>(m_level.m_listPopups.GetFirst());
    // Target 5 stands at (600, 200) and the fixture's scene is moved by (10, 20), which gives
    // (610, 220).
    EXPECT_FLOAT_EQ(610.0f, pFirst->vPosition.x);
    EXPECT_FLOAT_EQ(220.0f, pFirst->vPosition.y);
    EXPECT_FLOAT_EQ(0.5f, pFirst->fLifeSeconds);
    Show(1, 6, SHOOT_VANISHING_HIT);
    m_level.AddScorePopup(&m_level.m_pSlots[1], 1);
    Show(2, 5, SHOOT_VANISHING_HIT);
    m_level.AddScorePopup(&m_level.m_pSlots[2], 2);
    EXPECT_EQ((std::vector<INT>{25, 25, 25}), PopupChanges());
    // Two frames use up the half second exactly. The change is added only in the frame after that,
    // so the score is still 0 here.
    Frames(2);
    EXPECT_EQ(0, m_level.m_iScore);
    Frames(1);
    // 25 + 25 reach the goal of 50: the stage is solved there and the third pop-up waits.
    EXPECT_EQ(50, m_level.m_iScore);
    EXPECT_EQ(1, m_level.m_bSolved);
    EXPECT_EQ(std::vector<WORD>{2}, m_pHint->m_vAdded);
    // A pop-up that has counted but is still in the list holds 0, so it cannot add its points a
    // second time. The third keeps its 25.
    EXPECT_EQ((std::vector<INT>{0, 25}), PopupChanges());
}

TEST_F(ShootTest, TheRewardComesOnceWhileTheNextLevelIsOnItsWay)
{
    m_world.Infos()->m_dTimeFactor = 7.5;
    m_stage.iNextLevel = 2;
    Load();
    // Four pop-ups of 25 make 100 points, twice the goal. The two beyond it come due when the
    // stage is already solved, and they must neither raise the score nor bring a second reward.
    for (DWORD s = 0; s < 4; ++s)
    {
        Show(s, 5, SHOOT_VANISHING_HIT);
        m_level.AddScorePopup(&m_level.m_pSlots[s], s);
    }
    // Three frames make the pop-ups count. The rest run with the stage solved and the next level
    // already requested.
    Frames(10);
    EXPECT_EQ(2, m_world.m_iRequestedLevel);
    EXPECT_EQ(50, m_level.m_iScore);
    EXPECT_EQ(std::vector<WORD>{2}, m_pHint->m_vAdded);
    EXPECT_TRUE(PopupChanges().empty());
}

// The owl's -20 takes the score from -5 to -25, past the losing score of -10. The restart then
// clears the shown target and the pop-up of +10 behind the owl's, so the score ends at 0 and not
// at 10.
TEST_F(ShootTest, FallingToTheLosingScoreRestartsWithTheLosingText)
{
    m_world.Infos()->m_dTimeFactor = 7.5;
    struct SCase
    {
        const char* pszName;
        BYTE bLoseTextOff;
        std::vector<INT> pushed;
    };
    const SCase cases[] = {{"the text is queued", 0, {90}}, {"the text is off", 1, {}}};
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_stage.bLoseTextOff = test.bLoseTextOff;
        Load();
        // Only texts pushed from here on belong to the loss. The hint timer's fill count is noted
        // for the same reason, because Load has restarted the level too.
        m_level.m_vPushed.clear();
        const int nFilled = m_pHint->m_nFilled;
        m_level.m_iScore = -5;
        Show(0, 0, SHOOT_SHOWN);
        Show(1, 7, SHOOT_VANISHING_HIT);
        m_level.AddScorePopup(&m_level.m_pSlots[1], 1); // owl: -20
        Show(2, 1, SHOOT_VANISHING_HIT);
        m_level.AddScorePopup(&m_level.m_pSlots[2], 2);
        Frames(3);
        EXPECT_EQ(0, m_level.m_iScore);
        EXPECT_EQ(0, m_level.m_bSolved);
        EXPECT_TRUE(Occupied().empty());
        EXPECT_TRUE(PopupChanges().empty());
        EXPECT_EQ(test.pushed, m_level.m_vPushed);
        EXPECT_EQ(nFilled + 1, m_pHint->m_nFilled);
        // The restart sets the wait to one second, 30 frames, and the frame that lost takes
        // nothing off it.
        EXPECT_FLOAT_EQ(30.0f, m_level.m_fSpawnWait);
    }
}

// Both conditions have to hold. Measured from the target at (310, 220), the click at (337, 220) is
// 27 away: within the radius of 30 but outside the square's 25. The click at (334, 244) is 24 off
// on each axis, so inside the square, yet about 34 away.
TEST_F(ShootTest, AClickHitsATargetWithinItsRadiusAndOverItsCollisionPart)
{
    MakeCollisionMesh();
    m_stage.classes[0].byParticle = 2;
    Load();
    // Target 2 stands at (300, 200) in the scene, (310, 220) on the screen.
    struct SCase
    {
        const char* pszName;
        INT iState;
        FLOAT fFade, fX, fY;
        bool bHit;
        // A hit on a shown target starts the fade-out at 1 whatever the slot's fade held. One that
        // is still appearing keeps its value, 0.4 here, so it does not jump to full before it
        // fades.
        FLOAT fFadeAfter;
    };
    const SCase cases[] = {
        {"at its centre while shown: fades out from full", SHOOT_SHOWN, 0.3f, 310.0f, 220.0f, true, 1.0f},
        {"while appearing: fades out from where it is", SHOOT_APPEARING, 0.4f, 320.0f, 230.0f, true, 0.4f},
        {"within the radius, off the collision part", SHOOT_SHOWN, 0.3f, 337.0f, 220.0f, false, 0.3f},
        {"on the collision part, beyond the radius", SHOOT_SHOWN, 0.3f, 334.0f, 244.0f, false, 0.3f},
        {"already hit", SHOOT_VANISHING_HIT, 0.5f, 310.0f, 220.0f, false, 0.5f},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        // Clears the pop-ups and slots of the case before, so that the list below holds this
        // case's hit alone.
        m_level.Restart(0);
        m_pParticules->m_vBursts.clear();
        m_level.m_pSlots[2] = {2, test.fFade, 2, test.iState};
        // A negative result means that no target was hit. It is not a slot number: the hit in slot
        // 2 at the end of this test returns 0.
        EXPECT_EQ(test.bHit, m_level.OnClick(test.fX, test.fY) >= 0);
        EXPECT_FLOAT_EQ(test.fFadeAfter, m_level.m_pSlots[2].fFade);
        if (!test.bHit)
            continue;
        EXPECT_EQ(SHOOT_VANISHING_HIT, m_level.m_pSlots[2].iState);
        EXPECT_EQ(std::vector<INT>{10}, PopupChanges());
        ASSERT_EQ(1u, m_pParticules->m_vBursts.size());
        // The burst starts at the click, not at the target's centre. The second case tells them
        // apart, with its click at x = 320 and the centre at 310.
        EXPECT_FLOAT_EQ(test.fX, m_pParticules->m_vBursts[0].vAt.x);
        EXPECT_EQ(2u + 4u, m_pParticules->m_vBursts[0].dwFirstPart);
    }
    // A click over a screen button is a shot too.
    m_level.Restart(0);
    m_level.m_pSlots[2] = {2, 1.0f, 2, SHOOT_SHOWN};
    // The menu double reports this button for the next click, wherever the click lies. The bonus
    // of 15 comes first in the list, so the button is handled before the shot and does not use the
    // click up.
    m_pMenus->m_iNext = MINIGAME_BUTTON_SOLVE;
    EXPECT_EQ(0, m_level.OnClick(310.0f, 220.0f));
    EXPECT_EQ((std::vector<INT>{15, 10}), PopupChanges());
}

TEST_F(ShootTest, InGridModeATargetIsHitWhereItsCellShowsIt)
{
    MakeCollisionMesh();
    m_stage.bGrid = 1;
    m_stage.byGridColumns = 2;
    m_stage.byGridRows = 1;
    Load();
    SShootStage* p = Stage();
    delete[] p->pCellPositions;
    // The stage owns this array, so the old one is freed and the new one also comes from new[]. It
    // needs one entry for each of the 2 x 1 cells.
    p->pCellPositions = new vec3[2]{{500.0f, 500.0f, 0.0f}, {700.0f, 500.0f, 0.0f}};
    m_level.m_pSlots[1] = {0, 1.0f, 2, SHOOT_SHOWN};
    // Target 0 would stand at (110, 220) on the screen without a grid. In grid mode only the cell
    // of its slot counts.
    EXPECT_LT(m_level.OnClick(110.0f, 220.0f), 0) << "not where the target itself stands";
    EXPECT_EQ(0, m_level.OnClick(710.0f, 505.0f));
    EXPECT_EQ(SHOOT_VANISHING_HIT, m_level.m_pSlots[1].iState);
    // Its pop-up stands at the cell.
    const SShootPopup* pPopup = static_cast<SShootPopup*>(m_level.m_listPopups.GetFirst());
    ASSERT_NE(nullptr, pPopup);
    // Cell positions are already screen positions. The scene's offset of 10, which a pop-up gets
    // outside grid mode, is not added, so x is 700 and not 710.
    EXPECT_FLOAT_EQ(700.0f, pPopup->vPosition.x);
}

TEST_F(ShootTest, GridCellsSpreadOverTheSceneAndTargetsAreDrawnInTheirSlots)
{
    // Objects: the background, a board, two targets.
    std::vector<SSceneObject> objects = {scenetest::Object(OBJECT_KIND_MASK), scenetest::Object(OBJECT_KIND_IO),
                                         scenetest::Object(OBJECT_KIND_ITEM), scenetest::Object(OBJECT_KIND_ITEM)};
    objects[2].vCentre = {100.0f, 100.0f, 0.0f};
    objects[3].vCentre = {300.0f, 100.0f, 0.0f};
    SShootLevelFile file;
    // The first value is the object's number, not the target's: targets 0 and 1 are objects 2 and
    // 3, behind the background and the board.
    file.targets = {{2, 1, {100.0f, 100.0f, 0.0f}}, {3, 1, {300.0f, 100.0f, 0.0f}}};
    m_stage.bGrid = 1;
    m_stage.byGridColumns = 2;
    m_stage.byGridRows = 1;
    m_stage.fGridOffsetY = 10.0f;
    // This file has two targets, so the class list shrinks to two entries. The owl's example,
    // target 7 in the fixture, has to move as well or the reader would refuse the part.
    m_stage.targetClasses = {0, 1};
    m_stage.classes[2].byExampleTarget = 1;
    file.stages = {m_stage};
    CDrawnLevel<CShootLevel> drawn(&m_world, objects,
                                   {{0, 0, 1024, 768}, {0, 0, 10, 10}, {80, 80, 120, 120}, {280, 80, 320, 120}}, 1,
                                   [&](CStream* s) { return WriteShootPart(s, file); });
    ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
    CShootLevel& level = drawn.m_level;
    ASSERT_EQ(0, level.Build());
    const SShootStage* p = static_cast<SShootStage*>(level.GetStage(0));
    const FLOAT zx = m_world.GetFitZoomX(1024.0f, 0), zy = m_world.GetFitZoomY(768.0f, 1);
    for (int c = 0; c < 2; ++c)
    {
        // Two columns cut the width into three equal steps, so the cells lie at 1024 / 3 = 341.3
        // and 682.7 before zooming. The 60 is the menu bar's width from the fixture, added after
        // the zoom.
        EXPECT_FLOAT_EQ(FLOAT(c + 1) * (1024.0f / 3.0f) * zx + 60.0f, p->pCellPositions[c].x) << c;
        // One row lies at half the height, 768 / 2 = 384. The stage's offset of 10 is zoomed along
        // with it.
        EXPECT_FLOAT_EQ(zy * 10.0f + 384.0f * zy, p->pCellPositions[c].y) << c;
    }

    // Meshes: the scene 0. The backdrop, then the target of slot 1 moved into its cell, half faded in.
    level.Restart(1);
    level.m_pSlots[1] = {0, 0.5f, 2, SHOOT_APPEARING};
    CTracingEngine& engine = drawn.m_engine;
    level.Render();
    // Part 3 is missing because target 1 is in no slot; a target is drawn only while a slot holds
    // it.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), engine.Parts(0));
    const SDrawn target = engine.Drawn(0)[2];
    // The mesh part is moved by the way from the target's own centre, (100, 100), to the cell's
    // position.
    EXPECT_FLOAT_EQ(p->pCellPositions[1].x - 100.0f, target.fX);
    EXPECT_FLOAT_EQ(p->pCellPositions[1].y - 100.0f, target.fY);
    // Half faded gives an alpha of 0.5 * 255 = 127.5, cut to 127 or 0x7F in the top byte. The
    // colour bytes stay full.
    EXPECT_EQ(0x7FFFFFFFu, target.dwColor);
}

// A stage that names a texture puts it on every target; a later stage that names none shows the targets' own
// textures again, not the texture the stage before released.
TEST_F(ShootTest, AStageWithoutATextureShowsTheTargetsOwnTextures)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "shoot_stage_texture";
    fs::create_directories(dir);
    std::vector<SPackWriterEntry> entries = {
        {"textures/moths.png", fixtures::WritePng({4, 4, 0, 8, false, std::vector<uint8_t>(16, 9), {}, {}})}};
    std::vector<BYTE> pack;
    std::string error;
    ASSERT_TRUE(BuildPack(entries, &pack, &error)) << error;
    // The stream is a temporary and closes at the end of this statement, so the pack is complete
    // on disk before it is opened below.
    std::ofstream(dir / "main.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    SSharedInfos* p = m_world.Infos();
    p->pfGetResPacker = FindPackerEntry;
    ASSERT_EQ(RESULT_OK, OpenPackerFile(&p->m_packer, Utf8ToUtf16((dir / "main.pak").string()).c_str(), 0));

    std::vector<SSceneObject> objects = {scenetest::Object(OBJECT_KIND_ITEM), scenetest::Object(OBJECT_KIND_ITEM)};
    SShootLevelFile file;
    file.targets = {{0, 1, {100.0f, 100.0f, 0.0f}}, {1, 1, {300.0f, 100.0f, 0.0f}}};
    m_stage.targetClasses = {0, 1};
    m_stage.classes[2].byExampleTarget = 1;
    // Copied before the texture is named, so this stage has none.
    SShootStageFile untextured = m_stage;
    m_stage.strTexture = "textures/moths.png";
    // With, without, with: the second stage has to bring the targets' own textures back, and the
    // third has to cover them again.
    file.stages = {m_stage, untextured, m_stage};
    {
        // The inner block ends the level and its engine before the pack file they load from is
        // closed.
        CDrawnLevel<CShootLevel> drawn(&m_world, objects, {{80, 80, 120, 120}, {280, 80, 320, 120}}, 3,
                                       [&](CStream* s) { return WriteShootPart(s, file); });
        ASSERT_TRUE(drawn.m_bRead) << drawn.m_level.GetReadError();
        CShootLevel& level = drawn.m_level;
        // Each part gets a texture of its own, so textures put back on the wrong part would show.
        C3DTexture* apOwn[2] = {drawn.m_engine.CreateTexture(1, 0x52), drawn.m_engine.CreateTexture(1, 0x52)};
        for (DWORD i = 0; i < 2; ++i)
            level.m_pSceneMesh->SetPartTexture(apOwn[i], i, 0);
        auto Shown = [&](DWORD i) { return level.m_pSceneMesh->GetPartTexture(i, 0); };
        for (const DWORD dwStage : {0u, 1u, 2u})
        {
            SCOPED_TRACE(dwStage);
            level.m_dwCurrentStage = dwStage;
            ASSERT_EQ(RESULT_OK, level.Build());
            for (DWORD i = 0; i < 2; ++i)
                EXPECT_EQ(dwStage == 1 ? apOwn[i] : level.m_pStageTexture, Shown(i)) << i;
        }
        for (DWORD i = 0; i < 2; ++i)
        {
            // The test made these textures, so it takes them off the mesh before destroying them;
            // the mesh would otherwise still point at them.
            level.m_pSceneMesh->SetPartTexture(nullptr, i, 0);
            drawn.m_engine.DestroyTexture(apOwn[i]);
        }
    }
    ClosePackerFile(&p->m_packer);
    p->pfGetResPacker = nullptr;
    // The pack has to be closed first, since Windows may refuse to delete a file that is still
    // open.
    fs::remove_all(dir);
}

TEST_F(ShootTest, SolveAddsItsBonusBesideTheHintTimerAndChargesAgainSkipSolvesAtOnce)
{
    Load();
    m_world.Data()->m_fSolveChargeFrames = 1800.0f;
    m_level.m_abButtons[MINIGAME_BUTTON_SOLVE] = 1;
    m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = 0;
    m_pMenus->m_iNext = MINIGAME_BUTTON_SOLVE;
    // No target lies at (0, 0). The result is negative although the button worked, because it
    // reports hits on targets only.
    EXPECT_LT(m_level.OnClick(0, 0), 0);
    EXPECT_EQ(0, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE]);
    EXPECT_EQ(1, m_level.m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING]);
    // The charge starts at the full 1800 frames, one minute at 30 frames a second.
    EXPECT_FLOAT_EQ(1800.0f, m_world.Data()->m_fSolveCharge);
    ASSERT_EQ(std::vector<INT>{15}, PopupChanges());
    const SShootPopup* p = static_cast<SShootPopup*>(m_level.m_listPopups.GetFirst());
    EXPECT_FLOAT_EQ(60.0f, p->vPosition.x);
    // The pop-up lies one half-width of the timer off its position: 738 - 32 = 706.
    EXPECT_FLOAT_EQ(738.0f - 32.0f, p->vPosition.y);
    EXPECT_FLOAT_EQ(0.5f, p->fLifeSeconds);

    m_pMenus->m_iNext = MINIGAME_BUTTON_SKIP;
    m_level.OnClick(0, 0);
    EXPECT_EQ(1, m_level.m_bSolved);
    // Unlike reaching the goal, SKIP solves the stage without giving the hint reward.
    EXPECT_TRUE(m_pHint->m_vAdded.empty());
    // A solved stage takes no click.
    m_pMenus->m_iNext = MINIGAME_BUTTON_RESTART;
    m_level.OnClick(0, 0);
    EXPECT_EQ(1, m_level.m_bSolved);
}

TEST_F(ShootTest, InArrowModeTargetsFadeOutButNothingAppearsOrEnds)
{
    m_world.Infos()->m_dTimeFactor = 7.5;
    m_stage.bySpawnCount = 8;
    Load();
    // Set after Load, so that its restart cannot change the mode again.
    m_level.m_iMode = MINIGAME_MODE_ARROWS;
    Show(0, 0, SHOOT_VANISHING);
    // A spawn is overdue and the count of 8 allows up to seven targets, so only the mode keeps the
    // slots empty.
    m_level.m_fSpawnWait = -1.0f;
    Show(1, 5, SHOOT_VANISHING_HIT);
    m_level.AddScorePopup(&m_level.m_pSlots[1], 1);
    m_level.m_iScore = 40;
    Frames(4);
    EXPECT_TRUE(Occupied().empty());
    // 40 + 25 = 65 is cut to the goal of 50. Reaching the goal in this mode does not solve the
    // stage again.
    EXPECT_EQ(50, m_level.m_iScore) << "the change adds up, capped at the goal";
    EXPECT_EQ(0, m_level.m_bSolved);
    EXPECT_TRUE(PopupChanges().empty()) << "no escape points in arrow mode";
}

TEST_F(ShootTest, ASolvedStageEndsByItsNextFields)
{
    struct SCase
    {
        const char* pszName;
        INT iNextStage, iNextLevel;
        // Going to another stage also requests a level, the current one, here 1. A next level
        // leaves the stage request at -1.
        INT iRequestedStage, iRequestedLevel, iMode;
        int nCompleted;
    };
    const SCase cases[] = {
        {"the next stage", 0, -1, 0, 1, LEVEL_MODE_NONE, 0},
        {"the next level", -1, 0, -1, 0, LEVEL_MODE_NONE, 0},
        {"the level count ends the game", -1, 3, -1, -1, LEVEL_MODE_NONE, 1},
        {"neither: the arrows", -1, -1, -1, -1, MINIGAME_MODE_ARROWS, 0},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_stage.iNextStage = test.iNextStage;
        m_stage.iNextLevel = test.iNextLevel;
        Load();
        // The world is shared by all the cases, so requests left by the case before are cleared.
        m_world.m_iRequestedLevel = m_world.m_iRequestedStage = -1;
        m_level.m_nCompleted = 0;
        m_level.m_iMode = LEVEL_MODE_NONE;
        m_level.m_bSolved = 1;
        m_level.UpdateTransition();
        EXPECT_EQ(test.iRequestedStage, m_world.m_iRequestedStage);
        EXPECT_EQ(test.iRequestedLevel, m_world.m_iRequestedLevel);
        EXPECT_EQ(test.iMode, m_level.m_iMode);
        EXPECT_EQ(test.nCompleted, m_level.m_nCompleted);
    }
}

TEST_F(ShootTest, ClassPagesFollowTheBasePagesAndEndWithOneMore)
{
    Load();
    SGameData* pData = m_world.Data();
    pData->m_iTutorialPage = m_level.GetFirstTutorialPage();
    // The first page is noted before any step, so pages holds one entry more than classes.
    std::vector<int> pages = {pData->m_iTutorialPage};
    std::vector<INT> classes;
    while (m_level.HasNextTutorialPage())
    {
        // A failed step ends the test here; otherwise the loop could go on without the page
        // moving.
        ASSERT_EQ(0, m_level.NextTutorialPage());
        pages.push_back(pData->m_iTutorialPage);
        classes.push_back(m_level.m_iTutorialClass);
    }
    // Moth and owl have pages, gold none.
    EXPECT_EQ((std::vector<int>{24, 27, 28, 29, 30, 31, 32}), pages);
    // Only classes with a description text get a page. Pages are numbered without gaps, so class 0
    // is on page 30 and class 2 on page 31. The page after them belongs to no class again.
    EXPECT_EQ((std::vector<INT>{-1, -1, -1, 0, 2, -1}), classes);
    EXPECT_LT(m_level.NextTutorialPage(), 0);
    EXPECT_EQ(32, pData->m_iTutorialPage);
}

TEST_F(ShootTest, LevelFilePartRoundTripsAndRefusesBadTargetsAndClasses)
{
    m_stage.bGrid = 1;
    m_stage.byGridColumns = 4;
    m_stage.byGridRows = 2;
    m_stage.strTexture = "textures/moths.png";
    // Equal to the level count, which is still valid and ends the game. The spoiled case below
    // uses 4, the first value refused.
    m_stage.iNextLevel = 3;
    m_file.stages = {m_stage};
    fixtures::CBufferStream out;
    ASSERT_TRUE(WriteShootPart(&out, m_file));
    fixtures::CBufferStream in(out.Bytes());
    ASSERT_EQ(0, m_level.ReadShootPart(&in));
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ(8u, m_level.dwTargetCount);
    EXPECT_FLOAT_EQ(800.0f, m_level.pTargetCentres[7].x);
    EXPECT_FLOAT_EQ(700.0f, m_level.m_vCounter.y);
    const SShootStage* p = Stage();
    // In grid mode the cells make the slots: 4 columns by 2 rows.
    EXPECT_EQ(8u, m_level.GetSlotCount());
    ASSERT_EQ(3, p->byClassCount);
    EXPECT_EQ(-20, p->pClasses[2].iHitPoints);
    EXPECT_EQ(2, p->pbyTargetClass[7]);
    EXPECT_EQ(90, p->iLoseText);
    EXPECT_STREQ("textures/moths.png", p->szTexture);

    struct SCase
    {
        const char* pszName;
        void (*pfSpoil)(SShootLevelFile*);
    };
    // Most cases use the first value past the allowed range, such as object 8 of 8, class 3 of 3
    // or stage 1 of 1, so a check that is off by one would let them through.
    const SCase cases[] = {
        {"a target beyond the objects", [](SShootLevelFile* f) { f->targets[3].dwObject = 8; }},
        {"a target class beyond the classes", [](SShootLevelFile* f) { f->stages[0].targetClasses[2] = 3; }},
        {"targets but no class", [](SShootLevelFile* f) { f->stages[0].classes.clear(); }},
        {"an example beyond the targets", [](SShootLevelFile* f) { f->stages[0].classes[0].byExampleTarget = 8; }},
        {"a next stage beyond the stages", [](SShootLevelFile* f) { f->stages[0].iNextStage = 1; }},
        {"a next level beyond the levels", [](SShootLevelFile* f) { f->stages[0].iNextLevel = 4; }},
    };
    for (const SCase& test : cases)
    {
        // A fresh copy for each case, so that only one fault is in the part at a time.
        SShootLevelFile bad = m_file;
        test.pfSpoil(&bad);
        fixtures::CBufferStream badOut;
        // The writer does not check the values; refusing them is up to the reader.
        ASSERT_TRUE(WriteShootPart(&badOut, bad)) << test.pszName;
        fixtures::CBufferStream badIn(badOut.Bytes());
        EXPECT_LT(m_level.ReadShootPart(&badIn), 0) << test.pszName;
    }
    // More targets than slots can name, or than the file holds.
    for (BYTE byHigh : {BYTE(1), BYTE(0)})
    {
        std::vector<BYTE> bytes = out.Bytes();
        // The part starts with the target count, low byte first. A high byte of 1 gives 256, more
        // than the BYTE in a slot can name. Otherwise the count is 0xF0 = 240, which a slot could
        // name but the data is too short to hold.
        bytes[0] = byHigh ? 0 : 0xF0;
        bytes[1] = byHigh;
        fixtures::CBufferStream huge(bytes);
        EXPECT_LT(m_level.ReadShootPart(&huge), 0) << int(byHigh);
    }
    // Nothing at all, a cut in the middle, and a part that lacks only its last byte.
    for (size_t n : {size_t(0), size_t(30), out.Bytes().size() - 1})
    {
        fixtures::CBufferStream cut(std::vector<BYTE>(out.Bytes().begin(), out.Bytes().begin() + long(n)));
        EXPECT_LT(m_level.ReadShootPart(&cut), 0) << n;
    }
}

TEST_F(ShootTest, AWholeLevelFileReadsThroughTheBasePartAndTheShootPart)
{
    m_file.stages = {m_stage, m_stage};
    // Valid only because this file has two stages; the test above has the same value refused with
    // one.
    m_file.stages[0].iNextStage = 1;
    const std::vector<BYTE> bytes = LevelFileBytes(m_objects, 2, [&](CStream* s) { return WriteShootPart(s, m_file); });
    CRecordedLevel<CShootLevel> level(m_world.Infos(), 1);
    fixtures::CBufferStream in(bytes);
    ASSERT_EQ(0, level.ReadDefinition(&in)) << level.GetReadError();
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ(2u, level.m_dwStageCount);
    EXPECT_EQ(8u, level.dwTargetCount);
    EXPECT_EQ(1, static_cast<SShootStage*>(level.GetStage(0))->iNextStage);
    EXPECT_EQ(3, static_cast<SShootStage*>(level.GetStage(1))->byClassCount);
    // A cut file names the field it stopped at.
    fixtures::CBufferStream cut(std::vector<BYTE>(bytes.begin(), bytes.end() - 3));
    // Read into a fresh level, so nothing from the good read can hide the failure.
    CRecordedLevel<CShootLevel> other(m_world.Infos(), 1);
    EXPECT_LT(other.ReadDefinition(&cut), 0);
    EXPECT_STRNE("", other.GetReadError());
}

TEST_F(ShootTest, ProgressRoundTripsByteForByteAndRefusesDamagedSlots)
{
    Load();
    Show(1, 4, SHOOT_SHOWN, 3);
    m_level.m_pSlots[1].fFade = 0.25f;
    Show(6, 7, SHOOT_VANISHING_HIT);
    m_level.m_iScore = -3;
    SShootStage* p = Stage();
    // Unusual values with differing bytes, so that a field dropped or written in another order
    // shows when the bytes are compared.
    p->byLoseTextFlag = 4;
    p->dwLoseTextExtra = 0x01020304;
    m_level.m_abButtons[5] = 1;
    m_world.Data()->m_fSkipCharge = 99.0f;
    fixtures::CBufferStream out;
    ASSERT_EQ(0, m_level.WriteKindProgress(&out));
    // The size does not depend on the board: all eight slots are written although only two are in
    // use.
    EXPECT_EQ(8 * SHOOT_SLOT_BYTES + 4 + 1 + 4 + 1 + 4 + 1 + SHOOT_BUTTON_COUNT + 8, out.Bytes().size());

    // The whole record, the base part first.
    fixtures::CBufferStream whole;
    ASSERT_EQ(0, m_level.WriteProgress(&whole));
    m_level.Restart(1);
    // The restart empties the slots and this line spoils the text, so what the checks find
    // afterwards must come from the record.
    p->iLoseText = -1;
    fixtures::CBufferStream in(whole.Bytes());
    ASSERT_EQ(0, m_level.ReadProgress(&in, 79));
    EXPECT_EQ(0u, in.BytesLeft());
    EXPECT_EQ((std::vector<int>{1, 6}), Occupied());
    EXPECT_EQ(0.0f, m_level.m_fSpawnWait) << "the restart's wait is not kept";
    EXPECT_EQ(90, p->iLoseText);
    fixtures::CBufferStream again;
    ASSERT_EQ(0, m_level.WriteProgress(&again));
    // Writing again also covers the fields that no check names, as a value lost in reading would
    // change the bytes.
    EXPECT_EQ(whole.Bytes(), again.Bytes());

    struct SCase
    {
        const char* pszName;
        // Counted from the start of the kind's own part, so it falls in slot 0: target at 0, fade
        // at 4, state at 12. That slot is empty in the record, yet its fade and state are still
        // checked.
        size_t nOffset;
        std::vector<BYTE> bytes;
    };
    const SCase cases[] = {
        {"a target beyond the targets", 0, {8}},
        {"a state beyond vanishing after a hit", 12, {4, 0, 0, 0}},
        {"a fade that is no number", 4, {0, 0, 0xC0, 0x7F}},
    };
    for (const SCase& test : cases)
    {
        std::vector<BYTE> bytes = out.Bytes();
        std::copy(test.bytes.begin(), test.bytes.end(), bytes.begin() + long(test.nOffset));
        fixtures::CBufferStream bad(bytes);
        EXPECT_LT(m_level.ReadKindProgress(&bad), 0) << test.pszName;
        // A refused record must leave the board as it was, so nothing may be taken over before all
        // the slots have passed.
        EXPECT_EQ((std::vector<int>{1, 6}), Occupied()) << test.pszName << ": the slots stay";
    }
}
