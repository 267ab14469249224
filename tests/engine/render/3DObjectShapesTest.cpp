// Procedural shapes over the memory back end: sizes, index lists, clamps, cull modes and refused counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectShapes.h"
#include "support/MemoryEngine.h"

namespace
{
// Builds procedural shapes on one mesh object and compares the stored vertices, indices and part
// records with values worked out by hand. A test fills a shape record, passes it with its code to
// MakeShape, then reads the object back through the small helpers of the fixture. MakeShape may
// write corrected values into the record, so the record is checked as well as the mesh. One object
// is often reshaped several times, which also shows that a new shape replaces the sizes of the
// last one. Primitive types read as 0 strip, 1 triangle list, 2 fan and 3 lines.
class ShapeTest : public ::testing::Test
{
protected:
    SMemoryRenderer m_r;
    C3DEngineMemory* E() { return m_r.m_pEngine; }
    // The creation flags ask for computed face normals, so the sphere test can see MakeShape clear
    // that bit. The default render flags hold none of 0x40, 0x80 and 0x100, the bits that steer
    // culling.
    C3DObject* Object(DWORD dwRenderFlags = 0x20C29)
    {
        return E()->CreateObject(0x28010 | OBJECT_CREATE_FACE_NORMALS, dwRenderFlags);
    }
    static SDrawPart Part(C3DObject* p, DWORD dwPart = 0)
    {
        SDrawPart part{};
        p->GetPartInfo(dwPart, &part);
        return part;
    }
    // Returns the indices as stored, without adding the part's base vertex. This is why each face
    // of the box reads 0, 1, 2, 3 although its vertices start at 4 * f.
    static std::vector<DWORD> Indices(C3DObject* p, DWORD dwFirst, DWORD dwCount)
    {
        std::vector<DWORD> v;
        for (DWORD i = 0; i < dwCount; ++i)
            v.push_back(p->GetIndex(dwFirst + i));
        return v;
    }
    static vec3 Position(C3DObject* p, DWORD dwVertex)
    {
        vec3 v;
        p->GetVertexPosition(&v, dwVertex);
        return v;
    }
    static void ExpectNear(const vec3& a, const vec3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    // Vertex count, index count, primitive count and type of part 0.
    static void ExpectSizes(C3DObject* p, DWORD dwVertices, int32_t iIndices, int32_t iPrimitives, int32_t iType)
    {
        EXPECT_EQ(p->m_dwVertexCount, dwVertices);
        const SDrawPart part = Part(p);
        EXPECT_EQ(part.m_iVertexCount, static_cast<int32_t>(dwVertices));
        EXPECT_EQ(part.m_iIndexCount, iIndices);
        EXPECT_EQ(part.m_iPrimitiveCount, iPrimitives);
        EXPECT_EQ(part.m_iPrimitiveType, iType);
        EXPECT_EQ(part.m_iBaseVertex, 0);
        EXPECT_EQ(part.m_iFirstIndex, 0);
    }
    // Runs after the body of each test while m_r is still alive, so a nonzero m_dwOutOfRange fails
    // a test whose own expectations all passed.
    void TearDown() override { EXPECT_EQ(E()->m_dwOutOfRange, 0u); }
};

TEST_F(ShapeTest, SphereClampsItsSegmentsAndLaysOutPolesAndRings)
{
    C3DObject* p = Object();
    SShapeSphere sphere{2.0f, 2, 0xFF102030, 0xFF000000};
    ASSERT_EQ(p->MakeShape(SHAPE_SPHERE, &sphere), RESULT_OK);
    // The clamp is written back to the caller's record: 2 segments become 3.
    EXPECT_EQ(sphere.dwSegments, 3u);
    // With n = 3 there are n vertices for each pole and n - 1 = 2 rings of n + 1 = 4, so 3 + 8 + 3
    // = 14. The triangles are 3 at each pole and 2 * 3 between the rings, 12 in all, which takes
    // 36 indices.
    ExpectSizes(p, 14, 36, 12, 1);
    // No normals computed over the written ones.
    EXPECT_EQ(p->m_dwCreateFlags & OBJECT_CREATE_FACE_NORMALS, 0u);
    // R(j, k) = 3 + 4 (j - 1) + k; bottom pole at 11..13.
    EXPECT_EQ(Indices(p, 0, 6), (std::vector<DWORD>{0, 4, 3, 1, 5, 4}));
    // The three pole triangles use indices 0 to 8, so the first quad between the rings starts at
    // 9. Its corners are R(1,0) = 3, R(1,1) = 4, R(2,0) = 7 and R(2,1) = 8, split along 3-8.
    EXPECT_EQ(Indices(p, 9, 6), (std::vector<DWORD>{3, 8, 7, 3, 4, 8}));
    // The last bottom triangle has k = 2: R(2,2) = 9, R(2,3) = 10 and pole vertex 11 + 2 = 13.
    EXPECT_EQ(Indices(p, 33, 3), (std::vector<DWORD>{9, 10, 13}));
    ExpectNear(Position(p, 2), vec3{0, 2, 0});
    ExpectNear(Position(p, 12), vec3{0, -2, 0});
    for (DWORD v = 3; v < 11; ++v)
    {
        const vec3 pos = Position(p, v);
        EXPECT_NEAR(std::sqrt(pos.x * pos.x + pos.y * pos.y + pos.z * pos.z), 2.0f, 1e-4f);
    }
    ExpectNear(Position(p, 6), Position(p, 3)); // k = n repeats k = 0
    vec2 uv;
    // Vertex 6 shares its place with vertex 3 but carries u = 1. The seam needs both vertices,
    // since a single one could not hold the two ends of the texture.
    p->GetVertexUV(&uv, 6);
    EXPECT_FLOAT_EQ(uv.x, 1.0f);
    EXPECT_EQ(p->GetVertexColor(7), 0xFF102030u);

    sphere.dwSegments = 300;
    ASSERT_EQ(p->MakeShape(SHAPE_SPHERE, &sphere), RESULT_OK);
    EXPECT_EQ(sphere.dwSegments, 255u);
    // At the upper clamp of 255 the count is 65024 + 510 = 65534, so the highest vertex number
    // still fits a 16-bit index.
    EXPECT_EQ(p->m_dwVertexCount, 254u * 256u + 510u);
}

TEST_F(ShapeTest, HalfSphereCoversHalfATurn)
{
    C3DObject* p = Object();
    SShapeSphere sphere{1.0f, 4, 0xFFFFFFFF, 0};
    ASSERT_EQ(p->MakeShape(SHAPE_HALF_SPHERE, &sphere), RESULT_OK);
    // The layout is that of the full sphere with n = 4: three rings of 5 and two poles of 4 give
    // 23 vertices, and 4 + 4 + 2 * 4 * 2 = 24 triangles. Only the angle covered differs, so the
    // ring vertices are 4 to 18.
    ExpectSizes(p, 3 * 5 + 8, 72, 24, 1);
    for (DWORD v = 4; v < 19; ++v)
        EXPECT_GE(Position(p, v).z, -1e-6f) << v;
    // k = 0 and k = n lie on opposite sides.
    const vec3 a = Position(p, 4 + 5), b = Position(p, 4 + 5 + 4);
    EXPECT_NEAR(a.x, -b.x, 1e-5f);
}

TEST_F(ShapeTest, DiscOfThreeSegmentsClosesItsFan)
{
    C3DObject* p = Object();
    SShapeDisc disc{2.0f, 1, 0.0f, 2, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_DISC, &disc), RESULT_OK);
    EXPECT_EQ(disc.dwSegments, 3u);
    // One centre, three rim vertices and a repeat of the first rim vertex make 5. A fan of n
    // triangles takes n + 2 indices, so without the repeat the third triangle would have no
    // closing corner.
    ExpectSizes(p, 5, 5, 3, 2);
    EXPECT_EQ(Indices(p, 0, 5), (std::vector<DWORD>{0, 1, 2, 3, 4}));
    ExpectNear(Position(p, 4), Position(p, 1));
    vec3 n;
    p->GetVertexNormal(&n, 3);
    ExpectNear(n, vec3{0, 1, 0});
    EXPECT_NEAR(Position(p, 1).y, 0.0f, 1e-6f); // axis 2 lies in the x-z plane
}

TEST_F(ShapeTest, GridIndexListsAndSizes)
{
    C3DObject* p = Object();
    SShapeGrid grid{2.0f, 2.0f, 1, 1, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_GRID, &grid), RESULT_OK);
    ExpectSizes(p, 4, 6, 2, 1);
    // Vertices run along a row first, so the cell has 0 and 1 on top and 2 and 3 below. Both
    // triangles share the diagonal 2-1.
    EXPECT_EQ(Indices(p, 0, 6), (std::vector<DWORD>{2, 0, 1, 2, 1, 3}));
    ExpectNear(Position(p, 0), vec3{-1, 1, 0});
    ExpectNear(Position(p, 3), vec3{1, -1, 0});

