// CStopwatch: a microsecond stopwatch on the high-resolution counter.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

class CStopwatch : public CBaseObject
{
public:
    CStopwatch();
    ~CStopwatch() override = default;

    void Start();
    // Microseconds since Start (counts since a wrap when the counter went below the start).
    LONGLONG GetElapsedMicroseconds();

private:
    LONGLONG m_iCountsPerMicrosecond;
    LONGLONG m_iStartCount = 0;
    LONGLONG m_iCurrentCount = 0;
};
