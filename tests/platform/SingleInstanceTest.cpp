// FindWindowW across processes through the class socket.
#include "platform/win32/Win32.h"
#include "platform/win32/Internal.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/MustRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

static const int s_iOwnerRole = RunChildRole("window-owner", RunWindowOwnerRole);

namespace
{
LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Serves this process's own queue for a while so that a request to it can be answered.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}
} // namespace

TEST(SingleInstance, FindsAnotherProcessWindowAndBringsItForward)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready"));

    HWND hOther = FindWindowW(u"KIVLANDER", nullptr);
    ASSERT_NE(hOther, nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", u"Kivlander - Owner"), hOther);
    EXPECT_EQ(FindWindowW(u"Kivlander", u"Something else"), nullptr);
    EXPECT_TRUE(SetForegroundWindow(hOther));
    EXPECT_TRUE(WaitForChildLine(&child, "foreground"));
    ShowWindow(hOther, SW_SHOW);
    EXPECT_TRUE(WaitForChildLine(&child, "shown"));

    // A window of the same class here does not fail because the other process holds the class's socket.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"Kivlander";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hOwn = CreateWindowExW(0, u"Kivlander", u"Second", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hOwn, nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), hOwn);
    Pump();
    DestroyWindow(hOwn);
    UnregisterClassW(u"Kivlander", nullptr);

    StopChildProcess(&child);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
}

// The check is one of a user and a display: a window shown on the same display, named in another form (with a
// screen number), is found; one on another display is found only from there.
TEST(SingleInstance, FindsTheWindowsOfItsOwnDisplayOnly)
{
    const char* pszOwn = std::getenv("DISPLAY");
    if (!pszOwn || !*pszOwn || !LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    const std::string strOwn = pszOwn;
    CPrivateDisplay second;
    ASSERT_TRUE(second.Start(320, 240)) << "Xvfb did not start";
    // The screen number given where the name has none, or dropped where it has one.
    auto OtherForm = [](const std::string& str)
    { return str.find('.', str.rfind(':')) == std::string::npos ? str + ".0" : str.substr(0, str.rfind('.')); };
    auto FoundFrom = [&](const std::string& strDisplay)
    {
        setenv("DISPLAY", strDisplay.c_str(), 1);
        const bool bFound = FindWindowW(u"Kivlander", nullptr) != nullptr;
        setenv("DISPLAY", strOwn.c_str(), 1);
        return bFound;
    };
    const struct
    {
        std::string strChildDisplay;
        bool bFoundHere, bFoundFromSecond;
    } kCases[] = {
        {OtherForm(strOwn), true, false},
        {second.Name(), false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("child on " + c.strChildDisplay);
        setenv("DISPLAY", c.strChildDisplay.c_str(), 1);
        SChildProcess child;
        const bool bStarted = StartChildProcess("window-owner", &child);
        setenv("DISPLAY", strOwn.c_str(), 1);
        ASSERT_TRUE(bStarted);
        ASSERT_TRUE(WaitForChildLine(&child, "ready"));
        EXPECT_EQ(FoundFrom(strOwn), c.bFoundHere);
        EXPECT_EQ(FoundFrom(OtherForm(second.Name())), c.bFoundFromSecond);
        StopChildProcess(&child);
        EXPECT_FALSE(FoundFrom(c.strChildDisplay));
    }
}
