// C3DEngineDX81: the Direct3D 8 renderer over the platform's Direct3D 8 layer.
#include "engine/render/dx81/3DEngineDX81.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/render/dx81/3DViewDX81.h"
#include "engine/render/dx81/ObjectDX81.h"
#include "engine/render/dx81/ObjectIndexDX81.h"
#include "engine/render/dx81/ShaderDX81.h"
#include "engine/render/dx81/StencilShadowDX81.h"
#include "engine/render/dx81/TextureDX81.h"
#include "platform/win32/Kernel.h"

namespace
{

// The four behaviour attempts of a device type, in order.
constexpr int BEHAVIOR_ATTEMPTS = 4;
// CheckCaps asks for all of these operations together; a device that lacks one fails.
constexpr DWORD STENCIL_CAPS_NEEDED = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                                      D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR |
                                      D3DSTENCILCAPS_DECR;

} // namespace

// The shared pointer refers to a member of this object, so other code may use it only while the
// engine lives.
C3DEngineDX81::C3DEngineDX81(SSharedInfos* pSharedInfos) : C3DEngine(pSharedInfos)
{
    std::memset(&m_data, 0, sizeof(m_data));
    m_pSharedInfos->m_pRendererData = &m_data;
}

C3DEngineDX81::~C3DEngineDX81()
{
    // The view goes before the device, and the device before the Direct3D object that made it.
    delete m_pView;
    m_pView = nullptr;
    if (m_data.m_pDevice)
        m_data.m_pDevice->Release();
    if (m_data.m_pD3D)
        m_data.m_pD3D->Release();
    // Another engine may have put its own data here since; only a pointer to this object's data is
    // cleared.
    if (m_pSharedInfos->m_pRendererData == &m_data)
        m_pSharedInfos->m_pRendererData = nullptr;
}

