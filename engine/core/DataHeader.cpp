// The common header of the game's ".raw" data files: u16 version, u32 name length, narrow name.
#include "engine/core/DataHeader.h"

#include <cstring>

#include "engine/core/Text.h"

bool ReadDataHeader(CStream* pStream, WORD wVersion, const char* pszExpectedName)
{
    if (!pStream || !pszExpectedName)
        return false;
    WORD wRead = 0;
    if (!pStream->Read(&wRead, 2, 1) || wRead != wVersion)
        return false;
    DWORD dwLength = 0;
    // The length is checked before any name byte is read; 256 still fits, because szName keeps one
    // more byte for the closing zero.
    if (!pStream->Read(&dwLength, 4, 1) || dwLength > DATA_HEADER_MAX_NAME)
        return false;
    char szName[DATA_HEADER_MAX_NAME + 1] = {};
    // An empty name has no bytes to fetch, so the read is skipped and the comparison sees an empty
    // text.
    if (dwLength && !pStream->Read(szName, 1, dwLength))
        return false;
    szName[dwLength] = 0;
    return std::strcmp(szName, pszExpectedName) == 0;
}

bool WriteDataHeader(CStream* pStream, WORD wVersion, const char* pszName)
{
    if (!pStream || !pszName)
        return false;
    const DWORD dwLength = static_cast<DWORD>(GetNarrowStringLength(pszName));
    if (dwLength > DATA_HEADER_MAX_NAME)
        return false;
    // The chain fixes the field order and stops at the first failed write; fields already written
    // are not taken back.
    return pStream->Write(&wVersion, 2, 1) && pStream->Write(&dwLength, 4, 1) &&
           (dwLength == 0 || pStream->Write(pszName, 1, dwLength));
}
