// Direct3D 8 textures and D3DX8: lock pitch, texel read-back and drawing, sizes, surface copies, filters.
#include "D3D8Fixture.h"

#include "platform/d3d8/D3DX8.h"

// Writes ARGB texels row by row with the lock's pitch.
static void FillTexture(IDirect3DTexture8* pTexture, UINT w, UINT h, D3DCOLOR (*texel)(UINT, UINT))
{
    // The helper writes level 0 only, at 4 bytes a texel, so it suits 32-bit formats and a level
    // that is not already locked. A failed ASSERT here returns from the helper alone; the test
    // that called it carries on.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
        {
            D3DCOLOR c = texel(x, y);
            // The pitch counts bytes, not texels, hence the BYTE pointer. With a pitch of 12,
            // texel (2, 1) sits at 1 * 12 + 2 * 4 = 20; with padded rows the same sum still finds
            // it.
            memcpy((BYTE*)lr.pBits + y * lr.Pitch + x * 4, &c, 4);
        }
    ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
}

// Puts x into red and y into green so that a swapped axis or a shifted row shows up: Checker(2, 1)
// is 0xFF804011. Both coordinates must stay below 4. At x = 4 the product is 0x100, which leaves
// the red byte and reads as red 0 again, and at y = 4 it spills from green into red.
static D3DCOLOR Checker(UINT x, UINT y)
{
    return 0xFF000000u | (x * 0x40u) << 16 | (y * 0x40u) << 8 | 0x11u;
}

