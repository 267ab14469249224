// Shadow volumes: the edge toggle and the silhouette of a closed caster.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/3DObject.h"
#include "engine/render/3DStencilShadow.h"
#include "support/MemoryEngine.h"

namespace
{
TEST(StencilShadow, ToggleEdgeRemovesEitherDirection)
{
    DWORD store[8] = {};
    SShadowEdges edges{store, 0, 4};
    C3DStencilShadow::ToggleEdge(&edges, 5, 3);
    C3DStencilShadow::ToggleEdge(&edges, 1, 2);
    C3DStencilShadow::ToggleEdge(&edges, 3, 5);
    ASSERT_EQ(edges.m_dwCount, 1u);
    EXPECT_EQ(store[0], 1u); // the last edge moved into the freed place
    EXPECT_EQ(store[1], 2u);
    SShadowEdges empty{store, 0, 4};
    C3DStencilShadow::ToggleEdge(&empty, 3, 5);
    C3DStencilShadow::ToggleEdge(&empty, 3, 5);
    EXPECT_EQ(empty.m_dwCount, 0u);
    // A full list drops what does not fit instead of writing past it.
    SShadowEdges full{store, 0, 1};
    C3DStencilShadow::ToggleEdge(&full, 1, 2);
    C3DStencilShadow::ToggleEdge(&full, 3, 4);
    EXPECT_EQ(full.m_dwCount, 1u);
}

TEST(StencilShadow, ClosedBoxLeavesTheEdgesOfItsUnlitSide)
{
    SMemoryRenderer r;
    r.m_pSharedInfos->m_light[0].fPosX = 0.0f;
    r.m_pSharedInfos->m_light[0].fPosY = 0.0f;
    r.m_pSharedInfos->m_light[0].fPosZ = -1000.0f;

    // A cube of 8 shared corners and 12 outward-wound triangles.
    C3DObject* pBox = r.m_pEngine->CreateObject(0x8002, 0);
    ASSERT_EQ(pBox->Create(1, 8, 36), RESULT_OK);
    pBox->Lock();
    for (DWORD i = 0; i < 8; ++i)
        pBox->SetVertex(i, (i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 0, 0, 0, 0, 0, 0, 0);
    const DWORD faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    DWORD k = 0;
    for (const auto& f : faces)
        for (DWORD t : {f[0], f[1], f[2], f[0], f[2], f[3]})
            pBox->SetIndex(k++, t);
    pBox->SetPart(0, 0, 8, 0, 36, 12, 1, 0, -1);
    pBox->Unlock(0);

    C3DStencilShadow* pShadow = r.m_pEngine->CreateStencilShadow(1, 0x80000000u);
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(pShadow->m_bShowConstruct, 0);
    float matrix[16];
    r.m_pMath->MatrixIdentity(matrix);
    ASSERT_EQ(pShadow->SetCaster(0, pBox, matrix, nullptr, nullptr), RESULT_OK);
    EXPECT_EQ(pShadow->m_pCasters[0].m_dwCapacity, 1600u);
    ASSERT_EQ(pShadow->Build(0), RESULT_OK);
    EXPECT_EQ(pBox->m_pMatrix, matrix);

    // The four sides touch the light (dot product 0 counts), so one z face is left: four silhouette edges,
    // two side and two cap triangles each.
    const SShadowCaster& caster = pShadow->m_pCasters[0];
    EXPECT_EQ(caster.m_dwSideCount, 4u * 2u * 3u);
    EXPECT_EQ(caster.m_dwCapCount, 4u * 2u * 3u);
    std::set<float> nearZ;
    for (DWORD e = 0; e < 4; ++e)
    {
        const float* pTriangle = caster.m_pSidePositions + 18 * e; // (pa, pb, pa')
        nearZ.insert(pTriangle[2]);
        nearZ.insert(pTriangle[5]);
        EXPECT_EQ(pTriangle[8], pTriangle[2] + 10000.0f);
    }
    EXPECT_EQ(nearZ.size(), 1u);
    // The near cap fans from the centre of the silhouette.
    EXPECT_EQ(caster.m_pCapPositions[0], 0.0f);
    EXPECT_EQ(caster.m_pCapPositions[1], 0.0f);
    EXPECT_EQ(r.m_pEngine->m_dwOutOfRange, 0u);

    EXPECT_EQ(r.m_pEngine->DestroyStencilShadow(pShadow), RESULT_OK);
    EXPECT_EQ(r.m_pEngine->DestroyObject(pBox), RESULT_OK);
}
} // namespace
