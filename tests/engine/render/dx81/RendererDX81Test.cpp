// The Direct3D 8 renderer's device handling: creation attempts, lost devices, resets, present parameters, lights,
// fog and the gamma ramp.
#include "RendererDX81Fixture.h"

#include <cmath>
#include <vector>

#include "engine/render/dx81/3DViewDX81.h"
#include "engine/render/dx81/ObjectDX81.h"
#include "support/MustRun.h"

namespace
{

// Tests how the renderer gets, loses and resets its device, and how settings reach it. Several
// tests install a hook with D3D8SetScriptHook that sees creation, cooperative-level, present and
// reset calls and answers with a chosen result, then check the engine's return codes and data. The
// hooks capture locals by reference, so a test can change the answers between frames; TearDown
// removes a hook that is still installed. Present parameters, device summary and gamma ramp come
// from static functions and are tested without a device. SCall keeps one hooked call, so a whole
// sequence can be compared in order.
struct SCall
{
    ED3D8ScriptedCall call;
    D3DDEVTYPE type;
    DWORD dwBehavior;
    bool operator==(const SCall&) const = default;
};

} // namespace

TEST_F(RendererDX81Test, CreationWalksFourBehavioursPerDeviceTypeAndSettlesOnTheReferenceDevice)
{
    PrepareInfos(256, 192);
    std::vector<SCall> calls;
    // The hardware device is made but never usable; the reference device works.
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE type, DWORD dwBehavior) -> HRESULT
        {
            calls.push_back({call, type, dwBehavior});
            // A device that is created but reports itself lost counts as unusable, so the engine
            // goes on to the next behaviour.
            if (call == D3D8_CALL_TEST_COOPERATIVE_LEVEL && type == D3DDEVTYPE_HAL)
                return D3DERR_DEVICELOST;
            return D3D_OK;
        });
    m_hWnd = CreateTestWindow(256, 192);
    ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
    m_pEngine = new C3DEngineDX81(m_pInfos.get());
    ASSERT_EQ(m_pEngine->Load(m_hWnd), RESULT_OK);
    D3D8SetScriptHook(nullptr);

    std::vector<SCall> expected;
    // Four attempts on the hardware device, the first two with the same flags. With two calls each
    // that makes eight entries; the reference device works at once and adds two.
    for (DWORD dwBehavior : {0x40u, 0x40u, 0x80u, 0x20u})
    {
        expected.push_back({D3D8_CALL_CREATE_DEVICE, D3DDEVTYPE_HAL, dwBehavior});
        expected.push_back({D3D8_CALL_TEST_COOPERATIVE_LEVEL, D3DDEVTYPE_HAL, dwBehavior});
    }
    expected.push_back({D3D8_CALL_CREATE_DEVICE, D3DDEVTYPE_REF, 0x40});
    expected.push_back({D3D8_CALL_TEST_COOPERATIVE_LEVEL, D3DDEVTYPE_REF, 0x40});
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(m_pEngine->m_data.m_dwDeviceSummary, 0x0201u);
    EXPECT_EQ(m_pEngine->m_data.m_bReferenceDevice, 1);
    EXPECT_NE(m_pEngine->m_data.m_dwStateBlock, 0u);
    EXPECT_EQ(m_pInfos->m_dwMaxTextureWidth, m_pEngine->m_data.m_caps.MaxTextureWidth);
    EXPECT_NE(m_pInfos->m_wDesktopWidth, 0);
}

TEST_F(RendererDX81Test, LoadFailsWhenNoDeviceWorksAndWithoutAWindow)
{
    PrepareInfos(256, 192);
    m_pEngine = new C3DEngineDX81(m_pInfos.get());
    // The engine object survives a failed Load: the same one is loaded again below with a window.
    EXPECT_EQ(m_pEngine->Load(nullptr), RESULT_FAILED);
    int iAttempts = 0;
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE, DWORD) -> HRESULT
        {
            if (call != D3D8_CALL_CREATE_DEVICE)
                return D3D_OK;
            ++iAttempts;
            return D3DERR_NOTAVAILABLE;
        });
    m_hWnd = CreateTestWindow(256, 192);
    ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
    EXPECT_EQ(m_pEngine->Load(m_hWnd), RESULT_FAILED);
    // Four behaviours on the hardware device, then four on the reference device.
    EXPECT_EQ(iAttempts, 8);
    EXPECT_EQ(m_pEngine->m_data.m_pDevice, nullptr);
}

