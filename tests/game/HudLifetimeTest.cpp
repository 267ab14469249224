// Every interface component gives back all it took from the renderer at its unload, after a load that worked
// and after one that failed on a missing picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HudFixture.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"

namespace hud
{
namespace
{
const SParticuleSize kSizes[PARTICULE_PART_COUNT] = {{16, 0}, {16, 1}, {16, 2}, {16, 3}, {16, 4}, {16, 0}, {16, 0},
                                                     {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0},
                                                     {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 9}};

class HudLifetimeTest : public HudTest
{
protected:
    // What the renderer holds at one moment. The texture list and the live counters are compared
    // separately, so a texture taken off the list but still alive, or the reverse, makes two
    // snapshots differ.
    struct SCounts
    {
        size_t nListed;
        int iTextures, iObjects;
        size_t nContainers;
        bool operator==(const SCounts& o) const
        {
            return nListed == o.nListed && iTextures == o.iTextures && iObjects == o.iObjects &&
                   nContainers == o.nContainers;
        }
    };
    SCounts Counts()
    {
        return {ListedTextures(), E()->m_iLiveTextures, E()->m_iLiveObjects, E()->ListLength(&E()->m_listContainer)};
    }
};

// A component's load and unload, and the key of a picture whose absence fails the load.
struct SComponent
{
    const char* pszName;
    const char* pszPictureKey;
    std::function<HRESULT(SSharedInfos*, bool bUnload)> run;
};

// Wraps a component that is built from the shared infos alone and whose Load takes no argument. It
// lives for one call. Load's result is kept first because Unload runs after a failure too, which
// is the path the second half of the test needs.
template <typename T> std::function<HRESULT(SSharedInfos*, bool)> Plain()
{
    return [](SSharedInfos* p, bool)
    {
        T component(p);
        const HRESULT hr = component.Load();
        component.Unload();
        return hr;
    };
}

TEST_F(HudLifetimeTest, UnloadGivesBackEveryPicture)
{
    // The particles and the touch markers have their own functions because their Load takes
    // arguments. A null key marks a component that is run only with the good text.
    const SComponent components[] = {
        {"toolbar", "DLG_LOWER_TEXTURE_FILE_NAME", Plain<CToolbar>()},
        {"hint", "HINT_TEXTURE_FILE_NAME", Plain<CHint>()},
        {"stars", "STARS_TEXTURE_FILE_NAME", Plain<CStars>()},
        {"borders", nullptr, Plain<CBorders>()},
        {"flashlight", "FLASHLIGHT_TEXTURE_FILE_NAME", Plain<CFlashlight>()},
        {"inertia", nullptr, Plain<CInertiaPosition>()},
        {"particles", "PULSE_TEXTURE_FILE_NAME",
         [](SSharedInfos* p, bool)
         {
             CParticules particules(p);
             const HRESULT hr = particules.Load(kSizes);
             particules.Unload();
             return hr;
         }},
        {"touch markers", "TOUCH_TEXTURE_FILE_NAME",
         [](SSharedInfos* p, bool)
         {
             CTouchScreen touch(p);
             const HRESULT hr = touch.Load(16.0f, 0xFFFFFFFF, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME");
             touch.Unload();
             return hr;
         }},
    };
    for (const SComponent& c : components)
    {
        // The previous component's failing half left a text with a wrong picture name, so the good
        // one is put back before each component.
        SetGameText(kGameText);
        // Taken once for both halves: the failed load must return to the same counts as the good
        // one.
        const SCounts before = Counts();
        EXPECT_EQ(c.run(p, true), RESULT_OK) << c.pszName;
        EXPECT_TRUE(Counts() == before) << c.pszName;
        if (!c.pszPictureKey)
            continue;
        // If the replacement changed nothing, the load below would still find its picture and the
        // failing half would test nothing.
        ASSERT_NE(GameTextWith(c.pszPictureKey, "textures/missing.png"), kGameText) << c.pszName;
        SetGameText(GameTextWith(c.pszPictureKey, "textures/missing.png"));
        EXPECT_EQ(c.run(p, true), RESULT_FAILED) << c.pszName;
        EXPECT_TRUE(Counts() == before) << c.pszName << " after a failed load";
    }
}
} // namespace
} // namespace hud
