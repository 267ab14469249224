// Fuzz target: a profile save read by the world (no levels, no components) and by its field groups, with the
// level count of the file bounded by the bytes left as the dump tool bounds it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/MemoryStream.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CHiddenObjectsWorld* s_pWorld = new CHiddenObjectsWorld();
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() >= 0)
    {
        SProgressRecord record = {};
        s_pWorld->LoadProfile(&stream, &record, 1, 1);
    }
    CMemoryStream fields(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (fields.Open() < 0)
        return 0;
    SProfileHead head = {};
    if (ReadProfileHead(&fields, &head) != 5)
        return 0;
    DWORD dwLevels = head.dwLevelCount;
    if (dwLevels > fields.GetBytesLeft() / PROFILE_LEVEL_TIME_BYTES)
        dwLevels = fields.GetBytesLeft() / PROFILE_LEVEL_TIME_BYTES;
    std::vector<SLevelTime> times(dwLevels + 1);
    SProgressRecord record = {};
    record.m_pLevelTimes = times.data();
    if (ReadProgressFields(&fields, &record, dwLevels) == 8)
    {
        SProfileWorldState state = {};
        ReadProfileWorldState(&fields, &state);
    }
    return 0;
}
