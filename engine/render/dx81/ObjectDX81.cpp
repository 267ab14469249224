// C3DObjectDX81: vertex buffers of the system-memory pool, a recorded state block per object, part draws.
#include "engine/render/dx81/ObjectDX81.h"

#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTexture.h"
#include "engine/render/dx81/3DEngineDX81.h"

namespace
{

// A flexible vertex format implies a fixed field order: position, normal, diffuse, specular,
// texture coordinates. The vertex structs and the offsets returned by Layout() must follow that
// order, or the device reads the wrong bytes.
constexpr DWORD FVF_SCREEN = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD FVF_POINT_SPRITE = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD FVF_LIT_MULTITEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
constexpr DWORD FVF_LIT = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Pins the sums of the flag bits, for example 0x002 + 0x010 + 0x040 + 0x080 + 0x200 = 0x2D2 for
// the multitexture format.
static_assert(FVF_SCREEN == 0x142 && FVF_POINT_SPRITE == 0x042 && FVF_LIT_MULTITEX == 0x2D2 && FVF_LIT == 0x1D2);

// Turns a masked flag, which may be any single bit, into exactly 1 or 0 for the device's boolean
// states.
DWORD Bool(bool b)
{
    return b ? TRUE : FALSE;
}

// Copies bytes instead of casting the pointer, so neither alignment nor aliasing rules matter for
// the raw vertex memory.
void ReadFloats(const BYTE* p, float* pOut, int iCount)
{
    std::memcpy(pOut, p, sizeof(float) * iCount);
}

void WriteFloats(BYTE* p, const float* pIn, int iCount)
{
    std::memcpy(p, pIn, sizeof(float) * iCount);
}

} // namespace

template <> const SVertexLayoutDX81& C3DObjectDX81Kind<SVertexScreenDX81>::Layout() const
{
    // After stride and format come the byte offsets of diffuse, first UV, second UV, normal and
    // specular; -1 marks a field the format lacks. Here the position takes 12 bytes, so diffuse is
    // at 12 and the UV at 16.
    static const SVertexLayoutDX81 layout{sizeof(SVertexScreenDX81), FVF_SCREEN, 12, 16, -1, -1, -1};
    return layout;
}

template <> const SVertexLayoutDX81& C3DObjectDX81Kind<SVertexPointSpriteDX81>::Layout() const
{
    static const SVertexLayoutDX81 layout{sizeof(SVertexPointSpriteDX81), FVF_POINT_SPRITE, 12, -1, -1, -1, -1};
    return layout;
}

template <> const SVertexLayoutDX81& C3DObjectDX81Kind<SVertexLitDX81>::Layout() const
{
    // Position and normal take 12 bytes each, which puts the normal at 12, diffuse at 24, specular
    // at 28 and the UV at 32.
    static const SVertexLayoutDX81 layout{sizeof(SVertexLitDX81), FVF_LIT, 24, 32, -1, 12, 28};
    return layout;
}

template <> const SVertexLayoutDX81& C3DObjectDX81Kind<SVertexLitMultiTexDX81>::Layout() const
{
    // Same as the lit layout, with the second UV pair 8 bytes after the first, at 40.
    static const SVertexLayoutDX81 layout{sizeof(SVertexLitMultiTexDX81), FVF_LIT_MULTITEX, 24, 32, 40, 12, 28};
    return layout;
}

C3DObjectDX81::C3DObjectDX81(SSharedInfos* pSharedInfos)
    : C3DObjectPrivate(pSharedInfos), m_pVertexBuffer(nullptr), m_dwStride(0), m_dwFVF(0), m_dwUsage(0),
      m_pLockedVertices(nullptr), m_dwStateBlock(0)
{
}

C3DObjectDX81::~C3DObjectDX81()
{
    ReleaseVertexBuffer();
}