    grid.dwColumns = 2;
    grid.dwOrientation = 1;
    ASSERT_EQ(p->MakeShape(SHAPE_GRID, &grid), RESULT_OK);
    ExpectSizes(p, 6, 12, 4, 1);
    // Two columns make rows of 3 vertices, so the lower row starts at 3. The second cell repeats
    // the pattern of the first with each index raised by one.
    EXPECT_EQ(Indices(p, 0, 12), (std::vector<DWORD>{3, 0, 1, 3, 1, 4, 4, 1, 2, 4, 2, 5}));
    ExpectNear(Position(p, 5), vec3{0, -1, 1});
}

TEST_F(ShapeTest, BoxHasSixStripsReachingTheirVerticesThroughTheBase)
{
    C3DObject* p = Object();
    // The three sizes are half extents: 1, 2 and 3 put the corners at x = ±1, y = ±2 and z = ±3.
    SShapeBox box{1.0f, 2.0f, 3.0f, 0, 0xFFFFFFFF, 0, 0.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_BOX, &box), RESULT_OK);
    EXPECT_EQ(p->m_dwPartCount, 6u);
    EXPECT_EQ(p->m_dwVertexCount, 24u);
    for (DWORD f = 0; f < 6; ++f)
    {
        EXPECT_EQ(Indices(p, 4 * f, 4), (std::vector<DWORD>{0, 1, 2, 3}));
        const SDrawPart part = Part(p, f);
        // Both offsets advance by 4 per face, but for different reasons: the base vertex is added
        // to the local indices 0 to 3, while the first index selects the face's own four entries.
        EXPECT_EQ(part.m_iBaseVertex, static_cast<int32_t>(4 * f));
        EXPECT_EQ(part.m_iFirstIndex, static_cast<int32_t>(4 * f));
        EXPECT_EQ(part.m_iVertexCount, 4);
        EXPECT_EQ(part.m_iPrimitiveCount, 2);
        EXPECT_EQ(part.m_iPrimitiveType, 0);
    }
    ExpectNear(Position(p, 0), vec3{-1, 2, 3});
    ExpectNear(Position(p, 23), vec3{1, 2, -3});
    vec2 uv;
    p->GetVertexUV(&uv, 0); // mode 0, part 0, first corner (b, a)
    EXPECT_FLOAT_EQ(uv.x, 1.0f);
    EXPECT_FLOAT_EQ(uv.y, 0.0f);

    box.dwMode = 2;
    ASSERT_EQ(p->MakeShape(SHAPE_BOX, &box), RESULT_OK);
    vec3 n;
    p->GetVertexNormal(&n, 0);
    ExpectNear(n, vec3{-1, 0, 0}); // the +x face seen from inside
    ExpectNear(Position(p, 0), vec3{1, 2, -3});
}

