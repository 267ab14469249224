// Fuzz target: a hidden-object level file "%s_level_%d.raw" (common header, element definition, the level's
// base part, then its stage parts, quiz and trailer), read as the game reads it.
#include <cstddef>
#include <cstdint>

#include "engine/core/DataHeader.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/levels/HiddenObjectsLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0 || !ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"))
        return 0;
    static SSharedInfos infos = {};
    CHiddenObjectsLevel level(&infos, 0);
    if (level.ReadDefinition(&stream) >= 0)
    {
        // What the reader accepted must be safe to walk.
        DWORD dwSum = level.m_byMaskCount;
        for (DWORD i = 0; i < level.m_dwStageCount; ++i)
        {
            const auto* pStage = static_cast<SHiddenObjectsStage*>(level.GetStage(i));
            for (DWORD k = 0; k < level.m_dwObjectCount; ++k)
                dwSum += pStage->pwDependantCounters[k] + pStage->pLinked[k].wCount;
        }
        (void)dwSum;
    }
    level.Release();
    return 0;
}
