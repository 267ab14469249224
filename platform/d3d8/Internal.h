// Private classes of the Direct3D 8 layer: the device, its resources and state blocks over OpenGL.
#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Seam.h"
#include "platform/d3d8/GLStateCache.h"

class CDevice8;
class CDirect3D8;
class CTexture8;
class CVertexBuffer8;
class CIndexBuffer8;
class CStateBlock8;

// The device a resource was made by. GetDeviceOf is every resource's GetDevice: the device with one more
// reference.
class CDeviceObject8
{
public:
    explicit CDeviceObject8(CDevice8* pDevice) : m_pDevice(pDevice) {}
    virtual ~CDeviceObject8() = default;

    HRESULT GetDeviceOf(IDirect3DDevice8** ppDevice);
    CDevice8* Device() const { return m_pDevice; }

protected:
    CDevice8* m_pDevice;
};

// Reference counts of a device child: the public count of AddRef and Release (while it is above zero the child
// holds a reference to its device), and the bindings held by the device and its state blocks, which keep the
// object alive without keeping the device alive.
class CDeviceChild8 : public CDeviceObject8
{
public:
    explicit CDeviceChild8(CDevice8* pDevice);

    ULONG AddRefChild();
    ULONG ReleaseChild();
    void Bind() { ++m_ulBind; }
    void Unbind();

protected:
    ULONG m_ulRef = 1;
    ULONG m_ulBind = 0;
};

// The IUnknown and resource calls that every resource of the layer answers alike: QueryInterface knows no other
// interface, GetDevice gives the device. TBase keeps the device and the counts: a CDeviceChild8 for buffers and
// textures, a plain CDeviceObject8 for surfaces, which count their own references.
template <class TInterface, class TBase> class CResource8 : public TInterface, public TBase
{
public:
    using TBase::TBase;

    HRESULT QueryInterface(REFIID, void** ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return this->GetDeviceOf(ppDevice); }
};

// A resource counted as a device child (buffers and textures).
template <class TInterface> class CChildResource8 : public CResource8<TInterface, CDeviceChild8>
{
public:
    using CResource8<TInterface, CDeviceChild8>::CResource8;

    ULONG AddRef() override { return this->AddRefChild(); }
    ULONG Release() override { return this->ReleaseChild(); }
};

// Holds one binding of a child (texture, buffer) and releases it on reassignment.
template <class T> class CBinding8
{
public:
    CBinding8() = default;
    CBinding8(const CBinding8& other) { Set(other.m_p); }
    CBinding8& operator=(const CBinding8& other)
    {
        Set(other.m_p);
        return *this;
    }
    ~CBinding8() { Set(nullptr); }
    void Set(T* p)
    {
        if (p == m_p)
            return;
        if (p)
            p->Bind();
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Unbind();
    }
    T* Get() const { return m_p; }

private:
    T* m_p = nullptr;
};

// Bytes per texel of the texture and surface formats the layer stores; 0 for the others.
UINT FormatBytesPerPixel(D3DFORMAT format);
// Decodes one texel of a format into ARGB, and encodes ARGB into a format.
D3DCOLOR FormatReadPixel(D3DFORMAT format, const BYTE* p);
void FormatWritePixel(D3DFORMAT format, BYTE* p, D3DCOLOR argb);
// The lock pitch of a row: its bytes rounded up to 32.
UINT FormatPitch(D3DFORMAT format, UINT width);

// Locks [offset, offset + size) of a buffer's bytes; size 0 reaches the end.
HRESULT LockBufferBytes(std::vector<BYTE>& data, UINT& locks, UINT offset, UINT size, BYTE** ppbData);

