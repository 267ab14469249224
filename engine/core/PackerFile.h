// Pack handle, in-memory resource record and the pack-entry finder.
#pragma once

#include <cstdio>

#include "platform/win32/Types.h"

// An open pack file and the entry found last in it.
struct SPackerFile
{
    FILE* pFile;                 // open "rb", null when not open
    DWORD dwBaseOffset;          // file offset of the first record
    WCHAR szPath[MAX_PATH];      // path the pack was opened from
    DWORD dwEntrySize;           // data size of the entry found last
    WCHAR szEntryName[MAX_PATH]; // name asked for when that entry was found
};

// Result of an in-memory resource look-up.
struct SStaticResource
{
    DWORD dwSize;
    const BYTE* pData;
    DWORD dwReserved;
};

// Positions the pack's file at the data of the first entry whose name begins with pszName (ASCII case
// ignored). Returns 0 and sets the entry size and name, or RESULT_FAILED when there is none.
HRESULT FindPackerEntry(const WCHAR* pszName, SPackerFile* pPacker);
