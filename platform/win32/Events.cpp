// Input: SDL events and scripted events become Win32 messages with Win32 packing; the key-state table.
#include <SDL.h>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
// Key state as the retrieved key messages leave it (GetKeyState adds the held modifiers) and as the
// translation sees it (for the previous-state bit).
BYTE g_byKeyState[256];
// Written when a message is queued, so it runs ahead of g_byKeyState, which changes when a message
// is retrieved. Mouse buttons share the table under their virtual-key codes, and the Alt test, the
// mouse flags and the drag checks in LayerPumpEvents read it.
bool g_bPhysicalDown[256];

// One scripted event.
struct SScriptEvent
{
    // The event is due once the frame count reaches this value; if frames were skipped it runs
    // late rather than being lost.
    DWORD dwFrame;
    std::string strKind;
    // Meaning depends on the kind: x and y for mouse moves and buttons; delta, x and y for
    // "wheel"; the virtual key for keys; nonzero for gained in "focus"; the new step value for
    // "step".
    int a = 0, b = 0, c = 0;
    std::u16string strText;
    std::string strPath; // "snap"
};
// Sorted by frame. g_iScriptNext is the first event not yet applied, so the two must be replaced
// or reset together.
std::vector<SScriptEvent> g_script;
size_t g_iScriptNext = 0;
// Set by a "step" event and kept until the next one, or until a script is loaded or cleared; 0
// means no step has been asked for.
DWORD g_dwFrameStep = 0;
int g_iScriptLoaded = -1; // -1: the environment was not looked at yet

// Reads the translation's table rather than g_byKeyState, so a key queued right after Alt carries
// the Alt flag even though the Alt message may still be waiting in the queue.
bool AltHeld()
{
    return g_bPhysicalDown[VK_MENU];
}

// Builds the MK_ flags from the keys and buttons recorded so far, so a caller that queues a button
// change must record the change first.
WPARAM MouseKeyFlags()
{
    WPARAM w = 0;
    if (g_bPhysicalDown[VK_LBUTTON])
        w |= MK_LBUTTON;
    if (g_bPhysicalDown[VK_RBUTTON])
        w |= MK_RBUTTON;
    if (g_bPhysicalDown[VK_MBUTTON])
        w |= MK_MBUTTON;
    if (g_bPhysicalDown[VK_SHIFT])
        w |= MK_SHIFT;
    if (g_bPhysicalDown[VK_CONTROL])
        w |= MK_CONTROL;
    return w;
}

// Input goes to the focus window, else to the first window of the process.
HWND InputWindow(HWND hWnd)
{
    // A null handle, or one the layer does not know, falls through to the focus window.
    if (hWnd && LayerFindWindow(hWnd))
        return hWnd;
    if (GetFocus())
        return GetFocus();
    std::vector<HWND> all = LayerAllWindows();
    return all.empty() ? nullptr : all.front();
}

struct SKeyMap
{
    // 0 means the key has no mapping, and LayerPumpEvents then drops the event.
    UINT vk;
    // Becomes bit 24 of the message's lParam, which tells apart keys that share a virtual key,
    // such as the left and right Ctrl.
    bool bExtended;
};

