// C3DMath: vector and matrix operations; sums are formed in double and narrowed when stored.
#include "engine/core/3DMath.h"

#include <cmath>
#include <cstring>

namespace
{
const float PI_F = 3.1415927f;
const float HALF_PI_F = 1.5707964f;
const DWORD ONE_BITS = 0x3F800000u;

void CopyMatrix(float* pOut, const float* pM)
{
    std::memcpy(pOut, pM, 16 * sizeof(float));
}

// Row r of out := c1 x row r1 of m + c2 x row r2 of m, over all four columns.
void CombineRows(float* pOut, int r, const float* pM, int r1, double c1, int r2, double c2)
{
    for (int j = 0; j < 4; ++j)
        pOut[4 * r + j] = static_cast<float>(c1 * pM[4 * r1 + j] + c2 * pM[4 * r2 + j]);
}

// Computes one row of A x B for row-major matrices. Points are treated as row vectors in this
// code, so A takes effect before B, and elements 12 to 14 hold the translation.
void MultiplyRow(float* pOut, const float* pA, const float* pB, int r)
{
    for (int j = 0; j < 4; ++j)
    {
        const double dSum = static_cast<double>(pA[4 * r]) * pB[j] + static_cast<double>(pA[4 * r + 1]) * pB[4 + j] +
                            static_cast<double>(pA[4 * r + 2]) * pB[8 + j] +
                            static_cast<double>(pA[4 * r + 3]) * pB[12 + j];
        pOut[4 * r + j] = static_cast<float>(dSum);
    }
}

// Signed distance of a point from a plane (a, b, c, d): positive means outside.
double PlaneDistance(const double* pPlane, double x, double y, double z)
{
    return pPlane[0] * x + pPlane[1] * y + pPlane[2] * z + pPlane[3];
}

// 0 when the segment lies wholly outside one plane, 1 when it crosses a plane, 2 when inside all six.
int SegmentInPlanes(const double (*pPlanes)[4], const double* pP0, const double* pP1)
{
    // A point exactly on a plane has distance 0 and counts as inside.
    int iResult = 2;
    for (int i = 0; i < 6; ++i)
    {
        const double d0 = PlaneDistance(pPlanes[i], pP0[0], pP0[1], pP0[2]);
        const double d1 = PlaneDistance(pPlanes[i], pP1[0], pP1[1], pP1[2]);
        // Only a shared plane proves the segment is outside. If the ends lie outside two different
        // planes, the result is 1 even where the segment merely passes a corner.
        if (d0 > 0 && d1 > 0)
            return 0;
        if (d0 > 0 || d1 > 0)
            iResult = 1;
    }
    return iResult;
}
} // namespace

// A vector of length 0 is returned unchanged, which avoids a division by zero. The input is copied
// first, so pOut may be pV.
vec2* C3DMath::Vec2Normalize(vec2* pOut, const vec2* pV)
{
    const vec2 v = *pV;
    const double dLength = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
    if (dLength == 0)
    {
        *pOut = v;
        return pOut;
    }
    pOut->x = static_cast<float>(v.x / dLength);
    pOut->y = static_cast<float>(v.y / dLength);
    return pOut;
}

float C3DMath::Vec2Length(const vec2* pV)
{
    return static_cast<float>(std::sqrt(static_cast<double>(pV->x) * pV->x + static_cast<double>(pV->y) * pV->y));
}

// Works on copies, so pOut may be either operand. The x axis crossed with the y axis gives the z
// axis.
vec3* C3DMath::Vec3Cross(vec3* pOut, const vec3* pA, const vec3* pB)
{
    const vec3 a = *pA, b = *pB;
    pOut->x = static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y);
    pOut->y = static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z);
    pOut->z = static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
    return pOut;
}

float C3DMath::Vec3Dot(const vec3* pA, const vec3* pB)
{
    return static_cast<float>(static_cast<double>(pA->x) * pB->x + static_cast<double>(pA->y) * pB->y +
                              static_cast<double>(pA->z) * pB->z);
}

// A zero vector comes back as zero, and MatrixNormalizeAxes relies on that to detect an axis
// without length.
vec3* C3DMath::Vec3Normalize(vec3* pOut, const vec3* pV)
{
    const vec3 v = *pV;
    const double dLength =
        std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z);
    if (dLength == 0)
    {
        *pOut = v;
        return pOut;
    }
    pOut->x = static_cast<float>(v.x / dLength);
    pOut->y = static_cast<float>(v.y / dLength);
    pOut->z = static_cast<float>(v.z / dLength);
    return pOut;
}

float C3DMath::Vec3Length(const vec3* pV)
{
    return static_cast<float>(std::sqrt(static_cast<double>(pV->x) * pV->x + static_cast<double>(pV->y) * pV->y +
                                        static_cast<double>(pV->z) * pV->z));
}

