// Font sources: the TrueType atlas of a Debian DejaVu face, the ".glyph" and ".png" round trip, bitmap grids.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <png.h>

#include "engine/core/ParamStatic.h"
#include "engine/core/World.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/services/QuarnelFont.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"
#include "support/TrueTypeFixture.h"

namespace fs = std::filesystem;

namespace
{
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Absent(const SGlyphRect& g)
{
    return g.fLeft == 0 && g.fTop == 0 && g.fRight == 0 && g.fBottom == 0;
}

class FontSourcesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pWorld = new CWorld;
        m_pWorld->m_p3DEngine = r.m_pEngine;
        r.m_pSharedInfos->m_pWorld = m_pWorld;
        m_dir = fs::path(testing::TempDir()) /
                (std::string("fontsrc_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        for (CQuarnelFont* p : m_fonts)
        {
            p->Release();
            delete p;
        }
        m_pWorld->m_p3DEngine = nullptr;
        delete m_pWorld;
        fs::remove_all(m_dir);
    }
    CQuarnelFont* MakeFont()
    {
        CQuarnelFont* p = new CQuarnelFont(r.m_pSharedInfos);
        EXPECT_EQ(p->Create(FONT_CREATE_SCREEN, 64), RESULT_OK);
        m_fonts.push_back(p);
        return p;
    }

    SMemoryRenderer r;
    CWorld* m_pWorld = nullptr;
    std::vector<CQuarnelFont*> m_fonts;
    fs::path m_dir;
};

TEST_F(FontSourcesTest, TrueTypeAtlasLayout)
{
    ASSERT_TRUE(fs::exists(kDejaVu));
    CQuarnelFont* pFont = MakeFont();
    ASSERT_EQ(pFont->LoadFontTTFFromFile(Utf8ToUtf16(kDejaVu).c_str(), 30, 3), RESULT_OK);
    EXPECT_EQ(pFont->m_pInfo->byReferenceSize, 30);
    EXPECT_EQ(pFont->m_pInfo->fTextureWidth, 1024.0f);
    const float H = pFont->m_pInfo->fTextureHeight;
    const int iHeight = static_cast<int>(H);
    EXPECT_GE(iHeight, 16);
    EXPECT_EQ(iHeight & (iHeight - 1), 0);
    auto* pTexture = static_cast<C3DTextureMemory*>(pFont->GetPageTexture(0));
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->m_wWidth, 1024);
    EXPECT_EQ(pTexture->m_wHeight, iHeight);
    EXPECT_EQ(pTexture->m_byDepth, 8);
    EXPECT_EQ(pTexture->m_dwFlags, 1u);
    EXPECT_EQ(pTexture->m_dwFilterFlags, 0x52u);
    for (int c = 0; c < 32; ++c)
        EXPECT_TRUE(Absent(pFont->m_pGlyphs[c])) << c;
    // Cells left to right from x = 10, each advance + 10 wide (the rectangle is advance + 3 wide), rows of height
    // T + D + 10 from y = 10; every glyph is T + D high.
    const SGlyphRect* g = pFont->m_pGlyphs;
    EXPECT_FLOAT_EQ(g[32].fLeft * 1024, 10.0f);
    EXPECT_FLOAT_EQ(g[32].fTop * H, 10.0f);
    const float fTD = (g[32].fBottom - g[32].fTop) * H;
    int nRows = 1;
    for (int c = 33; c < 256; ++c)
    {
        EXPECT_NEAR((g[c].fBottom - g[c].fTop) * H, fTD, 1e-3) << c;
        if (g[c].fTop == g[c - 1].fTop)
            EXPECT_NEAR(g[c].fLeft * 1024, g[c - 1].fRight * 1024 + 7, 1e-3) << c;
        else
        {
            ++nRows;
            EXPECT_NEAR(g[c].fLeft * 1024, 10.0f, 1e-3) << c;
            EXPECT_NEAR((g[c].fTop - g[c - 1].fTop) * H, fTD + 10, 1e-3) << c;
            EXPECT_GT(g[c - 1].fRight * 1024 + 7 + (g[c].fRight - g[c].fLeft) * 1024 + 7, 1024.0f - 1e-3) << c;
        }
        EXPECT_LE(g[c].fRight * 1024, 1024.0f);
    }
    // Codes 256 to 287 were laid out too, so the rows hold at least what 224 glyphs need.
    const float fNeeded = (fTD + 10) * nRows + 10;
    EXPECT_GE(H, fNeeded);
    EXPECT_TRUE(H == 16 || H / 2 < (fTD + 10) * (nRows + 1) + 10);
    // Coverage inside 'A', none in the top margin.
    const std::vector<BYTE>& px = pTexture->m_vPixels;
    auto at = [&](int x, int y) { return px[static_cast<size_t>(iHeight - 1 - y) * 1024 + x]; };
    int nCovered = 0;
    for (int y = static_cast<int>(g[static_cast<unsigned char>('A')].fTop * H);
         y < static_cast<int>(g[static_cast<unsigned char>('A')].fBottom * H); ++y)
        for (int x = static_cast<int>(g[static_cast<unsigned char>('A')].fLeft * 1024);
             x < static_cast<int>(g[static_cast<unsigned char>('A')].fRight * 1024); ++x)
            nCovered += at(x, y) > 128;
    EXPECT_GT(nCovered, 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 1024; ++x)
            ASSERT_EQ(at(x, y), 0) << x << "," << y;
    // A face that is no font fails.
    const char junk[] = "not a font at all";
    EXPECT_EQ(pFont->MakeFontTTFFromAddress(u"junk", junk, sizeof(junk), 30, 3), RESULT_FAILED);
}

