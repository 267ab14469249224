// The virtual clock for a test or a part of one: the clock a test finds is the one the tests before it left.
#pragma once

#include "platform/win32/Seams.h"

// The virtual clock on, from its start, while the object lives; then on or off as it was before.
class CVirtualClockScope
{
public:
    CVirtualClockScope() : m_bWasOn(LayerUsesVirtualClock()) { LayerSetVirtualClock(true); }
    ~CVirtualClockScope() { LayerSetVirtualClock(m_bWasOn); }
    CVirtualClockScope(const CVirtualClockScope&) = delete;
    CVirtualClockScope& operator=(const CVirtualClockScope&) = delete;

private:
    bool m_bWasOn;
};