// Treats the point as having w = 1 and so adds the translation row. Column 3 is ignored and
// nothing is divided by w, which makes this fit for affine matrices; Vec3Project uses
// Vec4Transform for the projective steps.
vec3* C3DMath::Vec3TransformCoord(vec3* pOut, const vec3* pV, const float* pM)
{
    const vec3 v = *pV;
    float r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = static_cast<float>(static_cast<double>(v.x) * pM[j] + static_cast<double>(v.y) * pM[4 + j] +
                                  static_cast<double>(v.z) * pM[8 + j] + pM[12 + j]);
    pOut->x = r[0];
    pOut->y = r[1];
    pOut->z = r[2];
    return pOut;
}

// Gives the z that Vec3TransformCoord would compute, without the cost of x and y.
float C3DMath::Vec3TransformZ(const vec3* pV, const float* pM)
{
    return static_cast<float>(static_cast<double>(pM[2]) * pV->x + static_cast<double>(pM[6]) * pV->y +
                              static_cast<double>(pM[10]) * pV->z + pM[14]);
}

vec3* C3DMath::Vec3CrossEx(vec3* pOut, const vec3* pA, const vec3* pB)
{
    return Vec3Cross(pOut, pA, pB);
}

// Applies the optional world matrix, then pA, then pB, and turns the result into pixels and a
// depth. The input z range of -1 to 1 after division becomes 0 to 1.
vec3* C3DMath::Vec3Project(vec3* pOut, DWORD dwWidth, DWORD dwHeight, const float* pWorld, const float* pA,
                           const float* pB, const vec3* pV)
{
    vec3 p = *pV;
    if (pWorld)
        Vec3TransformCoord(&p, pV, pWorld);
    vec4 q = {p.x, p.y, p.z, 1.0f};
    Vec4Transform(&q, &q, pA);
    Vec4Transform(&q, &q, pB);
    // A point with w = 0 has no projection; the z of -1 lies outside the 0 to 1 range of depths
    // within the view.
    if (q.w == 0)
    {
        pOut->x = 0;
        pOut->y = 0;
        pOut->z = -1.0f;
        return pOut;
    }
    // The halves are integer divisions. At 800 x 600, a divided x and y of 0.5 give x = 1.5 * 400
    // = 600 and y = 600 - 1.5 * 300 = 150, since pixel rows count downwards.
    const float fHalfWidth = static_cast<float>(dwWidth / 2);
    const float fHalfHeight = static_cast<float>(dwHeight / 2);
    pOut->x = (q.x / q.w + 1.0f) * fHalfWidth;
    pOut->y = static_cast<float>(dwHeight) - (q.y / q.w + 1.0f) * fHalfHeight;
    pOut->z = (q.z / q.w + 1.0f) * 0.5f;
    return pOut;
}

// Brings x, y and depth to the range -1 to 1, applies pM and divides by w. With a width of 800, x
// = 600 becomes 0.5. Both sizes must be nonzero, and a w of 0 yields the zero vector.
vec3* C3DMath::Vec3Unproject(vec3* pOut, INT iWidth, INT iHeight, const float* pM, const vec3* pV)
{
    vec4 q = {pV->x * 2.0f / static_cast<float>(iWidth) - 1.0f, pV->y * 2.0f / static_cast<float>(iHeight) - 1.0f,
              pV->z * 2.0f - 1.0f, 1.0f};
    Vec4Transform(&q, &q, pM);
    if (q.w == 0)
    {
        pOut->x = pOut->y = pOut->z = 0;
        return pOut;
    }
    pOut->x = q.x / q.w;
    pOut->y = q.y / q.w;
    pOut->z = q.z / q.w;
    return pOut;
}

// The upper bound comes before the lower one in the arguments, but is applied last, so it wins if
// the bounds cross. A component that is not a number passes through, as both comparisons fail.
void C3DMath::Vec3Clamp(vec3* pV, const vec3* pMax, const vec3* pMin)
{
    float* pC = &pV->x;
    const float* pHi = &pMax->x;
    const float* pLo = &pMin->x;
    for (int i = 0; i < 3; ++i)
    {
        if (pC[i] < pLo[i])
            pC[i] = pLo[i];
        if (pC[i] > pHi[i])
            pC[i] = pHi[i];
    }
}

vec3* C3DMath::Vec3Clamped(vec3* pOut, const vec3* pV, const vec3* pMax, const vec3* pMin)
{
    *pOut = *pV;
    Vec3Clamp(pOut, pMax, pMin);
    return pOut;
}

