// Mesh objects over the memory back end: sizing and the index width, colour, bounding boxes, picking, model data.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObject.h"
#include "support/MemoryEngine.h"
#include "support/MeshFixtures.h"

namespace
{
// Exercises mesh objects from creation to destruction: storage and index width, transforms,
// bounds, picking, part records and model data. Objects come from the memory engine, get their
// storage from Create or from a model load, and are read back through accessors. The engine also
// keeps a call log, live counts of index stores and textures, and a switch that makes store
// creation fail, so ownership can be checked from outside the object. Tests destroy their objects
// themselves before the live counts are compared with zero. Model tests go through a loader
// record, a memory image or a file, all ending in the same kind of object.
class ObjectTest : public ::testing::Test
{
protected:
    SMemoryRenderer m_r;
    C3DEngineMemory* E() { return m_r.m_pEngine; }
    C3DObjectMemory* Make(DWORD dwCreateFlags, DWORD dwRenderFlags = 0)
    {
        return static_cast<C3DObjectMemory*>(E()->CreateObject(dwCreateFlags, dwRenderFlags));
    }
    void TearDown() override { EXPECT_EQ(E()->m_dwOutOfRange, 0u); }
};

TEST_F(ObjectTest, CreateChoosesTheIndexWidth)
{
    struct
    {
        DWORD dwFlags, dwVertices, dwIndices;
        int32_t iWidth;
        // The creation flags can change inside Create. The first case drops 0x8000 and gains
        // 0x10000, while a width chosen from the index count leaves the flags as they were.
        DWORD dwFlagsAfter;
    } cases[] = {
        {0x8010, 70000, 6, INDEX_WIDTH_32, 0x10010}, // more than 65535 vertices overrides the 16-bit flag
        {0x10, 100, 70000, INDEX_WIDTH_32, 0x10},    // no width flag: decided by the index count
        {0x10, 100, 65535, INDEX_WIDTH_16, 0x10},
        {0x8010, 100, 70000, INDEX_WIDTH_16, 0x8010}, // the flag wins over the index count
        {0x10010, 4, 6, INDEX_WIDTH_32, 0x10010},
    };
    for (const auto& c : cases)
    {
        C3DObject* p = Make(c.dwFlags);
        ASSERT_EQ(p->Create(1, c.dwVertices, c.dwIndices), RESULT_OK);
        EXPECT_EQ(p->m_pIndex->m_iType, c.iWidth) << c.dwVertices << " " << c.dwIndices;
        EXPECT_EQ(p->m_dwCreateFlags, c.dwFlagsAfter);
        // After Create the object draws from the store it owns, so both pointers are the same.
        EXPECT_EQ(p->m_pIndex, p->m_pOwnIndex);
        EXPECT_EQ(p->m_pIndex->m_dwIndexCount, c.dwIndices);
        EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    }
    // Each case destroyed its object, so a store left behind by either width shows up here.
    EXPECT_EQ(E()->m_iLiveIndexStores, 0);
}

TEST_F(ObjectTest, CreateAgainReplacesTheStoreAndFailsCleanly)
{
    C3DObject* p = Make(0x8010);
    ASSERT_EQ(p->Create(2, 8, 12), RESULT_OK);
    C3DObjectIndex* pFirst = p->m_pIndex;
    ASSERT_EQ(p->Create(3, 4, 6), RESULT_OK);
    EXPECT_NE(p->m_pIndex, nullptr);
    // The live count shows that the first store was released. Comparing addresses would prove
    // nothing, since a new store may be given the address of the freed one.
    EXPECT_EQ(E()->m_iLiveIndexStores, 1);
    EXPECT_EQ(p->m_dwPartCount, 3u);
    // Create also sets up the materials: the added third one starts with power 20 and a diffuse
    // alpha of 0.
    EXPECT_EQ(p->m_pMaterials[2].m_fPower, 20.0f);
    EXPECT_EQ(p->m_pMaterials[2].m_fDiffuse[3], 0.0f);
    (void)pFirst;

    // The renderer refuses a new store: the old one is gone and nothing dangles.
    E()->m_bFailIndexCreate = true;
    EXPECT_EQ(p->Create(1, 4, 6), RESULT_FAILED);
    EXPECT_EQ(p->m_pIndex, nullptr);
    EXPECT_EQ(p->m_pOwnIndex, nullptr);
    E()->m_bFailIndexCreate = false;
    // An object whose Create failed has no store but must still be destroyable.
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveIndexStores, 0);
}

