// Nine-part frame over the memory back end: its mesh, its layout for the sizes of the three cases, its drawing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/hud/NinePartFrame.h"
#include "support/MemoryEngine.h"

namespace
{
// Checks a frame of nine textured quads by reading back what its calls leave in the mesh and in
// the memory engine's log. SetUp gives each test a frame already created from nine 64 by 64
// textures; a test then calls SetSize or Render, and the helpers compare the mesh's corners with
// worked numbers. Sizes are laid out around the origin, and the frame's matrix moves them when it
// is drawn. TearDown releases the frame and the textures and expects the engine to hold no live
// object.
class NinePartFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine goes into the world and the world into the shared infos before the frame is
        // built from those infos.
        m_world.m_p3DEngine = E();
        m_r.m_pSharedInfos->m_pWorld = &m_world;
        const std::vector<BYTE> pixels(64 * 64 * 4, 0xFF);
        for (C3DTexture*& p : m_apTextures)
        {
            p = E()->CreateTexture(0, 0x52);
            ASSERT_EQ(p->CreateFromPixels(64, 64, 32, pixels.data(), nullptr), RESULT_OK);
        }
        m_pFrame = new CNinePartFrame(m_r.m_pSharedInfos);
        ASSERT_EQ(m_pFrame->Create(m_apTextures), RESULT_OK);
    }
    void TearDown() override
    {
        // Release comes before delete because the next check still reads the frame. The textures
        // are the fixture's own to destroy, so a mesh or texture left over shows in the live
        // count.
        m_pFrame->Release();
        EXPECT_EQ(m_pFrame->m_pMesh, nullptr);
        delete m_pFrame;
        for (C3DTexture* p : m_apTextures)
            E()->DestroyTexture(p);
        m_world.m_p3DEngine = nullptr;
        EXPECT_EQ(E()->m_iLiveObjects, 0);
    }
    C3DEngineMemory* E() { return m_r.m_pEngine; }

    // Position and texture coordinates of one vertex.
    struct SVertex
    {
        float x, y, u, v;
    };
    SVertex Vertex(DWORD dwIndex)
    {
        vec3 p;
        vec2 uv;
        m_pFrame->m_pMesh->GetVertexPosition(&p, dwIndex);
        m_pFrame->m_pMesh->GetVertexUV(&uv, dwIndex);
        return SVertex{p.x, p.y, uv.x, uv.y};
    }
    // Top-left and bottom-right corner of a part's quad with its far texture coordinates.
    void ExpectQuad(DWORD dwPart, float x0, float y0, float x1, float y1, float u1, float v1)
    {
        // Four vertices a part in strip order: top left, top right, bottom left, bottom right.
        // Part 4 has vertices 16 to 19.
        const SVertex a = Vertex(4 * dwPart), b = Vertex(4 * dwPart + 1), c = Vertex(4 * dwPart + 2),
                      d = Vertex(4 * dwPart + 3);
        EXPECT_FLOAT_EQ(a.x, x0) << "part " << dwPart;
        EXPECT_FLOAT_EQ(a.y, y0) << "part " << dwPart;
        EXPECT_FLOAT_EQ(b.x, x1) << "part " << dwPart;
        EXPECT_FLOAT_EQ(b.y, y0) << "part " << dwPart;
        EXPECT_FLOAT_EQ(c.x, x0) << "part " << dwPart;
        EXPECT_FLOAT_EQ(c.y, y1) << "part " << dwPart;
        EXPECT_FLOAT_EQ(d.x, x1) << "part " << dwPart;
        EXPECT_FLOAT_EQ(d.y, y1) << "part " << dwPart;
        EXPECT_FLOAT_EQ(a.u, 0.0f);
        EXPECT_FLOAT_EQ(a.v, 0.0f);
        EXPECT_FLOAT_EQ(d.u, u1) << "part " << dwPart;
        EXPECT_FLOAT_EQ(d.v, v1) << "part " << dwPart;
    }
    void ExpectRect(const float* r, float x0, float y0, float x1, float y1)
    {
        EXPECT_FLOAT_EQ(r[0], x0);
        EXPECT_FLOAT_EQ(r[1], y0);
        EXPECT_FLOAT_EQ(r[2], x1);
        EXPECT_FLOAT_EQ(r[3], y1);
    }

    SMemoryRenderer m_r;
    CWorld m_world;
    C3DTexture* m_apTextures[9] = {};
    CNinePartFrame* m_pFrame = nullptr;
};

TEST_F(NinePartFrameTest, CreateMakesNineTexturedStrips)
{
    C3DObject* pMesh = m_pFrame->m_pMesh;
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->m_dwCreateFlags & 0x28010, 0x28010u);
    EXPECT_EQ(pMesh->m_dwPartCount, 9u);
    for (DWORD i = 0; i < 9; ++i)
    {
        SDrawPart part{};
        pMesh->GetPartInfo(i, &part);
        // Base vertex and first index both advance by four. Part 2 starts at 8 in each, and its
        // last index, at 11, holds 3, which leads to vertex 8 + 3 = 11.
        EXPECT_EQ(part.m_iBaseVertex, static_cast<int32_t>(4 * i));
        EXPECT_EQ(part.m_iFirstIndex, static_cast<int32_t>(4 * i));
        EXPECT_EQ(part.m_iPrimitiveType, 0);
        EXPECT_EQ(part.m_iCullMode, 1);
        EXPECT_EQ(pMesh->GetPartTexture(i, 0), m_apTextures[i]);
        EXPECT_EQ(pMesh->GetIndex(4 * i + 3), 3u); // each strip counts from its base vertex
    }
}

