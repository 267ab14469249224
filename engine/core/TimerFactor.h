// CTimerFactor: the frame timer that measures each frame in thirtieths of a second.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;

class CTimerFactor : public CBaseObject
{
public:
    explicit CTimerFactor(SSharedInfos* pSharedInfos);
    ~CTimerFactor() override = default;

    // Reads the counter and its frequency; fails when either query fails.
    virtual HRESULT Init();
    // Writes the length of the frame since the last tick to m_dTimeFactor (and m_dFramesPerSecond).
    virtual HRESULT Tick();

private:
    SSharedInfos* m_pSharedInfos;
    LONGLONG m_iFrequency = 0;
    LONGLONG m_iLastCount = 0;
};
