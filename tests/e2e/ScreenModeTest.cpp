// The screen mode played through the options page on both renderers: on a screen of 1,024 x 768, the mode's own
// size, ten switches to a window and back; on one of 1,280 x 1,024, which lacks the mode, the frame shown scaled
// between dark bars, played with real clicks through the X server.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "GameRun.h"
#include "engine/core/ManagedWorld.h"
#include "support/ImageFixtures.h"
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

// Where a frame is shown on the screen: its top left corner and its scale.
struct SScaledPlace
{
    int iLeft, iTop;
    double fScale;
    // The screen pixel over the middle of a frame pixel.
    int X(int x) const { return iLeft + int((x + 0.5) * fScale); }
    int Y(int y) const { return iTop + int((y + 0.5) * fScale); }
};

// Whether the screen shows the frame at its place, as far as the two renderers and the scaling's filter agree (rows
// y0 to y1 - 1 of the frame left out when given), with nothing but dark bars above and below a scaled frame.
testing::AssertionResult ScreenShows(const SSnap& screen, const SSnap& frame, const SScaledPlace& at, int y0, int y1)
{
    uint64_t qwSum = 0, qwCount = 0;
    for (int y = 0; y < frame.iHeight; ++y)
    {
        if (y >= y0 && y < y1)
            continue;
        for (int x = 0; x < frame.iWidth; ++x)
        {
            const int sx = at.X(x), sy = at.Y(y);
            if (sx < 0 || sy < 0 || sx >= screen.iWidth || sy >= screen.iHeight)
                return testing::AssertionFailure() << "the frame lies off the screen at " << sx << "," << sy;
            const uint8_t* pShown = &screen.rgb[(size_t(sy) * screen.iWidth + sx) * 3];
            const uint8_t* pDrawn = &frame.rgb[(size_t(y) * frame.iWidth + x) * 3];
            for (int c = 0; c < 3; ++c)
                qwSum += uint64_t(std::abs(int(pShown[c]) - int(pDrawn[c])));
            qwCount += 3;
        }
    }
    const double fMean = double(qwSum) / double(qwCount ? qwCount : 1);
    if (fMean > 6.0)
        return testing::AssertionFailure() << "the frame differs by " << fMean << " per channel";
    if (at.fScale == 1.0)
        return testing::AssertionSuccess();
    const int iBottom = at.iTop + int(frame.iHeight * at.fScale + 0.5);
    for (int y = 0; y < screen.iHeight; ++y)
    {
        if (y >= at.iTop && y < iBottom)
            continue;
        for (int i = 0; i < screen.iWidth * 3; ++i)
            if (screen.rgb[size_t(y) * screen.iWidth * 3 + i] > 8)
                return testing::AssertionFailure() << "the bar is not dark in row " << y;
    }
    return testing::AssertionSuccess();
}

// Waits, one drawing of the screen at a time, until the screen shows the frame (see ScreenShows), for at most
// iTimeoutMs; the screen then read is written to the PNG file when one is named.
testing::AssertionResult WaitForScreen(CXScreen* pScreen, const SSnap& frame, const SScaledPlace& at, int iTimeoutMs,
                                       const std::string& strPng, int y0 = 0, int y1 = 0)
{
    SSnap screen;
    testing::AssertionResult shows = testing::AssertionFailure() << "the screen could not be read";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (pScreen->Read(&screen.iWidth, &screen.iHeight, &screen.rgb))
    {
        shows = ScreenShows(screen, frame, at, y0, y1);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (shows || left.count() <= 0 || !pScreen->WaitForUpdates(1, int(left.count())))
            break;
    }
    if (!strPng.empty() && !screen.rgb.empty())
    {
        fixtures::SPngSpec png = {uint32_t(screen.iWidth), uint32_t(screen.iHeight), 2, 8, false, screen.rgb, {}, {}};
        fixtures::WriteFileBytes(strPng.c_str(), fixtures::WritePng(png));
    }
    return shows;
}

class ScreenModeTest : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(ScreenModeTest, TenSwitchesToAWindowAndBackOnAScreenOfTheModesSize)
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
}

