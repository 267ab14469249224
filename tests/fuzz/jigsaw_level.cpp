// Fuzz target: a JIGSAW level file after its common header (element definition, level base, JIGSAW part), then a
// progress record from the same bytes, with no world.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "engine/core/Random.h"
#include "engine/core/SharedInfos.h"
#include "game/levels/JigsawLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static SSharedInfos infos = {};
    InitRandom(&infos, 1);
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    CJigsawLevel level(&infos, 0);
    if (level.ReadDefinition(&stream) >= 0)
    {
        level.Shuffle(1);
        level.IsSolved();
        CMemoryStream progress(STREAM_READ, pData, static_cast<DWORD>(nSize));
        progress.Open();
        level.ReadProgress(&progress, 79);
    }
    level.Release();
    return 0;
}
