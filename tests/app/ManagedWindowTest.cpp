// The managed world's main window under the display: creation, centring, showing, the focus, the client
// size, the title, pointer input in virtual coordinates, Alt+Enter and the fullscreen switch.
#include "engine/core/ManagedWorld.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "app/Entry.h"
#include "engine/core/ParamStatic.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Win32.h"
#include "support/TestWorld.h"
#include "support/MustRun.h"

namespace
{
const WCHAR* const kClass = u"ManagedWindowTest";

class ManagedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LayerResetEventScript();
        LayerResetInput();
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        m_info = {GetModuleHandleW(nullptr), nullptr, nullptr, 10, nullptr};
        ASSERT_EQ(m_world.SetParameters(&m_engine, &m_engine, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
        ASSERT_EQ(ChooseMemoryRenderer(&m_world), RESULT_OK);
        m_world.SetInfo(0x2422, kClass, u"Brannoc", u"", -1);
    }
    void TearDown() override
    {
        if (m_info.hWnd)
            m_world.DestroyMainWindow(&m_info);
        m_world.Unload();
        UnregisterClassW(kClass, GetModuleHandleW(nullptr));
        LayerResetEventScript();
        Drain();
    }
    // Start-up as the entry runs it: create, load, centre, show.
    void Start(WORD wWidth, WORD wHeight, BYTE bFullscreen)
    {
        ASSERT_EQ(m_world.CreateMainWindow(wWidth, wHeight, bFullscreen, 0, kClass, u"Brannoc", &m_info), RESULT_OK);
        ASSERT_NE(m_info.hWnd, nullptr);
        ASSERT_EQ(m_world.Load(m_info.hWnd, wWidth, wHeight, 32, bFullscreen, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
        ASSERT_EQ(m_world.CenterWindow(&m_info), RESULT_OK);
        ASSERT_EQ(m_world.ShowMainWindow(&m_info), RESULT_OK);
        Drain();
    }
    // Dispatches what is queued; returns at the first empty queue (one frame of the layer).
    static void Drain()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The window is shown, focused (also for the display) and titled, with a client area of the size.
    void ExpectShownFocusedWindow(int iWidth, int iHeight)
    {
        const HWND hWnd = m_info.hWnd;
        ASSERT_TRUE(IsWindow(hWnd));
        EXPECT_TRUE(IsWindowVisible(hWnd));
        EXPECT_EQ(GetFocus(), hWnd);
        EXPECT_TRUE(LayerHasInputFocus(hWnd));
        RECT client;
        ASSERT_TRUE(GetClientRect(hWnd, &client));
        EXPECT_EQ(client.right, iWidth);
        EXPECT_EQ(client.bottom, iHeight);
        // A fullscreen window covers the display, which shows its client area scaled.
        SDL_Rect display = {0, 0, iWidth, iHeight};
        if (SDL_GetWindowFlags(LayerGetSDLWindow(hWnd)) & SDL_WINDOW_FULLSCREEN)
            SDL_GetDisplayBounds(0, &display);
        int iSDLWidth = 0, iSDLHeight = 0;
        SDL_GetWindowSize(LayerGetSDLWindow(hWnd), &iSDLWidth, &iSDLHeight);
        EXPECT_EQ(iSDLWidth, display.w);
        EXPECT_EQ(iSDLHeight, display.h);
        WCHAR szTitle[64];
        GetWindowTextW(hWnd, szTitle, 64);
        EXPECT_EQ(std::u16string(szTitle), u"ManagedWindowTest - Brannoc");
        EXPECT_EQ(std::string(SDL_GetWindowTitle(LayerGetSDLWindow(hWnd))), "ManagedWindowTest - Brannoc");
        EXPECT_EQ(GetPropW(hWnd, u"pWorld"), reinterpret_cast<HANDLE>(static_cast<CWorld*>(&m_world)));
    }

    CParamStatic m_engine{nullptr, 0};
    CTestManagedWorld m_world;
    SWindowInfo m_info;
};
} // namespace

TEST_F(ManagedWindowTest, WindowedStartGivesACentredShownFocusedWindowOfTheAskedSize)
{
    ASSERT_NO_FATAL_FAILURE(Start(800, 600, 0));
    ExpectShownFocusedWindow(800, 600);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(m_info.hWnd, &rect));
    const RECT frame = CManagedWorld::GetWindowRectForSize(800, 600, 0, 0);
    EXPECT_EQ(rect.right - rect.left, frame.right - frame.left);
    EXPECT_EQ(rect.bottom - rect.top, frame.bottom - frame.top);
    // Moved from the frame's origin by half the free screen.
    const int iScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int iScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(rect.left, frame.left + (iScreenWidth - (frame.right - frame.left)) / 2);
    EXPECT_EQ(rect.top, frame.top + (iScreenHeight - (frame.bottom - frame.top)) / 2);
    EXPECT_EQ(m_world.m_pWindowInfo, &m_info);
}

TEST_F(ManagedWindowTest, PointerInputArrivesInVirtualCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(Start(800, 600, 0));
    m_world.m_p3DEngine->m_pView->m_iOrientation = 2;
    // Only the injected input: what the display reported about the real pointer is dropped first.
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    m_world.m_vPointer.clear();
    LayerQueueMouseMove(m_info.hWnd, 100, 50);
    LayerQueueMouseButton(m_info.hWnd, 0, true, 10, 20);
    LayerQueueMouseButton(m_info.hWnd, 0, false, 30, 40);
    LayerQueueWheel(m_info.hWnd, -WHEEL_DELTA, 0, 0);
    Drain();
    const SPointerCall want[] = {{'m', 700, 550, 0}, {'d', 790, 580, 0}, {'u', 770, 560, 0}};
    ASSERT_GE(m_world.m_vPointer.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const SPointerCall& got = m_world.m_vPointer[i];
        EXPECT_EQ(got.cKind, want[i].cKind) << i;
        EXPECT_FLOAT_EQ(got.fX, want[i].fX) << i;
        EXPECT_FLOAT_EQ(got.fY, want[i].fY) << i;
        EXPECT_EQ(got.iPointer, 0) << i;
    }
    EXPECT_FLOAT_EQ(m_world.m_pSharedInfos->m_fMousePressX, 790.0f);
    ASSERT_EQ(m_world.m_vZoom.size(), 1u);
    EXPECT_FLOAT_EQ(m_world.m_vZoom[0], -0.05f);
}

TEST_F(ManagedWindowTest, SetFullscreenMakesANewWindowBothWays)
{
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, 0));
    const HWND hFirst = m_info.hWnd;
    ASSERT_EQ(m_world.SetFullscreen(kClass, u"Brannoc", 1), RESULT_OK);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bFullscreen, 1);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bSwitchingMode, 0);
    EXPECT_EQ(m_world.m_pSharedInfos->m_hWnd, m_info.hWnd);
    EXPECT_FALSE(IsWindow(hFirst) && hFirst == m_info.hWnd);
    Drain();
    ExpectShownFocusedWindow(640, 480);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(m_info.hWnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);

    // The same value again changes nothing.
    const HWND hFull = m_info.hWnd;
    ASSERT_EQ(m_world.SetFullscreen(kClass, u"Brannoc", 1), RESULT_OK);
    EXPECT_EQ(m_info.hWnd, hFull);

    ASSERT_EQ(m_world.SetFullscreen(kClass, u"Brannoc", 0), RESULT_OK);
    EXPECT_EQ(m_world.m_pSharedInfos->m_bFullscreen, 0);
    Drain();
    ExpectShownFocusedWindow(640, 480);
    // The switch destroyed windows without quitting.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ManagedWindowTest, AltEnterTogglesOncePerPress)
{
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, 0));
    // Alt held, Enter pressed with two auto-repeats, released, pressed again, released; then Alt released.
    const char* const pszScript = "1 keydown 0x12\n"
                                  "2 keydown 0x0D\n"
                                  "3 keydown 0x0D\n"
                                  "4 keydown 0x0D\n"
                                  "5 keyup 0x0D\n"
                                  "6 keydown 0x0D\n"
                                  "7 keyup 0x0D\n"
                                  "8 keyup 0x12\n";
    char szPath[] = "/tmp/brannoc-altenter-XXXXXX";
    const int iFile = mkstemp(szPath);
    ASSERT_GE(iFile, 0);
    ASSERT_EQ(write(iFile, pszScript, std::strlen(pszScript)), static_cast<ssize_t>(std::strlen(pszScript)));
    close(iFile);
    std::string strError;
    ASSERT_TRUE(LayerLoadEventScript(szPath, &strError)) << strError;
    unlink(szPath);

    std::string strModes;
    int nWindows = 0;
    HWND hLast = m_info.hWnd;
    for (int i = 0; i < 10; ++i)
    {
        Drain();
        strModes += static_cast<char>('0' + m_world.m_pSharedInfos->m_bFullscreen);
        if (m_info.hWnd != hLast)
            ++nWindows;
        hLast = m_info.hWnd;
    }
    // Frame 2 switches to fullscreen; the repeats do not; frame 6 switches back.
    EXPECT_EQ(strModes.substr(0, 9), "001111000");
    EXPECT_EQ(nWindows, 2);
    EXPECT_EQ(g_bAltEnterHandled, 0);
    ExpectShownFocusedWindow(640, 480);
}

