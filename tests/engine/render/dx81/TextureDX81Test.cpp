// The Direct3D 8 textures, pixel shaders and stencil shadows: formats, texel read-back, per-draw states.
#include "RendererDX81Fixture.h"

#include <cstring>
#include <vector>

#include "engine/render/3DShader.h"
#include "engine/render/3DStencilShadow.h"
#include "engine/render/dx81/ShaderDX81.h"
#include "engine/render/dx81/TextureDX81.h"

namespace
{

// The start value matches none of the states the tests expect, so a query that writes nothing
// shows up as a failed comparison and not as a lucky pass.
DWORD RenderState(IDirect3DDevice8* pDevice, D3DRENDERSTATETYPE eState)
{
    DWORD dwValue = 0xDEADBEEF;
    pDevice->GetRenderState(eState, &dwValue);
    return dwValue;
}

// Same marker as in RenderState, but for the texture stage states, which Direct3D 8 keeps
// separately for each stage. Filters and address modes are stage states here too, as there are no
// sampler states yet.
DWORD StageState(IDirect3DDevice8* pDevice, DWORD dwStage, D3DTEXTURESTAGESTATETYPE eState)
{
    DWORD dwValue = 0xDEADBEEF;
    pDevice->GetTextureStageState(dwStage, eState, &dwValue);
    return dwValue;
}

// The bytes of texture row y, as many as the row has.
std::vector<BYTE> TextureRow(C3DTextureDX81* pTexture, UINT y, size_t nBytes)
{
    D3DLOCKED_RECT locked{};
    std::vector<BYTE> row(nBytes);
    EXPECT_EQ(pTexture->m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is the distance between rows in the locked surface and may exceed the bytes a row
    // uses, so the row offset is y * Pitch and not y * nBytes.
    std::memcpy(row.data(), static_cast<const BYTE*>(locked.pBits) + (size_t)y * locked.Pitch, nBytes);
    pTexture->m_pTexture->UnlockRect(0);
    return row;
}

} // namespace

TEST_F(RendererDX81Test, TextureFormatsByDepthWithTheTopRowFirst)
{
    // A fatal assertion inside a helper returns from that helper alone. The wrapper ends the test
    // as well, so nothing below runs without a device.
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    // Two-row pictures, bottom row first: the top row is the second.
    const BYTE grey8[4] = {10, 20, 30, 40};
    // Grey and alpha alternate, two bytes a pixel. The top row is 30, 3, 40, 4 and goes into A8L8
    // in that same byte order.
    const BYTE grey16[8] = {10, 1, 20, 2, 30, 3, 40, 4};
    const BYTE red24[12] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    // The picture is R, G, B, A while A8R8G8B8 lies in memory as B, G, R, A. The top row's first
    // pixel 1, 2, 3, 4 is therefore expected as 3, 2, 1, 4, and its second reads back as the
    // colour 0x08050607.
    const BYTE rgba32[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct
    {
        BYTE byDepth;
        const BYTE* pPixels;
        D3DFORMAT eFormat;
        // The bytes as they lie in the surface. Depths without an alpha of their own are widened
        // with 255: grey 30 becomes 30, 255.
        std::vector<BYTE> topRow;
        DWORD dwTexel; // GetTexelColor(0.5, 0.0): the second texel of the top row
    } cases[4] = {
        {8, grey8, D3DFMT_A8L8, {30, 255, 40, 255}, 0xFF282828},
        {16, grey16, D3DFMT_A8L8, {30, 3, 40, 4}, 0x04282828},
        {24, red24, D3DFMT_X8R8G8B8, {0, 0, 255, 255, 0, 0, 255, 255}, 0xFFFF0000},
        {32, rgba32, D3DFMT_A8R8G8B8, {3, 2, 1, 4, 7, 6, 5, 8}, 0x08050607},
    };
    for (const auto& c : cases)
    {
        // The cast makes the trace print the depth as a number; a BYTE would be streamed as a
        // character.
        SCOPED_TRACE((int)c.byDepth);
        // The alpha filter flag makes no alpha-only texture here.
        C3DTexture* pTexture = MakeTexture(0x52, 2, 2, c.pPixels, c.byDepth);
        ASSERT_NE(pTexture, nullptr);
        C3DTextureDX81* pDX = static_cast<C3DTextureDX81*>(pTexture);
        ASSERT_NE(pDX->m_pTexture, nullptr);
        // A full chain for a 2 x 2 picture would have two levels, 2 x 2 and 1 x 1, so a count of
        // one shows that these flags build no mip chain.
        EXPECT_EQ(pDX->m_pTexture->GetLevelCount(), 1u);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(pDX->m_pTexture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.eFormat);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(TextureRow(pDX, 0, c.topRow.size()), c.topRow);
        EXPECT_EQ(pTexture->GetTexelColor(0.5f, 0.0f), c.dwTexel);
        EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    }
    // A depth of 12 bits must be refused. The texture object survives the failure without a
    // picture: a texel query gives 0 and DestroyTexture still succeeds.
    C3DTexture* pTexture = m_pEngine->CreateTexture(0, 0x52);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->CreateFromPixels(2, 2, 12, grey8, u"x"), RESULT_FAILED);
    EXPECT_EQ(pTexture->GetTexelColor(0.0f, 0.0f), 0u);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererDX81Test, TexelReadBackFindsTheTexelOfTheCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    std::vector<BYTE> pixels(4 * 2 * 4);
    // Byte i holds the value i, so the colour read back tells which bytes of the picture it came
    // from.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (BYTE)i;
    C3DTexture* pTexture = MakeTexture(0x52, 4, 2, pixels.data());
    ASSERT_NE(pTexture, nullptr);
    // Texel 2 of the top row is pixel 2 of the picture's last row (bytes 24 .. 27: R, G, B, A).
    EXPECT_EQ(pTexture->GetTexelColor(0.5f, 0.0f), 0x1B18191Au);
    // Pixel 0 holds the bytes 0, 1, 2, 3 as R, G, B, A, which read as 0x03000102 in A, R, G, B
    // order.
    EXPECT_EQ(pTexture->GetTexelColor(0.0f, 0.5f), 0x03000102u); // bottom row, first pixel
    // 0.99 * 4 = 3.96 gives column 3 and 0.99 * 2 = 1.98 gives row 1 from the top, which is the
    // picture's first row: bytes 12 to 15.
    EXPECT_EQ(pTexture->GetTexelColor(0.99f, 0.99f), 0x0F0C0D0Eu);
    // 1.5 * 4 = 6 is held to column 3 and the negative v to row 0, so the expected bytes are 28 to
    // 31. Coordinates outside 0 to 1 are clamped here and do not wrap.
    EXPECT_EQ(pTexture->GetTexelColor(1.5f, -1.0f), 0x1F1C1D1Eu); // held to the last column of the top row
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererDX81Test, ApplySetsFiltersBlendingAndTheStageCombine)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    const BYTE rgba[4] = {255, 255, 255, 255};
    // Blending is expected in the rows whose filter flags contain 0x40: 0x52, 0x64 and 0x2C0 do,
    // 0x420, 0x09 and 0x300 do not. The 0x09 row draws with the same 0x0808 as the 0x64 row, so
    // the difference comes from the texture. The 0x2C0 row expects MULTIPLYADD with the inverted
    // diffuse colour and a source factor of one.
    const struct
    {
        DWORD dwFilter;
        DWORD dwRender;
        DWORD dwMin, dwMag, dwBlend, dwSrc, dwColorOp, dwArg2;
    } cases[] = {
        {0x52, GAME_RENDER_FLAGS, D3DTEXF_LINEAR, D3DTEXF_LINEAR, TRUE, D3DBLEND_SRCALPHA, D3DTOP_MODULATE,
         D3DTA_TFACTOR},
        {0x64, 0x0808, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, TRUE, D3DBLEND_SRCALPHA, D3DTOP_MODULATE, D3DTA_DIFFUSE},
        {0x420, 0x0800, D3DTEXF_LINEAR, D3DTEXF_LINEAR, FALSE, D3DBLEND_SRCALPHA, D3DTOP_MODULATE, D3DTA_DIFFUSE},
        {0x09, 0x0808, D3DTEXF_POINT, D3DTEXF_POINT, FALSE, D3DBLEND_SRCALPHA, D3DTOP_MODULATE, D3DTA_DIFFUSE},
        {0x2C0, 0x0808, D3DTEXF_LINEAR, D3DTEXF_LINEAR, TRUE, D3DBLEND_ONE, D3DTOP_MULTIPLYADD,
         D3DTA_DIFFUSE | D3DTA_COMPLEMENT},
        {0x300, 0x0800, D3DTEXF_LINEAR, D3DTEXF_LINEAR, FALSE, D3DBLEND_SRCALPHA, D3DTOP_MODULATE, D3DTA_DIFFUSE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dwFilter);
        // Wrapping is asked for U alone, so a mix-up of the two axes would show in the address
        // checks below.
        C3DTexture* pTexture = MakeTexture(c.dwFilter, 1, 1, rgba, 32, TEXTURE_WRAP_U);
        ASSERT_NE(pTexture, nullptr);
        // Applying to stage 1 also shows that the stage argument is honoured; code that wrote to
        // stage 0 regardless would fail the checks.
        pTexture->Apply(c.dwRender, 1);
        IDirect3DDevice8* pDevice = Device();
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_MINFILTER), c.dwMin);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_MAGFILTER), c.dwMag);
        // The mip filter is expected to equal the magnification filter, not the minification one.
        // The 0x64 row tells them apart: linear for min, anisotropic for mag and mip.
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_MIPFILTER), c.dwMag);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_ADDRESSU), (DWORD)D3DTADDRESS_WRAP);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_ADDRESSV), (DWORD)D3DTADDRESS_CLAMP);
        EXPECT_EQ(RenderState(pDevice, D3DRS_ALPHABLENDENABLE), c.dwBlend);
        // Alpha test is switched together with blending, so one expected value serves both states.
        EXPECT_EQ(RenderState(pDevice, D3DRS_ALPHATESTENABLE), c.dwBlend);
        EXPECT_EQ(RenderState(pDevice, D3DRS_SRCBLEND), c.dwSrc);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_COLOROP), c.dwColorOp);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_COLORARG1), (DWORD)D3DTA_TEXTURE);
        EXPECT_EQ(StageState(pDevice, 1, D3DTSS_COLORARG2), c.dwArg2);
        // GetTexture adds a reference to what it returns. It has to be released here, or the
        // Direct3D texture would outlive DestroyTexture.
        IDirect3DBaseTexture8* pBound = nullptr;
        ASSERT_EQ(pDevice->GetTexture(1, &pBound), D3D_OK);
        EXPECT_EQ(pBound, static_cast<C3DTextureDX81*>(pTexture)->m_pTexture);
        if (pBound)
            pBound->Release();
        // The device holds a reference to a bound texture, so the stage is cleared before the
        // texture is destroyed.
        pDevice->SetTexture(1, nullptr);
        EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    }
}