// Letters go by the keycode first, so they follow the user's layout: on a French layout the key in
// the US Q position has keycode 'a' and gives 'A'. The other keys go by their position on the
// keyboard.
SKeyMap MapScancode(SDL_Scancode sc, SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return {static_cast<UINT>('A' + (key - SDLK_a)), false};
    // When the layout's keycode is no Latin letter, as on a Cyrillic layout, the position decides
    // and the key gives its US letter.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return {static_cast<UINT>('A' + (sc - SDL_SCANCODE_A)), false};
    // SDL numbers the digits 1 to 9 and then 0, so 0 falls outside this range and has its own case
    // below; the keypad digits are ordered the same way.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return {static_cast<UINT>('1' + (sc - SDL_SCANCODE_1)), false};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return {static_cast<UINT>(VK_F1 + (sc - SDL_SCANCODE_F1)), false};
    // Keypad 3 is two past keypad 1, giving VK_NUMPAD0 + 1 + 2, which is VK_NUMPAD3.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return {static_cast<UINT>(VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1)), false};
    switch (sc)
    {
    case SDL_SCANCODE_0:
        return {'0', false};
    case SDL_SCANCODE_KP_0:
        return {VK_NUMPAD0, false};
    case SDL_SCANCODE_ESCAPE:
        return {VK_ESCAPE, false};
    case SDL_SCANCODE_TAB:
        return {VK_TAB, false};
    case SDL_SCANCODE_CAPSLOCK:
        return {VK_CAPITAL, false};
    case SDL_SCANCODE_LSHIFT:
        return {VK_SHIFT, false};
    // Unlike the right Ctrl and Alt, the right Shift carries no extended flag on Windows.
    case SDL_SCANCODE_RSHIFT:
        return {VK_SHIFT, false};
    case SDL_SCANCODE_LCTRL:
        return {VK_CONTROL, false};
    case SDL_SCANCODE_RCTRL:
        return {VK_CONTROL, true};
    case SDL_SCANCODE_LALT:
        return {VK_MENU, false};
    case SDL_SCANCODE_RALT:
        return {VK_MENU, true};
    case SDL_SCANCODE_LGUI:
        return {VK_LWIN, true};
    case SDL_SCANCODE_RGUI:
        return {VK_RWIN, true};
    case SDL_SCANCODE_APPLICATION:
        return {VK_APPS, true};
    case SDL_SCANCODE_SPACE:
        return {VK_SPACE, false};
    case SDL_SCANCODE_RETURN:
        return {VK_RETURN, false};
    // Only the extended flag distinguishes the keypad's Enter from the main Return key.
    case SDL_SCANCODE_KP_ENTER:
        return {VK_RETURN, true};
    case SDL_SCANCODE_BACKSPACE:
        return {VK_BACK, false};
    case SDL_SCANCODE_INSERT:
        return {VK_INSERT, true};
    case SDL_SCANCODE_DELETE:
        return {VK_DELETE, true};
    case SDL_SCANCODE_HOME:
        return {VK_HOME, true};
    case SDL_SCANCODE_END:
        return {VK_END, true};
    case SDL_SCANCODE_PAGEUP:
        return {VK_PRIOR, true};
    case SDL_SCANCODE_PAGEDOWN:
        return {VK_NEXT, true};
    case SDL_SCANCODE_UP:
        return {VK_UP, true};
    case SDL_SCANCODE_RIGHT:
        return {VK_RIGHT, true};
    case SDL_SCANCODE_DOWN:
        return {VK_DOWN, true};
    case SDL_SCANCODE_LEFT:
        return {VK_LEFT, true};
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return {VK_NUMLOCK, true};
    case SDL_SCANCODE_SCROLLLOCK:
        return {VK_SCROLL, false};
    case SDL_SCANCODE_PAUSE:
        return {VK_PAUSE, false};
    case SDL_SCANCODE_PRINTSCREEN:
        return {VK_SNAPSHOT, true};
    case SDL_SCANCODE_KP_DIVIDE:
        return {VK_DIVIDE, true};
    case SDL_SCANCODE_KP_MULTIPLY:
        return {VK_MULTIPLY, false};
    case SDL_SCANCODE_KP_MINUS:
        return {VK_SUBTRACT, false};
    case SDL_SCANCODE_KP_PLUS:
        return {VK_ADD, false};
    case SDL_SCANCODE_KP_PERIOD:
        return {VK_DECIMAL, false};
    case SDL_SCANCODE_SEMICOLON:
        return {VK_OEM_1, false};
    case SDL_SCANCODE_EQUALS:
        return {VK_OEM_PLUS, false};
    case SDL_SCANCODE_COMMA:
        return {VK_OEM_COMMA, false};
    case SDL_SCANCODE_MINUS:
        return {VK_OEM_MINUS, false};
    case SDL_SCANCODE_PERIOD:
        return {VK_OEM_PERIOD, false};
    case SDL_SCANCODE_SLASH:
        return {VK_OEM_2, false};
    case SDL_SCANCODE_GRAVE:
        return {VK_OEM_3, false};
    case SDL_SCANCODE_LEFTBRACKET:
        return {VK_OEM_4, false};
    case SDL_SCANCODE_BACKSLASH:
        return {VK_OEM_5, false};
    case SDL_SCANCODE_RIGHTBRACKET:
        return {VK_OEM_6, false};
    case SDL_SCANCODE_APOSTROPHE:
        return {VK_OEM_7, false};
    case SDL_SCANCODE_NONUSBACKSLASH:
        return {VK_OEM_102, false};
    default:
        return {0, false};
    }
}

