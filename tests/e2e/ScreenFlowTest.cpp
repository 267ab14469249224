// The program's screens in a player's order on the demo data: the intro pictures, the title screen, the main
// menu, the first level, the pause, back to the menu and the quit page, with a snap of each, through both
// renderers. Each snap shows another screen than the one before it, and both renderers draw the same pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRun.h"

namespace e2e
{
namespace
{
using namespace place;

constexpr SPoint NEW_STORY = {511, 340}; // the mode page's first item
constexpr SPoint QUIT = {512, 672};      // the main page's quit item
constexpr SPoint QUIT_YES = {512, 384};
constexpr int VK_SPACE_KEY = 32;

// The snaps in the order the script takes them.
const std::vector<std::string> kShots = {"logo", "title", "menu", "level", "pause", "menu-again", "quit"};

// From the start into the first level's play, with a snap of each screen on the way.
CScript IntoTheFirstLevel()
{
    CScript script;
    script.Wait(10).Snap("logo");
    for (int i = 0; i < 4; ++i)
        script.Wait(10).Click(500, 500).Wait(20);
    // The title zooms in and moves away before the main menu takes clicks.
    script.Wait(30).Snap("title").Wait(170).Snap("menu");
    script.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(46).Click(NEW_STORY.x, NEW_STORY.y).Wait(66);
    // The level's intro text, the pages of its first in-game text (space goes on), then the tutorials of the
    // scene's first modes.
    script.Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(16);
    for (int i = 0; i < 9; ++i)
        script.Key(VK_SPACE_KEY).Wait(13);
    for (int i = 0; i < 3; ++i)
        script.Wait(36).Click(NAV_RIGHT.x, NAV_RIGHT.y);
    script.Append("0 mousemove 600 300").Wait(20).Snap("level");
    return script;
}

CScript PlayerScript()
{
    CScript script = IntoTheFirstLevel();
    script.Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40).Snap("pause");
    script.Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300).Snap("menu-again");
    script.Click(QUIT.x, QUIT.y).Wait(40).Snap("quit");
    // "Yes" ends the program on its own.
    script.Click(QUIT_YES.x, QUIT_YES.y).Wait(300);
    return script;
}

TEST(ScreenFlow, LogosTitleMenuLevelPauseMenuAndQuitOnBothRenderers)
{
    CGameRun d3d8("ScreenFlow.d3d8"), gl("ScreenFlow.gl");
    ASSERT_TRUE(d3d8.Play("flow", PlayerScript(), "d3d8"));
    ASSERT_TRUE(gl.Play("flow", PlayerScript(), "gl"));
    SSnap before;
    for (const std::string& strShot : kShots)
    {
        EXPECT_TRUE(SnapsAgree(d3d8.SnapPath(strShot), gl.SnapPath(strShot))) << strShot;
        SSnap snap;
        ASSERT_TRUE(ReadSnap(gl.SnapPath(strShot), &snap)) << strShot;
        EXPECT_EQ(1024, snap.iWidth) << strShot;
        EXPECT_EQ(768, snap.iHeight) << strShot;
        if (!before.rgb.empty())
        {
            EXPECT_GT(MeanDifference(before, snap), 4.0) << strShot << " shows the screen before it";
        }
        before = std::move(snap);
    }
}
// The mean level of the rows y0 to y1 - 1 of a snap.
double MeanLevel(const SSnap& snap, int y0, int y1)
{
    double dSum = 0.0;
    const size_t nFrom = size_t(3 * y0 * snap.iWidth), nTo = size_t(3 * y1 * snap.iWidth);
    for (size_t i = nFrom; i < nTo && i < snap.rgb.size(); ++i)
        dSum += snap.rgb[i];
    return nTo > nFrom ? dSum / double(nTo - nFrom) : 0.0;
}

// The window loses the focus during play and gets it back: the game waits, paused (its darkened copy behind the
// pause menu), on both renderers. The program plays full screen, its frame scaled onto the virtual screen: the
// window is minimized while it has no focus, and shown full screen again when it comes back.
TEST(ScreenFlow, LosingTheFocusDuringPlayLeavesTheGamePausedOnBothRenderers)
{
    for (const std::string strRenderer : {"d3d8", "gl"})
    {
        SCOPED_TRACE(strRenderer);
        CGameRun run("ScreenFlow.Focus." + strRenderer);
        CScript script = IntoTheFirstLevel();
        script.Append("0 focus 0").Wait(60).Append("0 focus 1").Wait(40).Snap("back").Close();
        ASSERT_TRUE(run.Play("focus", script, strRenderer));
        SSnap level, back;
        ASSERT_TRUE(ReadSnap(run.SnapPath("level"), &level));
        ASSERT_TRUE(ReadSnap(run.SnapPath("back"), &back));
        // The scene's upper part, above the pause menu, is darkened.
        const double fLevel = MeanLevel(level, 0, 150), fBack = MeanLevel(back, 0, 150);
        EXPECT_LT(fBack, 0.6 * fLevel) << "the game came back running: " << fBack << " against " << fLevel;
    }
}
} // namespace
} // namespace e2e
