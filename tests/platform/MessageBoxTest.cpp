// MessageBoxW in the non-interactive mode (text to standard error, default answer) and GTK's box where SDL's
// cannot be shown.
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>
#include <clocale>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/AsRoot.h"
#include "support/ChildProcess.h"
#include "support/MustRun.h"
#include "support/PrivateDisplay.h"
#include "support/ThreadLimit.h"
#include "support/UnusedUser.h"
#include "support/XWindowProbe.h"

TEST(MessageBox, NonInteractiveWritesCaptionAndTextAndTakesTheDefault)
{
    setenv("BRANNOC_NONINTERACTIVE", "1", 1);
    const struct
    {
        UINT uType;
        int iAnswer;
    } cases[] = {
        {MB_OK | MB_ICONERROR | MB_SETFOREGROUND, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxW(nullptr, u"Line one\n\nLine two", u"Error (v2,049)", c.uType), c.iAnswer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (v2,049)\nLine one\n\nLine two\n");
    }
}

namespace
{
// Shows an interactive box of type BOX_TYPE titled BOX_TITLE with SDL's box ruled out (with BOX_SPARE_THREADS,
// held to that many spare threads), and prints its answer and the process's locale after it (the environment naming
// another).
int RunInteractiveBoxRole()
{
    unsetenv("BRANNOC_NONINTERACTIVE");
    setenv("BRANNOC_NO_SDL_MESSAGEBOX", "1", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const char* pszType = std::getenv("BOX_TYPE");
    const char* pszTitle = std::getenv("BOX_TITLE");
    if (!pszType || !pszTitle)
        return 1;
    if (const char* pszSpare = std::getenv("BOX_SPARE_THREADS"))
    {
        const std::string strWhyNot = LimitThreads(std::atoi(pszSpare));
        if (!strWhyNot.empty())
        {
            std::printf("cannot limit the threads: %s\n", strWhyNot.c_str());
            return 1;
        }
    }
    std::u16string strTitle(pszTitle, pszTitle + std::string(pszTitle).size());
    const int iAnswer = MessageBoxW(nullptr, u"Save the game?", strTitle.c_str(), UINT(std::atoi(pszType)));
    std::printf("answer %d\nlocale %s\n", iAnswer, setlocale(LC_ALL, nullptr));
    std::fflush(stdout);
    return 0;
}
const int s_iInteractiveBoxRole = RunChildRole("interactive-box", RunInteractiveBoxRole);
} // namespace

TEST(MessageBox, WithoutSdlsBoxGtksIsShownAndAnswered)
{
    const char* pszDisplay = std::getenv("DISPLAY");
    if (!pszDisplay || !*pszDisplay)
        CANNOT_RUN_TEST("no display");
    const struct
    {
        UINT uType;
        const char* pszKey; // null: the close box
        int iAnswer;
    } cases[] = {
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, "Return", IDNO}, // the default button
        {MB_YESNO, nullptr, IDNO},                                   // closed: Escape's answer, not the default
    };
    for (const auto& c : cases)
    {
        const std::string strTitle = "Box " + std::to_string(getpid()) + " " + std::to_string(c.uType);
        SCOPED_TRACE(strTitle);
        setenv("BOX_TYPE", std::to_string(c.uType).c_str(), 1);
        setenv("BOX_TITLE", strTitle.c_str(), 1);
        SChildProcess child;
        ASSERT_TRUE(StartChildProcess("interactive-box", &child));
        SXWindowState state;
        const bool bShown = WaitForXWindow(
            pszDisplay, strTitle.c_str(), [](const SXWindowState&) { return true; }, 60000, &state);
        const bool bAnswered = bShown && AnswerXWindow(pszDisplay, strTitle.c_str(), c.pszKey);
        EXPECT_TRUE(bAnswered) << "the box was " << (bShown ? "gone before it was answered" : "never shown");
        std::string strLine;
        if (bAnswered)
        {
            EXPECT_TRUE(ReadChildLine(&child, &strLine));
            EXPECT_EQ(strLine, "answer " + std::to_string(c.iAnswer));
            // GTK leaves the program's locale (C, never set from the environment) alone.
            EXPECT_TRUE(ReadChildLine(&child, &strLine));
            EXPECT_EQ(strLine, "locale C");
        }
        StopChildProcess(&child);
    }
    unsetenv("BOX_TYPE");
    unsetenv("BOX_TITLE");
}

// Where GTK's box cannot be had, the box is written to standard error and takes its default answer: GTK's module
// is taken from the program's own folder only (a copy of the program with no module beside it shows no GTK box),
// and GTK, which ends the program when it cannot start its threads, is not started short of the threads it starts
// at once (none to spare, or fewer than its fonts' set-up takes). The boxes go to an X server of the test's own,
// which a process of another user may reach too.
TEST(MessageBox, WithoutGtksBoxTheBoxGoesToStandardError)
{
    CPrivateDisplay display;
    if (!display.Start(640, 480))
        CANNOT_RUN_TEST("Xvfb did not start");
    const char* pszTemp = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        std::filesystem::path(pszTemp && *pszTemp ? pszTemp : "/tmp") / ("brannoc-box-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / "program";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::error_code error;
    std::filesystem::create_hard_link(self, copy, error);
    if (error)
        std::filesystem::copy_file(self, copy, error);
    ASSERT_FALSE(error) << error.message();
    // Held to spare threads, a process must count its threads alone: as root, it becomes an unused user, who runs
    // a copy of the program and its module in a folder of that user's.
    const bool bRoot = geteuid() == 0;
    CUnusedUsersFolder other;
    const std::string strHeld = bRoot ? other.GiveProgram(self.string()) : "/proc/self/exe";
    ASSERT_FALSE(strHeld.empty()) << other.Error();
    const struct
    {
        const char* pszWhat;
        std::string strProgram;
        int iSpareThreads; // -1: no limit
    } kCases[] = {
        {"a copy of the program without the module beside it", copy.string(), -1},
        {"no thread to spare", strHeld, 0},
        {"one thread to spare", strHeld, 1},
        {"two threads to spare", strHeld, 2},
    };
    const std::string strOldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    bool bSkipped = false;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const std::string strTitle = "Box " + std::to_string(getpid()) + " " + c.pszWhat;
        setenv("BOX_TYPE", std::to_string(MB_YESNO | MB_DEFBUTTON2).c_str(), 1);
        setenv("BOX_TITLE", strTitle.c_str(), 1);
        if (c.iSpareThreads > 0 && !bRoot)
        {
            bSkipped = true;
            continue;
        }
        if (c.iSpareThreads >= 0)
            setenv("BOX_SPARE_THREADS", std::to_string(c.iSpareThreads).c_str(), 1);
        setenv("DISPLAY", display.Name().c_str(), 1);
        SChildProcess child;
        const bool bStarted = StartChildProcess("interactive-box", &child, c.strProgram);
        setenv("DISPLAY", strOldDisplay.c_str(), 1);
        unsetenv("BOX_SPARE_THREADS");
        ASSERT_TRUE(bStarted);
        std::string strLine;
        // The answer comes at once; a box shown instead waits for one.
        const bool bAnswered = ReadChildLine(&child, &strLine, 60000);
        EXPECT_TRUE(bAnswered) << "the child ended or waited without answering";
        if (bAnswered)
            EXPECT_EQ(strLine, "answer " + std::to_string(IDNO));
        else
            EXPECT_FALSE(AnswerXWindow(display.Name().c_str(), strTitle.c_str(), "Return")) << "GTK's box was shown";
        StopChildProcess(&child);
    }
    unsetenv("BOX_TYPE");
    unsetenv("BOX_TITLE");
    std::filesystem::remove_all(folder);
    if (bSkipped)
        RUN_AS_ROOT("a process can only be held to spare threads as an unused user");
}
