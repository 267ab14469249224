// SDL events become Win32 messages with Win32 packing.
#include "platform/win32/Win32.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "support/MustRun.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Messages sent straight to the window procedure (activation, focus, size, close).
std::vector<MSG> g_sent;

// Messages that Take dispatches arrive here as well as those sent directly, so g_sent can hold
// both. Passing them on to DefWindowProcW matters: its handling of WM_CLOSE is what destroys the
// window in the close test.
LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    g_sent.push_back(msg);
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Each test pushes SDL events that name the window by its SDL id, then calls Take to have them
// converted and to collect the queued messages. What bypasses the queue is read from g_sent.
class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LayerSetVirtualClock(true);
        LayerResetEventScript();
        // A test may end with keys still down, as the first one does with Backspace, and the next
        // must not start with them held.
        LayerResetInput();
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"EventsTestClass";
        RegisterClassExW(&wc);
        m_hWnd =
            CreateWindowExW(0, u"EventsTestClass", u"Events", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
        m_uId = SDL_GetWindowID(LayerGetSDLWindow(m_hWnd));
        // Creating the window brings messages and SDL events of its own. Both are emptied here, so
        // that a test sees just what it pushed.
        Take();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        // The close test has already destroyed the window by now. A remaining window must go
        // before the class, since a class with open windows cannot be unregistered.
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        UnregisterClassW(u"EventsTestClass", nullptr);
    }
    // A complete message loop that keeps a copy of each message before handling it. Messages
    // posted while one is translated or dispatched are picked up on a later turn, so they appear
    // after it in the result.
    std::vector<MSG> Take()
    {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            out.push_back(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return out;
    }
    // The event's repeat field stays 0 even when a test means an auto-repeat, so a repeat can be
    // told just by the key being down already. Most calls leave sym unknown, which makes the
    // scancode alone decide the virtual key.
    void Key(bool bDown, SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN)
    {
        SDL_Event e = {};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_uId;
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    void Window(Uint8 event, int iData1 = 0, int iData2 = 0)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_uId;
        e.window.event = event;
        e.window.data1 = iData1;
        e.window.data2 = iData2;
        SDL_PushEvent(&e);
    }
    void Text(const char* psz)
    {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = m_uId;
        // The event holds its text in a fixed array, so a longer string is cut to fit, with its
        // ending zero.
        SDL_strlcpy(e.text.text, psz, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    void Button(bool bDown, Uint8 button, int x, int y)
    {
        SDL_Event e = {};
        e.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = m_uId;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    HWND m_hWnd = nullptr;
    Uint32 m_uId = 0;
};

struct SExpected
{
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

void ExpectMessages(const std::vector<MSG>& got, const std::vector<SExpected>& want)
{
    // The size check comes first because the loop indexes got by the length of want. On a mismatch
    // it leaves this function, not the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(got[i].message, want[i].uMsg) << "message " << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << "message " << i;
        // Compared as 32 bits, because a value with bit 31 set, such as 0xC0000001, may or may not
        // be sign-extended in a 64-bit LPARAM.
        EXPECT_EQ(static_cast<DWORD>(got[i].lParam), static_cast<DWORD>(want[i].lParam)) << "message " << i;
    }
}
} // namespace

TEST_F(EventsTest, KeysCarryVirtualKeysRepeatAndPreviousState)
{
    Key(true, SDL_SCANCODE_A, SDLK_a);
    Key(true, SDL_SCANCODE_A, SDLK_a); // auto-repeat
    Key(false, SDL_SCANCODE_A, SDLK_a);
    Key(true, SDL_SCANCODE_KP_5);
    Key(true, SDL_SCANCODE_KP_ENTER);
    Key(true, SDL_SCANCODE_SEMICOLON);
    Key(true, SDL_SCANCODE_F12);
    Key(true, SDL_SCANCODE_BACKSPACE);
    // The low word is the repeat count, 1. Bit 30 says the key was down before and bit 31 that it
    // is being released, so the repeat has 0x40000001 and the release 0xC0000001. Bit 24 marks the
    // keypad's Enter as an extended key. The A key brings no WM_CHAR, since its text would come as
    // a separate SDL text event; Enter and Backspace do bring one.
    ExpectMessages(Take(), {
                               {WM_KEYDOWN, 'A', 0x00000001},
                               {WM_KEYDOWN, 'A', 0x40000001},
                               {WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u)},
                               {WM_KEYDOWN, VK_NUMPAD0 + 5, 0x00000001},
                               {WM_KEYDOWN, VK_RETURN, 0x01000001},
                               {WM_CHAR, 0x0D, 0x01000001},
                               {WM_KEYDOWN, VK_OEM_1, 0x00000001},
                               {WM_KEYDOWN, VK_F12, 0x00000001},
                               {WM_KEYDOWN, VK_BACK, 0x00000001},
                               {WM_CHAR, 0x08, 0x00000001},
                           });
    // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the value
    // negative. Backspace was never released, A was.
    EXPECT_LT(GetKeyState(VK_BACK), 0);
    EXPECT_GE(GetKeyState('A'), 0);
}

TEST_F(EventsTest, AltCombinationsAreSystemKeys)
{
    Key(true, SDL_SCANCODE_LALT);
    Key(true, SDL_SCANCODE_RETURN);
    Key(false, SDL_SCANCODE_RETURN);
    Key(false, SDL_SCANCODE_LALT);
    Key(true, SDL_SCANCODE_LSHIFT);
    // Bit 29 marks Alt as held: a press is 0x20000001, and a release adds bits 30 and 31 to give
    // 0xE0000001. Alt's own release still counts as a system key, while Shift, pressed after it,
    // is an ordinary one again. Left Alt and left Shift arrive as the general VK_MENU and
    // VK_SHIFT.
    ExpectMessages(Take(), {
                               {WM_SYSKEYDOWN, VK_MENU, 0x20000001},
                               {WM_SYSKEYDOWN, VK_RETURN, 0x20000001},
                               {WM_SYSKEYUP, VK_RETURN, static_cast<LPARAM>(0xE0000001u)},
                               {WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xE0000001u)},
                               {WM_KEYDOWN, VK_SHIFT, 0x00000001},
                           });
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

TEST_F(EventsTest, TextMouseWheelAndClose)
{
    // UTF-8 for one, two and four bytes per character. The last, U+1F600, needs two UTF-16 units:
    // 0xF600 remains after taking off 0x10000, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
    // 0xDE00, so three characters make four WM_CHAR messages.
    Text("h\xC3\xA9\xF0\x9F\x98\x80");
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = m_uId;
    e.motion.x = 100;
    e.motion.y = 50;
    SDL_PushEvent(&e);
    Button(true, SDL_BUTTON_LEFT, 100, 50);
    Button(true, SDL_BUTTON_RIGHT, 101, 51);
    // The button flags show the state after the event: a press includes its own button, a release
    // leaves it out. The right button stays down, so the wheel message carries MK_RBUTTON too.
    Button(false, SDL_BUTTON_LEFT, 102, 52);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = m_uId;
    // One notch towards the user becomes -120 in the high word of wParam.
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    std::vector<MSG> got = Take();
    // Four characters, one move, three button messages and one wheel message. The assertion also
    // guards the call to back() below.
    ASSERT_EQ(got.size(), 9u);
    got.back().lParam = 0; // the wheel's screen position depends on the pointer
    ExpectMessages(got, {
                            {WM_CHAR, u'h', 1},
                            {WM_CHAR, 0xE9, 1},
                            {WM_CHAR, 0xD83D, 1},
                            {WM_CHAR, 0xDE00, 1},
                            {WM_MOUSEMOVE, 0, MAKELPARAM(100, 50)},
                            {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50)},
                            {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(101, 51)},
                            {WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(102, 52)},
                            {WM_MOUSEWHEEL, MAKEWPARAM(MK_RBUTTON, -120), 0},
                        });

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_uId;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    Take();
    EXPECT_FALSE(IsWindow(m_hWnd));
}