// Stands the sphere in by its three axis-parallel diameters and reports true as soon as one of
// them is not wholly outside a single plane of A x B.
bool C3DMath::SphereInFrustum(const float* pA, const float* pB, const vec3* pCentre, float fRadius)
{
    float m[16];
    MatrixMultiply(m, pA, pB);
    // Works in place because MatrixTranspose fills a temporary first.
    MatrixTranspose(m, m);
    // Rows of the transposed product are the columns of A x B; plane k = -(row 3 -/+ row k).
    double planes[6][4];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
        {
            // Positive when a clip coordinate exceeds w; the next line is positive when it is
            // below -w. The planes are not scaled to unit length, so only the sign of
            // PlaneDistance is used, not its size.
            planes[2 * k][j] = -(static_cast<double>(m[12 + j]) - m[4 * k + j]);
            planes[2 * k + 1][j] = -(static_cast<double>(m[12 + j]) + m[4 * k + j]);
        }
    const double c[3] = {pCentre->x, pCentre->y, pCentre->z};
    for (int axis = 0; axis < 3; ++axis)
    {
        double p0[3] = {c[0], c[1], c[2]};
        double p1[3] = {c[0], c[1], c[2]};
        p0[axis] -= fRadius;
        p1[axis] += fRadius;
        if (SegmentInPlanes(planes, p0, p1) != 0)
            return true;
    }
    return false;
}

// Finds the foot of the perpendicular from the three squared lengths. For a = (0,0,0), b =
// (10,0,0) and p = (3,4,0): c = 25, e = 65, l = 10, so t = (25 + 100 - 65) / 20 = 3 and the
// distance is the root of 25 - 9, which is 4.
float C3DMath::PointSegmentDistance(const vec3* pP, const vec3* pA, const vec3* pB)
{
    const double pax = static_cast<double>(pP->x) - pA->x, pay = static_cast<double>(pP->y) - pA->y,
                 paz = static_cast<double>(pP->z) - pA->z;
    const double pbx = static_cast<double>(pP->x) - pB->x, pby = static_cast<double>(pP->y) - pB->y,
                 pbz = static_cast<double>(pP->z) - pB->z;
    const double abx = static_cast<double>(pA->x) - pB->x, aby = static_cast<double>(pA->y) - pB->y,
                 abz = static_cast<double>(pA->z) - pB->z;
    const double c = pax * pax + pay * pay + paz * paz;
    const double e = pbx * pbx + pby * pby + pbz * pbz;
    const double l = std::sqrt(abx * abx + aby * aby + abz * abz);
    // t is the distance of the foot from a, measured along the segment. Below 0 the nearest point
    // is a, and beyond l it is b.
    const double t = (c + l * l - e) / (2 * l);
    // Coinciding end points make t not a number: the distance to a.
    if (!(t >= 0))
        return static_cast<float>(std::sqrt(c));
    if (t > l)
        return static_cast<float>(std::sqrt(e));
    // Rounding can push this slightly below 0 when the point lies on the segment, and the root
    // would then not be a number.
    const double d = c - t * t;
    return static_cast<float>(std::sqrt(d > 0 ? d : 0));
}

// Copies the vector and collects the result in r, so pOut may be pV, as Vec3Project and
// Vec3Unproject need.
vec4* C3DMath::Vec4Transform(vec4* pOut, const vec4* pV, const float* pM)
{
    const vec4 v = *pV;
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = static_cast<float>(static_cast<double>(v.x) * pM[j] + static_cast<double>(v.y) * pM[4 + j] +
                                  static_cast<double>(v.z) * pM[8 + j] + static_cast<double>(v.w) * pM[12 + j]);
    pOut->x = r[0];
    pOut->y = r[1];
    pOut->z = r[2];
    pOut->w = r[3];
    return pOut;
}

void C3DMath::MatrixReset(float* pM)
{
    MatrixIdentity(pM);
}