TEST_F(ManagedWindowTest, CloseQuitsOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(320, 240, 0));
    const HWND hWnd = m_info.hWnd;
    SendMessageW(hWnd, WM_CLOSE, 0, 0); // the default handling destroys the window
    EXPECT_FALSE(IsWindow(hWnd));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    m_info.hWnd = nullptr;
}

TEST_F(ManagedWindowTest, DestroyMainWindowForgetsTheWindowWithoutQuitting)
{
    ASSERT_NO_FATAL_FAILURE(Start(320, 240, 0));
    MSG msg;
    const HWND hSecond = m_info.hWnd;
    ASSERT_EQ(m_world.DestroyMainWindow(&m_info), RESULT_OK);
    EXPECT_EQ(m_info.hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hSecond));
    // The property went first, so the destruction did not reach the world.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ManagedWindowTest, FullscreenStartAndDeactivation)
{
    // The display lacks 640 x 480 (it offers its own size only): the activation switches to it all the same, and
    // the pop-up covers the display, showing its 640 x 480 client area scaled between bars.
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, 1));
    ASSERT_NE(SDL_GetWindowFlags(LayerGetSDLWindow(m_info.hWnd)) & SDL_WINDOW_FULLSCREEN, 0u);
    ExpectShownFocusedWindow(640, 480);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(m_info.hWnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    // The posted WM_SETCURSOR clipped the pointer to the window: to the frame as shown, the bars left out.
    SDL_Rect display = {};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    const double fScale = std::min(display.w / 640.0, display.h / 480.0);
    const int iShownWidth = int(640 * fScale + 0.5), iShownHeight = int(480 * fScale + 0.5);
    const SDL_Rect* pClip = SDL_GetWindowMouseRect(LayerGetSDLWindow(m_info.hWnd));
    ASSERT_NE(pClip, nullptr);
    EXPECT_EQ(pClip->x, (display.w - iShownWidth) / 2);
    EXPECT_EQ(pClip->y, (display.h - iShownHeight) / 2);
    EXPECT_EQ(pClip->w, iShownWidth);
    EXPECT_EQ(pClip->h, iShownHeight);

    // Losing the activation in fullscreen minimizes the window.
    SetFocus(nullptr);
    EXPECT_TRUE(IsIconic(m_info.hWnd));
    Drain();
    // Back in a window, the cursor is free again.
    ASSERT_EQ(m_world.SetFullscreen(kClass, u"Brannoc", 0), RESULT_OK);
    Drain();
    EXPECT_EQ(SDL_GetWindowMouseRect(LayerGetSDLWindow(m_info.hWnd)), nullptr);
    ExpectShownFocusedWindow(640, 480);
}
