// Test seams of the Win32 core: the virtual clock.
#pragma once

#include <cstdint>

// True when BRANNOC_VIRTUAL_CLOCK=1 (read once).
bool LayerUsesVirtualClock();
// Moves the virtual clock forward (no effect on the real clock).
void LayerAdvanceVirtualClock(uint64_t qwMicroseconds);
