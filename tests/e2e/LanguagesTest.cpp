// The start in French and in English on the demo data: the intro pictures (the two splash pictures, the studio's
// and the collection's logos) are the same in both languages, since they carry no words but names, while the main
// menu over the title screen speaks the start's language.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "GameRun.h"

namespace e2e
{
namespace
{
// The start's language comes from the locale.
const char* const ENGLISH = "LC_ALL=en_US.UTF-8";
const char* const FRENCH = "LC_ALL=fr_FR.UTF-8";
constexpr int INTRO_PICTURES = 4;

// Each intro picture snapped once it shows alone, then ended with a click; the main menu once the title screen has
// zoomed in and moved.
CScript StartScript()
{
    CScript script;
    for (int i = 0; i < INTRO_PICTURES; ++i)
        script.Wait(45).Snap("intro-" + std::to_string(i)).Click(500, 500);
    script.Wait(250).Snap("menu").Close();
    return script;
}

TEST(Languages, TheFrenchAndTheEnglishStartShowTheSameIntroPicturesAndTheirOwnMenu)
{
    CGameRun en("Languages.en"), fr("Languages.fr");
    const CScript script = StartScript();
    auto frRun = std::async(std::launch::async, [&]() { return fr.Play("start", script, "d3d8", {FRENCH}); });
    ASSERT_TRUE(en.Play("start", script, "d3d8", {ENGLISH}));
    ASSERT_TRUE(frRun.get());
    SSnap before;
    for (int i = 0; i < INTRO_PICTURES; ++i)
    {
        const std::string strShot = "intro-" + std::to_string(i);
        EXPECT_TRUE(SnapsAgree(en.SnapPath(strShot), fr.SnapPath(strShot))) << strShot;
        SSnap snap;
        ASSERT_TRUE(ReadSnap(en.SnapPath(strShot), &snap)) << strShot;
        if (!before.rgb.empty())
        {
            EXPECT_GT(MeanDifference(before, snap), 4.0) << strShot << " shows the picture before it";
        }
        before = std::move(snap);
    }
    SSnap enMenu, frMenu;
    ASSERT_TRUE(ReadSnap(en.SnapPath("menu"), &enMenu));
    ASSERT_TRUE(ReadSnap(fr.SnapPath("menu"), &frMenu));
    const double fMenus = MeanDifference(enMenu, frMenu);
    std::printf("[ languages ] the main menus differ by %.2f\n", fMenus);
    EXPECT_GT(fMenus, 0.5) << "the French start's menu is the English one";
}
} // namespace
} // namespace e2e
