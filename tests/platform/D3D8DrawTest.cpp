// Direct3D 8 drawing on OpenGL: placement, colour order, blending, depth range, primitive and cull tables.
#include "D3D8Fixture.h"

#include <cmath>

// The fill colour has three different channel bytes, so a swap of red and blue would show up. The
// rectangle from (10, 5) to (30, 20) must cover columns 10 to 29 and rows 5 to 19: left and top
// edges belong to it, right and bottom edges do not.
TEST_F(D3D8DeviceTest, PreTransformedVerticesArePixelsAndColoursKeepTheirOrder)
{
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    PlainColorStates();
    ASSERT_EQ(DrawRect(10, 5, 30, 20, 0xFF123456), D3D_OK);
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    // One copy of the frame, taken before Present, serves all the lookups below.
    std::vector<D3DCOLOR> f = Frame();
    // Rows lie one after another from the top, so (10, 5) is entry 5 * kWidth + 10.
    auto at = [&](int x, int y) { return f[y * kWidth + x]; };
    EXPECT_EQ(at(10, 5), 0xFF123456u);  // first covered pixel: the top-left corner, rows counted downwards
    EXPECT_EQ(at(29, 19), 0xFF123456u); // last covered pixel
    // These four pixels each lie one step outside a different edge, so a shift of the rectangle by
    // a whole pixel in any direction fails at least one check.
    EXPECT_EQ(at(9, 10), 0xFF0000FFu);
    EXPECT_EQ(at(30, 10), 0xFF0000FFu);
    EXPECT_EQ(at(15, 4), 0xFF0000FFu);
    EXPECT_EQ(at(15, 20), 0xFF0000FFu);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Three clears are layered, each smaller than the last, and each sampled pixel tells which of them
// reached it. The black one must come before SetViewport, since a clear reaches no further than
// the current viewport.
TEST_F(D3D8DeviceTest, ClearHonoursTheViewportAndRectangles)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Position and size, not two corners: the viewport covers columns 8 to 23 and rows 4 to 11, so
    // (24, 12) below is the first pixel past it on both axes.
    D3DVIEWPORT8 vp = {8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(m_pDevice->SetViewport(&vp), D3D_OK);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // Here the numbers are two corners, the second one exclusive. Cut to the viewport, only
    // columns 8 and 9 of rows 4 and 5 are left to turn green.
    D3DRECT r = {0, 0, 10, 6};
    m_pDevice->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    EXPECT_EQ(Pixel(8, 4), 0xFF00FF00u);  // inside both
    EXPECT_EQ(Pixel(12, 8), 0xFFFF0000u); // viewport only
    EXPECT_EQ(Pixel(2, 2), 0xFF000000u);  // rectangle outside the viewport
    EXPECT_EQ(Pixel(24, 12), 0xFF000000u);
    // One column wider than the target. Such a viewport must be refused, not cut to fit.
    vp = {0, 0, kWidth + 1, kHeight, 0.0f, 1.0f};
    EXPECT_EQ(m_pDevice->SetViewport(&vp), D3DERR_INVALIDCALL);
}

TEST_F(D3D8DeviceTest, SourceAlphaBlendingAndOpaqueX8R8G8B8)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0 takes colour and alpha from the texture.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    struct SCase
    {
        D3DFORMAT format;
        D3DCOLOR texel;
        D3DCOLOR expected;
    };
    // With source alpha a, the result over black is the texel colour times a. For 0x80FF0000, a is
    // 128 / 255, so red becomes 255 * 128 / 255 = 128, which is 0x80.
    const SCase cases[] = {
        {D3DFMT_X8R8G8B8, 0x00FF0000, 0xFFFF0000}, // the stored alpha byte is ignored: alpha 1
        {D3DFMT_A8R8G8B8, 0x80FF0000, 0xFF800000}, // half blended over black
        {D3DFMT_A8R8G8B8, 0x00FF0000, 0xFF000000}, // fully transparent
    };
    // Each case draws an 8 pixel wide square and then moves 10 to the right, so every blend starts
    // from the untouched black of the one clear at the top.
    float x = 0;
    for (const SCase& c : cases)
    {
        IDirect3DTexture8* pTexture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &pTexture), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // The texture is a single 32-bit texel, so four bytes fill it and the pitch of the locked
        // rectangle does not matter.
        memcpy(lr.pBits, &c.texel, 4);
        ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
        m_pDevice->SetTexture(0, pTexture);
        DrawRect(x, 0, x + 8, 8, 0xFFFFFFFF);
        // The stage is emptied before the test gives up its reference, so the next case does not
        // start with this texture still bound.
        m_pDevice->SetTexture(0, nullptr);
        pTexture->Release();
        EXPECT_TRUE(NearColor(Pixel((UINT)x + 4, 4), c.expected)) << std::hex << Pixel((UINT)x + 4, 4);
        x += 10;
    }
}

