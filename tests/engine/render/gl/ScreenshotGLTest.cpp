// The screenshot's cross-fade and a kept backdrop on the OpenGL renderer, checked in pixels.
#include "RendererGLFixture.h"

#include "engine/core/ModuleRegistry.h"
#include "engine/core/World.h"
#include "engine/services/Screenshot.h"

namespace
{
class ScreenshotGLTest : public RendererGLTest
{
protected:
    void StartWorld(int iWidth, int iHeight)
    {
        ASSERT_NO_FATAL_FAILURE(StartRenderer(iWidth, iHeight));
        m_world.m_p3DEngine = m_pEngine;
        m_pInfos->m_pWorld = &m_world;
        m_pInfos->m_modRenderer.pDesc = FindModuleDesc(MODULE_RENDERER, MODULE_ID_RENDERER_GL);
    }
    void TearDown() override
    {
        if (m_pScreenshot)
        {
            m_pScreenshot->Unload();
            delete m_pScreenshot;
        }
        for (C3DObject* p : m_vQuads)
            m_pEngine->DestroyObject(p);
        RendererGLTest::TearDown();
        m_world.m_p3DEngine = nullptr;
    }
    void Quad(float fTop, float fBottom, DWORD dwColor)
    {
        C3DObject* p = MakeScreenQuad(0x28010, 0x20C29, 0, fTop, 1024, fBottom, dwColor);
        p->Draw();
        m_vQuads.push_back(p);
    }
    static void ExpectNear(const SPixel& px, int r, int g, int b)
    {
        EXPECT_NEAR(px.r, r, 1);
        EXPECT_NEAR(px.g, g, 1);
        EXPECT_NEAR(px.b, b, 1);
    }

    CWorld m_world;
    CScreenshot* m_pScreenshot = nullptr;
    std::vector<C3DObject*> m_vQuads;
};

TEST_F(ScreenshotGLTest, CapturedFrameAtHalfAlphaGivesTheMeanColour)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(1024, 768));
    m_pScreenshot = new CScreenshot(m_pInfos.get());
    ASSERT_EQ(m_pScreenshot->Load(0x2422), RESULT_OK);
    EXPECT_EQ(m_pScreenshot->m_pTexture->m_wWidth, 1024);
    EXPECT_EQ(m_pScreenshot->m_pTexture->m_wHeight, 1024);

    // The old screen: red above, green below.
    BeginFrame();
    Quad(0, 384, 0xFFFF0000);
    Quad(384, 768, 0xFF00FF00);
    m_pScreenshot->Capture(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(m_pScreenshot->m_fAlpha, 1.0f);
    ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);

    // The new screen, blue, with the copy over it at half its alpha.
    BeginFrame();
    Quad(0, 768, 0xFF0000FF);
    m_pScreenshot->m_fAlpha = 0.5f;
    m_pScreenshot->Render();
    ExpectNear(PixelAt(100, 100), 127, 0, 128);
    ExpectNear(PixelAt(900, 300), 127, 0, 128);
    ExpectNear(PixelAt(100, 700), 0, 127, 128);
    ExpectNear(PixelAt(900, 500), 0, 127, 128);
    ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);

    // Faded out: only the new screen.
    BeginFrame();
    Quad(0, 768, 0xFF0000FF);
    m_pScreenshot->m_fAlpha = 0.0f;
    m_pScreenshot->Render();
    ExpectNear(PixelAt(100, 100), 0, 0, 255);
}

TEST_F(ScreenshotGLTest, ResizedBackBufferRebuildsAPowerOfTwoTexture)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(1024, 768));
    m_pScreenshot = new CScreenshot(m_pInfos.get());
    ASSERT_EQ(m_pScreenshot->Load(0x2422), RESULT_OK);
    m_pInfos->m_wRealWidth = 800;
    m_pInfos->m_wRealHeight = 600;
    BeginFrame();
    m_pScreenshot->Capture(0, 0, 0, 0);
    ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    ASSERT_NE(m_pScreenshot->m_pTexture, nullptr);
    EXPECT_EQ(m_pScreenshot->m_pTexture->m_wWidth, 1024);
    EXPECT_EQ(m_pScreenshot->m_pTexture->m_wHeight, 1024);
    EXPECT_EQ(m_pScreenshot->m_wCaptureWidth, 800);
}
// A text's copy kept while the pause's frames are captured comes back as the backdrop, with the last capture (the
// pause page) fading out over it; also when the back buffer changed size meanwhile (the window resized during the
// pause): the whole screen shows the text's copy, not the pause page captured at the new size.
TEST_F(ScreenshotGLTest, AKeptCopyIsTheBackdropAgainUnderTheFadeOfTheLastCapture)
{
    const struct
    {
        const char* pszWhat;
        WORD wPauseWidth, wPauseHeight; // the back buffer while the pause page is captured
    } kCases[] = {
        {"one size", 1024, 768},
        {"resized during the pause", 800, 600},
    };
    ASSERT_NO_FATAL_FAILURE(StartWorld(1024, 768));
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_pInfos->m_wRealWidth = 1024;
        m_pInfos->m_wRealHeight = 768;
        m_pScreenshot = new CScreenshot(m_pInfos.get());
        ASSERT_EQ(m_pScreenshot->Load(0x2422), RESULT_OK);
        BeginFrame();
        Quad(0, 768, 0xFFFF0000);
        m_pScreenshot->Capture(0, 0, 0, 0);
        ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        m_pScreenshot->KeepBackdrop();
        m_pInfos->m_wRealWidth = c.wPauseWidth;
        m_pInfos->m_wRealHeight = c.wPauseHeight;
        BeginFrame();
        Quad(0, 768, 0xFF00FF00);
        m_pScreenshot->Capture(0, 0, 0, 0);
        ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        m_pScreenshot->RestoreBackdrop();

        BeginFrame();
        Quad(0, 768, 0xFF0000FF);
        m_pScreenshot->DrawWithAlpha(255);
        ExpectNear(PixelAt(100, 100), 255, 0, 0);
        ExpectNear(PixelAt(900, 700), 255, 0, 0);
        m_pScreenshot->m_fAlpha = 0.5f;
        m_pScreenshot->Render();
        ExpectNear(PixelAt(100, 100), 128, 127, 0);
        ExpectNear(PixelAt(900, 700), 128, 127, 0);
        ASSERT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        m_pScreenshot->Unload();
        delete m_pScreenshot;
        m_pScreenshot = nullptr;
    }
}
} // namespace
