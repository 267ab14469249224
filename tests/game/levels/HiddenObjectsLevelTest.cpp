// The hidden-object level on fixture levels written with the project's writers: the toolbar's list, the clicks,
// what finding an object sets off, use-zone tooltips, mode ends, triggers, the timed clock and hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/GameData.h"
#include "game/hud/Flashlight.h"
#include "game/levels/HiddenObjectsFixture.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "support/BufferStream.h"

using namespace hidden_test;
using scenetest::SRect;

namespace
{
// Short names for the flag words, so that an expected state reads as one sum: V | C is an object
// still to be found, V | C | D one that was found.
constexpr DWORD V = OBJECT_VISIBLE, C = OBJECT_CLICKABLE, D = OBJECT_DONE;
constexpr DWORD HO = OBJECT_KIND_HIDDEN;

// Every stage is a default record. The tests pass as many stages here as they pass to Part, since
// the two records describe the same stages, one half each.
SLevelBaseFile Base(size_t nStages = 1)
{
    SLevelBaseFile base;
    base.stages.resize(nStages);
    return base;
}

// The stages come by value and are moved in, so a test may go on changing its own stage record and
// build a second level from it.
SHiddenObjectsFile Part(std::vector<SHiddenObjectsStageFile> stages)
{
    SHiddenObjectsFile part;
    part.stages = std::move(stages);
    return part;
}

// n hidden objects of keys 100, 101 ... side by side, 50 pixels wide.
std::vector<SPlaced> Row(DWORD n, DWORD dwKind = HO)
{
    std::vector<SPlaced> objects;
    // Each rectangle is 40 pixels wide on a pitch of 50, so object i is hit at x = 50 * i + 20.
    // The clicks at 20, 70 and 120 in the tests below are objects 0, 1 and 2.
    for (DWORD i = 0; i < n; ++i)
        objects.push_back(Placed(dwKind, 100 + i, {50.0f * i, 0.0f, 50.0f * i + 40.0f, 40.0f}));
    return objects;
}

// Makes one record per object of the level and fills only record i. The list is indexed by object
// number, so n has to be the level's object count.
std::vector<SLinkedObjectsFile> Linked(size_t n, size_t i, std::vector<DWORD> objects, BYTE bNotCounted = 0)
{
    std::vector<SLinkedObjectsFile> linked(n);
    linked[i] = {bNotCounted, std::move(objects)};
    return linked;
}

class HiddenObjectsLevelTest : public ::testing::Test
{
protected:
    // The highest sound number expected in a log here is 30, so 40 sounds cover them. This reaches
    // only the fixture's own world: a world built inside a test has no such sounds unless that
    // test adds them.
    HiddenObjectsLevelTest() { h.w.AddSounds(40); }

    // The level flow's entry into the current stage.
    void Enter() { h.m_pLevel->EndMode(1, -1, -1); }
    // Refers to the level's live record, not to a copy, so it shows the flags as they are after
    // each click. It needs a level made by MakeLevel first.
    const SSceneObject& O(DWORD i) { return h.m_pLevel->m_pObjects[i]; }
    bool Found(DWORD i) { return O(i).dwFlags & D; }
    std::string Entries() { return h.m_pToolbar->Entries(); }

    CHiddenWorld h;
};
} // namespace

// Objects 3 to 7 each miss the list for a different reason: found, not clickable, of another mode,
// not counted, a trigger. Only objects 0, 1 and 2 are left, with the keys 7, 5 and 7.
TEST_F(HiddenObjectsLevelTest, ToolbarListsOneEntryPerKeyInTheObjectOrder)
{
    std::vector<SPlaced> objects = Row(8);
    const DWORD keys[8] = {7, 5, 7, 9, 9, 8, 4, 6};
    for (DWORD i = 0; i < 8; ++i)
        objects[i].object.dwKey = keys[i];
    objects[3].object.dwFlags = V | C | D;        // found
    objects[4].object.dwFlags = V;                // not clickable
    objects[5].object.dwKind = OBJECT_KIND_EXTRA; // another mode's
    objects[7].object.dwFlags = V | C | OBJECT_TRIGGER;
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    // Record 6 belongs to the object of key 4. Its flags are those of an object to find, so the
    // not-counted mark alone keeps it off the list.
    stage.linked = Linked(8, 6, {}, 1); // not counted
    SHiddenObjectsFile part = Part({stage});
    part.toolbarRecords.resize(8);
    // Records 0 and 1 differ in size so that the log tells them apart. Both adds of key 7 are
    // expected with image 0 and 48 x 24, although the second one comes from object 2.
    part.toolbarRecords[0] = {48.0f, 24.0f};
    part.toolbarRecords[1] = {64.0f, 32.0f};
    // The order swaps the first two objects: object 1 with key 5 comes first, then objects 0 and 2
    // with key 7. That gives "5x1 7x2" where plain index order would begin with 7.
    h.MakeLevel(objects, Base(), part, 2, {1, 0, 2, 3, 4, 5, 6, 7});
    Enter();
    EXPECT_EQ("5x1 7x2", Entries());
    EXPECT_EQ((std::vector<std::string>{"add 5 image 1 size 64 32 animate 1", "add 7 image 0 size 48 24 animate 1",
                                        "add 7 image 0 size 48 24 animate 1"}),
              h.Lines("add"));

    // A mode with its own list takes it in list order (not-counted objects included) and the picture layout.
    stage.modes[HO].objects = {2, 6, 1, 3};
    CHiddenWorld listed;
    listed.MakeLevel(objects, Base(), Part({stage}));
    listed.m_pLevel->EndMode(1, -1, -1);
    // The list 2, 6, 1, 3 stands for the keys 7, 4, 5 and 9. Object 3 is found already and drops
    // out, and object 0 is not listed, so key 7 counts once here.
    EXPECT_EQ("7x1 4x1 5x1", listed.m_pToolbar->Entries());
    EXPECT_EQ(1u, listed.Lines("layout 1").size());
}

TEST_F(HiddenObjectsLevelTest, RandomSubsetListsThatManyGroupsAndAllInDeveloperMode)
{
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].bRandomSubset = 1;
    stage.dwSubsetSize = 4;
    h.MakeLevel(Row(10), Base(), Part({stage}));
    Enter();
    // The draw is random, so the test checks how many entries there are and which range they come
    // from, not which keys were picked.
    ASSERT_EQ(4u, h.m_pToolbar->m_entries.size());
    std::set<INT> keys;
    for (const CListToolbar::SEntry& e : h.m_pToolbar->m_entries)
    {
        EXPECT_GE(e.iKey, 100);
        EXPECT_LT(e.iKey, 110);
        keys.insert(e.iKey);
    }
    // A set drops duplicates, so four keys in it prove that the four entries are four different
    // groups out of 100 to 109.
    EXPECT_EQ(4u, keys.size());

    CHiddenWorld developer;
    // Set before the level is entered, because the entry fills the toolbar. The stage still asks
    // for a subset of 4, and all 10 objects are listed nevertheless.
    developer.w.m_pData->m_bDeveloperMode = 1;
    developer.MakeLevel(Row(10), Base(), Part({stage}));
    developer.m_pLevel->EndMode(1, -1, -1);
    EXPECT_EQ(10u, developer.m_pToolbar->m_entries.size());
}