// Queues a key message for a key the translation has already recorded as up or down.
void QueueKeyMessage(HWND hWnd, UINT vk, bool bDown, bool bWasDown, bool bExtended)
{
    // The caller must have updated g_bPhysicalDown already, because both this flag and the Ctrl
    // test below read it.
    const bool bAlt = AltHeld();
    // The lParam follows the Win32 key layout. Releasing the right Ctrl without Alt gives 1, plus
    // bit 24 (extended), bit 30 (was down) and bit 31 (being released): 0xC1000001.
    LPARAM lParam = 1; // repeat count
    if (bExtended)
        lParam |= 1 << 24;
    if (bAlt)
        lParam |= 1 << 29;
    if (bWasDown)
        lParam |= 1 << 30;
    // Shifting 1u rather than 1 keeps the move into bit 31 out of signed overflow.
    if (!bDown)
        lParam |= static_cast<LPARAM>(1u << 31);
    // Alt combinations, Alt itself and F10 are system keys; Ctrl+Alt (AltGr) is not.
    const bool bSystem = (bAlt && !g_bPhysicalDown[VK_CONTROL]) || vk == VK_F10 || (!bDown && vk == VK_MENU);
    // Alt+F4 gives WM_SYSKEYDOWN, while a key pressed with both Ctrl and Alt held gives
    // WM_KEYDOWN. The release of Alt is a system key even with Ctrl held, through the last term of
    // bSystem.
    UINT uMsg = bDown ? (bSystem ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSystem ? WM_SYSKEYUP : WM_KEYUP);
    LayerQueueMessage(hWnd, uMsg, vk, lParam);
}

// "step" and "snap" are tested before the window check because they need no window; the other
// kinds are dropped when there is none. Mouse, key and text input is queued, while "close" goes
// straight to the window procedure and is handled before this returns.
void ApplyScriptEvent(const SScriptEvent& e)
{
    // Looked up afresh for each event, so an event that moves the focus or destroys a window
    // changes where the next one goes.
    HWND hWnd = InputWindow(nullptr);
    if (e.strKind == "step")
        g_dwFrameStep = static_cast<DWORD>(e.a);
    else if (e.strKind == "snap")
        LayerRequestSnap(e.strPath);
    else if (!hWnd)
        return;
    else if (e.strKind == "mousemove")
        LayerQueueMouseMove(hWnd, e.a, e.b);
    else if (e.strKind == "lbuttondown" || e.strKind == "lbuttonup")
        LayerQueueMouseButton(hWnd, 0, e.strKind == "lbuttondown", e.a, e.b);
    else if (e.strKind == "mbuttondown" || e.strKind == "mbuttonup")
        LayerQueueMouseButton(hWnd, 1, e.strKind == "mbuttondown", e.a, e.b);
    else if (e.strKind == "rbuttondown" || e.strKind == "rbuttonup")
        LayerQueueMouseButton(hWnd, 2, e.strKind == "rbuttondown", e.a, e.b);
    else if (e.strKind == "wheel")
        LayerQueueWheel(hWnd, e.a, e.b, e.c);
    else if (e.strKind == "keydown" || e.strKind == "keyup")
        LayerQueueKey(hWnd, static_cast<UINT>(e.a), e.strKind == "keydown", false);
    else if (e.strKind == "char")
        LayerQueueText(hWnd, e.strText);
    else if (e.strKind == "focus")
        LayerFocusChanged(hWnd, e.a != 0);
    else if (e.strKind == "minimize")
        ShowWindow(hWnd, SW_MINIMIZE);
    else if (e.strKind == "restore")
        ShowWindow(hWnd, SW_RESTORE);
    else if (e.strKind == "close")
        SendMessageW(hWnd, WM_CLOSE, 0, 0);
}

// Accepts a string only if the whole of it is a number, so "12x" and the empty string are refused,
// and leaves *p untouched on failure.
bool ParseInt(const std::string& s, int* p)
{
    if (s.empty())
        return false;
    char* pEnd = nullptr;
    // Base 0 takes the base from the prefix: "0x1B" is 27, "27" is 27 and "010" is octal, hence 8.
    const long l = std::strtol(s.c_str(), &pEnd, 0);
    if (*pEnd || l < -0x7FFFFFFFL || l > 0x7FFFFFFFL)
        return false;
    *p = static_cast<int>(l);
    return true;
}

