// CInertiaPosition: the ring of the last pointer moves and the coasting speed it leaves at a release.
#include "game/hud/InertiaPosition.h"

#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stopwatch.h"

namespace
{
// Turns the last moves of a drag into a speed that carries the view on after the release. Press
// sets the starting point, each Move stores its displacement and duration in a small ring, and
// Release averages the ring into m_vSpeed. Step then hands out the displacement and shrinks the
// speed, until Stop, Press or Move clears it. Load must come first, since it sets the factors and
// makes the stopwatch.
constexpr FLOAT INERTIA_SPEED_FACTOR = 30.0f;
} // namespace

CInertiaPosition::CInertiaPosition(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CInertiaPosition::~CInertiaPosition()
{
    delete m_pStopwatch;
}

HRESULT CInertiaPosition::Load()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    m_fTestReference = pParam ? pParam->ReadFloat(u"DRAGGING_INERTIA", u"DRAGGING_TEST_REF", 30.0f) : 30.0f;
    m_fDecayRatio = pParam ? pParam->ReadFloat(u"DRAGGING_INERTIA", u"DRAGGING_SPEED_DEC_RATIO", 0.95f) : 0.95f;
    m_fSpeedFactor = INERTIA_SPEED_FACTOR;
    // Load may run again, so the previous stopwatch is freed first; deleting null does nothing.
    delete m_pStopwatch;
    m_pStopwatch = new CStopwatch;
    return RESULT_OK;
}

HRESULT CInertiaPosition::Unload()
{
    delete m_pStopwatch;
    m_pStopwatch = nullptr;
    return RESULT_OK;
}

ULONGLONG CInertiaPosition::TakeElapsed()
{
    if (!m_pStopwatch)
        return 0;
    const LONGLONG iElapsed = m_pStopwatch->GetElapsedMicroseconds();
    // A negative reading cast to unsigned would become a huge duration and swamp the mean.
    return iElapsed > 0 ? static_cast<ULONGLONG>(iElapsed) : 0;
}

void CInertiaPosition::Press(FLOAT fX, FLOAT fY)
{
    m_vSpeed = {0.0f, 0.0f};
    m_vLastPosition = {fX, fY};
    m_bySampleCount = 0;
    if (m_pStopwatch)
        m_pStopwatch->Start();
}

void CInertiaPosition::Move(FLOAT fX, FLOAT fY)
{
    m_vSpeed = {0.0f, 0.0f};
    // The count picks the slot: the fifth move, at count 4, overwrites slot 0. The time is read
    // before the restart below.
    m_samples[m_bySampleCount % INERTIA_SAMPLE_COUNT] = {TakeElapsed(), fX - m_vLastPosition.x, fY - m_vLastPosition.y};
    ++m_bySampleCount; // wraps from 255 to 0
    m_vLastPosition = {fX, fY};
    if (m_pStopwatch)
        m_pStopwatch->Start();
}

void CInertiaPosition::Release(FLOAT fX, FLOAT fY)
{
    if (m_bySampleCount == 0)
    {
        // A click without a move gets one sample, which the next test rejects, so the speed stays
        // 0.
        m_samples[0] = {TakeElapsed(), fX - m_vLastPosition.x, fY - m_vLastPosition.y};
        m_bySampleCount = 1;
    }
    // At least two samples keep the divisor n - 1 from being 0.
    if (m_bySampleCount < 2)
        return;
    // Ring position 0 is left out of the average: it holds the move that started the drag.
    const DWORD n = m_bySampleCount < INERTIA_SAMPLE_COUNT ? m_bySampleCount : INERTIA_SAMPLE_COUNT;
    FLOAT fSumX = 0.0f, fSumY = 0.0f;
    ULONGLONG qwSum = 0;
    for (DWORD i = 1; i < n; ++i)
    {
        fSumX += m_samples[i].fDx;
        fSumY += m_samples[i].fDy;
        qwSum += m_samples[i].qwMicroseconds;
    }
    const vec2 vMean = {fSumX / static_cast<FLOAT>(n - 1), fSumY / static_cast<FLOAT>(n - 1)};
    const ULONGLONG qwMean = qwSum / (n - 1);
    // The mean must be strictly longer than the reference; otherwise the zero speed remains.
    if (!(m_pSharedInfos->m_pMath->Vec2Length(&vMean) > m_fTestReference))
        return;
    // The mean displacement times the mean duration: the product the game has always coasted with.
    const double t = static_cast<double>(qwMean) * 0.000001;
    // With a mean move of (40, 0) over 10000 microseconds, t is 0.01 and the speed is 40 x 0.01 x
    // 30 = 12.
    m_vSpeed = {static_cast<FLOAT>(vMean.x * t * m_fSpeedFactor), static_cast<FLOAT>(vMean.y * t * m_fSpeedFactor)};
}

vec3* CInertiaPosition::Step(vec3* pOut)
{
    if (m_vSpeed.x == 0.0f && m_vSpeed.y == 0.0f)
    {
        *pOut = {0.0f, 0.0f, 0.0f};
        return pOut;
    }
    const double t = m_pSharedInfos->m_dTimeFactor;
    *pOut = {static_cast<FLOAT>(m_vSpeed.x * t), static_cast<FLOAT>(m_vSpeed.y * t), 0.0f};
    // The decay applies once per call, so Step belongs once in a frame: at ratio 0.95 a speed of
    // 12 becomes 11.4, then 10.83.
    m_vSpeed.x *= m_fDecayRatio;
    m_vSpeed.y *= m_fDecayRatio;
    return pOut;
}

void CInertiaPosition::Stop()
{
    m_vSpeed = {0.0f, 0.0f};
}
