// CPackIndex: the records of a pack file, read without the engine.
#include "support/PackIndex.h"

#include <cstdio>

#include "engine/core/PackFormat.h"

// Walks a pack file once and remembers where each entry's data lies, so that one entry can later
// be read without scanning the pack again. Open steps from record to record, taking the header and
// name and seeking over the data, and fills the map; Read looks a name up there and fetches just
// that entry's bytes through a file handle of its own. Open therefore has to come before Read, and
// the pack must stay unchanged between the two.
bool CPackIndex::Open(const std::string& strPath)
{
    m_strPath = strPath;
    m_entries.clear();
    FILE* f = std::fopen(strPath.c_str(), "rb");
    if (!f)
        return false;
    bool bOk = true;
    uint64_t qwAt = 0;
    for (;;)
    {
        uint8_t header[PACK_RECORD_HEADER];
        const size_t nRead = std::fread(header, 1, sizeof(header), f);
        // Nothing left at a record boundary is the normal end; a partly read header goes on to
        // fail the check below.
        if (nRead == 0)
            break;
        const uint32_t dwSize =
            uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
        const uint32_t dwNameLength =
            uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
        char szName[PACK_MAX_NAME + 1] = {};
        if (nRead != sizeof(header) || dwNameLength > PACK_MAX_NAME ||
            std::fread(szName, 1, dwNameLength, f) != dwNameLength)
        {
            bOk = false;
            break;
        }
        // The name is XORed with a four-byte key that repeats, so byte 5 uses key byte 1.
        for (uint32_t i = 0; i < dwNameLength; ++i)
            szName[i] = char(uint8_t(szName[i]) ^ PACK_NAME_KEY[i % 4]);
        qwAt += sizeof(header) + dwNameLength;
        // A name that occurs twice keeps the position of its last record.
        m_entries[std::string(szName, dwNameLength)] = {qwAt, dwSize};
        qwAt += dwSize;
        if (std::fseek(f, long(qwAt), SEEK_SET) != 0)
        {
            bOk = false;
            break;
        }
    }
    std::fclose(f);
    return bOk && !m_entries.empty();
}

bool CPackIndex::Read(const std::string& strName, std::vector<uint8_t>* pData) const
{
    auto it = m_entries.find(strName);
    if (it == m_entries.end())
        return false;
    FILE* f = std::fopen(m_strPath.c_str(), "rb");
    if (!f)
        return false;
    pData->resize(it->second.dwSize);
    const bool bOk = std::fseek(f, long(it->second.qwOffset), SEEK_SET) == 0 &&
                     std::fread(pData->data(), 1, pData->size(), f) == pData->size();
    std::fclose(f);
    return bOk;
}
