// The flashlight's states over the memory renderer: turning on, held while the pointer is down, the hold time
// after the release, turning off, presses near and far from the disc, and the play area.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/core/3DMath.h"
#include "engine/render/3DObject.h"
#include "game/ScreenState.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Toolbar.h"

namespace hud
{
namespace
{
class FlashlightTest : public HudTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HudTest::SetUp());
        m_pToolbar = new CToolbar(p);
        ASSERT_EQ(m_pToolbar->Load(), RESULT_OK);
        m_pWorld->m_pToolbar = m_pToolbar;
        m_pLight = std::make_unique<CFlashlight>(p);
        ASSERT_EQ(m_pLight->Load(), RESULT_OK);
    }
    void TearDown() override
    {
        // What a set-up that stopped early made.
        if (m_pLight)
            m_pLight->Unload();
        m_pLight.reset();
        if (m_pWorld)
            m_pWorld->m_pToolbar = nullptr;
        if (m_pToolbar)
            m_pToolbar->Unload();
        delete m_pToolbar;
        HudTest::TearDown();
    }
    // Updates until the state changes; the number of updates (-1 past 1000).
    int FramesUntilStateLeaves(DWORD dwState)
    {
        for (int n = 1; n <= 1000; ++n)
        {
            m_pLight->Update();
            if (m_pLight->m_dwState != dwState)
                return n;
        }
        return -1;
    }
    BYTE CoverAlpha() const { return static_cast<BYTE>(m_pLight->m_pCoverQuad->m_dwColor >> 24); }

    CToolbar* m_pToolbar = nullptr;
    std::unique_ptr<CFlashlight> m_pLight;
};

TEST_F(FlashlightTest, LoadMakesTheFrameAroundTheDisc)
{
    EXPECT_FLOAT_EQ(m_pLight->m_fDiscRadius, 128.0f);
    EXPECT_FLOAT_EQ(m_pLight->m_fFadeStep, 1.0f / 150.0f);
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_OFF);
    EXPECT_FLOAT_EQ(m_pLight->m_vDiscPos.x, 512.0f);
    EXPECT_FLOAT_EQ(m_pLight->m_vDiscPos.y, 384.0f);
    vec3 v;
    m_pLight->m_pFrameMesh->GetVertexPosition(&v, 1);
    EXPECT_FLOAT_EQ(v.x, -1280.0f); // half the background, 2.5 times
    EXPECT_FLOAT_EQ(v.y, -960.0f);
    m_pLight->m_pCoverQuad->GetVertexPosition(&v, 3);
    EXPECT_FLOAT_EQ(v.x, 1.1f * 256.0f);
}

TEST_F(FlashlightTest, LightTurnsOnIsHeldThenLastsItsSecondsAndTurnsOff)
{
    EXPECT_EQ(m_pLight->OnPointerDown(300.0f, 300.0f), RESULT_FAILED); // the click road goes on
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_TURNING_ON);
    EXPECT_FLOAT_EQ(m_pLight->m_vDiscPos.x, 300.0f);
    p->m_bMouseDown[0] = 1;
    EXPECT_NEAR(FramesUntilStateLeaves(FLASHLIGHT_TURNING_ON), 10, 1); // 1 / 0.1, to above 1
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_ON);
    m_pLight->Update();
    EXPECT_EQ(CoverAlpha(), 0);
    // Held: the hold timer waits while the button is down.
    for (int i = 0; i < 500; ++i)
        m_pLight->Update();
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_ON);
    EXPECT_FLOAT_EQ(m_pLight->m_fHoldTimer, 1.0f);
    p->m_bMouseDown[0] = 0;
    const int iHold = FramesUntilStateLeaves(FLASHLIGHT_ON);
    EXPECT_NEAR(iHold, 150, 1); // 5 seconds
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_TURNING_OFF);
    EXPECT_NEAR(FramesUntilStateLeaves(FLASHLIGHT_TURNING_OFF), 100, 1);
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_OFF);
    m_pLight->Update();
    EXPECT_EQ(CoverAlpha(), 255);
}

