// Real pixels on both renderers: a popup text page spoken from the left in its bubble, an intro logo filling
// the screen the right way up, and the background's other quads and loading sprite.
#include <gtest/gtest.h>

#include <functional>

#include "TextsFixture.h"
#include "engine/core/Text.h"
#include "engine/render/dx81/RendererDX81Fixture.h"
#include "engine/render/gl/RendererGLFixture.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/PopupText.h"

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
} // namespace
} // namespace texts_test