// Maps an object's primitive code to the device's type. Codes 5 and -1 both mean points. An
// unknown code gives 0, which is no valid D3DPRIMITIVETYPE; DrawRecord and DrawPartRange test for
// it before drawing.
D3DPRIMITIVETYPE C3DObjectDX81::PrimitiveType(int32_t iCode)
{
    switch (iCode)
    {
    case 0:
        return D3DPT_TRIANGLESTRIP;
    case 1:
        return D3DPT_TRIANGLELIST;
    case 2:
        return D3DPT_TRIANGLEFAN;
    case 3:
        return D3DPT_LINELIST;
    case 4:
        return D3DPT_LINESTRIP;
    case 5:
    case -1:
        return D3DPT_POINTLIST;
    default:
        return (D3DPRIMITIVETYPE)0;
    }
}

// Every code other than 0 and 2 culls counter-clockwise faces, so an unknown value still yields a
// valid cull mode.
DWORD C3DObjectDX81::CullMode(int32_t iCode)
{
    switch (iCode)
    {
    case 0:
        return D3DCULL_NONE;
    case 2:
        return D3DCULL_CW;
    default:
        return D3DCULL_CCW;
    }
}

// Gives null when the vertices are not locked or the index is out of range. The vertex accessors
// rely on this: setters then do nothing, and the single-field getters fall back to the base class.
// Only Lock makes the data reachable.
BYTE* C3DObjectDX81::VertexAt(DWORD dwIndex) const
{
    if (!m_pLockedVertices || dwIndex >= m_dwVertexCount)
        return nullptr;
    return m_pLockedVertices + (size_t)dwIndex * Layout().m_dwStride;
}

// Looks up a part record with its bounds checked against the index object. A negative id cast to
// DWORD becomes huge (-1 is 0xFFFFFFFF) and so fails the range test like any other bad number.
SDrawPart* C3DObjectDX81::Record(DWORD dwPart) const
{
    if (!m_pIndex || !m_pIndex->m_pParts || dwPart >= m_pIndex->m_dwPartCount)
        return nullptr;
    return m_pIndex->GetPartRecord(dwPart);
}

// Can be called repeatedly, since both pointers are cleared at the end. Clearing the locked
// pointer also stops VertexAt from handing out memory of a buffer that is gone.
void C3DObjectDX81::ReleaseVertexBuffer()
{
    if (m_pVertexBuffer)
    {
        // A buffer that is still locked is unlocked before its reference is given up.
        if (m_pLockedVertices)
            m_pVertexBuffer->Unlock();
        m_pVertexBuffer->Release();
    }
    m_pVertexBuffer = nullptr;
    m_pLockedVertices = nullptr;
}

// Zero stands for "no block". The token is cleared even when there is no device to delete it on,
// so BuildRenderState records a new block next time.
void C3DObjectDX81::DeleteStateBlock()
{
    if (m_dwStateBlock)
    {
        if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
            pDevice->DeleteStateBlock(m_dwStateBlock);
    }
    m_dwStateBlock = 0;
}

HRESULT C3DObjectDX81::Init()
{
    const HRESULT hr = C3DObjectPrivate::Init();
    // Create passes this usage to the device, so Init has to run before Create; the constructor
    // leaves it at 0.
    if (hr >= 0)
        m_dwUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    return hr;
}

// Frees the device resources before the base class releases its own data. Both helpers clear what
// they free, so the destructor's later call finds nothing left to do.
HRESULT C3DObjectDX81::Release()
{
    ReleaseVertexBuffer();
    DeleteStateBlock();
    return C3DObjectPrivate::Release() < 0 ? RESULT_FAILED : RESULT_OK;
}