// Looks at the environment at most once. A script loaded or cleared explicitly beforehand has
// already set g_iScriptLoaded, so it takes precedence over the variable.
void LoadScriptFromEnvironment()
{
    if (g_iScriptLoaded >= 0)
        return;
    // Set before the lookup, so that an unset or empty variable is not asked for again on later
    // frames.
    g_iScriptLoaded = 0;
    const char* psz = std::getenv("BRANNOC_EVENT_SCRIPT");
    if (!psz || !*psz)
        return;
    std::string strError;
    if (!LayerLoadEventScript(psz, &strError))
    {
        // A script that cannot be used ends the program with status 2, so a scripted run does not
        // go on without its input.
        std::fprintf(stderr, "BRANNOC_EVENT_SCRIPT: %s\n", strError.c_str());
        LayerEndFaultGuard();
        std::exit(2);
    }
}
} // namespace

// Reads lines of the form "frame kind arguments", for example "120 lbuttondown 40 60". Events
// gather in a local vector and replace the current script only after every line has parsed, so a
// failed load leaves the earlier events in place. pstrError may be null.
bool LayerLoadEventScript(const std::string& strPath, std::string* pstrError)
{
    // Set even if the load then fails, so the environment's script is not loaded afterwards in its
    // place.
    g_iScriptLoaded = 1;
    std::ifstream in(strPath);
    if (!in)
    {
        if (pstrError)
            *pstrError = "cannot open " + strPath;
        return false;
    }
    // Arguments each kind takes (numbers), "char" takes the rest of the line as UTF-8 text.
    static const struct
    {
        // Each kind here needs its branch in ApplyScriptEvent under the same spelling; one without
        // a branch would be accepted and do nothing.
        const char* pszKind;
        int nArgs;
    } s_kinds[] = {{"step", 1},      {"mousemove", 2},   {"lbuttondown", 2}, {"lbuttonup", 2}, {"mbuttondown", 2},
                   {"mbuttonup", 2}, {"rbuttondown", 2}, {"rbuttonup", 2},   {"wheel", 3},     {"keydown", 1},
                   {"keyup", 1},     {"focus", 1},       {"minimize", 0},    {"restore", 0},   {"close", 0},
                   {"char", -1},     {"snap", -1}};
    std::vector<SScriptEvent> events;
    std::string strLine;
    int iLine = 0;
    while (std::getline(in, strLine))
    {
        // Counted before blank lines and comments are skipped, so that errors name the line as an
        // editor shows it.
        ++iLine;
        // getline leaves the carriage return of a Windows line ending, which would otherwise end
        // up in a "char" text or a "snap" path.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        const size_t iFirst = strLine.find_first_not_of(" \t");
        if (iFirst == std::string::npos || strLine[iFirst] == '#')
            continue;
        std::istringstream words(strLine);
        std::string strFrame, strKind;
        words >> strFrame >> strKind;
        SScriptEvent e;
        int iFrame = 0;
        // -2 marks an unknown kind, distinct from the table's -1 for the kinds that take the rest
        // of the line.
        int nArgs = -2;
        for (const auto& k : s_kinds)
        {
            if (strKind == k.pszKind)
                nArgs = k.nArgs;
        }
        // Negative frames are refused here, before the value is converted to the unsigned dwFrame.
        bool bOk = ParseInt(strFrame, &iFrame) && iFrame >= 0 && nArgs != -2;
        e.dwFrame = static_cast<DWORD>(iFrame);
        e.strKind = strKind;
        if (bOk && nArgs == -1)
        {
            std::string strRest;
            std::getline(words, strRest);
            // Drops only the one separating space, so further spaces belong to the text: with two
            // spaces after "char", the first character typed is a space.
            if (!strRest.empty() && strRest[0] == ' ')
                strRest.erase(0, 1);
            // Both fields are filled whatever the kind; ApplyScriptEvent reads strText for "char"
            // and strPath for "snap". A "char" without text is accepted and queues nothing.
            e.strText = Utf8ToUtf16(strRest);
            e.strPath = strRest;
            // A snap needs the file to write.
            if (strKind == "snap" && strRest.find_first_not_of(" \t") == std::string::npos)
                bOk = false;
        }
        else if (bOk)
        {
            int* pArgs[3] = {&e.a, &e.b, &e.c};
            for (int i = 0; i < nArgs && bOk; ++i)
            {
                // Stays empty when the line has too few words, which ParseInt refuses.
                std::string strArg;
                words >> strArg;
                bOk = ParseInt(strArg, pArgs[i]);
            }
            std::string strExtra;
            // Surplus words make the line invalid, and that includes a comment after the
            // arguments: # starts a comment only as the first non-blank character of a line.
            if (words >> strExtra)
                bOk = false;
        }
        if (!bOk)
        {
            if (pstrError)
                *pstrError = strPath + ":" + std::to_string(iLine) + ": cannot read \"" + strLine + "\"";
            return false;
        }
        events.push_back(e);
    }
    // Events run in frame order; within a frame, in file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const SScriptEvent& x, const SScriptEvent& y) { return x.dwFrame < y.dwFrame; });
    // From here the load cannot be refused, so the state of the previous run is reset along with
    // the events.
    g_script = std::move(events);
    LayerClearSnaps();
    g_iScriptNext = 0;
    g_dwFrameStep = 0;
    // Frames count from the moment the script is loaded.
    LayerSetFrameCount(0);
    return true;
}