// Fills the whole structure from scratch, so nothing of an earlier mode survives. Load and
// SetVideoMode both use it, and both work on a copy of the result because Direct3D may write into
// what it is given.
void C3DEngineDX81::FillPresentParameters(D3DPRESENT_PARAMETERS* pParams, HWND hWnd, UINT uWidth, UINT uHeight,
                                          bool bFullscreen, BYTE byColorBits, bool bVSync, D3DFORMAT eDesktopFormat)
{
    std::memset(pParams, 0, sizeof(*pParams));
    pParams->BackBufferWidth = uWidth;
    pParams->BackBufferHeight = uHeight;
    // Fullscreen sets its own format, 32 bits or else 16. In a window Direct3D 8 does not convert
    // colours when presenting, so the back buffer follows the desktop's format.
    if (bFullscreen)
        pParams->BackBufferFormat = byColorBits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    else
        pParams->BackBufferFormat = eDesktopFormat;
    pParams->BackBufferCount = 1;
    // Direct3D 8 accepts only the default presentation interval in a window, so vertical sync is
    // asked for there through the swap effect, which in turn needs a single back buffer.
    // Fullscreen asks for it through the interval below.
    if (bFullscreen)
        pParams->SwapEffect = D3DSWAPEFFECT_DISCARD;
    else
        pParams->SwapEffect = bVSync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_DISCARD;
    pParams->hDeviceWindow = hWnd;
    pParams->Windowed = bFullscreen ? FALSE : TRUE;
    pParams->EnableAutoDepthStencil = TRUE;
    pParams->AutoDepthStencilFormat = D3DFMT_D24S8;
    pParams->Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pParams->FullScreen_RefreshRateInHz = 0;
    if (bFullscreen)
        pParams->FullScreen_PresentationInterval = bVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    else
        pParams->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

// Packs the outcome into one word: the low byte tells the vertex processing and options, the next
// one the device type. A pure hardware device on the HAL gives 0x01 | 0x10 | 0x100 = 0x111;
// software processing on the reference device gives 0x04 | 0x200 = 0x204.
DWORD C3DEngineDX81::DeviceSummary(DWORD dwBehavior, bool bReference)
{
    DWORD dwSummary = 0;
    if (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        dwSummary |= 0x01;
    if (dwBehavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        dwSummary |= 0x02;
    if (dwBehavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        dwSummary |= 0x04;
    if (dwBehavior & D3DCREATE_PUREDEVICE)
        dwSummary |= 0x10;
    if (dwBehavior & D3DCREATE_FPU_PRESERVE)
        dwSummary |= 0x20;
    return dwSummary | (bReference ? 0x0200u : 0x0100u);
}

// Tries up to eight combinations, the four behaviours on the HAL and then the same four on the
// reference device, and keeps the first device that is created and ready. m_bReferenceDevice and
// m_dwBehavior are written before each try, so after a failure they describe the last try and not
// a device.
HRESULT C3DEngineDX81::CreateDevice()
{
    for (int iType = 0; iType < 2; ++iType)
    {
        m_data.m_bReferenceDevice = iType == 1 ? 1 : 0;
        const D3DDEVTYPE eType = m_data.m_bReferenceDevice ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
        for (int iAttempt = 0; iAttempt < BEHAVIOR_ATTEMPTS; ++iAttempt)
        {
            DWORD dwBehavior = 0;
            switch (iAttempt)
            {
            case 0:
                dwBehavior = m_data.m_dwDefaultBehavior;
                break;
            case 1:
                dwBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
                if (m_data.m_bPreserveFpu)
                    dwBehavior |= D3DCREATE_FPU_PRESERVE;
                if (m_data.m_bPureDevice)
                    dwBehavior |= D3DCREATE_PUREDEVICE;
                break;
            case 2:
                dwBehavior = D3DCREATE_MIXED_VERTEXPROCESSING;
                break;
            default:
                dwBehavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                break;
            }
            m_data.m_dwBehavior = dwBehavior;
            // The parameters are handed over fresh each time: a failed attempt may have changed them.
            D3DPRESENT_PARAMETERS params = m_data.m_presentParameters;
            IDirect3DDevice8* pDevice = nullptr;
            if (FAILED(m_data.m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, eType, m_data.m_hWnd, dwBehavior, &params,
                                                   &pDevice)) ||
                !pDevice)
                continue;
            // A device can be created and still not be usable. It is released before the next try,
            // or it would be left without an owner.
            if (FAILED(pDevice->TestCooperativeLevel()))
            {
                pDevice->Release();
                continue;
            }
            // Only the successful try stores its parameters, with whatever Direct3D adjusted in
            // them.
            m_data.m_presentParameters = params;
            m_data.m_pDevice = pDevice;
            m_data.m_dwDeviceSummary = DeviceSummary(dwBehavior, m_data.m_bReferenceDevice != 0);
            return RESULT_OK;
        }
    }
    return RESULT_FAILED;
}

// Needs a device. A token of 0 means that there is no block, so an old block is deleted and its
// token cleared before a new one is made.
void C3DEngineDX81::NewStateBlock()
{
    IDirect3DDevice8* pDevice = m_data.m_pDevice;
    if (m_data.m_dwStateBlock)
    {
        pDevice->DeleteStateBlock(m_data.m_dwStateBlock);
        m_data.m_dwStateBlock = 0;
    }
    pDevice->BeginStateBlock();
    pDevice->EndStateBlock(&m_data.m_dwStateBlock);
    pDevice->CaptureStateBlock(m_data.m_dwStateBlock);
}

// Compares the size only: the adapter lists a size once for each format and refresh rate, and one
// match of any of them is enough.
bool C3DEngineDX81::OffersMode(UINT uWidth, UINT uHeight)
{
    const UINT uCount = m_data.m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    for (UINT i = 0; i < uCount; ++i)
    {
        D3DDISPLAYMODE mode;
        if (SUCCEEDED(m_data.m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode)) && mode.Width == uWidth &&
            mode.Height == uHeight)
            return true;
    }
    return false;
}

// Sets up the renderer in dependent steps: Direct3D object, desktop mode, device, capabilities,
// state block, view, and last the base class. A failed step returns at once and leaves the earlier
// ones in place for Unload or the destructor to release. The object may be loaded again without an
// Unload.
HRESULT C3DEngineDX81::Load(HWND hWnd)
{
    SSharedInfos* pInfos = m_pSharedInfos;
    if (!hWnd)
        return RESULT_FAILED;
    m_data.m_hWnd = hWnd;
    if (!m_data.m_pD3D)
        m_data.m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!m_data.m_pD3D)
        return RESULT_FAILED;
    if (FAILED(m_data.m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_data.m_displayMode)))
        return RESULT_FAILED;
    // The cast to WORD fits the shared fields; the full mode stays in m_displayMode, whose format
    // the windowed back buffer takes.
    pInfos->m_wDesktopWidth = (WORD)m_data.m_displayMode.Width;
    pInfos->m_wDesktopHeight = (WORD)m_data.m_displayMode.Height;

    // With both options at zero, CreateDevice adds neither the FPU nor the pure-device flag to its
    // second attempt.
    m_data.m_bPreserveFpu = 0;
    m_data.m_bPureDevice = 0;
    m_data.m_bReferenceDevice = 0;
    m_data.m_dwDefaultBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;

    // A display without the fullscreen mode gets a window, as the OpenGL renderer does: the shared flag tells the
    // window layer and the options page which mode the game is in.
    if (pInfos->m_bFullscreen && !OffersMode(pInfos->m_wRealWidth, pInfos->m_wRealHeight))
        pInfos->m_bFullscreen = 0;
    FillPresentParameters(&m_data.m_presentParameters, hWnd, pInfos->m_wRealWidth, pInfos->m_wRealHeight,
                          pInfos->m_bFullscreen != 0, pInfos->m_byColorDepth, pInfos->m_bVSync != 0,
                          m_data.m_displayMode.Format);

    if (m_data.m_pDevice)
    {
        // A second load replaces the device instead of leaking it.
        m_data.m_pDevice->Release();
        m_data.m_pDevice = nullptr;
    }
    if (CreateDevice() < 0)
    {
        WriteLog(pInfos->m_szLogPath, 0,
                 u"# No compatible device found.\nYour video card is not installed correctly.\nOr your video card "
                 u"is too old.\nThe application must exit now.\n");
        return RESULT_FAILED;
    }
    // FogingInit and CheckCaps work from this copy and do not ask the device again.
    if (FAILED(m_data.m_pDevice->GetDeviceCaps(&m_data.m_caps)))
        return RESULT_FAILED;

    // A token left from an earlier load belonged to the device released above. It is dropped
    // without a delete, as NewStateBlock would otherwise delete it on the new device.
    m_data.m_dwStateBlock = 0;
    NewStateBlock();

    delete m_pView;
    m_pView = new (std::nothrow) C3DViewDX81(pInfos);
    if (!m_pView || m_pView->Load() < 0)
        return RESULT_FAILED;

    pInfos->m_dwMaxTextureWidth = m_data.m_caps.MaxTextureWidth;
    pInfos->m_dwMaxTextureHeight = m_data.m_caps.MaxTextureHeight;

    // The base class loads last, when device, view and texture limits are already in place.
    return C3DEngine::Load(hWnd);
}

