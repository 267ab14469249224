// CStringsFile and the string-table format: unit size, N, offset size, M, N text units, M offsets.
#include "engine/services/StringsFile.h"

#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Stream.h"

// Leaves an empty table, so a second call does nothing.
void SStringTableData::Free()
{
    delete[] pszText;
    delete[] pwOffsets;
    pszText = nullptr;
    pwOffsets = nullptr;
    nUnits = 0;
    nEntries = 0;
}

// On success the caller owns both arrays and gives them back with Free. The table is emptied first
// and filled only at the end, so a failure hands out nothing. The contents are not checked here;
// that is CheckStringTable's part.
bool ReadStringTable(CStream* pStream, SStringTableData* pTable, bool bEmptyWhenZero)
{
    *pTable = SStringTableData{};
    BYTE byUnitSize = 0, byOffsetSize = 0;
    DWORD nUnits = 0, nEntries = 0;
    if (!pStream || !ReadU8(pStream, &byUnitSize) || byUnitSize != 2 || !ReadU32(pStream, &nUnits) ||
        !ReadU8(pStream, &byOffsetSize) || byOffsetSize != 2 || !ReadU32(pStream, &nEntries))
        return false;
    // This success leaves both pointers null. Without the flag, a zero count goes on to an array
    // of one element instead.
    if (bEmptyWhenZero && (nUnits == 0 || nEntries == 0))
        return true;
    // Both counts are bounded before they size anything: 16-bit offsets address at most 65,536 units.
    if (nUnits > 0x10000 || nEntries > 0x10000)
        return false;
    WCHAR* pszText = new (std::nothrow) WCHAR[nUnits ? nUnits : 1];
    WORD* pwOffsets = new (std::nothrow) WORD[nEntries ? nEntries : 1];
    if (!pszText || !pwOffsets || !ReadUtf16Units(pStream, pszText, nUnits) || !ReadU16s(pStream, pwOffsets, nEntries))
    {
        delete[] pszText;
        delete[] pwOffsets;
        return false;
    }
    pTable->pszText = pszText;
    pTable->nUnits = nUnits;
    pTable->pwOffsets = pwOffsets;
    pTable->nEntries = nEntries;
    return true;
}

bool CheckStringTable(const SStringTableData& table, DWORD nSymbolLimit)
{
    if (table.nEntries == 0)
        return true;
    // A zero as the last unit ends every string, wherever its offset points, so no reader can run
    // past the text.
    if (table.nUnits == 0 || table.pszText[table.nUnits - 1] != 0)
        return false;
    for (DWORD i = 0; i < table.nEntries; ++i)
        if (table.pwOffsets[i] >= table.nUnits)
            return false;
    // A limit of 0 turns this test off; a limit of 256 accepts units up to 255.
    if (nSymbolLimit)
        for (DWORD i = 0; i < table.nUnits; ++i)
            if (static_cast<DWORD>(table.pszText[i]) >= nSymbolLimit)
                return false;
    return true;
}

// The entries "ab" and "c" take 3 and 2 units with their terminators, so 5 units are written with
// the offsets 0 and 3, in 24 bytes altogether.
bool BuildStringTable(const std::vector<std::u16string>& entries, std::vector<BYTE>* pOut)
{
    pOut->clear();
    size_t nUnits = 0;
    for (const std::u16string& s : entries)
    {
        // A zero inside an entry would end it early when read back.
        if (s.find(u'\0') != std::u16string::npos)
            return false;
        nUnits += s.size() + 1;
        if (nUnits > STRING_TABLE_MAX_UNITS)
            return false;
    }
    pOut->push_back(2);
    AppendU32(pOut, static_cast<DWORD>(nUnits));
    pOut->push_back(2);
    AppendU32(pOut, static_cast<DWORD>(entries.size()));
    if (entries.empty())
        return true;
    for (const std::u16string& s : entries)
    {
        for (char16_t c : s)
            AppendU16(pOut, static_cast<WORD>(c));
        AppendU16(pOut, 0);
    }
    WORD wOffset = 0;
    for (const std::u16string& s : entries)
    {
        AppendU16(pOut, wOffset);
        // The sum after the last entry is not written, so it does not matter if it no longer fits
        // 16 bits.
        wOffset = static_cast<WORD>(wOffset + s.size() + 1);
    }
    return true;
}

CStringsFile::CStringsFile(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CStringsFile::~CStringsFile()
{
    Free();
}

HRESULT CStringsFile::Read(CStream* pStream)
{
    SStringTableData table;
    if (!pStream || !ReadStringTable(pStream, &table, false))
        return RESULT_FAILED;
    // An offset outside the text would make Get read past it.
    if (!CheckStringTable(table, 0))
    {
        table.Free();
        return RESULT_FAILED;
    }
    // The old strings go only once the new table has passed its checks, so a failed read leaves
    // them usable. The arrays then belong to this object, and table must not be freed.
    Free();
    m_pszText = table.pszText;
    m_pwOffsets = table.pwOffsets;
    m_nEntries = table.nEntries;
    return RESULT_OK;
}

HRESULT CStringsFile::Free()
{
    delete[] m_pszText;
    delete[] m_pwOffsets;
    m_pszText = nullptr;
    m_pwOffsets = nullptr;
    m_nEntries = 0;
    return RESULT_OK;
}

// An index out of range gives an empty string, never null. Other results point into the table and
// end with the next successful Read or Free.
const WCHAR* CStringsFile::Get(DWORD dwIndex)
{
    if (dwIndex >= m_nEntries || !m_pszText)
        return u"";
    return m_pszText + m_pwOffsets[dwIndex];
}
