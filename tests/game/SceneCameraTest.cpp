// The scene camera: the fitting zoom, zoom about the pointer and its limits, the allowance past the edges, the
// lock modes, the matrices and the eased moves.
#include <gtest/gtest.h>

#include "game/PlayFixture.h"
#include "game/ScreenState.h"

using play_test::CPlayWorld;

namespace
{
// Play area of the fixture: 960 x 672 right of the 64-pixel menubar and above the 96-pixel bar.
constexpr FLOAT kFit = 0.9375f;       // max(960 / 1024, 672 / 768)
constexpr FLOAT kBottomEdge = -48.0f; // 672 - 768 x 0.9375: the scene's bottom on the bar

class SceneCameraTest : public ::testing::Test
{
protected:
    void Clamp(vec3* pPosition, FLOAT* pfZoom, FLOAT fStep = 0.0f, BYTE bToggle = 0, FLOAT* pfOverscroll = nullptr,
               BYTE bNoDecay = 0)
    {
        m_world.ClampCamera(pPosition, pfZoom, fStep, bToggle, pfOverscroll, bNoDecay);
    }
    void PointerAt(FLOAT fX, FLOAT fY)
    {
        m_world.Infos()->m_fMouseX = fX;
        m_world.Infos()->m_fMouseY = fY;
    }

    CPlayWorld m_world;
};
} // namespace

TEST_F(SceneCameraTest, ResetStartsAtTheFittingZoomOnTheMenubarAndTheBar)
{
    m_world.ResetCamera();
    EXPECT_FLOAT_EQ(kFit, m_world.m_fZoom);
    EXPECT_FLOAT_EQ(64.0f, m_world.m_vCamera.x);
    EXPECT_FLOAT_EQ(kBottomEdge, m_world.m_vCamera.y);

    m_world.m_level.a.bFarEdge = true;
    m_world.ResetCamera();
    EXPECT_FLOAT_EQ(0.0f, m_world.m_vCamera.y);

    // Without menubar and bar the 1024 x 768 scene is the screen.
    m_world.m_level.a.bHudHidden = true;
    m_world.m_level.a.bListHidden = true;
    m_world.ResetCamera();
    EXPECT_FLOAT_EQ(1.0f, m_world.m_fZoom);
    EXPECT_FLOAT_EQ(0.0f, m_world.m_vCamera.x);
    EXPECT_FLOAT_EQ(0.0f, m_world.GetFitZoom(1024.0f, 768.0f, 1, 1) - 1.0f);
    EXPECT_FLOAT_EQ(kFit, m_world.GetFitZoom(1024.0f, 768.0f, 0, 0));
}

TEST_F(SceneCameraTest, ZoomKeepsTheScenePointUnderThePointer)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    PointerAt(500.0f, 300.0f);
    vec3 vCamera = {-200.0f, -150.0f, 0.0f};
    FLOAT fZoom = 1.5f;
    const FLOAT fSceneX = (500.0f - vCamera.x) / fZoom;
    const FLOAT fSceneY = (300.0f - vCamera.y) / fZoom;

    Clamp(&vCamera, &fZoom, 0.25f);
    EXPECT_FLOAT_EQ(1.75f, fZoom);
    EXPECT_NEAR(fSceneX, (500.0f - vCamera.x) / fZoom, 1e-3f);
    EXPECT_NEAR(fSceneY, (300.0f - vCamera.y) / fZoom, 1e-3f);
}

TEST_F(SceneCameraTest, ZoomStaysBetweenTheFitAndTheLargestZoom)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    PointerAt(500.0f, 300.0f);
    struct SCase
    {
        FLOAT fZoom, fStep;
        BYTE bToggle;
        FLOAT fExpected;
    } cases[] = {
        {1.0f, -1.0f, 0, kFit}, // below the fit
        {1.0f, 5.0f, 0, 2.0f},  // above the largest
        {-1.0f, 0.0f, 0, kFit}, // -1 is the fit
        {kFit, 0.0f, 1, 2.0f},  // the toggle goes to the largest zoom...
        {2.0f, 0.0f, 1, kFit},  // ... and back to the fit
        {1.2f, 0.0f, 1, 2.0f},
    };
    for (const SCase& c : cases)
    {
        vec3 vCamera = {64.0f, kBottomEdge, 0.0f};
        FLOAT fZoom = c.fZoom;
        Clamp(&vCamera, &fZoom, c.fStep, c.bToggle);
        EXPECT_FLOAT_EQ(c.fExpected, fZoom) << c.fZoom << " " << c.fStep << " " << int(c.bToggle);
    }
}

TEST_F(SceneCameraTest, ToggleZoomsAboutTheScreenCentre)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    PointerAt(10.0f, 10.0f);
    vec3 vCamera = {-300.0f, -250.0f, 0.0f};
    FLOAT fZoom = 1.8f;
    const FLOAT fSceneX = (512.0f - vCamera.x) / fZoom;
    const FLOAT fSceneY = (384.0f - vCamera.y) / fZoom;
    Clamp(&vCamera, &fZoom, 0.0f, 1);
    EXPECT_FLOAT_EQ(2.0f, fZoom);
    EXPECT_NEAR(fSceneX, (512.0f - vCamera.x) / fZoom, 1e-3f);
    EXPECT_NEAR(fSceneY, (384.0f - vCamera.y) / fZoom, 1e-3f);
}