TEST_F(ObjectTest, ColourAlphaAndPointSize)
{
    C3DObject* p = Make(0x8010);
    EXPECT_EQ(p->m_dwColor, 0xFFFFFFFFu);
    // Only the top byte is replaced and the new colour is returned: 0xFFFFFFFF becomes 0x80FFFFFF,
    // and below 0x12345678 becomes 0xFF345678.
    EXPECT_EQ(p->SetAlpha(0x80), 0x80FFFFFFu);
    p->SetColor(0x12345678);
    EXPECT_EQ(p->SetAlpha(0xFF), 0xFF345678u);
    p->SetPointSize(0.5f);
    // The size is stored at ten times the value passed, so 0.5 becomes 5.
    EXPECT_FLOAT_EQ(p->m_fPointSize, 5.0f);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectTest, ApplyTransformChoosesTheProjectionOfTheKind)
{
    C3DObject* pScreen = Make(0x8010);
    C3DObject* pLit = Make(0x8002);
    // Making the two objects may already have written to the log, and the comparison below is
    // against the whole log.
    E()->m_vLog.clear();
    pScreen->ApplyTransform();
    pLit->ApplyTransform();
    // Creation flag 0x10 selects the screen projection and 0x2 the 3D one.
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"UseProjectionScreen", "UseProjection3D"}));
    // An object whose kind bits were cleared is refused by the renderer and stays.
    pLit->m_dwCreateFlags = 0x8000;
    EXPECT_EQ(E()->DestroyObject(pLit), RESULT_FAILED);
    // The refused destroy left the object intact, so restoring the kind bit is enough for the same
    // pointer to be destroyed.
    pLit->m_dwCreateFlags = 0x8002;
    EXPECT_EQ(E()->DestroyObject(pLit), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(pScreen), RESULT_OK);
}

