// Fuzz target: the sound-name table reader of CSoundsManager over a memory stream.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "engine/core/Stream.h"
#include "engine/services/SoundsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    CSoundsManager manager(nullptr);
    manager.ReadSoundTable(&stream);
    for (WORD i = 0; i < manager.m_wSoundCount; ++i)
        manager.GetSoundName(i);
    manager.Unload();
    return 0;
}
