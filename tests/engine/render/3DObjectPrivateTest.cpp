// Mesh object services over the memory back end: shared part textures and their references, normals, merging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/Utf.h"
#include "support/MemoryEngine.h"

namespace
{
// A 256 x 256 picture of 24 bits, the size a ".raw" picture must have.
const std::vector<BYTE>& RawPicture()
{
    static const std::vector<BYTE> picture(256 * 256 * 3, 0x7F);
    return picture;
}

class ObjectServicesTest : public ::testing::Test
{
protected:
    SMemoryRenderer m_r;
    C3DEngineMemory* E() { return m_r.m_pEngine; }
    C3DObjectMemory* Make(DWORD dwCreateFlags, DWORD dwParts, DWORD dwVertices, DWORD dwIndices)
    {
        auto* p = static_cast<C3DObjectMemory*>(E()->CreateObject(dwCreateFlags, 0x20C29));
        EXPECT_EQ(p->Create(dwParts, dwVertices, dwIndices), RESULT_OK);
        return p;
    }
    std::u16string WriteRawFile(const char* pszName)
    {
        const std::string path = ::testing::TempDir() + pszName;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(RawPicture().data(), 1, RawPicture().size(), f);
        std::fclose(f);
        return Utf8ToUtf16(path);
    }
    void TearDown() override { EXPECT_EQ(E()->m_dwOutOfRange, 0u); }
};

TEST_F(ObjectServicesTest, TextureLoadsAssignToAllPartsOrOne)
{
    C3DObjectMemory* p = Make(0x8010, 3, 12, 12);
    const BYTE* pData = RawPicture().data();
    const DWORD dwSize = static_cast<DWORD>(RawPicture().size());
    ASSERT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, dwSize, -1, 0, u"all.raw"), RESULT_OK);
    C3DTexture* pAll = p->GetPartTexture(0, 0);
    ASSERT_NE(pAll, nullptr);
    EXPECT_EQ(p->GetPartTexture(2, 0), pAll);
    EXPECT_EQ(p->GetPartTexture(0, 1), nullptr);

    ASSERT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, dwSize, 2, 0, u"two.raw"), RESULT_OK);
    EXPECT_EQ(p->GetPartTexture(1, 0), pAll);
    ASSERT_NE(p->GetPartTexture(2, 0), pAll);
    EXPECT_TRUE(std::u16string(p->GetPartTexture(2, 0)->m_pszName) == u"two.raw");

    // An empty path or a null address clears the entries and succeeds.
    EXPECT_EQ(p->LoadTextureFromFile(1, 0x52, u"", 1), RESULT_OK);
    EXPECT_EQ(p->MakeTextureFromAddress(1, 0x52, nullptr, 0, 1, u"x.raw"), RESULT_OK);
    EXPECT_EQ(p->GetPartTexture(1, 1), nullptr);
    // A failed load changes nothing.
    EXPECT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, 10, -1, 0, u"bad.raw"), RESULT_FAILED);
    EXPECT_EQ(p->GetPartTexture(0, 0), pAll);

    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}

