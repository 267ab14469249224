// The ten stage actions applied to a world of two levels (a mini-game and a hidden-object scene) and two zone
// tooltips: which element each reference names, each kind's effect, and references to nothing skipped.
#include <gtest/gtest.h>

#include "game/scene/StageAction.h"
#include "tests/game/scene/SceneFixture.h"

using namespace scenetest;

namespace
{
constexpr DWORD V = OBJECT_VISIBLE, C = OBJECT_CLICKABLE, D = OBJECT_DONE, IN = OBJECT_FADING_IN,
                OUT = OBJECT_FADING_OUT;

SElementDefinition ThreeObjects()
{
    SElementDefinition d;
    d.fBackgroundWidth = 1024.0f;
    d.fBackgroundHeight = 768.0f;
    d.objects = {Object(1, 0, 0), Object(1, 0, 0), Object(1, 0, 0)};
    return d;
}

// The world: level 0 a JIGSAW level, level 1 a hidden-object level with four stages, tooltips 0 and 1; tooltip 1
// links its object 2 to object 1 of level 1.
struct SActionWorld
{
    SActionWorld()
    {
        SLevelBaseFile four;
        four.stages.resize(4);
        for (DWORD i = 0; i < 2; ++i)
        {
            levels[i] = new CTestLevel(w.m_p, WORD(i), i == 0 ? ELEMENT_TYPE_JIGSAW : ELEMENT_TYPE_HIDDEN_OBJECTS);
            fixtures::CBufferStream s(LevelBytes(ThreeObjects(), four));
            EXPECT_EQ(levels[i]->ReadDefinition(&s), RESULT_OK);
        }
        STooltipZoneFile zone;
        zone.links = {{{2, 1, 1}, -1}};
        for (DWORD i = 0; i < 2; ++i)
        {
            tooltips[i] = new CTooltipZone(w.m_p, WORD(i));
            fixtures::CBufferStream s(Bytes(
                [&](CStream* p) { return WriteElementDefinition(p, ThreeObjects()) && WriteTooltipZone(p, zone); }));
            EXPECT_EQ(tooltips[i]->ReadTooltipFile(&s), RESULT_OK);
        }
        w.SetLevels({levels[0], levels[1]});
        w.SetTooltips({tooltips[0], tooltips[1]});
    }
    template <typename T, typename R> HRESULT Apply(const std::vector<R>& references, INT iArgument = -1)
    {
        T action(w.m_p);
        fixtures::CBufferStream s(Bytes(
            [&](CStream* p)
            {
                if constexpr (sizeof(R) == 1)
                    return WriteActionRefs8(p, references);
                else if constexpr (sizeof(R) == 2)
                    return WriteActionRefs16(p, references);
                else
                    return WriteActionRefs32(p, references);
            }));
        EXPECT_EQ(action.Read(&s), RESULT_OK);
        return action.Apply(iArgument);
    }
    DWORD& Level(DWORD l, DWORD o) { return levels[l]->m_pObjects[o].dwFlags; }
    DWORD& Tip(DWORD t, DWORD o) { return tooltips[t]->m_pObjects[o].dwFlags; }

    CSceneWorld w;
    CTestLevel* levels[2];
    CTooltipZone* tooltips[2];
};
} // namespace

TEST(StageAction, ObjectReferencesNameATooltipOrAHiddenObjectLevel)
{
    SActionWorld a;
    // Bit 15, element 1, object 2: object 2 of tooltip 1; without the bit: object 2 of level 1.
    a.Apply<CStageActionShow>(std::vector<WORD>{0x8102});
    EXPECT_EQ(a.Tip(1, 2), V);
    EXPECT_EQ(a.Level(1, 2), 0u);
    a.Apply<CStageActionShow>(std::vector<WORD>{0x0102});
    EXPECT_EQ(a.Level(1, 2), V);
    // Level 0 is a mini-game: the object kinds skip it; references past the tables are skipped too.
    const std::vector<WORD> nothing = {0x0001, MakeObjectRef(false, 9, 0), MakeObjectRef(true, 1, 200)};
    EXPECT_EQ(a.Apply<CStageActionShow>(nothing), RESULT_OK);
    EXPECT_EQ(a.Level(0, 1), 0u);
}