namespace
{
// Objects for the click table: two overlapping ones, one behind a mask drawn after it, one after a mask drawn
// before it. The masks' textures are 4 x 4 and their left halves opaque.
std::vector<SPlaced> ClickScene()
{
    // Objects 0 and 1 overlap from 150 to 200 on both axes, so 175, 175 lies in both. The mask at
    // index 3 covers object 2 and comes after it; the mask at index 4 covers object 5 and comes
    // before it. The masks lack the clickable flag.
    return {Placed(HO, 1, {100, 100, 200, 200}),
            Placed(HO, 2, {150, 150, 250, 250}),
            Placed(HO, 3, {400, 100, 500, 200}),
            Placed(OBJECT_KIND_MASK, 0, {400, 100, 500, 200}, V),
            Placed(OBJECT_KIND_MASK, 0, {600, 100, 700, 200}, V),
            Placed(HO, 4, {600, 100, 700, 200})};
}
} // namespace

// The masked object spans x 400 to 500. A click at 420 is 20 of 100 pixels in, on the opaque left
// half, and finds nothing; one at 480 is 80 pixels in, on the transparent half, and reaches object
// 2. At 620 the texel is opaque too, but object 5 is drawn over that mask.
TEST_F(HiddenObjectsLevelTest, ClickNeedsReleaseAndPressOnTheLastDrawnCandidateOutsideOpaqueMasks)
{
    struct SCase
    {
        const char* pszName;
        FLOAT fX, fY, fPressX, fPressY;
        // Index of the one object that must be found, or -1 when the click must be refused. It
        // also decides which result the click has to return.
        INT iFound;
    } cases[] = {
        {"on an object", 120, 120, 120, 120, 0},
        {"the last drawn of two", 175, 175, 175, 175, 1},
        {"pressed elsewhere", 120, 120, 300, 300, -1},
        {"released elsewhere", 300, 300, 120, 120, -1},
        {"behind an opaque texel", 420, 150, 420, 150, -1},
        {"behind a transparent texel", 480, 150, 480, 150, 2},
        {"over a mask drawn before it", 620, 150, 620, 150, 5},
    };
    SHiddenObjectsFile part = Part({HiddenStage(HO)});
    part.masks = {{0x3333}};
    for (const SCase& c : cases)
    {
        // A new world for each case, so that an object found in one case cannot change the
        // candidates of the next.
        CHiddenWorld world;
        world.w.AddSounds(40);
        CHiddenObjectsLevel* pLevel = world.MakeLevel(ClickScene(), Base(), part);
        C3DTexture* pTexture = world.w.m_pEngine->CreateTexture(1, 0x52);
        // The size has to match the 4 x 4 texels that the mask's bits describe, as the point
        // clicked is turned into a texel of this texture.
        pTexture->m_wWidth = pTexture->m_wHeight = 4;
        // Each rectangle is a part of the mesh with the number of its object, so parts 3 and 4 are
        // the two masks of ClickScene.
        pLevel->m_pSceneMesh->SetPartTexture(pTexture, 3, 0);
        pLevel->m_pSceneMesh->SetPartTexture(pTexture, 4, 0);
        pLevel->EndMode(1, -1, -1);
        const HRESULT hr = world.Click(c.fX, c.fY, c.fPressX, c.fPressY);
        EXPECT_EQ(c.iFound >= 0 ? RESULT_OK : RESULT_FAILED, hr) << c.pszName;
        // Goes over all objects and not just the expected one, so a click that also finds a second
        // object under the point fails the case.
        for (DWORD i = 0; i < pLevel->m_dwObjectCount; ++i)
            EXPECT_EQ(INT(i) == c.iFound, bool(pLevel->m_pObjects[i].dwFlags & D)) << c.pszName << " object " << i;
        // The test made the texture and destroys it itself. The mesh outlives it until the world
        // goes at the end of the loop body, so both parts let go of it first.
        pLevel->m_pSceneMesh->SetPartTexture(nullptr, 3, 0);
        pLevel->m_pSceneMesh->SetPartTexture(nullptr, 4, 0);
        world.w.m_pEngine->DestroyTexture(pTexture);
    }
}

TEST_F(HiddenObjectsLevelTest, OnlyListedTriggersOrAllowedGhostsAreCandidates)
{
    std::vector<SPlaced> objects = {Placed(HO, 1, {0, 0, 40, 40}), Placed(HO, 1, {50, 0, 90, 40}),
                                    Placed(OBJECT_KIND_GHOST, 9, {100, 0, 140, 40}),
                                    Placed(OBJECT_KIND_EXTRA, 2, {150, 0, 190, 40})};
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    // Only object 0 is listed. Object 1 has the same key 1 but adds nothing to the count, hence
    // "1x1".
    stage.modes[HO].objects = {0};
    stage.triggers = {MakeLevelPair(0, 1)}; // object 1 becomes a trigger on entry
    h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    ASSERT_EQ("1x1", Entries());
    EXPECT_LT(h.Click(120, 20), 0); // a ghost without the block's leave
    EXPECT_LT(h.Click(170, 20), 0); // another mode's object
    EXPECT_EQ(0, h.Click(20, 20));
    ASSERT_EQ("", Entries());
    // Object 1 shares the completed key, yet it is a trigger.
    EXPECT_EQ(0, h.Click(70, 20));
    // Clicking a trigger does not fire it at once. The level keeps the object's index as pending,
    // and the frames that follow carry out the rest.
    EXPECT_EQ(1, h.m_pLevel->m_iPendingTrigger);

    // Without the trigger entry object 1 is an ordinary object again, so the second half can show
    // how it is treated through its key alone.
    stage.triggers.clear();
    stage.modes[HO].bGhostsAllowed = 1;
    CHiddenWorld ghosts;
    ghosts.w.AddSounds(40);
    ghosts.MakeLevel(objects, Base(), Part({stage}));
    ghosts.m_pLevel->EndMode(1, -1, -1);
    EXPECT_EQ(0, ghosts.Click(120, 20));
    EXPECT_TRUE(ghosts.m_pLevel->m_pObjects[2].dwFlags & D);
    EXPECT_EQ(std::vector<std::string>{"play 30"}, ghosts.Lines("play"));
    // A listed key that was found is no candidate any more.
    EXPECT_EQ(0, ghosts.Click(20, 20));
    // Object 1 was not found itself, but its key 1 had a single entry, which object 0 has just
    // used up. The click is therefore refused.
    EXPECT_LT(ghosts.Click(70, 20), 0);
}

