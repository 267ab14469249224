// Real pixels on both renderers: a popup text page spoken from the left in its bubble, an intro logo filling
// the screen the right way up, the background's other quads and loading sprite, and a menu button whose text
// holds letters of the symbol table's second page.
#include <gtest/gtest.h>

#include <functional>

#include "TextsFixture.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/services/CharsetWriter.h"
#include "engine/render/dx81/RendererDX81Fixture.h"
#include "engine/render/gl/RendererGLFixture.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/PopupText.h"
#include "game/hud/NinePartFrame.h"

namespace texts_test
{
namespace
{
using PixelAtFn = std::function<SPixel(float, float)>;

// "HELLO" spoken by a label on the left whose bubble is centred 200 units left of the screen centre: the bubble
// (256 x 78, the minimum width) spans x 184 to 440 and y 345 to 423 with a white body inside its 32-unit grey
// border, the text (5 glyphs of 20 x 30) is black from x 262 to 362 and y 369 to 399, and the arrow (40 x 30)
// hangs below the bubble from its centre to the left.
void DrawSpeakerPage(CTextsWorld& w, CPopupText* pPopup)
{
    CBubbleText* pBubble = new CBubbleText(w.p);
    w.m_pWorld->m_pBubbleText = pBubble;
    ASSERT_EQ(pBubble->Load(), RESULT_OK);
    w.Labels()->AddLabel(100, LABEL_FROM_LEFT, vec3{-200.0f, 0.0f, 0.0f});
    ASSERT_EQ(pPopup->Create(20.0f, 30.0f), RESULT_OK);
    pPopup->SetText(-1, u"\\L=1\\HELLO");
    pPopup->LayoutPage(0);
    ASSERT_EQ(pPopup->m_nState, POPUP_SHOWN);
    pPopup->UpdateText(NAV_NONE, 0.0f);
    pPopup->RenderBackground(0, 0, 0);
    pPopup->RenderText();
}

void CheckSpeakerPage(const PixelAtFn& At)
{
    EXPECT_TRUE(NearPixel(At(312.5f, 384.5f), 0, 0, 0)) << "text";
    EXPECT_TRUE(NearPixel(At(265.5f, 372.5f), 0, 0, 0)) << "text's first glyph";
    EXPECT_TRUE(NearPixel(At(230.5f, 384.5f), 255, 255, 255)) << "body left of the text";
    EXPECT_TRUE(NearPixel(At(390.5f, 384.5f), 255, 255, 255)) << "body right of the text";
    EXPECT_TRUE(NearPixel(At(200.5f, 384.5f), 128, 128, 128)) << "left border";
    EXPECT_TRUE(NearPixel(At(312.5f, 350.5f), 128, 128, 128)) << "upper border";
    EXPECT_TRUE(NearPixel(At(150.5f, 384.5f), 0, 0, 0)) << "outside the bubble";
    EXPECT_TRUE(NearPixel(At(300.5f, 430.5f), 0, 255, 0)) << "arrow, on the speaker's side";
    EXPECT_TRUE(NearPixel(At(330.5f, 430.5f), 0, 0, 0)) << "no arrow on the other side";
}

void DrawLogo(CTextsWorld& w, CBackground* pBackground)
{
    CopyString(w.m_pData->m_szLogoKeys[0], LOGO_KEY_UNITS, u"FIRST");
    ASSERT_EQ(pBackground->Load(), RESULT_OK);
    ASSERT_EQ(pBackground->m_nLogo, 0);
    pBackground->RenderLogo();
}

void CheckLogo(const PixelAtFn& At)
{
    EXPECT_TRUE(NearPixel(At(256.5f, 192.5f), 255, 0, 0)) << "top left";
    EXPECT_TRUE(NearPixel(At(768.5f, 192.5f), 0, 255, 0)) << "top right";
    EXPECT_TRUE(NearPixel(At(256.5f, 576.5f), 0, 0, 255)) << "bottom left";
    EXPECT_TRUE(NearPixel(At(768.5f, 576.5f), 255, 255, 0)) << "bottom right";
    EXPECT_TRUE(NearPixel(At(1.5f, 1.5f), 255, 0, 0)) << "the screen's corner";
    EXPECT_TRUE(NearPixel(At(1022.5f, 766.5f), 255, 255, 0)) << "the opposite corner";
}

// The background picture, the big loading sprite and the black fade are the later quads of their objects (the
// logo and the small sprite come first): each must draw over the whole screen or at its own place too.
void DrawPictureAndSprite(CBackground* pBackground)
{
    ASSERT_EQ(pBackground->Load(), RESULT_OK);
    ASSERT_EQ(pBackground->SetBackgroundTexture(u"textures/scene_back.png"), RESULT_OK);
    pBackground->Render(0, 1, 0, 1);
}

void CheckPictureAndSprite(const PixelAtFn& At)
{
    EXPECT_TRUE(NearPixel(At(100.5f, 100.5f), 90, 60, 30)) << "background picture";
    EXPECT_TRUE(NearPixel(At(1000.5f, 700.5f), 90, 60, 30)) << "background picture's far corner";
    EXPECT_TRUE(NearPixel(At(512.5f, 384.5f), 255, 0, 255)) << "big loading sprite";
}

// A menu page of one button (page 12, item 46) whose text is the strings table's entry: indexed, so that the
// symbol table turns its units into characters. The font's second page holds the table's S caron and OE as solid
// glyphs like the first page's letters; the button's frame is dark blue. With a menu font of 40 x 40 the two
// glyphs of the text lie side by side at the screen's centre.
class CMenuPage
{
public:
    explicit CMenuPage(CTextsWorld& w) : m_w(w)
    {
        w.UseIndexedMode(true);
        w.m_pStrings->m_awSymbols[0x8A] = 0x160; // S caron, as the demo data's table has it
        w.m_pStrings->m_awSymbols[0x8C] = 0x152; // OE
        SCharsetPageSource pages[2];
        for (SCharsetPageSource& page : pages)
        {
            page.byReferenceSize = 16;
            page.fTextureWidth = 64;
            page.fTextureHeight = 64;
            page.aGlyphs[0x20] = SGlyphRect{0.625f, 0.0f, 0.875f, 0.25f};
        }
        for (int c = 33; c <= 126; ++c)
            pages[0].aGlyphs[c] = SGlyphRect{0.0f, 0.0f, 0.25f, 0.25f};
        pages[1].aGlyphs[0x60] = pages[1].aGlyphs[0x52] = SGlyphRect{0.0f, 0.0f, 0.25f, 0.25f};
        std::vector<BYTE> charset;
        BuildCharsetFile({pages[0], pages[1]}, 2, &charset);
        EXPECT_EQ(w.m_pFont->MakeFontCharsetFromAddress(charset.data(), static_cast<DWORD>(charset.size())), RESULT_OK);
        C3DTexture* apPages[2] = {w.m_pFontTexture, w.m_pFontTexture};
        EXPECT_EQ(w.m_pFont->SetPageTextures(apPages, 2), RESULT_OK);

        std::vector<BYTE> rgba(4 * 4 * 4, 0);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i + 2] = 96, rgba[i + 3] = 255;
        m_pFrameTexture = w.m_pEngine->CreateTexture(1, 0x52);
        EXPECT_NE(m_pFrameTexture, nullptr);
        EXPECT_EQ(m_pFrameTexture->CreateFromPixels(4, 4, 32, rgba.data(), nullptr), RESULT_OK);
        C3DTexture* apFrame[FRAME_PART_COUNT];
        std::fill(std::begin(apFrame), std::end(apFrame), m_pFrameTexture);
        CMenus* pMenus = w.Menus();
        for (CNinePartFrame** pp : {&pMenus->m_pButtonFrame, &pMenus->m_pTextFrame})
        {
            *pp = new CNinePartFrame(w.p);
            EXPECT_EQ((*pp)->Create(apFrame), RESULT_OK);
        }
        // Frames two characters wider and two lines high around the text.
        pMenus->m_fWidthRatio = pMenus->m_fHeightRatio = 2.0f;
        pMenus->SetTextCallback(DrawTextCallback);
        pMenus->m_pItemStrings = new DWORD[MENU_ITEM_COUNT]();
        w.m_pWorld->m_fMenuFontWidth = w.m_pWorld->m_fMenuFontHeight = 40.0f;
        w.m_pData->m_pMainFont = w.m_pFont;
    }
    ~CMenuPage()
    {
        m_w.Menus()->Unload();
        m_w.m_pEngine->DestroyTexture(m_pFrameTexture);
    }
    // Shows the page with the table's one entry holding these units and draws it.
    void Draw(const std::u16string& strEntry)
    {
        CStringsManager* s = m_w.m_pStrings;
        delete[] s->m_pszText;
        delete[] s->m_pwOffsets;
        s->m_pszText = new WCHAR[strEntry.size() + 1];
        std::copy(strEntry.c_str(), strEntry.c_str() + strEntry.size() + 1, s->m_pszText);
        s->m_pwOffsets = new WORD[1]{0};
        s->m_nEntries = 1;
        ASSERT_EQ(m_w.Menus()->ShowPage(12), RESULT_OK);
        m_w.Menus()->CMenuDialog::Render();
    }

private:
    CTextsWorld& m_w;
    C3DTexture* m_pFrameTexture = nullptr;
};

void CheckButtonText(const PixelAtFn& At, bool bGlyphs, const char* pszWhat)
{
    const int c = bGlyphs ? 255 : 0;
    EXPECT_TRUE(NearPixel(At(492.5f, 384.5f), c, c, bGlyphs ? 255 : 96)) << pszWhat << ": first glyph";
    EXPECT_TRUE(NearPixel(At(532.5f, 384.5f), c, c, bGlyphs ? 255 : 96)) << pszWhat << ": second glyph";
    EXPECT_TRUE(NearPixel(At(452.5f, 384.5f), 0, 0, 96)) << pszWhat << ": frame beside the text";
}

// The texts' world over one of the renderers' own fixtures.
template <class TRenderer> class TextsPixelTest : public TRenderer
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(this->StartRenderer());
        m_world.Start(this->m_pInfos.get(), this->m_pEngine);
    }
    void TearDown() override
    {
        if (m_pPopup)
            m_pPopup->Unload();
        delete m_pPopup;
        if (m_pBackground)
            m_pBackground->Unload();
        delete m_pBackground;
        m_world.Stop();
        TRenderer::TearDown();
    }
    void SpeakerPageInItsBubble(const std::function<PixelAtFn()>& grab)
    {
        m_pPopup = new CPopupText(m_world.p);
        this->BeginFrame();
        DrawSpeakerPage(m_world, m_pPopup);
        CheckSpeakerPage(grab());
        this->m_pEngine->EndFrame();
    }
    void LogoAtItsPlace(const std::function<PixelAtFn()>& grab)
    {
        m_pBackground = new CBackground(m_world.p);
        this->BeginFrame();
        DrawLogo(m_world, m_pBackground);
        CheckLogo(grab());
        this->m_pEngine->EndFrame();
    }

    void BackgroundQuadsAtTheirPlaces(const std::function<PixelAtFn()>& grab)
    {
        m_pBackground = new CBackground(m_world.p);
        this->BeginFrame();
        DrawPictureAndSprite(m_pBackground);
        CheckPictureAndSprite(grab());
        m_pBackground->RenderFade(255);
        EXPECT_TRUE(NearPixel(grab()(100.5f, 100.5f), 0, 0, 0)) << "black fade";
        this->m_pEngine->EndFrame();
    }

    // The table's S caron and OE draw as the first page's S and O do; two blanks draw nothing.
    void MenuButtonShowsTheTablesLetters(const std::function<PixelAtFn()>& grab)
    {
        CMenuPage page(m_world);
        const struct
        {
            std::u16string strEntry;
            bool bGlyphs;
            const char* pszWhat;
        } kCases[] = {{u"\u008A\u008C", true, "S caron and OE"}, {u"SO", true, "S and O"}, {u"  ", false, "blanks"}};
        for (const auto& c : kCases)
        {
            this->BeginFrame();
            page.Draw(c.strEntry);
            CheckButtonText(grab(), c.bGlyphs, c.pszWhat);
            this->m_pEngine->EndFrame();
        }
    }

    CTextsWorld m_world;
    CPopupText* m_pPopup = nullptr;
    CBackground* m_pBackground = nullptr;
};

