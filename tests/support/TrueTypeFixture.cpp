// The TrueType writer of the tests: big-endian tables, long glyph offsets, one cmap segment per character.
#include "support/TrueTypeFixture.h"

#include <algorithm>
#include <climits>

namespace fixtures
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Writes a small TrueType font in memory from contours and advances. Each glyph is appended to the
// outline table while its offset, advance and the running maxima are collected; the header tables
// are then built from those totals. The finished tables are padded, summed and listed in a
// directory, and their data follows in the same order. All numbers go through the big-endian Put
// helpers.
struct STable
{
    const char* pszTag;
    Bytes data;
};

// Keeps the low 16 bits, high byte first, so a negative value comes out in two's complement: -2
// gives FF FE.
void Put16(Bytes* p, int v)
{
    p->push_back(uint8_t(v >> 8));
    p->push_back(uint8_t(v));
}

void Put32(Bytes* p, uint32_t v)
{
    Put16(p, int(v >> 16));
    Put16(p, int(v & 0xFFFF));
}

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A simple glyph of on-curve points with 16-bit coordinate deltas, padded to 4 bytes; none for no contour.
Bytes Glyph(const STrueTypeGlyph& glyph, int* pnPoints)
{
    Bytes g;
    *pnPoints = 0;
    if (glyph.contours.empty())
        return g;
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (const auto& c : glyph.contours)
        for (auto [x, y] : c)
        {
            xMin = std::min(xMin, x), yMin = std::min(yMin, y), xMax = std::max(xMax, x), yMax = std::max(yMax, y);
            ++*pnPoints;
        }
    Put16(&g, int(glyph.contours.size()));
    for (int v : {xMin, yMin, xMax, yMax})
        Put16(&g, v);
    // Each contour is stored as the index of its last point, hence the start at -1: two contours
    // of 4 points give 3 and 7.
    int nEnd = -1;
    for (const auto& c : glyph.contours)
        Put16(&g, nEnd += int(c.size()));
    Put16(&g, 0);                            // no instructions
    g.insert(g.end(), size_t(*pnPoints), 1); // every point on the curve, both coordinates as 16-bit deltas
    // All x deltas come before all y deltas. The last value carries over from contour to contour:
    // the inner contour of the small font's O starts at x 200 after 650, so -450 is written.
    for (int k = 0; k < 2; ++k)
    {
        int last = 0;
        for (const auto& c : glyph.contours)
            for (auto [x, y] : c)
            {
                const int v = k == 0 ? x : y;
                Put16(&g, v - last);
                last = v;
            }
    }
    // Keeps the next glyph's offset a multiple of 4.
    while (g.size() % 4)
        g.push_back(0);
    return g;
}

Bytes CharacterMap(const std::vector<STrueTypeGlyph>& glyphs)
{
    std::vector<std::pair<int, int>> map;
    // A glyph with code 0 stays out of the map and can be reached by index only.
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].cCode)
            map.emplace_back(glyphs[i].cCode, int(i));
    // Readers search the segments by end code, so they must ascend.
    std::sort(map.begin(), map.end());
    // The extra segment is the closing one for 0xFFFF that the format requires.
    const int nSegments = int(map.size()) + 1;
    // Finds the largest power of two not above the segment count. 4 segments give 4 and selector
    // 2, written below as search range 8, selector 2 and shift 0.
    int nRange = 1, nSelector = 0;
    while (nRange * 2 <= nSegments)
        nRange *= 2, ++nSelector;
    Bytes sub;
    // The length is 14 bytes of header, 2 of padding and four 2-byte arrays: 48 for 4 segments.
    for (int v : {4, 16 + 8 * nSegments, 0, 2 * nSegments, 2 * nRange, nSelector, 2 * nSegments - 2 * nRange})
        Put16(&sub, v);
    for (auto [c, g] : map)
        Put16(&sub, c);
    Put16(&sub, 0xFFFF);
    Put16(&sub, 0);
    for (auto [c, g] : map)
        Put16(&sub, c);
    Put16(&sub, 0xFFFF);
    // The glyph is the code plus this delta modulo 65536: code 65 for glyph 2 gives -63, stored as
    // 0xFFC1.
    for (auto [c, g] : map)
        Put16(&sub, (g - c) & 0xFFFF);
    // Wraps 0xFFFF round to glyph 0.
    Put16(&sub, 1);
    for (int i = 0; i < nSegments; ++i)
        Put16(&sub, 0);
    Bytes cmap;
    for (int v : {0, 1, 3, 1})
        Put16(&cmap, v);
    Put32(&cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    return cmap;
}
} // namespace

