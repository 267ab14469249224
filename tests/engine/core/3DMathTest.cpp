// Tests of the math service: products, inverse, projections, picking tests and distances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/3DMath.h"

namespace
{
// Checks C3DMath against values worked out by hand, and in places one of its routes against
// another. Matrices are 16 floats stored row by row and points are multiplied as row vectors, so
// the axes are the first three rows and the translation sits in elements 12 to 14. Many tests run
// a table of cases through one method, and tests of in-place use pass the same array as input and
// output. Angles are in radians.
const float PI = 3.14159265f;

// The tolerance is absolute. Passing 0 demands equal values, which suits inputs whose products are
// exact in float.
void ExpectMatrixNear(const float* pExpected, const float* pActual, float fTolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pExpected[i], pActual[i], fTolerance) << "element " << i;
}

void ExpectVecNear(vec3 expected, vec3 actual, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, fTolerance);
    EXPECT_NEAR(expected.y, actual.y, fTolerance);
    EXPECT_NEAR(expected.z, actual.z, fTolerance);
}

// The test framework builds a new fixture for each test, so no test sees a C3DMath that another
// has used.
class MathTest : public ::testing::Test
{
protected:
    C3DMath m;
};
} // namespace

TEST_F(MathTest, MultiplyHandComputedAndWithEitherOperandAliased)
{
    // The product is a times b. For the last row, (3, 4, 5, 1) times b gives 3*2 + 1 = 7, 4*3 + 1
    // = 13 and 5*4 + 1 = 21.
    const float a[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    const float b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};
    const float expected[16] = {2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 13, 21, 1};
    float out[16];
    // The output pointer is returned, which lets calls be nested.
    EXPECT_EQ(out, m.MatrixMultiply(out, a, b));
    ExpectMatrixNear(expected, out, 0);

    float left[16], right[16];
    std::memcpy(left, a, sizeof(a));
    std::memcpy(right, b, sizeof(b));
    // Writing straight into an operand would destroy elements that later sums still need, so the
    // method has to cope with the output being either one.
    m.MatrixMultiply(left, left, b);
    ExpectMatrixNear(expected, left, 0);
    m.MatrixMultiply(right, a, right);
    ExpectMatrixNear(expected, right, 0);

    // Both operands the output: the square.
    float sq[16];
    std::memcpy(sq, a, sizeof(a));
    float expectedSquare[16];
    m.MatrixMultiply(expectedSquare, a, a);
    m.MatrixMultiply(sq, sq, sq);
    ExpectMatrixNear(expectedSquare, sq, 0);
}

TEST_F(MathTest, InverseOfRotationAndTranslation)
{
    float rt[16];
    m.MatrixIdentity(rt);
    m.MatrixRotateLocalZ(rt, PI / 2); // rows (0, 1, 0), (-1, 0, 0)
    // Sets the translation row outright, so the earlier rotation does not turn it.
    m.MatrixSetTranslationXYZ(rt, 1, 2, 3);
    float inv[16];
    float fInvDet = 0;
    m.MatrixInverse(inv, &fInvDet, rt);
    // The rotation part is transposed and the translation is the negated one taken through it:
    // -1*(0, -1, 0) - 2*(1, 0, 0) - 3*(0, 0, 1) = (-2, 1, -3).
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1};
    ExpectMatrixNear(expected, inv);
    EXPECT_NEAR(1.0f, fInvDet, 1e-6f);

    float product[16], identity[16];
    m.MatrixMultiply(product, rt, inv);
    ExpectMatrixNear(m.MatrixIdentity(identity), product);

    // A uniform scale of 2: the reciprocal determinant is 1/8; in place through MatrixInvert.
    float s[16];
    m.MatrixIdentity(s);
    m.MatrixScaleUniform(s, 2);
    m.MatrixSetTranslationXYZ(s, 4, 0, 0);
    m.MatrixInverse(inv, &fInvDet, s);
    EXPECT_FLOAT_EQ(0.125f, fInvDet);
    m.MatrixInvert(s);
    // The axes become 1/2, and the translation of 4 becomes -4 * 0.5 = -2.
    const float expectedScale[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -2, 0, 0, 1};
    ExpectMatrixNear(expectedScale, s);
}

TEST_F(MathTest, DeterminantOfFullMatrix)
{
    // The 1 in the last column matters: a determinant taken from the upper 3x3 part alone would be
    // 24.
    const float a[16] = {2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 1};
    // Expansion: 2*3*4*1 - 1*3*4*1 (rows 0 and 3 mixing columns 0 and 3).
    EXPECT_FLOAT_EQ(12.0f, m.MatrixDeterminant(a));
}

