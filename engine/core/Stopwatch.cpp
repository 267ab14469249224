// CStopwatch: a microsecond stopwatch on the high-resolution counter.
#include "engine/core/Stopwatch.h"

#include "platform/win32/Win32.h"

CStopwatch::CStopwatch()
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    QueryPerformanceFrequency(&frequency);
    m_iCountsPerMicrosecond = frequency.QuadPart / 1000000;
}

void CStopwatch::Start()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_iStartCount = now.QuadPart;
}

LONGLONG CStopwatch::GetElapsedMicroseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_iCurrentCount = now.QuadPart;
    const LONGLONG iElapsed = m_iCurrentCount >= m_iStartCount ? m_iCurrentCount - m_iStartCount : m_iCurrentCount;
    // A counter slower than 1 MHz would give 0 counts per microsecond.
    return m_iCountsPerMicrosecond > 0 ? iElapsed / m_iCountsPerMicrosecond : 0;
}
