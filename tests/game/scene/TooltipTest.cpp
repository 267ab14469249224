// Tooltips: opening and closing with their slide, clicks on a closed and an open tooltip (and the clicks they let
// through), collection slots and completion, use keys on zones with their uses and groups, the hint on a zone.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/StageAction.h"
#include "tests/game/scene/SceneFixture.h"

using namespace scenetest;

namespace
{
constexpr DWORD V = OBJECT_VISIBLE, C = OBJECT_CLICKABLE, D = OBJECT_DONE;

// A hidden-object level that logs the objects it is asked to find.
class CFindLevel : public CHiddenObjectsLevel
{
public:
    CFindLevel(SSharedInfos* p, WORD wIndex, Log* pLog) : CHiddenObjectsLevel(p, wIndex), m_pLog(pLog)
    {
        m_dwType = ELEMENT_TYPE_HIDDEN_OBJECTS;
        m_dwObjectCount = 8;
        m_pObjects = new SSceneObject[8]();
    }
    void FindObject(DWORD dwObject, BYTE, INT) override { m_pLog->push_back("find " + std::to_string(dwObject)); }
    Log* m_pLog;
};

// Objects of both tooltips: 0 a button at (0..10), 1 and 2 zones at (20..30) and (40..50), 3 a mask over the
// second zone at (35..55); y 0 to 10 for all.
const std::vector<SRect> kQuads = {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}, {35, 0, 55, 10}};

SElementDefinition TooltipObjects(bool bMask)
{
    SElementDefinition d;
    d.fBackgroundWidth = 1024.0f;
    d.fBackgroundHeight = 768.0f;
    d.objects = {Object(4, 0, V | C), Object(2, 0, V | C), Object(2, 0, V | C), Object(11, 0, bMask ? V | C : 0)};
    d.objects[1].vCentre = {25.0f, 5.0f, 0.0f};
    d.objects[1].fHintValue = 0.5f;
    return d;
}

struct STooltipWorld
{
    STooltipWorld()
    {
        level = new CFindLevel(w.m_p, 0, &w.m_log);
        w.SetLevels({level});
        STooltipZoneFile zone;
        zone.fOpenOffset = 100.0f;
        zone.wOpenSound = 1;
        // Slots 1 and 2 stand for objects 5 and 6 of level 0.
        zone.links = {{{1, 0, 5}, 70}, {{2, 0, 6}, 71}};
        zone.iCompletionText = 72;
        zone.completion.show = {MakeObjectRef(false, 0, 7)};
        zone.wCompletionSound = 2;
        STooltipUseZoneFile use;
        use.wOpenSound = 1;
        // Zone 1 takes object 3 of level 0 twice; zone 2 takes object 4 once; the group waits for both.
        use.links = {{{1, 0, 3}, {0x00003}, 2, 80, 3, 81, 0, 82}, {{2, 0, 4}, {0x00004}, 1, 83, 3, 84, 0, -1}};
        use.groups = {{{0, 1}, 85, {}, 2}};
        use.groups[0].actions.hide = {MakeObjectRef(false, 0, 7)};
        zoneTip = new CTooltipZone(w.m_p, 0);
        useTip = new CTooltipUseZone(w.m_p, 1);
        w.SetTooltips({zoneTip, useTip});
        Load(
            zoneTip, [&](CStream* s) { return WriteTooltipZone(s, zone); }, false);
        Load(
            useTip, [&](CStream* s) { return WriteTooltipUseZone(s, use); }, true);
        w.AddSounds(4);
    }
    template <typename F> void Load(CTooltip* t, F write, bool bMask)
    {
        EXPECT_EQ(t->Init(), RESULT_OK);
        fixtures::CBufferStream s(
            Bytes([&](CStream* p) { return WriteElementDefinition(p, TooltipObjects(bMask)) && write(p); }));
        EXPECT_EQ(t->ReadTooltipFile(&s), RESULT_OK) << t->GetReadError();
        MakeQuadMesh(t->m_pSceneMesh, kQuads);
        MakeQuadMesh(t->m_pCollisionMesh, kQuads);
        t->UpdateTransition();
    }
    // A click pressed and released at x (y 5).
    void At(float x)
    {
        w.m_p->m_fMousePressX = x;
        w.m_p->m_fMousePressY = 5.0f;
        w.m_log.clear();
    }
    void Settle(CTooltip* t)
    {
        for (int i = 0; i < 20; ++i)
            t->UpdateTransition();
    }