TEST_F(ObjectServicesTest, SamePathTwiceIsOneTextureWithTwoReferences)
{
    const std::u16string path = WriteRawFile("shared.raw");
    C3DObjectMemory* pA = Make(0x8010, 2, 8, 8);
    C3DObjectMemory* pB = Make(0x8010, 1, 4, 4);
    ASSERT_EQ(pA->LoadTextureFromFile(1, 0x52, path.c_str(), 0), RESULT_OK);
    ASSERT_EQ(pB->LoadTextureFromFile(1, 0x52, path.c_str(), 0), RESULT_OK);
    C3DTexture* pTexture = pA->GetPartTexture(0, 0);
    EXPECT_EQ(pB->GetPartTexture(0, 0), pTexture);
    EXPECT_EQ(E()->TextureReferences(pTexture), 2u);
    EXPECT_EQ(E()->CountLog("CreateTexture"), 1u);
    // Other filter flags make a second texture; without flag 0x01 nothing is shared.
    C3DTexture* pOther = E()->FindOrCreateTextureFromFile(1, 0x64, path.c_str());
    C3DTexture* pPrivate1 = E()->FindOrCreateTextureFromFile(0, 0x52, path.c_str());
    C3DTexture* pPrivate2 = E()->FindOrCreateTextureFromFile(0, 0x52, path.c_str());
    EXPECT_NE(pOther, pTexture);
    EXPECT_NE(pPrivate1, pPrivate2);
    EXPECT_EQ(E()->AddRefTexture(pPrivate1), nullptr);
    for (C3DTexture* p : {pOther, pPrivate1, pPrivate2})
        EXPECT_EQ(E()->DestroyTexture(p), RESULT_OK);

    // The object of two parts gives back the one reference it took, once.
    EXPECT_EQ(E()->DestroyObject(pA), RESULT_OK);
    EXPECT_EQ(E()->TextureReferences(pTexture), 1u);
    EXPECT_EQ(E()->m_iLiveTextures, 1);
    EXPECT_EQ(E()->DestroyObject(pB), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}

TEST_F(ObjectServicesTest, ObjectsGiveBackExactlyTheReferencesTheyTook)
{
    const BYTE* pData = RawPicture().data();
    const DWORD dwSize = static_cast<DWORD>(RawPicture().size());
    C3DTexture* pOwn = E()->FindOrCreateTextureFromAddress(1, 0x52, pData, dwSize, u"own.raw");
    ASSERT_NE(pOwn, nullptr);

    C3DObjectMemory* p = Make(0x8010, 3, 12, 12);
    // A texture set by the caller is the caller's: the object neither takes nor gives back a reference.
    p->SetTexture(pOwn, 1);
    // The same name loaded into part 0 and part 1 separately takes two references.
    ASSERT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, dwSize, 0, 0, u"own.raw"), RESULT_OK);
    ASSERT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, dwSize, 1, 0, u"own.raw"), RESULT_OK);
    EXPECT_EQ(E()->TextureReferences(pOwn), 3u);

    // Releasing one of the two loaded entries keeps the texture for the other one.
    EXPECT_EQ(p->ReleasePartTexture(0, 0), RESULT_OK);
    EXPECT_EQ(p->GetPartTexture(0, 0), nullptr);
    EXPECT_EQ(E()->TextureReferences(pOwn), 3u);
    // Releasing the stage the caller filled gives nothing back.
    EXPECT_EQ(p->ReleaseTextures(1), RESULT_OK);
    EXPECT_EQ(E()->TextureReferences(pOwn), 3u);
    // The last loaded entry gives back both references the loads took.
    EXPECT_EQ(p->ReleasePartTexture(1, 0), RESULT_OK);
    EXPECT_EQ(E()->TextureReferences(pOwn), 1u);

    // References of entries overwritten without a release come back at the object's release.
    ASSERT_EQ(p->MakeOneTextureFromAddress(1, 0x52, pData, dwSize, -1, 0, u"own.raw"), RESULT_OK);
    p->SetPartTexture(nullptr, 0, 0);
    p->SetTexture(nullptr, 0);
    EXPECT_EQ(E()->TextureReferences(pOwn), 2u);
    ASSERT_EQ(p->Create(1, 4, 4), RESULT_OK); // a new table: the reference is still held
    EXPECT_EQ(E()->TextureReferences(pOwn), 2u);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
    EXPECT_EQ(E()->TextureReferences(pOwn), 1u);
    EXPECT_EQ(E()->DestroyTexture(pOwn), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}

