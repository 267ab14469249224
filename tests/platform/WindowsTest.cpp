// Window geometry, the class icon, the cursor's display counter and clip, display modes and the library look-up.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <png.h>

#include <vector>

#include "support/ImageFixtures.h"
#include "support/MustRun.h"
#include "support/XWindowProbe.h"

// After the layer's headers, whose APIENTRY stays.
#include <GL/gl.h>

namespace
{
// Drives the layer's window calls on real SDL windows and compares what the Win32 side reports
// with what SDL or the X server holds. The fixture brings video up and registers one class for
// each test, Make creates windows of that class, and GeometryProc hands its messages to
// DefWindowProcW, so the tests see the default handling. Tests that need a brush or an icon
// register a further class and remove it themselves. The display mode, the cursor count and the
// clip outlive a window, so a test that changes them puts them back before it ends.
LRESULT CALLBACK GeometryProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

class WindowsTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture. The class leaves its brush and icon null, so a test
    // about either must register a class of its own. TearDown removes the name again, which lets
    // the next test register it afresh.
    void SetUp() override
    {
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = GeometryProc;
        wc.lpszClassName = u"WindowsTestClass";
        RegisterClassExW(&wc);
    }
    void TearDown() override { UnregisterClassW(u"WindowsTestClass", nullptr); }
    // Takes the edges of the outer window rectangle, not a size, so a rectangle from
    // AdjustWindowRect can be passed as it is: {100, 100, 300, 250} gives a window of 200 by 150
    // at (100, 100). The caller destroys the window.
    static HWND Make(DWORD dwStyle, const RECT& rect)
    {
        return CreateWindowExW(0, u"WindowsTestClass", u"Geometry", dwStyle, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr,
                               nullptr);
    }
};
} // namespace

