// CSceneTimer: the countdown clock of the timed mode.
#pragma once

#include <cstddef>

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
    // A negative iSeconds draws the time left; any other value is drawn as it is (a tutorial page shows 99).
    virtual void RenderTime(INT iSeconds, BYTE byAlpha);
    virtual void RenderAt(INT iSeconds, BYTE byAlpha);

    // The time text of a number of seconds: "%02d:%02d", minutes and seconds.
    static void FormatTime(DWORD dwSeconds, WCHAR* pszOut, size_t nCapacity);
    // The whole seconds left, as the clock shows them (0 to 65535).
    DWORD GetSecondsLeft() const;

    vec3 m_vTextPos = {0.0f, 0.0f, 0.0f};
    DWORD m_dwTextReserved = 0;
    FLOAT m_fTextSize = 0.0f;
    DWORD m_dwState = CLOCK_HIDDEN;
    FLOAT m_fAlpha = 0.0f;
    FLOAT m_fRemaining = 0.0f; // frames
};

// What a clock file holds after the element definition (writers of the tools and tests).
struct STimerFile
{
    FLOAT fTextX = 0.0f, fTextY = 0.0f;
    DWORD dwReserved = 0;
    FLOAT fTextSize = 0.0f;
};

bool WriteTimerFile(CStream* pStream, const STimerFile& timer);