void LayerClearScript()
{
    LayerClearSnaps();
    g_script.clear();
    g_iScriptNext = 0;
    g_dwFrameStep = 0;
    // Marks the script as settled, so the next LayerInjectScriptEvents does not bring in the one
    // from the environment.
    g_iScriptLoaded = 1;
}

// Applies every event due up to dwFrame, in script order, loading the environment's script on the
// first call if none was set.
void LayerInjectScriptEvents(DWORD dwFrame)
{
    LoadScriptFromEnvironment();
    // The index moves on before the event is applied, so if a window procedure run by the event
    // re-enters this function, it continues with the following event instead of repeating this
    // one.
    while (g_iScriptNext < g_script.size() && g_script[g_iScriptNext].dwFrame <= dwFrame)
        ApplyScriptEvent(g_script[g_iScriptNext++]);
}

DWORD LayerScriptFrameStep()
{
    return g_dwFrameStep;
}

// Records the key's new state and queues its message; SDL and scripted keys both come through
// here, so they share one table.
void LayerQueueKey(HWND hWnd, UINT uVirtualKey, bool bDown, bool bExtended)
{
    uVirtualKey &= 0xFF;
    // A press of a key already down is an auto-repeat, and this value sets the previous-state bit
    // that tells a program so.
    const bool bWasDown = g_bPhysicalDown[uVirtualKey];
    // Must come before QueueKeyMessage, which reads the table: a press of Alt then counts as made
    // with Alt held and becomes WM_SYSKEYDOWN.
    g_bPhysicalDown[uVirtualKey] = bDown;
    if (bDown)
        QueueKeyMessage(hWnd, uVirtualKey, true, bWasDown, bExtended);
    else
    {
        // The Alt flag of a release is that of the keyboard before the release.
        if (uVirtualKey == VK_MENU)
            g_bPhysicalDown[VK_MENU] = true;
        // A release reports the key as previously down, even if its press was not seen.
        QueueKeyMessage(hWnd, uVirtualKey, false, true, bExtended);
        // Takes back the Alt state restored above for the message; for other keys the entry is
        // already false.
        g_bPhysicalDown[uVirtualKey] = false;
    }
}

void LayerQueueMouseMove(HWND hWnd, int x, int y)
{
    // MAKELPARAM keeps the low 16 bits of each coordinate, so x = -5, y = 10 packs to 0x000AFFFB
    // and a reader must take the halves as signed.
    LayerQueueMessage(hWnd, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(x, y));
}

void LayerQueueMouseButton(HWND hWnd, int iButton, bool bDown, int x, int y)
{
    // The index order left, middle, right is shared by these three tables, the button table in
    // LayerPumpEvents and the numbers ApplyScriptEvent passes.
    static const UINT s_vk[3] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    static const UINT s_down[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static const UINT s_up[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    if (iButton < 0 || iButton > 2)
        return;
    // Recorded before MouseKeyFlags is read, so a left press carries MK_LBUTTON itself and the
    // matching release does not, as on Windows.
    g_bPhysicalDown[s_vk[iButton]] = bDown;
    LayerQueueMessage(hWnd, bDown ? s_down[iButton] : s_up[iButton], MouseKeyFlags(), MAKELPARAM(x, y));
}

void LayerQueueWheel(HWND hWnd, int iDelta, int x, int y)
{
    // The high word holds the signed delta: -120, one notch towards the user, is stored as 0xFF88.
    // Here x and y are screen coordinates, unlike those of the other mouse messages.
    LayerQueueMessage(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), iDelta), MAKELPARAM(x, y));
}