TEST_F(ObjectTest, ReleaseKeepsTheNameAndResetsTheMatrix)
{
    C3DObject* p = Make(0x8010);
    ASSERT_EQ(p->Create(1, 4, 4), RESULT_OK);
    float m[16] = {};
    // The object now works on a matrix that belongs to the caller. Release must go back to the
    // built-in one, or the object would keep a pointer to a local array after this test ends.
    p->SetMatrixPointer(m);
    EXPECT_EQ(p->Release(), RESULT_OK);
    EXPECT_EQ(p->m_dwPartCount, 0u);
    // Release drops the parts and the store but leaves the vertex count, so a nonzero count does
    // not mean that a mesh is present.
    EXPECT_EQ(p->m_dwVertexCount, 4u);
    EXPECT_EQ(p->m_pIndex, nullptr);
    EXPECT_EQ(p->m_pMatrix, p->m_matTransform);
    EXPECT_TRUE(m_r.m_pMath->MatrixIsIdentity(p->m_matTransform));
    EXPECT_EQ(E()->m_iLiveIndexStores, 0);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

// A unit quad at z = 0 of two triangles, as part 0 of type type.
C3DObjectMemory* MakeQuad(C3DObjectMemory* p, int32_t iType)
{
    // EXPECT is needed here because the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(p->Create(1, 4, 6), RESULT_OK);
    p->Lock();
    p->SetVertex(0, -1, -1, 0, 0xFFFFFFFF, 0.0f, 0.0f, 0, 0, 0, 0);
    p->SetVertex(1, 1, -1, 0, 0xFFFFFFFF, 1.0f, 0.0f, 0, 0, 0, 0);
    p->SetVertex(2, 1, 1, 0, 0xFFFFFFFF, 1.0f, 1.0f, 0, 0, 0, 0);
    p->SetVertex(3, -1, 1, 0, 0xFFFFFFFF, 0.0f, 1.0f, 0, 0, 0, 0);
    const DWORD idx[6] = {0, 1, 2, 0, 2, 3};
    for (DWORD i = 0; i < 6; ++i)
        p->SetIndex(i, idx[i]);
    // The arguments after the part number are base vertex, vertex count, first index, index count,
    // primitive count, type, cull mode and id. The six indices form the triangles 0, 1, 2 and 0,
    // 2, 3, which meet on the diagonal y = x.
    p->SetPart(0, 0, 4, 0, 6, 2, iType, 0, -1);
    p->Unlock(1);
    return p;
}

TEST_F(ObjectTest, BoundingBoxes)
{
    C3DObjectMemory* pEmpty = Make(0x8010);
    ASSERT_EQ(pEmpty->Create(1, 0, 0), RESULT_OK);
    vec3 vMin, vMax;
    EXPECT_EQ(pEmpty->GetBoundingBox(&vMin, &vMax, 0), RESULT_OK);
    // With no vertices the box is inverted: the minimum is the largest float and the maximum is
    // the smallest positive normal one, not a large negative number. Callers can't take RESULT_OK
    // as a sign of a usable box.
    EXPECT_EQ(vMin.x, 3.4028235e38f);
    EXPECT_EQ(vMin.z, 3.4028235e38f);
    EXPECT_EQ(vMax.y, 1.1754944e-38f);

    C3DObjectMemory* p = MakeQuad(Make(0x8010), 1);
    p->GetBoundingBox(&vMin, &vMax, 0);
    EXPECT_EQ(vMin.x, -1.0f);
    EXPECT_EQ(vMin.y, -1.0f);
    EXPECT_EQ(vMax.x, 1.0f);
    // A flat mesh gives exactly 0, so the small positive maximum of the empty box does not take
    // part once there are vertices. The UV bounds below behave differently.
    EXPECT_EQ(vMax.z, 0.0f);

    // Only the two corners are transformed: a half turn leaves the minimum above the maximum.
    m_r.m_pMath->MatrixRotateLocalZ(p->m_pMatrix, 3.1415927f);
    vec3 t{10.0f, 0.0f, 0.0f};
    m_r.m_pMath->MatrixSetTranslation(p->m_pMatrix, &t);
    p->GetBoundingBox(&vMin, &vMax, 1);
    // The corner (-1, -1) turns to (1, 1) and moves to x = 11, while (1, 1) turns to (-1, -1) and
    // moves to x = 9. They are not sorted again afterwards.
    EXPECT_NEAR(vMin.x, 11.0f, 1e-5f);
    EXPECT_NEAR(vMax.x, 9.0f, 1e-5f);

    // A part box follows the part's id record.
    p->SetPart(0, 0, 4, 3, 3, 1, 1, 0, -1); // vertices 0, 2, 3
    // The last argument 0 leaves out the rotation and translation still in the matrix. Vertices 0
    // and 2 are opposite corners, so this one triangle spans the whole square.
    p->GetPartBoundingBox(0, &vMin, &vMax, 0);
    EXPECT_EQ(vMin.x, -1.0f);
    EXPECT_EQ(vMin.y, -1.0f);
    EXPECT_EQ(vMax.x, 1.0f);
    EXPECT_EQ(vMax.y, 1.0f);

    vec2 uvMin, uvMax;
    p->GetUVBounds(&uvMin, &uvMax);
    EXPECT_EQ(uvMin.x, 0.0f);
    EXPECT_EQ(uvMax.y, 1.0f);
    // Coordinates never above 0 leave the maximum at the smallest normal float.
    for (DWORD i = 0; i < 4; ++i)
        p->SetVertexUV(i, -0.5f, 0.0f);
    p->GetUVBounds(&uvMin, &uvMax);
    EXPECT_EQ(uvMin.x, -0.5f);
    // The maximum of the texture coordinates starts at FLT_MIN, which is above zero, so neither
    // -0.5 nor 0 can replace it.
    EXPECT_EQ(uvMax.x, FLT_MIN);
    EXPECT_EQ(uvMax.y, FLT_MIN);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(pEmpty), RESULT_OK);
}

