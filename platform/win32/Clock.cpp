// High-resolution counter, tick count and Sleep, on the monotonic clock or on the virtual clock.
#include "platform/win32/Seams.h"
#include "platform/win32/Win32.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// The counter runs at 10 MHz, as on common Windows systems.
constexpr int64_t kCountsPerSecond = 10000000;
// The virtual clock starts one minute after its epoch so that a first tick is not 0.
uint64_t g_qwVirtualMicroseconds = 60ull * 1000000ull;

uint64_t RealMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000ull;
}

uint64_t NowMicroseconds()
{
    return LayerUsesVirtualClock() ? g_qwVirtualMicroseconds : RealMicroseconds();
}
} // namespace

bool LayerUsesVirtualClock()
{
    static const bool bVirtual = []
    {
        const char* psz = std::getenv("BRANNOC_VIRTUAL_CLOCK");
        return psz && std::strcmp(psz, "1") == 0;
    }();
    return bVirtual;
}

void LayerAdvanceVirtualClock(uint64_t qwMicroseconds)
{
    g_qwVirtualMicroseconds += qwMicroseconds;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount)
{
    if (!pCount)
        return FALSE;
    pCount->QuadPart = static_cast<LONGLONG>(NowMicroseconds() * (kCountsPerSecond / 1000000));
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency)
{
    if (!pFrequency)
        return FALSE;
    pFrequency->QuadPart = kCountsPerSecond;
    return TRUE;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(NowMicroseconds() / 1000ull);
}

void Sleep(DWORD dwMilliseconds)
{
    if (LayerUsesVirtualClock())
    {
        g_qwVirtualMicroseconds += static_cast<uint64_t>(dwMilliseconds) * 1000ull;
        return;
    }
    timespec ts;
    ts.tv_sec = dwMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}