TEST_F(D3D8DeviceTest, TransformedVerticesUseDirect3DClipDepth)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    PlainColorStates();
    // The quads below start bottom left, bottom right, top left, which is counter-clockwise on the
    // screen. Under Direct3D's default mode, D3DCULL_CCW, they would vanish.
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR color;
    };
    // Identity transforms: clip x and y from -1 to 1 (y up), depth from 0 to 1.
    auto quad = [&](float x1, float y1, float x2, float y2, float z, D3DCOLOR c)
    {
        SVertex v[4] = {{x1, y1, z, c}, {x2, y1, z, c}, {x1, y2, z, c}, {x2, y2, z, c}};
        m_pDevice->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        return m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SVertex));
    };
    ASSERT_EQ(quad(-1, 0, 0, 1, 0.75f, 0xFFFF0000), D3D_OK); // top-left quarter, far
    quad(-1, 0, 0, 1, 0.25f, 0xFF00FF00);                    // nearer: wins
    quad(-1, 0, 0, 1, 0.5f, 0xFF0000FF);                     // behind the green one
    // OpenGL's own clip range runs from -1 to 1 and would keep a depth of -0.25. Direct3D's starts
    // at 0, so this quad must leave its quarter black.
    quad(0, -1, 1, 0, -0.25f, 0xFFFFFFFF);                   // in front of the near plane: clipped
    quad(-1, -1, 0, 0, 0.999f, 0xFFFFFF00);                  // just inside the far plane
    EXPECT_EQ(Pixel(16, 12), 0xFF00FF00u);
    EXPECT_EQ(Pixel(48, 36), 0xFF000000u);
    EXPECT_EQ(Pixel(16, 36), 0xFFFFFF00u);
    // A viewport depth range moves the depth: 0.5 in a 0.9..1.0 range lands behind 0.9 of the full range.
    D3DVIEWPORT8 vp = {0, 0, kWidth, kHeight, 0.9f, 1.0f};
    m_pDevice->SetViewport(&vp);
    // The viewport maps depth z to MinZ + z * (MaxZ - MinZ), here 0.9 + 0 * 0.1 = 0.9. This
    // quarter of the target has not been drawn to before, so the quad is tested against the
    // cleared 1.0.
    quad(0, 0, 1, 1, 0.0f, 0xFFFF00FF);
    // Back to the full range, where a depth of 0.95 is stored unchanged.
    vp.MinZ = 0.0f;
    m_pDevice->SetViewport(&vp);
    quad(0, 0, 1, 1, 0.95f, 0xFF00FFFF); // depth 0.95 fails against 0.9
    EXPECT_EQ(Pixel(48, 12), 0xFFFF00FFu);
}

