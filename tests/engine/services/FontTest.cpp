// CQuarnelFont and CCharsetFont on the memory renderer: measuring, aligning, wrapping, building quads, charsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/3DObject.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/CharsetWriter.h"
#include "engine/services/QuarnelFont.h"
#include "support/MemoryEngine.h"

namespace
{
// A memory renderer reached through a world, as the font reaches its renderer.
struct SFontRig
{
    SFontRig()
    {
        m_pWorld = new CWorld;
        m_pWorld->m_p3DEngine = r.m_pEngine;
        r.m_pSharedInfos->m_pWorld = m_pWorld;
    }
    ~SFontRig()
    {
        m_pWorld->m_p3DEngine = nullptr;
        delete m_pWorld;
    }
    SMemoryRenderer r;
    CWorld* m_pWorld;
};

// A page whose glyph c (for the codes given) is n / 10 character widths wide: 0.8 n texels of a 1,024-texel texture
// drawn at size 8 (binary fractions, so that widths add up exactly).
SCharsetPageSource Page(const std::vector<std::pair<int, float>>& glyphs, DWORD dwMask = 1)
{
    SCharsetPageSource page;
    page.dwScriptMask = dwMask;
    page.byReferenceSize = 8;
    page.fTextureWidth = 1024.0f;
    page.fTextureHeight = 64.0f;
    int k = 0;
    for (auto [code, tenths] : glyphs)
    {
        const float x = (1.0f + 10.0f * k++) / 1024.0f;
        page.aGlyphs[code] = SGlyphRect{x, 0.25f, x + 0.8f * tenths / 1024.0f, 0.5f};
    }
    return page;
}

std::vector<std::pair<int, float>> Latin(float texels)
{
    std::vector<std::pair<int, float>> v;
    for (int c = 32; c < 127; ++c)
        v.push_back({c, texels});
    return v;
}

class FontTest : public testing::Test
{
protected:
    // A charset font with the pages given.
    CCharsetFont* MakeCharset(const std::vector<SCharsetPageSource>& pages, DWORD nPictures)
    {
        CCharsetFont* pFont = new CCharsetFont(rig.r.m_pSharedInfos);
        EXPECT_EQ(pFont->Create(FONT_CREATE_SCREEN, 1024), RESULT_OK);
        std::vector<BYTE> bytes;
        BuildCharsetFile(pages, nPictures, &bytes);
        EXPECT_EQ(pFont->MakeFontCharsetFromAddress(bytes.data(), static_cast<DWORD>(bytes.size())), RESULT_OK);
        m_fonts.push_back(pFont);
        return pFont;
    }
    void TearDown() override
    {
        for (CQuarnelFont* p : m_fonts)
        {
            p->Release();
            delete p;
        }
    }
    // Quads of part p after the last build.
    int Quads(CQuarnelFont* pFont, DWORD dwPart)
    {
        int32_t base, vc, fi, ic, pc, pt, cull, id;
        pFont->m_pMesh->GetPart(dwPart, &base, &vc, &fi, &ic, &pc, &pt, &cull, &id);
        return vc / 6;
    }
    vec3 Vertex(CQuarnelFont* pFont, DWORD dwIndex)
    {
        vec3 v;
        pFont->m_pMesh->GetVertexPosition(&v, dwIndex);
        return v;
    }