TEST_F(ObjectServicesTest, SaveTextureToFileIsNotAvailable)
{
    C3DObjectMemory* p = Make(0x8010, 1, 4, 4);
    EXPECT_EQ(p->SaveTextureToFile(u"out.png"), RESULT_FAILED);
    EXPECT_EQ(p->MakeShape(11, nullptr), RESULT_FAILED);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

// Two triangles of a unit quad at z = 0, wound the same way, as a triangle list over vertices 0..3.
void FillQuad(C3DObject* p, DWORD dwFirstVertex = 0)
{
    p->Lock();
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (DWORD i = 0; i < 4; ++i)
        p->SetVertex(dwFirstVertex + i, xy[i][0], xy[i][1], 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    const DWORD idx[6] = {0, 1, 3, 1, 2, 3};
    for (DWORD i = 0; i < 6; ++i)
        p->SetIndex(i, idx[i]);
    p->SetPart(0, static_cast<int32_t>(dwFirstVertex), 4, 0, 6, 2, 1, 0, -1);
}

void ExpectNormal(C3DObject* p, DWORD v, float x, float y, float z)
{
    vec3 n;
    p->GetVertexNormal(&n, v);
    EXPECT_NEAR(n.x, x, 1e-6f) << "vertex " << v;
    EXPECT_NEAR(n.y, y, 1e-6f) << "vertex " << v;
    EXPECT_NEAR(n.z, z, 1e-6f) << "vertex " << v;
}

TEST_F(ObjectServicesTest, UnlockComputesNormalsOnceForLitKindsOnly)
{
    C3DObjectMemory* pScreen = Make(0x8010 | 0x2000, 1, 4, 6);
    FillQuad(pScreen);
    pScreen->Unlock(1);
    EXPECT_TRUE(pScreen->m_dwCreateFlags & 0x2000);
    ExpectNormal(pScreen, 0, 0, 0, 0);

    for (DWORD dwFlag : {0x2000u, 0x4000u, 0x6000u})
    {
        C3DObjectMemory* pLit = Make(0x8002 | dwFlag, 1, 4, 6);
        FillQuad(pLit);
        pLit->Unlock(1);
        EXPECT_FALSE(pLit->m_dwCreateFlags & 0x6000);
        for (DWORD v = 0; v < 4; ++v)
            ExpectNormal(pLit, v, 0, 0, 1);
        EXPECT_EQ(E()->DestroyObject(pLit), RESULT_OK);
    }
    EXPECT_EQ(E()->DestroyObject(pScreen), RESULT_OK);
}

TEST_F(ObjectServicesTest, FaceNormalsOfStripsAndFans)
{
    // A strip 0, 1, 2, 3 over the quad corners (0,0), (1,0), (0,1), (1,1): the odd triangle is turned over,
    // so both faces point the same way.
    C3DObjectMemory* p = Make(0x8002, 1, 4, 4);
    p->Lock();
    const float xy[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (DWORD i = 0; i < 4; ++i)
        p->SetVertex(i, xy[i][0], xy[i][1], 0, 0, 0, 0, 0, 0, 0, 0);
    p->FillIndices();
    p->SetPart(0, 0, 4, 0, 4, 2, 0, 0, -1);
    p->ComputeFaceNormals();
    for (DWORD v = 0; v < 4; ++v)
        ExpectNormal(p, v, 0, 0, 1);
    // As a fan (0, 1, 2), (0, 2, 3) the second face points the other way and the shared corners sum to zero.
    p->SetPart(0, 0, 4, 0, 4, 2, 2, 0, -1);
    p->ComputeFaceNormals();
    ExpectNormal(p, 1, 0, 0, 1);
    ExpectNormal(p, 3, 0, 0, -1);
    ExpectNormal(p, 0, 0, 0, 0);
    p->Unlock(0);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectServicesTest, SmoothNormalsWeldExactlyCoincidentVertices)
{
    // Two triangles that share an edge position but not its vertices, folded at 90 degrees.
    C3DObjectMemory* p = Make(0x8002, 1, 6, 6);
    p->Lock();
    const float pos[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    for (DWORD i = 0; i < 6; ++i)
        p->SetVertex(i, pos[i][0], pos[i][1], pos[i][2], 0, 0, 0, 0, 0, 0, 0);
    p->FillIndices();
    p->SetPart(0, 0, 6, 0, 6, 2, 1, 0, -1);
    p->ComputeSmoothNormals();
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectNormal(p, 0, 0, h, h);
    ExpectNormal(p, 4, 0, h, h);
    ExpectNormal(p, 1, 0, h, h);
    ExpectNormal(p, 2, 0, 0, 1);
    // One unit in the last place keeps vertex 4 apart.
    p->SetVertex(4, std::nextafter(0.0f, 1.0f), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p->ComputeSmoothNormals();
    ExpectNormal(p, 0, 0, 0, 1);
    ExpectNormal(p, 4, 0, 1, 0);
    p->Unlock(0);
    EXPECT_EQ(E()->DestroyObject(p), RESULT_OK);
}

TEST_F(ObjectServicesTest, MergeJoinsSourcesWithShiftedParts)
{
    C3DObjectMemory* pA = Make(0x8010, 1, 4, 6);
    C3DObjectMemory* pB = Make(0x8010, 1, 4, 6);
    FillQuad(pA);
    pA->Unlock(0);
    FillQuad(pB);
    pB->Unlock(0);
    pB->m_dwRenderFlags = 0x180; // 0x100 wins over 0x80 in merging
    vec3 t{10.0f, 0.0f, 0.0f};
    pB->SetTranslation(&t);
    const BYTE* pData = RawPicture().data();
    ASSERT_EQ(pB->MakeTextureFromAddress(1, 0x52, pData, static_cast<DWORD>(RawPicture().size()), 0, u"b.raw"),
              RESULT_OK);

    C3DObjectMemory* pMerged = Make(0x8010, 1, 1, 1);
    C3DObject* sources[2] = {pA, pB};
    ASSERT_EQ(pMerged->Merge(sources, 2, nullptr), RESULT_OK);
    EXPECT_EQ(pMerged->m_dwVertexCount, 8u);
    EXPECT_EQ(pMerged->m_pIndex->m_dwIndexCount, 12u);
    EXPECT_EQ(pMerged->m_dwPartCount, 2u);
    const SDrawPart& second = *pMerged->m_pIndex->GetPartRecord(1);
    EXPECT_EQ(second.m_iBaseVertex, 4);
    EXPECT_EQ(second.m_iFirstIndex, 6);
    EXPECT_EQ(second.m_iId, 1);
    EXPECT_EQ(second.m_iCullMode, 2);
    EXPECT_EQ(pMerged->GetIndex(7), 1u); // copied unchanged
    vec3 p;
    EXPECT_EQ(pMerged->GetVertexPosition(&p, 5)->x, 11.0f);
    // Without a folder the texture pointer is shared, not referenced again.
    EXPECT_EQ(pMerged->GetPartTexture(1, 0), pB->GetPartTexture(0, 0));
    EXPECT_EQ(E()->TextureReferences(pB->GetPartTexture(0, 0)), 1u);

    EXPECT_EQ(E()->DestroyObject(pMerged), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 1);
    EXPECT_EQ(E()->DestroyObject(pA), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(pB), RESULT_OK);
    EXPECT_EQ(E()->m_iLiveTextures, 0);
}

TEST_F(ObjectServicesTest, NormalLinesShowEveryVertexNormal)
{
    C3DObjectMemory* pSource = Make(0x8002, 1, 3, 3);
    pSource->Lock();
    for (DWORD i = 0; i < 3; ++i)
        pSource->SetVertex(i, static_cast<float>(i), 0, 0, 0, 0, 0, 0, 1, 0, 0);
    pSource->Unlock(0);
    C3DObjectMemory* pLines = Make(0x8010, 1, 1, 1);
    C3DObject* sources[1] = {pSource};
    ASSERT_EQ(pLines->MakeNormalLines(sources, 1, 2.0f, 0xFF00FF00u), RESULT_OK);
    EXPECT_EQ(pLines->m_dwVertexCount, 6u);
    const SDrawPart& part = *pLines->m_pIndex->GetPartRecord(0);
    EXPECT_EQ(part.m_iPrimitiveType, 3);
    EXPECT_EQ(part.m_iPrimitiveCount, 3);
    vec3 p;
    EXPECT_EQ(pLines->GetVertexPosition(&p, 5)->y, 2.0f);
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(pLines->GetVertexColor(4), 0xFF00FF00u);
    EXPECT_EQ(E()->DestroyObject(pLines), RESULT_OK);
    EXPECT_EQ(E()->DestroyObject(pSource), RESULT_OK);
}
} // namespace
