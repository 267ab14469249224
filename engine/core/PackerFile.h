// Pack handle, in-memory resource record and the pack-entry finder.
#pragma once

#include <cstdint>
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
    int64_t iEntryOffset;        // file offset of that entry's data: pack streams stop at its end
};

// Result of an in-memory resource look-up.
struct SStaticResource
{
    DWORD dwSize;
    const BYTE* pData;
    DWORD dwReserved;
};

// Positions the pack's file at the data of the first entry whose name begins with pszName (ASCII case
// ignored). Returns 0 and sets the entry size, name and offset, or RESULT_FAILED when there is none.
// A record whose name is longer than PACK_MAX_NAME, or that is cut short, ends the search.
HRESULT FindPackerEntry(const WCHAR* pszName, SPackerFile* pPacker);

// Opens the pack at pszPath ("rb") into the handle and stores the path and base offset; the handle's
// file stays null when the file cannot be opened (RESULT_FAILED).
HRESULT OpenPackerFile(SPackerFile* pPacker, const WCHAR* pszPath, DWORD dwBaseOffset);
// Closes the handle's file when it is open and nulls it.
void ClosePackerFile(SPackerFile* pPacker);
// Bytes of the found entry from the file's current position to the entry's end (0 outside it).
DWORD GetPackerBytesLeft(const SPackerFile* pPacker);