    SFontRig rig;
    std::vector<CQuarnelFont*> m_fonts;
};

TEST_F(FontTest, MeasureAndAlignAsTables)
{
    // 'i' is 5 texels (half a character width), every other Latin glyph 10.
    auto glyphs = Latin(10.0f);
    glyphs['i' - 32].second = 5.0f;
    CCharsetFont* pFont = MakeCharset({Page(glyphs)}, 1);
    const struct
    {
        const char16_t* pszText;
        float w, h;
        vec3 expect;
    } measures[] = {
        {u"", 20, 30, {0, 30, 0}},
        {u"AB", 20, 30, {40, 30, 0}},
        {u"AB\nZ", 20, 30, {40, 60, 0}},
        {u"Z\nABi", 20, 30, {50, 60, 0}},
        {u"A\rB\u0001", 20, 30, {40, 30, 0}}, // carriage return and an absent glyph
                                              // add nothing
        {u"AB", -20, -30, {-40, 30, 0}},      // widths measured with |w|, then the sign of w
        {u"A\u0434", 20, 30, {20, 30, 0}},    // outside the charset's one page
    };
    for (const auto& m : measures)
    {
        vec3 size;
        pFont->MeasureText(&size, m.pszText, m.w, m.h);
        EXPECT_FLOAT_EQ(size.x, m.expect.x);
        EXPECT_FLOAT_EQ(size.y, m.expect.y);
        EXPECT_FLOAT_EQ(size.z, 0.0f);
    }
    // Virtual screen 1024 x 768; size (200, 40, 8).
    const vec3 size{200, 40, 8}, pos{10, 20, 3};
    const struct
    {
        DWORD dwFlags;
        vec3 expect;
    } aligns[] = {
        {0, {10, 20, 3}},
        {FONT_CENTER_X, {-90, 20, 3}},
        {FONT_CENTER_Y, {10, 0, 3}},
        {FONT_SCREEN_CENTER_X, {10 + 412, 20, 3}},
        {FONT_SCREEN_CENTER_Y, {10, 20 + 364, 3}},
        {FONT_SCREEN_RIGHT, {10 + 1024 - 192, 20, 3}},
        {FONT_CENTER_X | FONT_SCREEN_CENTER_X, {-90, 20, 3}}, // first match
        {FONT_SCREEN_CENTER_X | FONT_PORTRAIT, {10 + 284, 20, 3}},
        {FONT_SCREEN_CENTER_Y | FONT_PORTRAIT, {10, 20 + 492, 3}},
        {FONT_SHADOW, {10, 20, 3}}, // a low bit without an alignment meaning changes nothing
    };
    for (const auto& a : aligns)
    {
        vec3 out;
        pFont->AlignText(&out, &pos, a.dwFlags, &size);
        EXPECT_FLOAT_EQ(out.x, a.expect.x) << std::hex << a.dwFlags;
        EXPECT_FLOAT_EQ(out.y, a.expect.y) << std::hex << a.dwFlags;
        EXPECT_FLOAT_EQ(out.z, a.expect.z) << std::hex << a.dwFlags;
    }
}

TEST_F(FontTest, WrapAsTable)
{
    CCharsetFont* pFont = MakeCharset({Page(Latin(10.0f))}, 1);
    const char16_t kBefore[] = {0xAB, 0};
    const char16_t kAfter[] = {u'!', u'?', u':', u';', u',', u'.', u'"', u'\'', u')', u']', u'}', 0xBB, 0};
    // Every glyph is 10 units wide at character width 10.
    const struct
    {
        const char16_t* pszIn;
        WORD wMax;
        const char16_t* pszOut;
    } cases[] = {
        {u"abc def ghi", 100, u"abc def\nghi"},
        {u"abc def ghi ", 100, u"abc def\nghi"},     // a last break character is dropped
        {u"abcd efg !ab", 100, u"abcd\nefg !ab"},    // a space before "!" is no break point
        {u"ab \u00ABcd ef", 70, u"ab \u00ABcd\nef"}, // nor a space after the opening guillemet
        {u"abcdefghijkl", 50, u"abcde\nfghij\nkl"},  // no break point: the unit starts the next line
        {u"ab\ncd ef gh", 50, u"ab\ncd ef\ngh"},     // a line feed restarts the line
        {u"short", 100, u"short"},
    };
    for (const auto& c : cases)
    {
        WCHAR out[64];
        const DWORD n = pFont->WrapText(10.0f, 0.0f, c.pszIn, out, 64, c.wMax, u' ', kBefore, kAfter);
        EXPECT_EQ(std::u16string(out), std::u16string(c.pszOut)) << std::u16string(c.pszIn).size();
        EXPECT_EQ(n, std::u16string(c.pszOut).size());
    }
    // A glyph wider than the line stands alone on its line, and the wrap ends.
    WCHAR out[64];
    EXPECT_EQ(pFont->WrapText(10.0f, 0.0f, u"aWa", out, 64, 5, u' ', kBefore, kAfter), 5u);
    EXPECT_EQ(std::u16string(out), u"a\nW\na");
    // The output's size bounds what is written.
    EXPECT_EQ(pFont->WrapText(10.0f, 0.0f, u"abcdefghijkl", out, 4, 50, u' ', kBefore, kAfter), 3u);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(pFont->WrapText(10.0f, 0.0f, u"abc", out, 0, 50, u' ', kBefore, kAfter), 0u);
}

TEST_F(FontTest, DrawTextBuildsQuadsAtTheSnappedPositionInBatches)
{
    CCharsetFont* pFont = MakeCharset({Page(Latin(10.0f))}, 1);
    vec3 out, pos{10.3f, 20.0f, 0.0f};
    pFont->DrawText(&out, u"XY\nZ", &pos, 0, 0xFF00FF00u, 10.0f, 16.0f, nullptr, nullptr, 0);
    EXPECT_EQ(Quads(pFont, 0), 3);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).x, 10.5f);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).y, 20.0f);
    EXPECT_FLOAT_EQ(Vertex(pFont, 6).x, 20.5f);  // Y follows X
    EXPECT_FLOAT_EQ(Vertex(pFont, 12).x, 10.5f); // Z on the next line at the line start
    EXPECT_FLOAT_EQ(Vertex(pFont, 12).y, 36.0f);
    EXPECT_FLOAT_EQ(Vertex(pFont, 17).y, 52.0f);
    EXPECT_FLOAT_EQ(out.x, 20.5f);
    EXPECT_FLOAT_EQ(out.y, 52.0f);
    EXPECT_EQ(pFont->m_pMesh->m_dwColor, 0xFF00FF00u);
    EXPECT_EQ(pFont->m_pszCurrent, nullptr);

    // 1,500 characters: two batches of 1,024 and 476, the second continuing where the first ended.
    const std::u16string text(1500, u'a');
    rig.r.m_pEngine->m_vLog.clear();
    pos = vec3{0, 0, 0};
    pFont->DrawText(&out, text.c_str(), &pos, 0, 0xFFFFFFFFu, 1.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_EQ(rig.r.m_pEngine->CountLog("Draw "), 2u);
    EXPECT_EQ(Quads(pFont, 0), 476);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).x, 0.5f + 1024.0f);
    EXPECT_FLOAT_EQ(out.x, 0.5f + 1500.0f);

    // With a shadow each batch is drawn twice; alignment flags centre on the measured size.
    rig.r.m_pEngine->m_vLog.clear();
    pos = vec3{500, 100, 0};
    pFont->DrawText(&out, u"ABCD", &pos, FONT_CENTER_X | FONT_SHADOW, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_EQ(rig.r.m_pEngine->CountLog("Draw "), 2u);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).x, 480.5f);
    // Half a turn: drawn from the lower right corner with negated sizes, ending where the unturned text began.
    pFont->DrawText(&out, u"AB", &pos, FONT_HALF_TURN | FONT_SHADOW, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).x, 520.5f);
    EXPECT_FLOAT_EQ(Vertex(pFont, 1).x, 510.5f);
    EXPECT_FLOAT_EQ(Vertex(pFont, 0).y, 110.0f);
    EXPECT_FLOAT_EQ(out.x, 500.5f);
    EXPECT_FLOAT_EQ(out.y, 100.0f);
    // Text under the pointer: the hover value in z.
    const float pointer[2] = {505, 105};
    pFont->DrawText(&out, u"AB", &pos, 0, 0xFFFFFFFFu, 10.0f, 10.0f, pointer, nullptr, 0);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
}

