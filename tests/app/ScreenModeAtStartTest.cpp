// The program's screen mode at start on a 1,024 x 768 screen of the test's own: Shift held gives a window, else
// the built-in game text's fullscreen.
#include "app/Entry.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

#include "platform/win32/WindowRecord.h"
#include "platform/win32/Win32.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/TestWorld.h"
#include "support/XWindowProbe.h"

namespace
{
// Once the program's window is shown: prints what the layer and the X server say of it, then closes it.
void CALLBACK ReportWindow(HWND, UINT, UINT_PTR uId, DWORD)
{
    const HWND hWnd = FindWindowW(u"Kivlander", nullptr);
    if (!hWnd || !IsWindowVisible(hWnd))
        return;
    KillTimer(nullptr, uId);
    const SLayerWindow* p = LayerFindWindow(hWnd);
    SXWindowState x;
    if (!p || !ReadXWindowState(p->pSDLWindow, &x))
    {
        std::printf("no X window\n");
        std::fflush(stdout);
        PostMessageW(hWnd, WM_CLOSE, 0, 0);
        return;
    }
    const std::string strLine = std::string("layer ") + (p->bFullscreen ? "fullscreen" : "windowed") + ", X " +
                                (x.bFullscreen ? "fullscreen" : "windowed") + " " + std::to_string(x.iWidth) + "x" +
                                std::to_string(x.iHeight) + " at " + std::to_string(x.iX) + "," + std::to_string(x.iY);
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "screen-mode child: %s\n", strLine.c_str());
    PostMessageW(hWnd, WM_CLOSE, 0, 0);
}

// The child: holds Shift from before the start when asked (on an X connection of its own, kept open for the
// whole run, since the server lets go of the keys of a client that leaves), then runs the program's entry.
int RunScreenModeRole()
{
    void* pShift = nullptr;
    if (std::getenv("BRANNOC_TEST_HOLD_SHIFT") && !(pShift = HoldShift()))
        return 3;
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

struct SScreenModeCase
{
    bool bShift;
    const char* pszExpected;
};

void PrintTo(const SScreenModeCase& c, std::ostream* pOut)
{
    *pOut << (c.bShift ? "Shift held" : "no key held");
}

class ScreenModeAtStartTest : public ::testing::TestWithParam<SScreenModeCase>
{
};
} // namespace

TEST_P(ScreenModeAtStartTest, ShiftHeldAtStartGivesAWindow)
{
    CPrivateDisplay display;
    ASSERT_TRUE(display.Start(1024, 768)) << "Xvfb did not start";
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
    if (GetParam().bShift)
        setenv("BRANNOC_TEST_HOLD_SHIFT", "1", 1);
    SChildProcess child;
    const bool bStarted = StartChildProcess("screen-mode", &child);
    unsetenv("BRANNOC_TEST_HOLD_SHIFT");
    if (pszOldDisplay)
        setenv("DISPLAY", strOldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(bStarted);

    EXPECT_TRUE(WaitForChildLine(&child, GetParam().pszExpected)) << "want: " << GetParam().pszExpected;
    EXPECT_TRUE(WaitForChildLine(&child, "exit 0"));
    StopChildProcess(&child);
    ASSERT_EQ(chdir(szOld), 0);
    std::system(("rm -rf '" + strDir + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Shift, ScreenModeAtStartTest,
                         ::testing::Values(SScreenModeCase{true, "layer windowed, X windowed 1024x768 at 0,0"},
                                           SScreenModeCase{false, "layer fullscreen, X fullscreen 1024x768 at 0,0"}),
                         [](const ::testing::TestParamInfo<SScreenModeCase>& info)
                         { return info.param.bShift ? "Held" : "NotHeld"; });
