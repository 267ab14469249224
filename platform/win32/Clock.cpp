// The high-resolution counter, tick count, Sleep and local time, real or virtual.
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <time.h>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Seams.h"

namespace
{
// Counter units per second, on both clocks.
constexpr LONGLONG kFrequency = 10000000;
// Local time shown by the virtual clock at its start: 2024-01-01 12:00:00 (a Monday).
constexpr time_t kVirtualEpoch = 1704110400;

// The virtual clock starts one minute after its zero so that a first tick is not 0.
constexpr LONGLONG kVirtualStart = 60 * kFrequency;

int g_iVirtual = -1; // -1: not decided yet from the environment
// Moves forward through LayerAdvanceVirtualClock, which Sleep also uses; reading the time leaves
// it unchanged.
LONGLONG g_llVirtualCount = kVirtualStart;

// Reads the environment on the first question and keeps the answer; after LayerSetVirtualClock it
// is not read at all. Just the exact value "1" turns the virtual clock on.
bool Virtual()
{
    if (g_iVirtual < 0)
    {
        const char* psz = std::getenv("BRANNOC_VIRTUAL_CLOCK");
        g_iVirtual = (psz && std::strcmp(psz, "1") == 0) ? 1 : 0;
    }
    return g_iVirtual == 1;
}

// Nanoseconds are divided by 100 to give counter units: 2 s and 500 ns become 20000005.
LONGLONG RealCount()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * kFrequency + ts.tv_nsec / (1000000000 / kFrequency);
}
} // namespace

bool LayerUsesVirtualClock()
{
    return Virtual();
}

// Overrides the environment and puts the count back to its start, even when the clock was already
// on.
void LayerSetVirtualClock(bool bOn)
{
    g_iVirtual = bOn ? 1 : 0;
    g_llVirtualCount = kVirtualStart;
}

// One microsecond is 10 units. Under the real clock the call does nothing.
void LayerAdvanceVirtualClock(uint64_t qwMicroseconds)
{
    if (Virtual())
        g_llVirtualCount += static_cast<LONGLONG>(qwMicroseconds) * (kFrequency / 1000000);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount)
{
    if (!pCount)
        return FALSE;
    pCount->QuadPart = Virtual() ? g_llVirtualCount : RealCount();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency)
{
    if (!pFrequency)
        return FALSE;
    pFrequency->QuadPart = kFrequency;
    return TRUE;
}

// Whole milliseconds of 10000 units each, so the virtual start of 600000000 units reads 60000. The
// cast to 32 bits wraps to 0 after about 49.7 days of counting.
DWORD LayerTickCount()
{
    const LONGLONG llCount = Virtual() ? g_llVirtualCount : RealCount();
    return static_cast<DWORD>(static_cast<ULONGLONG>(llCount / (kFrequency / 1000)));
}

DWORD GetTickCount()
{
    return LayerTickCount();
}

void Sleep(DWORD dwMilliseconds)
{
    if (Virtual())
    {
        // Returns at once with the count moved: 16 ms become 16000 microseconds, or 160000 units.
        // Widening first keeps long sleeps from overflowing 32 bits.
        LayerAdvanceVirtualClock(static_cast<uint64_t>(dwMilliseconds) * 1000);
        return;
    }
    timespec ts;
    ts.tv_sec = dwMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000;
    // When a signal interrupts nanosleep it writes the remaining time back into ts, so the next
    // round sleeps just the rest.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

void GetLocalTime(LPSYSTEMTIME pTime)
{
    if (!pTime)
        return;
    time_t t;
    long lMilliseconds;
    if (Virtual())
    {
        // Taking off kVirtualStart makes an untouched clock show kVirtualEpoch exactly; 1500 ms
        // later this gives 1 s and 500 ms.
        const LONGLONG llMs = (g_llVirtualCount - kVirtualStart) / (kFrequency / 1000);
        t = kVirtualEpoch + static_cast<time_t>(llMs / 1000);
        lMilliseconds = static_cast<long>(llMs % 1000);
    }
    else
    {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        t = ts.tv_sec;
        lMilliseconds = ts.tv_nsec / 1000000;
    }
    tm local;
    if (Virtual())
        gmtime_r(&t, &local); // the virtual clock has no time zone
    else
        localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1.
    pTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    pTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    pTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    pTime->wDay = static_cast<WORD>(local.tm_mday);
    pTime->wHour = static_cast<WORD>(local.tm_hour);
    pTime->wMinute = static_cast<WORD>(local.tm_min);
    pTime->wSecond = static_cast<WORD>(local.tm_sec);
    pTime->wMilliseconds = static_cast<WORD>(lMilliseconds);
}
