// Direct3D 8 state: the render-state mirror, state blocks, gamma ramp, references and the scripted device.
#include "D3D8Fixture.h"

#include <SDL.h>

#include "WindowPixels.h"
#include "platform/win32/Win32.h"
#include "platform/win32/WindowRecord.h"
#include "support/MustRun.h"

TEST_F(D3D8DeviceTest, RenderStateMirrorStartsAtTheDefaultsAndAnswersWhatWasSet)
{
    struct SCase
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const SCase defaults[] = {{D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_CULLMODE, D3DCULL_CCW},
                              {D3DRS_LIGHTING, TRUE},           {D3DRS_SRCBLEND, D3DBLEND_ONE},
                              {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
                              {D3DRS_COLORWRITEENABLE, 0x0F},   {D3DRS_STENCILMASK, 0xFFFFFFFF},
                              {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}};
    for (const SCase& c : defaults)
    {
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(m_pDevice->GetRenderState(c.state, &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "state " << c.state;
    }
    DWORD v = 0;
    m_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    m_pDevice->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
    EXPECT_EQ(v, 0x80FFFFFFu);
    DWORD stage = 0;
    m_pDevice->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &stage);
    EXPECT_EQ(stage, 1u);
    m_pDevice->GetTextureStageState(1, D3DTSS_COLOROP, &stage);
    EXPECT_EQ(stage, (DWORD)D3DTOP_DISABLE);
    EXPECT_EQ(m_pDevice->SetRenderState((D3DRENDERSTATETYPE)300, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
}

TEST_F(D3D8DeviceTest, StateBlockRecordsWithoutApplyingAndReplaysWhatItRecorded)
{
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ASSERT_EQ(m_pDevice->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(m_pDevice->BeginStateBlock(), D3DERR_INVALIDCALL);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    D3DMATRIX world = {};
    world._11 = world._22 = world._33 = world._44 = 2.0f;
    m_pDevice->SetTransform(D3DTS_WORLD, &world);
    m_pDevice->LightEnable(0, TRUE);
    DWORD token = 0;
    ASSERT_EQ(m_pDevice->EndStateBlock(&token), D3D_OK);
    EXPECT_NE(token, 0u);
    DWORD v = 0;
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, (DWORD)D3DCULL_CCW); // recording left the device as it was
    D3DMATRIX m;
    m_pDevice->GetTransform(D3DTS_WORLD, &m);
    EXPECT_EQ(m._11, 1.0f);

    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ASSERT_EQ(m_pDevice->ApplyStateBlock(token), D3D_OK);
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, (DWORD)D3DCULL_NONE);
    m_pDevice->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_ADD);
    m_pDevice->GetTransform(D3DTS_WORLD, &m);
    EXPECT_EQ(m._11, 2.0f);
    BOOL enabled = FALSE;
    EXPECT_EQ(m_pDevice->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    m_pDevice->GetRenderState(D3DRS_ZWRITEENABLE, &v);
    EXPECT_EQ(v, (DWORD)FALSE); // not recorded, not touched

    // Capture takes the current values of the recorded states only.
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ASSERT_EQ(m_pDevice->CaptureStateBlock(token), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_pDevice->ApplyStateBlock(token);
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, (DWORD)D3DCULL_CW);
    m_pDevice->GetRenderState(D3DRS_ZWRITEENABLE, &v);
    EXPECT_EQ(v, (DWORD)FALSE);

    EXPECT_EQ(m_pDevice->DeleteStateBlock(token), D3D_OK);
    EXPECT_EQ(m_pDevice->ApplyStateBlock(token), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->CaptureStateBlock(token), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->DeleteStateBlock(token), D3DERR_INVALIDCALL);
}

TEST_F(D3D8DeviceTest, EmptyAndTypedStateBlocks)
{
    // An empty block (as the renderer makes one at load) applies nothing.
    DWORD empty = 0;
    m_pDevice->BeginStateBlock();
    m_pDevice->EndStateBlock(&empty);
    m_pDevice->CaptureStateBlock(empty);
    m_pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_pDevice->ApplyStateBlock(empty);
    DWORD v = 0;
    m_pDevice->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, (DWORD)TRUE);

    DWORD all = 0, pixel = 0;
    ASSERT_EQ(m_pDevice->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    m_pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->ApplyStateBlock(pixel); // blending is pixel state, fog enable is not
    m_pDevice->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, (DWORD)D3DBLEND_ONE);
    m_pDevice->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, (DWORD)FALSE);
    m_pDevice->ApplyStateBlock(all);
    m_pDevice->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, (DWORD)TRUE);
    m_pDevice->DeleteStateBlock(all);
    m_pDevice->DeleteStateBlock(pixel);
    m_pDevice->DeleteStateBlock(empty);
}

