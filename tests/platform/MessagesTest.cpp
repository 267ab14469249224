// The message queue, timers, the default window procedure, properties, the virtual clock and the event script.
#include "platform/win32/Win32.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "support/MustRun.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Drives the layer's queue, timers, windows, virtual clock, end signals and event script through
// the calls a program makes, and compares exact results. The fixture's window procedure appends to
// this vector before default handling, so a test clears it, acts and compares the sequence. Drain
// plays the program's message loop, and the empty peek that ends it also ends a frame. Clock,
// queue, script and input state outlive a test, so tests set or empty what they rely on first.
std::vector<UINT> g_seen;

// The end signals as a program started in the foreground has them: a shell starts its background jobs with SIGINT
// ignored (nohup, with SIGHUP), and the layer leaves a signal ignored where it finds it so.
const bool g_bEndSignalsAsInTheForeground = []
{
    // Runs as a static initializer, before main starts the tests, so the layer finds the default
    // dispositions when a test brings it up.
    for (const int iSignal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(iSignal, SIG_DFL);
    return true;
}();

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, which may send further messages from inside the call:
    // WM_CLOSE must stand ahead of the WM_DESTROY it leads to.
    g_seen.push_back(uMsg);
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A window of a test class on the layer (needs a display), with the virtual clock on.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LayerSetVirtualClock(true);
        LayerResetEventScript();
        LayerResetInput();
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"LayerTestClass";
        RegisterClassExW(&wc);
        m_hWnd = CreateWindowExW(0, u"LayerTestClass", u"Test", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
        // Creating the window may leave messages both queued and recorded; both are dropped so
        // that exact comparisons in the tests start from nothing.
        Drain();
        g_seen.clear();
    }
    void TearDown() override
    {
        // Some tests close the window themselves. It goes before its class, which cannot be
        // unregistered while a window uses it, and before Drain, which a running timer would keep
        // busy.
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        UnregisterClassW(u"LayerTestClass", nullptr);
        Drain();
        LayerResetEventScript();
    }
    // Takes every message up to the next empty queue.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> out;
        MSG msg;
        // Ends at the first peek that finds nothing. With a timer running under the virtual clock
        // there is no such peek, since the clock jumps to the timer instead, so no timer may be
        // live here.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                // Reported to the caller but not dispatched, and the loop goes on, so messages
                // behind a quit are still taken.
                out.push_back(msg);
                continue;
            }
            out.push_back(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return out;
    }
    HWND m_hWnd = nullptr;
};
} // namespace