// The cull mode names the winding that is dropped, as seen on the screen with y pointing down.
// Both triangles are drawn under each mode, and one pixel near the right-angled corner of each
// tells whether it survived.
TEST_F(D3D8DeviceTest, CullModeTable)
{
    PlainColorStates();
    // Screen-clockwise and counter-clockwise triangles side by side.
    STLVertex cw[3] = {
        {2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {20, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {2, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    STLVertex ccw[3] = {
        {32, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {32, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {50, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    struct SCase
    {
        DWORD cull;
        bool bClockwiseDrawn, bCounterDrawn;
    };
    const SCase cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const SCase& c : cases)
    {
        // Without a fresh clear, a triangle drawn under the previous mode would still be there and
        // pass for drawn.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, c.cull);
        m_pDevice->SetVertexShader(kTLFvf);
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(STLVertex));
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(STLVertex));
        EXPECT_EQ(Pixel(5, 5) == 0xFFFFFFFF, c.bClockwiseDrawn) << "cull " << c.cull;
        EXPECT_EQ(Pixel(35, 5) == 0xFFFFFFFF, c.bCounterDrawn) << "cull " << c.cull;
    }
}

// One buffer holds the vertices for all primitive types, and each case picks its part by start
// vertex and primitive count. The count is of primitives: two strip triangles take four vertices,
// one list triangle takes three.
TEST_F(D3D8DeviceTest, PrimitiveTypeTableFromAVertexBuffer)
{
    PlainColorStates();
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Vertex 0 is never drawn; the rest form the shapes below.
    const STLVertex shapes[] = {
        {0, 0, 0, 1, 0, 0, 0},
        {4.5f, 4.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, // 1: a point at pixel (4, 4)
        {10, 10.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},  // 2-3: a horizontal line on row 10
        {30, 10.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        {40, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0}, // 4-7: a strip over (40..60, 30..40)
        {60, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        {40, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        {60, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0},
    };
    IDirect3DVertexBuffer8* pBuffer = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(sizeof(shapes), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &pBuffer),
              D3D_OK);
    BYTE* p = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(pBuffer->Lock(0, 0, &p, 0), D3D_OK);
    memcpy(p, shapes, sizeof(shapes));
    pBuffer->Unlock();
    m_pDevice->SetStreamSource(0, pBuffer, sizeof(STLVertex));
    m_pDevice->SetVertexShader(kTLFvf);
    struct SCase
    {
        D3DPRIMITIVETYPE type;
        UINT start, count, x, y;
    };
    // The list and fan cases draw only the triangle of vertices 4, 5 and 6, so they are sampled at
    // (42, 32), close to its corner at (40, 30). The strip adds vertex 7 and is sampled in the
    // middle of the full rectangle.
    const SCase cases[] = {{D3DPT_POINTLIST, 1, 1, 4, 4},      {D3DPT_LINELIST, 2, 1, 20, 10},
                           {D3DPT_LINESTRIP, 2, 1, 20, 10},    {D3DPT_TRIANGLESTRIP, 4, 2, 50, 35},
                           {D3DPT_TRIANGLELIST, 4, 1, 42, 32}, {D3DPT_TRIANGLEFAN, 4, 1, 42, 32}};
    for (const SCase& c : cases)
    {
        // The strip, list and fan shapes overlap, so each case needs a black target of its own.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(m_pDevice->DrawPrimitive(c.type, c.start, c.count), D3D_OK);
        EXPECT_EQ(Pixel(c.x, c.y), 0xFFFFFFFFu) << "type " << c.type;
        EXPECT_EQ(Pixel(0, 47), 0xFF000000u) << "type " << c.type;
    }
    // Reading past the buffer's end, or an unknown type, is refused.
    EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1), D3DERR_INVALIDCALL);
    // The buffer ends at vertex 7, so the list triangle above, starting at 6, would need a vertex
    // 8. The primitive types run from 1 to 6, which makes 7 the first unknown value.
    EXPECT_EQ(m_pDevice->DrawPrimitive((D3DPRIMITIVETYPE)7, 0, 1), D3DERR_INVALIDCALL);
    m_pDevice->SetStreamSource(0, nullptr, 0);
    pBuffer->Release();
}

TEST_F(D3D8DeviceTest, IndexedDrawsAddTheBaseVertexAndCheckEveryIndex)
{
    PlainColorStates();
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STLVertex v[8];
    // All eight vertices start on one point and in red. If the base vertex were not added, the
    // draw would use 0 to 3, cover no area and leave the sampled pixel black.
    for (int i = 0; i < 8; ++i)
        v[i] = {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0};
    // Vertices 4-7: a green rectangle; 0-3 are degenerate.
    v[4] = {10, 10, 0.5f, 1, 0xFF00FF00, 0, 0};
    v[5] = {30, 10, 0.5f, 1, 0xFF00FF00, 0, 0};
    v[6] = {10, 30, 0.5f, 1, 0xFF00FF00, 0, 0};
    v[7] = {30, 30, 0.5f, 1, 0xFF00FF00, 0, 0};
    IDirect3DVertexBuffer8* pVB = nullptr;
    IDirect3DIndexBuffer8* pIB = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(sizeof(v), 0, kTLFvf, D3DPOOL_SYSTEMMEM, &pVB), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(8 * 4, 0, D3DFMT_INDEX32, D3DPOOL_SYSTEMMEM, &pIB), D3D_OK);
    BYTE* p = nullptr;
    pVB->Lock(0, 0, &p, 0);
    memcpy(p, v, sizeof(v));
    pVB->Unlock();
    // The 9s around the usable indices are traps: a draw that starts at the wrong entry picks one
    // up and runs past the eight vertices.
    const DWORD indices[8] = {9, 9, 0, 1, 2, 3, 9, 9};
    pIB->Lock(0, 0, &p, 0);
    memcpy(p, indices, sizeof(indices));
    pIB->Unlock();
    D3DINDEXBUFFER_DESC desc;
    pIB->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetStreamSource(0, pVB, sizeof(STLVertex));
    // In Direct3D 8 the base vertex is set together with the index buffer, not passed to the draw
    // call.
    m_pDevice->SetIndices(pIB, 4);
    m_pDevice->SetVertexShader(kTLFvf);
    // Start index 2 and two strip triangles read entries 2 to 5, which hold 0, 1, 2, 3. Adding the
    // base of 4 gives vertices 4 to 7, the green rectangle.
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
    // Index 9 + base 4 lies past the buffer.
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // Four indices from entry 6 would also run past the end of the index buffer, which has eight
    // entries.
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 6, 2), D3DERR_INVALIDCALL);
    m_pDevice->SetStreamSource(0, nullptr, 0);
    m_pDevice->SetIndices(nullptr, 0);
    pVB->Release();
    pIB->Release();
}

// Three stage set-ups are drawn side by side on one cleared target. Stage state carries over from
// one to the next, so each block changes only what differs.
TEST_F(D3D8DeviceTest, FixedFunctionStagesTextureFactorAndMultiplyAdd)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    D3DLOCKED_RECT lr;
    pTexture->LockRect(0, &lr, nullptr, 0);
    const D3DCOLOR texel = 0xFF00FF00;
    memcpy(lr.pBits, &texel, 4);
    pTexture->UnlockRect(0);
    m_pDevice->SetTexture(0, pTexture);
    // Texture x factor.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    DrawRect(0, 0, 8, 8, 0xFFFFFFFF);
    // Green is 0xFF * 0x80 / 0xFF = 0x80. The texture has no red or blue, so the grey factor adds
    // none.
    EXPECT_TRUE(NearColor(Pixel(4, 4), 0xFF008000)) << std::hex << Pixel(4, 4);
    // Current + texture x (1 - diffuse): diffuse red 0x40 leaves red 0x40 + 0; green 0 + 0xFF.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    // D3DTOP_MULTIPLYADD computes argument 0 + argument 1 * argument 2. In stage 0 no earlier
    // stage has run, so D3DTA_CURRENT is the diffuse colour.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_CURRENT);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    DrawRect(10, 0, 18, 8, 0xFF400000);
    EXPECT_TRUE(NearColor(Pixel(14, 4), 0xFF40FF00)) << std::hex << Pixel(14, 4);
    // A stage without a texture samples white.
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    DrawRect(20, 0, 28, 8, 0xFF336699);
    EXPECT_EQ(Pixel(24, 4), 0xFF336699u);
    pTexture->Release();
}

TEST_F(D3D8DeviceTest, PointSpritesTakeTheirSizeFromTheRenderState)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PlainColorStates();
    float size = 8.0f;
    DWORD bits;
    // Render states are DWORDs, and a float state takes the float's bit pattern. A plain
    // conversion would pass the integer 8, whose bits read as a float are almost 0.
    memcpy(&bits, &size, 4);
    m_pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_POINTSIZE, bits);
    STLVertex point = {20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    m_pDevice->SetVertexShader(kTLFvf);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point)), D3D_OK);
    // A size of 8 centred on (20, 20) spans 16 to 24 on both axes, so 17 and 22 are inside and 26
    // is outside. A sprite of one pixel would miss both white samples.
    EXPECT_EQ(Pixel(17, 17), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(22, 22), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(26, 20), 0xFF000000u);
}