// Pairs each minor of the upper two rows with the minor of the lower two rows over the remaining
// columns. This is the full 4 x 4 determinant; when column 3 is (0, 0, 0, 1) it equals that of the
// upper 3 x 3 part.
float C3DMath::MatrixDeterminant(const float* pM)
{
    auto e = [pM](int r, int c) { return static_cast<double>(pM[4 * r + c]); };
    // 2 x 2 minors of rows 0-1 and of rows 2-3 (Laplace expansion over the first two rows).
    const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return static_cast<float>(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

vec3* C3DMath::MatrixGetTranslation(vec3* pOut, const float* pM)
{
    pOut->x = pM[12];
    pOut->y = pM[13];
    pOut->z = pM[14];
    return pOut;
}

void C3DMath::MatrixSetTranslation(float* pM, const vec3* pV)
{
    MatrixSetTranslationXYZ(pM, pV->x, pV->y, pV->z);
}

void C3DMath::MatrixSetTranslationXYZ(float* pM, float fX, float fY, float fZ)
{
    pM[12] = fX;
    pM[13] = fY;
    pM[14] = fZ;
}

float* C3DMath::MatrixIdentity(float* pM)
{
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        pM[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return pM;
}

// The diagonal must have exactly the bits of 1.0f, so 0.9999999 fails. Elsewhere a negative zero
// passes, while a value that is not a number fails.
bool C3DMath::MatrixIsIdentity(const float* pM)
{
    for (int i = 0; i < 16; ++i)
    {
        if (i % 5 == 0)
        {
            DWORD dwBits;
            std::memcpy(&dwBits, &pM[i], sizeof(dwBits));
            if (dwBits != ONE_BITS)
                return false;
        }
        else if (!(pM[i] == 0))
            return false;
    }
    return true;
}

bool C3DMath::MatrixEqual(const float* pA, const float* pB)
{
    // Only an ordered pair that differs counts as unequal.
    for (int i = 0; i < 16; ++i)
        if (pA[i] < pB[i] || pA[i] > pB[i])
            return false;
    return true;
}

// Builds the result in t, so pOut may be pM.
float* C3DMath::MatrixTranspose(float* pOut, const float* pM)
{
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * c + r] = pM[4 * r + c];
    CopyMatrix(pOut, t);
    return pOut;
}

float* C3DMath::MatrixMultiply(float* pOut, const float* pA, const float* pB)
{
    // An operand that is also the output is copied first (both, when the matrix is squared in place).
    float copyA[16], copyB[16];
    // Each output row needs the whole of B, so writing into an operand would spoil the later rows.
    // Only equal addresses are recognised; partly overlapping arrays are not.
    if (pOut == pA)
    {
        CopyMatrix(copyA, pA);
        pA = copyA;
    }
    if (pOut == pB)
    {
        CopyMatrix(copyB, pB);
        pB = copyB;
    }
    MatrixMultiplyRow0(pOut, pA, pB);
    MatrixMultiplyRow1(pOut, pA, pB);
    MatrixMultiplyRow2(pOut, pA, pB);
    MatrixMultiplyRow3(pOut, pA, pB);
    return pOut;
}

// Inverts an affine matrix: the upper 3 x 3 part through its cofactors, then the translation.
// Column 3 is expected to be (0, 0, 0, 1) and is passed on as it is. The determinant must not be
// 0. *pInvDet receives one over the determinant, not the determinant.
float* C3DMath::MatrixInverse(float* pOut, float* pInvDet, const float* pM)
{
    float m[16];
    CopyMatrix(m, pM);
    const double r = 1.0 / static_cast<double>(MatrixDeterminant(m));
    auto e = [&m](int row, int col) { return static_cast<double>(m[4 * row + col]); };
    float o[16];
    // For a scale of 2 on all axes the determinant is 8 and r is 0.125, so this element becomes 4
    // * 0.125 = 0.5.
    o[0] = static_cast<float>((e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) * r);
    o[1] = static_cast<float>((e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) * r);
    o[2] = static_cast<float>((e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) * r);
    o[4] = static_cast<float>((e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2)) * r);
    o[5] = static_cast<float>((e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) * r);
    o[6] = static_cast<float>((e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) * r);
    o[8] = static_cast<float>((e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0)) * r);
    o[9] = static_cast<float>((e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) * r);
    o[10] = static_cast<float>((e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) * r);
    o[3] = m[3];
    o[7] = m[7];
    o[11] = m[11];
    o[15] = m[15];
    // Must follow the 3 x 3 part, since it sends the negated translation through the inverse just
    // computed. With the scale of 2 above, a translation of 6 along x becomes -3.
    for (int j = 0; j < 3; ++j)
        o[12 + j] = static_cast<float>(-(e(3, 0) * o[j] + e(3, 1) * o[4 + j] + e(3, 2) * o[8 + j]));
    CopyMatrix(pOut, o);
    if (pInvDet)
        *pInvDet = static_cast<float>(r);
    return pOut;
}

// Passing the same matrix as input and output works because MatrixInverse reads from its own copy.
float* C3DMath::MatrixInvert(float* pM)
{
    float fInvDet;
    return MatrixInverse(pM, &fInvDet, pM);
}

// Gives the three axis rows unit length but does not make them perpendicular. The translation and
// column 3 are kept.
void C3DMath::MatrixNormalizeAxes(float* pM)
{
    vec3 axes[3];
    bool bZero = false;
    for (int i = 0; i < 3; ++i)
    {
        const vec3 v = {pM[4 * i], pM[4 * i + 1], pM[4 * i + 2]};
        Vec3Normalize(&axes[i], &v);
        if (axes[i].x == 0 && axes[i].y == 0 && axes[i].z == 0)
            bZero = true;
    }
    for (int i = 0; i < 3; ++i)
    {
        // One axis without length resets all three to the identity axes, so the good ones are not
        // kept beside a replaced one. This is why writing back waits for a second loop.
        if (bZero)
            axes[i] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        pM[4 * i] = axes[i].x;
        pM[4 * i + 1] = axes[i].y;
        pM[4 * i + 2] = axes[i].z;
    }
}

