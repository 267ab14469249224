// The program's screen mode on screens of the test's own, on both renderers: at start (Shift held gives a window,
// else the built-in game text's fullscreen, which covers the screen whether or not the display has the mode) and
// after the switches the options page makes.
#include "app/Entry.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/ManagedWorld.h"
#include "platform/win32/WindowRecord.h"
#include "platform/win32/Win32.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/TestWorld.h"
#include "support/XWindowProbe.h"

namespace
{
// What the layer and the X server say of the shown window, on one line.
std::string DescribeWindow(HWND hWnd)
{
    const SLayerWindow* p = LayerFindWindow(hWnd);
    SXWindowState x;
    if (!p || !ReadXWindowState(p->pSDLWindow, &x))
        return "no X window";
    return std::string("layer ") + (p->bFullscreen ? "fullscreen" : "windowed") + ", X " +
           (x.bFullscreen ? "fullscreen" : "windowed") + " " +
           (x.iDecorations < 0 ? "without hints"
            : x.iDecorations   ? "framed"
                               : "frameless") +
           " " + std::to_string(x.iWidth) + "x" + std::to_string(x.iHeight) + " at " + std::to_string(x.iX) + "," +
           std::to_string(x.iY);
}

// The screen modes the child switches to after the start, one character each ('0' a window, '1' fullscreen).
std::string g_strSwitches;
size_t g_nSwitched = 0;

// Once the program's window is shown: prints what it is, then makes the next switch, or closes the window.
void CALLBACK ReportWindow(HWND, UINT, UINT_PTR uId, DWORD)
{
    const HWND hWnd = FindWindowW(u"Kivlander", nullptr);
    if (!hWnd || !IsWindowVisible(hWnd))
        return;
    const std::string strLine = DescribeWindow(hWnd);
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "screen-mode child: %s\n", strLine.c_str());
    if (g_nSwitched < g_strSwitches.size())
    {
        // As the options page switches: the world's own operation, between two frames.
        CManagedWorld* pWorld = reinterpret_cast<CManagedWorld*>(GetPropW(hWnd, u"pWorld"));
        const BYTE bFullscreen = g_strSwitches[g_nSwitched++] == '1' ? 1 : 0;
        if (pWorld && pWorld->SetFullscreen(pWorld->m_szTitle, pWorld->m_szAppName, bFullscreen) >= 0)
            return;
        std::printf("switch failed\n");
        std::fflush(stdout);
    }
    KillTimer(nullptr, uId);
    PostMessageW(hWnd, WM_CLOSE, 0, 0);
}

// The child: holds Shift from before the start when asked (on an X connection of its own, kept open for the
// whole run, since the server lets go of the keys of a client that leaves), then runs the program's entry.
int RunScreenModeRole()
{
    void* pShift = nullptr;
    if (std::getenv("BRANNOC_TEST_HOLD_SHIFT") && !(pShift = HoldShift()))
        return 3;
    if (const char* psz = std::getenv("BRANNOC_TEST_SWITCHES"))
        g_strSwitches = psz;
    SetTimer(nullptr, 0, 50, ReportWindow);
    // The entry's own steps decide the screen mode: a world that loads only the engine modules will do.
    SetWorldMaker(MakeEntryTestWorld);
    std::u16string strLine = u"x";
    const int iResult = wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), 10);
    std::printf("exit %d\n", iResult);
    std::fflush(stdout);
    ReleaseHeldShift(pShift);
    return 0;
}

// The role runs the whole program, so it starts once every static object of the layer exists: from the test
// environment's set-up, before any test.
class CScreenModeRole : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* psz = std::getenv("BRANNOC_TEST_CHILD");
        if (psz && std::string(psz) == "screen-mode")
            std::_Exit(RunScreenModeRole());
    }
};
::testing::Environment* const s_pScreenModeRole = ::testing::AddGlobalTestEnvironment(new CScreenModeRole);

// The window's lines: the fullscreen one, covering the screen, and a 1,024 x 768 window's on a screen of that size,
// centred by CManagedWorld::CenterWindow when the frame fits (the client area lies inside the frame).
std::string Fullscreen(int iScreenWidth, int iScreenHeight)
{
    return "layer fullscreen, X fullscreen frameless " + std::to_string(iScreenWidth) + "x" +
           std::to_string(iScreenHeight) + " at 0,0";
}
std::string Windowed(int iScreenWidth, int iScreenHeight)
{
    const RECT frame = CManagedWorld::GetWindowRectForSize(1024, 768, 0, 0);
    const int iWidth = frame.right - frame.left, iHeight = frame.bottom - frame.top;
    const bool bFits = iWidth <= iScreenWidth && iHeight <= iScreenHeight;
    return "layer windowed, X windowed framed 1024x768 at " + std::to_string(bFits ? (iScreenWidth - iWidth) / 2 : 0) +
           "," + std::to_string(bFits ? (iScreenHeight - iHeight) / 2 : 0);
}

