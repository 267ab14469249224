// The Direct3D 8 mesh objects and index stores: code tables, recorded state blocks, draws' states, vertex layout.
#include "RendererDX81Fixture.h"

#include <cstring>

#include "engine/render/dx81/ObjectDX81.h"
#include "engine/render/dx81/ObjectIndexDX81.h"

namespace
{

// Checks the Direct3D 8 mesh objects by reading device states, buffers and object fields instead
// of pixels. Device states come back through two small readers that start from 0xDEADBEEF, so a
// read that writes nothing cannot pass for an expected value. Several tests put a wrong value on
// the device first and then apply or draw the object, so that a match has to come from the
// object's code. A state block is recorded again by Unlock(1), and vertices and indices are
// reachable between Lock and Unlock.
DWORD RenderState(IDirect3DDevice8* pDevice, D3DRENDERSTATETYPE eState)
{
    DWORD dwValue = 0xDEADBEEF;
    pDevice->GetRenderState(eState, &dwValue);
    return dwValue;
}

DWORD StageState(IDirect3DDevice8* pDevice, DWORD dwStage, D3DTEXTURESTAGESTATETYPE eState)
{
    DWORD dwValue = 0xDEADBEEF;
    pDevice->GetTextureStageState(dwStage, eState, &dwValue);
    return dwValue;
}

} // namespace

TEST(ObjectDX81Tables, PrimitiveTypesAndCullModes)
{
    const D3DPRIMITIVETYPE types[6] = {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN,
                                       D3DPT_LINELIST,      D3DPT_LINESTRIP,    D3DPT_POINTLIST};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(C3DObjectDX81::PrimitiveType(i), types[i]) << i;
    // Out-of-range types differ by side: -1 gives the point list, 6 gives 0, which is no Direct3D
    // primitive type.
    EXPECT_EQ(C3DObjectDX81::PrimitiveType(-1), D3DPT_POINTLIST);
    EXPECT_EQ(C3DObjectDX81::PrimitiveType(6), (D3DPRIMITIVETYPE)0);
    const DWORD culls[4] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW, D3DCULL_CCW};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(C3DObjectDX81::CullMode(i), culls[i]) << i;
    EXPECT_EQ(C3DObjectDX81::CullMode(-1), (DWORD)D3DCULL_CCW);
}