// The atlas is the font's own: a second face replaces it and the font's release gives it back to the renderer.
TEST_F(FontSourcesTest, TrueTypeAtlasGoesBackWithTheFont)
{
    const int iBefore = r.m_pEngine->m_iLiveTextures;
    CQuarnelFont font(r.m_pSharedInfos);
    ASSERT_EQ(font.Create(FONT_CREATE_SCREEN, 64), RESULT_OK);
    ASSERT_EQ(font.LoadFontTTFFromFile(Utf8ToUtf16(kDejaVu).c_str(), 30, 3), RESULT_OK);
    ASSERT_EQ(font.LoadFontTTFFromFile(Utf8ToUtf16(kDejaVu).c_str(), 20, 3), RESULT_OK);
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iBefore + 1);
    EXPECT_EQ(font.GetPageTexture(0), font.m_pAtlas);
    font.Release();
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iBefore);
}

// A face's data may give a glyph any size: one that no cell can hold (wider than the atlas, or taller than a row)
// fails the face before FreeType renders it. At 30 pixels the face's box of 700 units is 30 pixels high, so 32,000
// units are some 1,370 pixels.
TEST_F(FontSourcesTest, TrueTypeGlyphTooLargeForTheAtlasFailsTheFace)
{
    CQuarnelFont* pFont = MakeFont();
    const std::vector<uint8_t> small = fixtures::WriteSmallTrueType();
    EXPECT_EQ(pFont->MakeFontTTFFromAddress(u"small", small.data(), DWORD(small.size()), 30, 3), RESULT_OK);
    for (auto [iWidth, iHeight] : {std::pair{32000, 500}, std::pair{500, 32000}})
    {
        const std::vector<uint8_t> face =
            fixtures::WriteTrueType({{0, 500, {{{0, 0}, {0, 700}, {400, 700}, {400, 0}}}},
                                     {u'W', 600, {{{0, 0}, {0, iHeight}, {iWidth, iHeight}, {iWidth, 0}}}}},
                                    0, 0, 700, 700);
        EXPECT_EQ(pFont->MakeFontTTFFromAddress(u"huge", face.data(), DWORD(face.size()), 30, 3), RESULT_FAILED)
            << iWidth << " x " << iHeight;
    }
}