TEST_F(MathTest, PerspectiveAndProjectionOfPoints)
{
    float proj[16], identity[16];
    m.MatrixIdentity(identity);
    m.MatrixPerspectiveLH(proj, PI / 2, 1.0f, 1.0f, 3.0f);
    // The depth terms are (3 + 1) / (3 - 1) = 2 and -2*3*1 / (3 - 1) = -3. After the division by
    // w, depth runs from -1 at the near plane, (2*1 - 3) / 1, to 1 at the far plane, (2*3 - 3) /
    // 3.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, -3, 0};
    ExpectMatrixNear(expected, proj);
    float rh[16];
    m.MatrixPerspectiveRH(rh, PI / 2, 1.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(-2.0f, rh[10]);
    EXPECT_FLOAT_EQ(-1.0f, rh[11]);
    EXPECT_FLOAT_EQ(-3.0f, rh[14]);

    // Vec3Project turns the -1..1 depth into 0..1 and counts y down from the top. In the 801 by
    // 601 case the halves are 400 and 300, so x is 400 + 400 = 800 and y is 601 - (300 + 300) = 1.
    // A w of 0 gives the fixed result (0, 0, -1) instead of a division by zero.
    struct Case
    {
        DWORD dwWidth, dwHeight;
        vec3 v, expected;
    } cases[] = {
        {800, 600, {0, 0, 1}, {400, 300, 0}}, // near plane: depth 0
        {800, 600, {0, 0, 3}, {400, 300, 1}}, // far plane: depth 1
        {800, 600, {1, 1, 1}, {800, 0, 0}},   // top right corner: screen y 0
        {800, 600, {-1, -1, 1}, {0, 600, 0}}, // bottom left
        {801, 601, {1, 1, 1}, {800, 1, 0}},   // odd sizes use whole-number halves
        {800, 600, {5, 5, 0}, {0, 0, -1}},    // w becomes 0
    };
    for (const Case& c : cases)
    {
        vec3 out;
        // A null world matrix stands for the identity.
        m.Vec3Project(&out, c.dwWidth, c.dwHeight, nullptr, identity, proj, &c.v);
        ExpectVecNear(c.expected, out);
    }

    // A world matrix is applied first.
    float world[16];
    m.MatrixIdentity(world);
    m.MatrixSetTranslationXYZ(world, 0, 0, 2);
    const vec3 origin = {0, 0, 1};
    vec3 out;
    // The point moves from z 1 to z 3, which is the far plane, hence depth 1.
    m.Vec3Project(&out, 800, 600, world, identity, proj, &origin);
    ExpectVecNear({400, 300, 1}, out);
}

TEST_F(MathTest, UnprojectDividesByW)
{
    float scale[16];
    m.MatrixIdentity(scale);
    m.MatrixScale(scale, 2, 3, 4);
    // Screen x, y and depth are first mapped to -1..1, then multiplied by the matrix and divided
    // by w. For (800, 0, 1) that is (1, -1, 1), scaled to (2, -3, 4).
    struct Case
    {
        vec3 v, expected;
        float fW;
    } cases[] = {
        {{400, 300, 0.5f}, {0, 0, 0}, 1},
        {{800, 0, 1}, {2, -3, 4}, 1},      // y is not turned over
        {{800, 600, 0}, {1, 1.5f, -2}, 2}, // w of 2 halves the result
        {{800, 600, 0}, {0, 0, 0}, 0},     // w of 0 gives the origin
    };
    for (const Case& c : cases)
    {
        // The rest of the last column is 0, so this element alone becomes w.
        scale[15] = c.fW;
        vec3 out;
        m.Vec3Unproject(&out, 800, 600, scale, &c.v);
        ExpectVecNear(c.expected, out);
    }
}

TEST_F(MathTest, OrthoHasNoOffsetTerms)
{
    float o[16];
    m.MatrixOrtho(o, 0, 800, 600, 0, -10, 10);
    // The bounds 0..800 and 600..0 are not centred on 0, yet the last row stays (0, 0, 0, 1). Only
    // the extents count: 2/800, 2/-600 and -2/20, and the point (0, 0) maps to (0, 0).
    const float expected[16] = {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
    ExpectMatrixNear(expected, o, 1e-7f);
}

TEST_F(MathTest, RayTriangleTable)
{
    const vec3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    // The result is a distance, not a multiple of the direction: a direction of length 5 still
    // gives 2. It is negative behind the origin and 0 for a miss. As a hit at distance 0 returns 0
    // as well, only U and V tell the two apart.
    struct Case
    {
        const char* pszWhat;
        vec3 origin, direction;
        bool bReversed;
        float fExpected, fU, fV;
    } cases[] = {
        {"hit", {0.25f, 0.25f, -2}, {0, 0, 1}, false, 2, 0.25f, 0.25f},
        {"direction not normalised", {0.25f, 0.25f, -2}, {0, 0, 5}, false, 2, 0.25f, 0.25f},
        {"other winding", {0.25f, 0.5f, -2}, {0, 0, 1}, true, 2, 0.5f, 0.25f},
        {"behind the origin", {0.25f, 0.25f, 2}, {0, 0, 1}, false, -2, 0.25f, 0.25f},
        {"edge U = 0", {0, 0.5f, -1}, {0, 0, 1}, false, 1, 0, 0.5f},
        {"edge U + V = det", {0.5f, 0.5f, -1}, {0, 0, 1}, false, 1, 0.5f, 0.5f},
        {"outside past the hypotenuse", {1, 1, -1}, {0, 0, 1}, false, 0, -1, -1},
        {"outside U < 0", {-0.1f, 0.5f, -1}, {0, 0, 1}, false, 0, -1, -1},
        {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, false, 0, -1, -1},
        {"hit at distance 0 reads as a miss", {0.25f, 0.25f, 0}, {0, 0, 1}, false, 0, 0.25f, 0.25f},
    };
    for (const Case& t : cases)
    {
        // The -1 values show whether the call wrote its outputs; a miss leaves them alone.
        float fU = -1, fV = -1;
        // U belongs to the second corner passed and V to the third, so swapping b and c swaps
        // them: the point (0.25, 0.5) gives U 0.5 and V 0.25.
        const float fT = t.bReversed ? m.RayTriangleIntersect(&t.origin, &t.direction, &a, &c, &b, &fU, &fV)
                                     : m.RayTriangleIntersect(&t.origin, &t.direction, &a, &b, &c, &fU, &fV);
        EXPECT_NEAR(t.fExpected, fT, 1e-5f) << t.pszWhat;
        EXPECT_NEAR(t.fU, fU, 1e-5f) << t.pszWhat;
        EXPECT_NEAR(t.fV, fV, 1e-5f) << t.pszWhat;
    }
    // Null outputs are allowed.
    const vec3 o = {0.25f, 0.25f, -2}, d = {0, 0, 1};
    EXPECT_NEAR(2.0f, m.RayTriangleIntersect(&o, &d, &a, &b, &c, nullptr, nullptr), 1e-5f);
}

TEST_F(MathTest, PointSegmentDistance)
{
    // The nearest point is kept within the segment, so beyond an end the distance is to that end.
    // When a and b coincide there is no direction to project on; (4, 5, 1) is then 3 and 4 away
    // from (1, 1, 1), giving 5.
    struct Case
    {
        vec3 p, a, b;
        float fExpected;
    } cases[] = {
        {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, 1},  // over the middle
        {{3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2},  // past b
        {{-4, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 3}, // before a
        {{4, 5, 1}, {1, 1, 1}, {1, 1, 1}, 5},   // a and b coincide: distance to a
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.fExpected, m.PointSegmentDistance(&c.p, &c.a, &c.b), 1e-5f);
}

TEST_F(MathTest, NormalizeZeroAndAxesReset)
{
    const vec3 zero = {0, 0, 0};
    // Starts at 9 so that an output left unwritten fails. A zero vector normalises to zero instead
    // of dividing by its length.
    vec3 out = {9, 9, 9};
    m.Vec3Normalize(&out, &zero);
    ExpectVecNear(zero, out, 0);
    const vec2 zero2 = {0, 0};
    vec2 out2 = {9, 9};
    m.Vec2Normalize(&out2, &zero2);
    EXPECT_EQ(0, out2.x);
    EXPECT_EQ(0, out2.y);
    const vec2 v2 = {3, 4};
    EXPECT_FLOAT_EQ(5, m.Vec2Length(&v2));

    // The Y axis has no length and cannot be normalised, so it is reset to (0, 1, 0). The
    // translation is kept.
    float axes[16] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
    m.MatrixNormalizeAxes(axes);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    ExpectMatrixNear(expected, axes, 0);

    float scaled[16];
    m.MatrixIdentity(scaled);
    m.MatrixScale(scaled, 2, 3, 4);
    vec3 scale;
    ExpectVecNear({2, 3, 4}, *m.MatrixGetScale(&scale, scaled));
    m.MatrixNormalizeAxes(scaled);
    ExpectVecNear({1, 1, 1}, *m.MatrixGetScale(&scale, scaled));
}

TEST_F(MathTest, IdentityAndEqualityRules)
{
    float id[16];
    m.MatrixIdentity(id);
    EXPECT_TRUE(m.MatrixIsIdentity(id));
    // Negative zero differs from zero in its bits but not in value, so the test must not compare
    // raw memory.
    id[1] = -0.0f;
    EXPECT_TRUE(m.MatrixIsIdentity(id));
    // The nearest float below 1: the comparison has no tolerance.
    id[5] = 0.99999994f;
    EXPECT_FALSE(m.MatrixIsIdentity(id));

    float a[16], b[16];
    m.MatrixIdentity(a);
    m.MatrixIdentity(b);
    // A NaN on one side does not count as a difference, although it is unequal to everything under
    // ==. A true result therefore does not prove that the matrices hold the same numbers.
    a[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(m.MatrixEqual(a, b));
    b[7] = 1e-30f;
    EXPECT_FALSE(m.MatrixEqual(a, b));

    const float t[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    float tt[16];
    std::memcpy(tt, t, sizeof(t));
    // Transposing in place must not overwrite an element before its mirror has been read. Element
    // 1 receives the old element 4, which is 5, and element 12 the old element 3, which is 4.
    m.MatrixTranspose(tt, tt);
    EXPECT_EQ(5, tt[1]);
    EXPECT_EQ(4, tt[12]);
    EXPECT_EQ(16, tt[15]);
}

TEST_F(MathTest, TranslateScaleAndRotateWorkInTheLocalFrame)
{
    float mm[16];
    m.MatrixIdentity(mm);
    m.MatrixRotateLocalZ(mm, PI / 2);
    m.MatrixTranslate(mm, 1, 0, 0); // along the turned X axis, which is world Y
    vec3 t;
    ExpectVecNear({0, 1, 0}, *m.MatrixGetTranslation(&t, mm));

    // The full-multiply rotations and the row-operation rotations agree.
    const vec3 angles = {0.3f, -0.7f, 1.1f};
    // The scale on Y alone makes a rotation applied before it differ from one applied after it, so
    // a wrong order of multiplication would show.
    float base[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float byRows[16], byProducts[16];
    std::memcpy(byRows, base, sizeof(base));
    std::memcpy(byProducts, base, sizeof(base));
    m.MatrixRotateV(byRows, &angles);
    m.MatrixRotateXYZ(byProducts, &angles);
    ExpectMatrixNear(byProducts, byRows);
    // Rotation keeps the translation row.
    ExpectVecNear({5, 6, 7}, *m.MatrixGetTranslation(&t, byRows));

    // [1 0 0 1] x Rz(90 degrees) = (0, 1, 0).
    float rz[16];
    m.MatrixIdentity(rz);
    m.MatrixRotateZ(rz, PI / 2);
    const vec3 x = {1, 0, 0};
    vec3 out;
    ExpectVecNear({0, 1, 0}, *m.Vec3TransformCoord(&out, &x, rz));
    EXPECT_NEAR(0, m.Vec3TransformZ(&x, rz), 1e-6f);
}

TEST_F(MathTest, LookAtHeadingAndEuler)
{
    float mm[16];
    m.MatrixIdentity(mm);
    const vec3 ahead = {5, 0, 0};
    m.MatrixLookAt(mm, &ahead);
    vec3 axis;
    // Z points at the target, scaled to length 1, and Y stays up. X is Y cross Z: (0, 1, 0) x (1,
    // 0, 0) = (0, 0, -1).
    ExpectVecNear({0, 0, -1}, *m.MatrixGetAxisX(&axis, mm));
    ExpectVecNear({0, 1, 0}, *m.MatrixGetAxisY(&axis, mm));
    ExpectVecNear({1, 0, 0}, *m.MatrixGetAxisZ(&axis, mm));
    EXPECT_NEAR(PI / 2, m.MatrixGetHeading(mm), 1e-5f);

    // The angles cover all four quadrants. A plain arcsine would fold 2.5 back to about 0.64.
    for (float fAngle : {0.5f, 2.5f, -2.5f, -0.5f})
    {
        float r[16];
        m.MatrixIdentity(r);
        m.MatrixRotateLocalY(r, fAngle);
        EXPECT_NEAR(fAngle, m.MatrixGetHeading(r), 1e-5f) << fAngle;
    }

    // Each case turns about one axis at most, so the order of the rotations plays no part. The
    // translation set below must not affect the angles.
    struct Case
    {
        vec3 rotation, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0.3f, 0, 0}, {0.3f, 0, 0}},
        {{0, 0.6f, 0}, {0, 0.6f, 0}},
        {{0, 0, 0.4f}, {0, 0, 0.4f}},
    };
    for (const Case& c : cases)
    {
        float r[16];
        m.MatrixIdentity(r);
        m.MatrixRotateV(r, &c.rotation);
        m.MatrixSetTranslationXYZ(r, 10, 20, 30);
        vec3 angles;
        ExpectVecNear(c.expected, *m.MatrixGetEulerAngles(&angles, r));
    }
}

TEST_F(MathTest, TriangleFacingModes)
{
    const vec3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    // Modes 1 and 2 accept opposite windings: the order a, b, c returns 0 in mode 1 and a negative
    // value in mode 2, and swapping b and c swaps those results. Mode 0 accepts this triangle as
    // well.
    EXPECT_EQ(0, m.TriangleFacing(&a, &b, &c, 0, 0));
    EXPECT_EQ(0, m.TriangleFacing(&a, &b, &c, 0, 1));
    EXPECT_LT(m.TriangleFacing(&a, &b, &c, 0, 2), 0);
    EXPECT_LT(m.TriangleFacing(&a, &c, &b, 0, 1), 0);
    EXPECT_EQ(0, m.TriangleFacing(&a, &c, &b, 0, 2));
}

TEST_F(MathTest, CircleTriangleOverlap)
{
    // Centre inside: found only for the winding of the inside test.
    EXPECT_TRUE(m.CircleTriangleOverlap(1, 1, 0.1f, 0, 0, 0, 10, 10, 0));
    // The same triangle and circle with two corners swapped. The nearest edges are 1 away and the
    // radius is 0.1, so only the inside test could find it, and that depends on the winding.
    EXPECT_FALSE(m.CircleTriangleOverlap(1, 1, 0.1f, 0, 0, 10, 0, 0, 10));
    // A vertex inside the circle, either winding.
    EXPECT_TRUE(m.CircleTriangleOverlap(10.5f, 0, 1, 0, 0, 10, 0, 0, 10));
    // An edge passing within the radius.
    EXPECT_TRUE(m.CircleTriangleOverlap(5, -0.5f, 1, 0, 0, 10, 0, 0, 10));
    // The edge lies 2 away, more than the radius of 1.
    EXPECT_FALSE(m.CircleTriangleOverlap(5, -2, 1, 0, 0, 10, 0, 0, 10));
}

TEST_F(MathTest, SphereInFrustum)
{
    float identity[16], proj[16];
    m.MatrixIdentity(identity);
    m.MatrixPerspectiveLH(proj, PI / 2, 1.0f, 1.0f, 100.0f);
    // With a 90 degree field of view the side planes lie where |x| equals z. The centre (11, 0,
    // 10) is outside by 1 / sqrt(2), about 0.71, so a radius of 2 still reaches in, while x = 50
    // is far beyond a radius of 1.
    struct Case
    {
        vec3 centre;
        float fRadius;
        bool bExpected;
    } cases[] = {
        {{0, 0, 10}, 1, true},   // inside
        {{0, 0, -10}, 1, false}, // behind the camera
        {{50, 0, 10}, 1, false}, // beside the frustum
        {{11, 0, 10}, 2, true},  // crossing the side plane
        {{0, 0, 200}, 1, false}, // past the far plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, m.SphereInFrustum(identity, proj, &c.centre, c.fRadius))
            << c.centre.x << " " << c.centre.z;
}

TEST_F(MathTest, ClampAndMultiplyKeepTranslation)
{
    const vec3 hi = {1, 1, 1}, lo = {-1, 0, -1};
    const vec3 v = {2, -3, 0.5f};
    vec3 out;
    // The upper limit is passed before the lower one. 2 is cut to 1, -3 is raised to 0 and 0.5
    // stays.
    ExpectVecNear({1, 0, 0.5f}, *m.Vec3Clamped(&out, &v, &hi, &lo), 0);

    float mm[16], s[16];
    m.MatrixIdentity(mm);
    m.MatrixSetTranslationXYZ(mm, 1, 2, 3);
    m.MatrixIdentity(s);
    m.MatrixScale(s, 2, 2, 2);
    m.MatrixSetTranslationXYZ(s, 9, 9, 9);
    // The result replaces the first matrix, and the translations of both operands stay out of the
    // product: a full multiply would give 1*2 + 9 = 11 for x, where 1 is kept.
    m.MatrixMultiplyKeepTranslation(mm, s);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    ExpectMatrixNear(expected, mm, 0);
}