TEST_F(ShapeTest, AxisCrossFrustumTubeAndRingDiscSizes)
{
    C3DObject* p = Object(0x20C29 | 0x180);
    SShapeAxisCross cross{5.0f, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    ASSERT_EQ(p->MakeShape(SHAPE_AXIS_CROSS, &cross), RESULT_OK);
    ExpectSizes(p, 6, 6, 3, 3);
    // The render flags include 0x180, which gives mode 2 for the tube below, yet the axis cross
    // and the frustum keep culling off.
    EXPECT_EQ(Part(p).m_iCullMode, 0);
    ExpectNear(Position(p, 3), vec3{0, 5, 0});
    EXPECT_EQ(p->GetVertexColor(5), 0xFF0000FFu);

    SShapeFrustum frustum{4, 1.0f, 10.0f, 0.5f, 0xFFFFFFFF, 0xFF000000};
    ASSERT_EQ(p->MakeShape(SHAPE_FRUSTUM, &frustum), RESULT_OK);
    // The frustum is a fan of one tip and a closed rim, so 4 sides need 1 + 5 = 6 vertices and 3
    // sides need 5.
    ExpectSizes(p, 6, 6, 4, 2);
    EXPECT_EQ(Part(p).m_iCullMode, 0);
    const vec3 v1 = Position(p, 1);
    EXPECT_NEAR(std::fabs(v1.y / v1.x), 4.0f / 3.0f, 1e-5f); // F = E x 1024 / 768
    // tan(0.5) * 10 is about 5.463, and a corner at 45 degrees takes 0.7071 of it, so x is about
    // 3.863. The 4/3 ratio checked before then gives y about 5.151.
    EXPECT_NEAR(std::fabs(v1.x), std::tan(0.5f) * 10.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_FLOAT_EQ(v1.z, 9.0f);
    ExpectNear(Position(p, 5), v1);
    frustum.dwSides = 3;
    ASSERT_EQ(p->MakeShape(SHAPE_FRUSTUM, &frustum), RESULT_OK);
    ExpectSizes(p, 5, 5, 3, 2);

    SShapeTube tube{2.0f, 4.0f, 6.0f, 77, 3, 0, 0, 0xFFFFFFFF, 0, 1.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_TUBE, &tube), RESULT_OK);
    // The field is overwritten with 1 whatever the caller put there, here 77.
    EXPECT_EQ(tube.dwOne, 1u);
    // Three angles with two vertices each give a strip of 6 indices and 6 - 2 = 4 triangles. The
    // last angle repeats the first, so these make only two flat sides.
    ExpectSizes(p, 6, 6, 4, 0);
    EXPECT_EQ(Part(p).m_iCullMode, 2);
    ExpectNear(Position(p, 4), Position(p, 0)); // angles 0, pi and 2 pi
    ExpectNear(Position(p, 3), vec3{0, -3, -2});

    SShapeRingDisc ring{4.0f, 5, 1.0f, 0.5f, 1, 0, 0xFFFFFFFF, 0};
    ASSERT_EQ(p->MakeShape(SHAPE_RING_DISC, &ring), RESULT_OK);
    ExpectSizes(p, 6, 15, 5, 1);
    // The last triangle returns to vertex 1. Unlike the disc and the tube, a ring of this shape
    // does not repeat its first vertex, so 5 segments need only 1 + 5 vertices.
    EXPECT_EQ(Indices(p, 12, 3), (std::vector<DWORD>{0, 5, 1}));
    ring.dwSegments = 2;
    ring.dwRings = 2;
    ASSERT_EQ(p->MakeShape(SHAPE_RING_DISC, &ring), RESULT_OK);
    EXPECT_EQ(ring.dwSegments, 3u);
    // One centre and two rings of 3 make 7 vertices. The inner ring takes 3 triangles and the band
    // between the rings 2 * 3, so 9 triangles use 27 indices.
    ExpectSizes(p, 7, 27, 9, 1);
    EXPECT_EQ(Indices(p, 9, 6), (std::vector<DWORD>{1, 4, 5, 2, 1, 5}));
    // In the last quad of the band both rings wrap: 3 is followed by 1 on the inner ring and 6 by
    // 4 on the outer one.
    EXPECT_EQ(Indices(p, 21, 6), (std::vector<DWORD>{3, 6, 4, 1, 3, 4}));
    // Ring 1: diameter 4/2 + 0.5 (4 - 2) = 3, height 1 - 0.5 = 0.5.
    const vec3 w = Position(p, 4);
    EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y), 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(w.z, 0.5f);
}