// A swallowed click returns 0 and finds nothing; a refused one returns a negative result. Each
// waiting state is set by hand and cleared before the next, so each is shown to hold back the
// click on its own.
TEST_F(HiddenObjectsLevelTest, ClicksAreSwallowedWhileTheLevelWaitsAndRefusedInTheQuiz)
{
    SHiddenObjectsFile part = Part({HiddenStage(HO)});
    part.bWobbleEnabled = 1;
    CHiddenObjectsLevel* pLevel = h.MakeLevel(Row(2), Base(), part);
    Enter();
    ASSERT_EQ(1.0f, pLevel->m_fWobble);
    EXPECT_EQ(0, h.Click(20, 20)); // the intro wobble runs
    pLevel->m_fWobble = 0.0f;
    pLevel->m_iPendingTrigger = 1;
    EXPECT_EQ(0, h.Click(20, 20));
    pLevel->m_iPendingTrigger = -1;
    pLevel->m_bRestoreResult = 1;
    EXPECT_EQ(0, h.Click(20, 20));
    pLevel->m_bRestoreResult = 0;
    // One check is enough for the three swallowed clicks, as the found flag would have stayed set
    // after any of them.
    EXPECT_FALSE(Found(0));
    pLevel->m_iMode = HIDDEN_MODE_QUIZ;
    EXPECT_LT(h.Click(20, 20), 0);
    pLevel->m_iMode = HO;
    // The same click finds the object once no state is in the way, which shows that the earlier
    // clicks did aim at something that could be found.
    EXPECT_EQ(0, h.Click(20, 20));
    EXPECT_TRUE(Found(0));
}

TEST_F(HiddenObjectsLevelTest, FindingPlaysCountsBurstsAndFindsLinkedAndDependentObjects)
{
    std::vector<SPlaced> objects = {
        Placed(HO, 1, {100, 100, 200, 200}), Placed(HO, 1, {300, 100, 400, 200}), Placed(HO, 2, {500, 100, 600, 200}),
        Placed(OBJECT_KIND_EXTRA, 9, {700, 100, 800, 200}), Placed(OBJECT_KIND_FOREGROUND, 0, {0, 300, 100, 400}, 0)};
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    // Object 3 is of another mode and could not be clicked in this one. The link from object 0
    // finds it along with that object.
    stage.linked = Linked(5, 0, {3});
    stage.dependants.resize(5);
    // Objects 0 and 1 both name object 4, so its counter has to go down twice, from 2 to 0, before
    // the object appears.
    stage.dependants[0].objects = {4};
    stage.dependants[1].objects = {4};
    stage.sparkle = {1, 0, 0, 0, 0};
    stage.noBurst = {0, 0, 1, 0, 0};
    CHiddenObjectsLevel* pLevel = h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    ASSERT_EQ("1x2 2x1", Entries());
    EXPECT_EQ(std::vector<std::string>{"pulse 150 150 part 17"}, h.Lines("pulse"));
    h.ClearLog();

    EXPECT_EQ(0, h.Click(150, 150));
    // The whole log is compared, so the order counts and an extra line fails. The clicked object
    // is dealt with first, then the linked one, and last the sparkle stops; handle 1 is the pulse
    // started on entry.
    EXPECT_EQ((std::vector<std::string>{"play 11", "found 1 object 0", "burst 150 150 part 5", "found 9 object 3",
                                        "burst 750 150 part 4", "stop 1"}),
              std::vector<std::string>(h.w.m_log.begin(), h.w.m_log.end()));
    EXPECT_EQ(V | C | D | OBJECT_FADING_OUT, O(0).dwFlags);
    // No frame has run since the click. The fade is only marked in the flags and the alpha still
    // has its full value.
    EXPECT_EQ(1.0f, O(0).fAlpha);
    EXPECT_TRUE(Found(3));
    // The dependant waits for both objects that name it.
    EXPECT_EQ(0u, O(4).dwFlags & OBJECT_FADING_IN);
    // The toolbar was told of key 9 as well, but it has no entry for that key, so just the count
    // of key 1 goes down.
    EXPECT_EQ("1x1 2x1", Entries());

    h.ClearLog();
    h.Click(350, 150);
    EXPECT_TRUE(O(4).dwFlags & OBJECT_FADING_IN);
    EXPECT_TRUE(h.Lines("play 2").empty()); // the list is not done yet
    h.ClearLog();
    h.Click(550, 150); // no burst for this one; the last entry plays the group sound
    EXPECT_EQ((std::vector<std::string>{"play 11", "found 2 object 2", "play 21"}),
              std::vector<std::string>(h.w.m_log.begin(), h.w.m_log.end()));

    // What was found is in the saved state.
    fixtures::CBufferStream saved;
    ASSERT_EQ(RESULT_OK, pLevel->WriteState(&saved));
    CHiddenWorld later;
    // The second level is built from the same records but not entered. What it holds after the
    // read therefore comes from the saved bytes and not from an entry.
    CHiddenObjectsLevel* pLater = later.MakeLevel(objects, Base(), Part({stage}));
    fixtures::CBufferStream reading(saved.Bytes());
    ASSERT_EQ(RESULT_OK, pLater->ReadState(&reading, 79)) << pLater->GetReadError();
    // Compares whole flag words, so a fade under way at the time of saving has to survive as well
    // as the found flag.
    for (DWORD i = 0; i < 5; ++i)
        EXPECT_EQ(O(i).dwFlags, pLater->m_pObjects[i].dwFlags) << i;
    const auto* pStage = static_cast<SHiddenObjectsStage*>(pLater->GetStage(0));
    EXPECT_EQ(0, pStage->pwDependantCounters[4]);
    EXPECT_EQ(1, pStage->pbSparkleDone[0]);
}

TEST_F(HiddenObjectsLevelTest, LinkedCollectionObjectsWaitForTheListAndFoundOnesStayFound)
{
    std::vector<SPlaced> objects = {Placed(HO, 1, {0, 0, 40, 40}), Placed(HO, 2, {50, 0, 90, 40}),
                                    Placed(OBJECT_KIND_COLLECTION, 3, {100, 0, 140, 40}),
                                    Placed(OBJECT_KIND_EXTRA, 4, {150, 0, 190, 40}, V | C | D)};
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.linked.resize(4);
    // Object 2 is a collection object named by both hidden objects, and object 3 was found before
    // the level began. The first click empties only half of the list, so object 2 has to wait for
    // the second.
    stage.linked[0].objects = {2, 3};
    stage.linked[1].objects = {2};
    h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    h.Click(20, 20);
    EXPECT_FALSE(Found(2));
    // The extra object was found before: it is not shown again.
    EXPECT_EQ(V | C | D, O(3).dwFlags);
    h.Click(70, 20);
    EXPECT_TRUE(Found(2));
}

