// The screen mode played through the options page on both renderers: on a screen of 1,024 x 768, where fullscreen
// is honoured, ten switches to a window and back; on one of 1,280 x 1,024, which lacks the mode, a framed, centred
// window from the start, whose options page offers fullscreen.
#include <gtest/gtest.h>

#include <string>

#include "GameRun.h"
#include "engine/core/ManagedWorld.h"
#include "support/XWindowProbe.h"

namespace e2e
{
namespace
{
using namespace place;

constexpr SPoint SCREEN_MODE = {512, 441}; // the options page's "play in a window" or "play full screen"
constexpr int SCREEN_MODE_TOP = 415, SCREEN_MODE_BOTTOM = 470;
constexpr int SWITCHES = 10;

// The rows of the screen-mode button in two snaps: their mean difference per channel (negative without both).
double ButtonDifference(const CGameRun& run, const std::string& strA, const std::string& strB)
{
    SSnap a, b;
    if (!ReadSnap(run.SnapPath(strA), &a) || !ReadSnap(run.SnapPath(strB), &b))
        return -1.0;
    return MeanDifference(a, b, SCREEN_MODE_TOP, SCREEN_MODE_BOTTOM);
}

class ScreenModeTest : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(ScreenModeTest, SwitchesWhereTheModeIsOfferedAndAFramedWindowWhereItIsNot)
{
    const std::string strRenderer = GetParam();
    CGameRun offered("ScreenMode.Offered." + strRenderer);
    ASSERT_TRUE(offered.StartScreen(1024, 768));
    CScript script = StartToMainMenu();
    script.Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y).Wait(40).Snap("options");
    for (int i = 0; i < SWITCHES; ++i)
    {
        script.Click(SCREEN_MODE.x, SCREEN_MODE.y).Wait(30).Snap("window-" + std::to_string(i));
        script.Click(SCREEN_MODE.x, SCREEN_MODE.y).Wait(30).Snap("fullscreen-" + std::to_string(i));
    }
    script.Close();
    ASSERT_TRUE(offered.Play("switches", script, strRenderer));

    // After each switch the options page is shown again, its button naming the other mode.
    EXPECT_GT(ButtonDifference(offered, "options", "window-0"), 2.0);
    for (int i = 0; i < SWITCHES; ++i)
    {
        const std::string strWindow = "window-" + std::to_string(i);
        const std::string strFullscreen = "fullscreen-" + std::to_string(i);
        EXPECT_TRUE(SnapsAgree(offered.SnapPath("options"), offered.SnapPath(strFullscreen)));
        EXPECT_TRUE(SnapsAgree(offered.SnapPath("window-0"), offered.SnapPath(strWindow)));
        const double fWindow = ButtonDifference(offered, "window-0", strWindow);
        const double fFullscreen = ButtonDifference(offered, "options", strFullscreen);
        EXPECT_TRUE(fWindow >= 0.0 && fWindow <= 2.0) << strWindow << ": " << fWindow;
        EXPECT_TRUE(fFullscreen >= 0.0 && fFullscreen <= 2.0) << strFullscreen << ": " << fFullscreen;
    }
    const std::string strDump =
        offered.Dump("options dump", offered.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strDump, "fullscreen"), "1") << strDump;

    // Without the mode: the window is framed and centred (with no window manager, the frame is what the window
    // asks of one, which SDL writes only where the atom exists) and the options page offers fullscreen.
    CGameRun refused("ScreenMode.Refused." + strRenderer);
    ASSERT_TRUE(refused.StartScreen(1280, 1024));
    void* pAtom = MakeXAtom(refused.DisplayName().c_str(), "_MOTIF_WM_HINTS");
    ASSERT_NE(pAtom, nullptr);
    CScript start = StartToMainMenu();
    start.Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y).Wait(40).Snap("options").Close();
    // Centred as CManagedWorld::CenterWindow places the frame; the client area lies inside it.
    const RECT frame = CManagedWorld::GetWindowRectForSize(1024, 768, 0, 0);
    const int iX = (1280 - (frame.right - frame.left)) / 2, iY = (1024 - (frame.bottom - frame.top)) / 2;
    auto Settled = [&](const SXWindowState& s) {
        return !s.bFullscreen && s.iDecorations == 1 && s.iWidth == 1024 && s.iHeight == 768 && s.iX == iX &&
               s.iY == iY;
    };
    SXWindowState window = {};
    bool bSettled = false;
    ASSERT_TRUE(refused.Play("start", start, strRenderer, {},
                             [&](pid_t) {
                                 bSettled = WaitForXWindow(refused.DisplayName().c_str(), "Kivlander - Brannoc",
                                                           Settled, 120000, &window);
                             }));
    CloseXConnection(pAtom);
    EXPECT_TRUE(bSettled) << "the window stayed " << (window.bFullscreen ? "fullscreen" : "windowed")
                          << ", decorations " << window.iDecorations << ", " << window.iWidth << "x" << window.iHeight
                          << " at " << window.iX << "," << window.iY;
    SSnap options, windowed;
    ASSERT_TRUE(ReadSnap(refused.SnapPath("options"), &options));
    ASSERT_TRUE(ReadSnap(offered.SnapPath("window-0"), &windowed));
    const double fButton = MeanDifference(options, windowed, SCREEN_MODE_TOP, SCREEN_MODE_BOTTOM);
    EXPECT_TRUE(fButton >= 0.0 && fButton <= 2.0) << fButton;
    const std::string strRefusedDump =
        refused.Dump("options dump", refused.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strRefusedDump, "fullscreen"), "0") << strRefusedDump;
}

INSTANTIATE_TEST_SUITE_P(Renderers, ScreenModeTest, ::testing::Values("d3d8", "gl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace e2e