// Takes things down in the reverse direction of Load: view, state block, listed objects, then the
// Direct3D interfaces. Each pointer and the token are cleared, so a second call or the destructor
// finds nothing to release twice.
HRESULT C3DEngineDX81::Unload()
{
    if (m_pView)
    {
        m_pView->Unload();
        delete m_pView;
        m_pView = nullptr;
    }
    if (m_data.m_pDevice && m_data.m_dwStateBlock)
        m_data.m_pDevice->DeleteStateBlock(m_data.m_dwStateBlock);
    m_data.m_dwStateBlock = 0;
    // The listed objects go while the device is still there: they release their buffers and state blocks on it.
    HRESULT hr = C3DEngine::Unload();
    // The device holds its own reference to the Direct3D object, which therefore outlives this
    // release until the device itself goes.
    if (m_data.m_pD3D)
    {
        m_data.m_pD3D->Release();
        m_data.m_pD3D = nullptr;
    }
    if (m_data.m_pDevice)
    {
        // Release returns the references that remain. Anything but 0 means that some resource or
        // caller still holds the device: a result of 3 is logged as "3 lost".
        const ULONG ulLeft = m_data.m_pDevice->Release();
        if (ulLeft != 0)
            WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# C3DEngineDX81 detected memory leaks in DX81! (%u lost)\n",
                     (unsigned)ulLeft);
        m_data.m_pDevice = nullptr;
    }
    return hr;
}