// Sizes the base data first, then takes stride and format from the kind's layout and makes a new
// vertex buffer. Any earlier buffer is dropped before the checks, so a failure leaves the object
// without one. The new buffer starts unlocked and needs Lock before vertices can be written.
HRESULT C3DObjectDX81::Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount)
{
    if (C3DObjectPrivate::Create(dwPartCount, dwVertexCount, dwIndexCount) < 0)
        return RESULT_FAILED;
    const SVertexLayoutDX81& layout = Layout();
    m_dwStride = layout.m_dwStride;
    m_dwFVF = layout.m_dwFVF;
    ReleaseVertexBuffer();
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    // Multiplied in 64 bits because the device takes a 32-bit size: 200,000,000 vertices of 40
    // bytes are 8,000,000,000 bytes, which would wrap in 32 bits but is rejected here. Zero
    // vertices fail too.
    const uint64_t uBytes = (uint64_t)dwVertexCount * m_dwStride;
    if (!pDevice || uBytes == 0 || uBytes > 0xFFFFFFFFu)
        return RESULT_FAILED;
    if (FAILED(pDevice->CreateVertexBuffer((UINT)uBytes, m_dwUsage, m_dwFVF, D3DPOOL_SYSTEMMEM, &m_pVertexBuffer)))
    {
        m_pVertexBuffer = nullptr;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Returns the vertex buffer interface, not the mapped vertices, and adds no reference for the
// caller. The stride is reported even when there is no buffer.
void* C3DObjectDX81::GetVertexData(BYTE* pStride)
{
    if (pStride)
        *pStride = (BYTE)Layout().m_dwStride;
    return m_pVertexBuffer;
}

// Locks the index object and then the whole vertex buffer. Vertices that are already locked keep
// their pointer, so a repeated call does not lock the buffer twice. The index object's result is
// returned even though the vertices may have been locked after it failed.
HRESULT C3DObjectDX81::Lock()
{
    if (!m_pIndex)
        return RESULT_FAILED;
    const HRESULT hr = m_pIndex->Lock();
    if (m_pVertexBuffer && !m_pLockedVertices)
    {
        BYTE* pData = nullptr;
        if (FAILED(m_pVertexBuffer->Lock(0, 0, &pData, 0)))
            return RESULT_FAILED;
        m_pLockedVertices = pData;
    }
    return hr;
}

HRESULT C3DObjectDX81::Unlock(BYTE bRebuild)
{
    // The base class runs first, while VertexAt still reaches the vertices; after the lines below
    // the accessors no longer see them.
    C3DObjectPrivate::Unlock(bRebuild);
    if (m_pVertexBuffer && m_pLockedVertices)
        m_pVertexBuffer->Unlock();
    m_pLockedVertices = nullptr;
    // Without an index object the result is a failure, although the vertices have been unlocked by
    // then.
    return m_pIndex ? m_pIndex->Unlock(bRebuild) : RESULT_FAILED;
}

// Issues the object's full set of states. The order matters: general defaults come first, and the
// flag-dependent and point-sprite sections then overwrite some of them. BuildRenderState runs it
// either inside a recording or directly on the device.
void C3DObjectDX81::RecordStates(IDirect3DDevice8* pDevice)
{
    const SSharedInfos* pInfos = m_pSharedInfos;
    const DWORD r = m_dwRenderFlags;
    // Puts both stages in a neutral state, so nothing from an earlier object carries over into the
    // block. Stage 0 is then set up again below, while stage 1 stays disabled.
    for (DWORD dwStage = 0; dwStage < 2; ++dwStage)
    {
        pDevice->SetTexture(dwStage, nullptr);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        pDevice->SetTextureStageState(dwStage, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
        pDevice->SetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, 0);
    }

    // Stage 0 multiplies two sources: normally texture by vertex diffuse. With
    // OBJECT_RENDER_SINGLE_COLOR the first is the texture factor, set from m_dwColor, and the
    // second is the texture, or diffuse if OBJECT_RENDER_TEXTURE0 is not set.
    DWORD dwArg1 = D3DTA_TEXTURE, dwArg2 = D3DTA_DIFFUSE;
    if (r & OBJECT_RENDER_SINGLE_COLOR)
    {
        dwArg1 = D3DTA_TFACTOR;
        dwArg2 = (r & OBJECT_RENDER_TEXTURE0) ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
    }
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_CURRENT);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, dwArg1);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, dwArg2);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, dwArg1);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, dwArg2);

    // A light needs both the object's flag and the shared switch. The shared values are read when
    // the block is built, so a later change shows in the block only after another
    // BuildRenderState.
    pDevice->LightEnable(0, Bool((r & OBJECT_RENDER_LIGHTS) && pInfos->m_light[0].bEnabled));
    pDevice->LightEnable(1, Bool((r & OBJECT_RENDER_LIGHTS) && pInfos->m_light[1].bEnabled));
    pDevice->LightEnable(2, FALSE);

    pDevice->SetRenderState(D3DRS_FOGENABLE, Bool((r & OBJECT_RENDER_FOG) && pInfos->m_fog.bEnabled));
    pDevice->SetRenderState(D3DRS_LIGHTING, Bool((r & OBJECT_RENDER_LIGHTING) && pInfos->m_bLighting[0]));
    pDevice->SetRenderState(D3DRS_SPECULARENABLE, Bool((r & OBJECT_RENDER_SPECULAR) && pInfos->m_bSpecular[0]));
    pDevice->SetRenderState(D3DRS_ZENABLE, Bool(r & OBJECT_RENDER_DEPTH_TEST));
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, Bool(r & OBJECT_RENDER_DEPTH_WRITE));
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);

    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With a reference of 1 and greater-or-equal, only fully transparent pixels are dropped: alpha
    // 0 fails and alpha 1 passes.
    pDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    pDevice->SetRenderState(D3DRS_CLIPPING, TRUE);
    pDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_VERTEXBLEND, 0);
    pDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_AMBIENT, pInfos->m_dwAmbientColor);
    pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    pDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    pDevice->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_LOCALVIEWER, FALSE);

    // Chooses where lighting takes its colours from. With the flag, diffuse and ambient use the
    // vertex diffuse colour, specular the vertex specular colour, and emissive the material that
    // ApplyPartMaterialAndTextures sets. Without it all four use the vertex specular colour.
    if (r & OBJECT_RENDER_MATERIAL)
    {
        pDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        pDevice->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        pDevice->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        pDevice->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
    else
    {
        pDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2);
        pDevice->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        pDevice->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2);
        pDevice->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2);
    }
    // The vertex colour sources chosen above take effect only while this state is on.
    pDevice->SetRenderState(D3DRS_COLORVERTEX, TRUE);

    // SetDrawStates runs after the block is applied and sets the alpha test again from
    // OBJECT_RENDER_ALPHA, so its value wins in the draws that call it.
    if (r & OBJECT_RENDER_ALPHA_TEST)
    {
        pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        pDevice->SetRenderState(D3DRS_ALPHAREF, 1);
        pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }

    // Comes last because it overrides lighting, shading and the second colour argument set above.
    // The second alpha argument is not changed, so alpha keeps the source chosen earlier.
    if (IsPointSprite())
    {
        pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        // Render states are DWORDs, so a float is passed as its bit pattern: 1.0f goes in as
        // 0x3F800000. With point scaling off the size is in pixels, limited here to the range 0 to
        // 100.
        pDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(pInfos->m_fPointSizeMax));
        pDevice->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
        pDevice->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(100.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        pDevice->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(1.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(0.0f));
    }
}