TEST_F(SceneCameraTest, HeldPointerPansAQuarterOfThePlayAreaPastTheEdgesUntilTheAllowanceDecays)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    FLOAT fOverscroll = 1.0f;
    FLOAT fZoom = 2.0f;
    // Full allowance at zoom 2: 960 / 4 x 2 = 480 past the left edge, 672 / 4 x 2 = 336 past the top.
    vec3 vCamera = {5000.0f, 5000.0f, 0.0f};
    Clamp(&vCamera, &fZoom, 0.0f, 0, &fOverscroll, 1);
    EXPECT_FLOAT_EQ(1.0f, fOverscroll);
    EXPECT_NEAR(64.0f + 480.0f, vCamera.x, 1e-3f);
    EXPECT_NEAR(336.0f, vCamera.y, 1e-3f);
    vCamera = {-5000.0f, -5000.0f, 0.0f};
    Clamp(&vCamera, &fZoom, 0.0f, 0, &fOverscroll, 1);
    EXPECT_NEAR(1024.0f - 2048.0f - 480.0f, vCamera.x, 1e-3f);
    EXPECT_NEAR(672.0f - 1536.0f - 336.0f, vCamera.y, 1e-3f);

    // Released: the allowance falls by 0.1 a frame and the camera is back inside after ten frames or so.
    vCamera = {5000.0f, 5000.0f, 0.0f};
    Clamp(&vCamera, &fZoom, 0.0f, 0, &fOverscroll, 0);
    EXPECT_NEAR(0.9f, fOverscroll, 1e-6f);
    const FLOAT fFirst = vCamera.x;
    EXPECT_LT(fFirst, 544.0f);
    EXPECT_GT(fFirst, 64.0f);
    for (int i = 0; i < 11; ++i)
        Clamp(&vCamera, &fZoom, 0.0f, 0, &fOverscroll, 0);
    EXPECT_EQ(0.0f, fOverscroll);
    EXPECT_FLOAT_EQ(64.0f, vCamera.x);
    EXPECT_FLOAT_EQ(0.0f, vCamera.y);

    // At the fitting zoom there is no allowance.
    fOverscroll = 1.0f;
    fZoom = -1.0f;
    vCamera = {5000.0f, 5000.0f, 0.0f};
    Clamp(&vCamera, &fZoom, 0.0f, 0, &fOverscroll, 1);
    EXPECT_FLOAT_EQ(64.0f, vCamera.x);
    EXPECT_FLOAT_EQ(0.0f, vCamera.y);
}

TEST_F(SceneCameraTest, LockedDragAndQuizStagesFixTheZoomAndPinTheView)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    struct SCase
    {
        DWORD dwLock;
        bool bDrag, bQuiz, bFarX, bFarY;
        FLOAT fZoom, fX, fY;
    } cases[] = {
        {1, false, false, false, false, kFit, 64.0f, 0.0f},                       // locked at the fit, clamped as usual
        {2, false, false, false, false, 2.0f, 64.0f, 0.0f},                       // locked at the largest zoom
        {0, true, false, false, false, 1.75f, 64.0f, 0.0f},                       // a drag stage pins the near edges...
        {0, true, false, true, true, 1.75f, 1024.0f - 1536.0f, 672.0f - 1152.0f}, // ... or the far ones
        {0, false, true, false, true, kFit, 64.0f, 672.0f - 1152.0f},             // a quiz takes the fit
    };
    for (const SCase& c : cases)
    {
        m_world.m_level.a.dwLock = c.dwLock;
        m_world.m_level.a.bHandlesDrag = c.bDrag;
        m_world.m_level.a.bQuiz = c.bQuiz;
        m_world.m_level.a.bPinFarX = c.bFarX;
        m_world.m_level.a.bPinFarY = c.bFarY;
        // Pinned, the view stays on the edges while a pointer is held (full allowance): a drag stage's scene does
        // not slide off the play area under its torch.
        for (FLOAT fHeld : {0.0f, c.bDrag || c.bQuiz ? 1.0f : 0.0f})
        {
            vec3 vCamera = {100.0f, 100.0f, 0.0f};
            FLOAT fZoom = 1.5f;
            FLOAT fOverscroll = fHeld;
            Clamp(&vCamera, &fZoom, 0.25f, 0, &fOverscroll, 1);
            EXPECT_FLOAT_EQ(c.fZoom, fZoom) << c.dwLock << c.bDrag << c.bQuiz << fHeld;
            EXPECT_FLOAT_EQ(c.fX, vCamera.x) << c.dwLock << c.bDrag << c.bQuiz << fHeld;
            EXPECT_FLOAT_EQ(c.fY, vCamera.y) << c.dwLock << c.bDrag << c.bQuiz << fHeld;
        }
    }
}