TEST(StageAction, ObjectKindEffects)
{
    struct SCase
    {
        const char* pszKind;
        bool bTooltip;
        DWORD dwBefore, dwAfter;
    };
    const SCase cases[] = {
        {"show", false, OUT | C, V | C}, {"show", true, IN, V},        {"hide", false, V | IN | D, D},
        {"activate", false, D, C},       {"activate", true, V, V | D}, {"deactivate", false, C | D | V, V},
        {"deactivate", true, C | D, C},
    };
    for (const SCase& c : cases)
    {
        SActionWorld a;
        DWORD& flags = c.bTooltip ? a.Tip(1, 0) : a.Level(1, 0);
        flags = c.dwBefore;
        const std::vector<WORD> ref = {MakeObjectRef(c.bTooltip, 1, 0)};
        const std::string kind = c.pszKind;
        if (kind == "show")
            a.Apply<CStageActionShow>(ref);
        else if (kind == "hide")
            a.Apply<CStageActionHide>(ref);
        else if (kind == "activate")
            a.Apply<CStageActionActivate>(ref);
        else
            a.Apply<CStageActionDeactivate>(ref);
        EXPECT_EQ(flags, c.dwAfter) << c.pszKind << (c.bTooltip ? " on a tooltip" : " on a level");
    }
}

TEST(StageAction, LevelPairs)
{
    SActionWorld a;
    a.Apply<CStageActionSetStage>(std::vector<WORD>{MakeLevelPair(1, 3)});
    EXPECT_EQ(a.levels[1]->m_dwCurrentStage, 3u);
    // A stage the level lacks, a level the world lacks: skipped.
    a.Apply<CStageActionSetStage>(std::vector<WORD>{MakeLevelPair(1, 4), MakeLevelPair(7, 0)});
    EXPECT_EQ(a.levels[1]->m_dwCurrentStage, 3u);
    // Any level kind takes the trigger and overlay flags.
    a.Apply<CStageActionSetTrigger>(std::vector<WORD>{MakeLevelPair(0, 2), MakeLevelPair(1, 250)});
    a.Apply<CStageActionSetOverlay>(std::vector<WORD>{MakeLevelPair(1, 1)});
    EXPECT_EQ(a.Level(0, 2), OBJECT_TRIGGER);
    EXPECT_EQ(a.Level(1, 1), OBJECT_OVERLAY);
}

TEST(StageAction, ToggleAndTooltipNumbers)
{
    SActionWorld a;
    const std::vector<DWORD> link = {MakeTooltipLink(1, 1), MakeTooltipLink(5, 1)};
    EXPECT_EQ(a.Apply<CStageActionToggle>(link, -1), RESULT_FAILED);
    EXPECT_EQ(a.Tip(1, 2), 0u);
    // The calling level (1) and object 1 name the linked object 2 of tooltip 1, which fades in and is done.
    EXPECT_EQ(a.Apply<CStageActionToggle>(link, 1), RESULT_OK);
    EXPECT_EQ(a.Tip(1, 2), IN | D);
    EXPECT_EQ(a.tooltips[1]->m_dwTransitionState, TOOLTIP_OPENING);

    a.Apply<CStageActionShowTooltip>(std::vector<BYTE>{1, 2});
    a.Apply<CStageActionHideTooltip>(std::vector<BYTE>{0});
    EXPECT_EQ(a.w.Lines("open tooltip"), (std::vector<std::string>{"open tooltip 1"}));
    EXPECT_EQ(a.w.Lines("close tooltip"), (std::vector<std::string>{"close tooltip 0"}));
}
