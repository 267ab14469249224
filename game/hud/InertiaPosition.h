// CInertiaPosition: drag inertia, the coasting of a dragged view after the pointer is released.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStopwatch;

constexpr DWORD INERTIA_SAMPLE_COUNT = 4;

struct SInertiaSample
{
    ULONGLONG qwMicroseconds; // since the previous event
    FLOAT fDx, fDy;
};

class CInertiaPosition : public CWorldComponent
{
public:
    explicit CInertiaPosition(SSharedInfos* pSharedInfos);
    ~CInertiaPosition() override;
    CInertiaPosition(const CInertiaPosition&) = delete;
    CInertiaPosition& operator=(const CInertiaPosition&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;

    // Called by the world and the toolbar; virtual so that tests can stand in for the inertia.
    virtual void Press(FLOAT fX, FLOAT fY);
    virtual void Move(FLOAT fX, FLOAT fY);
    virtual void Release(FLOAT fX, FLOAT fY);
    // This frame's displacement into pOut; returns pOut.
    virtual vec3* Step(vec3* pOut);
    virtual void Stop();

    SSharedInfos* m_pSharedInfos;
    CStopwatch* m_pStopwatch = nullptr;
    vec2 m_vSpeed = {0.0f, 0.0f};
    SInertiaSample m_samples[INERTIA_SAMPLE_COUNT] = {};
    BYTE m_bySampleCount = 0;
    FLOAT m_fTestReference = 0.0f;
    FLOAT m_fDecayRatio = 0.0f;
    FLOAT m_fSpeedFactor = 0.0f; // 30 once loaded
    vec2 m_vLastPosition = {0.0f, 0.0f};

private:
    // Microseconds since the last press or move (0 without a stopwatch).
    ULONGLONG TakeElapsed();
};
