// The world's component-creation seam: the construct file's type codes give the level and tooltip kinds.
#include <gtest/gtest.h>

#include <memory>

#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "frontend/WebScoring.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"

namespace
{
// Opens the seam to the test.
class CCreationWorld : public CHiddenObjectsWorld
{
public:
    using CHiddenObjectsWorld::CreateBackground;
    using CHiddenObjectsWorld::CreateBorders;
    using CHiddenObjectsWorld::CreateBubbleText;
    using CHiddenObjectsWorld::CreateFlashlight;
    using CHiddenObjectsWorld::CreateHint;
    using CHiddenObjectsWorld::CreateInertiaPosition;
    using CHiddenObjectsWorld::CreateLayeredScreen;
    using CHiddenObjectsWorld::CreateLevel;
    using CHiddenObjectsWorld::CreateMenus;
    using CHiddenObjectsWorld::CreateMoreBonus;
    using CHiddenObjectsWorld::CreateMoreGames;
    using CHiddenObjectsWorld::CreateParticules;
    using CHiddenObjectsWorld::CreatePopupText;
    using CHiddenObjectsWorld::CreateSceneLabels;
    using CHiddenObjectsWorld::CreateSceneTimer;
    using CHiddenObjectsWorld::CreateStars;
    using CHiddenObjectsWorld::CreateToolbar;
    using CHiddenObjectsWorld::CreateTooltip;
    using CHiddenObjectsWorld::CreateTouchScreen;
    using CHiddenObjectsWorld::CreateWebScoring;
};

// Takes ownership of the pointer and deletes the object before returning, so pass a fresh result
// and do not use it afterwards. A null pointer gives false, because dynamic_cast of null is null.
// A class derived from TKind also passes, so a true result does not prove the exact class.
template <typename TKind, typename TBase> bool IsKind(TBase* p)
{
    // The owner is set up before the cast, so the object is freed on return, after the cast's
    // result has been compared.
    std::unique_ptr<TBase> owned(p);
    return dynamic_cast<TKind*>(p) != nullptr;
}
} // namespace

TEST(WorldCreation, TypeCodesGiveTheirKindsAndUnknownCodesNothing)
{
    // The world comes first so that it outlives the components built from it: IsKind frees its
    // object within the statement, and the level below is destroyed before the world.
    CCreationWorld world;
    // The index differs from call to call, but these lines check the kind alone; the index that
    // reaches the level is checked at the end of the test.
    EXPECT_TRUE(IsKind<CHiddenObjectsLevel>(world.CreateLevel(ELEMENT_TYPE_HIDDEN_OBJECTS, 0)));
    EXPECT_TRUE(IsKind<CJigsawLevel>(world.CreateLevel(ELEMENT_TYPE_JIGSAW, 1)));
    EXPECT_TRUE(IsKind<CShootLevel>(world.CreateLevel(ELEMENT_TYPE_SHOOT, 2)));
    EXPECT_TRUE(IsKind<CSlidingLevel>(world.CreateLevel(ELEMENT_TYPE_SLIDING, 3)));
    EXPECT_TRUE(IsKind<CMatch3Level>(world.CreateLevel(ELEMENT_TYPE_MATCH3, 4)));
    EXPECT_TRUE(IsKind<CTooltipZone>(world.CreateTooltip(ELEMENT_TYPE_TOOLTIP_ZONE, 0)));
    EXPECT_TRUE(IsKind<CTooltipUseZone>(world.CreateTooltip(ELEMENT_TYPE_TOOLTIP_USE_ZONE, 1)));
    // The family codes and codes of other families are no kind a construct file may name.
    for (DWORD dwCode : {ELEMENT_TYPE_LEVEL, ELEMENT_TYPE_TOOLTIP, ELEMENT_TYPE_OBJECTS, 0x4006u, 0u})
    {
        // Each code goes to both creators, so ELEMENT_TYPE_LEVEL, for one, must be refused as a
        // tooltip as well as a level. EXPECT lets the loop go on after a failure, and the code is
        // printed in hex to show which one was accepted.
        EXPECT_EQ(nullptr, world.CreateLevel(dwCode, 0)) << std::hex << dwCode;
        EXPECT_EQ(nullptr, world.CreateTooltip(dwCode, 0)) << std::hex << dwCode;
    }
    // Index 7 is used nowhere else in the test and is not zero, so an index that was dropped or
    // fixed in the creator would show. This time the level is kept, since its fields are read
    // below.
    std::unique_ptr<CLevel> level(world.CreateLevel(ELEMENT_TYPE_JIGSAW, 7));
    // ASSERT leaves the test here on null, before the pointer is dereferenced.
    ASSERT_TRUE(level);
    EXPECT_EQ(7, level->m_wIndex);
    // Compares addresses: the level must point at the world's own block, and a copy with equal
    // contents would fail.
    EXPECT_EQ(world.m_pSharedInfos, level->m_pSharedInfos);
}

TEST(WorldCreation, EveryComponentIsMadeForTheWorldsBlock)
{
    // Locals are destroyed in reverse order, so the components go first and the world, whose block
    // they were made for, goes last.
    CCreationWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    std::unique_ptr<CToolbar> toolbar(world.CreateToolbar());
    std::unique_ptr<CBorders> borders(world.CreateBorders());
    std::unique_ptr<CHint> hint(world.CreateHint());
    std::unique_ptr<CStars> stars(world.CreateStars());
    std::unique_ptr<CBackground> background(world.CreateBackground());
    std::unique_ptr<CParticules> particules(world.CreateParticules());
    std::unique_ptr<CFlashlight> flashlight(world.CreateFlashlight());
    std::unique_ptr<CBubbleText> bubble(world.CreateBubbleText());
    std::unique_ptr<CTouchScreen> touch(world.CreateTouchScreen());
    std::unique_ptr<CInertiaPosition> inertia(world.CreateInertiaPosition());
    // Instance 1 is asked for so that the index check at the end can tell a passed number from a
    // zero default.
    std::unique_ptr<CScreenLayeredMenu> outro(world.CreateLayeredScreen(1));
    std::unique_ptr<CMenus> menus(world.CreateMenus());
    std::unique_ptr<CPopupText> text(world.CreatePopupText());
    std::unique_ptr<CWebScoring> scoring(world.CreateWebScoring());
    std::unique_ptr<CMoreGames> games(world.CreateMoreGames());
    std::unique_ptr<CMoreBonus> bonus(world.CreateMoreBonus());
    std::unique_ptr<CSceneLabels> labels(world.CreateSceneLabels(0));
    std::unique_ptr<CSceneTimer> clock(world.CreateSceneTimer(0));
    // One null among them ends the test before the dereferences below; the unique_ptrs still free
    // those that were made.
    ASSERT_TRUE(toolbar && borders && hint && stars && background && particules && flashlight && bubble && touch &&
                inertia && outro && menus && text && scoring && games && bonus && labels && clock);
    // The block is compared for the toolbar, the menus and the games list; for the others the test
    // asks for no more than a non-null object.
    EXPECT_EQ(p, toolbar->m_pSharedInfos);
    EXPECT_EQ(p, menus->m_pSharedInfos);
    EXPECT_EQ(p, games->m_pSharedInfos);
    EXPECT_EQ(1, outro->m_wIndex);
}