    CSceneWorld w;
    CFindLevel* level;
    CTooltipZone* zoneTip;
    CTooltipUseZone* useTip;
};

float TranslationX(CTooltip* t)
{
    return t->m_pSceneMesh->GetMatrix()[12];
}
} // namespace

TEST(Tooltip, OpeningSlidesInAndClosesTheOthers)
{
    STooltipWorld t;
    t.useTip->Open(-1);
    t.Settle(t.useTip);
    ASSERT_EQ(t.useTip->m_dwTransitionState, TOOLTIP_OPEN);
    EXPECT_TRUE(t.zoneTip->Open(-1));
    EXPECT_EQ(t.zoneTip->m_dwTransitionState, TOOLTIP_OPENING);
    EXPECT_EQ(t.useTip->m_dwTransitionState, TOOLTIP_CLOSING);
    // 0.1 a frame: busy until the value passes 1, with the eased slide towards the open offset.
    int nBusy = 0;
    while (t.zoneTip->UpdateTransition() == 3 && nBusy < 100)
        ++nBusy;
    EXPECT_GE(nBusy, 10);
    EXPECT_LE(nBusy, 11);
    EXPECT_EQ(t.zoneTip->m_dwTransitionState, TOOLTIP_OPEN);
    EXPECT_FLOAT_EQ(TranslationX(t.zoneTip), 100.0f);
    // Beside the menubar, and back to 0 once closed.
    CToolbar toolbar(t.w.m_p);
    toolbar.m_fMenubarWidth = 80.0f;
    t.w.m_pWorld->m_pToolbar = &toolbar;
    t.zoneTip->UpdateTransition();
    EXPECT_FLOAT_EQ(TranslationX(t.zoneTip), 180.0f);
    t.zoneTip->Close();
    for (int i = 0; i < 5; ++i)
        t.zoneTip->UpdateTransition();
    EXPECT_GT(TranslationX(t.zoneTip), 0.0f);
    EXPECT_LT(TranslationX(t.zoneTip), 180.0f);
    t.Settle(t.zoneTip);
    EXPECT_EQ(t.zoneTip->m_dwTransitionState, TOOLTIP_CLOSED);
    EXPECT_FLOAT_EQ(TranslationX(t.zoneTip), 0.0f);
    t.w.m_pWorld->m_pToolbar = nullptr;
}

TEST(Tooltip, ClosedTooltipTakesOnlyClicksOnItsButton)
{
    STooltipWorld t;
    CTooltipZone* z = t.zoneTip;
    t.At(5);
    EXPECT_EQ(z->OnClickClosed(5, 25), RESULT_FAILED); // released off the button
    t.At(25);
    EXPECT_EQ(z->OnClickClosed(25, 5), RESULT_FAILED); // a zone of a closed tooltip: the click goes on
    t.At(25);
    EXPECT_EQ(z->OnClickClosed(5, 5), RESULT_FAILED); // pressed elsewhere
    t.At(5);
    EXPECT_EQ(z->OnClickClosed(5, 5), RESULT_OK);
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 1"}));
    EXPECT_EQ(z->m_dwTransitionState, TOOLTIP_OPENING);
    t.At(5);
    EXPECT_EQ(z->OnClickClosed(5, 5), RESULT_FAILED); // open already
    z->ResetClosed();
    z->m_bHidden = 1;
    EXPECT_EQ(z->OnClickClosed(5, 5), RESULT_FAILED);
}