TEST_F(ObjectTest, RayPickHitsTriangleListsAndCachesTheTriangle)
{
    C3DObjectMemory* p = MakeQuad(Make(0x8010), 1);
    const vec3 a{0.5f, 0.25f, -10.0f}, b{0.5f, 0.25f, 10.0f};
    SPickCache cache{{-1, -1, -1}};
    // A hit is reported as a negative distance: the ray starts 10 units before the quad, so the
    // result is -10. Zero means a miss. The point (0.5, 0.25) lies below the diagonal, in triangle
    // 0, 1, 2.
    EXPECT_FLOAT_EQ(p->RayPick(&a, &b, &cache), -10.0f);
    EXPECT_EQ(cache.m_iVertex[0], 0);
    EXPECT_EQ(cache.m_iVertex[1], 1);
    EXPECT_EQ(cache.m_iVertex[2], 2);

    // The cached triangle is tried first: moved out of part 0's range it still answers from the cache.
    p->SetPart(0, 0, 4, 3, 3, 1, 1, 0, -1);
    // The part now lists only triangle 0, 2, 3, which this ray misses, so the hit can come only
    // from the three cached vertex numbers. A cache must not be kept across a change of the mesh
    // if its part matters.
    EXPECT_FLOAT_EQ(p->RayPick(&a, &b, &cache), -10.0f);
    EXPECT_EQ(cache.m_iVertex[0], 0);
    p->SetPart(0, 0, 4, 0, 6, 2, 1, 0, -1);
    // A ray past the cached triangle clears the cache and finds the other one.
    const vec3 a2{-0.5f, 0.5f, -10.0f}, b2{-0.5f, 0.5f, 10.0f};
    // The point (-0.5, 0.5) lies above the diagonal, so the pick falls through to the search of
    // the part and stores vertices 0, 2, 3.
    EXPECT_FLOAT_EQ(p->RayPick(&a2, &b2, &cache), -10.0f);
    EXPECT_EQ(cache.m_iVertex[1], 2);
    EXPECT_EQ(cache.m_iVertex[2], 3);

    // A triangle beyond B, seen from A, or a miss, gives no negative distance.
    const vec3 c{0.5f, 0.25f, -20.0f}, d{0.5f, 0.25f, -10.0f};
    // The quad is 20 units from the start but the segment is only 10 long. The test asks just for
    // a value that is not negative, so callers must test the sign rather than compare with zero. A
    // null cache is accepted.
    EXPECT_GE(p->RayPick(&c, &d, nullptr), 0.0f);
    const vec3 e{5.0f, 5.0f, -10.0f}, f{5.0f, 5.0f, 10.0f};
    EXPECT_EQ(p->RayPick(&e, &f, nullptr), 0.0f);

    // The current matrix moves what is picked.
    vec3 t{100.0f, 0.0f, 0.0f};
    p->SetTranslation(&t);
    // The same ray that hit before now misses, because the quad has moved 100 units along x.
    EXPECT_EQ(p->RayPick(&a, &b, nullptr), 0.0f);
    const vec3 g{100.5f, 0.25f, -10.0f}, h{100.5f, 0.25f, 10.0f};
    EXPECT_FLOAT_EQ(p->RayPick(&g, &h, nullptr), -10.0f);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectTest, RayPickIgnoresStripsFansAndBadRanges)
{
    for (int32_t iType : {0, 2, 3})
    {
        C3DObjectMemory* p = MakeQuad(Make(0x8010), iType);
        const vec3 a{0.5f, 0.25f, -10.0f}, b{0.5f, 0.25f, 10.0f};
        // The ray passes through the quad, so 0 comes from the primitive type alone: only type 1
        // is searched.
        EXPECT_EQ(p->RayPick(&a, &b, nullptr), 0.0f) << iType;
        EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    }
    // A list part whose range runs past the store, or whose indices name missing vertices, is read safely.
    C3DObjectMemory* p = MakeQuad(Make(0x8010), 1);
    // The range starts at 3 and asks for 9 indices, up to 11, while the store holds 6. Index 4 is
    // then set to vertex 70 of a mesh with 4 vertices, so both kinds of bad number meet in one
    // pick.
    p->SetPart(0, 0, 4, 3, 9, 3, 1, 0, -1);
    p->Lock();
    p->SetIndex(4, 70);
    p->Unlock(0);
    const vec3 a{0.5f, 0.25f, -10.0f}, b{0.5f, 0.25f, 10.0f};
    EXPECT_EQ(p->RayPick(&a, &b, nullptr), 0.0f);
    // Two of the cached numbers are valid and 99 is not. The cache must be checked against the
    // vertex count before use, and the unusable entry is reset to -1.
    SPickCache stale{{0, 1, 99}};
    EXPECT_EQ(p->RayPick(&a, &b, &stale), 0.0f);
    EXPECT_EQ(stale.m_iVertex[0], -1);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectTest, PartAccessorsAndIdIndirection)
{
    C3DObjectMemory* p = Make(0x8010);
    ASSERT_EQ(p->Create(4, 16, 16), RESULT_OK);
    p->Lock();
    p->FillIndices();
    EXPECT_EQ(p->GetIndex(15), 15u);
    // Numbering restarts at 0 inside the range, so entries 8 to 11 become 0 to 3. Such local
    // indices rely on the part's base vertex.
    p->FillIndexRange(8, 4);
    EXPECT_EQ(p->GetIndex(8), 0u);
    EXPECT_EQ(p->GetIndex(11), 3u);
    p->Unlock(0);
    for (DWORD i = 0; i < 4; ++i)
        p->SetPart(i, 4 * i, 4, 4 * i, 4, 2, 0, 1, -1);
    // Part 3 gets id 0 but keeps its own record, so GetPartInfo still reports base vertex 12. The
    // id matters when the part is drawn.
    p->SetPart(3, 12, 4, 12, 4, 2, 0, 1, 0);
    // The setters for the whole object return the number of parts they changed.
    EXPECT_EQ(p->SetCullMode(2), 4u);
    EXPECT_EQ(p->GetPartCullMode(1), 2);
    EXPECT_EQ(p->SetPrimitiveType(1), 4u);
    SDrawPart info{};
    p->GetPartInfo(3, &info);
    EXPECT_EQ(info.m_iId, 0);
    EXPECT_EQ(info.m_iBaseVertex, 12);
    EXPECT_EQ(info.m_iPrimitiveType, 1);

    // Drawing part 3 draws record 0.
    E()->m_vLog.clear();
    p->DrawPart(3);
    EXPECT_EQ(E()->m_vLog, (std::vector<std::string>{"Submit 0 2 1"}));

    // Part numbers from data past the parts (or a third stage) reach nothing.
    C3DTexture* pTexture = E()->CreateTexture(1, 0x52);
    // The pairs are one past the last part, the largest unsigned value, which would pass a signed
    // comparison as -1, and a stage beyond 0 and 1. Setting and releasing are ignored, and reading
    // gives null.
    for (const auto& [dwPart, dwStage] : {std::pair<DWORD, DWORD>{4, 0}, {0xFFFFFFFFu, 0}, {0, 2}})
    {
        p->SetPartTexture(pTexture, dwPart, dwStage);
        EXPECT_EQ(p->GetPartTexture(dwPart, dwStage), nullptr) << dwPart << " " << dwStage;
        EXPECT_EQ(p->ReleasePartTexture(dwPart, dwStage), RESULT_OK);
    }
    // The rejected writes must not have landed in a neighbouring slot either, as part 0 with stage
    // 2 might.
    for (DWORD i = 0; i < 4; ++i)
        EXPECT_EQ(p->GetPartTexture(i, 0), nullptr);
    p->SetPartTexture(pTexture, 3, 1);
    EXPECT_EQ(p->GetPartTexture(3, 1), pTexture);
    EXPECT_EQ(p->m_pIndex->GetPartRecord(4), nullptr);
    EXPECT_EQ(p->m_pIndex->GetPartRecord(3)->m_iBaseVertex, 12);
    p->SetPartCullMode(4, 1);
    p->SetPartPrimitiveType(4, 0);
    // Reading past the parts gives -1, which can't be confused with mode 0.
    EXPECT_EQ(p->GetPartCullMode(4), -1);
    EXPECT_EQ(p->GetPartPrimitiveType(4), -1);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    // The object was destroyed first, so no part still points at the texture, and the texture is
    // still there to be destroyed on its own.
    EXPECT_EQ(E()->DestroyTexture(pTexture), RESULT_OK);
}

