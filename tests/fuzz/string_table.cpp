// Fuzz target: the string-table reader and its self-check, and CStringsFile over a memory stream.
#include <cstddef>
#include <cstdint>

#include "engine/core/MemoryStream.h"
#include "engine/services/StringsFile.h"

// Parses the same bytes twice through independent streams, so a refusal by CStringsFile does not
// keep ReadStringTable from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CMemoryStream stream(STREAM_READ, pData, static_cast<DWORD>(nSize));
    if (stream.Open() < 0)
        return 0;
    CStringsFile file(nullptr);
    // The inclusive bound also asks Get for index m_nEntries, and walking to the terminator reads
    // each returned text in full.
    if (file.Read(&stream) >= 0)
        for (DWORD i = 0; i <= file.m_nEntries; ++i)
            for (const WCHAR* p = file.Get(i); *p; ++p)
            {
            }
    CMemoryStream again(STREAM_READ, pData, static_cast<DWORD>(nSize));
    again.Open();
    SStringTableData table;
    if (ReadStringTable(&again, &table, true))
    {
        // The check's result is ignored: any table that was read goes through it and is then
        // freed.
        CheckStringTable(table, STRING_SYMBOL_COUNT);
        table.Free();
    }
    return 0;
}
