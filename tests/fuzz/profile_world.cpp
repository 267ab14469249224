// Fuzz target: a whole profile save (head, record, the world's part, the hint, toolbar, clock, tooltip and level
// states, the current level's and the tooltips' progress) read by LoadProfile into the demo game's world, whose
// components, tooltips and levels were read from the pack; a save the load takes is then played for a few frames,
// with the clicks that the bytes after the save give.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() >= 0 && pWorld->LoadProfile(&stream, FuzzRecord(pWorld), 1, 1) >= 0)
    {
        // The level whose progress the load read: the clicks may leave it for another.
        const INT iLoadedLevel = pWorld->m_iLevel;
        const DWORD dwLeft = stream.GetBytesLeft();
        PlayFuzzGame(pWorld, 6, pData + nSize - dwLeft, dwLeft);
        RestoreFuzzGame(pWorld, iLoadedLevel);
    }
    else if (pWorld->GameData()->m_iMode != GAME_MODE_NORMAL)
        RestoreFuzzGame(pWorld, -1); // the reader could not put back what it had read and dropped the game
    else
        ClearFuzzParticles(pWorld); // a refused save leaves the world as it was, but for its progress's sparkles
    EndFuzzInput();
    return 0;
}