namespace
{
// A zone tooltip whose slot 0 (centre 30, 40) is linked to object 0 of level 0, opened 100 units.
CTooltipZone* MakeZoneTooltip(CHiddenWorld* pWorld)
{
    auto* pTooltip = new CTooltipZone(pWorld->w.m_p, 0);
    SElementDefinition definition;
    SSceneObject slot = scenetest::Object(TOOLTIP_KIND_ZONE, 0, 0);
    slot.vCentre = {30.0f, 40.0f, 0.0f};
    definition.objects = {slot};
    STooltipZoneFile file;
    file.fOpenOffset = 100.0f;
    file.links = {{{0, 0, 0}, -1}};
    // The bytes come from the project's own writers, the element definition first and the zone's
    // data after it, because ReadTooltipFile takes both from one stream in that order.
    fixtures::CBufferStream stream(scenetest::Bytes(
        [&](CStream* s) { return WriteElementDefinition(s, definition) && WriteTooltipZone(s, file); }));
    EXPECT_EQ(RESULT_OK, pTooltip->Init());
    EXPECT_EQ(RESULT_OK, pTooltip->ReadTooltipFile(&stream));
    // The tooltip is made with new and handed to the world; the tests use the returned pointer
    // only to look at its state and never delete it.
    pWorld->w.SetTooltips({pTooltip});
    return pTooltip;
}
} // namespace

TEST_F(HiddenObjectsLevelTest, CollectionObjectFliesIntoItsTooltipSlotInsteadOfBursting)
{
    // Moves the scene 64 pixels to the right. The object's centre at x 150 is then at 214 on
    // screen, which is where the click goes and where the trail starts.
    h.m_pToolbar->m_fMenubarWidth = 64.0f;
    std::vector<SPlaced> objects = {Placed(OBJECT_KIND_COLLECTION, 1, {100, 100, 200, 200})};
    h.MakeLevel(objects, Base(), Part({HiddenStage(OBJECT_KIND_COLLECTION)}));
    CTooltipZone* pTooltip = MakeZoneTooltip(&h);
    Enter();
    h.ClearLog();
    // The scene starts right of the menubar.
    EXPECT_EQ(0, h.Click(214, 150));
    // D = max(1024 / 1024, 768 / 768) = 1: the slot at (64 + 100 + 30, 40).
    EXPECT_EQ(std::vector<std::string>{"trail 214 150 -> 194 40 part 6"}, h.Lines("trail"));
    EXPECT_TRUE(h.Lines("burst").empty());
    EXPECT_TRUE(pTooltip->m_pObjects[0].dwFlags & (D | OBJECT_FADING_IN));
    EXPECT_EQ(TOOLTIP_OPENING, pTooltip->m_dwTransitionState);

    // The collection mode's end asks the tooltips that are not completed to check their completion.
    h.Settle();
    // The tooltip has a single slot, so that one object completes it. No next mode was set, and
    // the level falls back to the arrows mode.
    EXPECT_EQ(1, pTooltip->m_bCompleted);
    EXPECT_EQ(HIDDEN_MODE_ARROWS, h.m_pLevel->m_iMode);
}

TEST_F(HiddenObjectsLevelTest, UseZoneObjectOpensItsTooltipAndSparklesUntilAnotherIsUsed)
{
    std::vector<SPlaced> objects = {Placed(HO, 1, {0, 0, 40, 40}), Placed(HO, 2, {50, 0, 90, 40}),
                                    Placed(HO, 3, {100, 0, 140, 40})};
    // The link counts from 1: a 1 names the tooltip of index 0. As the world has just that one
    // tooltip, a 2 names nothing.
    objects[0].object.wTooltipLink = 1;
    objects[1].object.wTooltipLink = 1;
    objects[2].object.wTooltipLink = 2; // names no tooltip: found as usual
    h.MakeLevel(objects, Base(), Part({HiddenStage(HO)}));
    auto* pTooltip = new CTooltipUseZone(h.w.m_p, 0);
    h.w.SetTooltips({pTooltip});
    Enter();
    h.ClearLog();

    EXPECT_EQ(0, h.Click(20, 20));
    // The click returns 0 as for a find, but the object is only taken in use: it stays unfound
    // while its tooltip opens.
    EXPECT_FALSE(Found(0));
    EXPECT_EQ(pTooltip, h.m_pLevel->m_pActiveUseZone);
    EXPECT_EQ(0, h.m_pLevel->m_iUsingObject);
    EXPECT_EQ(0 * 65536 + 0, pTooltip->m_iCurrentKey);
    EXPECT_EQ(TOOLTIP_OPENING, pTooltip->m_dwTransitionState);
    EXPECT_EQ(std::vector<std::string>{"pulse 20 20 part 17"}, h.Lines("pulse"));

    h.ClearLog();
    h.Click(70, 20);
    EXPECT_EQ(1, h.m_pLevel->m_iUsingObject);
    // The object's index is the low part of the key and the high part is 0 here, so object 1 gives
    // 0 * 65536 + 1 = 1.
    EXPECT_EQ(1, pTooltip->m_iCurrentKey);
    // The new sparkle starts before the old one stops. Handle 1 is the pulse of object 0, so the
    // stop must not hit the pulse just begun for object 1.
    EXPECT_EQ((std::vector<std::string>{"pulse 70 20 part 17", "stop 1"}),
              std::vector<std::string>(h.w.m_log.begin(), h.w.m_log.end()));

    h.Click(120, 20);
    EXPECT_TRUE(Found(2));
    // Finding an ordinary object ends the use as well: the active zone goes back to null and the
    // object in use to -1.
    EXPECT_EQ(nullptr, h.m_pLevel->m_pActiveUseZone);
    EXPECT_EQ(-1, h.m_pLevel->m_iUsingObject);

    // A hidden tooltip is no use zone either.
    pTooltip->m_bHidden = 1;
    h.Click(70, 20);
    // Object 1 still has its link, but with the tooltip hidden it takes the ordinary way and is
    // found by one click.
    EXPECT_TRUE(Found(1));
}