void LayerQueueText(HWND hWnd, const std::u16string& strText)
{
    // Sends one message per UTF-16 unit, so a character outside the Basic Multilingual Plane
    // arrives as two WM_CHAR messages, high surrogate first.
    for (char16_t c : strText)
        LayerQueueMessage(hWnd, WM_CHAR, c, 1);
}

// Brings g_byKeyState up to date with one message, so GetKeyState answers for the message being
// handled and not for input still queued. Messages other than keys and the three mouse buttons
// change nothing.
void LayerRetrieveKeyMessage(const MSG& msg)
{
    UINT vk = 0;
    bool bDown = false;
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        vk = static_cast<UINT>(msg.wParam & 0xFF);
        bDown = true;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        vk = static_cast<UINT>(msg.wParam & 0xFF);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        vk = VK_LBUTTON;
        bDown = msg.message == WM_LBUTTONDOWN;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        vk = VK_RBUTTON;
        bDown = msg.message == WM_RBUTTONDOWN;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        vk = VK_MBUTTON;
        bDown = msg.message == WM_MBUTTONDOWN;
        break;
    default:
        return;
    }
    // The toggle bit flips on each fresh press.
    if (bDown && !(g_byKeyState[vk] & 0x80))
        g_byKeyState[vk] ^= 0x01;
    // Bit 7 is the down state and bit 0 the toggle. From 0x00 a press gives 0x81, its release
    // 0x01, the next press 0x80 and its release 0x00; an auto-repeat leaves the value as it is.
    g_byKeyState[vk] = static_cast<BYTE>((g_byKeyState[vk] & 0x01) | (bDown ? 0x80 : 0));
}

// Forgets held keys, buttons and toggle states in both tables, so that a later press counts as a
// fresh one.
void LayerResetInput()
{
    std::memset(g_byKeyState, 0, sizeof(g_byKeyState));
    std::memset(g_bPhysicalDown, 0, sizeof(g_bPhysicalDown));
}

SHORT GetKeyState(int nVirtKey)
{
    const int vk = nVirtKey & 0xFF;
    // Indexed by the low byte of the argument, so the index stays within the table's 256 entries.
    const BYTE by = g_byKeyState[vk];
    // A key is down when the retrieved messages say so (scripted keys included), and Shift, Ctrl and Alt also
    // when the keyboard holds them now, so that a key held before any window existed counts.
    const bool bDown = (by & 0x80) || LayerModifierHeld(static_cast<UINT>(vk));
    // Filling the high byte makes the result negative when the key is down, so both a test for < 0
    // and one of bit 0x8000 work; a key that is down and toggled gives 0xFF81.
    return static_cast<SHORT>((bDown ? 0xFF80 : 0) | (by & 0x01));
}