TEST_F(SceneCameraTest, ZoomIsFixedWithoutALevelALockOrRoomToZoom)
{
    struct SCase
    {
        DWORD dwLock;
        FLOAT fRatio, fMaxRatio;
        bool bFixed;
    } cases[] = {
        {0, 0.0f, 1.0f, true},  // the largest zoom is 1
        {0, 2.0f, 1.0f, false}, // the stage's own ratio
        {0, 0.0f, 1.5f, false}, // the game's
        {1, 2.0f, 1.0f, true},  {2, 2.0f, 1.0f, true},
    };
    for (const SCase& c : cases)
    {
        m_world.m_level.a.dwLock = c.dwLock;
        m_world.m_level.a.fZoomRatio = c.fRatio;
        m_world.Data()->m_fMaxZoomRatio = c.fMaxRatio;
        EXPECT_EQ(c.bFixed, m_world.IsZoomFixed()) << c.dwLock << " " << c.fRatio << " " << c.fMaxRatio;
    }
    m_world.m_iLevel = -1;
    EXPECT_TRUE(m_world.IsZoomFixed());
}

TEST_F(SceneCameraTest, MatricesFollowTheCameraInPlayAndTheBackgroundFitElsewhere)
{
    SGameData* pData = m_world.Data();
    m_world.m_iScreenState = eScreenPlay;
    m_world.m_vCamera = {-200.0f, -150.0f, 0.0f};
    m_world.m_fZoom = 1.5f;
    m_world.UpdateSceneMatrices();
    EXPECT_FLOAT_EQ(1.5f, pData->m_matScene[0]);
    EXPECT_FLOAT_EQ(1.5f, pData->m_matScene[5]);
    EXPECT_FLOAT_EQ(-200.0f, pData->m_matScene[12]);
    EXPECT_FLOAT_EQ(-150.0f, pData->m_matScene[13]);
    for (const FLOAT* pM : {pData->m_matHud, pData->m_matScreen})
    {
        EXPECT_FLOAT_EQ(kFit, pM[0]);
        EXPECT_FLOAT_EQ(64.0f, pM[12]);
        EXPECT_FLOAT_EQ(0.0f, pM[13]);
    }
    // With the list hidden and a background of the screen's size the HUD matrix is not shifted.
    m_world.m_level.a.bListHidden = true;
    m_world.UpdateSceneMatrices();
    EXPECT_FLOAT_EQ(0.0f, pData->m_matHud[12]);
    EXPECT_FLOAT_EQ(64.0f, pData->m_matScreen[12]);

    m_world.m_iScreenState = eScreenMainMenu;
    pData->m_fBackgroundTextureWidth = 512.0f;
    pData->m_fBackgroundTextureHeight = 512.0f;
    m_world.UpdateSceneMatrices();
    for (const FLOAT* pM : {pData->m_matScene, pData->m_matHud, pData->m_matScreen})
    {
        EXPECT_FLOAT_EQ(2.0f, pM[0]);
        EXPECT_FLOAT_EQ(2.0f, pM[10]);
        EXPECT_FLOAT_EQ(0.0f, pM[12]);
    }
}

TEST_F(SceneCameraTest, EasedMoveGlidesToItsClampedTargetAndEnds)
{
    m_world.m_fAutoCenterSpeed = 0.25f;
    m_world.ResetCamera();
    m_world.AnimateCameraToTopLeft();
    ASSERT_EQ(1, m_world.m_bCameraAnimating);
    EXPECT_FLOAT_EQ(0.0f, m_world.m_vCameraTarget.y);
    EXPECT_FLOAT_EQ(kFit, m_world.m_fZoomTarget);

    m_world.UpdateCamera();
    const FLOAT fFirst = m_world.m_vCamera.y;
    EXPECT_GT(fFirst, kBottomEdge);
    EXPECT_LT(fFirst, 0.0f);
    m_world.m_iLevelBusy = 3; // the move waits while the level is busy
    m_world.UpdateCamera();
    EXPECT_FLOAT_EQ(fFirst, m_world.m_vCamera.y);
    m_world.m_iLevelBusy = 0;
    for (int i = 0; i < 3; ++i)
        m_world.UpdateCamera();
    EXPECT_FLOAT_EQ(0.0f, m_world.m_vCamera.y);
    EXPECT_EQ(1, m_world.m_bCameraAnimating);
    m_world.UpdateCamera();
    EXPECT_EQ(0, m_world.m_bCameraAnimating);

    // A move to where the camera is, or on a locked stage, does not start.
    m_world.AnimateCameraToTopLeft();
    EXPECT_EQ(0, m_world.m_bCameraAnimating);
    m_world.m_level.a.dwLock = 1;
    m_world.AnimateCameraToBottomLeft();
    EXPECT_EQ(0, m_world.m_bCameraAnimating);
    EXPECT_FLOAT_EQ(kBottomEdge, m_world.m_vCameraTarget.y);
}
