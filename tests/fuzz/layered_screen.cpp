// Fuzz target: the layered title screen's definition reader (the element's part and the layers), and the layers'
// part alone, over memory blocks.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    {
        CScreenLayeredMenu screen(p, 0);
        CMemoryStream whole(STREAM_READ, pData, static_cast<DWORD>(nSize));
        if (whole.Open() >= 0)
            screen.ReadDefinition(&whole);
        CMemoryStream layers(STREAM_READ, pData, static_cast<DWORD>(nSize));
        DWORD dwParts = 0;
        if (layers.Open() >= 0 && screen.ReadLayers(&layers) >= 0)
            for (DWORD i = 0; i < screen.m_nLayers; ++i)
                dwParts += screen.m_pLayers[i].dwPart;
        static volatile DWORD s_dwSink;
        s_dwSink = s_dwSink + dwParts;
        screen.Release();
    }
    return 0;
}
