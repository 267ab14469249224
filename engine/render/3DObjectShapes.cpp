// Builders of the ten procedural shapes, written through the mesh object's own operations.
#include "engine/render/3DObjectShapes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/Material.h"

namespace
{
// Builds procedural meshes from small parameter records. MakeObjectShape picks a builder by kind;
// the builder checks its record, works out exact vertex and index counts, and calls Begin to
// create and lock the object. It then writes vertices, indices and draw parts, and End unlocks.
// The terrain differs: it fills a mesh loader, has the object load from that, and then locks the
// object again to repair the normals along its edges. The counts given to Create must match what
// the loops write, so a change to a loop needs the same change in the count formulas and in
// SetPart.
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;
constexpr float PI = TWO_PI * 0.5f;
constexpr double PI_DOUBLE = 3.14159265358979323846;

// The primitive count given to SetPart follows from the type: indices minus 2 for a strip or fan,
// indices / 3 for a triangle list and indices / 2 for a line list. A box face with 4 strip indices
// therefore has 2 primitives.
enum : int32_t
{
    PRIMITIVE_STRIP = 0,
    PRIMITIVE_LIST = 1,
    PRIMITIVE_FAN = 2,
    PRIMITIVE_LINE_LIST = 3,
};

// The largest vertex or index count a shape is built with (part fields are 32-bit signed).
constexpr uint64_t MAX_SHAPE_COUNT = 0x7FFFFFFF;

// Takes 64-bit values so that callers can form n + 2 or 6 * c * r before anything is narrowed to
// DWORD or int32_t. It has to pass before Begin, which casts both counts down to 32 bits.
bool CountsFit(uint64_t qwVertices, uint64_t qwIndices)
{
    return qwVertices <= MAX_SHAPE_COUNT && qwIndices <= MAX_SHAPE_COUNT;
}

// Cull mode of kinds 1 to 5, 9 and 10 from the render flags (0x100 wins over 0x80).
int32_t ShapeCullMode(const C3DObject* pObject)
{
    const DWORD dwFlags = pObject->m_dwRenderFlags;
    // The order of the tests decides when several flags are set. With none of the three set, the
    // result is the same 0 as for OBJECT_RENDER_CULL_NONE.
    if (dwFlags & OBJECT_RENDER_CULL_NONE)
        return 0;
    if (dwFlags & OBJECT_RENDER_CULL_CW)
        return 2;
    if (dwFlags & OBJECT_RENDER_CULL_CCW)
        return 1;
    return 0;
}

// The one normal of the plane codes 0 (x-y), 1 (y-z) and 2 (x-z).
vec3 AxisNormal(DWORD dwAxis)
{
    // The default case serves code 0. The callers reject codes above 2 beforehand, so no other
    // value arrives here.
    switch (dwAxis)
    {
    case 1:
        return vec3{1.0f, 0.0f, 0.0f};
    case 2:
        return vec3{0.0f, 1.0f, 0.0f};
    default:
        return vec3{0.0f, 0.0f, -1.0f};
    }
}

// Clears the normal computation of the closing unlock (kinds 1 to 5), then creates and locks.
HRESULT Begin(C3DObject* pObject, bool bKeepNormalFlags, DWORD dwParts, uint64_t qwVertices, uint64_t qwIndices,
              bool bIdentity)
{
    // Kinds 1 to 5 pass false because they write final normals with each vertex, which a
    // computation at unlock would replace. The flags are changed on the object and are not
    // restored afterwards.
    if (!bKeepNormalFlags)
        pObject->m_dwCreateFlags &= ~(OBJECT_CREATE_FACE_NORMALS | OBJECT_CREATE_SMOOTH_NORMALS);
    if (pObject->Create(dwParts, static_cast<DWORD>(qwVertices), static_cast<DWORD>(qwIndices)) < 0)
        return RESULT_FAILED;
    pObject->Lock();
    // The disc, axis cross, frustum and tube have as many indices as vertices and set none
    // themselves. They rely on this call, so the order in which they number their vertices is also
    // their drawing order.
    if (bIdentity)
        pObject->FillIndices();
    return RESULT_OK;
}

// Closes every shape except the terrain, which unlocks with 0 so that its blended normals are
// kept.
HRESULT End(C3DObject* pObject)
{
    pObject->Unlock(1);
    return RESULT_OK;
}

// Writes index positions three at a time.
class CTriangleWriter
{
public:
    // The position starts at 0 and only moves forward, so one writer has to serve a whole shape. A
    // second writer on the same object would overwrite the first triangles.
    explicit CTriangleWriter(C3DObject* pObject) : m_pObject(pObject) {}
    void Add(DWORD a, DWORD b, DWORD c)
    {
        m_pObject->SetIndex(m_dwPosition++, a);
        m_pObject->SetIndex(m_dwPosition++, b);
        m_pObject->SetIndex(m_dwPosition++, c);
    }

private:
    C3DObject* m_pObject;
    DWORD m_dwPosition = 0;
};

// Builds n bands from pole to pole: n top vertices, n - 1 rings of n + 1 vertices, then n bottom
// vertices. The poles are repeated so that each pole triangle has its own u, and each ring repeats
// its first column so that u can reach 1. For n = 4 that is 4 + 15 + 4 = 23 vertices and 72
// indices.
HRESULT MakeSphere(C3DObject* pObject, SShapeSphere* pRecord, bool bHalf)
{
    if (pRecord->dwSegments < 3)
        pRecord->dwSegments = 3;
    // At 255 segments the sphere has 254 * 256 + 510 = 65534 vertices, which 16-bit indices can
    // still address. The clamp also makes a CountsFit test unnecessary here.
    if (pRecord->dwSegments > 255)
        pRecord->dwSegments = 255;
    const DWORD n = pRecord->dwSegments;
    const DWORD dwVertices = (n - 1) * (n + 1) + 2 * n;
    const DWORD dwIndices = 6 * n * (n - 1);
    if (Begin(pObject, false, 1, dwVertices, dwIndices, false) < 0)
        return RESULT_FAILED;

    const float fRadius = pRecord->fRadius;
    const DWORD dwColor = pRecord->dwColor, dwSpecular = pRecord->dwSpecular;
    const float fN = static_cast<float>(n);
    for (DWORD i = 0; i < n; ++i)
        pObject->SetVertex(i, 0.0f, fRadius, 0.0f, dwColor, static_cast<float>(i) / fN, 0.0f, 0.0f, 1.0f, 0.0f,
                           dwSpecular);

    // Ring j runs from 1 to n - 1 and column k from 0 to n. For n = 4, R(1, 0) is 4, R(2, 0) is 9
    // and R(3, 4) is 18, so the bottom pole vertices start at 19.
    auto R = [n](DWORD j, DWORD k) { return n + (j - 1) * (n + 1) + k; };
    const float fRingStep = PI / fN;
    const float fTurnStep = (bHalf ? PI : TWO_PI) / fN;
    // The angle starts at the top pole and is advanced before use, so ring 1 is already one step
    // down. It runs from 90 to 270 degrees: the sine falls from 1 to -1 and the cosine stays
    // negative between the poles.
    float fPhi = HALF_PI;
    for (DWORD j = 1; j < n; ++j)
    {
        fPhi += fRingStep;
        const float fCosPhi = std::cos(fPhi), fSinPhi = std::sin(fPhi);
        for (DWORD k = 0; k <= n; ++k)
        {
            const float fTheta = static_cast<float>(k) * fTurnStep;
            float fX = fCosPhi * std::cos(fTheta), fZ = fCosPhi * std::sin(fTheta);
            // The cosine of fPhi is negative on every ring, so without this the half turn would
            // lie on the -z side. Negating x and z puts the half sphere on the +z side. The
            // normals use the same values and turn with it.
            if (bHalf)
            {
                fX = -fX;
                fZ = -fZ;
            }
            // fX, fSinPhi and fZ form a unit vector, so they serve as the normal as they are and
            // give the position once multiplied by the radius.
            pObject->SetVertex(R(j, k), fRadius * fX, fRadius * fSinPhi, fRadius * fZ, dwColor,
                               static_cast<float>(k) / fN, static_cast<float>(j) / fN, fX, fSinPhi, fZ, dwSpecular);
        }
    }
    const DWORD dwBottom = n + (n - 1) * (n + 1);
    for (DWORD k = 0; k < n; ++k)
        pObject->SetVertex(dwBottom + k, 0.0f, -fRadius, 0.0f, dwColor, static_cast<float>(k) / fN, 1.0f, 0.0f, -1.0f,
                           0.0f, dwSpecular);

    CTriangleWriter tri(pObject);
    for (DWORD k = 0; k < n; ++k)
        tri.Add(k, R(1, k + 1), R(1, k));
    // Only the bands between two rings need two triangles per column; the two pole bands have one.
    // The total is n + 2 * n * (n - 2) + n = 2 * n * (n - 1), the count passed to SetPart.
    for (DWORD j = 1; j + 1 < n; ++j)
        for (DWORD k = 0; k < n; ++k)
        {
            tri.Add(R(j, k), R(j + 1, k + 1), R(j + 1, k));
            tri.Add(R(j, k), R(j, k + 1), R(j + 1, k + 1));
        }
    for (DWORD k = 0; k < n; ++k)
        tri.Add(R(n - 1, k), R(n - 1, k + 1), dwBottom + k);

    pObject->SetPart(0, 0, static_cast<int32_t>(dwVertices), 0, static_cast<int32_t>(dwIndices),
                     static_cast<int32_t>(2 * n * (n - 1)), PRIMITIVE_LIST, ShapeCullMode(pObject), -1);
    return End(pObject);
}

// Builds a triangle fan: vertex 0 is the centre and vertices 1 to n + 1 are the rim. The last rim
// vertex repeats the first to close the circle, so 3 segments take 5 vertices and give 3
// triangles.
HRESULT MakeDisc(C3DObject* pObject, SShapeDisc* pRecord)
{
    if (pRecord->dwAxis > 2)
        return RESULT_FAILED;
    if (pRecord->dwSegments < 3)
        pRecord->dwSegments = 3;
    const uint64_t n = pRecord->dwSegments;
    if (!CountsFit(n + 2, n + 2))
        return RESULT_FAILED;
    if (Begin(pObject, false, 1, n + 2, n + 2, true) < 0)
        return RESULT_FAILED;

    const float fHalfD = pRecord->fDiameter * 0.5f, fHalfH = pRecord->fHeight * 0.5f;
    const DWORD dwAxis = pRecord->dwAxis;
    const vec3 vN = AxisNormal(dwAxis);
    const DWORD dwColor = pRecord->dwColor, dwSpecular = pRecord->dwSpecular;
    const bool bCircular = pRecord->dwTextureMode <= 1;
    pObject->SetVertex(0, 0.0f, fHalfH, 0.0f, dwColor, 0.5f, 0.5f, vN.x, vN.y, vN.z, dwSpecular);
    const float fStep = TWO_PI / static_cast<float>(n);
    float fAlpha = 0.0f;
    // The angle is advanced before use, so m = 1 lies at one step and m = n + 1 at a full turn
    // plus one step, which is the same point. Stopping at n would leave the last wedge open.
    for (DWORD m = 1; m <= n + 1; ++m)
    {
        fAlpha += fStep;
        const float fSin = fHalfD * std::sin(fAlpha), fCos = fHalfD * std::cos(fAlpha);
        vec3 v;
        if (dwAxis == 0)
            v = vec3{fSin, fCos, -fHalfH};
        else if (dwAxis == 1)
            v = vec3{-fHalfH, fCos, fSin};
        else
            v = vec3{fSin, -fHalfH, fCos};
        float fU = 0.0f, fV = 0.0f;
        if (bCircular)
        {
            // The quarter turn back makes the texture upright. At a full turn, where the sine is 0
            // and the cosine is 1, scales of 1 give u = 0.5 and v = 0. In other texture modes the
            // whole rim keeps (0, 0).
            fU = 0.5f + pRecord->fScaleU * 0.5f * std::cos(fAlpha - HALF_PI);
            fV = 0.5f + pRecord->fScaleV * 0.5f * std::sin(fAlpha - HALF_PI);
        }
        pObject->SetVertex(m, v.x, v.y, v.z, dwColor, fU, fV, vN.x, vN.y, vN.z, dwSpecular);
    }
    pObject->SetPart(0, 0, static_cast<int32_t>(n + 2), 0, static_cast<int32_t>(n + 2), static_cast<int32_t>(n),
                     PRIMITIVE_FAN, ShapeCullMode(pObject), -1);
    return End(pObject);
}

// Builds a flat grid centred on the origin, with c + 1 by r + 1 shared vertices and two triangles
// per cell. Row 0 is the edge with the largest t and has v = 0.
HRESULT MakeGrid(C3DObject* pObject, const SShapeGrid* pRecord)
{
    const uint64_t c = pRecord->dwColumns, r = pRecord->dwRows;
    // Zero columns or rows must be refused because the positions divide by both. If the vertex
    // product passes the limit, the index product is small enough not to wrap in 64 bits.
    if (c == 0 || r == 0 || pRecord->dwOrientation > 2 || !CountsFit((c + 1) * (r + 1), 6 * c * r))
        return RESULT_FAILED;
    if (Begin(pObject, false, 1, (c + 1) * (r + 1), 6 * c * r, false) < 0)
        return RESULT_FAILED;

    const float fW = pRecord->fWidth, fH = pRecord->fHeight;
    const float fC = static_cast<float>(c), fR = static_cast<float>(r);
    const vec3 vN = AxisNormal(pRecord->dwOrientation);
    // Vertices run along a row first. With c = 2 and r = 1, row 0 is 0 to 2 and row 1 is 3 to 5,
    // so the first cell becomes the triangles (3, 0, 1) and (3, 1, 4).
    auto V = [c](DWORD i, DWORD j) { return static_cast<DWORD>(i + (c + 1) * j); };
    for (DWORD j = 0; j <= r; ++j)
        for (DWORD i = 0; i <= c; ++i)
        {
            const float s = static_cast<float>(i) * fW / fC - fW * 0.5f;
            const float t = fH * 0.5f - static_cast<float>(j) * fH / fR;
            vec3 v;
            if (pRecord->dwOrientation == 0)
                v = vec3{s, t, 0.0f};
            else if (pRecord->dwOrientation == 1)
                v = vec3{0.0f, t, s};
            else
                v = vec3{s, 0.0f, t};
            pObject->SetVertex(V(i, j), v.x, v.y, v.z, pRecord->dwColor, static_cast<float>(i) / fC * pRecord->fRepeatU,
                               static_cast<float>(j) / fR * pRecord->fRepeatV, vN.x, vN.y, vN.z, pRecord->dwSpecular);
        }
    CTriangleWriter tri(pObject);
    for (DWORD i = 0; i < c; ++i)
        for (DWORD j = 0; j < r; ++j)
        {
            tri.Add(V(i, j + 1), V(i, j), V(i + 1, j));
            tri.Add(V(i, j + 1), V(i + 1, j), V(i + 1, j + 1));
        }
    pObject->SetPart(0, 0, static_cast<int32_t>((c + 1) * (r + 1)), 0, static_cast<int32_t>(6 * c * r),
                     static_cast<int32_t>(2 * c * r), PRIMITIVE_LIST, ShapeCullMode(pObject), -1);
    return End(pObject);
}

// One face of the box: its normal, its four corners as signs of (X, Y, Z) and its texture coordinates as the
// letters of the two texture values, for the corner order.
struct SBoxFace
{
    float afNormal[3];
    // Corners are listed in strip order, so the first three make one triangle and the last three
    // the other. The first outward face reads (-,+,+), (-,-,+), (+,+,+), (+,-,+), which all lie on
    // its +Z side.
    const char* pszCorners; // four groups of three signs
    // Read in step with the corners: pair c belongs to sign group c. Changing the corner order
    // means reordering the pairs, and also those of mode 0.
    const char* pszUV;      // four pairs of 'a' or 'b'
};

struct SBoxFaceModes
{
    SBoxFace face;
    // Replaces face.pszUV in mode 0. Modes 0 and 1 share corners and normals and differ only in
    // this mapping.
    const char* pszUVMode0;
};

const SBoxFaceModes BOX_OUTWARD[6] = {
    {{{0, 0, 1}, "-++--+++++-+", "abaabbba"}, "babbaaab"},  {{{0, 0, -1}, "++-+---+----", "babbaaab"}, "babbaaab"},
    {{{1, 0, 0}, "++++-+++-+--", "aabaabbb"}, "babbaaab"},  {{{-1, 0, 0}, "-++-+---+---", "babbaaab"}, "aabaabbb"},
    {{{0, -1, 0}, "--+---+-++--", "aabaabbb"}, "abaabbba"}, {{{0, 1, 0}, "-+++++-+-++-", "abaabbba"}, "aabaabbb"},
};

const SBoxFace BOX_INWARD[6] = {
    {{-1, 0, 0}, "++-+--++++-+", "babbaaab"}, {{1, 0, 0}, "-++--+-+----", "babbaaab"},
    {{0, 0, -1}, "++++-+-++--+", "babbaaab"}, {{0, 0, 1}, "++--+-+-----", "aabaabbb"},
    {{0, 1, 0}, "+-----+-+--+", "aabaabbb"},  {{0, -1, 0}, "++-+++-+--++", "aabaabbb"},
};

// Gives each face its own part and its own four vertices, because a corner shared by three faces
// needs three different normals. That makes 6 * 4 = 24 vertices and as many indices.
HRESULT MakeBox(C3DObject* pObject, const SShapeBox* pRecord)
{
    if (pRecord->dwMode > 2)
        return RESULT_FAILED;
    if (Begin(pObject, false, 6, 24, 24, false) < 0)
        return RESULT_FAILED;
    const float afHalf[3] = {pRecord->fHalfX, pRecord->fHalfY, pRecord->fHalfZ};
    const int32_t iCull = ShapeCullMode(pObject);
    // Indices are counted from the first vertex of their part, so every face uses 0 to 3 while
    // SetPart supplies the start 4 * f.
    for (DWORD p = 0; p < 24; ++p)
        pObject->SetIndex(p, p % 4);
    for (DWORD f = 0; f < 6; ++f)
    {
        const SBoxFace& face = pRecord->dwMode == 2 ? BOX_INWARD[f] : BOX_OUTWARD[f].face;
        const char* pszUV = pRecord->dwMode == 0 ? BOX_OUTWARD[f].pszUVMode0 : face.pszUV;
        for (DWORD c = 0; c < 4; ++c)
        {
            float afPos[3];
            for (int a = 0; a < 3; ++a)
                afPos[a] = face.pszCorners[3 * c + a] == '-' ? -afHalf[a] : afHalf[a];
            // Each letter selects one of the two record values, so fA = 0 and fB = 1 show the
            // whole texture once on a face.
            const float fU = pszUV[2 * c] == 'a' ? pRecord->fA : pRecord->fB;
            const float fV = pszUV[2 * c + 1] == 'a' ? pRecord->fA : pRecord->fB;
            pObject->SetVertex(4 * f + c, afPos[0], afPos[1], afPos[2], pRecord->dwColor, fU, fV, face.afNormal[0],
                               face.afNormal[1], face.afNormal[2], pRecord->dwSpecular);
        }
        pObject->SetPart(f, static_cast<int32_t>(4 * f), 4, static_cast<int32_t>(4 * f), 4, 2, PRIMITIVE_STRIP, iCull,
                         -1);
    }
    return End(pObject);
}

// Draws three separate lines from the origin. Vertices 2 * a and 2 * a + 1 share the colour of
// axis a, so each line has a single colour.
HRESULT MakeAxisCross(C3DObject* pObject, const SShapeAxisCross* pRecord)
{
    if (Begin(pObject, true, 1, 6, 6, true) < 0)
        return RESULT_FAILED;
    const float L = pRecord->fLength;
    const DWORD adwColor[3] = {pRecord->dwColorX, pRecord->dwColorY, pRecord->dwColorZ};
    for (DWORD a = 0; a < 3; ++a)
    {
        pObject->SetVertex(2 * a, 0.0f, 0.0f, 0.0f, adwColor[a], 0, 0, 0, 0, 0, 0);
        pObject->SetVertex(2 * a + 1, a == 0 ? L : 0.0f, a == 1 ? L : 0.0f, a == 2 ? L : 0.0f, adwColor[a], 0, 0, 0, 0,
                           0, 0);
    }
    pObject->SetPart(0, 0, 6, 0, 6, 3, PRIMITIVE_LINE_LIST, 0, -1);
    return End(pObject);
}

// Builds a fan from the apex to the base outline, leaving the base itself open. The base lies
// fLength beyond the apex along z: with fLength 10 and fApexDistance 2, the apex is at z = -2 and
// the base at z = 8.
HRESULT MakeFrustum(C3DObject* pObject, const SShapeFrustum* pRecord)
{
    const uint64_t n = pRecord->dwSides;
    if (n == 0 || !CountsFit(n + 2, n + 2))
        return RESULT_FAILED;
    if (Begin(pObject, true, 1, n + 2, n + 2, true) < 0)
        return RESULT_FAILED;
    const float fZ = pRecord->fLength - pRecord->fApexDistance;
    pObject->SetVertex(0, 0.0f, 0.0f, -pRecord->fApexDistance, pRecord->dwApexColor, 0, 0, 0, 0, 0, 0);
    if (n == 4)
    {
        // A pyramid over the screen's aspect.
        const SSharedInfos* pInfos = pObject->m_pSharedInfos;
        const float E = std::tan(pRecord->fAngle) * pRecord->fLength;
        const float F = E * static_cast<float>(pInfos->m_wVirtualWidth) / static_cast<float>(pInfos->m_wVirtualHeight);
        // The corners sit at odd multiples of 45 degrees. The fifth angle, 495 degrees, is the
        // first one plus a full turn and closes the fan.
        const double adAngles[5] = {3 * PI_DOUBLE / 4, 5 * PI_DOUBLE / 4, 7 * PI_DOUBLE / 4, 9 * PI_DOUBLE / 4,
                                    11 * PI_DOUBLE / 4};
        for (DWORD m = 1; m <= 5; ++m)
            pObject->SetVertex(m, E * static_cast<float>(std::cos(adAngles[m - 1])),
                               F * static_cast<float>(std::sin(adAngles[m - 1])), fZ, pRecord->dwBaseColor, 0, 0, 0, 0,
                               0, 0);
    }
    else
    {
        const float fRadius = pRecord->fAngle * pRecord->fLength * 0.5f;
        const float fStep = TWO_PI / static_cast<float>(n);
        float fGamma = HALF_PI;
        // As with the disc, the last of the n + 1 base points falls on the first one and closes
        // the outline.
        for (DWORD m = 1; m <= n + 1; ++m)
        {
            fGamma += fStep;
            pObject->SetVertex(m, fRadius * std::cos(fGamma), fRadius * std::sin(fGamma), fZ, pRecord->dwBaseColor, 0,
                               0, 0, 0, 0, 0);
        }
    }
    pObject->SetPart(0, 0, static_cast<int32_t>(n + 2), 0, static_cast<int32_t>(n + 2), static_cast<int32_t>(n),
                     PRIMITIVE_FAN, 0, -1);
    return End(pObject);
}

// Makes random heights, smooths them so that opposite edges match, scales them to the requested
// range and hands the mesh to the object. The normals are then computed and joined across the
// edges, so that copies laid side by side show no seam in height or lighting.
HRESULT MakeTerrain(C3DObject* pObject, const SShapeTerrain* pRecord)
{
    const uint64_t n = pRecord->dwCells;
    const uint64_t qwVertices = (n + 1) * (n + 1), qwIndices = 6 * n * n;
    if (n == 0 || !CountsFit(qwVertices, qwIndices))
        return RESULT_FAILED;
    SSharedInfos* pInfos = pObject->m_pSharedInfos;
    C3DMeshLoader* pLoader = new (std::nothrow) C3DMeshLoader(pInfos);
    if (!pLoader)
        return RESULT_FAILED;
    // The loader belongs to this function, so every exit after its allocation has to call Free and
    // delete it.
    if (pLoader->Create(1, static_cast<DWORD>(qwVertices), static_cast<DWORD>(qwIndices)) < 0)
    {
        pLoader->Free();
        delete pLoader;
        return RESULT_FAILED;
    }
    SMeshData* pData = pLoader->m_pData;
    const DWORD dwSide = static_cast<DWORD>(n + 1);
    // a runs along x and b along z. Although the loops below take a outermost, neighbouring a
    // values are neighbours in memory.
    auto V = [dwSide](DWORD a, DWORD b) { return a + dwSide * b; };
    auto Height = [pData](DWORD v) -> float& { return pData->m_pPositions[3 * static_cast<size_t>(v) + 1]; };

    const float fCell = pRecord->fSize / static_cast<float>(n), fHalf = pRecord->fSize * 0.5f;
    const float fN = static_cast<float>(n);
    for (DWORD a = 0; a < dwSide; ++a)
        for (DWORD b = 0; b < dwSide; ++b)
        {
            const DWORD v = V(a, b);
            float* p = pData->m_pPositions + 3 * static_cast<size_t>(v);
            p[0] = static_cast<float>(a) * fCell - fHalf;
            // Scaling by 1 / 2^32 brings the 32-bit random value below 1; with evenly spread
            // values about 45 percent of the points start at 100. One value is drawn per vertex,
            // so a different loop order gives a different terrain from the same random sequence.
            p[1] = static_cast<double>(GetRandom(pInfos)) * (1.0 / 4294967296.0) >= 0.55 ? 100.0f : 0.0f;
            p[2] = static_cast<float>(b) * fCell - fHalf;
            pData->m_pTexCoords[2 * static_cast<size_t>(v)] = static_cast<float>(a) / fN * pRecord->fRepeatU;
            pData->m_pTexCoords[2 * static_cast<size_t>(v) + 1] =
                (1.0f - static_cast<float>(b) / fN) * pRecord->fRepeatV;
            pData->m_pDiffuse[v] = 0xFFFFFFFF;
            pData->m_pSpecular[v] = 0xFFFFFFFF;
        }

    // Two smoothing passes in place, wrapping around; the last row and column are copied onto the first.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (DWORD a = 0; a < dwSide; ++a)
            for (DWORD b = 0; b < dwSide; ++b)
            {
                float fSum = 0.0f;
                for (int da = -1; da <= 1; ++da)
                    for (int db = -1; db <= 1; ++db)
                    {
                        // Adding dwSide before the remainder keeps the unsigned sum from going
                        // below zero. With a = 0, da = -1 and dwSide = 5 the result is 4, the
                        // opposite edge.
                        const DWORD aa = (a + dwSide + static_cast<DWORD>(da)) % dwSide;
                        const DWORD bb = (b + dwSide + static_cast<DWORD>(db)) % dwSide;
                        fSum += Height(V(aa, bb));
                    }
                // Nine values times 0.1 is slightly less than their mean, so each pass also lowers
                // the heights: an even 100 would become 90 and then 81. Points visited later
                // already read smoothed neighbours, so the visiting order affects the result.
                const float fValue = 0.1f * fSum;
                Height(V(a, b)) = fValue;
                if (a == n)
                    Height(V(0, b)) = fValue;
                if (b == n)
                    Height(V(a, 0)) = fValue;
                // The four corners are one point when the terrain repeats, so the last value
                // computed is written to all of them. The two edge copies above do not reach V(0,
                // n).
                if (a == n && b == n)
                {
                    Height(V(0, 0)) = fValue;
                    Height(V(0, static_cast<DWORD>(n))) = fValue;
                    Height(V(static_cast<DWORD>(n), 0)) = fValue;
                }
            }
    const float fLow = pRecord->fLow, fHigh = pRecord->fHigh;
    // The scale is inverted: a smoothed value of 0 gives fHigh and 50 gives fLow, while larger
    // values go below fLow. With fLow 0 and fHigh 10, a value of 25 becomes 5.
    for (DWORD v = 0; v < qwVertices; ++v)
        Height(v) = fLow + (fHigh - fLow) * (1.0f - 0.02f * Height(v));
    // The border is set to height 0, not to fLow. This has to follow the scaling, which would
    // otherwise move it again.
    if (pRecord->dwTile == 0)
        for (DWORD a = 0; a < dwSide; ++a)
            for (DWORD b = 0; b < dwSide; ++b)
                if (a == 0 || b == 0 || a == n || b == n)
                    Height(V(a, b)) = 0.0f;

    // Each cell writes six indices, which fills exactly 6 * n * n. For n = 1 the triangles are (2,
    // 1, 0) and (3, 1, 2), which share the diagonal from 1 to 2.
    DWORD* pIndex = pData->m_pIndices;
    for (DWORD a = 1; a <= n; ++a)
        for (DWORD b = 0; b < n; ++b)
        {
            *pIndex++ = V(a - 1, b + 1);
            *pIndex++ = V(a, b);
            *pIndex++ = V(a - 1, b);
            *pIndex++ = V(a, b + 1);
            *pIndex++ = V(a, b);
            *pIndex++ = V(a - 1, b + 1);
        }
    pData->m_pParts[0] = SDrawPart{0,
                                   0,
                                   static_cast<int32_t>(qwVertices),
                                   0,
                                   static_cast<int32_t>(qwIndices),
                                   static_cast<int32_t>(2 * n * n),
                                   PRIMITIVE_LIST,
                                   1};
    pData->m_pMaterials[0] = DefaultMaterial();

    const HRESULT hrLoad = pObject->LoadFromRaw(pLoader, nullptr, nullptr, nullptr);
    // The loader is released before the result is tested, so success and failure share one
    // cleanup.
    pLoader->Free();
    delete pLoader;
    if (hrLoad < 0)
        return RESULT_FAILED;

    pObject->Lock();
    // Must come before the blending, which averages the normals already stored in the vertices.
    pObject->ComputeFaceNormals();
    C3DMath* pMath = pInfos->m_pMath;
    // Gives both vertices the normalized average of their normals. Vertices on opposite edges have
    // neighbours on one side only, so their computed normals can differ although they meet when
    // the terrain repeats.
    auto Blend = [pObject, pMath](DWORD v1, DWORD v2)
    {
        vec3 n1, n2;
        pObject->GetVertexNormal(&n1, v1);
        pObject->GetVertexNormal(&n2, v2);
        vec3 vSum{(n1.x + n2.x) * 0.5f, (n1.y + n2.y) * 0.5f, (n1.z + n2.z) * 0.5f};
        pMath->Vec3Normalize(&vSum, &vSum);
        pObject->SetVertexNormal(v1, &vSum);
        pObject->SetVertexNormal(v2, &vSum);
    };
    const DWORD dwLast = static_cast<DWORD>(n);
    for (DWORD a = 0; a < dwSide; ++a)
        Blend(V(a, 0), V(a, dwLast));
    for (DWORD b = 0; b < dwSide; ++b)
        Blend(V(0, b), V(dwLast, b));
    // Each corner lies on two edges, so all four are finally given one common normal. The sum
    // needs no division by 4, because normalizing removes the length.
    const DWORD adwCorners[4] = {V(0, 0), V(0, dwLast), V(dwLast, 0), V(dwLast, dwLast)};
    vec3 vCorner{0.0f, 0.0f, 0.0f};
    for (DWORD c : adwCorners)
    {
        vec3 v;
        pObject->GetVertexNormal(&v, c);
        vCorner.x += v.x;
        vCorner.y += v.y;
        vCorner.z += v.z;
    }
    pMath->Vec3Normalize(&vCorner, &vCorner);
    for (DWORD c : adwCorners)
        pObject->SetVertexNormal(c, &vCorner);
    pObject->Unlock(0);
    return RESULT_OK;
}

// Builds an open tube as one strip around the axis, with even vertices on the top rim and odd ones
// on the bottom. The fixed normal (0, 1, 0) is only a starting value where the create flags ask
// for computed normals, which this kind leaves set.
HRESULT MakeTube(C3DObject* pObject, SShapeTube* pRecord)
{
    if (pRecord->dwAxis > 2 || pRecord->dwTextureMode > 1)
        return RESULT_FAILED;
    if (pRecord->dwSegments < 3)
        pRecord->dwSegments = 3;
    const uint64_t n = pRecord->dwSegments;
    if (!CountsFit(2 * n, 2 * n))
        return RESULT_FAILED;
    pRecord->dwOne = 1;
    if (Begin(pObject, true, 1, 2 * n, 2 * n, true) < 0)
        return RESULT_FAILED;
    const float fTop = pRecord->fTopDiameter * 0.5f, fBottom = pRecord->fBottomDiameter * 0.5f;
    const float fHalfH = pRecord->fHeight * 0.5f;
    // n counts vertex columns, and the last one falls on the first after a full turn. With n = 5
    // the columns stand at 0, 90, 180, 270 and 360 degrees, giving 4 quads and 8 triangles. The
    // minimum of 3 keeps this divisor above zero.
    const float fLast = static_cast<float>(n - 1);
    for (DWORD i = 0; i < n; ++i)
    {
        const float fGamma = static_cast<float>(i) * TWO_PI / fLast;
        const float fSin = std::sin(fGamma), fCos = std::cos(fGamma);
        vec3 vTop, vBottom;
        if (pRecord->dwAxis == 2)
        {
            vTop = vec3{fTop * fCos, fTop * fSin, fHalfH};
            vBottom = vec3{fBottom * fCos, fBottom * fSin, -fHalfH};
        }
        else
        {
            vTop = vec3{fTop * fSin, fHalfH, fTop * fCos};
            vBottom = vec3{fBottom * fSin, -fHalfH, fBottom * fCos};
        }
        float fUTop = 1.0f, fUBottom = 0.0f, fVBottom = 0.0f;
        // Mode 0 wraps the texture around the tube, with u falling from fRepeatU to 0 and v going
        // from 0 at the top to fValueV. Mode 1 uses u across the height instead, 1 at the top and
        // 0 at the bottom, with v fixed at 0.
        if (pRecord->dwTextureMode == 0)
        {
            fUTop = fUBottom = (1.0f - static_cast<float>(i) / fLast) * pRecord->fRepeatU;
            fVBottom = pRecord->fValueV;
        }
        pObject->SetVertex(2 * i, vTop.x, vTop.y, vTop.z, pRecord->dwColor, fUTop, 0.0f, 0.0f, 1.0f, 0.0f,
                           pRecord->dwSpecular);
        pObject->SetVertex(2 * i + 1, vBottom.x, vBottom.y, vBottom.z, pRecord->dwColor, fUBottom, fVBottom, 0.0f, 1.0f,
                           0.0f, pRecord->dwSpecular);
    }
    pObject->SetPart(0, 0, static_cast<int32_t>(2 * n), 0, static_cast<int32_t>(2 * n), static_cast<int32_t>(2 * n - 2),
                     PRIMITIVE_STRIP, ShapeCullMode(pObject), -1);
    return End(pObject);
}

// Builds a centre point and k rings of n vertices that can rise towards the rim. With n = 4 and k
// = 2 there are 9 vertices and 4 + 8 = 12 triangles: a single one per segment in the middle, two
// in every further ring.
HRESULT MakeRingDisc(C3DObject* pObject, SShapeRingDisc* pRecord)
{
    const uint64_t k = pRecord->dwRings;
    if (k == 0 || pRecord->dwAxis > 2)
        return RESULT_FAILED;
    const uint64_t n = pRecord->dwSegments < 3 ? 3 : pRecord->dwSegments;
    const uint64_t qwVertices = 1 + n * k, qwIndices = 3 * n * (2 * k - 1);
    if (!CountsFit(qwVertices, qwIndices))
        return RESULT_FAILED;
    // Written back only after all checks have passed, so a refused record keeps its own segment
    // count.
    pRecord->dwSegments = static_cast<DWORD>(n);
    if (Begin(pObject, true, 1, qwVertices, qwIndices, false) < 0)
        return RESULT_FAILED;

    const float D = pRecord->fDiameter, H = pRecord->fRimHeight, q = pRecord->fRatio;
    const DWORD dwAxis = pRecord->dwAxis;
    const vec3 vN = AxisNormal(dwAxis);
    const DWORD dwColor = pRecord->dwColor, dwSpecular = pRecord->dwSpecular;
    pObject->SetVertex(0, 0.0f, 0.0f, 0.0f, dwColor, 0.5f, 0.5f, vN.x, vN.y, vN.z, dwSpecular);
    auto W = [n](DWORD i, DWORD j) { return static_cast<DWORD>(i * n + j + 1); };
    const float fStep = TWO_PI / static_cast<float>(n);
    // r is a diameter and t the height still to climb. Each ring covers the share q of the
    // remaining diameter. With D = 8, H = 4, q = 0.5 and k = 2, ring 0 has r = 4 and z = 0, and
    // ring 1 has r = 6 and z = 2.
    float r = D / static_cast<float>(k), t = H;
    for (DWORD i = 0; i < k; ++i)
    {
        if (i > 0)
        {
            t = t * q;
            r = r + q * (D - r);
        }
        const float z = H - t, s = r / D;
        float fTheta = 0.0f;
        for (DWORD j = 0; j < n; ++j)
        {
            fTheta += fStep;
            const float fSin = r * 0.5f * std::sin(fTheta), fCos = r * 0.5f * std::cos(fTheta);
            // The height goes against the plane's normal for every axis, as along z for axis 0.
            vec3 v;
            if (dwAxis == 0)
                v = vec3{fSin, fCos, z};
            else if (dwAxis == 1)
                v = vec3{-z, fCos, fSin};
            else
                v = vec3{fSin, -z, fCos};
            pObject->SetVertex(W(i, j), v.x, v.y, v.z, dwColor, 0.5f + 0.5f * s * std::cos(fTheta - HALF_PI),
                               0.5f + 0.5f * s * std::sin(fTheta - HALF_PI), vN.x, vN.y, vN.z, dwSpecular);
        }
    }
    CTriangleWriter tri(pObject);
    // Rings store no repeated column; the last segment returns to column 0 instead. That works
    // because the texture is mapped flat across the disc, so u and v have no jump there.
    auto Next = [n](DWORD j) { return static_cast<DWORD>((j + 1) % n); };
    for (DWORD j = 0; j < n; ++j)
        tri.Add(0, W(0, j), W(0, Next(j)));
    for (DWORD i = 1; i < k; ++i)
        for (DWORD j = 0; j < n; ++j)
        {
            tri.Add(W(i - 1, j), W(i, j), W(i, Next(j)));
            tri.Add(W(i - 1, Next(j)), W(i - 1, j), W(i, Next(j)));
        }
    pObject->SetPart(0, 0, static_cast<int32_t>(qwVertices), 0, static_cast<int32_t>(qwIndices),
                     static_cast<int32_t>(n * (2 * k - 1)), PRIMITIVE_LIST, ShapeCullMode(pObject), -1);
    return End(pObject);
}
} // namespace