namespace
{
// A tooltip of the kind with one link, naming a level, that logs where the tutorial pages draw it.
template <typename TKind> class CDrawnTooltip : public TKind
{
public:
    CDrawnTooltip(SSharedInfos* p, WORD wIndex, WORD wLevel, BYTE bHidden, Log* pLog) : TKind(p, wIndex), m_pLog(pLog)
    {
        // Members of the base are reached through this, because the base depends on the template
        // parameter and a plain name would not be looked up in it.
        this->m_bHidden = bHidden;
        // The link is written only if the allocation did not fail; GetLink(0) needs both the
        // memory and the count.
        if (this->AllocLinks(1) >= 0)
        {
            this->m_dwLinkCount = 1;
            this->GetLink(0)->wLevel = wLevel;
        }
    }
    void RenderAt(BYTE bOpen) override
    {
        m_pLog->push_back("tooltip " + std::to_string(this->m_wIndex) + (bOpen ? " open" : " at rest"));
    }
    Log* m_pLog;
};
} // namespace

// Page 6 draws the zone tooltips and page 7 the use zones. Tooltips 2 and 6 belong to another
// level, and 3 is hidden with nothing in this stage to show it. Tooltips 1 and 7 are hidden too,
// but the mode's end and the stage's entry name them, so they count as met.
TEST_F(HiddenObjectsLevelTest, TutorialPagesDrawTheTooltipsTheStageMeetsTheWaitingUseZoneLast)
{
    using CZone = CDrawnTooltip<CTooltipZone>;
    using CUseZone = CDrawnTooltip<CTooltipUseZone>;
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].showTooltips = {1}; // shown once the hidden objects are found
    SLevelBaseFile base = Base();
    base.stages[0].entryShowTooltip = {7};
    h.MakeLevel(Row(1), base, Part({stage}));
    Log* pLog = &h.w.m_log;
    // Kept in a variable because the level has to be given the same tooltip below. It is fifth in
    // the list, yet it must be drawn after tooltip 7.
    CTooltip* pWaiting = new CUseZone(h.w.m_p, 4, 0, 0, pLog);
    h.w.SetTooltips({
        new CZone(h.w.m_p, 0, 0, 0, pLog),    // this level's, shown
        new CZone(h.w.m_p, 1, 0, 1, pLog),    // this level's, hidden, shown when the mode ends
        new CZone(h.w.m_p, 2, 1, 0, pLog),    // another level's
        new CZone(h.w.m_p, 3, 0, 1, pLog),    // this level's, hidden in this stage
        pWaiting,                             // the use zone waiting for its object
        new CUseZone(h.w.m_p, 5, 0, 0, pLog), // this level's
        new CUseZone(h.w.m_p, 6, 1, 0, pLog), // another level's
        new CUseZone(h.w.m_p, 7, 0, 1, pLog), // this level's, hidden, shown by the stage's entry
    });
    Enter();
    // Stands in for a click on a linked object, and comes after the entry so that the entry cannot
    // reset it.
    h.m_pLevel->m_pActiveUseZone = static_cast<CTooltipUseZone*>(pWaiting);
    const struct
    {
        INT iPage;
        std::vector<std::string> drawn;
    } cases[] = {
        {6, {"tooltip 0 at rest", "tooltip 1 at rest"}},
        {7, {"tooltip 5 open", "tooltip 7 open", "tooltip 4 open"}},
    };
    for (const auto& c : cases)
    {
        h.ClearLog();
        h.w.m_pData->m_iTutorialPage = c.iPage;
        h.m_pLevel->RenderTutorial();
        EXPECT_EQ(c.drawn, h.Lines("tooltip")) << "page " << c.iPage;
    }
}

TEST_F(HiddenObjectsLevelTest, EmptiedListEndsTheModeWithItsEndTextIntoTheNextMode)
{
    SHiddenObjectsStageFile stage = HiddenStage(OBJECT_KIND_EXTRA);
    // The end text 7 and the next mode's entry text 8 differ, so the queue shows that the old
    // mode's text comes before the new one's.
    stage.modes[OBJECT_KIND_EXTRA].endText = {7, 0, 0, 0};
    stage.modes[OBJECT_KIND_EXTRA].dwNextMode = HO;
    stage.modes[HO].entryText = {8, 0, 0, 0};
    std::vector<SPlaced> objects = {Placed(OBJECT_KIND_EXTRA, 1, {0, 0, 40, 40}), Placed(HO, 2, {50, 0, 90, 40})};
    h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    h.Click(20, 20);
    h.Settle(1); // the found object still fades: the level is busy
    EXPECT_EQ(OBJECT_KIND_EXTRA, DWORD(h.m_pLevel->m_iMode));
    h.Settle();
    EXPECT_EQ(HO, DWORD(h.m_pLevel->m_iMode));
    EXPECT_EQ("2x1", Entries());
    // Stops the test if the queue is shorter, as the two lines below read its entries 0 and 1.
    ASSERT_EQ(2u, h.m_pLevel->m_dwPopupCount);
    EXPECT_EQ(7, h.m_pLevel->m_piPopupQueue[0]);
    EXPECT_EQ(8, h.m_pLevel->m_piPopupQueue[1]);

    // A mode whose listed objects are all found lists nothing, and the next frame ends it.
    stage.modes[HO].objects = {0};
    stage.dwInitialMode = HO;
    std::vector<SPlaced> found = objects;
    found[0].object.dwFlags |= D;
    CHiddenWorld empty;
    empty.MakeLevel(found, Base(), Part({stage}));
    empty.m_pLevel->EndMode(1, -1, -1);
    EXPECT_EQ("", empty.m_pToolbar->Entries());
    // One frame is enough here, whereas the mode above had to wait: nothing was clicked, so no
    // fade keeps the level busy.
    empty.Settle(1);
    EXPECT_EQ(HIDDEN_MODE_ARROWS, empty.m_pLevel->m_iMode);
}