// Measures the lengths of the axis rows, so a mirroring matrix still reports positive scales.
vec3* C3DMath::MatrixGetScale(vec3* pOut, const float* pM)
{
    vec3 rows[3];
    for (int i = 0; i < 3; ++i)
        rows[i] = {pM[4 * i], pM[4 * i + 1], pM[4 * i + 2]};
    pOut->x = Vec3Length(&rows[0]);
    pOut->y = Vec3Length(&rows[1]);
    pOut->z = Vec3Length(&rows[2]);
    return pOut;
}

float* C3DMath::MatrixScaleUniform(float* pM, float fS)
{
    return MatrixScale(pM, fS, fS, fS);
}

float* C3DMath::MatrixScaleV(float* pM, const vec3* pV)
{
    return MatrixScale(pM, pV->x, pV->y, pV->z);
}

// Scales the axis rows and leaves row 3 alone, which equals putting a scaling matrix in front:
// points are scaled before the existing transform, and the position stays.
float* C3DMath::MatrixScale(float* pM, float fX, float fY, float fZ)
{
    const float s[3] = {fX, fY, fZ};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j)
            pM[4 * r + j] *= s[r];
    return pM;
}

float* C3DMath::MatrixTranslateX(float* pM, float fX)
{
    return MatrixTranslate(pM, fX, 0, 0);
}

float* C3DMath::MatrixTranslateY(float* pM, float fY)
{
    return MatrixTranslate(pM, 0, fY, 0);
}

float* C3DMath::MatrixTranslateZ(float* pM, float fZ)
{
    return MatrixTranslate(pM, 0, 0, fZ);
}

float* C3DMath::MatrixTranslateV(float* pM, const vec3* pV)
{
    return MatrixTranslate(pM, pV->x, pV->y, pV->z);
}

// Moves along the matrix's own axes, as if a translation matrix stood in front. If the x axis row
// is (2, 0, 0), an fX of 3 moves the position by 6.
float* C3DMath::MatrixTranslate(float* pM, float fX, float fY, float fZ)
{
    for (int j = 0; j < 4; ++j)
        pM[12 + j] = static_cast<float>(static_cast<double>(fX) * pM[j] + static_cast<double>(fY) * pM[4 + j] +
                                        static_cast<double>(fZ) * pM[8 + j] + pM[12 + j]);
    return pM;
}

// Each step puts its rotation in front of the matrix, so a point meets the Z rotation first, then
// Y, then X, then the former matrix.
float* C3DMath::MatrixRotateV(float* pM, const vec3* pAngles)
{
    // Copied because the angles would change midway if they were stored inside the matrix.
    const vec3 a = *pAngles;
    MatrixRotateLocalX(pM, a.x);
    MatrixRotateLocalY(pM, a.y);
    MatrixRotateLocalZ(pM, a.z);
    return pM;
}

// Combines just the two rows a rotation about X affects; the translation stays. The copy is needed
// because the second row is built from the old value of the first.
float* C3DMath::MatrixRotateLocalX(float* pM, float fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    float copy[16];
    CopyMatrix(copy, pM);
    CombineRows(pM, 1, copy, 1, c, 2, s);
    CombineRows(pM, 2, copy, 1, -s, 2, c);
    return pM;
}

// The signs differ from those for X and Z: a positive angle turns the Z axis of an identity matrix
// towards +X, which is the direction MatrixGetHeading measures.
float* C3DMath::MatrixRotateLocalY(float* pM, float fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    float copy[16];
    CopyMatrix(copy, pM);
    CombineRows(pM, 0, copy, 0, c, 2, -s);
    CombineRows(pM, 2, copy, 0, s, 2, c);
    return pM;
}

float* C3DMath::MatrixRotateLocalZ(float* pM, float fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    float copy[16];
    CopyMatrix(copy, pM);
    CombineRows(pM, 0, copy, 0, c, 1, s);
    CombineRows(pM, 1, copy, 0, -s, 1, c);
    return pM;
}

// Goes through the full-matrix rotations in the same order as MatrixRotateV: X, Y, then Z, each
// placed in front.
float* C3DMath::MatrixRotateXYZ(float* pM, const vec3* pV)
{
    const vec3 v = *pV;
    MatrixRotateX(pM, v.x);
    MatrixRotateY(pM, v.y);
    MatrixRotateZ(pM, v.z);
    return pM;
}

// Forms the same row combination as MatrixRotateLocalX, but by a full multiplication.
// MatrixMultiply copies pM, as it is both operand and output.
float* C3DMath::MatrixRotateX(float* pM, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    float r[16];
    MatrixIdentity(r);
    r[5] = c;
    r[6] = s;
    r[9] = -s;
    r[10] = c;
    return MatrixMultiply(pM, r, pM);
}

float* C3DMath::MatrixRotateY(float* pM, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    float r[16];
    MatrixIdentity(r);
    r[0] = c;
    r[2] = -s;
    r[8] = s;
    r[10] = c;
    return MatrixMultiply(pM, r, pM);
}