// What the recorded block sets, per flag set and kind; the device's states are spoiled before it is applied.
TEST_F(RendererDX81Test, RenderStateBlockFollowsTheFlags)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    m_pInfos->m_fPointSizeMax = 12.0f;
    const struct
    {
        DWORD dwCreate, dwRender;
        // Expected states after the block is applied. 0xAAAA is the value the states are spoiled
        // with, so an expected 0xAAAA means the block does not touch that state; the alpha test is
        // left alone that way in three of the four cases.
        DWORD dwLighting, dwZ, dwZWrite, dwArg1, dwArg2, dwDiffuseSource, dwAlphaTest, dwPointSprite, dwShade;
    } cases[] = {
        // The game's screen meshes: single colour with a texture, material colours from the vertices.
        {GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, FALSE, FALSE, FALSE, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DMCS_COLOR1, 0xAAAA,
         FALSE, D3DSHADE_GOURAUD},
        // Single colour without a texture takes the vertex colour as the second argument.
        {0x28010, 0x20000, FALSE, FALSE, FALSE, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DMCS_COLOR2, 0xAAAA, FALSE,
         D3DSHADE_GOURAUD},
        // A lit mesh with depth and the alpha test.
        {0x8002, 0x1A802, TRUE, TRUE, TRUE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DMCS_COLOR2, TRUE, FALSE, D3DSHADE_GOURAUD},
        // Point sprites: no lighting, flat shading, sprites on.
        {0x8008, 0x02, FALSE, FALSE, FALSE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DMCS_COLOR2, 0xAAAA, TRUE, D3DSHADE_FLAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dwRender);
        // The colour 0x80123456 becomes the object's own colour and is looked for in the texture
        // factor below, whether or not the case's stage arguments use it.
        C3DObject* pObject = MakeScreenQuad(c.dwCreate, c.dwRender, 0, 0, 10, 10, 0x80123456);
        ASSERT_NE(pObject, nullptr);
        const DWORD dwBlock = static_cast<C3DObjectDX81*>(pObject)->m_dwStateBlock;
        ASSERT_NE(dwBlock, 0u);
        IDirect3DDevice8* pDevice = Device();
        // Spoil the states so that leftovers of the previous case or the device's defaults cannot
        // satisfy the checks.
        for (D3DRENDERSTATETYPE e :
             {D3DRS_LIGHTING, D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_POINTSPRITEENABLE,
              D3DRS_SHADEMODE, D3DRS_TEXTUREFACTOR, D3DRS_ALPHATESTENABLE, D3DRS_POINTSIZE})
            pDevice->SetRenderState(e, 0xAAAA);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, 0xAAAA);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, 0xAAAA);
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP, 0xAAAA);
        pObject->ApplyRenderState();
        EXPECT_EQ(RenderState(pDevice, D3DRS_LIGHTING), c.dwLighting);
        EXPECT_EQ(RenderState(pDevice, D3DRS_ZENABLE), c.dwZ);
        EXPECT_EQ(RenderState(pDevice, D3DRS_ZWRITEENABLE), c.dwZWrite);
        EXPECT_EQ(StageState(pDevice, 0, D3DTSS_COLORARG1), c.dwArg1);
        EXPECT_EQ(StageState(pDevice, 0, D3DTSS_COLORARG2), c.dwArg2);
        // Common to the four cases: stage 0 multiplies its two arguments and stage 1 ends the
        // chain.
        EXPECT_EQ(StageState(pDevice, 0, D3DTSS_COLOROP), (DWORD)D3DTOP_MODULATE);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_COLOROP), (DWORD)D3DTOP_DISABLE);
        EXPECT_EQ(RenderState(pDevice, D3DRS_DIFFUSEMATERIALSOURCE), c.dwDiffuseSource);
        EXPECT_EQ(RenderState(pDevice, D3DRS_ALPHATESTENABLE), c.dwAlphaTest);
        EXPECT_EQ(RenderState(pDevice, D3DRS_POINTSPRITEENABLE), c.dwPointSprite);
        EXPECT_EQ(RenderState(pDevice, D3DRS_SHADEMODE), c.dwShade);
        EXPECT_EQ(RenderState(pDevice, D3DRS_TEXTUREFACTOR), 0x80123456u);
        if (c.dwPointSprite)
        {
            // Render states are DWORDs, so the float 12 is compared by its bit pattern; it equals
            // the m_fPointSizeMax set at the top.
            EXPECT_EQ(RenderState(pDevice, D3DRS_POINTSIZE), FloatBits(12.0f));
        }
        EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    }
}

// A changed m_dwRenderFlags takes effect after a new Lock and Unlock(1), which records into the
// block the object already has. Losing the device objects is the other path: the block's handle
// goes to 0 and a restore makes a block again.
TEST_F(RendererDX81Test, RebuildAfterAFlagChangeRecapturesTheSameBlock)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    C3DObject* pObject = MakeScreenQuad(0x8010, 0x8C00, 0, 0, 10, 10);
    ASSERT_NE(pObject, nullptr);
    C3DObjectDX81* pDX = static_cast<C3DObjectDX81*>(pObject);
    const DWORD dwBlock = pDX->m_dwStateBlock;
    ASSERT_NE(dwBlock, 0u);
    pObject->m_dwRenderFlags = 0x0C00; // no depth test any more
    pObject->Lock();
    ASSERT_EQ(pObject->Unlock(1), RESULT_OK);
    EXPECT_EQ(pDX->m_dwStateBlock, dwBlock);
    // The device says TRUE beforehand, so the FALSE read next has to come from the recaptured
    // block.
    Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
    pObject->ApplyRenderState();
    EXPECT_EQ(RenderState(Device(), D3DRS_ZENABLE), (DWORD)FALSE);
    EXPECT_EQ(pObject->InvalidateDeviceObjects(), RESULT_OK);
    EXPECT_EQ(pDX->m_dwStateBlock, 0u);
    EXPECT_EQ(pObject->RestoreDeviceObjects(), RESULT_OK);
    EXPECT_NE(pDX->m_dwStateBlock, 0u);
    EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
}