struct SScreenModeCase
{
    const char* pszName;
    int iScreenWidth, iScreenHeight;
    const char* pszRenderer;
    bool bShift;
    const char* pszSwitches;
    std::vector<std::string> vExpected; // the line at the start, then one after each switch
};

void PrintTo(const SScreenModeCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class ScreenModeTest : public ::testing::TestWithParam<SScreenModeCase>
{
};
} // namespace

TEST_P(ScreenModeTest, StartAndSwitches)
{
    const SScreenModeCase& c = GetParam();
    CPrivateDisplay display;
    ASSERT_TRUE(display.Start(c.iScreenWidth, c.iScreenHeight)) << "Xvfb did not start";
    void* pAtom = MakeXAtom(display.Name().c_str(), "_MOTIF_WM_HINTS");
    ASSERT_NE(pAtom, nullptr);
    char szTemplate[] = "/tmp/brannoc-screen-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate;
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    ASSERT_EQ(chdir(strDir.c_str()), 0);
    ASSERT_EQ(std::system("mkdir Data_full_Win32 && : > Data_full_Win32/Brannoc_full_Win32.pak"), 0);

    const char* pszOldDisplay = std::getenv("DISPLAY");
    const std::string strOldDisplay = pszOldDisplay ? pszOldDisplay : "";
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("BRANNOC_RENDERER", c.pszRenderer, 1);
    setenv("BRANNOC_TEST_SWITCHES", c.pszSwitches, 1);
    if (c.bShift)
        setenv("BRANNOC_TEST_HOLD_SHIFT", "1", 1);
    SChildProcess child;
    const bool bStarted = StartChildProcess("screen-mode", &child);
    unsetenv("BRANNOC_TEST_HOLD_SHIFT");
    unsetenv("BRANNOC_TEST_SWITCHES");
    unsetenv("BRANNOC_RENDERER");
    if (pszOldDisplay)
        setenv("DISPLAY", strOldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(bStarted);

    for (const std::string& strExpected : c.vExpected)
        EXPECT_TRUE(WaitForChildLine(&child, strExpected)) << "want: " << strExpected;
    EXPECT_TRUE(WaitForChildLine(&child, "exit 0"));
    StopChildProcess(&child);
    CloseXConnection(pAtom);
    ASSERT_EQ(chdir(szOld), 0);
    std::system(("rm -rf '" + strDir + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenModeTest,
    ::testing::Values(SScreenModeCase{"ShiftHeld", 1024, 768, "d3d8", true, "", {Windowed(1024, 768)}},
                      // Where the display has the mode: fullscreen, a window at the screen's corner (its frame does not
                      // fit), fullscreen again.
                      SScreenModeCase{"ModeOfferedD3D8",
                                      1024,
                                      768,
                                      "d3d8",
                                      false,
                                      "01",
                                      {Fullscreen(1024, 768), Windowed(1024, 768), Fullscreen(1024, 768)}},
                      SScreenModeCase{"ModeOfferedGL",
                                      1024,
                                      768,
                                      "gl",
                                      false,
                                      "01",
                                      {Fullscreen(1024, 768), Windowed(1024, 768), Fullscreen(1024, 768)}},
                      // Where it lacks the mode: the same, the window covering the screen in its own mode, and a
                      // framed, centred window between.
                      SScreenModeCase{"ModeLackedD3D8",
                                      1280,
                                      1024,
                                      "d3d8",
                                      false,
                                      "01",
                                      {Fullscreen(1280, 1024), Windowed(1280, 1024), Fullscreen(1280, 1024)}},
                      SScreenModeCase{"ModeLackedGL",
                                      1280,
                                      1024,
                                      "gl",
                                      false,
                                      "01",
                                      {Fullscreen(1280, 1024), Windowed(1280, 1024), Fullscreen(1280, 1024)}}),
    [](const ::testing::TestParamInfo<SScreenModeCase>& info) { return std::string(info.param.pszName); });