float* C3DMath::MatrixRotateZ(float* pM, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    float r[16];
    MatrixIdentity(r);
    r[0] = c;
    r[1] = s;
    r[4] = -s;
    r[5] = c;
    return MatrixMultiply(pM, r, pM);
}

// Turns the Z axis towards the target and keeps the position. The axes come out with unit length,
// so an earlier scale is lost. The target must not be at the position or straight above or below
// it, because the cross product with up would then be zero.
float* C3DMath::MatrixLookAt(float* pM, const vec3* pTarget)
{
    vec3 z = {pTarget->x - pM[12], pTarget->y - pM[13], pTarget->z - pM[14]};
    const vec3 up = {0, 1.0f, 0};
    vec3 x, y;
    Vec3CrossEx(&x, &up, &z);
    // Y comes from Z and X, which makes the three axes perpendicular even when the view is tilted
    // against up. Lengths do not matter until the normalising below.
    Vec3CrossEx(&y, &z, &x);
    Vec3Normalize(&z, &z);
    Vec3Normalize(&x, &x);
    Vec3Normalize(&y, &y);
    MatrixSetAxisX(pM, &x);
    MatrixSetAxisY(pM, &y);
    MatrixSetAxisZ(pM, &z);
    return pM;
}

float* C3DMath::MatrixLookAtEx(float* pM, const vec3* pTarget)
{
    return MatrixLookAt(pM, pTarget);
}

// The multiplication also transforms the translation row, so the old position is saved before and
// restored after.
float* C3DMath::MatrixMultiplyKeepTranslation(float* pM, const float* pB)
{
    vec3 t;
    MatrixGetTranslation(&t, pM);
    MatrixMultiply(pM, pM, pB);
    MatrixSetTranslation(pM, &t);
    return pM;
}

// Starts from the left-handed matrix and flips the depth terms, so that w becomes -z and points in
// front of the viewer have negative z.
float* C3DMath::MatrixPerspectiveRH(float* pOut, float fFov, float fAspect, float fNear, float fFar)
{
    MatrixPerspectiveLH(pOut, fFov, fAspect, fNear, fFar);
    pOut[10] = -pOut[10];
    pOut[11] = -1.0f;
    return pOut;
}

// fFov is the full vertical angle in radians, and fAspect is width over height. Depth runs from -1
// to 1 after division by w. For near 1 and far 3, element 10 is 2 and element 14 is -3: z = 1
// gives (2 - 3) / 1 = -1, and z = 3 gives (6 - 3) / 3 = 1.
float* C3DMath::MatrixPerspectiveLH(float* pOut, float fFov, float fAspect, float fNear, float fFar)
{
    // Half the height of the near plane, so fNear and fAspect must be nonzero, and fNear must
    // differ from fFar.
    const double t = static_cast<double>(fNear) * std::tan(static_cast<double>(fFov) / 2);
    const double dDepth = static_cast<double>(fFar) - fNear;
    for (int i = 0; i < 16; ++i)
        pOut[i] = 0;
    pOut[0] = static_cast<float>(2.0 * fNear / (2.0 * t * fAspect));
    pOut[5] = static_cast<float>(2.0 * fNear / (2.0 * t));
    pOut[10] = static_cast<float>((static_cast<double>(fNear) + fFar) / dDepth);
    // Copies z into w, which is what makes the later division shrink distant points.
    pOut[11] = 1.0f;
    pOut[14] = static_cast<float>(-2.0 * fNear * fFar / dDepth);
    return pOut;
}

HRESULT C3DMath::MatrixScreenProjection(float* pProjection, float* pView, DWORD dwWidth, DWORD dwHeight)
{
    MatrixIdentity(pProjection);
    pProjection[0] = 0.493827134f;
    pProjection[5] = 0.427350432f;
    pProjection[10] = 0.5f;
    pProjection[12] = -0.00987653341f;
    pProjection[13] = 0.946581185f;
    pProjection[14] = 0.5f;
    MatrixIdentity(pView);
    pView[0] = static_cast<float>(dwWidth);
    // Together with element 13 this turns y upside down: for a height of 480, y = 0 gives 480, y =
    // 0.25 gives 360 and y = 1 gives 0.
    pView[5] = -static_cast<float>(dwHeight);
    pView[12] = 0;
    pView[13] = static_cast<float>(dwHeight);
    return 0;
}

// The spans are divisors, so the two bounds of each pair must differ. A width of 800 gives 0.0025,
// so that 800 units cover a length of 2. Depth changes sign.
float* C3DMath::MatrixOrtho(float* pOut, float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar)
{
    for (int i = 0; i < 16; ++i)
        pOut[i] = 0;
    pOut[0] = 2.0f / (fRight - fLeft);
    pOut[5] = 2.0f / (fTop - fBottom);
    pOut[10] = -2.0f / (fFar - fNear);
    pOut[15] = 1.0f;
    return pOut;
}

