// Pictures of the pack decoded with libpng alone, for the benchmarks' floors.
#pragma once

#include <cstdint>
#include <vector>

struct SDecodedPicture
{
    uint32_t dwWidth = 0, dwHeight = 0, dwChannels = 0;
    std::vector<uint8_t> pixels;
};

enum EPictureLayout
{
    PICTURE_RGBA_TOP_FIRST,   // every picture as 8-bit RGBA, rows top first
    PICTURE_AS_PROGRAM_KEEPS, // the program's channels (grey, grey + alpha, RGB, RGBA), rows bottom first
};

// Decodes a PNG file's bytes; false when libpng rejects them.
bool DecodePng(const std::vector<uint8_t>& data, SDecodedPicture* pPicture,
               EPictureLayout eLayout = PICTURE_RGBA_TOP_FIRST);