class TextsGLTest : public TextsPixelTest<RendererGLTest>
{
protected:
    PixelAtFn Grab()
    {
        return [this](float x, float y) { return PixelAt(x, y); };
    }
};

TEST_F(TextsGLTest, SpeakerPageInItsBubble)
{
    SpeakerPageInItsBubble([this] { return Grab(); });
}

TEST_F(TextsGLTest, LogoAtItsPlace)
{
    LogoAtItsPlace([this] { return Grab(); });
}

TEST_F(TextsGLTest, BackgroundQuadsAtTheirPlaces)
{
    BackgroundQuadsAtTheirPlaces([this] { return Grab(); });
}

TEST_F(TextsGLTest, MenuButtonShowsTheTablesLetters)
{
    MenuButtonShowsTheTablesLetters([this] { return Grab(); });
}

class TextsDX81Test : public TextsPixelTest<RendererDX81Test>
{
protected:
    PixelAtFn Grab()
    {
        m_frame = Frame();
        return [this](float x, float y) { return PixelAt(m_frame, x, y); };
    }
    std::vector<D3DCOLOR> m_frame;
};

TEST_F(TextsDX81Test, SpeakerPageInItsBubble)
{
    SpeakerPageInItsBubble([this] { return Grab(); });
}

TEST_F(TextsDX81Test, LogoAtItsPlace)
{
    LogoAtItsPlace([this] { return Grab(); });
}

TEST_F(TextsDX81Test, BackgroundQuadsAtTheirPlaces)
{
    BackgroundQuadsAtTheirPlaces([this] { return Grab(); });
}

TEST_F(TextsDX81Test, MenuButtonShowsTheTablesLetters)
{
    MenuButtonShowsTheTablesLetters([this] { return Grab(); });
}
} // namespace
} // namespace texts_test
