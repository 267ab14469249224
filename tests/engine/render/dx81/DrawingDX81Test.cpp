// Pixels drawn by the Direct3D 8 renderer: screen quads, texture depths, blending, single colour, point sprites.
#include "RendererDX81Fixture.h"

#include "engine/render/dx81/ObjectDX81.h"

// Draws small meshes with a running Direct3D 8 renderer and judges them by the colours read back
// from the back buffer. Each test starts the renderer, builds a mesh and, where one is needed, a
// texture, then runs BeginFrame, Draw and Frame and probes pixels with PixelAt. Probe positions
// are in the 1024 x 768 virtual screen whatever the window's size, so a 512 x 384 window halves
// them. Pixels are read before EndFrame, and a quad gives up its texture before either is
// destroyed.
TEST_F(RendererDX81Test, TexturedScreenQuadLandsWhereTheProjectionPutsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Rows bottom-up: bottom row red, green; top row blue, white.
    const BYTE rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    C3DTexture* pTexture = MakeTexture(0x52, 2, 2, rgba);
    ASSERT_NE(pTexture, nullptr);
    // The game's single-colour path and a vertex-coloured mesh.
    const DWORD flags[2][2] = {{GAME_CREATE_FLAGS, GAME_RENDER_FLAGS}, {0x8010, GAME_RENDER_FLAGS & ~0x20000u}};
    for (const auto& f : flags)
    {
        SCOPED_TRACE(f[0]);
        // The quad is 200 x 100, so a texel covers 100 x 50 of it. The first four probes sit close
        // to texel centres, for example x = 150 is u = 0.25 and y = 125 is v = 0.25, where
        // filtering has little to mix in.
        C3DObject* pQuad = MakeScreenQuad(f[0], f[1], 100, 100, 300, 200);
        ASSERT_NE(pQuad, nullptr);
        pQuad->SetTexture(pTexture, 0);
        BeginFrame();
        pQuad->Draw();
        const std::vector<D3DCOLOR> frame = Frame();
        EXPECT_TRUE(NearPixel(PixelAt(frame, 150, 125), 0, 0, 255, 8)); // v = 0 is the picture's top row
        EXPECT_TRUE(NearPixel(PixelAt(frame, 250, 125), 255, 255, 255, 8));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 150, 175), 255, 0, 0, 8));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 250, 175), 0, 255, 0, 8));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 100.5f, 100.5f), 0, 0, 255, 40));
        // The outside probes stay off the edge itself: x = 301 is one past the right edge at 300.
        EXPECT_TRUE(NearPixel(PixelAt(frame, 99, 150), 0, 0, 0));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 301, 150), 0, 0, 0));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 200, 99), 0, 0, 0));
        EXPECT_TRUE(NearPixel(PixelAt(frame, 200, 201), 0, 0, 0));
        EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        pQuad->SetTexture(nullptr, 0);
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    }
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererDX81Test, HalfAlphaBlendsToTheMeanColourOnlyWithTheAlphaFilterFlag)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(512, 384));
    m_pInfos->m_dwClearColor = 0xFFFF0000; // red
    const BYTE rgba[4] = {0, 0, 255, 128}; // half-transparent blue
    C3DTexture* pTexture = MakeTexture(0x52, 1, 1, rgba);
    // Same texel as above; 0x12 is 0x52 without bit 0x40. Without that bit the alpha of 128 has no
    // effect and the quad hides the red entirely.
    C3DTexture* pOpaque = MakeTexture(0x12, 1, 1, rgba);
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 0, 0, 1024, 768);
    ASSERT_NE(pQuad, nullptr);
    pQuad->SetTexture(pTexture, 0);
    BeginFrame();
    pQuad->Draw();
    // Blue's weight is 128/255, about 0.502: blue becomes 255 * 0.502 = 128 and the red clear
    // colour keeps 255 * 0.498 = 127.
    EXPECT_TRUE(NearPixel(PixelAt(Frame(), 512, 384), 127, 0, 128));

    pQuad->SetTexture(pOpaque, 0);
    BeginFrame();
    pQuad->Draw();
    EXPECT_TRUE(NearPixel(PixelAt(Frame(), 512, 384), 0, 0, 255));
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    pQuad->SetTexture(nullptr, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pOpaque), RESULT_OK);
}

