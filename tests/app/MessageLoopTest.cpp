// The message loop's frame and sleep rules, and the window procedure's WM_TIMER path.
#include "app/Entry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "platform/win32/Seams.h"
#include "platform/win32/WindowRecord.h"
#include "support/MustRun.h"

namespace
{
// A world that logs its messages and updates and fails its Update once asked to.
class CLogWorld : public CWorld
{
public:
    HRESULT OnMessage(const SWorldMessage* pMessage) override
    {
        if (pMessage->uMsg == WM_USER)
            m_log.push_back("msg");
        return CWorld::OnMessage(pMessage);
    }
    HRESULT Update() override
    {
        m_log.push_back("update@" + std::to_string(GetTickCount() - m_dwStart));
        return static_cast<int>(m_log.size()) >= m_nFailAt ? RESULT_FAILED : RESULT_OK;
    }
    std::vector<std::string> m_log;
    int m_nFailAt = 1000;
    DWORD m_dwStart = 0;
};

// A window of the program's class whose "pWorld" is the test world, on the virtual clock.
class MessageLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LayerSetVirtualClock(true);
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = g_pszClassName;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        m_hWnd = CreateWindowExW(0, g_pszClassName, u"Loop", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        SetPropW(m_hWnd, u"pWorld", reinterpret_cast<HANDLE>(&m_world));
        m_world.m_dwStart = GetTickCount();
    }
    void TearDown() override
    {
        if (m_hWnd)
        {
            RemovePropW(m_hWnd, u"pWorld");
            DestroyWindow(m_hWnd);
        }
        UnregisterClassW(g_pszClassName, nullptr);
    }
    static INT Start(const char* pszWorldSection, HWND hWnd, DWORD* pdwSleep)
    {
        std::string strText = std::string("[WORLD]\r\n") + pszWorldSection;
        CParamStatic param(reinterpret_cast<const BYTE*>(strText.data()), static_cast<DWORD>(strText.size()));
        return StartFrameTimer(&param, hWnd, pdwSleep);
    }
    CLogWorld m_world;
    HWND m_hWnd = nullptr;
};
} // namespace

TEST_F(MessageLoopTest, WithoutFrameTimerAFrameRunsOnEachEmptyQueueThenSleeps)
{
    DWORD dwSleep = 0;
    ASSERT_EQ(Start("FRAME_TIMER = 0\r\nSLEEP_TIMER = 15\r\nSLEEP_TIMER = 99\r\n", m_hWnd, &dwSleep), 0);
    EXPECT_EQ(dwSleep, 15u);
    PostMessageW(m_hWnd, WM_USER, 0, 0);
    PostMessageW(m_hWnd, WM_USER, 0, 0);
    m_world.m_nFailAt = 5; // the third update fails and ends the loop
    RunMessageLoop(&m_world, m_hWnd, 0, dwSleep);
    EXPECT_EQ(m_world.m_log, (std::vector<std::string>{"msg", "msg", "update@0", "update@15", "update@30"}));
    // No sleep after the failed frame.
    EXPECT_EQ(GetTickCount() - m_world.m_dwStart, 30u);
}

TEST_F(MessageLoopTest, LoopEndsOnQuitOrPostedClose)
{
    for (UINT uEnd : {static_cast<UINT>(WM_QUIT), static_cast<UINT>(WM_CLOSE)})
    {
        m_world.m_log.clear();
        if (uEnd == WM_QUIT)
            PostQuitMessage(0);
        else
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        RunMessageLoop(&m_world, m_hWnd, 0, 0);
        EXPECT_TRUE(m_world.m_log.empty());
        EXPECT_TRUE(IsWindow(m_hWnd)); // a posted WM_CLOSE is not dispatched
    }
}

TEST_F(MessageLoopTest, WithFrameTimerFramesComeFromWmTimerOnly)
{
    DWORD dwSleep = 99;
    ASSERT_EQ(Start("FRAME_TIMER = 30\r\nSLEEP_TIMER = 15\r\n", m_hWnd, &dwSleep), 30);
    EXPECT_EQ(dwSleep, 0u);
    PostMessageW(m_hWnd, WM_USER, 0, 0);
    m_world.m_nFailAt = 4;
    // The third timer frame fails: the window procedure posts the quit message and the loop ends.
    RunMessageLoop(&m_world, m_hWnd, 30, dwSleep);
    EXPECT_EQ(m_world.m_log, (std::vector<std::string>{"msg", "update@33", "update@66", "update@99"}));
    // The timer was killed on the way out: the queue stays empty.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetTickCount() - m_world.m_dwStart, 99u);
}

TEST_F(MessageLoopTest, WmTimerWithoutWorldGoesToTheDefaultHandlerAndAFailedFramePostsQuit)
{
    RemovePropW(m_hWnd, u"pWorld");
    EXPECT_EQ(WndProc(m_hWnd, WM_TIMER, 0, 0), 0);
    EXPECT_TRUE(m_world.m_log.empty());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    SetPropW(m_hWnd, u"pWorld", reinterpret_cast<HANDLE>(&m_world));
    ShowWindow(m_hWnd, SW_SHOW);
    SetFocus(m_hWnd);
    m_world.m_nFailAt = 1;
    // The base world's message operation never consumes a message, so the procedure answers -1.
    EXPECT_EQ(WndProc(m_hWnd, WM_TIMER, 0, 0), -1);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bFocused, 1);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bMinimized, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);

    // Minimized: the frame only ticks, nothing fails, nothing is posted.
    ShowWindow(m_hWnd, SW_MINIMIZE);
    WndProc(m_hWnd, WM_TIMER, 0, 0);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bMinimized, 1);
    EXPECT_EQ(m_world.m_log.size(), 1u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}
