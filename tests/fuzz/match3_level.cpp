// Fuzz target: the MATCH3 part of a level file, then a MATCH3 progress record. The first byte gives the number of
// stages (1 to 4) and the current stage.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/levels/Match3Level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    SSharedInfos* pInfos = static_cast<SSharedInfos*>(std::calloc(1, sizeof(SSharedInfos)));
    {
        CMatch3Level level(pInfos, 0);
        const DWORD dwStages = 1 + (pData[0] & 3);
        level.AllocStages(dwStages);
        level.m_dwStageCount = dwStages;
        level.m_dwCurrentStage = (pData[0] >> 2) % dwStages;
        CMemoryStream stream(STREAM_READ, pData + 1, static_cast<DWORD>(nSize - 1));
        if (stream.Open() >= 0 && level.ReadMatch3Part(&stream) >= 0 && level.ReadKindProgress(&stream) >= 0)
        {
            // What was read must hold for the board's own walks.
            level.FindMatches();
            level.CountMoves();
        }
        level.Release();
    }
    std::free(pInfos);
    return 0;
}