// D3DERR_DEVICELOST means that the device cannot be reset yet, in contrast to
// D3DERR_DEVICENOTRESET, so the engine gives up the frame and tests the device again at the next
// BeginFrame.
TEST_F(RendererDX81Test, DeviceLostInPresentOrBeginSkipsTheFrameWithoutAReset)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    int iResets = 0;
    HRESULT hrPresent = D3DERR_DEVICELOST, hrTest = D3D_OK;
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE, DWORD) -> HRESULT
        {
            if (call == D3D8_CALL_RESET)
                ++iResets;
            if (call == D3D8_CALL_PRESENT)
                return hrPresent;
            if (call == D3D8_CALL_TEST_COOPERATIVE_LEVEL)
                return hrTest;
            return D3D_OK;
        });
    BeginFrame();
    // The loss shows up in Present, so the frame was already drawn and EndFrame is the call that
    // reports it.
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_FAILED);
    hrPresent = D3D_OK;
    hrTest = D3DERR_DEVICELOST;
    EXPECT_EQ(m_pEngine->BeginFrame(), RESULT_FAILED);
    hrTest = D3D_OK;
    BeginFrame();
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    EXPECT_EQ(iResets, 0);
}

// Direct3D 8 refuses a Reset while state blocks exist, so the objects must let go of theirs first.
// The hook reads the handles at the moment of the reset, which proves the order and not just the
// end state.
TEST_F(RendererDX81Test, DeviceNotResetResetsWithTheVirtualSizeAndRestoresEveryObject)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(512, 384));
    C3DObject* pQuads[2] = {MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 0, 0, 100, 100),
                            MakeScreenQuad(0x8010, 0x8C29, 0, 0, 100, 100)};
    for (C3DObject* pQuad : pQuads)
        ASSERT_NE(static_cast<C3DObjectDX81*>(pQuad)->m_dwStateBlock, 0u);
    EXPECT_EQ(m_pEngine->m_data.m_presentParameters.BackBufferWidth, 512u);

    int iResets = 0;
    bool bNotReset = true;
    // These start at 1 so that the zeros checked later can only have been written by the hook.
    DWORD dwBlocksAtReset[2] = {1, 1};
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE, DWORD) -> HRESULT
        {
            if (call == D3D8_CALL_RESET)
            {
                ++iResets;
                for (int i = 0; i < 2; ++i)
                    dwBlocksAtReset[i] = static_cast<C3DObjectDX81*>(pQuads[i])->m_dwStateBlock;
            }
            // Reports not-reset once. If it kept doing so, the later BeginFrame would reset again
            // and fail too.
            if (call == D3D8_CALL_TEST_COOPERATIVE_LEVEL && bNotReset)
            {
                bNotReset = false;
                return D3DERR_DEVICENOTRESET;
            }
            return D3D_OK;
        });
    EXPECT_EQ(m_pEngine->BeginFrame(), RESULT_FAILED); // the frame of the reset is skipped
    EXPECT_EQ(iResets, 1);
    // Released before the reset, recorded again after it.
    EXPECT_EQ(dwBlocksAtReset[0], 0u);
    EXPECT_EQ(dwBlocksAtReset[1], 0u);
    for (C3DObject* pQuad : pQuads)
        EXPECT_NE(static_cast<C3DObjectDX81*>(pQuad)->m_dwStateBlock, 0u);
    EXPECT_NE(m_pEngine->m_data.m_dwStateBlock, 0u);
    // The start size was 512 x 384 from the window; the reset asks for the full virtual size. The
    // surface is measured too, so the parameters and the real buffer have to agree.
    EXPECT_EQ(m_pEngine->m_data.m_presentParameters.BackBufferWidth, 1024u);
    EXPECT_EQ(m_pEngine->m_data.m_presentParameters.BackBufferHeight, 768u);
    IDirect3DSurface8* pSurface = nullptr;
    ASSERT_EQ(Device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface), D3D_OK);
    D3DSURFACE_DESC desc{};
    pSurface->GetDesc(&desc);
    pSurface->Release();
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 768u);
    BeginFrame();
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    for (C3DObject* pQuad : pQuads)
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
}

