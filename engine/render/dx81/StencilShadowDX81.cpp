// C3DStencilShadowDX81: two stencil passes over the volume lists, then the darkening quad from a managed buffer.
#include "engine/render/dx81/StencilShadowDX81.h"

#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/dx81/3DEngineDX81.h"

namespace
{

// Position already in screen space (0x004) plus a diffuse colour (0x040), which makes 0x44. Such
// vertices skip the world, view and projection transforms.
constexpr DWORD FVF_QUAD = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
static_assert(FVF_QUAD == 0x44);

// The count is in positions, three to a triangle: 36 positions draw 12 triangles. The stride of 12
// is three packed floats. DrawPrimitiveUP leaves stream 0 unset, so a later draw from a vertex
// buffer must set its stream again.
HRESULT DrawList(IDirect3DDevice8* pDevice, const float* pPositions, DWORD dwPositions)
{
    pDevice->SetVertexShader(D3DFVF_XYZ);
    return pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, dwPositions / 3, pPositions, 12);
}

// Only a pixel that passes the depth test changes its count; one that fails keeps it. The volume
// is therefore counted only where it lies in front of the scene already drawn.
void SetPassStates(IDirect3DDevice8* pDevice, DWORD dwPass, DWORD dwCull)
{
    pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    pDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILPASS, dwPass);
    pDevice->SetRenderState(D3DRS_CULLMODE, dwCull);
}

} // namespace

C3DStencilShadowDX81::C3DStencilShadowDX81(SSharedInfos* pSharedInfos)
    : C3DStencilShadow(pSharedInfos), m_pQuadBuffer(nullptr)
{
}

C3DStencilShadowDX81::~C3DStencilShadowDX81()
{
    ReleaseQuad();
}

void C3DStencilShadowDX81::ReleaseQuad()
{
    if (m_pQuadBuffer)
        m_pQuadBuffer->Release();
    m_pQuadBuffer = nullptr;
}

HRESULT C3DStencilShadowDX81::Init(DWORD dwCasterCount, DWORD dwShadowColor)
{
    if (C3DStencilShadow::Init(dwCasterCount, dwShadowColor) < 0)
        return RESULT_FAILED;
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    // Drops the quad of an earlier Init, which the creation below would otherwise overwrite and
    // leak. The managed pool lets Direct3D restore the new one after a device reset.
    ReleaseQuad();
    if (!pDevice || FAILED(pDevice->CreateVertexBuffer(4 * sizeof(SShadowQuadVertexDX81), D3DUSAGE_WRITEONLY, FVF_QUAD,
                                                       D3DPOOL_MANAGED, &m_pQuadBuffer)))
    {
        m_pQuadBuffer = nullptr;
        return RESULT_FAILED;
    }
    // The size is read once, here. If the virtual size changes, the quad keeps covering the old
    // area until Init runs again.
    const float fW = (float)m_pSharedInfos->m_wVirtualWidth;
    const float fH = (float)m_pSharedInfos->m_wVirtualHeight;
    // Ordered bottom left, top left, bottom right, top right. As a strip this gives two clockwise
    // triangles, which the counter-clockwise culling in Render lets through. The opaque alpha
    // passes an alpha test of greater than 1.
    const SShadowQuadVertexDX81 quad[4] = {{0.0f, fH, 0.0f, 0.0f, 0xFF000000u},
                                           {0.0f, 0.0f, 0.0f, 0.0f, 0xFF000000u},
                                           {fW, fH, 0.0f, 0.0f, 0xFF000000u},
                                           {fW, 0.0f, 0.0f, 0.0f, 0xFF000000u}};
    BYTE* pData = nullptr;
    if (FAILED(m_pQuadBuffer->Lock(0, 0, &pData, 0)) || !pData)
        return RESULT_FAILED;
    std::memcpy(pData, quad, sizeof(quad));
    m_pQuadBuffer->Unlock();
    return RESULT_OK;
}

HRESULT C3DStencilShadowDX81::Release()
{
    ReleaseQuad();
    return C3DStencilShadow::Release();
}

// Counts the caster's volume into the stencil buffer, multiplies the shadow colour over every
// pixel with a count other than 0, then resets part of the state. The depth buffer must already
// hold the scene, and counting starts from whatever the stencil buffer contains, since nothing
// here clears it.
HRESULT C3DStencilShadowDX81::Render(DWORD dwCaster)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice || !m_pCasters || dwCaster >= m_dwCasterCount)
        return RESULT_FAILED;
    const SShadowCaster& caster = m_pCasters[dwCaster];
    // A caster without side positions has no shadow to draw, which is not an error. Caps are
    // optional, and the sides are drawn without them.
    if (caster.m_dwSideCount == 0 || !caster.m_pSidePositions)
        return RESULT_OK;
    const bool bCaps = caster.m_dwCapCount != 0 && caster.m_pCapPositions;

    pDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m_matVolume));
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    pDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    pDevice->SetTexture(0, nullptr);
    pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    // The volume is tested against the scene's depth but must not write its own, or it would hide
    // later geometry. With colour writes off as well, it leaves its mark in the stencil buffer
    // alone.
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDevice->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    pDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    pDevice->SetRenderState(D3DRS_STENCILREF, 1);

    // Front faces count up, back faces count down.
    const DWORD passes[2][2] = {{D3DSTENCILOP_INCR, D3DCULL_CCW}, {D3DSTENCILOP_DECRSAT, D3DCULL_CW}};
    // A surface inside the volume has the front face before it and the back face behind it: the
    // count goes to 1 and stays. A surface beyond the volume gets 1 and then 0. Counting up has to
    // come first, because the saturating decrement stops at 0 and a back face drawn first would be
    // lost.
    for (const auto& pass : passes)
    {
        SetPassStates(pDevice, pass[0], pass[1]);
        DrawList(pDevice, caster.m_pSidePositions, caster.m_dwSideCount);
        if (bCaps)
        {
            SetPassStates(pDevice, pass[0], pass[1]);
            DrawList(pDevice, caster.m_pCapPositions, caster.m_dwCapCount);
        }
    }

    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The value 15 enables red, green, blue and alpha again (1 + 2 + 4 + 8); otherwise the quad
    // would be invisible.
    pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwShadowColor);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Source times destination plus nothing multiplies the picture by the shadow colour. A grey of
    // 0x80 is about 0.5 and takes a channel from 200 to about 100; white changes nothing.
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    pDevice->SetRenderState(D3DRS_STENCILREF, 0);
    // With the reference at 0, just the pixels whose count is not 0 pass.
    pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    pDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    pDevice->SetVertexShader(FVF_QUAD);
    // Needed after the volume draws, which fed the device from plain memory.
    pDevice->SetStreamSource(0, m_pQuadBuffer, sizeof(SShadowQuadVertexDX81));
    HRESULT hr = pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    // Blend factors, blending, stencil and depth writes are put back for later draws. Cull mode,
    // texture factor and stage states stay as set here.
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    hr = pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    // Draws the volume once more as white lines. Culling is off so that both sides show, and the
    // stencil test is already off, so no counts change. The world matrix set above still applies.
    if (m_bShowConstruct)
    {
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        DrawList(pDevice, caster.m_pSidePositions, caster.m_dwSideCount);
        if (bCaps)
            DrawList(pDevice, caster.m_pCapPositions, caster.m_dwCapCount);
        // Without this, everything drawn afterwards would be wireframe.
        hr = pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    return FAILED(hr) ? RESULT_FAILED : RESULT_OK;
}