// Records the state block on the first call and refreshes it on later ones. It returns RESULT_OK
// even without a device or when recording fails; the token then stays 0 and the next call records
// again.
HRESULT C3DObjectDX81::BuildRenderState()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return RESULT_OK;
    if (m_dwStateBlock == 0)
    {
        // Between Begin and End the device stores the states instead of applying them, so this
        // path leaves the current device state alone.
        pDevice->BeginStateBlock();
        RecordStates(pDevice);
        DWORD dwToken = 0;
        if (SUCCEEDED(pDevice->EndStateBlock(&dwToken)))
            m_dwStateBlock = dwToken;
    }
    else
    {
        // A capture reads the device's current values, so the states must really be set first, and
        // they stay set afterwards. It refreshes only the states the block was recorded with; a
        // state that a new flag adds needs InvalidateDeviceObjects and a fresh recording.
        RecordStates(pDevice);
        pDevice->CaptureStateBlock(m_dwStateBlock);
    }
    return RESULT_OK;
}

HRESULT C3DObjectDX81::ApplyRenderState()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return RESULT_OK;
    if (m_dwStateBlock)
        pDevice->ApplyStateBlock(m_dwStateBlock);
    // Set after the block because the block holds the colour from its last build, while m_dwColor
    // may have changed since.
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
    return RESULT_OK;
}

HRESULT C3DObjectDX81::RestoreDeviceObjects()
{
    return BuildRenderState() < 0 ? RESULT_FAILED : RESULT_OK;
}

// Direct3D 8 requires state blocks to be deleted before a device reset. The vertex buffer is in
// system memory and survives the reset, so it is kept. RestoreDeviceObjects records a new block
// afterwards.
HRESULT C3DObjectDX81::InvalidateDeviceObjects()
{
    DeleteStateBlock();
    return RESULT_OK;
}