// Resets the existing device to a new mode instead of making another one. Direct3D 8 refuses a
// reset while resources in the default pool or state blocks exist, so RestoreVideoMode has to come
// first, as in HandleDeviceLost. Without a window or a device there is nothing to reset, and the
// call succeeds after storing the handle.
HRESULT C3DEngineDX81::SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                                    bool bRestoreObjects)
{
    m_data.m_hWnd = hWnd;
    if (!hWnd || !m_data.m_pDevice)
        return RESULT_OK;
    IDirect3DDevice8* pDevice = m_data.m_pDevice;
    if (bFullscreen && !OffersMode(wWidth, wHeight))
        bFullscreen = false; // go on in a window
    FillPresentParameters(&m_data.m_presentParameters, hWnd, wWidth, wHeight, bFullscreen, byColorBits,
                          m_pSharedInfos->m_bVSync != 0, m_data.m_displayMode.Format);
    D3DPRESENT_PARAMETERS params = m_data.m_presentParameters;
    if (FAILED(pDevice->Reset(&params)))
    {
        // A lost device cannot be reset until it reports D3DERR_DEVICENOTRESET. It is polled up to
        // ten times, 100 ms apart, so for about a second; the second Reset is then tried whatever
        // the last answer was.
        for (int i = 0; i < 10; ++i)
        {
            if (pDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET)
                break;
            Sleep(100);
        }
        // The failed Reset may have changed the copy, so it is filled again from the stored
        // parameters.
        params = m_data.m_presentParameters;
        if (FAILED(pDevice->Reset(&params)))
            return RESULT_FAILED;
    }
    m_data.m_presentParameters = params;
    if (C3DEngine::SetVideoMode(hWnd, wWidth, wHeight, bFullscreen, byColorBits, bRestoreObjects) < 0)
        return RESULT_FAILED;
    // Comes after the base class has set the mode; RestoreVideoMode deleted the former block
    // before the reset.
    NewStateBlock();
    return RESULT_OK;
}

// The counterpart to call before SetVideoMode. The state block goes even when the base class
// reports a failure, because a block that stayed would make the coming Reset fail; the base
// class's result is still the one returned.
HRESULT C3DEngineDX81::RestoreVideoMode(bool bReleaseObjects)
{
    HRESULT hr = C3DEngine::RestoreVideoMode(bReleaseObjects);
    if (m_data.m_pDevice && m_data.m_dwStateBlock)
        m_data.m_pDevice->DeleteStateBlock(m_data.m_dwStateBlock);
    m_data.m_dwStateBlock = 0;
    return hr;
}

