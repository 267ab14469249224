// Fuzz target: the saved state of a hidden-object level and its progress (CHiddenObjectsLevel::ReadState, then
// ReadProgress, as a profile load reads them for the current level), on the demo game's hidden-object levels as the
// world read them from the pack; the first byte picks the level. What a level takes is then played for a few
// frames as the current level of a continued game, with the clicks that the bytes after the records give.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/MemoryStream.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/HiddenObjectsWorld.h"
#include "game/levels/HiddenObjectsLevel.h"

namespace
{
std::vector<INT> HiddenObjectsLevels(CHiddenObjectsWorld* pWorld)
{
    std::vector<INT> levels;
    for (DWORD i = 0; i < pWorld->m_dwLevelCount; ++i)
        if (pWorld->m_ppLevels[i] && pWorld->m_ppLevels[i]->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS)
            levels.push_back(INT(i));
    return levels;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    static const std::vector<INT> s_levels = HiddenObjectsLevels(pWorld);
    if (nSize < 1 || s_levels.empty())
        return 0;
    const INT iLevel = s_levels[pData[0] % s_levels.size()];
    CLevel* pLevel = pWorld->m_ppLevels[iLevel];
    CMemoryStream stream(STREAM_READ, pData + 1, static_cast<DWORD>(nSize - 1));
    if (stream.Open() >= 0 && pLevel->ReadState(&stream, PROFILE_VERSION) >= 0 &&
        pLevel->ReadProgress(&stream, PROFILE_VERSION) >= 0)
    {
        pWorld->m_iLevel = iLevel;
        const DWORD dwLeft = stream.GetBytesLeft();
        PlayFuzzGame(pWorld, 6, pData + nSize - dwLeft, dwLeft);
        RestoreFuzzGame(pWorld, iLevel);
    }
    else
        RestoreFuzzLevel(pWorld, iLevel); // nothing was played: only the level's own records changed
    EndFuzzInput();
    return 0;
}