// The disc is drawn where the pointer is, whatever the camera shows: at the fitting zoom (the scene right of the
// menubar and standing on the toolbar) and zoomed in, its centre is the pointer's place, and its size on screen is
// the one the fitting zoom gives it.
TEST_F(FlashlightTest, TheDiscIsCentredOnThePointerAtTheFittingZoomsSizeWhateverTheCamera)
{
    CHiddenObjectsWorld* pWorld = m_pWorld.get();
    m_pLevel->m_fBackgroundWidth = 1024.0f;
    m_pLevel->m_fBackgroundHeight = 768.0f;
    pWorld->m_iScreenState = eScreenPlay;
    const FLOAT fFit = pWorld->GetFitZoom(1024.0f, 768.0f, 0, 0);
    const FLOAT fLeft = m_pToolbar->m_fMenubarWidth;
    ASSERT_GT(fLeft, 0.0f);
    ASSERT_LT(fFit, 1.0f);
    const struct
    {
        const char* pszName;
        vec3 vCamera;
        FLOAT fZoom;
        FLOAT x, y; // the pointer
    } cases[] = {
        {"the fitting zoom", {fLeft, 768.0f - m_pToolbar->GetBarHeight() - 768.0f * fFit, 0.0f}, fFit, 300.0f, 250.0f},
        {"zoomed in", {-180.0f, -140.0f, 0.0f}, 1.3f, 700.0f, 420.0f},
    };
    C3DMath* pMath = p->m_pMath;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        pWorld->m_vCamera = c.vCamera;
        pWorld->m_fZoom = c.fZoom;
        pWorld->UpdateSceneMatrices();
        ASSERT_NE(m_pData->m_matScene[12], 0.0f);
        m_pLight->OnPointerDown(c.x, c.y);
        m_pLight->Update();
        for (C3DObject* pMesh : {m_pLight->m_pFrameMesh, m_pLight->m_pCoverQuad})
        {
            const vec3 vOrigin = {0.0f, 0.0f, 0.0f}, vRim = {m_pLight->m_fDiscRadius, 0.0f, 0.0f};
            vec3 vCentre, vEdge;
            pMath->Vec3TransformCoord(&vCentre, &vOrigin, pMesh->GetMatrix());
            pMath->Vec3TransformCoord(&vEdge, &vRim, pMesh->GetMatrix());
            EXPECT_FLOAT_EQ(c.x, vCentre.x);
            EXPECT_FLOAT_EQ(c.y, vCentre.y);
            EXPECT_FLOAT_EQ(m_pLight->m_fDiscRadius * fFit, vEdge.x - vCentre.x);
        }
    }
}

TEST_F(FlashlightTest, PressesNearAndFarFromTheDisc)
{
    const struct
    {
        DWORD dwState;
        float fLight;
        float x, y; // the disc is at (300, 300), radius 128
        DWORD dwStateAfter;
        float fLightAfter;
    } cases[] = {
        {FLASHLIGHT_ON, 1.0f, 350.0f, 350.0f, FLASHLIGHT_ON, 1.0f},                  // near: no flicker
        {FLASHLIGHT_ON, 1.0f, 500.0f, 300.0f, FLASHLIGHT_TURNING_ON, 0.0f},          // far: again from dark
        {FLASHLIGHT_TURNING_OFF, 0.4f, 500.0f, 300.0f, FLASHLIGHT_TURNING_ON, 0.4f}, // back on from its light
        {FLASHLIGHT_OFF, 0.0f, 310.0f, 300.0f, FLASHLIGHT_TURNING_ON, 0.0f},
        {FLASHLIGHT_TURNING_ON, 0.3f, 900.0f, 300.0f, FLASHLIGHT_TURNING_ON, 0.3f},
    };
    for (const auto& c : cases)
    {
        m_pLight->m_dwState = c.dwState;
        m_pLight->m_fLight = c.fLight;
        m_pLight->m_fHoldTimer = 0.0f;
        m_pLight->m_vDiscPos = {300.0f, 300.0f, 0.0f};
        m_pLight->OnPointerDown(c.x, c.y);
        EXPECT_EQ(m_pLight->m_dwState, c.dwStateAfter) << c.dwState << " " << c.x;
        EXPECT_FLOAT_EQ(m_pLight->m_fLight, c.fLightAfter) << c.dwState << " " << c.x;
        EXPECT_FLOAT_EQ(m_pLight->m_fHoldTimer, 1.0f);
        EXPECT_FLOAT_EQ(m_pLight->m_vDiscPos.x, c.x);
    }
}