TEST_F(ShapeTest, CullModesComeFromTheRenderFlags)
{
    struct
    {
        DWORD dwFlags;
        // Bit 0x40 turns culling off even when the others are set, as in 0x1C0. Without it 0x100
        // gives 2 and takes precedence over 0x80, which gives 1.
        int32_t iCull;
    } cases[] = {{0x00, 0}, {0x80, 1}, {0x100, 2}, {0x180, 2}, {0x1C0, 0}};
    for (const auto& c : cases)
    {
        C3DObject* p = Object(0x20C29 | c.dwFlags);
        SShapeSphere sphere{1.0f, 3, 0, 0};
        SShapeDisc disc{1.0f, 3, 0.0f, 0, 0, 0, 0, 1.0f, 1.0f};
        SShapeGrid grid{1.0f, 1.0f, 1, 1, 2, 0, 0, 1.0f, 1.0f};
        SShapeBox box{1.0f, 1.0f, 1.0f, 1, 0, 0, 0.0f, 1.0f};
        SShapeTube tube{1.0f, 1.0f, 1.0f, 0, 3, 2, 1, 0, 0, 1.0f, 1.0f};
        SShapeRingDisc ring{1.0f, 3, 1.0f, 0.5f, 2, 1, 0, 0};
        // MakeShape takes an untyped pointer, so each code must be paired with its own record
        // type. The two sphere kinds share one record.
        const std::pair<DWORD, void*> shapes[] = {
            {SHAPE_SPHERE, &sphere}, {SHAPE_HALF_SPHERE, &sphere}, {SHAPE_DISC, &disc},     {SHAPE_GRID, &grid},
            {SHAPE_BOX, &box},       {SHAPE_TUBE, &tube},          {SHAPE_RING_DISC, &ring}};
        for (const auto& shape : shapes)
        {
            ASSERT_EQ(p->MakeShape(shape.first, shape.second), RESULT_OK);
            for (DWORD f = 0; f < p->m_dwPartCount; ++f)
                EXPECT_EQ(Part(p, f).m_iCullMode, c.iCull) << "flags " << c.dwFlags << " kind " << shape.first;
        }
        E()->DestroyObject(p);
    }
}