TEST(Tooltip, OpenTooltipTakesTheClicksOnItselfAndLetsTheOthersGoOn)
{
    STooltipWorld t;
    CTooltipZone* z = t.zoneTip;
    t.At(5);
    EXPECT_EQ(z->OnClick(5, 5), RESULT_FAILED); // closed
    z->Open(-1);
    EXPECT_EQ(z->OnClick(105, 5), RESULT_FAILED); // still opening
    t.Settle(z);
    // Open, 100 to the right: the button at 100..110, the zones at 120..130 and 140..150, the hidden mask at
    // 135..155.
    const struct
    {
        float x;
        bool bTrailFlying;
        HRESULT hr;
        DWORD dwState;
    } kClicks[] = {
        {500, false, RESULT_FAILED, TOOLTIP_OPEN}, // beside it: on to the scene
        {125, false, RESULT_OK, TOOLTIP_OPEN},     // on a zone: it stops there, nothing found under it
        {153, false, RESULT_FAILED, TOOLTIP_OPEN}, // on its hidden part only
        {105, true, RESULT_OK, TOOLTIP_OPEN},      // the button while a collection trail flies in: taken, stays open
        {500, true, RESULT_FAILED, TOOLTIP_OPEN},  // beside it, meanwhile
        {105, false, RESULT_OK, TOOLTIP_CLOSING},  // the button: it closes
    };
    for (const auto& c : kClicks)
    {
        SCOPED_TRACE(c.x);
        t.w.m_pParticules->m_bTrailsEmpty = c.bTrailFlying ? 0 : 1;
        t.At(c.x);
        EXPECT_EQ(z->OnClick(c.x, 5), c.hr);
        EXPECT_EQ(z->m_dwTransitionState, c.dwState);
    }
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 1"}));
}

TEST(Tooltip, CollectionSlotsAndCompletion)
{
    STooltipWorld t;
    CTooltipZone* z = t.zoneTip;
    EXPECT_EQ(z->ToggleObject(0, 9, 1), -1);
    EXPECT_EQ(z->ToggleObject(0, 5, 1), 1);
    EXPECT_EQ(z->m_pObjects[1].dwFlags, V | C | D | OBJECT_FADING_OUT);
    EXPECT_EQ(z->m_dwTransitionState, TOOLTIP_OPENING);
    EXPECT_EQ(z->GetPopupText(), 70);
    EXPECT_FALSE(z->CheckCompletion());
    EXPECT_EQ(z->ToggleObject(0, 6, 0), 2); // without a fade: hidden at once
    EXPECT_EQ(z->m_pObjects[2].dwFlags, C | D);
    t.w.m_log.clear();
    EXPECT_TRUE(z->CheckCompletion());
    EXPECT_EQ(z->m_bCompleted, 1);
    EXPECT_EQ(t.level->m_pObjects[7].dwFlags, V); // the completion's Show action
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 2"}));
    z->PopPopupText();
    z->PopPopupText();
    EXPECT_EQ(z->GetPopupText(), 72);
}

TEST(Tooltip, UseKeysOnZones)
{
    STooltipWorld t;
    CTooltipUseZone* u = t.useTip;
    EXPECT_FALSE(u->Open(-1));
    EXPECT_TRUE(u->Open(0x00003));
    t.Settle(u);
    // Zone 1 (at 20..30) takes the key; the object is found and the use text queued in the level.
    t.At(25);
    EXPECT_EQ(u->OnClick(25, 5), RESULT_OK);
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 3", "find 3"}));
    EXPECT_EQ(t.level->GetPopupText(), 80);
    EXPECT_EQ(u->m_iCurrentKey, -1);
    EXPECT_EQ(u->m_dwTransitionState, TOOLTIP_CLOSING);
    // The second use of two queues the last-use text and hides the zone.
    u->Open(0x00003);
    t.Settle(u);
    t.At(25);
    EXPECT_EQ(u->OnClick(25, 5), RESULT_OK);
    t.level->PopPopupText();
    EXPECT_EQ(t.level->GetPopupText(), 82);
    EXPECT_EQ(u->m_pObjects[1].dwFlags & V, 0u);
    EXPECT_EQ(u->m_pGroups[0].wArmed, 1); // zone 2 is not used up yet
    // Zone 2 is under the mask: the mask hit first ends the click as a miss and the tooltip stays open.
    u->Open(0x00004);
    t.Settle(u);
    t.At(45);
    EXPECT_EQ(u->OnClick(45, 5), RESULT_FAILED);
    EXPECT_EQ(u->m_dwTransitionState, TOOLTIP_OPEN);
    EXPECT_EQ(u->m_iCurrentKey, 0x00004);
    // Without the mask the last zone is used up and the group fires once.
    u->m_pObjects[3].dwFlags = 0;
    t.At(45);
    EXPECT_EQ(u->OnClick(45, 5), RESULT_OK);
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 3", "play 2", "find 4"}));
    EXPECT_EQ(u->m_pGroups[0].wArmed, 0);
    t.level->PopPopupText();
    EXPECT_EQ(t.level->GetPopupText(), 83);
    t.level->PopPopupText();
    EXPECT_EQ(t.level->GetPopupText(), 85);
}

