// Window timers: each one produces WM_TIMER once its period has passed and the queue is otherwise empty.
#include <algorithm>
#include <vector>

#include "platform/win32/Internal.h"

namespace
{
struct STimer
{
    HWND hWnd;
    UINT_PTR uId;
    UINT uPeriod;
    DWORD dwDue;
    TIMERPROC pfn;
};

std::vector<STimer> g_timers;
UINT_PTR g_uNextThreadId = 1;

// Tick counts wrap; a due time is reached when the signed difference is not negative.
bool Reached(DWORD dwDue, DWORD dwNow)
{
    return static_cast<LONG>(dwNow - dwDue) >= 0;
}
} // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC pfnTimerFunc)
{
    if (hWnd && !LayerFindWindow(hWnd))
        return 0;
    // Like Windows: periods below 10 ms become 10 ms, above 0x7FFFFFFF the maximum.
    if (uElapse < 10)
        uElapse = 10;
    if (uElapse > 0x7FFFFFFF)
        uElapse = 0x7FFFFFFF;
    const DWORD dwDue = LayerTickCount() + uElapse;
    // A thread timer keeps its id only when it replaces an existing one.
    if (!hWnd &&
        std::none_of(g_timers.begin(), g_timers.end(), [&](const STimer& t) { return !t.hWnd && t.uId == nIDEvent; }))
        nIDEvent = g_uNextThreadId++;
    for (STimer& t : g_timers)
    {
        if (t.hWnd == hWnd && t.uId == nIDEvent)
        {
            t = {hWnd, nIDEvent, uElapse, dwDue, pfnTimerFunc};
            return hWnd ? 1 : nIDEvent;
        }
    }
    g_timers.push_back({hWnd, nIDEvent, uElapse, dwDue, pfnTimerFunc});
    return hWnd ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it)
    {
        if (it->hWnd == hWnd && it->uId == uIDEvent)
        {
            g_timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void LayerKillWindowTimers(HWND hWnd)
{
    for (auto it = g_timers.begin(); it != g_timers.end();)
        it = (it->hWnd == hWnd) ? g_timers.erase(it) : it + 1;
}

bool LayerNextTimerDue(DWORD* pdwDue)
{
    if (g_timers.empty())
        return false;
    const DWORD dwNow = LayerTickCount();
    LONG lBest = 0x7FFFFFFF;
    for (const STimer& t : g_timers)
    {
        const LONG lLeft = static_cast<LONG>(t.dwDue - dwNow);
        if (lLeft < lBest)
            lBest = lLeft;
    }
    *pdwDue = dwNow + static_cast<DWORD>(lBest);
    return true;
}

bool LayerTakeDueTimer(HWND hFilter, UINT uMin, UINT uMax, bool bRemove, MSG* pMsg)
{
    if ((uMin || uMax) && (WM_TIMER < uMin || WM_TIMER > uMax))
        return false;
    const DWORD dwNow = LayerTickCount();
    for (STimer& t : g_timers)
    {
        if (hFilter && t.hWnd != hFilter)
            continue;
        if (!Reached(t.dwDue, dwNow))
            continue;
        *pMsg = {};
        pMsg->hwnd = t.hWnd;
        pMsg->message = WM_TIMER;
        pMsg->wParam = t.uId;
        pMsg->lParam = reinterpret_cast<LPARAM>(t.pfn);
        pMsg->time = dwNow;
        // Missed periods are not made up: the next one starts now.
        if (bRemove)
            t.dwDue = dwNow + t.uPeriod;
        return true;
    }
    return false;
}
