// Tests of the view: screen and 3D projections at 1024 x 768, orientations and the view inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DView.h"

namespace
{
class ViewTest : public ::testing::Test
{
protected:
    // The view is built last, on shared infos that already hold the math object, the sizes and the
    // depth ranges. The tests then read its results back from those same infos.
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        m_pInfos->m_pMath = &m_math;
        m_pInfos->m_wVirtualWidth = 1024;
        m_pInfos->m_wVirtualHeight = 768;
        // Real and virtual sizes differ in number but share the ratio 4:3. A test can thus tell
        // which pair was exchanged, while the aspect is 1.3333 by either pair.
        m_pInfos->m_wRealWidth = 1280;
        m_pInfos->m_wRealHeight = 960;
        m_pInfos->m_fViewNear = 1.0f;
        m_pInfos->m_fViewFar = 20000.0f;
        m_pInfos->m_fViewNearScreen = -1000.0f;
        m_pInfos->m_fViewFarScreen = 1000.0f;
        m_pInfos->m_fViewDegField = 45.0f;
        m_math.MatrixIdentity(m_pInfos->m_matView);
        m_pView = std::make_unique<C3DView>(m_pInfos.get());
    }

    // Clip-space x and y of a virtual-screen point through the screen projection.
    vec4 Screen(float fX, float fY)
    {
        // A z of 0 lies midway between the screen planes at -1000 and 1000, and a w of 1 makes
        // this a point, so the translation part of the matrix applies.
        const vec4 v = {fX, fY, 0, 1};
        vec4 out;
        m_math.Vec4Transform(&out, &v, m_pInfos->m_matProjectionScreen);
        return out;
    }

    // Declared first and so destroyed last: the infos hold its address, and the view holds theirs.
    // Changing the order of these three would leave a dangling pointer during teardown.
    C3DMath m_math;
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<C3DView> m_pView;
};
} // namespace

TEST_F(ViewTest, ConstructionState)
{
    // Orientation 1 with unswapped sizes is the state from which the other tests count their
    // exchanges.
    EXPECT_EQ(1, m_pView->m_iOrientation);
    EXPECT_EQ(0.0f, m_pView->m_fAngle);
    EXPECT_EQ(0, m_pView->m_bSizesSwapped);
    EXPECT_EQ(0, m_pView->Load());
}

TEST_F(ViewTest, OrientationsOneAndTwoMapTheVirtualScreen)
{
    struct Case
    {
        INT iOrientation;
        float fAngle;
        float fSign; // corner signs: orientation 2 is turned half a turn
    } cases[] = {{1, 0.0f, 1.0f}, {2, 3.1415927f, -1.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.fAngle, m_pView->SetOrientationAngle(c.iOrientation));
        EXPECT_EQ(c.iOrientation, m_pView->m_iOrientation);
        EXPECT_FLOAT_EQ(1.3333334f, m_pInfos->m_fAspect);
        EXPECT_EQ(1280, m_pInfos->m_wRealWidth);
        EXPECT_EQ(1024, m_pInfos->m_wVirtualWidth);

        // Virtual y runs down while clip-space y runs up, so in orientation 1 the corner (0, 0)
        // lands on (-1, 1) and (1024, 768) on (1, -1). A w of 1 shows that the screen projection
        // has no perspective.
        const vec4 topLeft = Screen(0, 0);
        EXPECT_NEAR(-c.fSign, topLeft.x, 1e-5f);
        EXPECT_NEAR(c.fSign, topLeft.y, 1e-5f);
        EXPECT_FLOAT_EQ(1.0f, topLeft.w);
        const vec4 bottomRight = Screen(1024, 768);
        EXPECT_NEAR(c.fSign, bottomRight.x, 1e-5f);
        EXPECT_NEAR(-c.fSign, bottomRight.y, 1e-5f);
        const vec4 centre = Screen(512, 384);
        EXPECT_NEAR(0, centre.x, 1e-6f);
        EXPECT_NEAR(0, centre.y, 1e-6f);

        // Perspective of 45 degrees, turned with the screen.
        const float* p = m_pInfos->m_matProjection3D;
        // The cotangent of half the field: 45 degrees give 22.5, and f is about 2.4142. Divided by
        // the aspect, p[0] is about 1.8107 in orientation 1. Half a turn negates both p[0] and
        // p[5].
        const double f = 1.0 / std::tan(45.0 * 3.14159265358979 / 360.0);
        EXPECT_NEAR(c.fSign * f / 1.3333334, p[0], 1e-5);
        EXPECT_NEAR(c.fSign * f, p[5], 1e-5);
        // With near 1 and far 20000 these terms map depth to -1..1. At z = 1, (20001 - 40000) /
        // 19999 is -1; at z = 20000 the sum is 20000, and dividing by w gives 1. The 1 in p[11]
        // copies z into w, so positive z lies in front of the viewer.
        EXPECT_NEAR(20001.0 / 19999.0, p[10], 1e-6);
        EXPECT_EQ(1.0f, p[11]);
        EXPECT_NEAR(-40000.0 / 19999.0, p[14], 1e-5);
        EXPECT_EQ(0.0f, p[15]);
    }
}