// Fills a loader record: one part of a quad with a texture name.
void FillModel(C3DMeshLoader* pLoader, int32_t iCull, const char* pszTexture)
{
    ASSERT_EQ(pLoader->Create(1, 4, 6), RESULT_OK);
    SMeshData* d = pLoader->m_pData;
    const float pos[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::memcpy(d->m_pPositions, pos, sizeof(pos));
    const DWORD idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(d->m_pIndices, idx, sizeof(idx));
    for (DWORD i = 0; i < 4; ++i)
    {
        d->m_pDiffuse[i] = 0xFF000000u | i;
        d->m_pTexCoords[2 * i] = 0.25f * i;
    }
    // A part record begins with the id, then base vertex, vertex count, first index, index count,
    // primitive count, type and cull mode.
    d->m_pParts[0] = SDrawPart{0, 0, 4, 0, 6, 2, 1, iCull};
    d->m_pMaterials[0].m_fPower = 7.0f;
    std::strcpy(d->m_pTextureNames, pszTexture);
    d->m_pTextureFlags[0] = 1;
    d->m_pFilterFlags[0] = 0x52;
}

TEST_F(ObjectTest, LoadFromRawAppliesTheCullRuleOfTheRenderFlags)
{
    struct
    {
        DWORD dwRenderFlags;
        // Flag 0x40 forces mode 0, and with no cull flag the model's own mode stays. Flags 0x180
        // give 1 here, whereas procedural shapes give 2 for the same flags, so the two rules can't
        // be merged.
        int32_t iCull, iExpected;
    } cases[] = {{0x180, 2, 1}, {0x40 | 0x100, 2, 0}, {0x100, 1, 2}, {0, 2, 2}, {0x40 | 0x80, 1, 0}};
    for (const auto& c : cases)
    {
        C3DMeshLoader loader(m_r.m_pSharedInfos);
        FillModel(&loader, c.iCull, "");
        C3DObjectMemory* p = Make(0x8010, c.dwRenderFlags);
        EXPECT_EQ(p->LoadFromRaw(&loader, nullptr, nullptr, nullptr), RESULT_OK);
        EXPECT_EQ(p->GetPartCullMode(0), c.iExpected) << std::hex << c.dwRenderFlags;
        loader.Free();
        EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    }
}

TEST_F(ObjectTest, LoadFromRawCopiesTheModelAndSaveToRawGivesItBack)
{
    C3DMeshLoader loader(m_r.m_pSharedInfos);
    FillModel(&loader, 1, "wall.png");
    // Without render flag 0x800 or 0x1000 no texture is loaded and the load succeeds.
    C3DObjectMemory* p = Make(0x8010, 0x20C21 & ~0x1800u);
    ASSERT_EQ(p->LoadFromRaw(&loader, nullptr, nullptr, nullptr), RESULT_OK);
    // The loader's arrays are gone before the checks, so the values below must come from copies
    // held by the object.
    loader.Free();
    EXPECT_EQ(E()->CountLog("CreateTexture"), 0u);
    EXPECT_EQ(p->m_dwVertexCount, 4u);
    EXPECT_EQ(p->GetIndex(5), 3u);
    EXPECT_EQ(p->GetVertexColor(3), 0xFF000003u);
    vec2 uv;
    EXPECT_EQ(p->GetVertexUV(&uv, 2)->x, 0.5f);
    EXPECT_EQ(p->m_pMaterials[0].m_fPower, 7.0f);
    EXPECT_EQ(p->m_pIndex->GetPartRecord(0)->m_iPrimitiveType, 1);

    C3DMeshLoader out(m_r.m_pSharedInfos);
    ASSERT_EQ(p->SaveToRaw(&out), RESULT_OK);
    const SMeshData* d = out.m_pData;
    // The saved record names the 16-bit width of the object's store, while its index array still
    // holds one DWORD per index.
    EXPECT_EQ(d->m_dwIndexType, static_cast<DWORD>(INDEX_WIDTH_16));
    EXPECT_EQ(d->m_pIndices[2], 2u);
    EXPECT_EQ(d->m_pPositions[3 * 2 + 1], 1.0f);
    EXPECT_EQ(d->m_pDiffuse[1], 0xFF000001u);
    EXPECT_EQ(d->m_pParts[0].m_iIndexCount, 6);
    EXPECT_EQ(d->m_pMaterials[0].m_fPower, 7.0f);
    EXPECT_EQ(d->m_pTextureNames[0], 0); // no stage-0 texture
    out.Free();
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectTest, LoadFromRawReportsAPartTextureWithoutSource)
{
    C3DMeshLoader loader(m_r.m_pSharedInfos);
    FillModel(&loader, 1, "wall.png");
    C3DObjectMemory* p = Make(0x8010, 0x20C29);
    // Neither folder nor callbacks: the mesh is complete but the result is a failure.
    EXPECT_EQ(p->LoadFromRaw(&loader, nullptr, nullptr, nullptr), RESULT_FAILED);
    EXPECT_EQ(p->m_dwVertexCount, 4u);
    EXPECT_EQ(p->GetPartTexture(0, 0), nullptr);

    // A texture folder that does not hold the file: line logged, last error 11.
    m_r.m_pSharedInfos->m_dwLastError = 0;
    // The loader still holds its data, so the same object can be loaded again. The error was reset
    // just before, which ties the 11 to this call.
    EXPECT_EQ(p->LoadFromRaw(&loader, nullptr, nullptr, u"/nonexistent/"), RESULT_FAILED);
    EXPECT_EQ(m_r.m_pSharedInfos->m_dwLastError, 11u);
    loader.Free();
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}
} // namespace