TEST_F(WindowsTest, AWindowBeingShownIsPaintedWithItsClassBrush)
{
    // A red window underneath: a window shown over it that nothing paints keeps the red pixels.
    HWND hUnder = Make(WS_POPUP | WS_VISIBLE, {100, 100, 300, 250});
    ASSERT_NE(hUnder, nullptr);
    SDL_Window* pUnder = LayerGetSDLWindow(hUnder);
    // SDL makes a new context current as it creates it. The check after ShowWindow relies on this
    // being the context in force.
    SDL_GLContext hContext = SDL_GL_CreateContext(pUnder);
    ASSERT_NE(hContext, nullptr);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(pUnder);
    unsigned uRgb = 0;
    // Proves that red has reached the screen. Without this, black read later could come from a
    // display that never showed the red window.
    ASSERT_TRUE(ReadXWindowPixel(pUnder, 50, 50, &uRgb));
    ASSERT_EQ(uRgb, 0xFF0000u);

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = GeometryProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = u"WindowsTestBlack";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // Has the same place and size as the red window but lacks WS_VISIBLE, so ShowWindow is the
    // call that brings it up. No message is fetched before the pixel is read, so the painting
    // cannot depend on a message loop.
    HWND hOver = CreateWindowExW(0, u"WindowsTestBlack", u"Black", WS_POPUP, 100, 100, 200, 150, GetDesktopWindow(),
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(hOver, nullptr);
    ShowWindow(hOver, SW_SHOW);
    ASSERT_TRUE(ReadXWindowPixel(LayerGetSDLWindow(hOver), 50, 50, &uRgb));
    EXPECT_EQ(uRgb, 0x000000u);
    // The caller's GL context is current again.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), hContext);

    SDL_GL_DeleteContext(hContext);
    DestroyWindow(hOver);
    DestroyWindow(hUnder);
    UnregisterClassW(u"WindowsTestBlack", nullptr);
}

// Goes from a client size to a window rectangle and back: AdjustWindowRect adds the frame around
// 640 by 480, and a window made with the result must report that same client area and rectangle.
TEST_F(WindowsTest, WindowRectanglesAndClientAreasAgree)
{
    const DWORD styles[] = {0x96080000, 0x06CF0000, 0x06CA0000, WS_POPUP | WS_BORDER};
    for (DWORD dwStyle : styles)
    {
        SCOPED_TRACE(dwStyle);
        RECT rect = {0, 0, 640, 480};
        ASSERT_TRUE(AdjustWindowRect(&rect, dwStyle, FALSE));
        // The frame grows outwards from a client corner at (0, 0), so its edges are zero or
        // negative. A top at or below the left value means the top is at least as thick as the
        // side, which also holds with no frame, where both are 0.
        EXPECT_LE(rect.left, 0);
        EXPECT_LE(rect.top, rect.left);
        // Visibility is masked out so that SWP_SHOWWINDOW further down is what shows the window.
        HWND hWnd = Make(dwStyle & ~WS_VISIBLE, rect);
        ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
        RECT client, window;
        ASSERT_TRUE(GetClientRect(hWnd, &client));
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        ASSERT_TRUE(GetWindowRect(hWnd, &window));
        EXPECT_EQ(window.left, rect.left);
        EXPECT_EQ(window.top, rect.top);
        EXPECT_EQ(window.right, rect.right);
        EXPECT_EQ(window.bottom, rect.bottom);

        // Moved and resized by its window rectangle: the client area follows.
        ASSERT_TRUE(SetWindowPos(hWnd, HWND_NOTOPMOST, 100, 50, rect.right - rect.left + 10,
                                 rect.bottom - rect.top + 20, SWP_SHOWWINDOW));
        EXPECT_TRUE(IsWindowVisible(hWnd));
        ASSERT_TRUE(GetClientRect(hWnd, &client));
        EXPECT_EQ(client.right, 650);
        EXPECT_EQ(client.bottom, 500);
        ASSERT_TRUE(GetWindowRect(hWnd, &window));
        EXPECT_EQ(window.left, 100);
        EXPECT_EQ(window.top, 50);
        EXPECT_EQ(window.right - window.left, rect.right - rect.left + 10);
        // SDL's window size leaves out the frame, so it must match the client area: 640 + 10 = 650
        // and 480 + 20 = 500.
        int iWidth = 0, iHeight = 0;
        SDL_GetWindowSize(LayerGetSDLWindow(hWnd), &iWidth, &iHeight);
        EXPECT_EQ(iWidth, 650);
        EXPECT_EQ(iHeight, 500);
        // A move alone keeps the size.
        ASSERT_TRUE(SetWindowPos(hWnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        ASSERT_TRUE(GetClientRect(hWnd, &client));
        EXPECT_EQ(client.right, 650);
        DestroyWindow(hWnd);
    }
    // A menu adds to the top only.
    RECT plain = {0, 0, 10, 10}, menu = {0, 0, 10, 10};
    AdjustWindowRect(&plain, 0x06CA0000, FALSE);
    AdjustWindowRect(&menu, 0x06CA0000, TRUE);
    EXPECT_LT(menu.top, plain.top);
    EXPECT_EQ(menu.left, plain.left);
    // The rectangle began at top 0, so -plain.top is the thickness of the top frame. The two
    // metrics must add up to exactly that for this style, or a program that computes its window
    // size from them would get another client height.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME), -plain.top);
}

// Changes the style of one live window in turn, so each case starts from the frame the case before
// it left: borderless to fixed, fixed to resizable, and back to borderless.
TEST_F(WindowsTest, ANewStyleFramesTheSameClientArea)
{
    HWND hWnd = Make(0x96080000, {0, 0, 640, 480});
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    SDL_Window* pWindow = LayerGetSDLWindow(hWnd);
    EXPECT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE)), 0x96080000u);
    EXPECT_EQ(GetWindowLongW(hWnd, -20), 0); // only the style is kept

    struct SCase
    {
        DWORD dwStyle;
        bool bBorderless, bResizable;
    };
    const SCase cases[] = {{0x06CA0000, false, false}, {0x06CF0000, false, true}, {0x96080000, true, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.dwStyle);
        RECT before;
        ASSERT_TRUE(GetWindowRect(hWnd, &before));
        // Must be worked out before SetWindowLongW, while GetWindowLongW still returns the old
        // style. An empty rectangle turns into the bare frame offsets, negative at left and top.
        const RECT oldFrame = [&]
        {
            RECT r = {0, 0, 0, 0};
            AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE)), FALSE);
            return r;
        }();
        const LONG lOld = GetWindowLongW(hWnd, GWL_STYLE);
        EXPECT_EQ(SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(c.dwStyle)), lOld);
        // Visibility stays ShowWindow's.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE)), c.dwStyle | WS_VISIBLE);
        RECT client, window, frame = {0, 0, 0, 0};
        ASSERT_TRUE(GetClientRect(hWnd, &client));
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        AdjustWindowRect(&frame, c.dwStyle, FALSE);
        ASSERT_TRUE(GetWindowRect(hWnd, &window));
        // The client area stays where it was; the new frame lies around it.
        EXPECT_EQ(window.left - frame.left, before.left - oldFrame.left);
        EXPECT_EQ(window.top - frame.top, before.top - oldFrame.top);
        EXPECT_EQ(window.right - window.left, 640 + frame.right - frame.left);
        EXPECT_EQ((SDL_GetWindowFlags(pWindow) & SDL_WINDOW_BORDERLESS) != 0, c.bBorderless);
        EXPECT_EQ((SDL_GetWindowFlags(pWindow) & SDL_WINDOW_RESIZABLE) != 0, c.bResizable);
    }
    DestroyWindow(hWnd);
}