// The record type is taken from dwKind alone and cannot be checked, so the caller must pass the
// matching one. Both sphere kinds share a record. The sphere, disc, tube and ring disc builders
// write to theirs, so it must not be constant data.
HRESULT MakeObjectShape(C3DObject* pObject, DWORD dwKind, void* pParameters)
{
    if (!pObject || !pParameters)
        return RESULT_FAILED;
    switch (dwKind)
    {
    case SHAPE_SPHERE:
        return MakeSphere(pObject, static_cast<SShapeSphere*>(pParameters), false);
    case SHAPE_HALF_SPHERE:
        return MakeSphere(pObject, static_cast<SShapeSphere*>(pParameters), true);
    case SHAPE_DISC:
        return MakeDisc(pObject, static_cast<SShapeDisc*>(pParameters));
    case SHAPE_GRID:
        return MakeGrid(pObject, static_cast<SShapeGrid*>(pParameters));
    case SHAPE_BOX:
        return MakeBox(pObject, static_cast<SShapeBox*>(pParameters));
    case SHAPE_AXIS_CROSS:
        return MakeAxisCross(pObject, static_cast<SShapeAxisCross*>(pParameters));
    case SHAPE_FRUSTUM:
        return MakeFrustum(pObject, static_cast<SShapeFrustum*>(pParameters));
    case SHAPE_TERRAIN:
        return MakeTerrain(pObject, static_cast<SShapeTerrain*>(pParameters));
    case SHAPE_TUBE:
        return MakeTube(pObject, static_cast<SShapeTube*>(pParameters));
    case SHAPE_RING_DISC:
        return MakeRingDisc(pObject, static_cast<SShapeRingDisc*>(pParameters));
    default:
        return RESULT_FAILED;
    }
}
