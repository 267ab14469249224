// LayerSetUpProcess: the C library's allocation settings, the signal dispositions of the program, and the fault
// guard under a limit on the address space.
#include "platform/win32/Process.h"

#include <X11/Xlib.h>
#include <limits.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// Set in the environment of the process that takes a faulted one's place: "signal:N", "exit:N" or "display".
constexpr char kFaultVariable[] = "BRANNOC_FAULT";
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kFaultSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);

// Everything the handlers use is made before they can run: a fault handler may only make async-signal-safe calls.
struct SFaultGuard
{
    volatile sig_atomic_t bOn = 0;
    char szProgram[PATH_MAX] = {};
    char** ppArgv = nullptr;
    std::vector<char*> vEnvironment; // the environment then, and the fault entry last before the null
    char szFault[64] = {};
    struct sigaction aOld[kFaultSignalCount] = {};
    XErrorHandler pfOldXError = nullptr;
    std::vector<char> vAltStack;
};
SFaultGuard g_guard;
bool g_bFaulted = false;

void WriteError(const char* psz)
{
    const ssize_t n = write(STDERR_FILENO, psz, std::strlen(psz));
    (void)n;
}

// The fault entry's value, written in place without any allocation.
void SetFault(const char* pszKind, int iNumber)
{
    char* p = g_guard.szFault + sizeof(kFaultVariable);
    for (const char* q = pszKind; *q; ++q)
        *p++ = *q;
    if (iNumber >= 0)
    {
        char szDigits[12];
        int n = 0;
        do
            szDigits[n++] = static_cast<char>('0' + iNumber % 10);
        while ((iNumber /= 10) > 0 && n < 11);
        while (n > 0)
            *p++ = szDigits[--n];
    }
    *p = 0;
}

// Replaces the process's image by a new one of the program, with the same arguments and the fault in its
// environment; returns only when that cannot be done.
void ReplaceFaultedProcess()
{
    WriteError("brannoc: stopped by a fault; a new process tells the player why\n");
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(g_guard.szProgram, g_guard.ppArgv, g_guard.vEnvironment.data());
}

void OnFault(int iSignal)
{
    // SA_RESETHAND has put the default back: when nothing can take the process's place, the fault ends it as
    // it would have without the guard.
    if (!g_guard.bOn)
        return;
    SetFault("signal:", iSignal);
    ReplaceFaultedProcess();
}

// Xlib's default handler ends the program on an X error (a request of the graphics driver's that the display
// refused, for one): that is a fault like the others.
int OnXError(Display* pDisplay, XErrorEvent* pEvent)
{
    if (g_guard.bOn)
    {
        SetFault("display", -1);
        ReplaceFaultedProcess();
    }
    return g_guard.pfOldXError ? g_guard.pfOldXError(pDisplay, pEvent) : 0;
}

// A library that ends the program itself (libglvnd when an allocation fails, Xlib when the display goes) calls
// exit(), whose clean-up can then wait for ever on a lock the library holds: that is a fault too. The program's
// own end turns the guard off first.
void OnExit(int iStatus, void*)
{
    if (!g_guard.bOn)
        return;
    SetFault("exit:", iStatus & 0xFF);
    ReplaceFaultedProcess();
}

void StartFaultGuard(char** argv)
{
    const ssize_t n = readlink("/proc/self/exe", g_guard.szProgram, sizeof(g_guard.szProgram) - 1);
    if (n <= 0 || !argv)
        return;
    g_guard.szProgram[n] = 0;
    g_guard.ppArgv = argv;
    std::strcpy(g_guard.szFault, kFaultVariable);
    std::strcat(g_guard.szFault, "=");
    for (char** p = environ; *p; ++p)
        if (std::strncmp(*p, g_guard.szFault, sizeof(kFaultVariable)) != 0)
            g_guard.vEnvironment.push_back(*p);
    g_guard.vEnvironment.push_back(g_guard.szFault);
    g_guard.vEnvironment.push_back(nullptr);

    // A fault from a stack that ran out needs a stack of its own.
    g_guard.vAltStack.resize(64 * 1024);
    stack_t stack = {};
    stack.ss_sp = g_guard.vAltStack.data();
    stack.ss_size = g_guard.vAltStack.size();
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (size_t i = 0; i < kFaultSignalCount; ++i)
        sigaction(kFaultSignals[i], &action, &g_guard.aOld[i]);
    g_guard.pfOldXError = XSetErrorHandler(OnXError);
    on_exit(OnExit, nullptr);
    g_guard.bOn = 1;
}

// A process that took a faulted one's place: the fault is noted for the message, and its entry leaves the
// environment.
void TakeFault()
{
    const char* psz = std::getenv(kFaultVariable);
    if (!psz)
        return;
    const std::string strFault = psz;
    unsetenv(kFaultVariable);
    g_bFaulted = true;
    LayerNoteStartFailure(LAYER_START_FAULT, strFault);
}
} // namespace

void LayerSetUpProcess(char** argv)
{
    // A fixed threshold also turns off its dynamic rise.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A write past the file size limit set for the program fails with EFBIG, as one onto a full disk fails,
    // instead of ending the program in the middle of a save.
    signal(SIGXFSZ, SIG_IGN);
    TakeFault();
    struct rlimit limit = {};
    if (g_bFaulted || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    // Each thread that allocates (the GL driver's drawing threads, the sound library's mixer) would otherwise get an
    // arena of its own, 64 MiB of address space reserved for it whatever it uses: with a thread for each processor
    // they use up gigabytes of the limit before the first picture is drawn.
    mallopt(M_ARENA_MAX, 1);
    StartFaultGuard(argv);
}

void LayerEndFaultGuard()
{
    if (!g_guard.bOn)
        return;
    g_guard.bOn = 0;
    for (size_t i = 0; i < kFaultSignalCount; ++i)
        sigaction(kFaultSignals[i], &g_guard.aOld[i], nullptr);
    // Only the guard's own handler gives way; one that SDL has set since stays.
    const XErrorHandler pfNow = XSetErrorHandler(g_guard.pfOldXError);
    if (pfNow != OnXError)
        XSetErrorHandler(pfNow);
}

bool LayerStartFaulted()
{
    return g_bFaulted;
}
