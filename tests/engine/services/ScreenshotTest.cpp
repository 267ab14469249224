// Screenshot over the memory renderer in a managed world: texture sizes by renderer family, the quad, the
// rebuild on a resized back buffer, the fade, the part drawn per orientation and a backdrop kept from the captures.
#include <gtest/gtest.h>

#include "engine/core/ModuleRegistry.h"
#include "engine/core/ParamStatic.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/services/Screenshot.h"
#include "support/MemoryEngine.h"
#include "support/TestWorld.h"

namespace
{
class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.SetParameters(&m_param, &m_param, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
        ASSERT_EQ(ChooseMemoryRenderer(&m_world), RESULT_OK);
        ASSERT_EQ(m_world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
    }
    void TearDown() override { m_world.Unload(); }
    SSharedInfos* Infos() { return m_world.m_pSharedInfos; }
    C3DEngineMemory* E() { return static_cast<C3DEngineMemory*>(m_world.m_p3DEngine); }
    CScreenshot* Shot() { return m_world.m_pScreenshot; }
    void UseDirect3D() { Infos()->m_modRenderer.pDesc = FindModuleDesc(MODULE_RENDERER, MODULE_ID_RENDERER_DX81); }
    vec2 UV(DWORD dwVertex)
    {
        vec2 v;
        Shot()->m_pQuad->GetVertexUV(&v, dwVertex);
        return v;
    }

    // The texture the quad drew last.
    C3DTexture* Drawn() { return Shot()->m_pQuad->GetPartTexture(0, 0); }

    CParamStatic m_param{nullptr, 0};
    CTestManagedWorld m_world;
};

TEST_F(ScreenshotTest, TextureSizeFollowsTheRendererFamily)
{
    struct
    {
        bool bDirect3D;
        WORD wRealWidth, wRealHeight, wTexWidth, wTexHeight;
    } cases[] = {{false, 1024, 768, 1024, 1024},
                 {true, 1024, 768, 1024, 768},
                 {false, 800, 600, 1024, 1024},
                 {true, 800, 600, 800, 600},
                 {false, 512, 256, 512, 256}};
    for (const auto& c : cases)
    {
        if (c.bDirect3D)
            UseDirect3D();
        Infos()->m_wRealWidth = c.wRealWidth;
        Infos()->m_wRealHeight = c.wRealHeight;
        ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
        EXPECT_EQ(Shot()->m_pTexture->m_wWidth, c.wTexWidth);
        EXPECT_EQ(Shot()->m_pTexture->m_wHeight, c.wTexHeight);
        EXPECT_EQ(Shot()->m_pTexture->m_byDepth, 24);
        EXPECT_EQ(Shot()->m_dwLoadFlags, m_world.m_dwInfoFlags);
        Shot()->Unload();
        Infos()->m_modRenderer.pDesc = FindModuleDesc(MODULE_RENDERER, MODULE_ID_RENDERER_GL);
    }
}

TEST_F(ScreenshotTest, QuadCoversTheVirtualScreenWithTheCapturedCorner)
{
    ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
    C3DObject* pQuad = Shot()->m_pQuad;
    EXPECT_EQ(pQuad->m_dwPartCount, 4u);
    EXPECT_EQ(pQuad->GetPartTexture(0, 0), Shot()->m_pTexture);
    EXPECT_FLOAT_EQ(pQuad->GetMatrix()[12], 512.0f);
    EXPECT_FLOAT_EQ(pQuad->GetMatrix()[13], 384.0f);
    vec3 v;
    pQuad->GetVertexPosition(&v, 0);
    EXPECT_FLOAT_EQ(v.x, -512.0f);
    EXPECT_FLOAT_EQ(v.y, -384.0f);
    // U = 1024 / 1024, V = 1 - 768 / 1024; part 1 turns the picture half a turn.
    EXPECT_FLOAT_EQ(UV(0).y, 0.25f);
    EXPECT_FLOAT_EQ(UV(3).x, 1.0f);
    EXPECT_FLOAT_EQ(UV(3).y, 1.0f);
    EXPECT_FLOAT_EQ(UV(4).x, 1.0f);
    EXPECT_FLOAT_EQ(UV(7).y, 0.25f);
    pQuad->GetVertexPosition(&v, 13); // part 3 exchanges the sides
    EXPECT_FLOAT_EQ(v.x, 384.0f);
    EXPECT_FLOAT_EQ(v.y, -512.0f);
}

TEST_F(ScreenshotTest, CaptureRebuildsForAResizedBackBuffer)
{
    UseDirect3D();
    ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
    Infos()->m_wRealWidth = 800;
    Infos()->m_wRealHeight = 600;
    Shot()->Capture(0, 0, 0, 0);
    ASSERT_NE(Shot()->m_pTexture, nullptr);
    EXPECT_EQ(Shot()->m_pTexture->m_wWidth, 800);
    EXPECT_EQ(Shot()->m_pTexture->m_wHeight, 600);
    EXPECT_EQ(Shot()->m_wCaptureHeight, 600);
    EXPECT_FLOAT_EQ(Shot()->m_fAlpha, 1.0f);
    // A failed rebuild leaves no copy; later captures and draws do nothing.
    E()->m_hrTextureInit = RESULT_FAILED;
    Infos()->m_wRealWidth = 640;
    Shot()->Capture(0, 0, 0, 0);
    EXPECT_EQ(Shot()->m_pTexture, nullptr);
    EXPECT_EQ(Shot()->m_pQuad, nullptr);
    Shot()->DrawWithAlpha(255);
    E()->m_hrTextureInit = RESULT_OK;
}

TEST_F(ScreenshotTest, FadeFallsByTheTimeFactorAndStopsAtZero)
{
    ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
    EXPECT_FLOAT_EQ(Shot()->m_fFadeStep, 0.075f);
    Shot()->m_fAlpha = 1.0f;
    Infos()->m_dTimeFactor = 2.0;
    Shot()->Update();
    EXPECT_NEAR(Shot()->m_fAlpha, 0.85f, 1e-6f);
    Shot()->m_fAlpha = 0.05f;
    Infos()->m_dTimeFactor = 1.0;
    Shot()->Update();
    EXPECT_EQ(Shot()->m_fAlpha, 0.0f);
    Shot()->Update();
    EXPECT_EQ(Shot()->m_fAlpha, 0.0f);
}

TEST_F(ScreenshotTest, RenderDrawsThePartOfTheViewOrientation)
{
    ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
    const size_t nBefore = E()->CountLog("Submit");
    Shot()->Render(); // alpha 0: nothing
    EXPECT_EQ(E()->CountLog("Submit"), nBefore);
    Shot()->m_fAlpha = 0.5f;
    const int aiFirstIndex[5] = {-1, 0, 4, 12, 8};
    for (INT iOrientation = 0; iOrientation <= 5; ++iOrientation)
    {
        E()->m_vLog.clear();
        E()->m_pView->m_iOrientation = iOrientation;
        Shot()->Render();
        const bool bDrawn = iOrientation >= 1 && iOrientation <= 4;
        ASSERT_EQ(E()->CountLog("Submit"), bDrawn ? 1u : 0u) << iOrientation;
        if (bDrawn)
        {
            EXPECT_EQ(E()->CountLog("Submit " + std::to_string(aiFirstIndex[iOrientation]) + " "), 1u);
        }
    }
    EXPECT_EQ(Shot()->m_pQuad->m_dwColor >> 24, 127u);
    E()->m_pView->m_iOrientation = 1;
}
// A kept backdrop is left alone by the captures that follow (they take turns in a second texture, made by the first
// keep) until it is given back as the backdrop, while the last capture still fades out over it, also through a
// rebuild for a resized back buffer; the unload gives every texture back.
TEST_F(ScreenshotTest, AKeptBackdropOutlivesTheCapturesUntilItIsGivenBack)
{
    const int iLiveBefore = E()->m_iLiveTextures;
    ASSERT_EQ(m_world.LoadScreenshot(), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 1) << "no second texture before a keep";
    Shot()->Capture(0, 0, 0, 0);
    C3DTexture* pText = Shot()->m_pTexture; // the copy a text is shown over
    Shot()->KeepBackdrop();
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 2);
    Shot()->Capture(0, 0, 0, 0); // the frame with the text: the pause's backdrop
    C3DTexture* pPause = Shot()->m_pTexture;
    EXPECT_NE(pText, pPause);
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Drawn(), pPause);
    Shot()->DrawKeptWithAlpha(255);
    EXPECT_EQ(Drawn(), pText);
    Shot()->Capture(0, 0, 0, 0); // the pause page, the resume's cross-fade
    EXPECT_EQ(Shot()->m_pTexture, pPause);
    Shot()->RestoreBackdrop();
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Drawn(), pText);
    Shot()->m_fAlpha = 0.5f;
    Shot()->Render();
    EXPECT_EQ(Drawn(), pPause);
    // Given back, it is no longer kept: the next capture is the backdrop again.
    Shot()->DrawKeptWithAlpha(255);
    EXPECT_EQ(Drawn(), pText);
    Shot()->Capture(0, 0, 0, 0);
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Drawn(), pPause);

    // A keep let go leaves the backdrop as it is and keeps nothing.
    Shot()->KeepBackdrop();
    Shot()->ReleaseBackdrop();
    Shot()->Capture(0, 0, 0, 0);
    Shot()->RestoreBackdrop();
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Drawn(), Shot()->m_pTexture);

    // A copy kept through a rebuild for a resized back buffer stays, drawn with a quad made for its size, until it
    // is given back; the captures go to textures of the new size. Once it is neither kept nor the backdrop it goes.
    Shot()->Capture(0, 0, 0, 0);
    C3DTexture* pKept = Shot()->m_pTexture;
    Shot()->KeepBackdrop();
    Infos()->m_wRealWidth = 800;
    Infos()->m_wRealHeight = 600;
    Shot()->Capture(0, 0, 0, 0); // the pause page in the resized window
    EXPECT_NE(Shot()->m_pTexture, pKept);
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 2);
    Shot()->DrawKeptWithAlpha(255);
    ASSERT_NE(Shot()->m_pOldQuad, nullptr);
    EXPECT_EQ(Shot()->m_pOldQuad->GetPartTexture(0, 0), pKept);
    vec2 uv;
    Shot()->m_pOldQuad->GetVertexUV(&uv, 0);
    EXPECT_FLOAT_EQ(uv.y, 0.25f) << "not the quad of the kept copy's size";
    EXPECT_FLOAT_EQ(UV(0).y, 1.0f - 600.0f / 1024.0f);
    Shot()->RestoreBackdrop();
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Shot()->m_pOldQuad->GetPartTexture(0, 0), pKept);
    // Resized again before the next capture: the copy given back is neither kept nor the backdrop any more.
    Infos()->m_wRealWidth = 640;
    Infos()->m_wRealHeight = 480;
    Shot()->Capture(0, 0, 0, 0);
    EXPECT_EQ(Shot()->m_pOldQuad, nullptr);
    Shot()->DrawWithAlpha(255);
    EXPECT_EQ(Drawn(), Shot()->m_pTexture);
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 1);
    // Let go without being given back, it goes at once; a copy kept at the unload goes with the rest.
    Shot()->KeepBackdrop();
    Infos()->m_wRealWidth = 320;
    Shot()->Capture(0, 0, 0, 0);
    Shot()->ReleaseBackdrop();
    EXPECT_EQ(Shot()->m_pOldQuad, nullptr);
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 1);
    Shot()->KeepBackdrop();
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 2);
    Infos()->m_wRealWidth = 800;
    Shot()->Capture(0, 0, 0, 0);
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore + 2);
    Shot()->Unload();
    EXPECT_EQ(E()->m_iLiveTextures, iLiveBefore);
}
} // namespace
