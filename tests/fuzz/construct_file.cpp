// Fuzz target: the construct file's and the tutorial file's readers over a memory stream.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "game/ConstructFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    SConstructFile construct;
    const char* pszField = "";
    ReadConstructFile(&stream, &construct, &pszField);
    CMemoryStream again(STREAM_READ, pData, static_cast<DWORD>(nSize));
    again.Open();
    DWORD adwIds[TUTORIAL_FILE_IDS];
    ReadTutorialFile(&again, adwIds);
    return 0;
}