// What vertex and index buffers are alike: a CPU array of every pool, locked in place, with its description.
template <class TInterface, class TDesc, D3DRESOURCETYPE eType> class CBuffer8 : public CChildResource8<TInterface>
{
public:
    CBuffer8(CDevice8* pDevice, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : CChildResource8<TInterface>(pDevice), m_abData(length, 0)
    {
        m_desc.Format = format;
        m_desc.Type = eType;
        m_desc.Usage = usage;
        m_desc.Pool = pool;
        m_desc.Size = length;
    }

    D3DRESOURCETYPE GetType() override { return eType; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD) override
    {
        return LockBufferBytes(m_abData, m_uLocks, OffsetToLock, SizeToLock, ppbData);
    }
    HRESULT Unlock() override
    {
        if (m_uLocks > 0)
            --m_uLocks;
        return D3D_OK;
    }
    HRESULT GetDesc(TDesc* pDesc) override
    {
        if (!pDesc)
            return D3DERR_INVALIDCALL;
        *pDesc = m_desc;
        return D3D_OK;
    }

    std::vector<BYTE> m_abData;
    TDesc m_desc;
    UINT m_uLocks = 0;
};

class CVertexBuffer8 : public CBuffer8<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>
{
public:
    CVertexBuffer8(CDevice8* pDevice, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : CBuffer8(pDevice, length, usage, D3DFMT_VERTEXDATA, pool)
    {
        m_desc.FVF = fvf;
    }
};

class CIndexBuffer8 : public CBuffer8<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>
{
public:
    using CBuffer8::CBuffer8;

    UINT IndexSize() const { return m_desc.Format == D3DFMT_INDEX32 ? 4 : 2; }
};

// Zero-filled bytes from calloc: a large block comes as fresh pages the kernel has zeroed, so a texture level
// that is written whole after its creation is not cleared once more first.
class CZeroedBytes8
{
public:
    bool Allocate(size_t n)
    {
        m_p.reset(static_cast<BYTE*>(std::calloc(n ? n : 1, 1)));
        return m_p != nullptr;
    }
    void Free() { m_p.reset(); }
    BYTE* data() const { return m_p.get(); }
    BYTE& operator[](size_t i) const { return m_p.get()[i]; }

private:
    struct SFree
    {
        void operator()(BYTE* p) const { std::free(p); }
    };
    std::unique_ptr<BYTE[], SFree> m_p;
};

// One mip level of a texture: its CPU copy, rows m_uPitch bytes apart, while the level is locked or waits for its
// upload (always, for a texture that keeps its CPU copies); the GL texture holds it once uploaded.
struct STextureLevel8
{
    UINT uWidth = 0;
    UINT uHeight = 0;
    UINT uPitch = 0;
    CZeroedBytes8 abBits; // null while the GL texture alone holds the level
    bool bLocked = false;
    DWORD dwLockFlags = 0;
    bool bDirty = true; // the CPU copy holds what the GL texture does not have yet
    bool bOnGL = false; // the GL texture holds the level
};

// The sampler parameters last given to a GL texture object, so that a draw sets only what changed.
struct SSamplerParams8
{
    GLint iWrapS = 0, iWrapT = 0, iMin = 0, iMag = 0, iBaseLevel = -1;
    float fLodBias = 0.0f;
    D3DCOLOR dwBorder = 0;
    bool SameAs(const SSamplerParams8& o) const
    {
        return iWrapS == o.iWrapS && iWrapT == o.iWrapT && iMin == o.iMin && iMag == o.iMag &&
               iBaseLevel == o.iBaseLevel && fLodBias == o.fLodBias && dwBorder == o.dwBorder;
    }
};

class CTexture8 : public CChildResource8<IDirect3DTexture8>
{
public:
    CTexture8(CDevice8* pDevice, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~CTexture8() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return (DWORD)m_aLevels.size(); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    // Uploads changed levels to the GL texture (made on first use), bound on the active unit, and returns its
    // name. A texture of the managed or default pool then lets go of the CPU copies of its unlocked levels.
    GLuint Prepare();
    // Drops the GL name without deleting it (the context is gone).
    void ForgetGL();
    // System-memory textures (never drawn) and render targets keep their CPU copies; the others are uploaded as
    // each lock ends, and read back into a new CPU copy when locked again.
    bool KeepsCpuCopies() const { return m_pool == D3DPOOL_SYSTEMMEM || (m_dwUsage & D3DUSAGE_RENDERTARGET); }

    D3DFORMAT m_format;
    DWORD m_dwUsage;
    D3DPOOL m_pool;
    std::vector<STextureLevel8> m_aLevels;
    GLuint m_uGLTexture = 0;
    bool m_bDirty = true; // some level waits for its upload
    SSamplerParams8 m_sampler;

private:
    bool AllocateCpuCopy(STextureLevel8& level);
    void FreeCpuCopy(STextureLevel8& level);
    // A level's CPU copy filled from the GL texture.
    void ReadBack(UINT uLevel);
};

// A surface: a texture level, the back buffer, or an image surface of its own memory.
class CSurface8 : public CResource8<IDirect3DSurface8, CDeviceObject8>
{
public:
    enum EKind
    {
        KIND_TEXTURE_LEVEL,
        KIND_BACK_BUFFER,
        KIND_IMAGE,
    };
    CSurface8(CTexture8* pTexture, UINT level);
    CSurface8(CDevice8* pDevice, EKind kind, UINT width, UINT height, D3DFORMAT format);
    ~CSurface8() override;

    ULONG AddRef() override { return ++m_ulRef; }
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    EKind m_kind;
    ULONG m_ulRef = 1;
    CTexture8* m_pTexture = nullptr;
    UINT m_uLevel = 0;
    // Back-buffer and image surfaces: the CPU copy.
    UINT m_uWidth = 0, m_uHeight = 0, m_uPitch = 0;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    std::vector<BYTE> m_abBits;
    bool m_bLocked = false;
    DWORD m_dwLockFlags = 0;
};

// Transform slots kept by the device: view, projection, eight texture matrices, world.
enum
{
    TRANSFORM_SLOT_VIEW = 0,
    TRANSFORM_SLOT_PROJECTION = 1,
    TRANSFORM_SLOT_TEXTURE0 = 2,
    TRANSFORM_SLOT_WORLD = 10,
    TRANSFORM_SLOT_COUNT = 11,
};
int TransformSlot(D3DTRANSFORMSTATETYPE state);

struct SLight8
{
    D3DLIGHT8 light;
    BOOL bEnabled = FALSE;
};

#define D3D8_STREAM_COUNT 8
#define D3D8_PS_CONSTANT_COUNT 8

struct SStream8
{
    CBinding8<CVertexBuffer8> buffer;
    UINT uStride = 0;
};

// Every state a state block can hold.
struct SDeviceState8
{
    DWORD adwRender[D3D8_RENDERSTATE_COUNT];
    DWORD adwStage[D3D8_TEXTURESTAGE_COUNT][D3D8_STAGESTATE_COUNT];
    CBinding8<CTexture8> aTexture[D3D8_TEXTURESTAGE_COUNT];
    D3DMATRIX aTransform[TRANSFORM_SLOT_COUNT];
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::map<DWORD, SLight8> lights;
    DWORD dwVertexShader = 0;
    SStream8 aStream[D3D8_STREAM_COUNT];
    CBinding8<CIndexBuffer8> indices;
    UINT uBaseVertex = 0;
    DWORD dwPixelShader = 0;
    float aafPSConstant[D3D8_PS_CONSTANT_COUNT][4];
};

// Which states a block holds.
struct SStateMask8
{
    bool abRender[D3D8_RENDERSTATE_COUNT] = {};
    bool abStage[D3D8_TEXTURESTAGE_COUNT][D3D8_STAGESTATE_COUNT] = {};
    bool abTexture[D3D8_TEXTURESTAGE_COUNT] = {};
    bool abTransform[TRANSFORM_SLOT_COUNT] = {};
    bool bViewport = false;
    bool bMaterial = false;
    std::map<DWORD, bool> lightSet;    // light index -> its record was set
    std::map<DWORD, bool> lightEnable; // light index -> its enable flag was set
    bool bVertexShader = false;
    bool abStream[D3D8_STREAM_COUNT] = {};
    bool bIndices = false;
    bool bPixelShader = false;
    bool abPSConstant[D3D8_PS_CONSTANT_COUNT] = {};
};

class CStateBlock8
{
public:
    SStateMask8 m_mask;
    SDeviceState8 m_state;
};

// What the fixed-function fragment program of a draw is made from.
struct SProgramKey8
{
    DWORD adwStage[D3D8_TEXTURESTAGE_COUNT][D3D8_STAGESTATE_COUNT];
    DWORD adwRender[4]; // fog enable, table and vertex modes, specular
    bool abTexture[D3D8_TEXTURESTAGE_COUNT];
    bool bTransformed;
};

// A pixel shader: its GL fragment program.
struct SPixelShader8
{
    GLuint uProgram = 0;
};

// Test seam: scripted results of the calls a lost or missing device answers.
HRESULT D3D8ScriptedResult(ED3D8ScriptedCall call, D3DDEVTYPE type, DWORD dwBehavior);

// The SDL window of an HWND given to CreateDevice (null when none).
SDL_Window* D3D8WindowFromHwnd(HWND hWnd);

class CDirect3D8 : public IDirect3D8
{
public:
    CDirect3D8() = default;

    HRESULT QueryInterface(REFIID, void** ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_ulRef; }
    ULONG Release() override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
    UINT GetAdapterModeCount(UINT Adapter) override;
    HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat,
                            BOOL Windowed) override;
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice8** ppReturnedDeviceInterface) override;

private:
    ULONG m_ulRef = 1;
};

// The capabilities every device of the layer reports.
void FillDeviceCaps(D3DDEVTYPE type, D3DCAPS8* pCaps);

class CDevice8 : public IDirect3DDevice8
{
public:
    CDevice8(CDirect3D8* pD3D, D3DDEVTYPE type, DWORD behavior, SDL_Window* pWindow);
    ~CDevice8() override;
    // Creates the GL context and the back buffer (a zero back-buffer size takes the window's, written back);
    // a failure leaves the device to be released.
    HRESULT Init(D3DPRESENT_PARAMETERS* pp);

    HRESULT QueryInterface(REFIID, void** ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_ulRef; }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const void* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
    void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override;
    void GetGammaRamp(D3DGAMMARAMP* pRamp) override;

    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer8** ppIndexBuffer) override;
    HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
    HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                      IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;

    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* pToken) override;
    HRESULT ApplyStateBlock(DWORD Token) override;
    HRESULT CaptureStateBlock(DWORD Token) override;
    HRESULT DeleteStateBlock(DWORD Token) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override;

    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex,
                                 UINT PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    HRESULT SetVertexShader(DWORD Handle) override;
    HRESULT GetVertexShader(DWORD* pHandle) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;

    HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
    HRESULT SetPixelShader(DWORD Handle) override;
    HRESULT GetPixelShader(DWORD* pHandle) override;
    HRESULT DeletePixelShader(DWORD Handle) override;
    HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
    HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;

    // Internal helpers.
    void MakeCurrent();
    void ReleaseInternal() { Release(); }
    UINT BackBufferWidth() const { return m_uBackWidth; }
    UINT BackBufferHeight() const { return m_uBackHeight; }
    D3DFORMAT BackBufferFormat() const { return m_pp.BackBufferFormat; }
    // Reads the back buffer into rows of ARGB (top row first) and writes it back.
    void ReadBackBuffer(std::vector<D3DCOLOR>& out);
    void WriteBackBuffer(const std::vector<D3DCOLOR>& in);
    void ForgetChild(CTexture8* pTexture);
    // The GL state cache: everything unknown (layer code changed GL state behind it), or a deleted texture's
    // name no longer bound.
    void InvalidateGLState() { m_gl.Invalidate(); }
    void ForgetGLTexture(GLuint uTexture) { m_gl.ForgetTexture(uTexture); }
    // Outside a draw: uploads a texture's changed levels (CTexture8::Prepare), or binds its GL texture on unit 0
    // for a read-back, with the cache told of both.
    void UploadTexture(CTexture8* pTexture);
    void BindTextureForReadBack(GLuint uTexture);

