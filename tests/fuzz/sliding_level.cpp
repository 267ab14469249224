// Fuzz target: the SLIDING part of a level file, then a SLIDING progress record. The first byte gives the number
// of stages (1 to 4) and the current stage.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/levels/SlidingLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    SSharedInfos* pInfos = static_cast<SSharedInfos*>(std::calloc(1, sizeof(SSharedInfos)));
    {
        CSlidingLevel level(pInfos, 0);
        const DWORD dwStages = 1 + (pData[0] & 3);
        level.AllocStages(dwStages);
        level.m_dwStageCount = dwStages;
        level.m_dwCurrentStage = (pData[0] >> 2) % dwStages;
        CMemoryStream stream(STREAM_READ, pData + 1, static_cast<DWORD>(nSize - 1));
        if (stream.Open() >= 0 && level.ReadSlidingPart(&stream) >= 0)
        {
            // The board starts from its layout and every block's range is walked; then the saved board.
            level.ResetBoard(1);
            for (DWORD i = 0; i < level.m_dwCellCount; ++i)
                if (level.m_pCells[i].nPiece != -1)
                    level.GetDragRange(INT(i % level.CurrentSlidingStage()->wBoardColumns),
                                       INT(i / level.CurrentSlidingStage()->wBoardColumns));
            if (level.ReadKindProgress(&stream) >= 0)
                level.IsSolved();
        }
        level.Release();
    }
    std::free(pInfos);
    return 0;
}