// Takes the code from TestCooperativeLevel or Present. A lost device can't be reset yet, so the
// call only sleeps 100 ms, which also keeps the frame loop from spinning, and a later frame tests
// again. Once the device can be reset, objects are released, the mode is set and the objects are
// restored. Any other code is a failure.
HRESULT C3DEngineDX81::HandleDeviceLost(HRESULT hrCode)
{
    if (hrCode == D3DERR_DEVICELOST)
    {
        Sleep(100);
        return RESULT_OK;
    }
    if (hrCode == D3DERR_DEVICENOTRESET)
    {
        SSharedInfos* p = m_pSharedInfos;
        RestoreVideoMode(true);
        return SetVideoMode(m_data.m_hWnd, p->m_wVirtualWidth, p->m_wVirtualHeight, p->m_bFullscreen != 0,
                            p->m_byColorDepth, true);
    }
    return RESULT_FAILED;
}

// Copies one of the two shared lights, index 0 or 1, to the device. A light that is off skips the
// copying and is only disabled.
HRESULT C3DEngineDX81::SetLight(DWORD dwLight)
{
    if (dwLight > 1 || !m_data.m_pDevice)
        return RESULT_FAILED;
    // A reference, not a copy: the direction worked out below is written back to the shared light.
    SLightInfo& light = m_pSharedInfos->m_light[dwLight];
    if (light.bEnabled)
    {
        D3DLIGHT8& d3dLight = m_data.m_lights[dwLight];
        std::memset(&d3dLight, 0, sizeof(d3dLight));
        d3dLight.Type = light.iType != 0 ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
        // The light has one strength per component, used for red, green and blue alike, so it is
        // always a shade of grey.
        d3dLight.Diffuse = {light.fDiffuse, light.fDiffuse, light.fDiffuse, 0.0f};
        d3dLight.Specular = {light.fSpecular, light.fSpecular, light.fSpecular, 0.0f};
        d3dLight.Ambient = {light.fAmbient, light.fAmbient, light.fAmbient, 0.0f};
        d3dLight.Position.x = light.fPosX;
        d3dLight.Position.y = light.fPosY;
        d3dLight.Position.z = light.fPosZ;
        if (light.iType != 0)
            light.fDirX = light.fDirY = light.fDirZ = 0.0f;
        else
        {
            // A directional light shines from its position towards the origin: a position of (0,
            // 10, 0) gives the direction (0, -1, 0). A point light has no direction and gets
            // zeros.
            const vec3 negated{-light.fPosX, -light.fPosY, -light.fPosZ};
            vec3 dir{};
            m_pSharedInfos->m_pMath->Vec3Normalize(&dir, &negated);
            light.fDirX = dir.x;
            light.fDirY = dir.y;
            light.fDirZ = dir.z;
        }
        d3dLight.Direction.x = light.fDirX;
        d3dLight.Direction.y = light.fDirY;
        d3dLight.Direction.z = light.fDirZ;
        // The square root of the largest float, about 1.8e19, is the greatest range Direct3D 8
        // accepts, so distance cuts nothing off.
        d3dLight.Range = std::sqrt(3.402823466e38f);
        d3dLight.Falloff = 0.0f;
        // Direct3D divides by a0 + a1 * d + a2 * d * d. With 1, 0 and 0 that is 1 at every
        // distance, so a point light does not fade.
        d3dLight.Attenuation0 = 1.0f;
        d3dLight.Attenuation1 = 0.0f;
        d3dLight.Attenuation2 = 0.0f;
        m_data.m_pDevice->SetLight(dwLight, &d3dLight);
    }
    m_data.m_pDevice->LightEnable(dwLight, light.bEnabled ? TRUE : FALSE);
    return RESULT_OK;
}

// Sets no device state; success lets the caller go on.
HRESULT C3DEngineDX81::PointSpriteInit()
{
    return RESULT_OK;
}

