// The thread's message queue: posting, peeking, translating, dispatching and the default window procedure.
#include <deque>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Seams.h"

namespace
{
// Keeps a queue of messages and a separate quit flag, and hands both out through PeekMessageW,
// which first takes in scripted, socket and system events. Queued messages come first, then
// WM_QUIT, then due timers; a call that gets as far as the timers also ends a frame. The caller's
// loop passes each message to TranslateMessage and then to DispatchMessageW, which calls a timer's
// own procedure or the window's.
std::deque<MSG> g_queue;
bool g_bQuit = false;
int g_iQuitCode = 0;
DWORD g_dwFrames = 0;

// A null hWnd matches messages of every window, and two zero bounds match every message; otherwise
// both bounds are inclusive.
bool Matches(const MSG& msg, HWND hWnd, UINT uMin, UINT uMax)
{
    if (hWnd && msg.hwnd != hWnd)
        return false;
    if (uMin == 0 && uMax == 0)
        return true;
    return msg.message >= uMin && msg.message <= uMax;
}

MSG Make(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = LayerTickCount();
    return msg;
}
} // namespace

DWORD LayerFrameCount()
{
    return g_dwFrames;
}

void LayerSetFrameCount(DWORD dwFrames)
{
    g_dwFrames = dwFrames;
}

void LayerResetEventScript()
{
    LayerClearScript();
    g_dwFrames = 0;
}

void LayerQueueMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    g_queue.push_back(Make(hWnd, uMsg, wParam, lParam));
}

void LayerDropWindowMessages(HWND hWnd)
{
    // An erase invalidates its iterator and returns the next one, so the loop steps forward only
    // past a message it keeps.
    for (auto it = g_queue.begin(); it != g_queue.end();)
        it = (it->hwnd == hWnd) ? g_queue.erase(it) : it + 1;
}

BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !LayerFindWindow(hWnd))
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    LayerQueueMessage(hWnd, uMsg, wParam, lParam);
    return TRUE;
}

// Only sets a flag, so messages already queued are still handed out before WM_QUIT.
void PostQuitMessage(int nExitCode)
{
    g_bQuit = true;
    g_iQuitCode = nExitCode;
}

BOOL PeekMessageW(LPMSG pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!pMsg)
        return FALSE;
    const bool bRemove = (wRemoveMsg & PM_REMOVE) != 0;
    // Scripted events of the frames that have ended so far, then what the system has delivered.
    LayerInjectScriptEvents(g_dwFrames);
    LayerPollClassSockets();
    LayerPumpEvents();

    for (auto it = g_queue.begin(); it != g_queue.end(); ++it)
    {
        if (!Matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        *pMsg = *it;
        if (bRemove)
        {
            g_queue.erase(it);
            // Works on the caller's copy, because the erase has invalidated the iterator.
            LayerRetrieveKeyMessage(*pMsg);
        }
        return TRUE;
    }
    // Only the message range can hold back a quit; hWnd is not looked at.
    if (g_bQuit && (!(wMsgFilterMin || wMsgFilterMax) || (WM_QUIT >= wMsgFilterMin && WM_QUIT <= wMsgFilterMax)))
    {
        *pMsg = Make(nullptr, WM_QUIT, static_cast<WPARAM>(g_iQuitCode), 0);
        if (bRemove)
            g_bQuit = false;
        return TRUE;
    }

    // The queue is empty: one frame of the loop ends here.
    ++g_dwFrames;
    LayerSampleHeldMemory();
    if (LayerUsesVirtualClock())
    {
        // Milliseconds to microseconds: a step of 16 moves the clock by 16000.
        LayerAdvanceVirtualClock(static_cast<uint64_t>(LayerScriptFrameStep()) * 1000);
        // Nothing else moves the virtual clock while the loop polls, so go straight to the next timer.
        DWORD dwDue;
        // Passing false leaves a due timer in place for the call at the end, which removes it if
        // asked to.
        if (!LayerTakeDueTimer(hWnd, wMsgFilterMin, wMsgFilterMax, false, pMsg) && LayerNextTimerDue(&dwDue))
        {
            const DWORD dwNow = LayerTickCount();
            // The signed difference survives the tick count's wrap: due 0x10 at 0xFFFFFFF0 is 32
            // ms ahead, while a time already past comes out negative and moves nothing.
            if (static_cast<LONG>(dwDue - dwNow) > 0)
                LayerAdvanceVirtualClock(static_cast<uint64_t>(dwDue - dwNow) * 1000);
        }
    }
    return LayerTakeDueTimer(hWnd, wMsgFilterMin, wMsgFilterMax, bRemove, pMsg) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN)
        return FALSE;
    // Printable characters come from text input; these keys make their control characters here.
    WCHAR c = 0;
    switch (pMsg->wParam)
    {
    case VK_BACK:
        c = 0x08;
        break;
    case VK_RETURN:
        c = 0x0D;
        break;
    case VK_DELETE:
        c = 0x7F;
        break;
    default:
        return FALSE;
    }
    // The character comes next, before anything queued after the key.
    MSG msg = Make(pMsg->hwnd, WM_CHAR, c, pMsg->lParam);
    g_queue.push_front(msg);
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    SLayerWindow* p = LayerFindWindow(hWnd);
    // The procedure is called directly, without the queue; a remote window, or one with no
    // procedure, answers 0.
    if (!p || p->bRemote || !p->pfnWndProc)
        return 0;
    return p->pfnWndProc(hWnd, uMsg, wParam, lParam);
}

LRESULT DispatchMessageW(const MSG* pMsg)
{
    if (!pMsg)
        return 0;
    // A timer with a callback carries it in lParam; with lParam 0 the message goes to the window
    // procedure.
    if (pMsg->message == WM_TIMER && pMsg->lParam)
    {
        reinterpret_cast<TIMERPROC>(pMsg->lParam)(pMsg->hwnd, WM_TIMER, pMsg->wParam, LayerTickCount());
        return 0;
    }
    return SendMessageW(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    // Bit 29 of lParam says Alt is down. WM_CLOSE goes through the window's own procedure, which
    // can handle it and stay open.
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
