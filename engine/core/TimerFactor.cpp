// CTimerFactor: the frame timer that measures each frame in thirtieths of a second.
#include "engine/core/TimerFactor.h"

#include <cstdint>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/Win32.h"

CTimerFactor::CTimerFactor(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

HRESULT CTimerFactor::Init()
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return RESULT_FAILED;
    m_iLastCount = count.QuadPart;
    m_iFrequency = frequency.QuadPart;
    return RESULT_OK;
}

HRESULT CTimerFactor::Tick()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t qwNow = static_cast<uint64_t>(now.QuadPart);
    const uint64_t qwLast = static_cast<uint64_t>(m_iLastCount);
    // A counter below the last count has wrapped around: count from the wrap.
    const uint64_t qwElapsed = qwNow >= qwLast ? qwNow - qwLast : qwNow;
    const double dFactor = static_cast<double>(qwElapsed) / (static_cast<double>(m_iFrequency) * (1.0 / 30.0));
    if (m_iFrequency != 0)
    {
        m_pSharedInfos->m_dTimeFactor = dFactor;
        if (dFactor != 0.0)
            m_pSharedInfos->m_dFramesPerSecond = 30.0 / dFactor;
    }
    m_iLastCount = now.QuadPart;
    return RESULT_OK;
}