// Follows one pop-up through a switch to an emulated mode, a stray size event, a refused mode and
// the return to the desktop. The last switch also restores the screen size for whatever runs next
// in this process.
TEST_F(WindowsTest, ScreenSizeIsTheDesktopsUntilAModeIsSwitched)
{
    SDL_DisplayMode desktop = {};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.h);

    // A pop-up covering a mode the display lacks (a size of its own, a few pixels narrower) is shown fullscreen
    // once that mode is switched to: it covers the display, which keeps its own mode, while its client area and the
    // screen the program sees keep the mode's size.
    const int iModeWidth = desktop.w - 2, iModeHeight = desktop.h;
    HWND hWnd = Make(0x96080000, {0, 0, iModeWidth, iModeHeight});
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    SDL_Window* pWindow = LayerGetSDLWindow(hWnd);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = iModeWidth;
    mode.dmPelsHeight = iModeHeight;
    mode.dmBitsPerPel = 32;
    ASSERT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit and one more, so the
    // whole mask is compared. A test for non-zero would also accept a window that had switched the
    // display's real mode.
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, (Uint32)SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_DisplayMode now = {};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &now), 0);
    EXPECT_EQ(now.w, desktop.w);
    EXPECT_EQ(now.h, desktop.h);
    RECT client, window;
    ASSERT_TRUE(GetClientRect(hWnd, &client));
    EXPECT_EQ(client.right, iModeWidth);
    EXPECT_EQ(client.bottom, iModeHeight);
    ASSERT_TRUE(GetWindowRect(hWnd, &window));
    EXPECT_EQ(window.right - window.left, iModeWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), iModeWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), iModeHeight);
    // The display's size reported by SDL reaches no one as a new client size.
    SDL_Event e = {};
    // Imitates the event SDL sends when the window takes on the display's size. On a desktop 1920
    // wide the mode is 1918 wide, and the 1920 in this event must not replace it.
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(pWindow);
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = desktop.w;
    e.window.data2 = desktop.h;
    SDL_PushEvent(&e);
    MSG msg;
    // Drains the queue so that the layer has handled the event before the client size is read
    // again. Otherwise the check would pass with the event still waiting.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    ASSERT_TRUE(GetClientRect(hWnd, &client));
    EXPECT_EQ(client.right, iModeWidth);
    // A refused size leaves everything as it is.
    mode.dmPelsWidth = 20000;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    // Back to the desktop: a plain window of its own size again.
    ASSERT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(pWindow, &iWidth, &iHeight);
    EXPECT_EQ(iWidth, iModeWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
    DestroyWindow(hWnd);
}

TEST_F(WindowsTest, ShowCursorCountsAndClipCursorConfines)
{
    // ShowCursor returns the count after its change, so one call less 1 yields the starting count.
    // From 0 the calls return 1, then 0, -1, -2, and the three TRUE calls below bring it to -1, 0
    // and 1.
    const int iStart = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), iStart);
    EXPECT_EQ(ShowCursor(FALSE), iStart - 1);
    EXPECT_EQ(ShowCursor(FALSE), iStart - 2);
    // The count belongs to the process and may start above 0, so a hidden cursor is expected only
    // if the count really went negative.
    if (iStart - 2 < 0)
    {
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    }
    // Shown again only once the count is back at 0.
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(TRUE), iStart + 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Undoes the surplus TRUE, leaving the count at iStart for later tests.
    ShowCursor(FALSE);

    HWND hWnd = Make(0x06CA0000, {100, 100, 420, 340});
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    RECT window;
    GetWindowRect(hWnd, &window);
    ASSERT_TRUE(ClipCursor(&window));
    // ClipCursor takes screen coordinates, while SDL keeps the rectangle relative to the window's
    // client area. The layer therefore has to shift the clip and cut off the frame, which leaves
    // (0, 0) and the client size. The pointer is SDL's own and is not used once the clip is
    // lifted.
    const SDL_Rect* pRect = SDL_GetWindowMouseRect(LayerGetSDLWindow(hWnd));
    ASSERT_NE(pRect, nullptr); // the whole client area lies inside the window rectangle
    EXPECT_EQ(pRect->x, 0);
    EXPECT_EQ(pRect->y, 0);
    RECT client;
    GetClientRect(hWnd, &client);
    EXPECT_EQ(pRect->w, client.right);
    EXPECT_EQ(pRect->h, client.bottom);
    ASSERT_TRUE(ClipCursor(nullptr));
    EXPECT_EQ(SDL_GetWindowMouseRect(LayerGetSDLWindow(hWnd)), nullptr);
    DestroyWindow(hWnd);
}

