// The Direct3D object: the default adapter (SDL's first display), its modes, formats, capabilities and devices.
#include <cstring>
#include <vector>

#include "platform/d3d8/Internal.h"
#include "platform/win32/WindowRecord.h"

// Checks the interface version before it starts the video layer, so a caller built against another
// version gets null without that start. A failed start gives null as well. Otherwise the caller
// receives a new object, which Release deletes when its count reaches zero.
IDirect3D8* Direct3DCreate8(UINT SDKVersion)
{
    if (SDKVersion != D3D_SDK_VERSION)
        return nullptr;
    if (!LayerInitVideo())
        return nullptr;
    return new CDirect3D8();
}

ULONG CDirect3D8::Release()
{
    // The new count is kept in a local because the object, with its counter, is gone once it has
    // been deleted; reading m_ulRef for the return value would then touch freed memory.
    ULONG ulLeft = --m_ulRef;
    if (ulLeft == 0)
        delete this;
    return ulLeft;
}

UINT CDirect3D8::GetAdapterCount()
{
    // SDL returns a negative number on failure, so an error and an empty system both count as no
    // adapter. Three connected displays still give 1, since the other methods accept just the
    // default adapter.
    return SDL_GetNumVideoDisplays() > 0 ? 1 : 0;
}

HRESULT CDirect3D8::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER8* pIdentifier)
{
    if (Adapter != D3DADAPTER_DEFAULT || !pIdentifier)
        return D3DERR_INVALIDCALL;
    // Clearing the whole structure first makes every field other than the two strings below read
    // as zero.
    memset(pIdentifier, 0, sizeof(*pIdentifier));
    strcpy(pIdentifier->Driver, "opengl");
    strcpy(pIdentifier->Description, "Direct3D 8 on OpenGL");
    return D3D_OK;
}

// Maps a colour depth to the nearest Direct3D display format: 16 gives R5G6B5, 15 gives X1R5G5B5,
// and any other depth, such as 24 or 32, is reported as X8R8G8B8.
static D3DFORMAT FormatOfBits(int bits)
{
    return bits == 16 ? D3DFMT_R5G6B5 : (bits == 15 ? D3DFMT_X1R5G5B5 : D3DFMT_X8R8G8B8);
}

// The default adapter's modes: the display's own, then the usual sizes of games that it lacks, at the desktop's rate
// and format. The display never leaves the desktop's mode: a fullscreen device's window shows its back buffer scaled
// onto it (platform/win32/WindowRecord.h).
static std::vector<D3DDISPLAYMODE> AdapterModes()
{
    static const struct
    {
        UINT uWidth, uHeight;
    } s_usual[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720}, {1280, 800},
                   {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900}, {1600, 1200},
                   {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
    std::vector<D3DDISPLAYMODE> modes;
    SDL_DisplayMode mode;
    // A negative count from SDL means that the loop does not run, and a mode that SDL fails to
    // describe is left out of the list.
    for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i)
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            modes.push_back(
                {(UINT)mode.w, (UINT)mode.h, (UINT)mode.refresh_rate, FormatOfBits(SDL_BITSPERPIXEL(mode.format))});
    // From here on mode holds the desktop's mode, whose rate and format the added sizes take.
    // Without it there is nothing to fill them in with, so the list stays as the display gave it.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return modes;
    for (const auto& usual : s_usual)
    {
        // Sizes alone are compared. A display that lists 1920x1080 at 60 and at 144 Hz keeps both
        // entries and gets no third one from the table.
        bool bListed = false;
        for (const D3DDISPLAYMODE& listed : modes)
            bListed = bListed || (listed.Width == usual.uWidth && listed.Height == usual.uHeight);
        if (!bListed)
            modes.push_back(
                {usual.uWidth, usual.uHeight, (UINT)mode.refresh_rate, FormatOfBits(SDL_BITSPERPIXEL(mode.format))});
    }
    return modes;
}

UINT CDirect3D8::GetAdapterModeCount(UINT Adapter)
{
    if (Adapter != D3DADAPTER_DEFAULT)
        return 0;
    // The list is built anew here and in EnumAdapterModes, so the count and the indices agree as
    // long as the display's modes stay the same between the calls.
    return (UINT)AdapterModes().size();
}