// Sets the states that depend on shared switches as they are now, so toggling depth writes, fog,
// alpha, specular or wireframe takes effect without rebuilding the block. It must therefore follow
// ApplyRenderState.
void C3DObjectDX81::SetDrawStates(IDirect3DDevice8* pDevice, bool bPointSize)
{
    const SSharedInfos* pInfos = m_pSharedInfos;
    const DWORD r = m_dwRenderFlags;
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, Bool((r & OBJECT_RENDER_DEPTH_WRITE) && pInfos->m_bDepthWrite[0]));
    pDevice->SetRenderState(D3DRS_FOGENABLE, Bool((r & OBJECT_RENDER_FOG) && pInfos->m_fog.bEnabled));
    // One value drives both blending and the alpha test, so they go on and off together.
    const DWORD dwAlpha = Bool((r & OBJECT_RENDER_ALPHA) && pInfos->m_bAlpha[0]);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, dwAlpha);
    pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, dwAlpha);
    pDevice->SetRenderState(D3DRS_SPECULARENABLE, Bool((r & OBJECT_RENDER_SPECULAR) && pInfos->m_bSpecular[0]));
    pDevice->SetRenderState(D3DRS_FILLMODE, ((r & OBJECT_RENDER_WIREFRAME) || pInfos->m_bWireframe) ? D3DFILL_WIREFRAME
                                                                                                    : D3DFILL_SOLID);
    if (bPointSize && IsPointSprite())
        pDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(m_fPointSize));
}

// Binds what every draw path needs: world matrix, vertex stream and fixed-function vertex format.
// ApplyTransform goes first, ahead of the read of m_pMatrix.
void C3DObjectDX81::CommonSetup(IDirect3DDevice8* pDevice)
{
    ApplyTransform();
    pDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m_pMatrix));
    pDevice->SetStreamSource(0, m_pVertexBuffer, m_dwStride);
    pDevice->SetVertexShader(m_dwFVF);
    pDevice->SetPixelShader(0);
}

// Materials are indexed by record and textures by record and stage, two entries per record: record
// 3 uses entries 6 and 7. The bound is the object's own part count, checked separately because
// Record tests the index object's count.
void C3DObjectDX81::ApplyPartMaterialAndTextures(IDirect3DDevice8* pDevice, DWORD dwRecord)
{
    const DWORD r = m_dwRenderFlags;
    if ((r & OBJECT_RENDER_MATERIAL) && m_pMaterials && dwRecord < m_dwPartCount)
        pDevice->SetMaterial(reinterpret_cast<const D3DMATERIAL8*>(&m_pMaterials[dwRecord]));
    if (!m_ppTextures || dwRecord >= m_dwPartCount)
        return;
    if (r & OBJECT_RENDER_TEXTURE0)
        if (C3DTexture* pTexture = m_ppTextures[2 * dwRecord])
            pTexture->Apply(r, 0);
    if (r & OBJECT_RENDER_TEXTURE1)
        if (C3DTexture* pTexture = m_ppTextures[2 * dwRecord + 1])
            pTexture->Apply(r, 1);
}

// Draws one record with the bindings already in place. Negative values are refused because the
// casts to UINT would turn -1 into 4294967295.
HRESULT C3DObjectDX81::DrawRecord(IDirect3DDevice8* pDevice, const SDrawPart* pRecord)
{
    if (pRecord->m_iFirstIndex < 0 || pRecord->m_iPrimitiveCount < 0 || pRecord->m_iVertexCount < 0)
        return RESULT_FAILED;
    HRESULT hr;
    // Point sprites are drawn without indices, so here m_iFirstIndex counts vertices from the
    // start of the stream.
    if (IsPointSprite())
        hr = pDevice->DrawPrimitive(D3DPT_POINTLIST, (UINT)pRecord->m_iFirstIndex, (UINT)pRecord->m_iPrimitiveCount);
    else
    {
        const D3DPRIMITIVETYPE eType = PrimitiveType(pRecord->m_iPrimitiveType);
        if (eType == (D3DPRIMITIVETYPE)0)
            return RESULT_FAILED;
        hr = pDevice->DrawIndexedPrimitive(eType, 0, (UINT)pRecord->m_iVertexCount, (UINT)pRecord->m_iFirstIndex,
                                           (UINT)pRecord->m_iPrimitiveCount);
    }
    return FAILED(hr) ? RESULT_FAILED : RESULT_OK;
}