TEST_F(HiddenObjectsLevelTest, TriggerFadesOutAndInThenFires)
{
    struct SCase
    {
        // A value of -1 means no such jump. The level is made in a world of 2 levels, so level 1
        // can be requested, while level 2 is past the last one and completes the game.
        INT iNextStage, iNextLevel;
        DWORD dwNextMode;
        const char* pszLine; // the world call it makes, or ""
        INT iMode;           // the mode after it
    } cases[] = {
        {1, -1, TRIGGER_RESTART_MODE, "request stage 1", HO},
        {-1, 1, TRIGGER_RESTART_MODE, "request level 1", HO},
        {-1, 2, TRIGGER_RESTART_MODE, "game completed", HO},
        {-1, -1, DWORD(HIDDEN_MODE_ARROWS), "", HIDDEN_MODE_ARROWS},
        {-1, -1, TRIGGER_RESTART_MODE, "", HO},
    };
    for (const SCase& c : cases)
    {
        SHiddenObjectsStageFile stage = HiddenStage(HO);
        stage.triggers = {MakeLevelPair(0, 1)};
        stage.triggerText = {5, 0, 0, 0};
        stage.iTriggerNextStage = c.iNextStage;
        stage.iTriggerNextLevel = c.iNextLevel;
        stage.dwTriggerNextMode = c.dwNextMode;
        CHiddenWorld world;
        CHiddenObjectsLevel* pLevel = world.MakeLevel(Row(3), Base(2), Part({stage, HiddenStage(HO)}));
        pLevel->EndMode(1, -1, -1);
        world.Click(20, 20);
        // Taken after object 0 was found, so a restart of the mode goes back to a state in which
        // that object is still found.
        pLevel->SnapshotObjectFlags();
        ASSERT_EQ(0, world.Click(70, 20)) << c.pszLine;
        ASSERT_EQ(1, pLevel->m_iPendingTrigger);
        world.ClearLog();
        // A fade takes 20 frames. 25 of them end the fade out and begin the fade in, and 25 more
        // end that too, since 50 is more than 2 * 20.
        world.Settle(25); // faded out
        EXPECT_TRUE(pLevel->m_pObjects[1].dwFlags & OBJECT_FADING_IN) << c.pszLine;
        EXPECT_EQ(0, world.Click(120, 20)) << "swallowed during the cycle";
        EXPECT_FALSE(pLevel->m_pObjects[2].dwFlags & D);
        world.Settle(25);
        EXPECT_EQ(-1, pLevel->m_iPendingTrigger) << c.pszLine;
        // After the cycle the trigger has no fading flag left and is not marked as found, so it
        // can be clicked again.
        EXPECT_EQ(V | C | OBJECT_TRIGGER, pLevel->m_pObjects[1].dwFlags) << c.pszLine;
        EXPECT_EQ(5, pLevel->m_piPopupQueue[pLevel->m_dwPopupCount - 1]) << c.pszLine;
        if (*c.pszLine)
        {
            EXPECT_EQ(1u, world.Lines(c.pszLine).size()) << c.pszLine;
        }
        // The world only logs a request for a stage or level and does not carry it out here, so
        // the mode stays the same in those cases.
        EXPECT_EQ(c.iMode, pLevel->m_iMode) << c.pszLine;
    }
}

TEST_F(HiddenObjectsLevelTest, TriggerRestartPutsBackWhatWasFoundAndSwallowsTheNextClick)
{
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.triggers = {MakeLevelPair(0, 1)};
    CHiddenObjectsLevel* pLevel = h.MakeLevel(Row(3), Base(), Part({stage}));
    Enter();
    // Taken before the click on object 0, unlike in the test above, so the restart has to undo
    // that find.
    pLevel->SnapshotObjectFlags();
    h.Click(20, 20);
    // Lets the fade out of object 0 end first. The fading-in flag checked below can then come only
    // from the restart.
    h.Settle(25);
    h.Click(70, 20);
    h.Settle(50);
    EXPECT_EQ(1, pLevel->m_bRestoreResult);
    EXPECT_FALSE(Found(0));
    EXPECT_TRUE(O(0).dwFlags & OBJECT_FADING_IN);
    // Object 0 is back with its entry and object 2 was never found. Key 101 is missing because
    // object 1 is the trigger.
    EXPECT_EQ("100x1 102x1", Entries());
    EXPECT_EQ(0, h.Click(120, 20)); // swallowed while the restore result holds
    EXPECT_FALSE(Found(2));
}

TEST_F(HiddenObjectsLevelTest, TimedModeStartsTheClockWithSecondsPerObjectLeft)
{
    h.w.m_pData->m_iMode = GAME_MODE_TIMED;
    h.w.m_pData->m_iSecondsPerObject[HO] = 5;
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].dwSeconds = 60;
    std::vector<SPlaced> objects = Row(4);
    objects[3].object.dwFlags |= D;
    h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    // One of the four objects is found already, so three are left: 60 + 3 * 5 = 75 seconds.
    // Counting all four would give 80.
    EXPECT_EQ(75u, h.w.m_pClock->GetSecondsLeft());
}

TEST_F(HiddenObjectsLevelTest, LeavingQueuesTheLeaveTextUnlessTheStageIsCompleted)
{
    SLevelBaseFile base = Base();
    base.stages[0].leaveText = {3, 1, 0, 0};
    h.MakeLevel(Row(1), base, Part({HiddenStage(HO)}));
    Enter();
    h.m_pLevel->OnLeave();
    EXPECT_EQ(1u, h.m_pLevel->m_dwPopupCount);
    // The second call must add nothing, so the count stays at 1 and does not become 2.
    h.m_pLevel->m_bStageCompleted = 1;
    h.m_pLevel->OnLeave();
    EXPECT_EQ(1u, h.m_pLevel->m_dwPopupCount);
}

TEST_F(HiddenObjectsLevelTest, HintPointsAtAListedObjectOfTheModeOrShowsNothing)
{
    std::vector<SPlaced> objects = {Placed(HO, 1, {0, 0, 40, 40}), Placed(OBJECT_KIND_EXTRA, 2, {50, 0, 90, 40})};
    // The centre is set away from the rectangle, which ends at y 40. The expected 20, 700 thus
    // shows that the hint reads the object's record, while the click at 20, 20 still hits the
    // rectangle.
    objects[0].object.vCentre = {20.0f, 700.0f, 0.0f};
    objects[0].object.fHintValue = 3.0f;
    h.MakeLevel(objects, Base(), Part({HiddenStage(HO)}));
    h.w.m_pWorld->m_fAutoCenterSpeed = 0.1f;
    Enter();
    h.ClearLog();
    h.m_pLevel->UseHint();
    EXPECT_EQ(std::vector<std::string>{"hint at 20 700 3 top 0"}, h.Lines("hint at"));
    h.Click(20, 20);
    h.ClearLog();
    h.m_pLevel->UseHint();
    // The object left over belongs to another mode, so it gives the hint no target.
    EXPECT_TRUE(h.Lines("hint at").empty());
}

