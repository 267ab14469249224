// Fuzz target: "options.sav" and "prefetch.params" through their readers.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "game/OptionsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    SOptionsFields fields = {};
    // Only a complete record is walked. The count below has no bound of its own, so it relies on a
    // zero unit inside szEmail.
    if (ReadOptionsFields(&stream, &fields) == OPTIONS_FIELD_COUNT)
    {
        DWORD dwUnits = 0;
        for (const WCHAR* p = fields.szEmail; *p; ++p)
            ++dwUnits;
        (void)dwUnits;
    }
    // A second stream over the same bytes, because the first has already moved past what it read.
    CMemoryStream prefetch(STREAM_READ, pData, static_cast<DWORD>(nSize));
    prefetch.Open();
    SPrefetchParams params = {};
    ReadPrefetchParams(&prefetch, &params);
    return 0;
}