TEST_F(FontSourcesTest, GlyphFilesRoundTrip)
{
    const fs::path ttf = m_dir / "face.ttf";
    fs::copy_file(kDejaVu, ttf);
    CQuarnelFont* pWriter = MakeFont();
    ASSERT_EQ(pWriter->WriteFontGlyphFiles(Utf8ToUtf16(ttf.string()).c_str(), 24, 2), RESULT_OK);
    const int H = static_cast<int>(pWriter->m_pInfo->fTextureHeight);
    const std::string stem = ttf.string() + ".1024x" + std::to_string(H) + ".24.2";
    ASSERT_TRUE(fs::exists(stem + ".glyph"));
    ASSERT_TRUE(fs::exists(stem + ".png"));
    EXPECT_EQ(fs::file_size(stem + ".glyph"), 4110u);
    // The writer sets its info record, not its glyphs.
    EXPECT_TRUE(Absent(pWriter->m_pGlyphs[static_cast<unsigned char>('A')]));

    CQuarnelFont* pAtlas = MakeFont();
    ASSERT_EQ(pAtlas->LoadFontTTFFromFile(Utf8ToUtf16(ttf.string()).c_str(), 24, 2), RESULT_OK);
    CQuarnelFont* pReader = MakeFont();
    ASSERT_EQ(pReader->LoadFontGlyphFromFile(Utf8ToUtf16(stem + ".png").c_str(), Utf8ToUtf16(stem + ".glyph").c_str()),
              RESULT_OK);
    for (int c = 0; c < 256; ++c)
    {
        EXPECT_EQ(pReader->m_pGlyphs[c].fLeft, pAtlas->m_pGlyphs[c].fLeft) << c;
        EXPECT_EQ(pReader->m_pGlyphs[c].fBottom, pAtlas->m_pGlyphs[c].fBottom) << c;
    }
    EXPECT_TRUE(Absent(pReader->m_pGlyphs[31]));
    EXPECT_EQ(pReader->m_pInfo->byReferenceSize, 24);
    EXPECT_EQ(pReader->m_pInfo->fTextureHeight, static_cast<float>(H));
    // The picture is upright: white, coverage as alpha, its first row the top margin.
    SSharedInfos infos{};
    C3DTextureRaw picture(&infos);
    ASSERT_EQ(picture.DecodeFromFile(Utf8ToUtf16(stem + ".png").c_str()), RESULT_OK);
    ASSERT_EQ(picture.m_byDepth, 32);
    const BYTE* pTopRow = picture.m_pPixels + static_cast<size_t>(H - 1) * 1024 * 4;
    for (int x = 0; x < 1024; ++x)
        ASSERT_EQ(pTopRow[4 * x + 3], 0);
    auto* pAtlasTexture = static_cast<C3DTextureMemory*>(pAtlas->GetPageTexture(0));
    for (size_t i = 0; i < size_t(1024) * H; ++i)
    {
        ASSERT_EQ(picture.m_pPixels[4 * i], 255);
        ASSERT_EQ(picture.m_pPixels[4 * i + 3], pAtlasTexture->m_vPixels[i]) << i;
    }
    picture.Release();

    // The memory form: a whole file loads, a short block or another version changes nothing.
    std::ifstream in(stem + ".glyph", std::ios::binary);
    std::vector<BYTE> table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CQuarnelFont* pMemory = MakeFont();
    EXPECT_EQ(pMemory->MakeGlyphTableFromAddress(table.data(), 4096), RESULT_FAILED);
    EXPECT_TRUE(Absent(pMemory->m_pGlyphs[static_cast<unsigned char>('A')]));
    table[0] = 3;
    EXPECT_EQ(pMemory->MakeGlyphTableFromAddress(table.data(), static_cast<DWORD>(table.size())), RESULT_FAILED);
    EXPECT_TRUE(Absent(pMemory->m_pGlyphs[static_cast<unsigned char>('A')]));
    table[0] = 2;
    EXPECT_EQ(pMemory->MakeGlyphTableFromAddress(table.data(), static_cast<DWORD>(table.size())), RESULT_OK);
    EXPECT_EQ(pMemory->m_pGlyphs[static_cast<unsigned char>('A')].fLeft,
              pAtlas->m_pGlyphs[static_cast<unsigned char>('A')].fLeft);
    // A cut file keeps the records read before the cut and fails.
    table.resize(2 + 16 * 40);
    std::ofstream(m_dir / "cut.glyph", std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), table.size());
    CQuarnelFont* pCut = MakeFont();
    EXPECT_EQ(pCut->LoadGlyphTableFromFile(Utf8ToUtf16((m_dir / "cut.glyph").string()).c_str()), RESULT_FAILED);
    EXPECT_EQ(pCut->m_pGlyphs[32 + 39].fLeft, pAtlas->m_pGlyphs[32 + 39].fLeft);
    EXPECT_TRUE(Absent(pCut->m_pGlyphs[32 + 40]));
}

TEST_F(FontSourcesTest, BitmapGrid)
{
    const char kGrid[] = "[FONT]\r\nMAJ_A = 3.2\r\n} = 4.1\r\nMAJ_B = 7\r\nPOURCENT = 2.2\r\n";
    CParamStatic grid(reinterpret_cast<const BYTE*>(kGrid), sizeof(kGrid) - 1);
    fixtures::SPngSpec spec{4, 4, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<uint8_t>(64, 0xFF), {}, {}};
    const std::vector<uint8_t> png = fixtures::WritePng(spec);
    CQuarnelFont* pFont = MakeFont();
    ASSERT_EQ(pFont->MakeTextureFromAddress(&grid, png.data(), static_cast<DWORD>(png.size()), u"grid.png"), RESULT_OK);
    const SGlyphRect& a = pFont->m_pGlyphs[static_cast<unsigned char>('A')];
    EXPECT_FLOAT_EQ(a.fLeft, 2.0f / 16);
    EXPECT_FLOAT_EQ(a.fTop, 1.0f / 16);
    EXPECT_FLOAT_EQ(a.fRight, 3.0f / 16);
    EXPECT_FLOAT_EQ(a.fBottom, 2.0f / 16);
    EXPECT_FLOAT_EQ(pFont->m_pGlyphs[static_cast<unsigned char>('{')].fLeft, 3.0f / 16);
    EXPECT_FLOAT_EQ(pFont->m_pGlyphs[static_cast<unsigned char>('}')].fLeft, 3.0f / 16);
    EXPECT_TRUE(Absent(pFont->m_pGlyphs[static_cast<unsigned char>('%')]));
    EXPECT_TRUE(Absent(pFont->m_pGlyphs[static_cast<unsigned char>('B')])); // a value without "."
    EXPECT_FLOAT_EQ(pFont->m_pGlyphs[137].fRight, 2.0f / 16);
    EXPECT_FLOAT_EQ(pFont->m_pGlyphs[static_cast<unsigned char>('C')].fRight, 1.0f / 16); // default "1.1"
    // With its info record untouched each grid glyph is one character width wide.
    vec3 size;
    pFont->MeasureText(&size, u"AC%", 12.0f, 20.0f);
    EXPECT_FLOAT_EQ(size.x, 24.0f);
    EXPECT_EQ(pFont->GetPageTexture(0)->m_dwFilterFlags, 0x52u);
}
} // namespace
