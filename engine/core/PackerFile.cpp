// The pack-entry finder (over an index of each open pack's records) and the pack handle's open and close.
#include "engine/core/PackerFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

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

namespace
{
// One record of a pack: its name as stored once unscrambled and folded, where its data starts, its size.
struct SPackRecord
{
    std::string strName;
    int64_t iData;
    DWORD dwSize;
};

// The records of one open pack, from its base to its end or to the first damaged record (which ends every
// search), read once; a pack's file is told from another by its handle and what the file system says of it.
struct SPackIndex
{
    FILE* pFile;
    DWORD dwBaseOffset;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    std::vector<SPackRecord> records;
};

std::mutex g_indexLock;
std::vector<SPackIndex> g_indexes; // one per open pack

bool SameFile(const SPackIndex& index, FILE* pFile, DWORD dwBaseOffset, const struct stat& info)
{
    return index.pFile == pFile && index.dwBaseOffset == dwBaseOffset && index.device == info.st_dev &&
           index.inode == info.st_ino && index.size == info.st_size && index.modified.tv_sec == info.st_mtim.tv_sec &&
           index.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Reads the records from the base on; false when the file cannot be positioned.
bool ReadRecords(FILE* pFile, DWORD dwBaseOffset, std::vector<SPackRecord>* pRecords)
{
    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return false;
    const int64_t iFileEnd = std::ftell(pFile);
    int64_t iPos = dwBaseOffset;
    if (iFileEnd < 0 || std::fseek(pFile, static_cast<long>(iPos), SEEK_SET) != 0)
        return false;
    for (;;)
    {
        BYTE header[PACK_RECORD_HEADER];
        if (std::fread(header, 1, sizeof(header), pFile) != sizeof(header))
            return true;
        const DWORD dwData = LoadU32(header);
        const DWORD dwNameLen = LoadU32(header + 4);
        if (dwNameLen > PACK_MAX_NAME)
            return true;
        BYTE name[PACK_MAX_NAME];
        if (dwNameLen && std::fread(name, 1, dwNameLen, pFile) != dwNameLen)
            return true;
        const int64_t iData = iPos + PACK_RECORD_HEADER + dwNameLen;
        // A record whose data runs past the end of the file is cut short.
        if (static_cast<int64_t>(dwData) > iFileEnd - iData)
            return true;
        SPackRecord record{std::string(dwNameLen, '\0'), iData, dwData};
        for (size_t i = 0; i < dwNameLen; ++i)
            record.strName[i] = static_cast<char>(FoldCase(static_cast<BYTE>(name[i] ^ PACK_NAME_KEY[i % 4])));
        pRecords->push_back(std::move(record));
        if (std::fseek(pFile, static_cast<long>(dwData), SEEK_CUR) != 0)
            return true;
        iPos = iData + dwData;
    }
}

// The first of the records whose name begins with the asked (folded) name.
bool FirstMatch(const std::vector<SPackRecord>& records, const std::string& strAsked, SPackRecord* pFound)
{
    for (const SPackRecord& record : records)
        if (record.strName.compare(0, strAsked.size(), strAsked) == 0)
        {
            *pFound = record;
            return true;
        }
    return false;
}

// The first record whose name begins with the asked (folded) name, from the pack's index (read when the pack
// has none yet); false when there is none.
bool FindRecord(FILE* pFile, DWORD dwBaseOffset, const std::string& strAsked, SPackRecord* pFound)
{
    struct stat info;
    if (fstat(fileno(pFile), &info) != 0)
    {
        // A stream with no file under it (a pack in memory) has nothing that tells its contents apart from what
        // another stream once held at that handle: its records are read anew at each look-up.
        std::vector<SPackRecord> records;
        return ReadRecords(pFile, dwBaseOffset, &records) && FirstMatch(records, strAsked, pFound);
    }
    std::lock_guard<std::mutex> lock(g_indexLock);
    auto it = std::find_if(g_indexes.begin(), g_indexes.end(),
                           [&](const SPackIndex& index) { return SameFile(index, pFile, dwBaseOffset, info); });
    if (it == g_indexes.end())
    {
        SPackIndex index{pFile, dwBaseOffset, info.st_dev, info.st_ino, info.st_size, info.st_mtim, {}};
        if (!ReadRecords(pFile, dwBaseOffset, &index.records))
            return false;
        // A handle closed behind the finder's back leaves its index; another pack on that handle replaces it.
        g_indexes.erase(std::remove_if(g_indexes.begin(), g_indexes.end(),
                                       [&](const SPackIndex& old) { return old.pFile == pFile; }),
                        g_indexes.end());
        g_indexes.push_back(std::move(index));
        it = g_indexes.end() - 1;
    }
    return FirstMatch(it->records, strAsked, pFound);
}

void ForgetIndex(FILE* pFile)
{
    std::lock_guard<std::mutex> lock(g_indexLock);
    g_indexes.erase(std::remove_if(g_indexes.begin(), g_indexes.end(),
                                   [&](const SPackIndex& index) { return index.pFile == pFile; }),
                    g_indexes.end());
}
} // namespace

HRESULT FindPackerEntry(const WCHAR* pszName, SPackerFile* pPacker)
{
    if (!pszName || !pPacker || !pPacker->pFile)
        return RESULT_FAILED;
    // The asked name, narrowed to the low byte of each unit; no entry name is longer than the limit.
    const size_t n = GetWideStringLength(pszName);
    if (n == 0 || n > PACK_MAX_NAME)
        return RESULT_FAILED;
    std::string strAsked(n, '\0');
    for (size_t i = 0; i < n; ++i)
        strAsked[i] = static_cast<char>(FoldCase(static_cast<BYTE>(pszName[i] & 0xFF)));
    SPackRecord found;
    if (!FindRecord(pPacker->pFile, pPacker->dwBaseOffset, strAsked, &found) ||
        std::fseek(pPacker->pFile, static_cast<long>(found.iData), SEEK_SET) != 0)
        return RESULT_FAILED;
    pPacker->dwEntrySize = found.dwSize;
    CopyString(pPacker->szEntryName, MAX_PATH, pszName);
    pPacker->iEntryOffset = found.iData;
    return RESULT_OK;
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
        ForgetIndex(pPacker->pFile);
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