TEST(VirtualClock, OnlySleepAndAdvancesMoveIt)
{
    LayerSetVirtualClock(true);
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    QueryPerformanceCounter(&a);
    const DWORD dwTick = GetTickCount();
    // Real time passes here, and the counter must not notice.
    usleep(20000);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(a.QuadPart, b.QuadPart);
    Sleep(250);
    LayerAdvanceVirtualClock(750000);
    QueryPerformanceCounter(&b);
    // 250 ms of Sleep and 750000 microseconds of advance make one second, which is the frequency
    // in counter units and 1000 ticks.
    EXPECT_EQ(b.QuadPart - a.QuadPart, f.QuadPart);
    EXPECT_EQ(GetTickCount() - dwTick, 1000u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    // The local time follows the virtual clock too: it starts at second 0, and the second added
    // above makes it 1.
    EXPECT_EQ(st.wSecond, 1);
    LayerSetVirtualClock(false);
    QueryPerformanceCounter(&a);
    usleep(20000);
    QueryPerformanceCounter(&b);
    EXPECT_GT(b.QuadPart, a.QuadPart);
}

TEST(Queue, PostedMessagesComeInOrderThenQuit)
{
    LayerSetVirtualClock(true);
    MSG msg;
    // The queue is shared with earlier tests, whose leftovers would upset the order checked below.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    PostMessageW(nullptr, WM_USER + 1, 1, 2);
    // Posted between the two messages but delivered after both: a quit waits until the posted
    // messages are gone.
    PostQuitMessage(7);
    PostMessageW(nullptr, WM_USER + 2, 3, 4);
    // Filtering by range leaves the others in place; peeking without removal does not take.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    const DWORD dwFrames = LayerFrameCount();
    // The quit was taken once and does not come back; this empty peek is what counts a frame.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(LayerFrameCount(), dwFrames + 1);
    // The address of a local variable is no window, so the post is refused.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(&msg), WM_USER, 0, 0));
}

TEST(Timers, FireAfterTheirPeriodOnlyWhenTheQueueIsEmpty)
{
    LayerSetVirtualClock(true);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    // A thread timer: the virtual clock jumps to it when the queue is empty.
    const UINT_PTR uId = SetTimer(nullptr, 0, 33, nullptr);
    ASSERT_NE(uId, 0u);
    const DWORD dwStart = GetTickCount();
    PostMessageW(nullptr, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // A waiting message is handed over without moving the clock towards the timer.
    EXPECT_EQ(GetTickCount(), dwStart);
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(msg.wParam, uId);
        // Each peek moves the clock to the next due time, with no drift: 33, 66, then 99 ms.
        EXPECT_EQ(GetTickCount() - dwStart, 33u * i);
    }
    // Periods below 10 ms are 10 ms.
    SetTimer(nullptr, uId, 1, nullptr);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // Setting the same identifier again restarts the timer from now: 99 ms plus the raised period
    // of 10 gives 109.
    EXPECT_EQ(GetTickCount() - dwStart, 109u);
    EXPECT_TRUE(KillTimer(nullptr, uId));
    EXPECT_FALSE(KillTimer(nullptr, uId));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, DefaultCloseDestroysAndWindowTimerStops)
{
    // The return value 1 means success; the identifier stays 0, as the message's wParam shows.
    EXPECT_EQ(SetTimer(m_hWnd, 0, 50, nullptr), 1u);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, m_hWnd);
    EXPECT_EQ(msg.wParam, 0u);

    ASSERT_TRUE(SetPropW(m_hWnd, u"pWorld", reinterpret_cast<HANDLE>(this)));
    // Property names are matched without regard to case.
    EXPECT_EQ(GetPropW(m_hWnd, u"PWORLD"), reinterpret_cast<HANDLE>(this));
    PostMessageW(m_hWnd, WM_USER, 0, 0);
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    // The timer message was peeked but not dispatched, and WM_USER is still queued, so neither
    // reached the procedure.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_hWnd));
    EXPECT_EQ(GetPropW(m_hWnd, u"pWorld"), nullptr);
    // Its queued messages and its timer went with it.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The desktop's SIGTERM, a terminal's SIGHUP and SIGINT: the window is closed as its close box closes it, from the
// message loop once it looks for input, never inside the signal handler.
TEST_F(WindowTest, EndSignalsCloseTheWindowFromTheLoop)
{
    for (const int iSignal : {SIGTERM, SIGHUP, SIGINT})
    {
        // The previous signal destroyed the window, so the second and third passes need a new one.
        if (!IsWindow(m_hWnd))
            m_hWnd =
                CreateWindowExW(0, u"LayerTestClass", u"Test", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        Drain();
        g_seen.clear();
        ASSERT_EQ(raise(iSignal), 0);
        // raise returns after the handler has run, so an empty record shows that the handler sent
        // the window nothing.
        EXPECT_TRUE(g_seen.empty()) << iSignal;
        Drain();
        EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY})) << iSignal;
        EXPECT_FALSE(IsWindow(m_hWnd)) << iSignal;
    }
}

