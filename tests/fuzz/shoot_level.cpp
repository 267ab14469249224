// Fuzz target: the SHOOT part of a level file, then a SHOOT progress record. The first byte gives the number of
// stages (1 to 4) and the current stage, the second the number of scene objects the targets may name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/levels/ShootLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    SSharedInfos* pInfos = static_cast<SSharedInfos*>(std::calloc(1, sizeof(SSharedInfos)));
    {
        CShootLevel level(pInfos, 0);
        const DWORD dwStages = 1 + (pData[0] & 3);
        level.AllocStages(dwStages);
        level.m_dwStageCount = dwStages;
        level.m_dwCurrentStage = (pData[0] >> 2) % dwStages;
        level.m_dwObjectCount = pData[1];
        CMemoryStream stream(STREAM_READ, pData + 2, static_cast<DWORD>(nSize - 2));
        if (stream.Open() >= 0 && level.ReadShootPart(&stream) >= 0 && level.ReadKindProgress(&stream) >= 0)
        {
            // Every slot's target and class must be one the stage has.
            for (DWORD i = 0; i < level.m_dwSlotCount; ++i)
                if (level.m_pSlots[i].byTarget != SHOOT_NO_TARGET)
                    level.GetTargetClass(level.m_pSlots[i].byTarget);
        }
        level.m_dwObjectCount = 0;
        level.Release();
    }
    std::free(pInfos);
    return 0;
}