TEST_F(FontTest, HitTestMargin)
{
    CCharsetFont* pFont = MakeCharset({Page(Latin(10.0f))}, 1);
    const vec3 size{100, 20, 0};
    const struct
    {
        float y;
        DWORD dwFlags;
        bool bHit;
    } cases[] = {{100 - 0.7f * 20, FONT_HOVER_MARGIN, true},
                 {100 - 0.8f * 20, FONT_HOVER_MARGIN, false},
                 {99, 0, false},
                 {101, 0, true}};
    for (const auto& c : cases)
    {
        vec3 pos{0, 100, 0};
        const float pointer[2] = {50, c.y};
        EXPECT_EQ(pFont->HitTest(u"x", &size, c.dwFlags, &pos, pointer, 768), c.bHit) << c.y;
        EXPECT_EQ(pos.z, c.bHit ? 1.0f : 0.0f);
    }
}

TEST_F(FontTest, CharsetPagesRemapsAndVersion)
{
    // Two pages: U+0041 then U+0434 (page 4) draws one quad in part 0 only and measures the first alone.
    CCharsetFont* pTwo = MakeCharset({Page({{'A', 10}}), Page({{0x10, 20}}, 2)}, 2);
    EXPECT_EQ(pTwo->m_nPages, 2u);
    EXPECT_EQ(pTwo->m_nPagePictures, 2u);
    EXPECT_EQ(pTwo->m_pPages[1].dwScriptMask, 2u);
    EXPECT_EQ(pTwo->m_pMesh->m_dwPartCount, 2u);
    EXPECT_EQ(pTwo->m_pMesh->m_dwVertexCount, 2u * 6 * 1024);
    vec3 out, pos{0, 0, 0};
    pTwo->DrawText(&out, u"A\u0434\u0110", &pos, 0, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_EQ(Quads(pTwo, 0), 1);
    EXPECT_EQ(Quads(pTwo, 1), 1); // U+0110 is glyph 0x10 of page 1, twice as wide
    EXPECT_FLOAT_EQ(Vertex(pTwo, 6 * 1024 + 1).x, 0.5f + 10.0f + 20.0f);
    pTwo->MeasureText(&out, u"A\u0434", 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);

    // Five pages: the same text draws in parts 0 and 4, each part with its page's texture.
    std::vector<SCharsetPageSource> five(5, Page({}));
    five[0] = Page({{'A', 10}});
    five[4] = Page({{0x34, 10}});
    CCharsetFont* pFive = MakeCharset(five, 5);
    pFive->DrawText(&out, u"A\u0434", &pos, 0, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_EQ(Quads(pFive, 0), 1);
    EXPECT_EQ(Quads(pFive, 4), 1);
    EXPECT_EQ(Quads(pFive, 2), 0);
    std::vector<C3DTexture*> textures;
    for (int i = 0; i < 6; ++i)
        textures.push_back(rig.r.m_pEngine->CreateTexture(1, 0x52));
    EXPECT_EQ(pFive->SetPageTextures(textures.data(), 6), RESULT_FAILED);
    EXPECT_EQ(pFive->GetPageTexture(0), nullptr);
    EXPECT_EQ(pFive->SetPageTextures(textures.data(), 3), RESULT_OK);
    EXPECT_EQ(pFive->GetPageTexture(2), textures[2]);
    EXPECT_EQ(pFive->GetPageTexture(3), nullptr);
    EXPECT_EQ(pFive->SetPageTextures(textures.data(), 5), RESULT_OK);
    EXPECT_EQ(pFive->GetPageTexture(4), textures[4]);

    // Remaps: unit j of page k becomes remap code j while the list is long enough.
    std::vector<SCharsetPageSource> remapped = {Page({{'A', 10}}), Page({})};
    remapped[1].vRemap = {0x41, 0x42};
    CCharsetFont* pRemap = MakeCharset(remapped, 1);
    WCHAR text[] = {0x100, 0x101, 0x102, 0x41, 0x500, 0};
    pRemap->RemapChars(text);
    EXPECT_EQ(std::u16string(text), std::u16string(u"AB\u0102A\u0500"));

    // A file of version 5 is refused and the font keeps its charset.
    std::vector<BYTE> bytes;
    BuildCharsetFile({Page({{'B', 10}})}, 1, &bytes);
    bytes[0] = 5;
    EXPECT_EQ(pTwo->MakeFontCharsetFromAddress(bytes.data(), static_cast<DWORD>(bytes.size())), RESULT_FAILED);
    EXPECT_EQ(pTwo->m_nPages, 2u);
    pTwo->MeasureText(&out, u"A", 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
}

TEST_F(FontTest, BadCharsetsLeaveNoPages)
{
    std::vector<BYTE> good;
    BuildCharsetFile({Page({{'A', 10}}), Page({{'B', 10}})}, 2, &good);
    auto patched = [&](size_t at, DWORD value)
    {
        std::vector<BYTE> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(value >> (8 * i));
        return b;
    };
    const struct
    {
        const char* pszWhat;
        std::vector<BYTE> data;
    } cases[] = {
        {"cut in the glyphs", std::vector<BYTE>(good.begin(), good.begin() + 2000)},
        {"cut in the info records", std::vector<BYTE>(good.end() - 20, good.end())},
        {"a page count far past the file", patched(2, 0x10000000)},
        {"a page count of 0", patched(2, 0)},
        {"more pictures than pages", patched(6, 3)},
        {"a remap list past the file", patched(18, 0xFFFF)},
        {"a remap list longer than a page", patched(18, 257)},
    };
    for (const auto& c : cases)
    {
        CCharsetFont* pFont = MakeCharset({Page({{'A', 10}})}, 1);
        std::vector<BYTE> data = c.data;
        if (std::string(c.pszWhat) == "cut in the info records")
            data = std::vector<BYTE>(good.begin(), good.end() - 20);
        EXPECT_EQ(pFont->MakeFontCharsetFromAddress(data.data(), static_cast<DWORD>(data.size())), RESULT_FAILED)
            << c.pszWhat;
        EXPECT_EQ(pFont->m_nPages, 0u) << c.pszWhat;
        EXPECT_EQ(pFont->m_pGlyphs, nullptr) << c.pszWhat;
        vec3 out, pos{0, 0, 0};
        pFont->DrawText(&out, u"AB", &pos, 0, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
        EXPECT_EQ(Quads(pFont, 0), 0) << c.pszWhat;
        pFont->MeasureText(&out, u"AB", 10.0f, 10.0f);
        EXPECT_FLOAT_EQ(out.x, 0.0f);
    }
}

TEST_F(FontTest, CharsetFontBeforeItsCharsetDrawsNothing)
{
    CCharsetFont font(rig.r.m_pSharedInfos);
    ASSERT_EQ(font.Create(FONT_CREATE_SCREEN, 16), RESULT_OK);
    vec3 out, pos{5, 5, 0};
    rig.r.m_pEngine->m_vLog.clear();
    font.DrawText(&out, u"AB", &pos, 0, 0xFFFFFFFFu, 10.0f, 10.0f, nullptr, nullptr, 0);
    EXPECT_EQ(rig.r.m_pEngine->CountLog("Draw "), 0u);
    EXPECT_EQ(font.m_pszCurrent, nullptr);
    WCHAR wrapped[8];
    EXPECT_EQ(font.WrapText(10.0f, 0.0f, u"AB", wrapped, 8, 5, u' ', u"", u""), 2u);
    font.Release();
}

TEST_F(FontTest, CopyFromSharesThePageTextures)
{
    CCharsetFont* pFont = MakeCharset({Page({{'A', 10}}), Page({{'B', 10}})}, 2);
    C3DTexture* apTextures[2] = {rig.r.m_pEngine->CreateTexture(1, 0x52), rig.r.m_pEngine->CreateTexture(1, 0x52)};
    ASSERT_EQ(pFont->SetPageTextures(apTextures, 2), RESULT_OK);
    CCharsetFont* pCopy = new CCharsetFont(rig.r.m_pSharedInfos);
    m_fonts.push_back(pCopy);
    ASSERT_EQ(pCopy->CopyFrom(pFont, 64), RESULT_OK);
    EXPECT_EQ(pCopy->m_nPages, 2u);
    EXPECT_EQ(pCopy->m_pMesh->m_dwVertexCount, 2u * 6 * 64);
    EXPECT_EQ(pCopy->GetPageTexture(1), apTextures[1]);
    EXPECT_EQ(rig.r.m_pEngine->TextureReferences(apTextures[1]), 2u);
    vec3 out;
    pCopy->MeasureText(&out, u"AA", 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(out.x, 20.0f);
}
} // namespace