// In a flashlight mode a hint puts the disc on the object's place on screen, through the scene matrix however the
// camera stands, and keeps it there as the camera moves until the pointer takes the disc.
TEST_F(HiddenObjectsLevelTest, AHintInTheDarkPutsTheDiscOnTheObjectsPlaceOnScreen)
{
    std::vector<SPlaced> objects = {Placed(HO, 1, {380, 280, 420, 320})};
    objects[0].object.vCentre = {400.0f, 300.0f, 0.0f};
    // The look of 0.5 set below times this 10 shifts the object by 5 pixels, so its centre counts
    // as x 405.
    objects[0].object.fParallaxX = 10.0f;
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].bFlashlight = 1;
    h.MakeLevel(objects, Base(), Part({stage}));
    CFlashlight* pLight = new CFlashlight(h.w.m_p);
    h.w.m_pWorld->m_pFlashlight = pLight; // the world deletes it
    Enter();
    h.w.m_pData->m_vLook = {0.5f, 0.0f, 0.0f};
    // The scene right of a 64-pixel menubar, zoomed in and moved up.
    auto Scene = [&](FLOAT fZoom, FLOAT fX, FLOAT fY)
    {
        // Starts from the identity each time, so one camera does not add to the last. A scene
        // point lands at shift + zoom * point: 64 + 405 * 1.5 = 671.5 and -120 + 300 * 1.5 = 330
        // for the first camera.
        FLOAT* m = h.w.m_pData->m_matScene;
        h.w.m_p->m_pMath->MatrixIdentity(m);
        h.w.m_p->m_pMath->MatrixSetTranslationXYZ(m, fX, fY, 0.0f);
        h.w.m_p->m_pMath->MatrixScaleUniform(m, fZoom);
    };
    Scene(1.5f, 64.0f, -120.0f);
    h.m_pLevel->UseHint();
    EXPECT_FLOAT_EQ(64.0f + (400.0f + 5.0f) * 1.5f, pLight->m_vDiscPos.x) << "centre and parallax shift, zoomed";
    EXPECT_FLOAT_EQ(-120.0f + 300.0f * 1.5f, pLight->m_vDiscPos.y);
    Scene(2.0f, 0.0f, -300.0f);
    // No second hint is given. The frame update alone moves the disc to 405 * 2 = 810 and -300 +
    // 600 = 300.
    h.m_pLevel->Update();
    EXPECT_FLOAT_EQ((400.0f + 5.0f) * 2.0f, pLight->m_vDiscPos.x) << "the camera moved";
    EXPECT_FLOAT_EQ(-300.0f + 300.0f * 2.0f, pLight->m_vDiscPos.y);
    // The pointer takes the disc.
    h.m_pLevel->OnPointerDown(500.0f, 200.0f);
    // The camera moves once more, so a disc still tied to the object would go to 671.5, 330.
    // Staying at 500, 200 shows that the pointer has freed it.
    Scene(1.5f, 64.0f, -120.0f);
    h.m_pLevel->Update();
    EXPECT_FLOAT_EQ(500.0f, pLight->m_vDiscPos.x);
    EXPECT_FLOAT_EQ(200.0f, pLight->m_vDiscPos.y);
}

// In the dark the sparkles of the objects to find and the scene's star are drawn under the darkness, which hides
// them but where the torch shines; in the light the world draws them over the scene.
TEST_F(HiddenObjectsLevelTest, InTheDarkTheSparklesAndTheStarAreDrawnUnderTheDarkness)
{
    // Writes its mark into two logs: the world's, where the particles report, and the engine's,
    // where the drawn parts are. It draws nothing itself, so it adds no part to the counts.
    class CLoggedFlashlight : public CFlashlight
    {
    public:
        CLoggedFlashlight(SSharedInfos* p, scenetest::Log* pLog, C3DEngineMemory* pEngine)
            : CFlashlight(p), m_pLog(pLog), m_pEngine(pEngine)
        {
        }
        void Render() override
        {
            m_pLog->push_back("darkness");
            m_pEngine->Log("darkness");
        }
        scenetest::Log* m_pLog;
        C3DEngineMemory* m_pEngine;
    };
    C3DObject* pStar = h.w.m_pEngine->CreateObject(0x28010, 0x20C29);
    ASSERT_NE(pStar, nullptr);
    ASSERT_EQ(RESULT_OK, pStar->Create(1, 4, 4));
    h.w.m_pStars->m_pStarObject = pStar;
    // The parts drawn before and after the darkness, with the scene's star shown or not.
    auto DrawnAroundTheDark = [&](bool bStar)
    {
        CHiddenObjectsLevel* pLevel = h.m_pLevel;
        // An index equal to the number of stars stands for no current star, so the same level can
        // be drawn with and without it.
        pLevel->m_wCurrentStar = bStar ? 0 : pLevel->m_wStarCount;
        h.w.m_pEngine->m_vLog.clear();
        pLevel->Render();
        const std::vector<std::string>& log = h.w.m_pEngine->m_vLog;
        // In the light the mark is missing and find returns the end of the log. All parts then
        // count as drawn before it and none after.
        const auto dark = std::find(log.begin(), log.end(), "darkness");
        auto IsPart = [](const std::string& line) { return line.rfind("DrawPart", 0) == 0; };
        return std::make_pair(std::count_if(log.begin(), dark, IsPart), std::count_if(dark, log.end(), IsPart));
    };
    SGameData* pData = h.w.m_pData;
    SProgressRecord* pRecord = &pData->m_records[pData->m_iMode][pData->m_byProfile];
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    for (bool bDark : {true, false})
    {
        SCOPED_TRACE(bDark ? "in the dark" : "in the light");
        stage.modes[HO].bFlashlight = bDark ? 1 : 0;
        CHiddenObjectsLevel* pLevel = h.MakeLevel({Placed(HO, 1, {380, 280, 420, 320})}, Base(), Part({stage}));
        if (bDark)
            h.w.m_pWorld->m_pFlashlight =
                new CLoggedFlashlight(h.w.m_p, &h.w.m_log, h.w.m_pEngine); // the world deletes it
        Enter();
        // Set after the entry. The parentheses zero both records, and only the first is then made
        // a visible, clickable star.
        pLevel->m_pStars = new SStarRecord[2]();
        pLevel->m_wStarCount = 2;
        pLevel->m_pStars[0] = {{20.0f, 20.0f, 0.0f}, V | C, 1.0f};
        // The tutorials are seen: no tutorial takes this frame for its still.
        std::fill(std::begin(pRecord->m_bTutorialSeen), std::end(pRecord->m_bTutorialSeen), BYTE(1));
        h.ClearLog();
        const auto withStar = DrawnAroundTheDark(true);
        const auto without = DrawnAroundTheDark(false);
        EXPECT_EQ(bDark, pLevel->IsDark());
        // The level draws the star only in the dark, before the darkness; in the light the world draws it.
        EXPECT_EQ(without.first + (bDark ? 1 : 0), withStar.first);
        // The star must not add a part on top of the darkness, where it would be seen outside the
        // torch's light.
        EXPECT_EQ(without.second, withStar.second);
        const std::vector<std::string> drawn = h.Lines("");
        const auto pulses = std::find(drawn.begin(), drawn.end(), "particles draw 4");
        if (bDark)
        {
            const auto dark = std::find(drawn.begin(), drawn.end(), "darkness");
            ASSERT_NE(pulses, drawn.end());
            ASSERT_NE(dark, drawn.end());
            EXPECT_LT(pulses, dark) << "the pulses, then the dark";
        }
        else
            EXPECT_TRUE(h.Lines("particles draw").empty());
    }
    // The star object was only lent to the world, so the pointer is cleared before the object is
    // destroyed.
    h.w.m_pStars->m_pStarObject = nullptr;
    h.w.m_pEngine->DestroyObject(pStar);
}