private:
    void ResetStates();
    HRESULT TakePresentParameters(D3DPRESENT_PARAMETERS* pp);
    // As in Direct3D 8, a fullscreen device switches the display to its back buffer's size, and the display's own
    // mode comes back when it goes windowed or away.
    void FollowDisplayMode();
    HRESULT CreateBackBuffer();
    void DestroyBackBuffer();
    void ApplyBlock(CStateBlock8& block);
    void CaptureBlock(CStateBlock8& block);
    // Drawing (Draw.cpp).
    HRESULT DrawArrays(D3DPRIMITIVETYPE type, UINT primitives, const BYTE* pVertices, UINT stride, UINT firstVertex,
                       UINT vertexCount, const void* pIndices, UINT indexSize, UINT maxIndex);
    void ApplyGLState(bool bTransformed, DWORD fvf);
    void ApplyTextures();
    void ApplyFragmentProgram(bool bTransformed, DWORD fvf);
    void ApplyLighting(DWORD fvf);
    GLuint FixedFunctionProgram(const std::string& text);
    // GL calls through the state cache.
    void GLCap(int iCap, GLenum eCap, bool bOn);
    void GLActiveTexture(int iUnit);
    void GLBindFramebuffer();
    void GLMatrixMode(GLenum eMode);
    // A client array (SGLStateCache8::EArray) on with its layout, or off with null data.
    void GLArray(int iArray, GLint iSize, GLenum eType, GLsizei iStride, const void* pData);

    ULONG m_ulRef = 1;
    CDirect3D8* m_pD3D;
    D3DDEVTYPE m_type;
    DWORD m_dwBehavior;
    SDL_Window* m_pWindow;
    SDL_GLContext m_context = nullptr;
    D3DPRESENT_PARAMETERS m_pp = {};
    UINT m_uBackWidth = 0, m_uBackHeight = 0;
    bool m_bSwitchedDisplay = false; // the display's mode is this fullscreen device's
    GLuint m_uFramebuffer = 0, m_uColorBuffer = 0, m_uDepthBuffer = 0;
    bool m_bInScene = false;
    SDeviceState8 m_state;
    CStateBlock8* m_pRecording = nullptr;
    std::map<DWORD, CStateBlock8*> m_blocks;
    DWORD m_dwNextBlock = 1;
    std::map<DWORD, SPixelShader8> m_shaders;
    DWORD m_dwNextShader = 1;
    D3DGAMMARAMP m_gamma;
    GLuint m_uWhiteTexture = 0;
    std::unordered_map<std::string, GLuint> m_programs;
    std::vector<CTexture8*> m_textures; // every live texture, to drop GL names at teardown
    std::vector<float> m_afTransformed; // pre-transformed positions converted for GL
    int m_iLitColorSource = -1;         // with lighting: the vertex colour GL's colour material follows
    SGLStateCache8 m_gl;
    SProgramKey8 m_lastProgramKey;
    GLuint m_uLastProgram = 0;
    bool m_bLastProgramKnown = false;
};

// Pixel-shader code as handed out by D3DXAssembleShader: the version token, the byte length of the fragment
// program text, the text padded to whole DWORDs, then the end token.
#define D3D8_SHADER_END_TOKEN 0x0000FFFFu