TEST_F(ShapeTest, TerrainOfOneCellIsAllBorder)
{
    InitRandom(m_r.m_pSharedInfos, 5489);
    C3DObject* p = Object();
    SShapeTerrain terrain{10.0f, 1, 2.0f, 8.0f, 0, {0, 0}, 1.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_TERRAIN, &terrain), RESULT_OK);
    ExpectSizes(p, 4, 6, 2, 1);
    // The lower-numbered row comes first, and the two triangles share the diagonal 1-2.
    EXPECT_EQ(Indices(p, 0, 6), (std::vector<DWORD>{2, 1, 0, 3, 1, 2}));
    // Each vertex of a single cell lies on the border, and an untiled border stays at height 0
    // even though the record asks for heights from 2 to 8.
    for (DWORD v = 0; v < 4; ++v)
        EXPECT_EQ(Position(p, v).y, 0.0f);
    ExpectNear(Position(p, 1), vec3{5, 0, -5});
    // The corners share one normal.
    vec3 a, b;
    p->GetVertexNormal(&a, 0);
    p->GetVertexNormal(&b, 3);
    ExpectNear(a, b);
    EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-5f);
}

TEST_F(ShapeTest, TiledTerrainHasEqualOppositeBordersWithinItsHeights)
{
    InitRandom(m_r.m_pSharedInfos, 1234);
    C3DObject* p = Object();
    SShapeTerrain terrain{8.0f, 4, -1.0f, 3.0f, 1, {0, 0}, 2.0f, 2.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_TERRAIN, &terrain), RESULT_OK);
    // Four cells a side give 5 * 5 = 25 vertices and 4 * 4 * 2 = 32 triangles. V(a, b) is stored
    // at 5 * b + a.
    ExpectSizes(p, 25, 96, 32, 1);
    EXPECT_EQ(Part(p).m_iCullMode, 1); // the record's own: render flags 0x20C29 name no culling
    bool bVaries = false;
    for (DWORD i = 0; i <= 4; ++i)
    {
        EXPECT_FLOAT_EQ(Position(p, i).y, Position(p, i + 20).y);        // V(a, 0) and V(a, n)
        EXPECT_FLOAT_EQ(Position(p, 5 * i).y, Position(p, 5 * i + 4).y); // V(0, b) and V(n, b)
    }
    for (DWORD v = 0; v < 25; ++v)
    {
        const float y = Position(p, v).y;
        EXPECT_LE(y, 3.0f + 1e-4f); // a raw height of 0 gives the high height
        bVaries = bVaries || y != Position(p, 0).y;
    }
    EXPECT_TRUE(bVaries);
    vec2 uv;
    p->GetVertexUV(&uv, 5 * 4 + 1); // V(1, 4)
    // Two repeats over four cells advance u by 0.5 per column. v runs the other way and reaches 0
    // on the last row, b = 4.
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    EXPECT_FLOAT_EQ(uv.y, 0.0f);
}