// Draws the parts from dwFirst up to, but not including, dwEnd. Each part's m_iId names the record
// that is really drawn: if part 0 has id 2, the geometry, cull mode, material and textures all
// come from record 2. Reordering the ids thus changes the draw order without moving records.
void C3DObjectDX81::DrawParts(DWORD dwFirst, DWORD dwEnd)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return;
    for (DWORD i = dwFirst; i < dwEnd; ++i)
    {
        const SDrawPart* pPart = Record(i);
        if (!pPart)
            break;
        const DWORD j = (DWORD)pPart->m_iId;
        SDrawPart* pRecord = Record(j);
        if (!pRecord)
            continue; // an id naming no record draws nothing
        // Clears the stage so that a part with no texture does not show the one of the part before
        // it.
        pDevice->SetTexture(0, nullptr);
        ApplyPartMaterialAndTextures(pDevice, j);
        pDevice->SetRenderState(D3DRS_CULLMODE, CullMode(pRecord->m_iCullMode));
        m_pIndex->Submit(pRecord);
        DrawRecord(pDevice, pRecord);
    }
}

// Goes from general to specific: the state block if the flags ask for it, then the current
// switches, the shared bindings, and the parts. Each step may override the one before, so the
// order must stay.
void C3DObjectDX81::Draw()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice || !m_pIndex)
        return;
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        ApplyRenderState();
    // Set directly as well, because an object without OBJECT_RENDER_STATE_BLOCK gets no depth-test
    // state from a block.
    pDevice->SetRenderState(D3DRS_ZENABLE, Bool(m_dwRenderFlags & OBJECT_RENDER_DEPTH_TEST));
    SetDrawStates(pDevice, true);
    CommonSetup(pDevice);
    DrawParts(0, m_pIndex->m_dwPartCount);
}

// Takes the same steps as Draw for a single part, whose m_iId again selects the record. If that id
// names no record the call fails, but the states and bindings set before the check remain on the
// device.
HRESULT C3DObjectDX81::DrawPart(DWORD dwPart)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    const SDrawPart* pPart = Record(dwPart);
    if (!pDevice || !pPart)
        return RESULT_FAILED;
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        ApplyRenderState();
    SetDrawStates(pDevice, true);
    CommonSetup(pDevice);
    SDrawPart* pRecord = Record((DWORD)pPart->m_iId);
    if (!pRecord)
        return RESULT_FAILED;
    pDevice->SetTexture(0, nullptr);
    ApplyPartMaterialAndTextures(pDevice, (DWORD)pPart->m_iId);
    pDevice->SetRenderState(D3DRS_CULLMODE, CullMode(pRecord->m_iCullMode));
    m_pIndex->Submit(pRecord);
    return DrawRecord(pDevice, pRecord);
}

// Draws all parts with the caller's render states, textures and material. Only the bindings of
// CommonSetup and the cull mode of each record are set.
void C3DObjectDX81::DrawNoState()
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice || !m_pIndex)
        return;
    CommonSetup(pDevice);
    for (DWORD i = 0; i < m_pIndex->m_dwPartCount; ++i)
    {
        const SDrawPart* pPart = Record(i);
        if (!pPart)
            break;
        SDrawPart* pRecord = Record((DWORD)pPart->m_iId);
        if (!pRecord)
            continue;
        pDevice->SetRenderState(D3DRS_CULLMODE, CullMode(pRecord->m_iCullMode));
        m_pIndex->Submit(pRecord);
        DrawRecord(pDevice, pRecord);
    }
}

// Here the cull mode is left to the caller as well, unlike in DrawNoState.
HRESULT C3DObjectDX81::DrawPartNoState(DWORD dwPart)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    const SDrawPart* pPart = Record(dwPart);
    if (!pDevice || !pPart)
        return RESULT_FAILED;
    CommonSetup(pDevice);
    SDrawPart* pRecord = Record((DWORD)pPart->m_iId);
    if (!pRecord)
        return RESULT_FAILED;
    m_pIndex->Submit(pRecord);
    return DrawRecord(pDevice, pRecord);
}

