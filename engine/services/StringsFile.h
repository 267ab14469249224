// CStringsFile: one independent string table; also the reader, checker and writer of the string-table format.
#pragma once

#include <string>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;

// A string table has 16-bit offsets, so its text never reaches 65,536 units.
constexpr DWORD STRING_TABLE_MAX_UNITS = 0xFFFF;
// Symbol indices of an indexed table are below this.
constexpr DWORD STRING_SYMBOL_COUNT = 257;

// One table as read: N units of text and M offsets (both arrays owned by the caller after a read).
struct SStringTableData
{
    WCHAR* pszText = nullptr;
    DWORD nUnits = 0;
    WORD* pwOffsets = nullptr;
    DWORD nEntries = 0;

    void Free();
};

// Reads the header (unit size 2, N, offset size 2, M) and both arrays. With bEmptyWhenZero, N or M of 0 gives an
// empty table and nothing more is read. False on a short read, a wrong size or a count too large for the format.
bool ReadStringTable(CStream* pStream, SStringTableData* pTable, bool bEmptyWhenZero);
// A table checked against itself: every offset inside the text, the text ending with its 0, and with
// nSymbolLimit non-zero every unit below it.
bool CheckStringTable(const SStringTableData& table, DWORD nSymbolLimit);
// The file bytes of a table of these entries (each entry without its terminator). False when an entry holds a
// 0 unit or the text would pass STRING_TABLE_MAX_UNITS units.
bool BuildStringTable(const std::vector<std::u16string>& entries, std::vector<BYTE>* pOut);

class CStringsFile : public CBaseObject
{
public:
    explicit CStringsFile(SSharedInfos* pSharedInfos);
    ~CStringsFile() override;
    CStringsFile(const CStringsFile&) = delete;
    CStringsFile& operator=(const CStringsFile&) = delete;

    // Reads a whole table; a table that fails its own check is refused too. The old table stays on failure.
    virtual HRESULT Read(CStream* pStream);
    virtual HRESULT Free();
    // The entry's text, or an empty text for an index at or beyond the count.
    virtual const WCHAR* Get(DWORD dwIndex);

    SSharedInfos* m_pSharedInfos;
    WCHAR* m_pszText = nullptr;
    WORD* m_pwOffsets = nullptr;
    DWORD m_nEntries = 0;
};
