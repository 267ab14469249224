// The entries of a pack file, read straight from the file by the benchmarks and their floors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The entries of a pack file: where each one's data lies.
class CPackIndex
{
public:
    // Reads every record of the pack; false when the file cannot be read or a record is cut short.
    bool Open(const std::string& strPath);
    bool Has(const std::string& strName) const { return m_entries.count(strName) != 0; }
    // The entry's bytes, read from the file (false when it is not in the pack or cannot be read).
    bool Read(const std::string& strName, std::vector<uint8_t>* pData) const;

private:
    struct SEntry
    {
        uint64_t qwOffset;
        uint32_t dwSize;
    };
    std::string m_strPath;
    std::map<std::string, SEntry> m_entries;
};