TEST_F(D3D8DeviceTest, TextureRowsFollowTheLockPitchAndDrawTexelForTexel)
{
    IDirect3DTexture8* pTexture = nullptr;
    // Three by two is deliberately no power of two: the size must survive creation for the row and
    // edge checks below to mean anything.
    ASSERT_EQ(D3DXCreateTexture(m_pDevice, 3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Three texels of 4 bytes need at least 12 bytes. Padding is allowed, so only the lower bound
    // and whole texels are checked.
    EXPECT_GE(lr.Pitch, 12);
    EXPECT_EQ(lr.Pitch % 4, 0);
    // Kept apart because lr is reused by every later lock, and the sub-rectangle lock has to
    // report this same pitch.
    INT pitch = lr.Pitch;
    EXPECT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    pTexture->UnlockRect(0);
    // Each lock takes exactly one unlock; the refused second lock above did not add another.
    EXPECT_EQ(pTexture->UnlockRect(0), D3DERR_INVALIDCALL);
    FillTexture(pTexture, 3, 2, Checker);
    // A sub-rectangle lock points at its first texel, rows still a pitch apart.
    RECT r = {1, 1, 3, 2};
    // Right and bottom are exclusive, so {1, 1, 3, 2} covers texels (1, 1) and (2, 1), and the
    // first four bytes must be Checker(1, 1).
    ASSERT_EQ(pTexture->LockRect(0, &lr, &r, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(lr.Pitch, pitch);
    D3DCOLOR c;
    memcpy(&c, lr.pBits, 4);
    EXPECT_EQ(c, Checker(1, 1));
    pTexture->UnlockRect(0);
    // The right edge 4 lies past the width of 3. The lock is refused, not clipped, so no unlock
    // follows.
    r = {2, 0, 4, 1};
    EXPECT_EQ(pTexture->LockRect(0, &lr, &r, 0), D3DERR_INVALIDCALL);

    // Drawn 1:1 with point sampling, texel (x, y) lands on pixel (x, y), row 0 at the top.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTexture(0, pTexture);
    // SELECTARG1 passes the first colour argument through, which is the texture by default, so
    // neither the vertex colour nor lighting can alter the texel that reaches the target.
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    DrawRect(0, 0, 3, 2, 0xFFFFFFFF);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(x, y), Checker(x, y)) << x << "," << y;
    // Unbound first, so that the stage no longer refers to the texture when the test gives up its
    // reference.
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

TEST_F(D3D8DeviceTest, AnisotropicMagnificationSamplesLinearlyAndOneLevelStaysComplete)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    EXPECT_EQ(pTexture->GetLevelCount(), 1u);
    // The lambda captures nothing, so it converts to the plain function pointer that FillTexture
    // takes.
    FillTexture(pTexture, 2, 1, [](UINT x, UINT) -> D3DCOLOR { return x ? 0xFFFFFFFF : 0xFF000000; });
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTexture(0, pTexture);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Clamping keeps the outer pixels pure. With wrapping, linear filtering near the left edge
    // would mix in the white texel from the far side and pixel 1 would not be black.
    m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    // A mip filter is asked for although there is just one level. In GL a texture whose filter
    // needs levels it does not have is incomplete and samples black, which the white pixel on the
    // right would reveal.
    m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_ANISOTROPIC);
    // Two texels over 32 pixels take 16 pixels each, with their centres near 8 and 24. Pixel 16
    // lies midway and gets about half of each, while pixels 1 and 30 lie outside the centres and
    // show one texel alone.
    DrawRect(0, 0, 32, 4, 0xFFFFFFFF);
    D3DCOLOR mid = Pixel(16, 2), left = Pixel(1, 2), right = Pixel(30, 2);
    EXPECT_EQ(left, 0xFF000000u);
    EXPECT_EQ(right, 0xFFFFFFFFu);
    EXPECT_GT(mid & 0xFF, 0x40u); // a blend, neither texel alone
    EXPECT_LT(mid & 0xFF, 0xC0u);
    // With point sampling the step is sharp and falls exactly between pixels 15 and 16, which also
    // shows that the filter change takes effect on a texture already bound.
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    DrawRect(0, 0, 32, 4, 0xFFFFFFFF);
    EXPECT_TRUE(Pixel(15, 2) == 0xFF000000u && Pixel(16, 2) == 0xFFFFFFFFu);
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

TEST_F(D3D8DeviceTest, CreatedTexturesKeepTheirSizeAndFormat)
{
    struct SCase
    {
        UINT w, h, levels;
        D3DFORMAT format;
        // The level count expected back. As levels are numbered from 0, it is also the first index
        // that GetLevelDesc must refuse.
        UINT levelsOut;
    };
    // Asking for 0 levels gives the full chain: 8x4, 4x2, 2x1 and 1x1 make 4. The 800x600 and
    // 100x30 cases must come back without being rounded to powers of two.
    const SCase cases[] = {{800, 600, 1, D3DFMT_X8R8G8B8, 1},
                           {100, 30, 1, D3DFMT_A8L8, 1},
                           {8, 4, 0, D3DFMT_A8R8G8B8, 4},
                           {16, 16, 3, D3DFMT_R5G6B5, 3}};
    for (const SCase& c : cases)
    {
        IDirect3DTexture8* pTexture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(m_pDevice, c.w, c.h, c.levels, 0, c.format, D3DPOOL_MANAGED, &pTexture), D3D_OK);
        EXPECT_EQ(pTexture->GetLevelCount(), c.levelsOut);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(pTexture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.w);
        EXPECT_EQ(desc.Height, c.h);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(pTexture->GetLevelDesc(c.levelsOut, &desc), D3DERR_INVALIDCALL);
        pTexture->Release();
    }
    IDirect3DTexture8* pTexture = nullptr;
    // Nothing is substituted for a request that cannot be met: the palette format is refused
    // through D3DX, and a side of 5000 by the device, rather than changed to something near.
    EXPECT_EQ(D3DXCreateTexture(m_pDevice, 8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &pTexture), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->CreateTexture(5000, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3DERR_INVALIDCALL);
}

TEST_F(D3D8DeviceTest, LuminanceAlphaTexturesSampleGreyWithAlpha)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8L8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    D3DLOCKED_RECT lr;
    pTexture->LockRect(0, &lr, nullptr, 0);
    ((BYTE*)lr.pBits)[0] = 0x60; // luminance, then alpha
    ((BYTE*)lr.pBits)[1] = 0xFF;
    pTexture->UnlockRect(0);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTexture(0, pTexture);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    // The one luminance value is repeated in red, green and blue. A single texel covers the whole
    // rectangle, so filtering and coordinates play no part in the result.
    EXPECT_EQ(Pixel(1, 1), 0xFF606060u);
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

TEST_F(D3D8DeviceTest, LoadSurfaceFromTheRenderTargetScalesAndConverts)
{
    // Left half red, right half blue.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    D3DRECT left = {0, 0, (LONG)kWidth / 2, (LONG)kHeight};
    // This must follow the full clear, which would otherwise paint over the red half.
    m_pDevice->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_pDevice, 8, 6, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    IDirect3DSurface8* pTarget = nullptr;
    IDirect3DSurface8* pLevel = nullptr;
    ASSERT_EQ(m_pDevice->GetRenderTarget(&pTarget), D3D_OK);
    ASSERT_EQ(pTexture->GetSurfaceLevel(0, &pLevel), D3D_OK);
    // Null rectangles mean the whole of each surface, so the render target is shrunk to 8x6 and
    // its colour edge falls between columns 3 and 4.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(pLevel, nullptr, nullptr, pTarget, nullptr, nullptr,
                                         D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0),
              D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DCOLOR texels[2];
    // Texels (1, 2) and (6, 5) are read because they lie well away from that edge, where the
    // triangle filter may blend red with blue. They also come from different rows, so the pitch
    // matters.
    memcpy(&texels[0], (BYTE*)lr.pBits + 2 * lr.Pitch + 1 * 4, 4);
    memcpy(&texels[1], (BYTE*)lr.pBits + 5 * lr.Pitch + 6 * 4, 4);
    // The lock must end here, since the same level is the source of the next load.
    pTexture->UnlockRect(0);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[1], 0xFF0000FFu);
    // Into a 16-bit image surface with point filtering and a colour key.
    IDirect3DSurface8* pImage = nullptr;
    // Four columns from eight: column 0 comes from the red half and column 3 from the blue one.
    // Full blue becomes 0x001F because the lowest five bits hold blue in this format.
    ASSERT_EQ(m_pDevice->CreateImageSurface(4, 4, D3DFMT_R5G6B5, &pImage), D3D_OK);
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(pImage, nullptr, nullptr, pLevel, nullptr, nullptr, D3DX_FILTER_POINT, 0xFFFF0000),
        D3D_OK);
    ASSERT_EQ(pImage->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    WORD w[2];
    memcpy(&w[0], lr.pBits, 2);
    // Texels are 2 bytes wide here, so this is texel 3 of row 0.
    memcpy(&w[1], (BYTE*)lr.pBits + 3 * 2, 2);
    pImage->UnlockRect();
    EXPECT_EQ(w[0], 0x0000); // keyed red became transparent black
    EXPECT_EQ(w[1], 0x001F); // blue
    // CopyRects needs equal formats.
    EXPECT_EQ(m_pDevice->CopyRects(pImage, nullptr, 0, pLevel, nullptr), D3DERR_INVALIDCALL);
    pImage->Release();
    pLevel->Release();
    pTarget->Release();
    pTexture->Release();
}

TEST_F(D3D8DeviceTest, CopyRectsAndBackBufferWrites)
{
    IDirect3DSurface8* pImage = nullptr;
    ASSERT_EQ(m_pDevice->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &pImage), D3D_OK);
    D3DLOCKED_RECT lr;
    pImage->LockRect(&lr, nullptr, 0);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
        {
            D3DCOLOR c = Checker(x, y);
            memcpy((BYTE*)lr.pBits + y * lr.Pitch + x * 4, &c, 4);
        }
    pImage->UnlockRect();
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    IDirect3DSurface8* pBack = nullptr;
    m_pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBack);
    RECT r = {1, 1, 3, 3};
    POINT p = {10, 20};
    // The 2x2 block starting at (1, 1) moves to (10, 20), so source texel (2, 2) lands on pixel
    // (11, 21). Pixel (12, 20) is the first one to the right of the block and must keep the clear
    // colour.
    ASSERT_EQ(m_pDevice->CopyRects(pImage, &r, 1, pBack, &p), D3D_OK);
    EXPECT_EQ(Pixel(10, 20), Checker(1, 1));
    EXPECT_EQ(Pixel(11, 21), Checker(2, 2));
    EXPECT_EQ(Pixel(12, 20), 0xFF000000u);
    // A block two wide placed at column 63 would run over the right edge of the back buffer. The
    // whole copy is refused instead of being cut to fit.
    p = {63, 0};
    EXPECT_EQ(m_pDevice->CopyRects(pImage, &r, 1, pBack, &p), D3DERR_INVALIDCALL);
    pBack->Release();
    pImage->Release();
}