TEST_F(EventsTest, ActivationFocusAndSizeAreSentToTheWindow)
{
    g_sent.clear();
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // The size SDL holds when the event is handled counts: one it reported earlier and no longer holds (the layer
    // has resized the window since) changes nothing.
    SDL_SetWindowSize(LayerGetSDLWindow(m_hWnd), 640, 480);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    // This event disagrees with the 640 x 480 that SDL holds, so it must add no second WM_SIZE.
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(Take().empty()); // nothing of these is queued
    ExpectMessages(g_sent, {
                               {WM_ACTIVATE, WA_ACTIVE, 0},
                               {WM_SETFOCUS, 0, 0},
                               {WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)},
                           });
    EXPECT_EQ(GetFocus(), m_hWnd);
    EXPECT_TRUE(IsIconic(m_hWnd));
    RECT rc;
    ASSERT_TRUE(GetClientRect(m_hWnd, &rc));
    EXPECT_EQ(rc.right, 640);

    g_sent.clear();
    // Restoring changes the iconic state without a WM_SIZE here, as the size stayed the same.
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Take();
    ExpectMessages(g_sent, {
                               {WM_ACTIVATE, WA_INACTIVE, 0},
                               {WM_KILLFOCUS, 0, 0},
                           });
    EXPECT_FALSE(IsIconic(m_hWnd));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(EventsTest, AFullscreenWindowsPointerLandsInItsScaledClientAreaAndItsBarsAreOutsideIt)
{
    // A pop-up covering a 640 x 480 mode: the display keeps its own mode, and the window shows its client area
    // scaled onto it, keeping the aspect, centred.
    const HWND hWnd = CreateWindowExW(0, u"EventsTestClass", u"Full", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    ASSERT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    SDL_Window* pWindow = LayerGetSDLWindow(hWnd);
    ASSERT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(pWindow, &iWidth, &iHeight);
    // The smaller ratio lets both sides fit. On a 1920 x 1080 display it is 2.25: the frame is
    // 1440 x 1080, with bars 240 wide at the left and right.
    const double fScale = std::min(iWidth / 640.0, iHeight / 480.0);
    const int iShownX = (iWidth - int(640 * fScale + 0.5)) / 2, iShownY = (iHeight - int(480 * fScale + 0.5)) / 2;
    ASSERT_TRUE(iShownX > 0 || iShownY > 0) << "the display has the mode's own aspect: no bars to test";
    // A point on a bar (above the frame, or left of it), and the client pixel it maps to beyond the edge.
    const int iBarX = iShownY > 0 ? iShownX + 10 : iShownX / 2, iBarY = iShownY > 0 ? iShownY / 2 : iShownY + 10;
    // Rounds down, not towards zero, so points beyond the left or top edge stay negative. With an
    // origin of 240 and a scale of 2.25, x = 120 gives -53.3 and so -54.
    auto Client = [&](int v, int iOrigin) { return int(std::floor((v - iOrigin) / fScale)); };
    const LPARAM lBar = MAKELPARAM(Client(iBarX, iShownX), Client(iBarY, iShownY));
    // The mode change can leave events and messages behind, which would otherwise count towards
    // the first case.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Take();

    struct SPointerCase
    {
        const char* pszWhat;
        Uint32 uType;
        Uint8 button;
        int iX, iY;
        std::vector<SExpected> want;
    };
    const int iMidX = iShownX + int(320 * fScale), iMidY = iShownY + int(240 * fScale);
    // The order matters, as the button state carries over between cases. A press on a bar is
    // dropped and must not count as held, or the release after it would be delivered. The press at
    // the corner starts a drag, so the next move and release reach the window even over a bar,
    // with coordinates outside the client area.
    const SPointerCase cases[] = {
        {"a move over the frame", SDL_MOUSEMOTION, 0, iMidX, iMidY, {{WM_MOUSEMOVE, 0, MAKELPARAM(320, 240)}}},
        {"a move over a bar", SDL_MOUSEMOTION, 0, iBarX, iBarY, {}},
        {"a press on a bar", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, iBarX, iBarY, {}},
        {"a release on a bar after no press", SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, iBarX, iBarY, {}},
        {"a press at the frame's corner",
         SDL_MOUSEBUTTONDOWN,
         SDL_BUTTON_LEFT,
         iShownX,
         iShownY,
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0)}}},
        {"the drag onto a bar", SDL_MOUSEMOTION, 0, iBarX, iBarY, {{WM_MOUSEMOVE, MK_LBUTTON, lBar}}},
        {"its release there", SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, iBarX, iBarY, {{WM_LBUTTONUP, 0, lBar}}},
        {"a right release on a bar after no press", SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, iBarX, iBarY, {}},
    };
    const Uint32 uId = SDL_GetWindowID(pWindow);
    for (const SPointerCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        SDL_Event e = {};
        e.type = c.uType;
        if (c.uType == SDL_MOUSEMOTION)
        {
            e.motion.windowID = uId;
            e.motion.x = c.iX;
            e.motion.y = c.iY;
        }
        else
        {
            e.button.windowID = uId;
            e.button.button = c.button;
            e.button.x = c.iX;
            e.button.y = c.iY;
        }
        SDL_PushEvent(&e);
        std::vector<MSG> got;
        // Keeps just the mouse messages of the pop-up, since the fixture's own window shares the
        // queue.
        for (const MSG& msg : Take())
            if (msg.hwnd == hWnd && msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEWHEEL)
                got.push_back(msg);
        ExpectMessages(got, c.want);
    }
    // A null mode returns the display to its default settings, so later tests do not run in the
    // 640 x 480 mode.
    ASSERT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    DestroyWindow(hWnd);
}