TEST_F(NinePartFrameTest, FrameTallerThanTwoBorders)
{
    float r[4];
    EXPECT_EQ(m_pFrame->SetSize(r, 300, 100, 32, 0xFF808080), r);
    ExpectRect(r, -150, -50, 150, 50);
    // The rectangle is half the size to each side of the origin, and the border is taken inwards
    // from it: -150 + 32 = -118 and -50 + 32 = -18.
    ExpectQuad(FRAME_UPPER_LEFT, -150, -50, -118, -18, 1, 1);
    ExpectQuad(FRAME_UPPER, -118, -50, 118, -18, 4, 1); // RU = near(236 / 64)
    ExpectQuad(FRAME_UPPER_RIGHT, 118, -50, 150, -18, 1, 1);
    ExpectQuad(FRAME_LEFT, -150, -18, -118, 18, 1, 1); // RV = near(36 / 64)
    ExpectQuad(FRAME_BODY, -118, -18, 118, 18, 4, 1);
    ExpectQuad(FRAME_RIGHT, 118, -18, 150, 18, 1, 1);
    ExpectQuad(FRAME_LOWER_LEFT, -150, 18, -118, 50, 1, 1);
    ExpectQuad(FRAME_LOWER, -118, 18, 118, 50, 4, 1);
    ExpectQuad(FRAME_LOWER_RIGHT, 118, 18, 150, 50, 1, 1);
    // Vertex 17 is the body's top right corner, 4 * 4 + 1.
    EXPECT_EQ(m_pFrame->m_pMesh->GetVertexColor(17), 0xFF808080u);
    EXPECT_FLOAT_EQ(m_pFrame->m_fWidth, 300);
}

TEST_F(NinePartFrameTest, FrameNotTallerThanTwoBordersDropsItsMiddleRow)
{
    float r[4];
    // The tall layout first fills the middle row, so the zeros checked below must come from the
    // second call.
    m_pFrame->SetSize(r, 300, 100, 32, 0xFFFFFFFF);
    m_pFrame->SetSize(r, 300, 40, 32, 0xFFFFFFFF);
    // A height of 40 is less than two borders of 32, so the frame becomes 64 high and its upper
    // and lower rows meet at y = 0.
    ExpectRect(r, -150, -32, 150, 32);
    for (DWORD v = 12; v < 24; ++v)
    {
        const SVertex x = Vertex(v);
        EXPECT_EQ(x.x, 0.0f);
        EXPECT_EQ(x.y, 0.0f);
        EXPECT_EQ(x.u, 0.0f);
        EXPECT_EQ(x.v, 0.0f);
    }
    ExpectQuad(FRAME_UPPER, -118, -32, 118, 0, 4, 1);
    ExpectQuad(FRAME_LOWER_RIGHT, 118, 0, 150, 32, 1, 1);
}

TEST_F(NinePartFrameTest, OddWidthRoundsHalvesDown)
{
    float r[4];
    m_pFrame->SetSize(r, 301, 100.6f, 31.5f, 0xFFFFFFFF);
    // The left edge -150.5 goes to -151 and the right edge 150.5 to 150, which keeps the width at
    // 301; -50.3 and 50.3 go to -50 and 50.
    ExpectRect(r, -151, -50, 150, 50);
    ExpectQuad(FRAME_UPPER_LEFT, -151, -50, -120, -19, 1, 1); // border near(31.5) = 31
}

TEST_F(NinePartFrameTest, RenderDrawsTheMeshInTheFrameColourAtItsMatrix)
{
    float r[4];
    m_pFrame->SetSize(r, 200, 200, 16, 0xFFFFFFFF);
    m_pFrame->SetColor(0x12345678);
    m_pFrame->SetAlpha(0x80);
    const vec3 v{512, 384, 0};
    m_pFrame->SetTranslation(&v);
    EXPECT_EQ(m_pFrame->Render(), RESULT_OK);
    // SetAlpha replaces just the top byte, 0x12 by 0x80, and leaves the other three bytes of
    // SetColor as they were.
    EXPECT_EQ(m_pFrame->m_pMesh->m_dwColor, 0x80345678u);
    EXPECT_EQ(m_pFrame->m_pMesh->GetMatrix(), m_pFrame->GetMatrix());
    EXPECT_EQ(E()->CountLog("Draw 9"), 1u);
    EXPECT_EQ(E()->CountLog("Submit"), 9u);
    m_pFrame->m_pMesh->ResetMatrixPointer();
}
} // namespace
