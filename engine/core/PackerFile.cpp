// The pack-entry finder and the pack handle's open and close.
#include "engine/core/PackerFile.h"

#include "engine/core/Fields.h"
#include "engine/core/PackFormat.h"
#include "engine/core/Result.h"
#include "engine/core/Text.h"
#include "platform/win32/Win32.h"

namespace
{
BYTE FoldCase(BYTE c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 'a' + 'A') : c;
}
} // namespace

HRESULT FindPackerEntry(const WCHAR* pszName, SPackerFile* pPacker)
{
    if (!pszName || !pPacker || !pPacker->pFile)
        return RESULT_FAILED;
    FILE* pFile = pPacker->pFile;
    // The asked name, narrowed to the low byte of each unit; no entry name is longer than the limit.
    const size_t n = GetWideStringLength(pszName);
    if (n == 0 || n > PACK_MAX_NAME)
        return RESULT_FAILED;
    BYTE asked[PACK_MAX_NAME];
    for (size_t i = 0; i < n; ++i)
        asked[i] = FoldCase(static_cast<BYTE>(pszName[i] & 0xFF));

    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return RESULT_FAILED;
    const int64_t iFileEnd = std::ftell(pFile);
    int64_t iPos = pPacker->dwBaseOffset;
    if (iFileEnd < 0 || std::fseek(pFile, static_cast<long>(iPos), SEEK_SET) != 0)
        return RESULT_FAILED;
    for (;;)
    {
        BYTE header[PACK_RECORD_HEADER];
        if (std::fread(header, 1, sizeof(header), pFile) != sizeof(header))
            return RESULT_FAILED;
        const DWORD dwData = LoadU32(header);
        const DWORD dwNameLen = LoadU32(header + 4);
        if (dwNameLen > PACK_MAX_NAME)
            return RESULT_FAILED;
        BYTE name[PACK_MAX_NAME];
        if (dwNameLen && std::fread(name, 1, dwNameLen, pFile) != dwNameLen)
            return RESULT_FAILED;
        const int64_t iData = iPos + PACK_RECORD_HEADER + dwNameLen;
        // A record whose data runs past the end of the file is cut short.
        if (static_cast<int64_t>(dwData) > iFileEnd - iData)
            return RESULT_FAILED;
        bool bMatch = dwNameLen >= n;
        for (size_t i = 0; bMatch && i < n; ++i)
            bMatch = FoldCase(static_cast<BYTE>(name[i] ^ PACK_NAME_KEY[i % 4])) == asked[i];
        if (bMatch)
        {
            pPacker->dwEntrySize = dwData;
            CopyString(pPacker->szEntryName, MAX_PATH, pszName);
            pPacker->iEntryOffset = iData;
            return RESULT_OK;
        }
        if (std::fseek(pFile, static_cast<long>(dwData), SEEK_CUR) != 0)
            return RESULT_FAILED;
        iPos = iData + dwData;
    }
}

HRESULT OpenPackerFile(SPackerFile* pPacker, const WCHAR* pszPath, DWORD dwBaseOffset)
{
    if (!pPacker)
        return RESULT_FAILED;
    pPacker->pFile = pszPath ? _wfopen(pszPath, u"rb") : nullptr;
    CopyString(pPacker->szPath, MAX_PATH, pszPath);
    pPacker->dwBaseOffset = dwBaseOffset;
    return pPacker->pFile ? RESULT_OK : RESULT_FAILED;
}

void ClosePackerFile(SPackerFile* pPacker)
{
    if (pPacker && pPacker->pFile)
    {
        std::fclose(pPacker->pFile);
        pPacker->pFile = nullptr;
    }
}

DWORD GetPackerBytesLeft(const SPackerFile* pPacker)
{
    if (!pPacker || !pPacker->pFile)
        return 0;
    const int64_t iNow = std::ftell(pPacker->pFile);
    const int64_t iEnd = pPacker->iEntryOffset + pPacker->dwEntrySize;
    if (iNow < pPacker->iEntryOffset || iNow > iEnd)
        return 0;
    return static_cast<DWORD>(iEnd - iNow);
}