HRESULT CDirect3D8::EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode)
{
    if (Adapter != D3DADAPTER_DEFAULT || !pMode)
        return D3DERR_INVALIDCALL;
    const std::vector<D3DDISPLAYMODE> modes = AdapterModes();
    // The index is tested against the list just built, not against an earlier count, so a list
    // that has shrunk since then gives an error instead of a read past its end.
    if (Mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *pMode = modes[Mode];
    return D3D_OK;
}

HRESULT CDirect3D8::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    SDL_DisplayMode mode;
    // The desktop mode is asked for last, after the arguments have passed. On any failure pMode is
    // left untouched.
    if (Adapter != D3DADAPTER_DEFAULT || !pMode || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return D3DERR_INVALIDCALL;
    pMode->Width = (UINT)mode.w;
    pMode->Height = (UINT)mode.h;
    pMode->RefreshRate = (UINT)mode.refresh_rate;
    pMode->Format = FormatOfBits(SDL_BITSPERPIXEL(mode.format));
    return D3D_OK;
}

// Hardware and reference devices are accepted and treated alike; the callers answer any other type
// with D3DERR_INVALIDCALL.
static bool ValidDeviceType(D3DDEVTYPE type)
{
    return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF;
}

// The one set of colour formats used for displays, back buffers and render targets, so the checks
// below cannot disagree with one another.
static bool IsBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

static bool IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16 || format == D3DFMT_D32 ||
           format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1;
}

