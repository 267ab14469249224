// datatool strings dump/build and font charset, run as a process on files written by the test itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Utf.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;

namespace
{
// A string table written straight from the file layout: unit size, N, offset size, M, text, offsets.
std::string RawTable(const std::vector<uint16_t>& text, const std::vector<uint16_t>& offsets)
{
    std::string s;
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    s += '\2';
    u32(static_cast<uint32_t>(text.size()));
    s += '\2';
    u32(static_cast<uint32_t>(offsets.size()));
    for (uint16_t u : text)
        u16(u);
    for (uint16_t o : offsets)
        u16(o);
    return s;
}

std::vector<uint16_t> Units(const std::u16string& s)
{
    return std::vector<uint16_t>(s.begin(), s.end());
}

class DatatoolStringsTest : public CDatatoolTest
{
protected:
    // A symbol table of 257 units: index i is the character i, except a few Latin-1 places given to others.
    std::string WriteSymbols()
    {
        std::vector<uint16_t> symbols(257);
        for (uint16_t i = 0; i < 256; ++i)
            symbols[i] = i;
        symbols[0] = u' ';
        symbols[1] = u' ';      // a space before its own place, as the built-in table has
        symbols[0x80] = 0x0153; // oe ligature
        symbols[0x81] = 0x20AC; // euro sign
        symbols[256] = 0;
        WriteAll(P("symbols.raw"), RawTable(symbols, {0}));
        return P("symbols.raw");
    }
};

TEST_F(DatatoolStringsTest, DumpReadsTablesWrittenFromTheLayout)
{
    // Entries out of text order, one shared, a line feed, a control unit and characters beyond ASCII.
    const std::u16string text = std::u16string(u"first\0sec\nond\0\u00E9t\u00E9 \u0153\0bell\u0007\0", 26);
    WriteAll(P("t.raw"), RawTable(Units(text), {14, 0, 6, 0, 20}));
    SRun run = Run({"strings", "dump", P("t.raw")});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, "0\t\xC3\xA9t\xC3\xA9 \xC5\x93\n1\tfirst\n2\tsec\nond\n3\tfirst\n4\tbell\\u0007\n");

    // N or M of 0: an empty table, nothing follows.
    WriteAll(P("empty.raw"), RawTable({}, {}));
    run = Run({"strings", "dump", P("empty.raw")});
    EXPECT_EQ(run.iStatus, 0);
    EXPECT_EQ(run.strOut, "");

    // Tables that do not hold together are refused with one line.
    const struct
    {
        const char* pszWhat;
        std::string strData;
    } bad[] = {
        {"offset outside the text", RawTable(Units(std::u16string(u"ab\0", 3)), {0, 3})},
        {"last string without its end", RawTable(Units(u"abc"), {0})},
        {"cut short", RawTable(Units(std::u16string(u"ab\0", 3)), {0}).substr(0, 14)},
        {"unit size 1", "\1" + RawTable(Units(std::u16string(u"ab\0", 3)), {0}).substr(1)},
    };
    for (const auto& c : bad)
    {
        WriteAll(P("bad.raw"), c.strData);
        run = Run({"strings", "dump", P("bad.raw")});
        EXPECT_EQ(run.iStatus, 1) << c.pszWhat;
        EXPECT_EQ(run.strOut, "") << c.pszWhat;
        EXPECT_NE(run.strErr.find("datatool: "), std::string::npos) << c.pszWhat;
    }
}

TEST_F(DatatoolStringsTest, DumpDecodesThroughASymbolTable)
{
    const std::string symbols = WriteSymbols();
    WriteAll(P("t.raw"), RawTable({72, 105, 32, 0x80, 10, 0x81, 0, 0}, {0, 6}));
    SRun run = Run({"strings", "dump", P("t.raw"), "--symbols", symbols});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, "0\tHi \xC5\x93\n\xE2\x82\xAC\n1\t\n");
    // A unit of 257 or more is no symbol index.
    WriteAll(P("t.raw"), RawTable({72, 257, 0}, {0}));
    EXPECT_EQ(Run({"strings", "dump", P("t.raw"), "--symbols", symbols}).iStatus, 1);
    // A symbols file of 256 units is refused.
    WriteAll(P("s256.raw"), RawTable(std::vector<uint16_t>(256, 65), {0}));
    EXPECT_EQ(Run({"strings", "dump", P("t.raw"), "--symbols", P("s256.raw")}).iStatus, 1);
}

