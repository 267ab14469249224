// MessageBoxW in the non-interactive mode (text to standard error, default answer) and GTK's box where SDL's
// cannot be shown.
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/MustRun.h"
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
// Shows an interactive box of type BOX_TYPE titled BOX_TITLE with SDL's box ruled out, and prints its answer and
// the process's locale after it (the environment naming another).
int RunInteractiveBoxRole()
{
    unsetenv("BRANNOC_NONINTERACTIVE");
    setenv("BRANNOC_NO_SDL_MESSAGEBOX", "1", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const char* pszType = std::getenv("BOX_TYPE");
    const char* pszTitle = std::getenv("BOX_TITLE");
    if (!pszType || !pszTitle)
        return 1;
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