TEST_F(ViewTest, QuarterTurnsExchangeSizesOnce)
{
    m_pView->SetOrientation(3);
    EXPECT_EQ(768, m_pInfos->m_wVirtualWidth);
    EXPECT_EQ(1024, m_pInfos->m_wVirtualHeight);
    // Orientations 3 and 4 are both quarter turns, so going from one to the other must not
    // exchange the sizes again: the width stays 768 and the aspect 768 / 1024 = 0.75.
    m_pView->SetOrientation(4);
    EXPECT_EQ(768, m_pInfos->m_wVirtualWidth);
    EXPECT_FLOAT_EQ(0.75f, m_pInfos->m_fAspect);
    m_pView->SetOrientation(1);
    EXPECT_EQ(1024, m_pInfos->m_wVirtualWidth);
    EXPECT_EQ(768, m_pInfos->m_wVirtualHeight);
    EXPECT_EQ(0, m_pView->m_bSizesSwapped);

    // The same rule for the real sizes, through the call that also returns the angle: 3 and 4 turn
    // by a quarter in opposite directions and share one exchange, and the half turn of orientation
    // 2 undoes it.
    EXPECT_FLOAT_EQ(-1.5707964f, m_pView->SetOrientationAngle(3));
    EXPECT_EQ(960, m_pInfos->m_wRealWidth);
    EXPECT_EQ(1280, m_pInfos->m_wRealHeight);
    EXPECT_FLOAT_EQ(1.5707964f, m_pView->SetOrientationAngle(4));
    EXPECT_EQ(960, m_pInfos->m_wRealWidth);
    m_pView->SetOrientationAngle(2);
    EXPECT_EQ(1280, m_pInfos->m_wRealWidth);
}

TEST_F(ViewTest, UnknownOrientationKeepsAngleAndSizes)
{
    // Starts from a non-zero angle, so that an angle kept can be told from one reset to 0. The
    // unknown number 5 is still stored as the orientation.
    m_pView->SetOrientationAngle(2);
    EXPECT_FLOAT_EQ(3.1415927f, m_pView->SetOrientationAngle(5));
    EXPECT_EQ(5, m_pView->m_iOrientation);
    EXPECT_EQ(1280, m_pInfos->m_wRealWidth);
    EXPECT_EQ(1024, m_pInfos->m_wVirtualWidth);
}

TEST_F(ViewTest, ViewInverseFollowsTheViewMatrix)
{
    float identity[16];
    m_math.MatrixIdentity(identity);
    // Spoils the inverse first, so the identity found below can only come from ResetView. The view
    // matrix itself is the identity since SetUp.
    m_pInfos->m_matViewInverse[0] = 7;
    EXPECT_EQ(0, m_pView->ResetView());
    EXPECT_TRUE(m_math.MatrixIsIdentity(m_pInfos->m_matViewInverse));

    // A rotation together with a translation: a mere transpose would invert the rotation but not
    // the translation, and would fail the product check.
    m_math.MatrixRotateLocalY(m_pInfos->m_matView, 0.5f);
    m_math.MatrixSetTranslationXYZ(m_pInfos->m_matView, 10, 20, 30);
    // The matrix was written directly in the shared infos, so the inverse is out of date until
    // this call. Matrix times inverse must then give the identity within rounding.
    m_pView->PushViewMatrix();
    float product[16];
    m_math.MatrixMultiply(product, m_pInfos->m_matView, m_pInfos->m_matViewInverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], product[i], 1e-5f);
}