TEST_F(RendererDX81Test, AdditiveTextureOnASingleColourObjectFadesByBrightness)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    const BYTE rgba[4] = {255, 255, 255, 255};
    C3DTexture* pTexture = MakeTexture(0xD2, 1, 1, rgba);
    ASSERT_NE(pTexture, nullptr);
    // The factor is written straight to the device, and Apply must fold its alpha into the colour:
    // 0xFF * 0x80 / 0xFF = 0x80 in each channel, with alpha becoming 0xFF. Adding to the screen
    // with a destination factor of one then fades by brightness.
    Device()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    pTexture->Apply(GAME_RENDER_FLAGS, 0);
    EXPECT_EQ(RenderState(Device(), D3DRS_TEXTUREFACTOR), 0xFF808080u);
    EXPECT_EQ(RenderState(Device(), D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
    // Without the single-colour flag the factor stays.
    Device()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    pTexture->Apply(0x0808, 0);
    EXPECT_EQ(RenderState(Device(), D3DRS_TEXTUREFACTOR), 0x80FFFFFFu);
    Device()->SetTexture(0, nullptr);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererDX81Test, CopyFromTheRenderTargetScalesTheFrameIntoTheTexture)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    // The clear colour must be set before BeginFrame, since the cleared frame is what gets copied.
    // The texture starts black, so a copy that does nothing cannot pass.
    m_pInfos->m_dwClearColor = 0xFF00FF00;
    const BYTE rgba[16] = {};
    C3DTexture* pTexture = MakeTexture(0x52, 2, 2, rgba);
    ASSERT_NE(pTexture, nullptr);
    BeginFrame();
    ASSERT_EQ(pTexture->CopyFromRenderTarget(0, 1, 0, 0), RESULT_OK);
    // A frame of one colour stays that colour however it is scaled down to the texture. Alpha is
    // masked off, so the check makes no demand on it.
    EXPECT_EQ(pTexture->GetTexelColor(0.5f, 0.5f) & 0x00FFFFFF, 0x0000FF00u);
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererDX81Test, PixelShadersAssembleFromTextOrFail)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    C3DShader* pShader = m_pEngine->CreateShader(0);
    ASSERT_NE(pShader, nullptr);
    const char kText[] = "ps.1.1\ntex t0\nmov r0, t0\n";
    // The length passed leaves out the terminating zero of the string literal. The shader itself
    // just copies the texel of stage 0 to the output register.
    ASSERT_EQ(pShader->LoadFromAddress(kText, sizeof(kText) - 1, u"copy.psh"), RESULT_OK);
    const DWORD dwHandle = static_cast<C3DShaderDX81*>(pShader)->m_dwPixelShader;
    EXPECT_NE(dwHandle, 0u);
    pShader->Apply(nullptr, nullptr, nullptr);
    DWORD dwBound = 0;
    Device()->GetPixelShader(&dwBound);
    EXPECT_EQ(dwBound, dwHandle);
    pShader->Stop();
    // dwBound still holds the old handle at this point, so a query that writes nothing would fail
    // the comparison with 0.
    Device()->GetPixelShader(&dwBound);
    EXPECT_EQ(dwBound, 0u);
    const char kBad[] = "ps.1.1\nfrobnicate r0\n";
    EXPECT_EQ(pShader->LoadFromAddress(kBad, sizeof(kBad) - 1, u"bad.psh"), RESULT_FAILED);
    // A failed load into a shader that held a program leaves no program behind: the handle is 0
    // and not the earlier one.
    EXPECT_EQ(static_cast<C3DShaderDX81*>(pShader)->m_dwPixelShader, 0u);
    EXPECT_EQ(pShader->LoadFromFile(u"/nonexistent/x.psh"), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->DestroyShader(pShader), RESULT_OK);
}