TEST_F(D3D8DeviceTest, GammaRampRoundTrips)
{
    D3DGAMMARAMP ramp;
    m_pDevice->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.green[255], 65535);
    EXPECT_EQ(ramp.blue[128], 128 * 257);
    for (int i = 0; i < 256; ++i)
    {
        ramp.red[i] = (WORD)(i * 100);
        ramp.green[i] = (WORD)(65535 - i);
        ramp.blue[i] = 7;
    }
    m_pDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    D3DGAMMARAMP back;
    m_pDevice->GetGammaRamp(&back);
    EXPECT_EQ(memcmp(&back, &ramp, sizeof(ramp)), 0);
}

TEST_F(D3D8DeviceTest, ResourcesHoldTheirDeviceAndBindingsKeepObjectsAlive)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    IDirect3DDevice8* pOwner = nullptr;
    pTexture->GetDevice(&pOwner);
    EXPECT_EQ(pOwner, m_pDevice);
    EXPECT_EQ(pOwner->Release(), 2u); // the test's reference and the texture's
    m_pDevice->SetTexture(0, pTexture);
    EXPECT_EQ(pTexture->Release(), 0u); // the binding keeps the object, not the device
    IDirect3DBaseTexture8* pBound = nullptr;
    m_pDevice->GetTexture(0, &pBound);
    EXPECT_EQ(pBound, static_cast<IDirect3DBaseTexture8*>(pTexture));
    EXPECT_EQ(pBound->Release(), 0u);
    // A bound buffer is freed with the device at tear-down.
    IDirect3DVertexBuffer8* pBuffer = nullptr;
    m_pDevice->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_SYSTEMMEM, &pBuffer);
    m_pDevice->SetStreamSource(0, pBuffer, 12);
    pBuffer->Release();
}

TEST_F(D3D8DeviceTest, ScriptedCooperativeLevelResetAndPresent)
{
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3D_OK);
    HRESULT lost = D3DERR_DEVICELOST;
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE, DWORD)
        {
            if (call == D3D8_CALL_TEST_COOPERATIVE_LEVEL || call == D3D8_CALL_PRESENT)
                return lost;
            return call == D3D8_CALL_RESET ? (HRESULT)D3DERR_INVALIDCALL : D3D_OK;
        });
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    lost = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(m_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp = Params();
    EXPECT_EQ(m_pDevice->Reset(&pp), D3DERR_INVALIDCALL);
    D3D8SetScriptHook(nullptr);
    // A real reset resizes the back buffer and restores the default states.
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
    DWORD v = 0;
    m_pDevice->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, (DWORD)TRUE);
    D3DVIEWPORT8 vp;
    m_pDevice->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    IDirect3DSurface8* pBack = nullptr;
    m_pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBack);
    D3DSURFACE_DESC desc;
    pBack->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    pBack->Release();
    pp = Params();
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
}

// Creation as a renderer walks it: four behaviours on the hardware device, then on the reference device.
TEST(D3D8Script, CreateDeviceFollowsTheScriptPerDeviceTypeAndBehaviour)
{
    HWND hWnd = D3D8CreateTestWindow(32, 32);
    if (!hWnd)
        CANNOT_RUN_TEST(NoDisplayReason());
    IDirect3D8* pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(pD3D, nullptr);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
    std::vector<std::pair<D3DDEVTYPE, DWORD>> attempts;
    D3D8SetScriptHook(
        [&](ED3D8ScriptedCall call, D3DDEVTYPE type, DWORD behavior)
        {
            if (call == D3D8_CALL_CREATE_DEVICE)
                attempts.push_back({type, behavior});
            return type == D3DDEVTYPE_HAL ? (HRESULT)D3DERR_NOTAVAILABLE : D3D_OK;
        });
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hWnd;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    const DWORD behaviors[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    IDirect3DDevice8* pDevice = nullptr;
    for (DWORD b : behaviors)
    {
        EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, b, &pp, &pDevice), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(pDevice, nullptr);
    }
    ASSERT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &pDevice),
              D3D_OK);
    ASSERT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts[1].second, (DWORD)D3DCREATE_MIXED_VERTEXPROCESSING);
    EXPECT_EQ(attempts[3].first, D3DDEVTYPE_REF);
    // A zero back-buffer size in a window takes the window's.
    EXPECT_EQ(pp.BackBufferWidth, 32u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    D3DCAPS8 caps;
    pDevice->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.StencilCaps & 0xF7u, 0xF7u);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_WFOG);
    D3D8SetScriptHook(nullptr);
    EXPECT_EQ(pDevice->Release(), 0u);
    // No window, or no vertex-processing mode, is refused.
    pp.hDeviceWindow = nullptr;
    EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &pDevice),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, 0, &pp, &pDevice), D3DERR_INVALIDCALL);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(pD3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(
        pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A8L8),
        D3D_OK);
    EXPECT_EQ(pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                      D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(pD3D->Release(), 0u);
    D3D8DestroyTestWindow(hWnd);
}

