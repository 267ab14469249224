// What a level of the demo data loads when it is entered, read straight from the main pack: its models and the
// pictures they name, with their decoded sizes. The benchmarks' floors and their choice of the largest level.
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

struct SDecodedPicture
{
    uint32_t dwWidth = 0, dwHeight = 0;
    std::vector<uint8_t> rgba; // rows top first
};
// Decodes a PNG file's bytes with libpng alone, to 8-bit RGBA.
bool DecodePng(const std::vector<uint8_t>& data, SDecodedPicture* pPicture);

// Level files of the demo pack ("_raw.full.Win32/" entries), as the level's entry loads them.
struct SLevelFiles
{
    int iLevel = -1;
    std::vector<std::string> vModels;   // the scene, collision and silhouette models the level has
    std::vector<std::string> vPictures; // the distinct pictures those models name
    uint64_t qwPictureBytes = 0;        // the pictures decoded to RGBA
    uint64_t qwModelBytes = 0;          // the models' vertex and index arrays as read
};
// Every level of the pack, in level order (level N exists while "_level_N.obj.3dx" does).
bool ReadLevelFiles(const CPackIndex& pack, std::vector<SLevelFiles>* pLevels, std::string* pstrError);
// The level whose decoded pictures and models are the largest.
const SLevelFiles* LargestLevel(const std::vector<SLevelFiles>& levels);

// The main pack of this build's demo data folder.
std::string DemoPackPath();