TEST(Tooltip, RefusedKeyAndButton)
{
    STooltipWorld t;
    CTooltipUseZone* u = t.useTip;
    u->m_pObjects[3].dwFlags = 0;
    u->Open(0x00004); // zone 1 does not take it
    t.Settle(u);
    t.At(25);
    EXPECT_EQ(u->OnClick(25, 5), RESULT_FAILED);
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"play 0"}));
    EXPECT_EQ(t.level->GetPopupText(), 81);
    EXPECT_EQ(u->m_dwTransitionState, TOOLTIP_CLOSING);
    // A key of another level is taken by no zone.
    u->Open(0x10004);
    t.Settle(u);
    t.At(45);
    EXPECT_EQ(u->OnClick(45, 5), RESULT_FAILED);
    EXPECT_EQ(t.w.Lines("find"), std::vector<std::string>{});
    // The button closes it.
    u->Open(0x00003);
    t.Settle(u);
    t.At(5);
    EXPECT_EQ(u->OnClick(5, 5), RESULT_OK);
    EXPECT_EQ(u->m_dwTransitionState, TOOLTIP_CLOSING);
}

TEST(Tooltip, HintOnTheZoneThatTakesTheKey)
{
    STooltipWorld t;
    CTooltipUseZone* u = t.useTip;
    // Drawn twice its size and open 100 units right: the zone's centre (25, 5) stands at (250, 10) on the screen.
    t.w.m_pData->m_fBackgroundTextureWidth = 512.0f;
    t.w.m_pData->m_fBackgroundTextureHeight = 384.0f;
    u->m_fOpenOffset = 100.0f;
    u->Open(0x00003);
    t.Settle(u);
    t.w.m_log.clear();
    u->ShowHint();
    EXPECT_EQ(t.w.m_log, (std::vector<std::string>{"hint at 250 10 0.5 top 1"}));
}

TEST(Tooltip, RestoreAndDrawing)
{
    STooltipWorld t;
    CTooltipZone* z = t.zoneTip;
    z->SnapshotObjectFlags();
    z->m_pObjects[1].dwFlags = D;
    z->m_pObjects[2].dwFlags = D | OBJECT_FADING_IN;
    EXPECT_TRUE(z->RestoreFoundObjects(2, 2));
    EXPECT_EQ(z->m_pObjects[1].dwFlags, V | C); // no fade
    EXPECT_EQ(z->m_pObjects[2].dwFlags, D | OBJECT_FADING_IN);
    t.w.m_pEngine->m_vLog.clear();
    z->m_bHidden = 1;
    z->RenderOverlay();
    EXPECT_EQ(t.w.m_pEngine->CountLog("DrawPart"), 0u);
    z->m_bHidden = 0;
    z->RenderOverlay();
    EXPECT_EQ(t.w.m_pEngine->CountLog("DrawPart"), 3u); // all but the invisible mask; zone 2 fades in from 0
}
