// The MT19937 generator whose state lives in the shared-infos block, and the system generator.
#include "engine/core/Random.h"

#include "engine/core/SharedInfos.h"
#include "platform/win32/Win32.h"

namespace
{
// Runs two separate generators. The system one is a linear congruential generator over a single
// global seed; the MT19937 one keeps its words and index in the shared-infos block, so InitRandom
// must run before GetRandom. A zero seed passed to InitRandom reseeds the system generator as a
// side effect.
DWORD g_dwSystemSeed = 1;

constexpr int kShift = 397;
constexpr DWORD kMatrix = 0x9908B0DFu;
constexpr DWORD kUpper = 0x80000000u;
constexpr DWORD kLower = 0x7FFFFFFFu;
} // namespace

void SeedSystemRandom(DWORD dwSeed)
{
    g_dwSystemSeed = dwSeed;
}

INT NextSystemRandom()
{
    g_dwSystemSeed = g_dwSystemSeed * 214013u + 2531011u;
    // Drops the low 16 bits and keeps 15: seed 1 steps to 2745024, which gives 41.
    return static_cast<INT>((g_dwSystemSeed >> 16) & 0x7FFF);
}

INT GetSystemRandom()
{
    SeedSystemRandom(GetTickCount());
    return NextSystemRandom();
}

void InitRandom(SSharedInfos* pSharedInfos, DWORD dwSeed)
{
    if (dwSeed == 0)
        dwSeed = static_cast<DWORD>(GetSystemRandom());
    DWORD* mt = pSharedInfos->m_mtState;
    mt[0] = dwSeed;
    for (DWORD i = 1; i < MT_STATE_WORDS; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    // An index past the last word makes the first GetRandom rebuild the block before handing out a
    // value.
    pSharedInfos->m_wMtIndex = MT_STATE_WORDS;
}

DWORD GetRandom(SSharedInfos* pSharedInfos)
{
    DWORD* mt = pSharedInfos->m_mtState;
    if (pSharedInfos->m_wMtIndex >= MT_STATE_WORDS)
    {
        // The rebuild is in place, so later words mix in new ones: word 227 reads (227 + 397) %
        // 624 = word 0.
        for (int i = 0; i < MT_STATE_WORDS; ++i)
        {
            const DWORD y = (mt[i] & kUpper) | (mt[(i + 1) % MT_STATE_WORDS] & kLower);
            mt[i] = mt[(i + kShift) % MT_STATE_WORDS] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
        }
        pSharedInfos->m_wMtIndex = 0;
    }
    DWORD y = mt[pSharedInfos->m_wMtIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