// Prepares the device for one part without drawing it; DrawPartRange then issues the draws. The
// false argument leaves out the point size, which DrawPartRange sets itself for each range.
HRESULT C3DObjectDX81::BeginPartDraw(DWORD dwPart)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    const SDrawPart* pPart = Record(dwPart);
    if (!pDevice || !pPart)
        return RESULT_FAILED;
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        ApplyRenderState();
    SetDrawStates(pDevice, false);
    CommonSetup(pDevice);
    pDevice->SetTexture(0, nullptr);
    const DWORD j = (DWORD)pPart->m_iId;
    SDrawPart* pRecord = Record(j);
    if (!pRecord)
        return RESULT_FAILED;
    ApplyPartMaterialAndTextures(pDevice, j);
    return m_pIndex->Submit(pRecord);
}

// Draws straight from the vertex stream, without indices, using what BeginPartDraw bound. Point
// size and colour are sent each time, so the caller may change them between ranges. The first
// argument is ignored.
HRESULT C3DObjectDX81::DrawPartRange(DWORD, DWORD dwStartVertex, DWORD dwPrimitiveCount, int32_t iPrimitiveType,
                                     int32_t iCullMode)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice)
        return RESULT_FAILED;
    if (IsPointSprite())
        pDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(m_fPointSize));
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
    pDevice->SetRenderState(D3DRS_CULLMODE, CullMode(iCullMode));
    const D3DPRIMITIVETYPE eType = PrimitiveType(iPrimitiveType);
    if (eType == (D3DPRIMITIVETYPE)0)
        return RESULT_FAILED;
    return FAILED(pDevice->DrawPrimitive(eType, dwStartVertex, dwPrimitiveCount)) ? RESULT_FAILED : RESULT_OK;
}

// Does nothing; the states set by BeginPartDraw stay on the device.
void C3DObjectDX81::EndPartDraw(DWORD) {}

// Vertex accessors: through the locked data, by the kind's layout.

void C3DObjectDX81::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX,
                              float fNY, float fNZ, DWORD dwSpecular)
{
    // Outside Lock and Unlock, or for an index past the end, the call is silently ignored.
    BYTE* p = VertexAt(dwIndex);
    if (!p)
        return;
    const SVertexLayoutDX81& layout = Layout();
    const float position[3] = {fX, fY, fZ};
    WriteFloats(p, position, 3);
    // Written without a check because all four layouts have a diffuse colour; the other optional
    // fields are tested for -1.
    std::memcpy(p + layout.m_iColor, &dwColor, 4);
    const float uv[2] = {fU, fV};
    // Both UV sets get the same pair; SetVertexUV1 can then give the second its own values.
    if (layout.m_iUV0 >= 0)
        WriteFloats(p + layout.m_iUV0, uv, 2);
    if (layout.m_iUV1 >= 0)
        WriteFloats(p + layout.m_iUV1, uv, 2);
    if (layout.m_iNormal >= 0)
    {
        const float normal[3] = {fNX, fNY, fNZ};
        WriteFloats(p + layout.m_iNormal, normal, 3);
    }
    if (layout.m_iSpecular >= 0)
        std::memcpy(p + layout.m_iSpecular, &dwSpecular, 4);
}

void C3DObjectDX81::SetVertexPosition(DWORD dwIndex, const vec3* pPosition)
{
    BYTE* p = VertexAt(dwIndex);
    if (p && pPosition)
    {
        const float position[3] = {pPosition->x, pPosition->y, pPosition->z};
        WriteFloats(p, position, 3);
    }
}

void C3DObjectDX81::SetVertexUV(DWORD dwIndex, float fU, float fV)
{
    BYTE* p = VertexAt(dwIndex);
    if (p && Layout().m_iUV0 >= 0)
    {
        const float uv[2] = {fU, fV};
        WriteFloats(p + Layout().m_iUV0, uv, 2);
    }
}

