// Drag inertia on the virtual clock (release speeds, friction, stop) and the touch markers' fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HudFixture.h"
#include "engine/render/3DObject.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/TouchScreen.h"
#include "platform/win32/Seams.h"
#include "support/VirtualClock.h"

namespace hud
{
namespace
{
class InertiaTest : public HudTest
{
protected:
    // The virtual clock is in place before the component is built and loaded, so the times it
    // reads come from the clock that the tests advance.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HudTest::SetUp());
        m_pClock = std::make_unique<CVirtualClockScope>();
        m_pInertia = std::make_unique<CInertiaPosition>(p);
        ASSERT_EQ(m_pInertia->Load(), RESULT_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, when there may be no component yet.
        // The component goes before the clock and the world it was built on.
        if (m_pInertia)
            m_pInertia->Unload();
        m_pInertia.reset();
        m_pClock.reset();
        HudTest::TearDown();
    }
    vec3 Step()
    {
        vec3 v;
        m_pInertia->Step(&v);
        return v;
    }

    std::unique_ptr<CVirtualClockScope> m_pClock;
    std::unique_ptr<CInertiaPosition> m_pInertia;
};

// A drag: each move comes dwMicroseconds after the previous event and goes by (dx, 0).
struct SDrag
{
    const char* pszName;
    int iMoves;
    float fDx;
    DWORD dwMicroseconds;
    float fSpeedX; // after the release
};

TEST_F(InertiaTest, ReleaseSpeeds)
{
    EXPECT_FLOAT_EQ(m_pInertia->m_fTestReference, 25.0f);
    EXPECT_FLOAT_EQ(m_pInertia->m_fDecayRatio, 0.95f);
    // With the loaded values, two moves of 40 units at 20 ms give 40 * 0.02 * 30 = 24, and five of
    // 30 units at 10 ms give 30 * 0.01 * 30 = 9.
    const SDrag drags[] = {
        {"press and release", 0, 0.0f, 20000, 0.0f},
        {"one move", 1, 40.0f, 20000, 0.0f},
        // Only ring position 1 is averaged: 40 units in 20 ms, times the seconds times 30.
        {"two moves", 2, 40.0f, 20000, 40.0f * 0.02f * 30.0f},
        {"two short moves", 2, 25.0f, 20000, 0.0f}, // not above the test reference
        {"five moves", 5, 30.0f, 10000, 30.0f * 0.01f * 30.0f},
        {"256 moves", 256, 40.0f, 1000, 0.0f}, // the count wrapped to 0: one sample, no coasting
    };
    // One component goes through all the drags without a Stop between them. The two short moves
    // come right after a release at 24 and must still end at 0, so nothing of an earlier drag may
    // survive.
    for (const SDrag& d : drags)
    {
        m_pInertia->Press(100.0f, 100.0f);
        float x = 100.0f;
        for (int i = 0; i < d.iMoves; ++i)
        {
            LayerAdvanceVirtualClock(d.dwMicroseconds);
            x += d.fDx;
            m_pInertia->Move(x, 100.0f);
        }
        // The release comes one interval after the last move and at the same place, so it adds
        // time but no distance.
        LayerAdvanceVirtualClock(d.dwMicroseconds);
        m_pInertia->Release(x, 100.0f);
        EXPECT_NEAR(m_pInertia->m_vSpeed.x, d.fSpeedX, 1e-3) << d.pszName;
        EXPECT_EQ(m_pInertia->m_vSpeed.y, 0.0f) << d.pszName;
    }
}

TEST_F(InertiaTest, FrictionHalvesTheSpeedInFourteenStepsAndStopEndsIt)
{
    m_pInertia->Press(0.0f, 0.0f);
    for (int i = 1; i <= 2; ++i)
    {
        LayerAdvanceVirtualClock(20000);
        m_pInertia->Move(40.0f * i, 20.0f * i);
    }
    m_pInertia->Release(80.0f, 40.0f);
    const vec2 v0 = m_pInertia->m_vSpeed;
    ASSERT_GT(v0.x, 0.0f);
    // A step returns the speed times the frame units and only then applies the friction, so the
    // first one gives the full release speed doubled.
    SetFrameTime(2.0);
    const vec3 first = Step();
    EXPECT_FLOAT_EQ(first.x, v0.x * 2.0f);
    EXPECT_FLOAT_EQ(first.y, v0.y * 2.0f);
    // Thirteen steps after the first make fourteen. The friction counts steps and not frame units:
    // with two units a step it would otherwise reach 0.95^28, about 0.24.
    for (int i = 1; i < 14; ++i)
        Step();
    EXPECT_NEAR(m_pInertia->m_vSpeed.x / v0.x, 0.488, 0.005); // 0.95^14
    m_pInertia->Stop();
    const vec3 none = Step();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    // A press or a move ends a coast at once too.
    m_pInertia->m_vSpeed = v0;
    // The speed is put back by hand before each event, so a zero step can come only from the press
    // or the move itself.
    m_pInertia->Press(0.0f, 0.0f);
    EXPECT_EQ(Step().x, 0.0f);
    m_pInertia->m_vSpeed = v0;
    m_pInertia->Move(1.0f, 0.0f);
    EXPECT_EQ(Step().x, 0.0f);
}

TEST_F(InertiaTest, TouchMarkersFadeAndRestart)
{
    CTouchScreen touch(p);
    ASSERT_EQ(touch.Load(16.0f, 0xFFFFFF00, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME"), RESULT_OK);
    EXPECT_EQ(touch.m_pQuad->m_dwColor, 0xFFFFFF00u);
    vec2 uv;
    touch.m_pQuad->GetVertexUV(&uv, 0);
    EXPECT_FLOAT_EQ(uv.x, 1.0f);            // turned by a quarter turn
    touch.PlaceMarker(10.0f, 20.0f, 0x100); // low byte 0: marker 0
    touch.PlaceMarker(30.0f, 40.0f, 1);
    touch.Update();
    // One update takes 0.075 from the alpha. After 13 updates 0.025 is left, and the 14th ends the
    // fade and hides the marker.
    EXPECT_FLOAT_EQ(touch.m_markers[0].fAlpha, 0.925f);
    EXPECT_TRUE(touch.m_bBusy);
    // Starts at 1 for the update already made. The limit of 100 ends the loop if the marker never
    // hides.
    int n = 1;
    for (; touch.m_markers[0].bVisible && n < 100; ++n)
        touch.Update();
    EXPECT_EQ(n, 14);
    EXPECT_EQ(touch.m_markers[1].fAlpha, 0.0f);
    touch.Update();
    EXPECT_FALSE(touch.m_bBusy);
    E()->m_vLog.clear();
    touch.Render();
    EXPECT_EQ(E()->CountLog("Draw"), 0u);
    touch.PlaceMarker(50.0f, 60.0f, 1);
    EXPECT_FLOAT_EQ(touch.m_markers[1].fAlpha, 1.0f);
    // Marker 0 stays hidden, so the restarted marker 1 is the only draw, with its x in the
    // matrix's translation.
    touch.Render();
    EXPECT_EQ(E()->CountLog("Draw"), 1u);
    EXPECT_FLOAT_EQ(touch.m_pQuad->GetMatrix()[12], 50.0f);
    touch.Unload();
    EXPECT_EQ(touch.m_pQuad, nullptr);
}
} // namespace
} // namespace hud