namespace
{
// Devices on windows of the Win32 layer, 40 x 30, without a depth buffer.
class D3D8LayerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LayerInitVideo())
            CANNOT_RUN_TEST(NoDisplayReason());
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"D3D8TestClass";
        RegisterClassExW(&wc);
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
    }
    void TearDown() override
    {
        if (m_pDevice)
        {
            EXPECT_EQ(m_pDevice->Release(), 0u);
        }
        if (m_pD3D)
            m_pD3D->Release();
        if (m_hWnd)
            DestroyWindow(m_hWnd);
        UnregisterClassW(u"D3D8TestClass", nullptr);
    }
    static HWND MakeWindow(DWORD dwStyle)
    {
        return CreateWindowExW(0, u"D3D8TestClass", u"d3d8", dwStyle, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    }
    static D3DPRESENT_PARAMETERS Params(HWND hWnd, D3DFORMAT eFormat)
    {
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 40;
        pp.BackBufferHeight = 30;
        pp.BackBufferFormat = eFormat;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hWnd;
        pp.Windowed = TRUE;
        return pp;
    }
    // A window of the style and a device on it.
    void Start(DWORD dwStyle, D3DFORMAT eFormat)
    {
        m_hWnd = MakeWindow(dwStyle);
        ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
        D3DPRESENT_PARAMETERS pp = Params(m_hWnd, eFormat);
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &pp, &m_pDevice),
                  D3D_OK);
    }

    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    HWND m_hWnd = nullptr;
};
} // namespace

// The device draws into a window of the Win32 layer.
TEST_F(D3D8LayerWindowTest, DeviceOnALayerWindowClearsAndPresents)
{
    Start(0, D3DFMT_R5G6B5);
    IDirect3DDevice8* pDevice = m_pDevice;
    // Without a depth buffer only the target can be cleared; a 16-bit back buffer keeps 5-6-5 colours.
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* pBack = nullptr;
    pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBack);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pBack->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    WORD w;
    memcpy(&w, (BYTE*)lr.pBits + 5 * lr.Pitch + 2 * 7, 2);
    EXPECT_EQ(w, 0x07E0);
    pBack->UnlockRect();
    pBack->Release();
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A screen-mode switch destroys the device's window and resets the device on a new one: the device moves there.
TEST_F(D3D8LayerWindowTest, ResetOnANewWindowPresentsThere)
{
    Start(WS_VISIBLE, D3DFMT_X8R8G8B8);
    DestroyWindow(m_hWnd);
    m_hWnd = MakeWindow(WS_VISIBLE);
    ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();

    // A window the layer does not know is refused and leaves the device as it was.
    D3DPRESENT_PARAMETERS pp = Params(reinterpret_cast<HWND>(&m_pD3D), D3DFMT_X8R8G8B8);
    EXPECT_EQ(m_pDevice->Reset(&pp), D3DERR_INVALIDCALL);

    pp = Params(m_hWnd, D3DFMT_X8R8G8B8);
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int rgb[3] = {};
    ASSERT_TRUE(ReadShownPixel(m_hWnd, 20, 15, rgb));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
}

// At the program's exit the window goes before the device: the device and what it made still free their GL objects
// on its context, on the window's SDL window, which stays until the device lets go of it.
TEST_F(D3D8LayerWindowTest, DeviceReleasedAfterItsWindowGoesFreesItsObjectsOnItsContext)
{
    Start(WS_VISIBLE, D3DFMT_X8R8G8B8);
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    m_hWnd = nullptr;
    // Making the context current on a freed SDL window fails in SDL (which also lets its GL driver go with its last
    // GL window) and leaves the GL calls that follow without a context.
    SDL_ClearError();
    EXPECT_EQ(pTexture->Release(), 0u);
    EXPECT_EQ(m_pDevice->Release(), 0u);
    m_pDevice = nullptr;
    EXPECT_STREQ(SDL_GetError(), "");
}

// As in Direct3D 8, a fullscreen device switches the display to its back buffer's size (shown scaled onto the
// desktop's own mode, which the display keeps) and a windowed one gives the desktop's mode back; the adapter lists
// the display's own modes and the usual sizes of games besides.
TEST_F(D3D8LayerWindowTest, AFullscreenDeviceSwitchesTheModeAndAWindowedResetGivesItBack)
{
    Start(WS_POPUP | WS_VISIBLE, D3DFMT_X8R8G8B8);
    SDL_DisplayMode desktop = {};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    bool bDesktop = false, bUsual = false;
    for (UINT i = 0, n = m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT); i < n; ++i)
    {
        D3DDISPLAYMODE mode = {};
        ASSERT_EQ(m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode), D3D_OK);
        bDesktop = bDesktop || (mode.Width == UINT(desktop.w) && mode.Height == UINT(desktop.h));
        bUsual = bUsual || (mode.Width == 1024 && mode.Height == 768);
    }
    EXPECT_TRUE(bDesktop);
    EXPECT_TRUE(bUsual);

    D3DPRESENT_PARAMETERS pp = Params(m_hWnd, D3DFMT_X8R8G8B8);
    pp.Windowed = FALSE;
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 40);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 30);
    SDL_Window* pWindow = LayerGetSDLWindow(m_hWnd);
    EXPECT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    pp = Params(m_hWnd, D3DFMT_X8R8G8B8);
    ASSERT_EQ(m_pDevice->Reset(&pp), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
    EXPECT_EQ(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN, 0u);
}