void C3DObjectDX81::SetVertexUV1(DWORD dwIndex, float fU, float fV)
{
    BYTE* p = VertexAt(dwIndex);
    if (p && Layout().m_iUV1 >= 0)
    {
        const float uv[2] = {fU, fV};
        WriteFloats(p + Layout().m_iUV1, uv, 2);
    }
}

void C3DObjectDX81::SetVertexNormal(DWORD dwIndex, const vec3* pNormal)
{
    BYTE* p = VertexAt(dwIndex);
    if (p && pNormal && Layout().m_iNormal >= 0)
    {
        const float normal[3] = {pNormal->x, pNormal->y, pNormal->z};
        WriteFloats(p + Layout().m_iNormal, normal, 3);
    }
}

void C3DObjectDX81::SetVertexColor(DWORD dwIndex, DWORD dwColor)
{
    if (BYTE* p = VertexAt(dwIndex))
        std::memcpy(p + Layout().m_iColor, &dwColor, 4);
}

void C3DObjectDX81::SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular)
{
    BYTE* p = VertexAt(dwIndex);
    if (p && Layout().m_iSpecular >= 0)
        std::memcpy(p + Layout().m_iSpecular, &dwSpecular, 4);
}

// Fills only the outputs that are requested and that the layout has; the rest keep the caller's
// values. When the vertex is not reachable nothing at all is written.
void C3DObjectDX81::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular)
{
    if (!VertexAt(dwIndex))
        return;
    const SVertexLayoutDX81& layout = Layout();
    if (pPosition)
        GetVertexPosition(pPosition, dwIndex);
    if (pColor)
        *pColor = GetVertexColor(dwIndex);
    if (pUV && layout.m_iUV0 >= 0)
        GetVertexUV(pUV, dwIndex);
    if (pNormal && layout.m_iNormal >= 0)
        GetVertexNormal(pNormal, dwIndex);
    if (pSpecular && layout.m_iSpecular >= 0)
        *pSpecular = GetVertexSpecular(dwIndex);
}

// Like the other single-field getters, it leaves the answer to the base class when the vertex is
// not reachable; those for optional fields also do so when the layout lacks the field. On success
// pOut is written and returned, so it must not be null.
vec3* C3DObjectDX81::GetVertexPosition(vec3* pOut, DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p)
        return C3DObject::GetVertexPosition(pOut, dwIndex);
    float position[3];
    ReadFloats(p, position, 3);
    *pOut = vec3{position[0], position[1], position[2]};
    return pOut;
}

vec2* C3DObjectDX81::GetVertexUV(vec2* pOut, DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p || Layout().m_iUV0 < 0)
        return C3DObject::GetVertexUV(pOut, dwIndex);
    float uv[2];
    ReadFloats(p + Layout().m_iUV0, uv, 2);
    *pOut = vec2{uv[0], uv[1]};
    return pOut;
}

vec2* C3DObjectDX81::GetVertexUV1(vec2* pOut, DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p || Layout().m_iUV1 < 0)
        return C3DObject::GetVertexUV1(pOut, dwIndex);
    float uv[2];
    ReadFloats(p + Layout().m_iUV1, uv, 2);
    *pOut = vec2{uv[0], uv[1]};
    return pOut;
}

vec3* C3DObjectDX81::GetVertexNormal(vec3* pOut, DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p || Layout().m_iNormal < 0)
        return C3DObject::GetVertexNormal(pOut, dwIndex);
    float normal[3];
    ReadFloats(p + Layout().m_iNormal, normal, 3);
    *pOut = vec3{normal[0], normal[1], normal[2]};
    return pOut;
}

DWORD C3DObjectDX81::GetVertexColor(DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p)
        return C3DObject::GetVertexColor(dwIndex);
    DWORD dwColor;
    std::memcpy(&dwColor, p + Layout().m_iColor, 4);
    return dwColor;
}

DWORD C3DObjectDX81::GetVertexSpecular(DWORD dwIndex)
{
    const BYTE* p = VertexAt(dwIndex);
    if (!p || Layout().m_iSpecular < 0)
        return C3DObject::GetVertexSpecular(dwIndex);
    DWORD dwSpecular;
    std::memcpy(&dwSpecular, p + Layout().m_iSpecular, 4);
    return dwSpecular;
}