TEST_F(DatatoolStringsTest, BuildThenDumpGivesTheTextBack)
{
    const std::string in = "Hello world\n\n\xC3\x89t\xC3\xA9 \xC5\x93uvre \xE2\x82\xAC\nTwo\\nlines\n";
    WriteAll(P("in.txt"), in);
    SRun run = Run({"strings", "build", P("in.txt"), P("_strings.fr.utf8.ucs2.raw")});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    const std::u16string expectText =
        std::u16string(u"Hello world\0\0\u00C9t\u00E9 \u0153uvre \u20AC\0Two\nlines\0", 35);
    EXPECT_EQ(ReadAll(P("_strings.fr.utf8.ucs2.raw")), RawTable(Units(expectText), {0, 12, 13, 25}));
    const std::string dumped = "0\tHello world\n1\t\n2\t\xC3\x89t\xC3\xA9 \xC5\x93uvre \xE2\x82\xAC\n3\tTwo\nlines\n";
    EXPECT_EQ(Run({"strings", "dump", P("_strings.fr.utf8.ucs2.raw")}).strOut, dumped);

    // With a symbol table every character is stored as its symbol index.
    const std::string symbols = WriteSymbols();
    run = Run({"strings", "build", P("in.txt"), P("indexed.raw"), "--symbols", symbols});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    const std::string raw = ReadAll(P("indexed.raw"));
    // The e acute is itself, the ligature index 0x80, the euro sign index 0x81.
    ASSERT_EQ(raw.size(), 10u + 2 * 35 + 2 * 4);
    EXPECT_EQ(static_cast<unsigned char>(raw[10 + 2 * 5]), 32) << "the space keeps its own index";
    EXPECT_EQ(static_cast<unsigned char>(raw[10 + 2 * 15]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(raw[10 + 2 * 17]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(raw[10 + 2 * 23]), 0x81);
    EXPECT_EQ(Run({"strings", "dump", P("indexed.raw"), "--symbols", symbols}).strOut, dumped);

    // A character the table lacks is an error.
    WriteAll(P("in2.txt"), "caf\xC3\xA9 \xE2\x80\x94\n");
    run = Run({"strings", "build", P("in2.txt"), P("x.raw"), "--symbols", symbols});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_NE(run.strErr.find("U+2014"), std::string::npos) << run.strErr;
    EXPECT_FALSE(fs::exists(P("x.raw")));
}

TEST_F(DatatoolStringsTest, BuildRefusesTablesThatPassTheOffsetRange)
{
    // 3 lines of 20,000 units: 60,003 units alone, too many with a twin of 6,000.
    std::string in;
    for (int i = 0; i < 3; ++i)
        in += std::string(20000, 'a') + "\n";
    WriteAll(P("big.txt"), in);
    WriteAll(P("twin.txt"), std::string(5999, 'b') + "\n");
    ASSERT_EQ(Run({"strings", "build", P("twin.txt"), P("_strings.de.commons.utf8.ucs2.raw")}).iStatus, 0);
    EXPECT_EQ(Run({"strings", "build", P("big.txt"), P("_strings.de.utf8.ucs2.raw")}).iStatus, 1);
    EXPECT_EQ(Run({"strings", "build", P("big.txt"), P("_strings.it.utf8.ucs2.raw")}).iStatus, 0);
    WriteAll(P("huge.txt"), std::string(65535, 'c') + "\n");
    EXPECT_EQ(Run({"strings", "build", P("huge.txt"), P("huge.raw")}).iStatus, 1);
    // Bad UTF-8 is refused.
    WriteAll(P("bad.txt"), "ab\xC3(\n");
    EXPECT_EQ(Run({"strings", "build", P("bad.txt"), P("bad.raw")}).iStatus, 1);
}

uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

float F32(const std::string& s, size_t at)
{
    float f;
    std::memcpy(&f, s.data() + at, 4);
    return f;
}

TEST_F(DatatoolStringsTest, FontCharsetRendersTheLatinPages)
{
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(ttf));
    SRun run = Run({"font", "charset", ttf, "24", P("main.charset"), P("charset")});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    const std::string c = ReadAll(P("main.charset"));
    // version 6, 2 pages, 2 pictures, two page records of 12 bytes with no remaps, glyphs, info records.
    ASSERT_EQ(c.size(), 2u + 8 + 2 * 12 + 2 * 4096 + 2 * 12);
    EXPECT_EQ(c[0], 6);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(U32(c, 2), 2u);
    EXPECT_EQ(U32(c, 6), 2u);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ(U32(c, 10 + 12 * k), 1u); // Latin
        EXPECT_EQ(U32(c, 18 + 12 * k), 0u); // no remap codes
    }
    const size_t glyphs = 34, info = glyphs + 2 * 4096;
    auto glyph = [&](int code, int field) { return F32(c, glyphs + 16 * code + 4 * field); };
    for (int code : {0, 10, 13, 31, 0x7F, 0x9F})
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(glyph(code, f), 0.0f) << code;
    for (int code : {32, int('A'), int('g'), 0xE9, 0x153})
    {
        EXPECT_GT(glyph(code, 2), glyph(code, 0)) << code;
        EXPECT_GT(glyph(code, 3), glyph(code, 1)) << code;
    }
    EXPECT_FLOAT_EQ(glyph(32, 0), 10.0f / 1024); // the first cell starts after the margin
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ(static_cast<unsigned char>(c[info + 12 * k]), 24);
        EXPECT_EQ(F32(c, info + 12 * k + 4), 1024.0f);
        const float fHeight = F32(c, info + 12 * k + 8);
        SSharedInfos infos{};
        C3DTextureRaw picture(&infos);
        const std::string name = P("charset") + "." + std::to_string(k) + ".png";
        ASSERT_GE(picture.DecodeFromFile(Utf8ToUtf16(name).c_str()), 0) << name;
        EXPECT_EQ(picture.m_byDepth, 32);
        EXPECT_EQ(picture.m_wWidth, 1024);
        EXPECT_EQ(picture.m_wHeight, fHeight);
        EXPECT_EQ(picture.m_wHeight & (picture.m_wHeight - 1), 0);
        // White everywhere, coverage only as alpha; the margin is clear.
        const uint8_t* p = picture.m_pPixels;
        bool bWhite = true, bCovered = false;
        for (size_t i = 0; i < size_t(1024) * picture.m_wHeight; ++i)
        {
            bWhite = bWhite && p[4 * i] == 255 && p[4 * i + 1] == 255 && p[4 * i + 2] == 255;
            bCovered = bCovered || p[4 * i + 3] > 128;
        }
        EXPECT_TRUE(bWhite);
        EXPECT_TRUE(bCovered);
        // Rows are bottom-up in memory: the last row is the picture's top margin.
        const uint8_t* pTop = p + size_t(4) * 1024 * (picture.m_wHeight - 1);
        for (int x = 0; x < 1024; ++x)
            EXPECT_EQ(pTop[4 * x + 3], 0);
        picture.Release();
    }
    EXPECT_EQ(Run({"font", "charset", ttf, "0", P("x.charset"), P("x")}).iStatus, 1);
    EXPECT_EQ(Run({"font", "charset", P("main.charset"), "24", P("x.charset"), P("x")}).iStatus, 1);
}
TEST_F(DatatoolStringsTest, FontGlyphAndViewText)
{
    const std::string ttf = P("face.ttf");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ttf);
    SRun run = Run({"font", "glyph", ttf, "20", "2"});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    bool bGlyph = false, bPng = false;
    for (const auto& e : fs::directory_iterator(m_dir))
    {
        const std::string name = e.path().filename().string();
        bGlyph = bGlyph || (name.rfind("face.ttf.1024x", 0) == 0 && name.size() > 11 &&
                            name.compare(name.size() - 11, 11, ".20.2.glyph") == 0);
        bPng = bPng || (name.rfind("face.ttf.1024x", 0) == 0 && name.compare(name.size() - 9, 9, ".20.2.png") == 0);
    }
    EXPECT_TRUE(bGlyph);
    EXPECT_TRUE(bPng);

    // The text drawn with the charset font lands centred on the screen.
    ASSERT_EQ(Run({"font", "charset", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "32", P("v.charset"), P("v")})
                  .iStatus,
              0);
    run = Run({"view", "--text", "HELLO", "--font", P("v.charset"), "--shot", P("shot.png")});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    SSharedInfos infos{};
    C3DTextureRaw shot(&infos);
    ASSERT_GE(shot.DecodeFromFile(Utf8ToUtf16(P("shot.png")).c_str()), 0);
    ASSERT_EQ(shot.m_wWidth, 1024);
    int x0 = 1024, x1 = -1, y0 = 768, y1 = -1;
    for (int y = 0; y < shot.m_wHeight; ++y)
        for (int x = 0; x < shot.m_wWidth; ++x)
        {
            const uint8_t* px = shot.m_pPixels + (static_cast<size_t>(y) * shot.m_wWidth + x) * (shot.m_byDepth / 8);
            if (px[0] > 128)
            {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    ASSERT_GE(x1, 0);
    EXPECT_NEAR((x0 + x1) / 2.0, 512.0, 12.0);
    EXPECT_NEAR((y0 + y1) / 2.0, 384.0, 24.0);
    EXPECT_GT(x1 - x0, 40);
    shot.Release();
    EXPECT_NE(Run({"view", "--text", "x", "--font", P("missing.charset")}).iStatus, 0);
}
} // namespace