std::vector<uint8_t> WriteTrueType(const std::vector<STrueTypeGlyph>& glyphs, int iXMin, int iYMin, int iXMax,
                                   int iYMax)
{
    const int nGlyphs = int(glyphs.size());
    Bytes glyf, loca, hmtx;
    int nMaxPoints = 0, nMaxContours = 0, nAdvanceMax = 0;
    for (const STrueTypeGlyph& glyph : glyphs)
    {
        int nPoints = 0;
        // Taken before the outline is appended. An empty glyph adds no bytes, so its offset equals
        // the next one, which marks it as having no outline.
        Put32(&loca, uint32_t(glyf.size()));
        const Bytes g = Glyph(glyph, &nPoints);
        glyf.insert(glyf.end(), g.begin(), g.end());
        Put16(&hmtx, glyph.iAdvance);
        Put16(&hmtx, 0);
        nMaxPoints = std::max(nMaxPoints, nPoints);
        nMaxContours = std::max(nMaxContours, int(glyph.contours.size()));
        nAdvanceMax = std::max(nAdvanceMax, glyph.iAdvance);
    }
    // One entry more than there are glyphs, since a glyph's length is the distance to the next
    // offset.
    Put32(&loca, uint32_t(glyf.size()));

    Bytes head;
    for (uint32_t v : {0x00010000u, 0x00010000u, 0u, 0x5F0F3CF5u})
        Put32(&head, v);
    Put16(&head, 0x000B);
    Put16(&head, 1000);
    for (int i = 0; i < 4; ++i)
        Put32(&head, 0); // created, modified
    // Box, style, smallest size, direction, long offsets, glyph format.
    for (int v : {iXMin, iYMin, iXMax, iYMax, 0, 8, 2, 1, 0})
        Put16(&head, v);

    Bytes hhea;
    Put32(&hhea, 0x00010000);
    // The closing count says that every glyph has its own advance entry, as written to hmtx above.
    for (int v : {iYMax, iYMin, 0, nAdvanceMax, 0, 0, iXMax, 1, 0, 0, 0, 0, 0, 0, 0, nGlyphs})
        Put16(&hhea, v);

    Bytes maxp;
    Put32(&maxp, 0x00010000);
    for (int v : {nGlyphs, nMaxPoints, nMaxContours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})
        Put16(&maxp, v);

    // The directory must be sorted by tag, so a new table has to go in its alphabetical place.
    std::vector<STable> tables = {{"cmap", CharacterMap(glyphs)},
                                  {"glyf", glyf},
                                  {"head", head},
                                  {"hhea", hhea},
                                  {"hmtx", hmtx},
                                  {"loca", loca},
                                  {"maxp", maxp}};
    Bytes font;
    Put32(&font, 0x00010000);
    Put16(&font, int(tables.size()));
    // 4 is the largest power of two within 7, and 4 * 16 = 64. An eighth table would need 128 and
    // 3.
    Put16(&font, 64); // search range, selector and shift for 7 tables
    Put16(&font, 2);
    Put16(&font, int(tables.size()) * 16 - 64);
    // The data starts after the 12-byte header and the 16-byte records: at 124 for 7 tables.
    uint32_t nOffset = uint32_t(12 + 16 * tables.size());
    for (STable& t : tables)
    {
        // The sum below reads whole 4-byte words and would run past the end of an unpadded table.
        while (t.data.size() % 4)
            t.data.push_back(0);
        uint32_t nSum = 0;
        for (size_t i = 0; i < t.data.size(); i += 4)
            nSum += Load32(t.data.data() + i);
        font.insert(font.end(), t.pszTag, t.pszTag + 4);
        Put32(&font, nSum);
        Put32(&font, nOffset);
        Put32(&font, uint32_t(t.data.size()));
        nOffset += uint32_t(t.data.size());
    }
    for (const STable& t : tables)
        font.insert(font.end(), t.data.begin(), t.data.end());
    return font;
}

// Glyph 0 is an unmapped box and the space has an advance but no outline. The O's inner contour
// runs the opposite way to its outer one, so that a non-zero fill leaves a hole.
std::vector<uint8_t> WriteSmallTrueType()
{
    return WriteTrueType(
        {{0, 500, {{{50, 0}, {50, 700}, {450, 700}, {450, 0}}}},
         {u' ', 300, {}},
         {u'A', 600, {{{0, 0}, {300, 700}, {600, 0}}}},
         {u'O', 700, {{{50, 0}, {50, 700}, {650, 700}, {650, 0}}, {{200, 150}, {500, 150}, {500, 550}, {200, 550}}}}},
        0, 0, 700, 700);
}
} // namespace fixtures
