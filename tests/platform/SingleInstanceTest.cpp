// FindWindowW across processes through the class socket.
#include "platform/win32/Win32.h"
#include "platform/win32/Internal.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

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
        GTEST_SKIP() << "no display";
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