// A second request before the loop took the first: the program may be stuck, and ends at once.
TEST_F(WindowTest, ASecondEndSignalBeforeTheLoopTookTheFirstEndsTheProgram)
{
    // This style runs the child from a fresh start of the test program instead of continuing a
    // fork, which would lack the parent's other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the second signal did not kill the process, _Exit would end it with code 0, and the check
    // for death by SIGTERM would fail.
    EXPECT_EXIT(
        {
            raise(SIGTERM);
            raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST_F(WindowTest, PropertiesTitleFocusAndCapture)
{
    int i = 0;
    EXPECT_EQ(GetPropW(m_hWnd, u"pWorld"), nullptr);
    SetPropW(m_hWnd, u"pWorld", reinterpret_cast<HANDLE>(&i));
    EXPECT_EQ(RemovePropW(m_hWnd, u"pWorld"), reinterpret_cast<HANDLE>(&i));
    EXPECT_EQ(RemovePropW(m_hWnd, u"pWorld"), nullptr);

    SetWindowTextW(m_hWnd, u"Kivlander - Brannoc");
    WCHAR sz[8];
    // Eight units hold seven characters and the terminator; the result counts the characters
    // alone.
    EXPECT_EQ(GetWindowTextW(m_hWnd, sz, 8), 7);
    EXPECT_EQ(std::u16string(sz), u"Kivland");
    EXPECT_EQ(FindWindowW(u"layertestclass", nullptr), m_hWnd);
    EXPECT_EQ(FindWindowW(u"LayerTestClass", u"Other"), nullptr);

    EXPECT_FALSE(IsWindowVisible(m_hWnd));
    ShowWindow(m_hWnd, SW_SHOW);
    SetFocus(m_hWnd);
    EXPECT_EQ(GetFocus(), m_hWnd);
    // No message was taken from the queue in between, so these were sent directly by the calls
    // above.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS}));
    ShowWindow(m_hWnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(m_hWnd));
    ShowWindow(m_hWnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(m_hWnd));

    EXPECT_EQ(SetCapture(m_hWnd), nullptr);
    EXPECT_EQ(GetCapture(), m_hWnd);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, EventScriptInjectsAtItsFrames)
{
    const std::string strPath = "/tmp/brannoc-script-" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(strPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The first number is the frame, and lines need not be in frame order. Key codes may be
    // hexadecimal or decimal (0x41 is 65), and the two UTF-8 bytes after the h are one character.
    std::fputs("# a comment\n"
               "0 step 33\n"
               "2 keydown 0x41\n"
               "2 keyup 65\n"
               "1 mousemove 10 20\n"
               "3 char h\xC3\xA9\n"
               "4 close\n",
               f);
    std::fclose(f);
    ASSERT_TRUE(LayerLoadEventScript(strPath, nullptr));
    std::remove(strPath.c_str());
    const DWORD dwStart = GetTickCount();
    std::vector<std::vector<UINT>> frames;
    // Each Drain ends with one empty peek and so covers one frame, counted from the loading of the
    // script.
    for (int i = 0; i < 5; ++i)
    {
        std::vector<UINT> frame;
        for (const MSG& m : Drain())
            frame.push_back(m.message);
        frames.push_back(frame);
    }
    EXPECT_EQ(frames[0], std::vector<UINT>{});
    EXPECT_EQ(frames[1], std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(frames[2], (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(frames[3], (std::vector<UINT>{WM_CHAR, WM_CHAR}));
    EXPECT_FALSE(IsWindow(m_hWnd));
    // The step of 33 ms applies to each of the five frames, 165 ms in all.
    EXPECT_EQ(GetTickCount() - dwStart, 5u * 33u);

    // Each line has one fault: a frame that is no number, a missing coordinate, an unknown
    // command, a negative frame, an extra argument, or a snap with nothing or just blanks after
    // it.
    const struct
    {
        const char* pszLine;
    } bad[] = {{"x mousemove 1 2\n"}, {"1 mousemove 1\n"}, {"1 fly 1\n"}, {"-1 close\n"},
               {"1 keydown 65 66\n"}, {"2 snap\n"},        {"2 snap  \n"}};
    for (const auto& b : bad)
    {
        f = std::fopen(strPath.c_str(), "w");
        std::fputs(b.pszLine, f);
        std::fclose(f);
        std::string strError;
        EXPECT_FALSE(LayerLoadEventScript(strPath, &strError)) << b.pszLine;
        EXPECT_NE(strError.find(":1:"), std::string::npos) << strError;
    }
    std::remove(strPath.c_str());
}
