// The MT19937 generator whose state lives in the shared-infos block, and the system generator.
#pragma once

#include "platform/win32/Types.h"

struct SSharedInfos;

// Seeds the state (seed 0: a seed drawn from the system generator reseeded with the tick count).
void InitRandom(SSharedInfos* pSharedInfos, DWORD dwSeed);
// Next MT19937 output.
DWORD GetRandom(SSharedInfos* pSharedInfos);
// Reseeds the system generator with the tick count and returns its next value (0 to 32767).
INT GetSystemRandom();

// The system generator: a linear congruential generator with outputs 0 to 32767.
void SeedSystemRandom(DWORD dwSeed);
INT NextSystemRandom();