TEST_F(RendererDX81Test, StencilShadowWithoutSidesDrawsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    C3DStencilShadow* pShadow = m_pEngine->CreateStencilShadow(1, 0x80000000);
    ASSERT_NE(pShadow, nullptr);
    // Both states get known values first, so the checks after Render compare with something this
    // test has set. The value 15 enables writing of the red, green, blue and alpha channels.
    Device()->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Device()->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    EXPECT_EQ(pShadow->Render(0), RESULT_OK);
    EXPECT_EQ(RenderState(Device(), D3DRS_STENCILENABLE), (DWORD)FALSE);
    EXPECT_EQ(RenderState(Device(), D3DRS_COLORWRITEENABLE), 15u);
    EXPECT_EQ(pShadow->Render(1), RESULT_FAILED); // no such caster
    EXPECT_EQ(m_pEngine->DestroyStencilShadow(pShadow), RESULT_OK);
}

// Front faces count into the stencil buffer and back faces count out; the marked pixels are multiplied by the
// shadow colour.
TEST_F(RendererDX81Test, StencilShadowDarkensWhatItsFrontFacesCover)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(512, 384));
    m_pInfos->m_dwClearColor = 0xFFFFFFFF;
    // The shadow colour multiplies the white frame: 255 * 0x80 / 255 = 128, the grey expected
    // under the left triangle.
    C3DStencilShadow* pShadow = m_pEngine->CreateStencilShadow(1, 0xFF808080);
    ASSERT_NE(pShadow, nullptr);
    // Clip-space triangles at depth 0.5: the left one clockwise on screen, the right one its mirror image.
    const float positions[18] = {-0.9f, -0.5f, 0.5f, -0.9f, 0.5f, 0.5f, -0.1f, 0.0f, 0.5f,
                                 0.9f,  -0.5f, 0.5f, 0.9f,  0.5f, 0.5f, 0.1f,  0.0f, 0.5f};
    SShadowCaster& caster = pShadow->m_pCasters[0];
    // The caster is filled by hand and not through SetCaster, so the volume is exactly these two
    // triangles. Capacity and side count are in vertices: 18 floats make 6.
    caster.m_pSidePositions = new float[18];
    std::memcpy(caster.m_pSidePositions, positions, sizeof(positions));
    caster.m_dwCapacity = 6;
    caster.m_dwSideCount = 6;
    BeginFrame();
    // With identity projection and view matrices the positions pass through as clip coordinates.
    // The matrices have to be in place before UseProjection3D puts them to use.
    m_pMath->MatrixIdentity(m_pInfos->m_matProjection3D);
    m_pMath->MatrixIdentity(m_pInfos->m_matViewInverse);
    m_pEngine->m_pView->UseProjection3D();
    EXPECT_EQ(pShadow->Render(0), RESULT_OK);
    const std::vector<D3DCOLOR> frame = Frame();
    // PixelAt takes coordinates on the 1024 x 768 virtual screen, whatever the window size. 0.15
    // of the width is clip x = -0.7, inside the left triangle; 0.85 is +0.7, inside the mirrored
    // one, which must stay white. The third point lies between and above both.
    EXPECT_TRUE(NearPixel(PixelAt(frame, 0.15f * 1024, 384), 128, 128, 128, 3));
    EXPECT_TRUE(NearPixel(PixelAt(frame, 0.85f * 1024, 384), 255, 255, 255));
    EXPECT_TRUE(NearPixel(PixelAt(frame, 512, 50), 255, 255, 255));
    // Render has to leave stencil testing off and depth writes on, or later draws would inherit
    // the state of the shadow pass.
    EXPECT_EQ(RenderState(Device(), D3DRS_STENCILENABLE), (DWORD)FALSE);
    EXPECT_EQ(RenderState(Device(), D3DRS_ZWRITEENABLE), (DWORD)TRUE);
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyStencilShadow(pShadow), RESULT_OK);
}
