// A writer of small TrueType faces for the font tests and the fuzz seeds (the project reads TrueType files and has
// no other writer of them).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace fixtures
{
// A glyph: the character it stands for (0 for none), its advance and its closed polygons of on-curve points, in font
// units.
struct STrueTypeGlyph
{
    char16_t cCode;
    int iAdvance;
    std::vector<std::vector<std::pair<int, int>>> contours;
};

// A face of 1,000 units per EM with the tables FreeType needs for a scalable face with horizontal metrics (cmap
// format 4, glyf, head, hhea, hmtx, loca, maxp); glyph 0 is the first one given (.notdef). The head table's bounding
// box is the one given, as a face's data may say anything.
std::vector<uint8_t> WriteTrueType(const std::vector<STrueTypeGlyph>& glyphs, int iXMin, int iYMin, int iXMax,
                                   int iYMax);
// Four glyphs in a box of 0 to 700: .notdef, the space, 'A' (a triangle) and 'O' (a square with a square hole).
std::vector<uint8_t> WriteSmallTrueType();
} // namespace fixtures
