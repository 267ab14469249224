// C3DStencilShadowDX81: a shadow volume counted into the stencil buffer, then a quad darkening the marked pixels.
#pragma once

#include "engine/render/3DStencilShadow.h"
#include "platform/d3d8/D3D8.h"

// A vertex of the darkening quad (D3DFVF_XYZRHW | D3DFVF_DIFFUSE).
struct SShadowQuadVertexDX81
{
    float x, y, z, rhw;
    DWORD dwColor;
};
static_assert(sizeof(SShadowQuadVertexDX81) == 20);

class C3DStencilShadowDX81 : public C3DStencilShadow
{
public:
    explicit C3DStencilShadowDX81(SSharedInfos* pSharedInfos);
    ~C3DStencilShadowDX81() override;

    HRESULT Init(DWORD dwCasterCount, DWORD dwShadowColor) override;
    HRESULT Release() override;
    HRESULT Render(DWORD dwCaster) override;

    IDirect3DVertexBuffer8* m_pQuadBuffer;

private:
    void ReleaseQuad();
};