// On a screen larger than the mode, with another aspect (the tests' 1,280 x 1,024), played through the X server as a
// player would: the game's fullscreen covers the screen, its 1,024 x 768 frame scaled to fit between dark bars, and
// real clicks on the scaled buttons open the play page and switch to a window and back. The script goes first,
// clicking the same buttons in the frame's pixels, and its snaps are the frames the screen must show.
TEST_P(ScreenModeTest, OnALargerScreenTheFrameIsShownScaledBetweenDarkBarsAndRealClicksReachIt)
{
    const std::string strRenderer = GetParam();
    CGameRun run("ScreenMode.Scaled." + strRenderer);
    ASSERT_TRUE(run.StartScreen(1280, 1024));
    void* pAtom = MakeXAtom(run.DisplayName().c_str(), "_MOTIF_WM_HINTS");
    ASSERT_NE(pAtom, nullptr);
    CScript script = StartToMainMenu();
    script.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes").Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(60);
    script.Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y).Wait(40).Snap("options").Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(60);
    script.Snap("menu");
    // No close: the program runs on for the real clicks, and the test asks it to end at the end.

    // Real input waits on the program's frames, which a loaded machine may draw slowly.
    constexpr int STEP_MS = 120000;
    const char* const pszTitle = "Kivlander - Brannoc";
    const std::string strDisplay = run.DisplayName();
    const RECT frame = CManagedWorld::GetWindowRectForSize(1024, 768, 0, 0);
    // Centred as CManagedWorld::CenterWindow places the frame: the client area lies inside it.
    const int iWindowX = (1280 - (frame.right - frame.left)) / 2, iWindowY = (1024 - (frame.bottom - frame.top)) / 2;
    auto Fullscreen = [](const SXWindowState& s)
    { return s.bFullscreen && s.iWidth == 1280 && s.iHeight == 1024 && s.iX == 0 && s.iY == 0; };
    auto Windowed = [&](const SXWindowState& s)
    {
        return !s.bFullscreen && s.iDecorations == 1 && s.iWidth == 1024 && s.iHeight == 768 && s.iX == iWindowX &&
               s.iY == iWindowY;
    };
    // The frame's place on the screen: 1,280 x 960, 32 rows of bar above and below.
    const SScaledPlace scaled = {0, 32, 1.25};
    const SScaledPlace window = {iWindowX, iWindowY, 1.0};
    bool bPlayed = false;
    ASSERT_TRUE(run.Play(
        "real-input", script, strRenderer, {},
        [&](pid_t pid)
        {
            // However the steps end, the program is then asked to end, as the desktop asks it (its close box).
            struct SEndAtLast
            {
                pid_t pid;
                ~SEndAtLast() { kill(pid, SIGTERM); }
            } end = {pid};
            CXScreen screen;
            ASSERT_TRUE(screen.Open(strDisplay.c_str())) << "no XTest or DAMAGE on " << strDisplay;
            ASSERT_TRUE(run.WaitForFile("menu.png", 20 * 60 * 1000)) << "the script never reached the main menu";
            SSnap menu, modes, options;
            ASSERT_TRUE(ReadSnap(run.SnapPath("menu"), &menu));
            ASSERT_TRUE(ReadSnap(run.SnapPath("modes"), &modes));
            ASSERT_TRUE(ReadSnap(run.SnapPath("options"), &options));
            // The snaps are the frames as drawn.
            ASSERT_EQ(menu.iWidth, 1024);
            ASSERT_EQ(menu.iHeight, 768);
            SXWindowState state = {};
            ASSERT_TRUE(WaitForXWindow(strDisplay.c_str(), pszTitle, Fullscreen, STEP_MS, &state))
                << state.iWidth << "x" << state.iHeight << " at " << state.iX << "," << state.iY;
            EXPECT_TRUE(WaitForScreen(&screen, menu, scaled, STEP_MS, run.SnapPath("screen-menu")));
            // Play, at its place on the screen: the modes page.
            ASSERT_TRUE(screen.Click(scaled.X(PAGE_ITEM_1.x), scaled.Y(PAGE_ITEM_1.y), STEP_MS));
            EXPECT_TRUE(WaitForScreen(&screen, modes, scaled, STEP_MS, run.SnapPath("screen-modes")));
            ASSERT_TRUE(screen.Click(scaled.X(NAV_RIGHT.x), scaled.Y(NAV_RIGHT.y), STEP_MS));
            EXPECT_TRUE(WaitForScreen(&screen, menu, scaled, STEP_MS, ""));
            ASSERT_TRUE(screen.Click(scaled.X(PAGE_ITEM_4.x), scaled.Y(PAGE_ITEM_4.y), STEP_MS));
            EXPECT_TRUE(WaitForScreen(&screen, options, scaled, STEP_MS, run.SnapPath("screen-options")));
            // "Play in a window": a framed, centred window showing the options page one to one, its button now
            // offering fullscreen.
            ASSERT_TRUE(screen.Click(scaled.X(SCREEN_MODE.x), scaled.Y(SCREEN_MODE.y), STEP_MS));
            EXPECT_TRUE(WaitForXWindow(strDisplay.c_str(), pszTitle, Windowed, STEP_MS, &state))
                << (state.bFullscreen ? "fullscreen" : "windowed") << ", decorations " << state.iDecorations << ", "
                << state.iWidth << "x" << state.iHeight << " at " << state.iX << "," << state.iY;
            EXPECT_TRUE(WaitForScreen(&screen, options, window, STEP_MS, run.SnapPath("screen-window"), SCREEN_MODE_TOP,
                                      SCREEN_MODE_BOTTOM));
            // "Play full screen", clicked in the window: scaled between the bars again.
            ASSERT_TRUE(screen.Click(window.X(SCREEN_MODE.x), window.Y(SCREEN_MODE.y), STEP_MS));
            EXPECT_TRUE(WaitForXWindow(strDisplay.c_str(), pszTitle, Fullscreen, STEP_MS, &state));
            EXPECT_TRUE(WaitForScreen(&screen, options, scaled, STEP_MS, run.SnapPath("screen-fullscreen")));
            bPlayed = true;
        }));
    CloseXConnection(pAtom);
    EXPECT_TRUE(bPlayed);
    const std::string strDump = run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
    EXPECT_EQ(DumpField(strDump, "fullscreen"), "1") << strDump;
}

INSTANTIATE_TEST_SUITE_P(Renderers, ScreenModeTest, ::testing::Values("d3d8", "gl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace e2e