namespace
{
// In-memory textures for the static-resource callback: every name except "missing.raw" is a 256 x 256 picture.
HRESULT FindStaticPicture(const WCHAR* pszName, SStaticResource* pResource)
{
    // Static storage keeps the bytes alive after the callback returns, because the resource gets
    // only a pointer. The picture is 196608 bytes of pixels without a header.
    static const std::vector<BYTE> picture(256 * 256 * 3, 0x40);
    if (std::u16string(pszName) == u"missing.raw")
        return RESULT_FAILED;
    pResource->dwSize = static_cast<DWORD>(picture.size());
    pResource->pData = picture.data();
    return RESULT_OK;
}

std::vector<uint8_t> SampleModel(const char* pszSecondTexture)
{
    fixtures::SMeshSpec spec = fixtures::SampleMesh(16, 0x1F0000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000);
    spec.parts[0].name = "room.raw";
    spec.parts[1].name = pszSecondTexture;
    return fixtures::Write3dx(spec);
}

TEST_F(ObjectTest, ModelLoadsTakePartTexturesFromTheStaticCallback)
{
    m_r.m_pSharedInfos->pfGetResStatic = FindStaticPicture;
    const std::vector<uint8_t> model = SampleModel("door.raw");
    C3DObjectMemory* p = Make(0x8010, 0x20C29);
    ASSERT_EQ(p->MakeFromAddress(model.data(), static_cast<DWORD>(model.size()), u"scene.3dx"), RESULT_OK);
    EXPECT_TRUE(std::u16string(p->m_pszName) == u"scene.3dx");
    EXPECT_EQ(p->m_dwPartCount, 2u);
    EXPECT_EQ(p->m_dwVertexCount, 6u);
    EXPECT_EQ(p->GetPartCullMode(1), 2); // no cull flag in the render flags: the model's own
    ASSERT_NE(p->GetPartTexture(0, 0), nullptr);
    ASSERT_NE(p->GetPartTexture(1, 0), nullptr);
    EXPECT_TRUE(std::u16string(p->GetPartTexture(1, 0)->m_pszName) == u"door.raw");
    EXPECT_EQ(p->GetPartTexture(1, 0)->m_dwFlags, 3u);
    EXPECT_EQ(p->GetPartTexture(1, 0)->m_dwFilterFlags, 0x12u);

    // Saved and read back, the model keeps its parts and its texture names.
    const std::string path = ::testing::TempDir() + "render_roundtrip.3dx";
    // Each char is widened by itself, which is correct only for a plain ASCII path.
    const std::u16string wpath(path.begin(), path.end());
    ASSERT_EQ(p->SaveToFile(wpath.c_str(), 0x1F0000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000), RESULT_OK);
    C3DObjectMemory* pBack = Make(0x8010, 0x20C29);
    // The callback is passed directly this time instead of being taken from the shared infos.
    ASSERT_EQ(pBack->LoadFromFileEx(wpath.c_str(), nullptr, FindStaticPicture, nullptr), RESULT_OK);
    EXPECT_EQ(pBack->m_dwVertexCount, 6u);
    SDrawPart a{}, b{};
    p->GetPartInfo(1, &a);
    pBack->GetPartInfo(1, &b);
    // Comparing raw bytes works because both records were zeroed and then filled, and it covers
    // the id and the cull mode too.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    // Shareable part textures are found again, not made twice.
    EXPECT_EQ(pBack->GetPartTexture(0, 0), p->GetPartTexture(0, 0));
    EXPECT_EQ(pBack->GetVertexColor(5), p->GetVertexColor(5));
    // Both objects use the same texture for part 0, so destroying one must not take it from the
    // other. The live count is expected to reach zero only after both are gone.
    EXPECT_EQ(E()->DestroyObject(pBack), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}

TEST_F(ObjectTest, ModelLoadFailuresLeaveTheObjectOrReportThePart)
{
    m_r.m_pSharedInfos->pfGetResStatic = FindStaticPicture;
    C3DObjectMemory* p = Make(0x8010, 0x20C29);
    ASSERT_EQ(p->Create(3, 4, 4), RESULT_OK);
    const std::vector<uint8_t> junk(40, 0xFF);
    EXPECT_EQ(p->MakeFromAddress(junk.data(), static_cast<DWORD>(junk.size()), u"junk.3dx"), RESULT_FAILED);
    // Unreadable data is refused before the object changes, so the three parts made above remain.
    EXPECT_EQ(p->m_dwPartCount, 3u);
    EXPECT_EQ(p->m_pszName, nullptr);

    const std::vector<uint8_t> model = SampleModel("missing.raw");
    m_r.m_pSharedInfos->m_dwLastError = 0;
    EXPECT_EQ(p->MakeFromAddress(model.data(), static_cast<DWORD>(model.size()), u"scene.3dx"), RESULT_FAILED);
    EXPECT_EQ(m_r.m_pSharedInfos->m_dwLastError, 11u);
    EXPECT_EQ(p->m_dwPartCount, 2u); // the mesh is complete
    EXPECT_NE(p->GetPartTexture(0, 0), nullptr);
    EXPECT_EQ(p->GetPartTexture(1, 0), nullptr);
    // The name is stored only when the whole load succeeds, so an object with a mesh but a missing
    // texture has none.
    EXPECT_EQ(p->m_pszName, nullptr);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}
} // namespace
