// Helper processes for tests that need a second program.
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32/Win32.h"

// Starts a helper program with its standard output on a pipe, reads that pipe line by line against
// a time limit, and holds the roles such a helper can play. StartChildProcess fills an
// SChildProcess, the read functions take lines from it, and StopChildProcess ends the child and
// empties the record. In the child, RunChildRole compares BRANNOC_TEST_CHILD with a role's name
// and leaves the process with that role's result. The two sides keep step through printed lines,
// so the roles flush before they wait.
extern char** environ;

namespace
{
// A test executable and the children it starts (and the programs it runs) share one single-instance scope of
// their own, so concurrent test runs never find each other's windows.
struct SInstanceScope
{
    // The final 0 keeps a value already set: a started child inherits its parent's scope instead
    // of making one from its own id.
    SInstanceScope() { setenv("BRANNOC_INSTANCE_SCOPE", ("test-" + std::to_string(getpid())).c_str(), 0); }
} g_instanceScope;
} // namespace

bool StartChildProcess(const char* pszRole, SChildProcess* pChild, const std::string& strProgram)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order added: the write end must become standard
    // output before the pipe's own descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string strRole = std::string("BRANNOC_TEST_CHILD=") + pszRole;
    std::vector<char*> env;
    for (char** p = environ; *p; ++p)
    {
        // 19 and 22 are the lengths of the names with their equals sign. An inherited role has to
        // go, or getenv could find it before the one appended below.
        if (std::strncmp(*p, "BRANNOC_TEST_CHILD=", 19) != 0 && std::strncmp(*p, "BRANNOC_VIRTUAL_CLOCK=", 22) != 0)
            env.push_back(*p);
    }
    env.push_back(strRole.data());
    env.push_back(nullptr);
    std::string strExe = strProgram;
    char* argv[] = {strExe.data(), nullptr};
    pid_t pid = -1;
    const int r = posix_spawn(&pid, strExe.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, reading would never report the end of the child's output.
    close(fds[1]);
    if (r != 0)
    {
        close(fds[0]);
        return false;
    }
    pChild->pid = pid;
    pChild->fdOut = fds[0];
    return true;
}

bool ReadChildLine(SChildProcess* pChild, std::string* pstrLine, int iTimeoutMs, const std::function<void()>& meanwhile)
{
    pstrLine->clear();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 5.900 s to 6.100 s gives 1000 - 800 = 200 ms.
        const long lElapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (lElapsed >= iTimeoutMs)
            return false;
        if (meanwhile)
            meanwhile();
        pollfd p = {pChild->fdOut, POLLIN, 0};
        // With a task the poll wakes after 10 ms so that the task runs again; without one it
        // sleeps for all the time left. A time-out or an interrupted poll goes back to the clock
        // check.
        if (poll(&p, 1, meanwhile ? 10 : static_cast<int>(iTimeoutMs - lElapsed)) <= 0)
            continue;
        char c;
        // One byte at a time, so nothing after the newline is taken from the pipe and the next
        // call starts at the next line.
        const ssize_t n = read(pChild->fdOut, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *pstrLine += c;
    }
}

bool WaitForChildLine(SChildProcess* pChild, const std::string& strLine, int iTimeoutMs,
                      const std::function<void()>& meanwhile)
{
    std::string strCurrent;
    // The time-out starts anew for each line, so it limits the silence between lines and not the
    // whole wait.
    while (ReadChildLine(pChild, &strCurrent, iTimeoutMs, meanwhile))
    {
        if (strCurrent == strLine)
            return true;
    }
    return false;
}

void StopChildProcess(SChildProcess* pChild)
{
    // The check matters: kill with -1 would signal every process this user may signal.
    if (pChild->pid > 0)
    {
        kill(pChild->pid, SIGTERM);
        int iStatus;
        waitpid(pChild->pid, &iStatus, 0);
    }
    if (pChild->fdOut >= 0)
        close(pChild->fdOut);
    pChild->pid = -1;
    pChild->fdOut = -1;
}

int RunChildRole(const char* pszRole, int (*pfnRole)())
{
    const char* psz = std::getenv("BRANNOC_TEST_CHILD");
    if (!psz || std::strcmp(psz, pszRole) != 0)
        return 0;
    // Runs during static initialization, so it leaves without calling static destructors or exit
    // handlers.
    std::_Exit(pfnRole());
}

namespace
{
LRESULT CALLBACK OwnerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
} // namespace

int RunWindowOwnerRole()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"Kivlander";
    if (!RegisterClassExW(&wc))
        return 3;
    HWND hWnd = CreateWindowExW(0, u"Kivlander", u"Kivlander - Owner", 0, 0, 0, 64, 48, nullptr, nullptr, wc.hInstance,
                                nullptr);
    if (!hWnd)
        return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    // A game busy with a box: its message loop runs only once the box is answered.
    if (const char* pszBox = std::getenv("OWNER_BOX_TITLE"))
    {
        unsetenv("BRANNOC_NONINTERACTIVE");
        setenv("BRANNOC_NO_SDL_MESSAGEBOX", "1", 1);
        // Widens byte by byte, which keeps only ASCII titles intact.
        const std::string strBox = pszBox;
        MessageBoxW(nullptr, u"Busy", std::u16string(strBox.begin(), strBox.end()).c_str(), MB_OK);
    }
    bool bForeground = false, bShown = false;
    // Serves requests until the test stops it (SIGTERM closes the window, which takes its socket file with it), or
    // the test process ends.
    const pid_t parent = getppid();
    // If the parent ends before this call, no signal comes; the loop notices by the changed parent
    // id.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    while (getppid() == parent && IsWindow(hWnd))
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (!bForeground && GetForegroundWindow() == hWnd)
        {
            bForeground = true;
            std::printf("foreground\n");
        }
        if (!bShown && IsWindowVisible(hWnd))
        {
            bShown = true;
            std::printf("shown\n");
        }
        std::fflush(stdout);
        timespec ts = {0, 10000000};
        nanosleep(&ts, nullptr);
    }
    if (IsWindow(hWnd))
        DestroyWindow(hWnd);
    return 0;
}

int RunStartHolderRole()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    // Blocked before "held" is printed: a SIGUSR1 sent at once then stays pending for sigwait
    // instead of ending the process.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    if (LayerHoldClassStart(u"Kivlander") != EClassStart::Held)
    {
        std::printf("cannot hold the start\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int iSignal = 0;
    sigwait(&set, &iSignal);
    return RunWindowOwnerRole();
}
