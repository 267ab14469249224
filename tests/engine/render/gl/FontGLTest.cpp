// Text of the charset font drawn through the OpenGL renderer: measured place and width, alignment, wrapping.
#include "RendererGLFixture.h"

#include <cstdlib>
#include <vector>

#include "engine/core/World.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/CharsetWriter.h"

namespace
{
bool Red(const SPixel& p)
{
    return p.r > 200 && p.g < 40 && p.b < 40;
}

bool Black(const SPixel& p)
{
    return p.r < 40 && p.g < 40 && p.b < 40;
}

class FontGLTest : public RendererGLTest
{
protected:
    // A one-page charset whose letters are solid cells one character width wide and whose space is clear.
    void StartFont()
    {
        ASSERT_NO_FATAL_FAILURE(StartRenderer());
        m_pWorld = new CWorld;
        m_pWorld->m_p3DEngine = m_pEngine;
        m_pInfos->m_pWorld = m_pWorld;
        SCharsetPageSource page;
        page.byReferenceSize = 16;
        page.fTextureWidth = 64;
        page.fTextureHeight = 64;
        for (int c = 'A'; c <= 'Z'; ++c)
            page.aGlyphs[c] = SGlyphRect{0.0f, 0.0f, 0.25f, 0.25f};
        page.aGlyphs[0x20] = SGlyphRect{0.625f, 0.0f, 0.875f, 0.25f};
        std::vector<BYTE> bytes;
        BuildCharsetFile({page}, 1, &bytes);
        m_pFont = new CCharsetFont(m_pInfos.get());
        ASSERT_EQ(m_pFont->Create(FONT_CREATE_SCREEN, 1024), RESULT_OK);
        ASSERT_EQ(m_pFont->MakeFontCharsetFromAddress(bytes.data(), static_cast<DWORD>(bytes.size())), RESULT_OK);
        // Left half opaque white, right half clear.
        std::vector<BYTE> rgba(64 * 64 * 4, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                for (int k = 0; k < 4; ++k)
                    rgba[(y * 64 + x) * 4 + k] = 255;
        C3DTexture* pTexture = m_pEngine->CreateTexture(1, 0x52);
        ASSERT_NE(pTexture, nullptr);
        ASSERT_EQ(pTexture->CreateFromPixels(64, 64, 32, rgba.data(), nullptr), RESULT_OK);
        ASSERT_EQ(m_pFont->SetPageTextures(&pTexture, 1), RESULT_OK);
    }
    void TearDown() override
    {
        if (m_pFont)
        {
            m_pFont->Release();
            delete m_pFont;
        }
        RendererGLTest::TearDown();
        if (m_pWorld)
        {
            m_pWorld->m_p3DEngine = nullptr;
            delete m_pWorld;
        }
    }
    // The covered span of a row: first and last red pixel between x0 and x1 (-1 when none).
    std::pair<int, int> Span(float y, int x0 = 0, int x1 = 1023)
    {
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (Red(PixelAt(x + 0.5f, y)))
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

    CWorld* m_pWorld = nullptr;
    CCharsetFont* m_pFont = nullptr;
};

TEST_F(FontGLTest, TextLandsAtTheMeasuredPlaceAndWidth)
{
    ASSERT_NO_FATAL_FAILURE(StartFont());
    vec3 size;
    m_pFont->MeasureText(&size, u"ABCD", 20.0f, 30.0f);
    ASSERT_FLOAT_EQ(size.x, 80.0f);
    ASSERT_FLOAT_EQ(size.y, 30.0f);
    const struct
    {
        const char* pszWhat;
        vec3 pos;
        DWORD dwFlags;
        int iLeft; // the first covered pixel column: the quad starts at floor(aligned x) + 0.5, that pixel's centre
    } cases[] = {
        {"plain", {100.3f, 100.0f, 0.0f}, 0, 100},
        {"centred on x", {300.0f, 100.0f, 0.0f}, FONT_CENTER_X, 260},
        {"centred on the screen", {0.0f, 100.0f, 0.0f}, FONT_SCREEN_CENTER_X, 472},
        {"right-aligned", {-10.0f, 100.0f, 0.0f}, FONT_SCREEN_RIGHT, 934},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        BeginFrame();
        vec3 out;
        m_pFont->DrawText(&out, u"ABCD", &c.pos, c.dwFlags, 0xFFFF0000u, 20.0f, 30.0f, nullptr, nullptr, 0);
        const auto span = Span(115.0f);
        EXPECT_EQ(span.first, c.iLeft);
        EXPECT_EQ(span.second - span.first + 1, 80);
        // Rows 100 to 129 are covered, 99 and 130 not.
        EXPECT_TRUE(Red(PixelAt(c.iLeft + 40.5f, 100.5f)));
        EXPECT_TRUE(Red(PixelAt(c.iLeft + 40.5f, 129.5f)));
        EXPECT_TRUE(Black(PixelAt(c.iLeft + 40.5f, 98.5f)));
        EXPECT_TRUE(Black(PixelAt(c.iLeft + 40.5f, 131.5f)));
        m_pEngine->EndFrame();
    }
    // Centred vertically on the screen: (768 - 30) / 2 below the offset.
    BeginFrame();
    vec3 out, pos{100.0f, 0.0f, 0.0f};
    m_pFont->DrawText(&out, u"ABCD", &pos, FONT_SCREEN_CENTER_Y, 0xFFFF0000u, 20.0f, 30.0f, nullptr, nullptr, 0);
    EXPECT_TRUE(Red(PixelAt(140.5f, 369.5f)));
    EXPECT_TRUE(Red(PixelAt(140.5f, 397.5f)));
    EXPECT_TRUE(Black(PixelAt(140.5f, 367.5f)));
    EXPECT_TRUE(Black(PixelAt(140.5f, 399.5f)));
    m_pEngine->EndFrame();
}

TEST_F(FontGLTest, WrappedTextDrawsOnTheLinesItGave)
{
    ASSERT_NO_FATAL_FAILURE(StartFont());
    const WCHAR kAfter[] = {u'!', 0};
    WCHAR wrapped[64];
    ASSERT_EQ(m_pFont->WrapText(20.0f, 0.0f, u"AB CD EF GH", wrapped, 64, 100, u' ', u"", kAfter), 11u);
    ASSERT_EQ(std::u16string(wrapped), u"AB CD\nEF GH");
    BeginFrame();
    vec3 out, pos{200.0f, 300.0f, 0.0f};
    m_pFont->DrawText(&out, wrapped, &pos, 0, 0xFFFF0000u, 20.0f, 30.0f, nullptr, nullptr, 0);
    // Line 1: "AB CD" over pixels 200 to 299 with the clear space at 240 to 259; line 2 one line lower.
    auto first = Span(315.0f, 150, 400);
    EXPECT_EQ(first.first, 200);
    EXPECT_EQ(first.second, 299);
    EXPECT_TRUE(Black(PixelAt(250.5f, 315.0f)));
    auto second = Span(345.0f, 150, 400);
    EXPECT_EQ(second.first, 200);
    EXPECT_EQ(second.second, 299);
    EXPECT_TRUE(Black(PixelAt(250.5f, 345.0f)));
    EXPECT_TRUE(Black(PixelAt(250.5f, 375.0f)));
    EXPECT_FLOAT_EQ(out.y, 360.0f);
    m_pEngine->EndFrame();
}
} // namespace
