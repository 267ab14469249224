// The requests to end the program that the desktop and the terminal send (SIGTERM, SIGHUP, SIGINT): each becomes a
// close of the window, as the close box asks it, once the message loop next looks for input.
#include <atomic>
#include <csignal>
#include <signal.h>

#include "platform/win32/Internal.h"

namespace
{
std::atomic<int> g_iPending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into it");
bool g_bWatching = false;

void OnCloseSignal(int iSignal)
{
    // A second request before the loop took the first: the program may be stuck, so it ends at once as it would
    // have without this handler.
    if (g_iPending.exchange(iSignal) != 0)
    {
        signal(iSignal, SIG_DFL);
        raise(iSignal);
    }
}
} // namespace

void LayerWatchCloseSignals()
{
    if (g_bWatching)
        return;
    g_bWatching = true;
    for (const int iSignal : {SIGTERM, SIGHUP, SIGINT})
    {
        // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
        struct sigaction old = {};
        if (sigaction(iSignal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(iSignal, &action, nullptr);
    }
}

bool LayerTakeCloseSignal()
{
    return g_iPending.exchange(0) != 0;
}
