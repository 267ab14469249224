// CSceneTimer: the countdown clock of the timed mode.
#pragma once

#include "engine/core/3DMath.h"
#include "game/scene/SceneObjectsElement.h"

// Clock states.
constexpr DWORD CLOCK_SHOWN = 0;
constexpr DWORD CLOCK_HIDDEN = 1;
constexpr DWORD CLOCK_FADING_IN = 2;
constexpr DWORD CLOCK_FADING_OUT = 3;
// What Update gives in the frame the time ran out.
constexpr INT CLOCK_EXPIRED = 2;

class CSceneTimer : public CSceneObjectsElement
{
public:
    CSceneTimer(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CSceneTimer() override;

    HRESULT Init() override;
    HRESULT Release() override;
    // CLOCK_EXPIRED in the frame the time ran out, else 0.
    INT Update() override;
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;

    // Called by the world and the levels; virtual so that tests can stand in for the clock.
    virtual void Start(DWORD dwSeconds);
    virtual void AddSeconds(DWORD dwSeconds);
    virtual void FadeOut();
    virtual void RenderClock(BYTE byAlpha);
    virtual void RenderTime(DWORD dwSeconds, BYTE byAlpha);
    virtual void RenderAt(DWORD dwSeconds, BYTE byAlpha);

    vec3 m_vTextPos = {0.0f, 0.0f, 0.0f};
    DWORD m_dwTextReserved = 0;
    FLOAT m_fTextSize = 0.0f;
    DWORD m_dwState = CLOCK_HIDDEN;
    FLOAT m_fAlpha = 0.0f;
    FLOAT m_fRemaining = 0.0f; // frames
};