HRESULT CDirect3D8::CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                                    D3DFORMAT BackBufferFormat, BOOL)
{
    if (Adapter != D3DADAPTER_DEFAULT || !ValidDeviceType(CheckType))
        return D3DERR_INVALIDCALL;
    // Bad arguments were an invalid call; a well-formed question about an unsupported format gets
    // D3DERR_NOTAVAILABLE, which lets a caller go on to try the next format.
    if (!IsBackBufferFormat(DisplayFormat) || !IsBackBufferFormat(BackBufferFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT CDirect3D8::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, DWORD Usage,
                                      D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    if (Adapter != D3DADAPTER_DEFAULT || !ValidDeviceType(DeviceType))
        return D3DERR_INVALIDCALL;
    // Depth usage is tested first, so it decides when both usage flags are set. The resource type
    // plays no part in this answer.
    if (Usage & D3DUSAGE_DEPTHSTENCIL)
        return IsDepthFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Render targets are offered as plain surfaces only: the same format asked for as a render
    // target texture is not available.
    if (Usage & D3DUSAGE_RENDERTARGET)
        return (RType == D3DRTYPE_SURFACE && IsBackBufferFormat(CheckFormat)) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Without a special usage a format is supported when FormatBytesPerPixel knows a size for it.
    // Other resource types, such as cube and volume textures, fall through to the refusal below.
    if (RType == D3DRTYPE_TEXTURE || RType == D3DRTYPE_SURFACE)
        return FormatBytesPerPixel(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

HRESULT CDirect3D8::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, D3DFORMAT RenderTargetFormat,
                                           D3DFORMAT DepthStencilFormat)
{
    if (Adapter != D3DADAPTER_DEFAULT || !ValidDeviceType(DeviceType))
        return D3DERR_INVALIDCALL;
    // Colour and depth formats are checked independently, so any pair from the two sets matches,
    // for example R5G6B5 with D24S8.
    return IsBackBufferFormat(RenderTargetFormat) && IsDepthFormat(DepthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

void FillDeviceCaps(D3DDEVTYPE type, D3DCAPS8* pCaps)
{
    // Capabilities not named below stay zero, which tells the caller that they are absent. The
    // ones that are set must keep in step with what the drawing code does.
    memset(pCaps, 0, sizeof(*pCaps));
    pCaps->DeviceType = type;
    pCaps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    pCaps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                     D3DDEVCAPS_HWRASTERIZATION;
    pCaps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                        D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_WFOG |
                        D3DPRASTERCAPS_ZFOG;
    pCaps->ZCmpCaps = 0xFF;
    pCaps->AlphaCmpCaps = 0xFF;
    pCaps->SrcBlendCaps = 0x1FFF;
    pCaps->DestBlendCaps = 0x1FFF;
    pCaps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    pCaps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                               D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    pCaps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    pCaps->MaxTextureWidth = 4096;
    pCaps->MaxTextureHeight = 4096;
    pCaps->MaxTextureRepeat = 8192;
    pCaps->MaxTextureAspectRatio = 4096;
    pCaps->MaxAnisotropy = 1;
    pCaps->MaxVertexW = 1e10f;
    pCaps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                         D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    pCaps->FVFCaps = 8; // texture coordinate sets
    // Operation number n is reported in bit n - 1. The two bump mapping operations, 22 and 23,
    // have bits 21 and 22 cleared, giving 0x039FFFFF; EmitOp merely passes the current colour on
    // for them.
    pCaps->TextureOpCaps = 0x03FFFFFF & ~((1u << (D3DTOP_BUMPENVMAP - 1)) | (1u << (D3DTOP_BUMPENVMAPLUMINANCE - 1)));
    pCaps->MaxTextureBlendStages = D3D8_TEXTURESTAGE_COUNT;
    pCaps->MaxSimultaneousTextures = D3D8_TEXTURESTAGE_COUNT;
    // Matches ApplyLighting, which fills GL's lights 0 to 7 and skips further enabled lights.
    pCaps->MaxActiveLights = 8;
    pCaps->MaxPointSize = 64.0f;
    pCaps->MaxPrimitiveCount = 0xFFFFFF;
    pCaps->MaxVertexIndex = 0xFFFFFF;
    // The draw methods fetch vertices from stream 0 alone.
    pCaps->MaxStreams = 1;
    pCaps->MaxStreamStride = 255;
    pCaps->VertexShaderVersion = 0;
    pCaps->PixelShaderVersion = D3DPS_VERSION(1, 4);
    pCaps->MaxPixelShaderValue = 8.0f;
}

HRESULT CDirect3D8::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps)
{
    if (Adapter != D3DADAPTER_DEFAULT || !ValidDeviceType(DeviceType) || !pCaps)
        return D3DERR_INVALIDCALL;
    FillDeviceCaps(DeviceType, pCaps);
    return D3D_OK;
}

HRESULT CDirect3D8::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice8** ppReturnedDeviceInterface)
{
    // The result pointer is checked on its own so that it can be cleared before the other checks;
    // a caller then finds null after any later failure.
    if (!ppReturnedDeviceInterface)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != D3DADAPTER_DEFAULT || !ValidDeviceType(DeviceType) || !pPresentationParameters)
        return D3DERR_INVALIDCALL;
    // Exactly one vertex-processing mode.
    DWORD vp = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // With two flags set the masked value equals none of the three: software (0x20) with hardware
    // (0x40) gives 0x60 and is refused, as is 0 when no flag is set.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // A failure decided here comes before anything has been created, so it can be returned with
    // nothing to undo.
    HRESULT hr = D3D8ScriptedResult(D3D8_CALL_CREATE_DEVICE, DeviceType, BehaviorFlags);
    if (FAILED(hr))
        return hr;
    // The window named in the presentation parameters wins; the focus window is the fallback.
    // Either must be backed by an SDL window, or the call fails.
    HWND hWnd = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : hFocusWindow;
    SDL_Window* pWindow = D3D8WindowFromHwnd(hWnd);
    if (!pWindow)
        return D3DERR_INVALIDCALL;
    CDevice8* pDevice = new CDevice8(this, DeviceType, BehaviorFlags, pWindow);
    hr = pDevice->Init(pPresentationParameters);
    // The half-built device is let go through its reference count, not by a direct delete, and the
    // caller gets Init's own error. The result pointer is set only after Init succeeds.
    if (FAILED(hr))
    {
        pDevice->Release();
        return hr;
    }
    *ppReturnedDeviceInterface = pDevice;
    return D3D_OK;
}