// The torch's tutorial page shows the scene in the dark as the play shows it: the object list and the menubar, and
// in the timed mode the clock, are drawn over the darkness, which covers the whole screen but the lit disc.
TEST_F(HiddenObjectsLevelTest, TheTorchsTutorialPageDrawsTheInterfaceOverTheDarkness)
{
    class CLoggedFlashlight : public CFlashlight
    {
    public:
        CLoggedFlashlight(SSharedInfos* p, scenetest::Log* pLog) : CFlashlight(p), m_pLog(pLog) {}
        // The tutorial page draws the darkness through RenderAt, at a place it chooses, so this is
        // the call to log and not Render as in the test above.
        void RenderAt(const vec3*) override { m_pLog->push_back("draw darkness"); }
        scenetest::Log* m_pLog;
    };
    class CLoggedToolbar : public CListToolbar
    {
    public:
        using CListToolbar::CListToolbar;
        void RenderBody() override { m_pLog->push_back("draw bar"); }
        void RenderList() override { m_pLog->push_back("draw list"); }
        // Kept silent so that the expected lines hold just the bar, the list and the menubar.
        void RenderFrame() override {}
        void RenderMenubar() override { m_pLog->push_back("draw menubar"); }
    };
    class CLoggedClock : public CSceneTimer
    {
    public:
        CLoggedClock(SSharedInfos* p, scenetest::Log* pLog) : CSceneTimer(p, 0), m_pLog(pLog) {}
        void RenderClock(BYTE) override { m_pLog->push_back("draw clock"); }
        void RenderTime(INT, BYTE) override { m_pLog->push_back("draw time"); }
        scenetest::Log* m_pLog;
    };
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].bFlashlight = 1;
    h.MakeLevel({Placed(HO, 1, {380, 280, 420, 320})}, Base(), Part({stage}));
    h.w.m_pWorld->m_pFlashlight = new CLoggedFlashlight(h.w.m_p, &h.w.m_log); // the world deletes it
    CLoggedToolbar toolbar(h.w.m_p, &h.w.m_log);
    CLoggedClock clock(h.w.m_p, &h.w.m_log);
    // The toolbar and the clock live on this test's stack and are only lent. They are put in
    // before the entry, so that the entry already works with them.
    h.w.m_pWorld->m_pToolbar = &toolbar;
    h.w.m_pWorld->m_pClock = &clock;
    Enter();
    h.w.m_pData->m_iTutorialPage = 4;
    const struct
    {
        INT iMode;
        std::vector<std::string> drawn;
    } cases[] = {
        {GAME_MODE_NORMAL, {"draw darkness", "draw bar", "draw list", "draw menubar"}},
        {GAME_MODE_TIMED, {"draw darkness", "draw clock", "draw time", "draw bar", "draw list", "draw menubar"}},
    };
    for (const auto& c : cases)
    {
        // The mode changes between two draws of the same level without a new entry, so the page
        // has to look at it each time it draws.
        h.w.m_pData->m_iMode = c.iMode;
        h.ClearLog();
        h.m_pLevel->RenderTutorial();
        EXPECT_EQ(c.drawn, h.Lines("draw")) << "mode " << c.iMode;
    }
    // The fixture's own toolbar and clock go back before the local ones end with this function;
    // otherwise the world would be left with pointers to dead objects.
    h.w.m_pWorld->m_pToolbar = h.m_pToolbar.get();
    h.w.m_pWorld->m_pClock = h.w.m_pClock;
}

TEST_F(HiddenObjectsLevelTest, DeveloperSolveFindsTheModesObjectsAtOnceAndEndsTheMode)
{
    std::vector<SPlaced> objects = {
        Placed(HO, 1, {0, 0, 40, 40}), Placed(HO, 2, {50, 0, 90, 40}), Placed(OBJECT_KIND_GHOST, 3, {100, 0, 140, 40}),
        Placed(OBJECT_KIND_EXTRA, 4, {150, 0, 190, 40}), Placed(OBJECT_KIND_FOREGROUND, 0, {200, 0, 240, 40}, 0)};
    SHiddenObjectsStageFile stage = HiddenStage(HO);
    stage.modes[HO].bGhostsAllowed = 1;
    stage.dependants.resize(5);
    stage.dependants[1].objects = {4};
    h.MakeLevel(objects, Base(), Part({stage}));
    Enter();
    // Acts within the call: no frame runs between it and the checks, not even for the change of
    // mode.
    h.w.m_pWorld->SkipOrSolve();
    for (DWORD i : {0u, 1u, 2u})
        EXPECT_EQ(C | D, O(i).dwFlags) << i; // found, shown no more, no fade
    EXPECT_EQ(V | C, O(3).dwFlags);          // another mode's object stays
    // The object began with no flags at all. After a click it would fade in; here it is simply
    // visible at once.
    EXPECT_EQ(V, O(4).dwFlags);              // its counter reached 0
    EXPECT_EQ(HIDDEN_MODE_ARROWS, h.m_pLevel->m_iMode);
}

TEST_F(HiddenObjectsLevelTest, CurrentStarTakesTheClickBeforeTheObjectsUnderIt)
{
    CHiddenObjectsLevel* pLevel = h.MakeLevel(Row(1), Base(), Part({HiddenStage(HO)}));
    Enter();
    pLevel->m_pStars = new SStarRecord[2]();
    pLevel->m_wStarCount = 2;
    pLevel->m_wCurrentStar = 0;
    pLevel->m_pStars[0] = {{20.0f, 20.0f, 0.0f}, V | C, 1.0f};
    // The click at 22, 22 is about 2.8 pixels from the star's centre at 20, 20, well within the
    // radius of 10, and also inside the rectangle of object 0.
    h.w.m_pStars->m_fStarRadius = 10.0f;
    h.ClearLog();
    EXPECT_EQ(0, h.Click(22, 22));
    EXPECT_FALSE(Found(0));
    // The complete log has no find in it, so the click went to the star alone and did not pass on
    // to the object below.
    EXPECT_EQ((std::vector<std::string>{"star sound", "hints +1"}), h.Lines(""));
    EXPECT_EQ(0, h.Click(22, 22)); // the star is taken: now the object is found
    EXPECT_TRUE(Found(0));
}