TEST_F(RendererDX81Test, DrawsSetTheCullModeOfTheirRecordOrLeaveItAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    C3DObject* pObject = MakeScreenQuad(0x8010, 0x8C00, 0, 0, 10, 10);
    ASSERT_NE(pObject, nullptr);
    pObject->SetPartCullMode(0, 2);
    BeginFrame();
    pObject->Draw();
    EXPECT_EQ(RenderState(Device(), D3DRS_CULLMODE), (DWORD)D3DCULL_CW);
    // NONE differs from the record's CW, so reading NONE again after the draw shows that
    // DrawPartNoState did not touch the state.
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(pObject->DrawPartNoState(0), RESULT_OK);
    EXPECT_EQ(RenderState(Device(), D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
    pObject->SetPartCullMode(0, 0);
    pObject->DrawNoState();
    EXPECT_EQ(RenderState(Device(), D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
    EXPECT_EQ(pObject->BeginPartDraw(0), RESULT_OK);
    // The record now holds mode 0, NONE, so the CCW read below is not the record's; it is what
    // CullMode gives for -1, the last argument here.
    EXPECT_EQ(pObject->DrawPartRange(0, 0, 2, 0, -1), RESULT_OK);
    EXPECT_EQ(RenderState(Device(), D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
    EXPECT_EQ(RenderState(Device(), D3DRS_TEXTUREFACTOR), pObject->m_dwColor);
    pObject->EndPartDraw(0);
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
}

TEST_F(RendererDX81Test, VerticesKeepTheirValuesInTheKindsLayouts)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    const struct
    {
        DWORD dwCreate;
        BYTE byStride;
        // The FVF bits add up to the stride: 0x142 is position 12, colour 4 and one texture set 8,
        // together 24; 0x2D2 adds a normal of 12, a specular colour of 4 and a second set of 8,
        // together 48.
        DWORD dwFVF;
        // Byte offset of the diffuse colour: 12 straight after the position, 24 where a normal
        // comes between.
        int iColor;
    } kinds[4] = {{0x8010, 24, 0x142, 12}, {0x8008, 16, 0x042, 12}, {0x8004, 48, 0x2D2, 24}, {0x8002, 40, 0x1D2, 24}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.dwCreate);
        C3DObject* pObject = m_pEngine->CreateObject(k.dwCreate, 0);
        ASSERT_NE(pObject, nullptr);
        ASSERT_EQ(pObject->Create(1, 4, 4), RESULT_OK);
        C3DObjectDX81* pDX = static_cast<C3DObjectDX81*>(pObject);
        EXPECT_EQ(pDX->m_dwFVF, k.dwFVF);
        EXPECT_EQ(pDX->m_dwUsage, (DWORD)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
        BYTE byStride = 0;
        EXPECT_EQ(pObject->GetVertexData(&byStride), pDX->m_pVertexBuffer);
        EXPECT_EQ(byStride, k.byStride);
        ASSERT_EQ(pObject->Lock(), RESULT_OK);
        pObject->SetVertex(1, 1.0f, 2.0f, 3.0f, 0x80FF0000, 0.5f, 0.75f, 0.0f, 1.0f, 0.0f, 0x11223344);
        pObject->SetVertexColor(2, 0x80FF0000);
        pObject->SetVertexUV(2, 0.25f, 0.1f);
        DWORD dwRaw = 0;
        // Reads the raw bytes of vertex 2, past the getters: for the first kind at 2 * 24 + 12 =
        // 60. The pointer is good until Unlock, which clears it.
        std::memcpy(&dwRaw, pDX->m_pLockedVertices + 2 * k.byStride + k.iColor, 4);
        EXPECT_EQ(dwRaw, 0x80FF0000u); // ARGB as given
        EXPECT_EQ(pObject->GetVertexColor(1), 0x80FF0000u);
        vec3 position{};
        pObject->GetVertexPosition(&position, 1);
        EXPECT_FLOAT_EQ(position.z, 3.0f);
        vec2 uv{}, uv1{};
        pObject->GetVertexUV(&uv, 1);
        pObject->GetVertexUV1(&uv1, 1);
        // A kind without texture coordinates ignores the UV setters, and its getter gives 0.
        const bool bUV = k.dwCreate != 0x8008;
        EXPECT_FLOAT_EQ(uv.y, bUV ? 0.75f : 0.0f);
        EXPECT_FLOAT_EQ(uv1.y, k.dwCreate == 0x8004 ? 0.75f : 0.0f); // the two-set kind writes both sets
        pObject->GetVertexUV(&uv, 2);
        EXPECT_FLOAT_EQ(uv.x, bUV ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(uv.y, bUV ? 0.1f : 0.0f);
        // The two kinds with a normal and a specular colour; the others drop both values and read
        // back 0.
        const bool bLit = k.dwCreate == 0x8004 || k.dwCreate == 0x8002;
        EXPECT_EQ(pObject->GetVertexSpecular(1), bLit ? 0x11223344u : 0u);
        vec3 normal{};
        pObject->GetVertexNormal(&normal, 1);
        EXPECT_FLOAT_EQ(normal.y, bLit ? 1.0f : 0.0f);
        pObject->SetVertexColor(99, 1); // outside the object: nothing
        EXPECT_EQ(pObject->Unlock(0), RESULT_OK);
        EXPECT_EQ(pDX->m_pLockedVertices, nullptr);
        EXPECT_EQ(pObject->GetVertexColor(1), 0u); // only meaningful while locked
        EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    }
}

TEST_F(RendererDX81Test, IndexStoresUseTheirWidth)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    const struct
    {
        // 0x8000 asks for 16-bit indices and 0x10000 for 32-bit ones; the 0x10 is common to both.
        DWORD dwCreate;
        int32_t iType;
        D3DFORMAT eFormat;
        BYTE bySize;
    } cases[2] = {{0x8010, INDEX_WIDTH_16, D3DFMT_INDEX16, 2}, {0x10010, INDEX_WIDTH_32, D3DFMT_INDEX32, 4}};
    for (const auto& c : cases)
    {
        C3DObject* pObject = m_pEngine->CreateObject(c.dwCreate, 0);
        ASSERT_NE(pObject, nullptr);
        ASSERT_EQ(pObject->Create(1, 4, 6), RESULT_OK);
        C3DObjectIndexDX81* pIndex = static_cast<C3DObjectIndexDX81*>(pObject->m_pIndex);
        EXPECT_EQ(pIndex->m_iType, c.iType);
        EXPECT_EQ(pIndex->m_dwUsage, (DWORD)D3DUSAGE_DYNAMIC);
        D3DINDEXBUFFER_DESC desc{};
        ASSERT_EQ(pIndex->m_pIndexBuffer->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.eFormat);
        // Six indices take 12 bytes at 16 bits and 24 at 32.
        EXPECT_EQ(desc.Size, 6u * c.bySize);
        ASSERT_EQ(pObject->Lock(), RESULT_OK);
        BYTE bySize = 0;
        EXPECT_NE(pIndex->GetIndexData(&bySize), nullptr);
        EXPECT_EQ(bySize, c.bySize);
        pObject->SetIndex(5, 0x12345);
        // A 16-bit store keeps the low half: 0x12345 becomes 0x2345.
        EXPECT_EQ(pObject->GetIndex(5), c.bySize == 2 ? 0x2345u : 0x12345u);
        // Six indices end at 5, so 6 is out of range and gives 0xFFFFFFFF instead of a stored
        // value.
        EXPECT_EQ(pObject->GetIndex(6), 0xFFFFFFFFu);
        EXPECT_EQ(pObject->Unlock(0), RESULT_OK);
        EXPECT_EQ(pIndex->GetIndexData(&bySize), nullptr);
        EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    }
}