// Follows an icon from registered PNG bytes through LoadIconW and the window class to what the X
// server holds for the window. The failing cases take the same path with a null icon, which must
// still give a usable class and window.
TEST_F(WindowsTest, AClassIconIsTheWindowsOwnAsTheServerShowsIt)
{
    // Three pixels a row: opaque red, half-transparent green, transparent blue; then white, black, grey.
    fixtures::SPngSpec spec = {3, 2, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    spec.rows = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255};
    const std::vector<uint8_t> picture = fixtures::WritePng(spec);
    // Width and height come first, then one ARGB value for each pixel, row by row. The PNG's 0,
    // 255, 0, 128 becomes 0x8000FF00: alpha moves to the top byte and the colour is not scaled by
    // it. The fully transparent blue keeps its colour too, as 0x000000FF.
    const std::vector<uint32_t> shown = {3, 2, 0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    // A well-formed picture of 2048 grey pixels in one row, so its size is the only reason to
    // refuse it.
    fixtures::SPngSpec huge = {2048, 1, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<uint8_t>(2048, 7), {}, {}};
    const std::vector<uint8_t> tooLarge = fixtures::WritePng(huge);
    const std::vector<uint8_t> notPicture = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
    const struct
    {
        const char* pszCase;
        WORD wId;
        const std::vector<uint8_t>* pRegistered; // null: nothing registered under the id
        DWORD dwError;                           // of LoadIconW, when it loads none
    } cases[] = {
        {"a picture", 901, &picture, ERROR_SUCCESS},
        {"no such icon", 902, nullptr, ERROR_FILE_NOT_FOUND},
        {"not a picture", 903, &notPicture, ERROR_INVALID_DATA},
        {"larger than an icon", 904, &tooLarge, ERROR_INVALID_DATA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        if (c.pRegistered)
            LayerRegisterIcon(c.wId, c.pRegistered->data(), c.pRegistered->size());
        // Cleared so that an error left by an earlier case cannot pass for this one's. After a
        // successful load the last error is not consulted at all.
        SetLastError(ERROR_SUCCESS);
        const HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(c.wId));
        EXPECT_EQ(hIcon != nullptr, c.dwError == ERROR_SUCCESS);
        EXPECT_EQ(hIcon ? ERROR_SUCCESS : GetLastError(), c.dwError);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = GeometryProc;
        wc.hIcon = hIcon;
        wc.lpszClassName = u"WindowsTestIcon";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        HWND hWnd = CreateWindowExW(0, u"WindowsTestIcon", u"Icon", 0x06CA0000 | WS_VISIBLE, 0, 0, 200, 100,
                                    GetDesktopWindow(), nullptr, nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
        SXWindowState state;
        ASSERT_TRUE(ReadXWindowState(LayerGetSDLWindow(hWnd), &state));
        // A class without an icon must leave the window with no icon data, not with a default
        // picture or that of the case before.
        EXPECT_EQ(state.icon, hIcon ? shown : std::vector<uint32_t>());
        // The window goes before its class, since Win32 does not unregister a class that still has
        // windows. The name is then free for the next case.
        DestroyWindow(hWnd);
        UnregisterClassW(u"WindowsTestIcon", nullptr);
    }
}

// Looks user32 up in another letter case and without its extension, since programs write the name
// in all these ways, and calls the function it finds.
TEST(Libraries, User32ExportsSetProcessDPIAware)
{
    for (const char16_t* pszName : {u"user32.dll", u"USER32.DLL", u"user32"})
    {
        HMODULE hUser = LoadLibraryW(pszName);
        ASSERT_NE(hUser, nullptr);
        // GetProcAddress returns a generic function pointer. The step through void (*)() is the
        // form compilers accept without a warning about mismatched function types.
        auto pfAware =
            reinterpret_cast<BOOL (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(hUser, "SetProcessDPIAware")));
        ASSERT_NE(pfAware, nullptr);
        EXPECT_TRUE(pfAware());
        EXPECT_EQ(GetProcAddress(hUser, "NoSuchExport"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_TRUE(FreeLibrary(hUser));
    }
    // A library the layer does not offer must fail to load with its own error code, so that a
    // program probing for it can fall back on user32.
    EXPECT_EQ(LoadLibraryW(u"shcore.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(nullptr));
}