TEST(RendererDX81PresentParameters, FollowTheModeAndTheVSyncSwitch)
{
    // In a window the bit depth has no say and the format is the desktop's; vsync shows up in the
    // swap effect. In fullscreen the depth picks the format, and vsync shows up in the interval.
    const struct
    {
        bool bFullscreen;
        BYTE byBits;
        bool bVSync;
        D3DFORMAT eFormat;
        D3DSWAPEFFECT eSwap;
        UINT uInterval;
    } cases[] = {
        {false, 32, true, D3DFMT_A8R8G8B8, D3DSWAPEFFECT_COPY_VSYNC, D3DPRESENT_INTERVAL_DEFAULT},
        {false, 16, false, D3DFMT_A8R8G8B8, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_DEFAULT},
        {true, 32, true, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE},
        {true, 16, false, D3DFMT_R5G6B5, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const auto& c : cases)
    {
        D3DPRESENT_PARAMETERS pp;
        C3DEngineDX81::FillPresentParameters(&pp, nullptr, 800, 600, c.bFullscreen, c.byBits, c.bVSync,
                                             D3DFMT_A8R8G8B8); // the desktop's format in a window
        EXPECT_EQ(pp.BackBufferFormat, c.eFormat);
        EXPECT_EQ(pp.SwapEffect, c.eSwap);
        EXPECT_EQ(pp.FullScreen_PresentationInterval, c.uInterval);
        EXPECT_EQ(pp.Windowed, c.bFullscreen ? FALSE : TRUE);
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(pp.BackBufferWidth, 800u);
    }
}

TEST(RendererDX81DeviceSummary, CountsModesAndDeviceType)
{
    EXPECT_EQ(C3DEngineDX81::DeviceSummary(0x40, false), 0x0101u);
    // 0x40 gives 1 in the low digit, and 0x10 and 0x02 together add 0x30, which makes 0x0131. The
    // high byte is 1 for a hardware device and 2 for the reference one.
    EXPECT_EQ(C3DEngineDX81::DeviceSummary(0x40 | 0x10 | 0x02, false), 0x0131u);
    EXPECT_EQ(C3DEngineDX81::DeviceSummary(0x80, false), 0x0102u);
    EXPECT_EQ(C3DEngineDX81::DeviceSummary(0x20, true), 0x0204u);
}

TEST_F(RendererDX81Test, LightsAndFogFollowTheSharedRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    SLightInfo& light = m_pInfos->m_light[0];
    light.bEnabled = 1;
    light.iType = 0;
    light.fPosX = 0.0f;
    light.fPosY = 0.0f;
    // SetLight aims the directional light from its position at the origin: (0, 0, -5000) gives the
    // unit direction (0, 0, 1), which it also writes back into the shared record.
    light.fPosZ = -5000.0f;
    light.fDiffuse = 0.5f;
    ASSERT_EQ(m_pEngine->SetLight(0), RESULT_OK);
    EXPECT_FLOAT_EQ(light.fDirZ, 1.0f);
    EXPECT_FLOAT_EQ(light.fDirX, 0.0f);
    D3DLIGHT8 got{};
    ASSERT_EQ(Device()->GetLight(0, &got), D3D_OK);
    EXPECT_EQ(got.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(got.Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(got.Diffuse.g, 0.5f);
    BOOL bEnabled = FALSE;
    Device()->GetLightEnable(0, &bEnabled);
    EXPECT_TRUE(bEnabled);
    light.iType = 1; // a point light has no direction
    ASSERT_EQ(m_pEngine->SetLight(0), RESULT_OK);
    EXPECT_FLOAT_EQ(light.fDirZ, 0.0f);

    // Fog on a device without w-fog is switched off for good.
    m_pInfos->m_fog.bEnabled = m_pInfos->m_fog.bEnabledConfigured = 1;
    // The engine's copy of the capabilities is edited to play a device without w-fog; the bit is
    // put back before the second half.
    m_pEngine->m_data.m_caps.RasterCaps &= ~D3DPRASTERCAPS_WFOG;
    EXPECT_EQ(m_pEngine->FogingInit(), RESULT_OK);
    EXPECT_EQ(m_pInfos->m_fog.bEnabled, 0);
    EXPECT_EQ(m_pInfos->m_fog.bEnabledConfigured, 0);
    // With w-fog and table fog the states are programmed.
    m_pInfos->m_fog.bEnabled = 1;
    m_pInfos->m_fog.dwColor = 0xFF123456;
    m_pInfos->m_fog.fEnd = 250.0f;
    m_pEngine->m_data.m_caps.RasterCaps |= D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGTABLE;
    EXPECT_EQ(m_pEngine->FogingInit(), RESULT_OK);
    EXPECT_EQ(m_pInfos->m_fog.bEnabled, 1);
    EXPECT_EQ(m_pInfos->m_fog.bTableFog, 1);
    DWORD dwValue = 0;
    Device()->GetRenderState(D3DRS_FOGCOLOR, &dwValue);
    EXPECT_EQ(dwValue, 0xFF123456u);
    Device()->GetRenderState(D3DRS_FOGEND, &dwValue);
    EXPECT_EQ(dwValue, FloatBits(250.0f));
}

TEST(RendererDX81Gamma, RampFollowsTheExponentOfTheSettings)
{
    D3DGAMMARAMP ramp{};
    const INT neutral[3] = {0, 0, 0};
    // The exponent is ln(sum / 255) / ln(0.5), where sum is the first argument plus the channel's
    // correction. For 128 + 0 it is about 0.994, so the ramp is nearly, but not exactly, i * 257.
    C3DViewDX81::BuildGammaRamp(128, neutral, &ramp);
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.green[255], 65535);
    for (int i = 0; i < 256; i += 15)
        EXPECT_NEAR(ramp.blue[i], i * 257, 260) << i; // close to linear
    // Red darkened (sum 64: exponent 2), green brightened (sum 191), blue neutral.
    const INT corrected[3] = {-64, 63, 0};
    C3DViewDX81::BuildGammaRamp(128, corrected, &ramp);
    const double dRed = std::log(64.0 / 255.0) / std::log(0.5);
    const double dGreen = std::log(191.0 / 255.0) / std::log(0.5);
    for (int i : {1, 64, 128, 200, 254})
    {
        EXPECT_EQ(ramp.red[i], (WORD)(65535.0 * std::pow(i / 255.0, dRed))) << i;
        EXPECT_EQ(ramp.green[i], (WORD)(65535.0 * std::pow(i / 255.0, dGreen))) << i;
    }
    // At entry 128, near the middle of the range, red's exponent of about 2 leaves a quarter of
    // full output, while green's of about 0.42 gives three quarters.
    EXPECT_LT(ramp.red[128], ramp.blue[128]);
    EXPECT_GT(ramp.green[128], ramp.blue[128]);
    // Sums with no finite exponent still give a ramp inside 0 .. 65535.
    const INT extreme[3] = {-1000, 1000, 127};
    C3DViewDX81::BuildGammaRamp(128, extreme, &ramp);
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.green[255], 65535);
}

TEST_F(RendererDX81Test, ViewLoadsGammaViewportAndRefusesTheScissor)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(256, 192));
    m_pInfos->m_iGammaCorrect[0] = -64;
    ASSERT_EQ(m_pEngine->m_pView->ApplyGamma(), RESULT_OK);
    D3DGAMMARAMP ramp{};
    Device()->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[128], static_cast<C3DViewDX81*>(m_pEngine->m_pView)->m_gammaRamp.red[128]);
    EXPECT_LT(ramp.red[128], ramp.green[128]);
    EXPECT_EQ(m_pEngine->m_pView->SetViewport(10, 20, 100, 50), RESULT_OK);
    D3DVIEWPORT8 viewport{};
    Device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Height, 50u);
    EXPECT_FLOAT_EQ(viewport.MaxZ, 1.0f);
    // Direct3D 8 has no scissor rectangle, so setting one is refused, while switching it off
    // succeeds since there is nothing to undo.
    EXPECT_EQ(m_pEngine->m_pView->SetScissor(0, 0, 10, 10), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->m_pView->DisableScissor(), RESULT_OK);
}