vec3* C3DMath::MatrixGetAxisZ(vec3* pOut, const float* pM)
{
    *pOut = {pM[8], pM[9], pM[10]};
    return pOut;
}

vec3* C3DMath::MatrixGetAxisY(vec3* pOut, const float* pM)
{
    *pOut = {pM[4], pM[5], pM[6]};
    return pOut;
}

vec3* C3DMath::MatrixGetAxisX(vec3* pOut, const float* pM)
{
    *pOut = {pM[0], pM[1], pM[2]};
    return pOut;
}

// Leaves element 11 alone; the Y and X setters likewise keep the fourth element of their rows.
void C3DMath::MatrixSetAxisZ(float* pM, const vec3* pV)
{
    pM[8] = pV->x;
    pM[9] = pV->y;
    pM[10] = pV->z;
}

void C3DMath::MatrixSetAxisY(float* pM, const vec3* pV)
{
    pM[4] = pV->x;
    pM[5] = pV->y;
    pM[6] = pV->z;
}

void C3DMath::MatrixSetAxisX(float* pM, const vec3* pV)
{
    pM[0] = pV->x;
    pM[1] = pV->y;
    pM[2] = pV->z;
}

vec3* C3DMath::MatrixGetEulerAngles(vec3* pOut, const float* pM)
{
    float fX, fY, fZ;
    MatrixDecomposeEuler(pM, &fX, &fY, &fZ);
    *pOut = {fX, fY, fZ};
    return pOut;
}

// The angle of the Z axis about Y, in radians: 0 towards +Z and positive towards +X.
float C3DMath::MatrixGetHeading(const float* pM)
{
    float copy[16];
    CopyMatrix(copy, pM);
    MatrixSetTranslationXYZ(copy, 0, 0, 0);
    vec3 z;
    MatrixGetAxisZ(&z, copy);
    Vec3Normalize(&z, &z);
    // The arc tangent covers only half a turn, so the signs of z and x pick the half below. An
    // axis along (1, 0, -1) gives -pi/4 here, and adding pi makes it 3pi/4.
    const float a = std::atan(z.x / z.z);
    if (z.z >= 0)
        return a;
    if (z.x > 0)
        return a + PI_F;
    return a - PI_F;
}

// Finds the heading first, turns it out of the Y and X axes, and reads the two other angles from
// what remains.
void C3DMath::MatrixDecomposeEuler(const float* pM, float* pX, float* pY, float* pZ)
{
    float copy[16];
    CopyMatrix(copy, pM);
    MatrixSetTranslationXYZ(copy, 0, 0, 0);
    const float fY = MatrixGetHeading(copy);
    float r[16];
    MatrixIdentity(r);
    // The negative angle undoes the heading. Without it the Y and X axes would still carry that
    // turn and distort the other angles.
    MatrixRotateLocalY(r, -fY);
    vec3 axisY, axisX;
    MatrixGetAxisY(&axisY, copy);
    Vec3Normalize(&axisY, &axisY);
    Vec3TransformCoord(&axisY, &axisY, r);
    MatrixGetAxisX(&axisX, copy);
    Vec3Normalize(&axisX, &axisX);
    Vec3TransformCoord(&axisX, &axisX, r);
    // The X angle lies within a quarter turn either way, while the sign of axisX.y extends the Z
    // angle to the full circle. An X axis of (0, 1, 0) gives a = 0 and a Z angle of pi/2; (0, -1,
    // 0) gives pi/2 - pi = -pi/2.
    const float a = std::atan(axisX.x / axisX.y);
    *pX = std::atan(axisY.z / axisY.y);
    *pY = fY;
    *pZ = axisX.y >= 0 ? HALF_PI_F - a : HALF_PI_F - (a + PI_F);
}

// Judges the winding by the z of the face normal and returns 0 to keep the triangle or a negative
// code to reject it. Mode 0 keeps everything. For (0,0), (1,0), (0,1) n.z is 1, so mode 2 rejects
// it and the other nonzero modes keep it.
HRESULT C3DMath::TriangleFacing(const vec3* pA, const vec3* pB, const vec3* pC, DWORD, DWORD dwMode)
{
    if (dwMode == 0)
        return 0;
    const vec3 ab = {pA->x - pB->x, pA->y - pB->y, pA->z - pB->z};
    const vec3 ac = {pA->x - pC->x, pA->y - pC->y, pA->z - pC->z};
    vec3 n;
    Vec3Cross(&n, &ab, &ac);
    // An edge-on triangle, with n.z = 0, is kept in mode 2 and rejected in the other nonzero
    // modes.
    if (dwMode == 2)
        return n.z > 0 ? static_cast<HRESULT>(0x80000001u) : 0;
    return n.z > 0 ? 0 : static_cast<HRESULT>(0x80000001u);
}