// A managed texture lets go of its CPU copy once uploaded at the end of a lock; a later lock reads the level back
// from GL, so that what a partial write leaves alone, and every level, keeps its bytes. Pitches that are no whole
// number of texels (three-byte texels) go through a packed copy.
TEST_F(D3D8DeviceTest, ManagedTexelsOutliveTheirCpuCopyThroughPartialLocks)
{
    struct SCase
    {
        D3DFORMAT format;
        UINT bpp;
    };
    // Five texels a row give 20, 10, 10 and 15 bytes, so most of these rows do not end on a 4-byte
    // boundary, and the last format has texels of three bytes.
    const SCase cases[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_A8L8, 2}, {D3DFMT_R5G6B5, 2}, {D3DFMT_R8G8B8, 3}};
    const UINT w = 5, h = 3;
    // The value varies with level, column, row and byte. Byte(0, 3, 1, 0) is 0x21 + 27 + 31 =
    // 0x5B, one off the 0x5A written over that texel later, and the largest value is 146, so
    // nothing wraps.
    auto Byte = [](UINT uLevel, UINT x, UINT y, UINT b)
    { return (BYTE)(0x21 + uLevel * 0x40 + x * 9 + y * 31 + b * 5); };
    for (const SCase& c : cases)
    {
        // Names the format in each failure message, as all the cases share the same checks.
        SCOPED_TRACE(c.format);
        IDirect3DTexture8* pTexture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(w, h, 2, 0, c.format, D3DPOOL_MANAGED, &pTexture), D3D_OK);
        D3DLOCKED_RECT lr;
        for (UINT uLevel = 0; uLevel < 2; ++uLevel)
        {
            ASSERT_EQ(pTexture->LockRect(uLevel, &lr, nullptr, 0), D3D_OK);
            // Level 1 of a 5x3 texture is 2x1, each side being halved and rounded down.
            for (UINT y = 0; y < (uLevel ? 1u : h); ++y)
                for (UINT x = 0; x < (uLevel ? 2u : w); ++x)
                    for (UINT b = 0; b < c.bpp; ++b)
                        ((BYTE*)lr.pBits)[y * lr.Pitch + x * c.bpp + b] = Byte(uLevel, x, y, b);
            ASSERT_EQ(pTexture->UnlockRect(uLevel), D3D_OK);
        }
        // Texel (3, 1) of level 0 written alone; then every byte read again.
        RECT r = {3, 1, 4, 2};
        // The lock covers one texel and pBits points straight at it, so bpp bytes are all that may
        // be written. Every other byte of the level has to survive from the earlier upload.
        ASSERT_EQ(pTexture->LockRect(0, &lr, &r, 0), D3D_OK);
        memset(lr.pBits, 0x5A, c.bpp);
        ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
        for (UINT uLevel = 0; uLevel < 2; ++uLevel)
        {
            ASSERT_EQ(pTexture->LockRect(uLevel, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            for (UINT y = 0; y < (uLevel ? 1u : h); ++y)
                for (UINT x = 0; x < (uLevel ? 2u : w); ++x)
                    for (UINT b = 0; b < c.bpp; ++b)
                        EXPECT_EQ(((BYTE*)lr.pBits)[y * lr.Pitch + x * c.bpp + b],
                                  uLevel == 0 && x == 3 && y == 1 ? 0x5A : Byte(uLevel, x, y, b))
                            << uLevel << ": " << x << "," << y << " byte " << b;
            pTexture->UnlockRect(uLevel);
        }
        pTexture->Release();
    }
}