// The first draw only marks the stencil buffer, and the second shows colour only where a mark was
// left. The stencil must be cleared to 0 first, because the marks are counted up from there.
TEST_F(D3D8DeviceTest, StencilCountsAndMasksLaterDraws)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    PlainColorStates();
    m_pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // With no colour channel writable, the marking draw leaves the target black but still raises
    // the stencil from 0 to 1 under its rectangle.
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawRect(0, 0, 16, 16, 0xFFFFFFFF);
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    m_pDevice->SetRenderState(D3DRS_STENCILREF, 0);
    // The draw passes where the stencil differs from the reference 0. Pixel (8, 8) holds 1 and
    // turns red; (24, 24) is inside the larger rectangle too but holds 0 and stays black.
    m_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    m_pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    DrawRect(0, 0, 32, 32, 0xFFFF0000);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(Pixel(24, 24), 0xFF000000u);
}

TEST_F(D3D8DeviceTest, DirectionalLightsShineAlongTheirDirectionAndFogBlendsByDepth)
{
    struct SVertex
    {
        float x, y, z, nx, ny, nz;
    };
    // A quad facing the viewer (who looks along +z): its normal points to -z.
    const SVertex quad[4] = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    D3DMATERIAL8 material = {};
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pDevice->SetMaterial(&material);
    m_pDevice->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    // The clears in this test reset only the colour, so the repeated draws of the quad at one
    // depth must not rely on the depth buffer.
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The vertices carry no colour. Lighting, which Direct3D has on by default, produces the
    // diffuse colour that this stage passes on.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    struct SCase
    {
        float dz;
        D3DCOLOR expected;
    };
    // Lit, each channel is material * 255 plus the ambient 0x20: red 255 + 32 is capped at 255,
    // green 127.5 + 32 is about 0x9F, blue 63.75 + 32 about 0x5F. Turned round, the light meets
    // the normal at a negative cosine, which counts as 0, and only the ambient 0x20 remains.
    const SCase cases[] = {{1.0f, 0xFFFF9F5F},
                           {-1.0f, 0xFF202020}}; // into the screen: lit; towards the viewer: ambient
    for (const SCase& c : cases)
    {
        D3DLIGHT8 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, c.dz};
        ASSERT_EQ(m_pDevice->SetLight(0, &light), D3D_OK);
        m_pDevice->LightEnable(0, TRUE);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // The first three corners run clockwise on the screen, so the default culling keeps the
        // quad.
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
        EXPECT_TRUE(NearColor(Pixel(32, 24), c.expected, 3)) << std::hex << Pixel(32, 24);
    }
    // Linear table fog from 0 to 1 halves the colour towards the fog colour at depth 0.5.
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    m_pDevice->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    float start = 0.0f, end = 1.0f;
    DWORD bits;
    // Fog start and end are float states too, passed as bit patterns.
    memcpy(&bits, &start, 4);
    m_pDevice->SetRenderState(D3DRS_FOGSTART, bits);
    memcpy(&bits, &end, 4);
    m_pDevice->SetRenderState(D3DRS_FOGEND, bits);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)); // no diffuse colour: white
    // The fog factor is (end - depth) / (end - start) = (1 - 0.5) / 1 = 0.5. Half white and half
    // blue gives 0x80 for red and green, while blue is full in both and stays 0xFF.
    EXPECT_TRUE(NearColor(Pixel(32, 24), 0xFF8080FF, 3)) << std::hex << Pixel(32, 24);
}