// The Moller-Trumbore test, for both faces of the triangle. Returns the distance along the
// normalised direction, negative when the triangle lies behind the origin, and 0 for a miss. *pU
// and *pV weigh corners B and C, and are left untouched on a miss.
float C3DMath::RayTriangleIntersect(const vec3* pOrigin, const vec3* pDirection, const vec3* pA, const vec3* pB,
                                    const vec3* pC, float* pU, float* pV)
{
    vec3 d;
    Vec3Normalize(&d, pDirection);
    const vec3 e1 = {pB->x - pA->x, pB->y - pA->y, pB->z - pA->z};
    const vec3 e2 = {pC->x - pA->x, pC->y - pA->y, pC->z - pA->z};
    vec3 p;
    Vec3CrossEx(&p, &d, &e2);
    float fDet = Vec3Dot(&e1, &p);
    vec3 s;
    if (fDet > 0)
        s = {pOrigin->x - pA->x, pOrigin->y - pA->y, pOrigin->z - pA->z};
    else
    {
        // Negating both s and the determinant keeps the signs of u, v and t, so a back face passes
        // through the same range checks.
        s = {pA->x - pOrigin->x, pA->y - pOrigin->y, pA->z - pOrigin->z};
        fDet = -fDet;
    }
    // Near 0 the ray runs almost parallel to the triangle. The determinant also grows with the
    // edge lengths, so very small triangles can fall under this limit too.
    if (fDet < 0.0001f)
        return 0;
    const float fU = Vec3Dot(&s, &p);
    // The values are still multiplied by the determinant, so they are compared with fDet instead
    // of 1 and the division waits until a hit is certain.
    if (fU < 0 || fU > fDet)
        return 0;
    vec3 q;
    Vec3CrossEx(&q, &s, &e1);
    const float fV = Vec3Dot(&d, &q);
    if (fV < 0 || fU + fV > fDet)
        return 0;
    const float fT = Vec3Dot(&e2, &q);
    const float r = 1.0f / fDet;
    if (pU)
        *pU = fU * r;
    if (pV)
        *pV = fV * r;
    return fT * r;
}

// Tests in turn for a corner in the circle, the centre in the triangle, and an edge that cuts the
// circle. Touching counts as overlap.
bool C3DMath::CircleTriangleOverlap(float fCx, float fCy, float fR, float fX1, float fY1, float fX2, float fY2,
                                    float fX3, float fY3)
{
    const double cx = fCx, cy = fCy, r = fR;
    const double x[3] = {fX1, fX2, fX3}, y[3] = {fY1, fY2, fY3};
    double k[3];
    for (int i = 0; i < 3; ++i)
    {
        // The squared distance to the corner less the squared radius; the edge test below reuses
        // it.
        k[i] = (cx - x[i]) * (cx - x[i]) + (cy - y[i]) * (cy - y[i]) - r * r;
        if (k[i] <= 0)
            return true;
    }
    bool bInside = true;
    for (int i = 0; i < 3; ++i)
    {
        const int n = (i + 1) % 3;
        // Expects the corners in one winding, such as (0,0), (0,1), (1,0), for which a centre
        // inside gives no negative value.
        if (!((cx - x[i]) * (y[n] - y[i]) - (cy - y[i]) * (x[n] - x[i]) >= 0))
            bInside = false;
    }
    if (bInside)
        return true;
    for (int i = 0; i < 3; ++i)
    {
        const int n = (i + 1) % 3;
        const double ex = x[n] - x[i], ey = y[n] - y[i];
        const double t = (cx - x[i]) * ex + (cy - y[i]) * ey;
        const double len2 = ex * ex + ey * ey;
        // Compares the squared distance from the edge line with the squared radius without
        // dividing. For the edge (0,0) to (10,0), centre (5,-1) and radius 2: k = 22, t = 50 and
        // len2 = 100, and 2500 >= 2200 is a hit. The limits on t demand a foot between the
        // corners, as the corners were tested above.
        if (t > 0 && t < len2 && t * t >= len2 * k[i])
            return true;
    }
    return false;
}

// The row functions do not protect against shared storage as MatrixMultiply does: pOut must be
// neither pA nor pB.
void C3DMath::MatrixMultiplyRow0(float* pOut, const float* pA, const float* pB)
{
    MultiplyRow(pOut, pA, pB, 0);
}

void C3DMath::MatrixMultiplyRow1(float* pOut, const float* pA, const float* pB)
{
    MultiplyRow(pOut, pA, pB, 1);
}

void C3DMath::MatrixMultiplyRow2(float* pOut, const float* pA, const float* pB)
{
    MultiplyRow(pOut, pA, pB, 2);
}

void C3DMath::MatrixMultiplyRow3(float* pOut, const float* pA, const float* pB)
{
    MultiplyRow(pOut, pA, pB, 3);
}