// A managed level whose CPU copy was let go after its upload is read back from GL by whatever locks it: a copy out of
// its surface, a partial load into it (which keeps the texels it does not write), a read of an untouched level, and
// a load of the whole level (which reads nothing back and still reaches GL). Draws show what GL holds after each.
TEST_F(D3D8DeviceTest, ManagedLevelsReadBackThroughTheirSurfacesOnceUploaded)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    FillTexture(pTexture, 4, 4, Checker);
    D3DLOCKED_RECT lr;
    // Checker always has 0x11 in blue, so this colour cannot be mistaken for a texel of level 0.
    const D3DCOLOR small = 0xFF123456;
    ASSERT_EQ(pTexture->LockRect(1, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 2; ++x)
            memcpy((BYTE*)lr.pBits + y * lr.Pitch + x * 4, &small, 4);
    ASSERT_EQ(pTexture->UnlockRect(1), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    // Clears, draws level 0 one to one and compares the frame with the expected texels. The clear
    // keeps an earlier picture from passing for a new one. The texture is left unbound afterwards,
    // and the frame is fetched once and indexed by rows of kWidth.
    auto DrawnTexels = [&](D3DCOLOR (*expected)(UINT, UINT))
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_pDevice->SetTexture(0, pTexture);
        DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
        m_pDevice->SetTexture(0, nullptr);
        std::vector<D3DCOLOR> frame = Frame();
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 4; ++x)
                EXPECT_EQ(frame[y * kWidth + x], expected(x, y)) << "drawn " << x << "," << y;
    };
    DrawnTexels(Checker);

    IDirect3DSurface8* pLevel = nullptr;
    IDirect3DSurface8* pImage = nullptr;
    ASSERT_EQ(pTexture->GetSurfaceLevel(0, &pLevel), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &pImage), D3D_OK);
    // A null rectangle list with a count of 0 copies the whole surface, which works here since
    // both sides have the same size and format.
    ASSERT_EQ(m_pDevice->CopyRects(pLevel, nullptr, 0, pImage, nullptr), D3D_OK);
    ASSERT_EQ(pImage->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
        {
            D3DCOLOR c;
            memcpy(&c, (const BYTE*)lr.pBits + y * lr.Pitch + x * 4, 4);
            EXPECT_EQ(c, Checker(x, y)) << "copied " << x << "," << y;
        }
    pImage->UnlockRect();

    // Texel (2, 1) loaded alone: the others come back from GL and are drawn as before.
    static constexpr D3DCOLOR kLoaded = 0xFFABCDEF;
    ASSERT_EQ(pImage->LockRect(&lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            memcpy((BYTE*)lr.pBits + y * lr.Pitch + x * 4, &kLoaded, 4);
    pImage->UnlockRect();
    // The same rectangle serves as source and destination, so nothing is scaled. The image holds
    // kLoaded everywhere, so a load that wrote outside texel (2, 1) would show up in the drawing.
    RECT one = {2, 1, 3, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(pLevel, nullptr, &one, pImage, nullptr, &one, D3DX_FILTER_POINT, 0), D3D_OK);
    // kLoaded is static, so the lambda can use it without a capture and still converts to the
    // function pointer that DrawnTexels expects.
    DrawnTexels([](UINT x, UINT y) { return x == 2 && y == 1 ? kLoaded : Checker(x, y); });

    IDirect3DSurface8* pSmall = nullptr;
    ASSERT_EQ(pTexture->GetSurfaceLevel(1, &pSmall), D3D_OK);
    // Level 1 has not been locked since it was first filled, while level 0 has been copied, partly
    // loaded and drawn. None of that may have disturbed it.
    ASSERT_EQ(pSmall->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 2; ++x)
        {
            D3DCOLOR c;
            memcpy(&c, (const BYTE*)lr.pBits + y * lr.Pitch + x * 4, 4);
            EXPECT_EQ(c, small) << "level 1 " << x << "," << y;
        }
    pSmall->UnlockRect();
    pSmall->Release();

    // The whole level loaded: nothing of the old picture is left.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(pLevel, nullptr, nullptr, pImage, nullptr, nullptr, D3DX_FILTER_POINT, 0),
              D3D_OK);
    DrawnTexels([](UINT, UINT) { return kLoaded; });
    pImage->Release();
    pLevel->Release();
    pTexture->Release();
}