TEST_F(FlashlightTest, MenubarAndListAreOutsideThePlayArea)
{
    const struct
    {
        bool bHudHidden, bListHidden;
        float x, y;
        bool bInside;
    } cases[] = {
        {false, false, 30.0f, 300.0f, false},                                      // on the menubar
        {false, false, 60.0f, 300.0f, true},                                       // its edge belongs to the play area
        {false, false, 500.0f, 740.0f, false},                                     // on the toolbar list
        {false, false, 500.0f, 723.0f, true},  {true, false, 30.0f, 300.0f, true}, // the stage hides the HUD
        {false, true, 500.0f, 740.0f, true},                                       // the stage hides the list
    };
    for (const auto& c : cases)
    {
        m_pLevel->m_bHudHidden = c.bHudHidden;
        m_pLevel->m_bListHidden = c.bListHidden;
        m_pLight->Reset();
        m_pLight->OnPointerDown(c.x, c.y);
        EXPECT_EQ(m_pLight->m_dwState == FLASHLIGHT_TURNING_ON, c.bInside) << c.x << " " << c.y;
        m_pLight->OnPointerMove(c.x, c.y, 0.0f);
        EXPECT_EQ(m_pLight->m_vDiscPos.x == c.x, c.bInside) << c.x << " " << c.y;
    }
    EXPECT_EQ(m_pLight->OnPointerUp(500.0f, 300.0f), RESULT_FAILED);
    m_pLight->Reset();
    EXPECT_EQ(m_pLight->m_dwState, FLASHLIGHT_OFF);
    EXPECT_FLOAT_EQ(m_pLight->m_vDiscPos.x, 512.0f);
}

TEST_F(FlashlightTest, TutorialDrawsTheHoleAtAPointWithAnOpenCover)
{
    const vec3 at = {512.0f, 192.0f, 0.0f};
    E()->m_vLog.clear();
    m_pData->m_matScene[12] = 7.0f; // the scene's matrix does not move the hole
    m_pLight->RenderAt(&at);
    EXPECT_EQ(E()->CountLog("Draw"), 2u);
    EXPECT_EQ(CoverAlpha(), 0);
    EXPECT_FLOAT_EQ(m_pLight->m_pFrameMesh->GetMatrix()[12], 512.0f);
    EXPECT_FLOAT_EQ(m_pLight->m_pFrameMesh->GetMatrix()[13], 192.0f);
}

TEST_F(FlashlightTest, NoSecondsToShowStillEnds)
{
    SetGameText(GameTextWith("FLASHLIGHT_SECONDS_SHOWED", "0"));
    CFlashlight light(p);
    ASSERT_EQ(light.Load(), RESULT_OK);
    light.OnPointerDown(300.0f, 300.0f);
    light.m_dwState = FLASHLIGHT_ON;
    SetFrameTime(0.0);
    light.Update();
    SetFrameTime(1.0);
    light.Update();
    EXPECT_EQ(light.m_dwState, FLASHLIGHT_TURNING_OFF);
    light.Unload();
}
} // namespace
} // namespace hud