TEST_F(RendererDX81Test, SingleColourObjectsTintTheirTextureOfEveryDepth)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(512, 384));
    const BYTE grey16[2] = {200, 255};
    const BYTE rgb24[3] = {255, 255, 255};
    const BYTE rgba32[4] = {255, 255, 255, 255};
    const struct
    {
        BYTE byDepth;
        const BYTE* pPixels;
        // The channel value by which the texel multiplies the object's colour; the 16-bit texel is
        // a grey byte and an alpha byte, so its white is 200.
        int iWhite;
    } cases[3] = {{16, grey16, 200}, {24, rgb24, 255}, {32, rgba32, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE((int)c.byDepth);
        C3DTexture* pTexture = MakeTexture(0x52, 1, 1, c.pPixels, c.byDepth);
        ASSERT_NE(pTexture, nullptr);
        // Vertex colours say blue; the single-colour object draws with its own colour, half-bright green.
        C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 200, 200, 600, 500, 0xFF0000FF);
        ASSERT_NE(pQuad, nullptr);
        pQuad->SetColor(0xFF008000);
        pQuad->SetTexture(pTexture, 0);
        BeginFrame();
        pQuad->Draw();
        // Modulation scales green by the texel: 128 * 200 / 255 = 100 for the 16-bit case and 128
        // for the others.
        EXPECT_TRUE(NearPixel(PixelAt(Frame(), 400, 350), 0, 128 * c.iWhite / 255, 0));
        EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        pQuad->SetTexture(nullptr, 0);
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
        EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    }
}

TEST_F(RendererDX81Test, PointSpritePartDrawsItsVerticesFromTheFirstIndexPosition)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(512, 384));
    m_pInfos->m_fPointSizeMin = 0.0f;
    // Neighbours are 0.1 of clip space apart, 25.6 pixels in this 512-wide window, so points of at
    // most 6 pixels cannot reach each other's probes.
    m_pInfos->m_fPointSizeMax = 6.0f;
    C3DObject* pPoints =
        m_pEngine->CreateObject(OBJECT_CREATE_POINT_SPRITE | OBJECT_CREATE_INDEX16, OBJECT_RENDER_STATE_BLOCK);
    ASSERT_NE(pPoints, nullptr);
    ASSERT_EQ(pPoints->Create(1, 16, 16), RESULT_OK);
    pPoints->SetPointSize(1.0f);
    pPoints->SetColor(0xFFFFFFFF);
    pPoints->Lock();
    // Identity projection: clip x from -0.9 in steps of 0.1, depth 0.5.
    for (DWORD i = 0; i < 16; ++i)
        pPoints->SetVertex(i, -0.9f + 0.1f * (float)i, 0.0f, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    pPoints->FillIndices();
    // Start 8 and count 5 select index positions 8 to 12; type 5 is the point list in
    // C3DObjectDX81::PrimitiveType.
    pPoints->SetPart(0, 0, 16, 8, 5, 5, 5, 0, -1);
    ASSERT_EQ(pPoints->Unlock(1), RESULT_OK);
    BeginFrame();
    // The frame's projection is what the view made; the points are placed for an identity one.
    m_pMath->MatrixIdentity(m_pInfos->m_matProjection3D);
    m_pMath->MatrixIdentity(m_pInfos->m_matViewInverse);
    pPoints->Draw();
    const std::vector<D3DCOLOR> frame = Frame();
    for (DWORD i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        // Clip x from -1 to 1 spans 1024 virtual units: vertex 8 at -0.1 lands at 460.8 and vertex
        // 12 at 0.3 lands at 665.6.
        const float fX = (1.0f + (-0.9f + 0.1f * (float)i)) * 512.0f;
        const bool bDrawn = i >= 8 && i <= 12;
        const SPixel px = PixelAt(frame, fX, 384.0f);
        EXPECT_EQ(px.r > 128, bDrawn);
    }
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyObject(pPoints), RESULT_OK);
}