TEST_F(ShapeTest, RefusedCountsAndCodesLeaveTheObjectUnchanged)
{
    C3DObject* p = Object();
    SShapeGrid grid{1.0f, 1.0f, 2, 2, 0, 0, 0, 1.0f, 1.0f};
    ASSERT_EQ(p->MakeShape(SHAPE_GRID, &grid), RESULT_OK);
    // Taken after the one successful shape, so a refused call that had already begun to create
    // storage would raise the count.
    const size_t nCreates = E()->CountLog("Create ");

    SShapeGrid noColumns = grid, noRows = grid, badOrientation = grid;
    noColumns.dwColumns = 0;
    noRows.dwRows = 0;
    badOrientation.dwOrientation = 3;
    SShapeTerrain terrain{1.0f, 0, 0.0f, 1.0f, 0, {0, 0}, 1.0f, 1.0f};
    SShapeRingDisc ring{1.0f, 3, 1.0f, 0.5f, 0, 0, 0, 0};
    SShapeFrustum frustum{0, 1.0f, 1.0f, 1.0f, 0, 0};
    SShapeDisc disc{1.0f, 3, 0.0f, 3, 0, 0, 0, 1.0f, 1.0f};
    SShapeBox box{1.0f, 1.0f, 1.0f, 3, 0, 0, 0.0f, 1.0f};
    SShapeTube tube{1.0f, 1.0f, 1.0f, 0, 3, 0, 2, 0, 0, 1.0f, 1.0f};
    SShapeGrid huge = grid;
    // The vertex count would be 65537 * 65537, which wraps in 32 bits to 131073, a
    // harmless-looking size. The refusal therefore cannot rest on a wrapped product.
    huge.dwColumns = huge.dwRows = 0x10000;
    const std::pair<DWORD, void*> refused[] = {{SHAPE_GRID, &noColumns},
                                               {SHAPE_GRID, &noRows},
                                               {SHAPE_GRID, &badOrientation},
                                               {SHAPE_TERRAIN, &terrain},
                                               {SHAPE_RING_DISC, &ring},
                                               {SHAPE_FRUSTUM, &frustum},
                                               {SHAPE_DISC, &disc},
                                               {SHAPE_BOX, &box},
                                               {SHAPE_TUBE, &tube},
                                               {SHAPE_GRID, &huge},
                                               {0, &grid},
                                               {11, &grid},
                                               {SHAPE_SPHERE, nullptr}};
    for (const auto& shape : refused)
        EXPECT_EQ(p->MakeShape(shape.first, shape.second), RESULT_FAILED) << shape.first;
    EXPECT_EQ(E()->CountLog("Create "), nCreates);
    // The 2 x 2 grid made at the start is still there, with 3 * 3 vertices and its first triangle.
    EXPECT_EQ(p->m_dwVertexCount, 9u);
    EXPECT_EQ(Indices(p, 0, 3), (std::vector<DWORD>{3, 0, 1}));
    // An accepted tube has this field set to 1, so the 0 shows that refusal comes before the
    // record is touched.
    EXPECT_EQ(tube.dwOne, 0u);
}
} // namespace