// Reads the fog abilities from the capabilities and sets the fog states, or switches fog off.
// BeginFrame runs it for each frame, since a reset returns render states to their defaults.
HRESULT C3DEngineDX81::FogingInit()
{
    SFogInfo& fog = m_pSharedInfos->m_fog;
    const DWORD dwRaster = m_data.m_caps.RasterCaps;
    m_data.m_bTableFog =
        (dwRaster & D3DPRASTERCAPS_FOGTABLE) && (dwRaster & (D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_WFOG)) ? 1 : 0;
    m_data.m_bVertexFog = (dwRaster & D3DPRASTERCAPS_FOGVERTEX) ? 1 : 0;
    m_data.m_bWFog = (dwRaster & D3DPRASTERCAPS_WFOG) ? 1 : 0;
    m_data.m_bZFog = (dwRaster & D3DPRASTERCAPS_ZFOG) ? 1 : 0;
    IDirect3DDevice8* pDevice = m_data.m_pDevice;
    // Fog needs W fog as well as table fog. A device with table fog over Z only sets m_bTableFog
    // to 1, yet fails here and goes without fog.
    if (pDevice && fog.bEnabled && m_data.m_bWFog)
    {
        pDevice->SetRenderState(D3DRS_FOGCOLOR, fog.dwColor);
        // SetRenderState takes a DWORD, but these states are read as the bits of a float. A plain
        // conversion would turn a density of 0.5 into 0.
        pDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(fog.fStart));
        pDevice->SetRenderState(D3DRS_FOGEND, FloatBits(fog.fEnd));
        pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatBits(fog.fDensity));
        fog.bTableFog = m_data.m_bTableFog;
        if (fog.bTableFog)
        {
            // Vertex fog is turned off so that the table mode alone decides the fog.
            pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
            pDevice->SetRenderState(D3DRS_FOGTABLEMODE, fog.dwTableMode);
            return RESULT_OK;
        }
    }
    // Reached without a device, with fog off, or when the device lacks W or table fog. The
    // configured flag is cleared too, so this changes the shared setting and not just the current
    // frame.
    fog.bEnabledConfigured = 0;
    fog.bEnabled = 0;
    return RESULT_OK;
}

void C3DEngineDX81::Clear()
{
    // No rectangles means the whole viewport. Depth 1.0 is the far end, so whatever is drawn first
    // passes a less-than depth test.
    if (m_data.m_pDevice)
        m_data.m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                m_pSharedInfos->m_dwClearColor, 1.0f, 0);
}

// Opens a scene only on a device that is ready. After a failure no scene is open, so the caller
// must skip the drawing and EndFrame.
HRESULT C3DEngineDX81::BeginFrame()
{
    IDirect3DDevice8* pDevice = m_data.m_pDevice;
    if (!pDevice)
        return RESULT_FAILED;
    const HRESULT hr = pDevice->TestCooperativeLevel();
    if (FAILED(hr))
    {
        // The frame is given up even when the device was recovered here; the next call starts on
        // the restored device.
        HandleDeviceLost(hr);
        return RESULT_FAILED;
    }
    Clear();
    pDevice->BeginScene();
    // Fog and lights are set before the view's 3D projection, so each frame starts from the shared
    // settings.
    FogingInit();
    LightingInit(-1);
    if (m_pView)
        m_pView->UseProjection3D();
    return RESULT_OK;
}

// Closes the scene that BeginFrame opened and shows it. Present may be the first call to notice a
// lost device, so its error takes the same recovery path; the frame is reported as failed even if
// that succeeds.
HRESULT C3DEngineDX81::EndFrame()
{
    IDirect3DDevice8* pDevice = m_data.m_pDevice;
    if (!pDevice)
        return RESULT_FAILED;
    pDevice->EndScene();
    const HRESULT hr = pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr))
    {
        HandleDeviceLost(hr);
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

// SelectObjectKind reduces the flags to one kind, which picks the class; a kind not listed gives
// null before anything is allocated. The original flags, not the kind, go on to InstallObject,
// which also receives the null of a failed allocation.
C3DObject* C3DEngineDX81::CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags)
{
    C3DObject* pObject = nullptr;
    switch (SelectObjectKind(dwCreateFlags))
    {
    case OBJECT_CREATE_LIT:
        pObject = new (std::nothrow) C3DObjectDX81Lit(m_pSharedInfos);
        break;
    case OBJECT_CREATE_LIT_MULTITEX:
        pObject = new (std::nothrow) C3DObjectDX81LitMultiTex(m_pSharedInfos);
        break;
    case OBJECT_CREATE_POINT_SPRITE:
        pObject = new (std::nothrow) C3DObjectDX81PointSprite(m_pSharedInfos);
        break;
    case OBJECT_CREATE_SCREEN:
        pObject = new (std::nothrow) C3DObjectDX81Screen(m_pSharedInfos);
        break;
    default:
        return nullptr;
    }
    return InstallObject(pObject, dwCreateFlags, dwRenderFlags);
}