// Empties SDL's queue, turning input into queued messages and window events into calls on the
// layer's window state, and then looks for a request to end the program. Window procedures can run
// inside it, through WM_CLOSE for instance.
void LayerPumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
    {
        switch (ev.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            // Keys, text and the wheel fall back to the focus window when SDL's window id is
            // unknown; pointer motion, buttons and window events need the exact window, as their
            // data refers to it.
            const HWND hWnd = InputWindow(LayerWindowFromSDLId(ev.key.windowID));
            const SKeyMap map = MapScancode(ev.key.keysym.scancode, ev.key.keysym.sym);
            if (!hWnd || !map.vk)
                break;
            LayerQueueKey(hWnd, map.vk, ev.type == SDL_KEYDOWN, map.bExtended);
            break;
        }
        // Characters come from SDL's text input, with layout and dead keys already applied, and
        // are not derived from the key events above.
        case SDL_TEXTINPUT:
        {
            const HWND hWnd = InputWindow(LayerWindowFromSDLId(ev.text.windowID));
            if (hWnd)
                LayerQueueText(hWnd, Utf8ToUtf16(ev.text.text));
            break;
        }
        case SDL_MOUSEMOTION:
        {
            const HWND hWnd = LayerWindowFromSDLId(ev.motion.windowID);
            int iX = ev.motion.x, iY = ev.motion.y;
            // Motion that SDL synthesises from a touch is dropped.
            if (!hWnd || ev.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // Over a fullscreen window's bars the pointer is outside the client area: only a drag that began
            // inside goes on being told, as one that leaves a window is.
            if (LayerClientPoint(hWnd, &iX, &iY) || (MouseKeyFlags() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
                LayerQueueMouseMove(hWnd, iX, iY);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            static const UINT s_vk[3] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
            const HWND hWnd = LayerWindowFromSDLId(ev.button.windowID);
            // Buttons beyond these three, such as the side buttons, get -1 and are ignored.
            const int iButton = ev.button.button == SDL_BUTTON_LEFT     ? 0
                                : ev.button.button == SDL_BUTTON_MIDDLE ? 1
                                : ev.button.button == SDL_BUTTON_RIGHT  ? 2
                                                                        : -1;
            if (!hWnd || iButton < 0)
                break;
            int iX = ev.button.x, iY = ev.button.y;
            const bool bDown = ev.type == SDL_MOUSEBUTTONDOWN;
            // A press on the bars is no click of the client area; a release there ends a press made inside.
            if (LayerClientPoint(hWnd, &iX, &iY) || (!bDown && g_bPhysicalDown[s_vk[iButton]]))
                LayerQueueMouseButton(hWnd, iButton, bDown, iX, iY);
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            const HWND hWnd = InputWindow(LayerWindowFromSDLId(ev.wheel.windowID));
            int y = ev.wheel.y;
            // With flipped ("natural") scrolling SDL reports the opposite sign; negating it
            // restores the wheel's physical direction.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            // A purely horizontal scroll has y == 0 and produces no message.
            if (!hWnd || y == 0)
                break;
            // The wheel message carries the pointer's screen position; a fullscreen window's client area is the
            // whole screen of the switched mode.
            int iX = 0, iY = 0;
            SDL_GetGlobalMouseState(&iX, &iY);
            if (SDL_Window* pWindow = LayerGetSDLWindow(hWnd);
                pWindow && (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN))
            {
                // The global position is made relative to the window before LayerClientPoint maps
                // it: with the window at (1920, 0), a pointer at (2000, 50) becomes (80, 50). The
                // return value is not needed, since the wheel message is sent even over the bars.
                int iLeft = 0, iTop = 0;
                SDL_GetWindowPosition(pWindow, &iLeft, &iTop);
                iX -= iLeft;
                iY -= iTop;
                LayerClientPoint(hWnd, &iX, &iY);
            }
            // SDL counts notches and Win32 counts units of WHEEL_DELTA (120), so two notches up
            // become 240.
            LayerQueueWheel(hWnd, y * WHEEL_DELTA, iX, iY);
            break;
        }
        case SDL_WINDOWEVENT:
        {
            const HWND hWnd = LayerWindowFromSDLId(ev.window.windowID);
            // Drops events still in SDL's queue for a window the layer no longer knows.
            if (!hWnd)
                break;
            switch (ev.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                LayerFocusChanged(hWnd, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                LayerFocusChanged(hWnd, false);
                break;
            case SDL_WINDOWEVENT_MOVED:
                LayerWindowMoved(hWnd, ev.window.data1, ev.window.data2);
                break;
            // SDL sends this for every change of size, including those the program makes itself,
            // whereas SDL_WINDOWEVENT_RESIZED reports only outside ones.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                LayerSDLWindowResized(hWnd);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                LayerSetIconic(hWnd, true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            // A window that becomes maximised is not minimised either, so it clears the iconic
            // state just as a restore does.
            case SDL_WINDOWEVENT_MAXIMIZED:
                LayerSetIconic(hWnd, false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // The close box: sent to the window procedure, whose default handling destroys the window.
                SendMessageW(hWnd, WM_CLOSE, 0, 0);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    // The desktop or the terminal asked the program to end: a close, as from the close box. Without a window the
    // request waits for one.
    if (const HWND hWnd = InputWindow(nullptr))
        if (LayerTakeCloseSignal())
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
}
