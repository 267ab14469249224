// Independent writers of picture files for the decoder tests: PNG and JPEG through the libraries, TGA by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures
{
struct SPngSpec
{
    uint32_t dwWidth, dwHeight;
    int iColorType; // PNG_COLOR_TYPE_*
    int iBitDepth;  // 1, 2, 4, 8 or 16
    bool bInterlace;
    std::vector<uint8_t> rows;    // packed rows as stored, top row first (16-bit samples big-endian)
    std::vector<uint8_t> palette; // R, G, B per entry
    std::vector<uint8_t> trns;    // palette alphas, or a grey/RGB key as 16-bit big-endian values
};
std::vector<uint8_t> WritePng(const SPngSpec& spec);

// Pixels top row first, components 1 (grey) or 3 (RGB).
std::vector<uint8_t> WriteJpeg(uint32_t dwWidth, uint32_t dwHeight, int iComponents, const std::vector<uint8_t>& pixels,
                               bool bProgressive, int iQuality = 95);

struct STgaSpec
{
    uint16_t wWidth, wHeight;
    uint8_t byDepth; // 24 or 32
    bool bRle;
    uint16_t wOriginX, wOriginY;
    std::vector<uint8_t> pixels; // B, G, R (, A), in file order (bottom row first)
};
std::vector<uint8_t> WriteTga(const STgaSpec& spec);

// Writes bytes to a file; true when all were written.
bool WriteFileBytes(const char* pszPath, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFileBytes(const char* pszPath);
} // namespace fixtures