HRESULT C3DEngineDX81::DestroyObject(C3DObject* pObject)
{
    return DestroyListedObject(pObject);
}

// The first parameter is ignored here: the width code alone picks the class, and a code other than
// the two known ones gives null.
C3DObjectIndex* C3DEngineDX81::CreateObjectIndex(DWORD, int32_t iWidthCode)
{
    C3DObjectIndex* pIndex = nullptr;
    if (iWidthCode == INDEX_WIDTH_16)
        pIndex = new (std::nothrow) C3DObjectIndex16DX81(m_pSharedInfos);
    else if (iWidthCode == INDEX_WIDTH_32)
        pIndex = new (std::nothrow) C3DObjectIndex32DX81(m_pSharedInfos);
    else
        return nullptr;
    return InstallObjectIndex(pIndex, iWidthCode);
}

HRESULT C3DEngineDX81::DestroyObjectIndex(C3DObjectIndex* pIndex)
{
    return DestroyListedObjectIndex(pIndex);
}

C3DTexture* C3DEngineDX81::CreateTexture(DWORD dwFlags, DWORD dwFilterFlags)
{
    // The allocation doesn't throw; its result goes straight to InstallTexture, null included. The
    // shader and stencil shadow methods below do the same with their own install methods.
    return InstallTexture(new (std::nothrow) C3DTextureDX81(m_pSharedInfos), dwFlags, dwFilterFlags);
}

HRESULT C3DEngineDX81::DestroyTexture(C3DTexture* pTexture)
{
    return DestroyListedTexture(pTexture);
}

C3DShader* C3DEngineDX81::CreateShader(DWORD dwFlags)
{
    return InstallShader(new (std::nothrow) C3DShaderDX81(m_pSharedInfos), dwFlags);
}

HRESULT C3DEngineDX81::DestroyShader(C3DShader* pShader)
{
    return DestroyListedShader(pShader);
}

C3DStencilShadow* C3DEngineDX81::CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor)
{
    return InstallStencilShadow(new (std::nothrow) C3DStencilShadowDX81(m_pSharedInfos), dwCasterCount, dwShadowColor);
}

HRESULT C3DEngineDX81::DestroyStencilShadow(C3DStencilShadow* pShadow)
{
    return DestroyListedStencilShadow(pShadow);
}

HRESULT C3DEngineDX81::CheckCaps()
{
    // Comparing with the whole mask demands every operation; a test for non-zero would accept a
    // device with just one of them. Before Load has read the capabilities they are zero, so the
    // check fails.
    return (m_data.m_caps.StencilCaps & STENCIL_CAPS_NEEDED) == STENCIL_CAPS_NEEDED ? RESULT_OK : RESULT_FAILED;
}

// Gives null when memory runs out. The new engine has no device until its Load is called.
CBaseObject* CreateRendererDX81(SSharedInfos* pSharedInfos)
{
    return new (std::nothrow) C3DEngineDX81(pSharedInfos);
}

HRESULT RegisterRendererDX81(CWorld* pWorld)
{
    // Passes the factory's address rather than an engine, tied to the renderer kind and this
    // renderer's id.
    return RegisterModuleWithDesc(pWorld->m_pSharedInfos, MODULE_RENDERER, MODULE_ID_RENDERER_DX81, CreateRendererDX81);
}
