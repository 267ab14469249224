// C3DEngineDX81: the Direct3D 8 renderer (device creation and reset, lights, fog, frames, factories).
#pragma once

#include <bit>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "platform/d3d8/D3D8.h"

// The back end's private block, published as m_pRendererData of the shared-infos block.
struct SRendererDataDX81
{
    HWND m_hWnd;
    BYTE m_bPreserveFpu;
    BYTE m_bPureDevice;
    DWORD m_dwDefaultBehavior;
    DWORD m_dwDeviceSummary; // vertex processing (1 hardware, 2 mixed, 4 software, 0x10 pure, 0x20 FPU) | type << 8
    DWORD m_dwBehavior;
    BYTE m_bReferenceDevice;
    IDirect3D8* m_pD3D;
    D3DDISPLAYMODE m_displayMode;
    D3DPRESENT_PARAMETERS m_presentParameters;
    D3DCAPS8 m_caps;
    IDirect3DDevice8* m_pDevice;
    DWORD m_dwStateBlock;
    D3DLIGHT8 m_lights[2];
    BYTE m_bTableFog;
    BYTE m_bVertexFog;
    BYTE m_bWFog;
    BYTE m_bZFog;
};

// Float-valued render states take the bits of the single-precision value.
inline DWORD FloatBits(float f)
{
    return std::bit_cast<DWORD>(f);
}

class C3DEngineDX81 : public C3DEngine
{
public:
    explicit C3DEngineDX81(SSharedInfos* pSharedInfos);
    ~C3DEngineDX81() override;

    HRESULT Load(HWND hWnd) override;
    HRESULT Unload() override;
    HRESULT SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                         bool bRestoreObjects) override;
    HRESULT RestoreVideoMode(bool bReleaseObjects) override;
    HRESULT SetLight(DWORD dwLight) override;
    HRESULT PointSpriteInit() override;
    HRESULT FogingInit() override;
    HRESULT BeginFrame() override;
    HRESULT EndFrame() override;
    void Clear() override;
    C3DObject* CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags) override;
    HRESULT DestroyObject(C3DObject* pObject) override;
    C3DObjectIndex* CreateObjectIndex(DWORD dwIndexCount, int32_t iWidthCode) override;
    HRESULT DestroyObjectIndex(C3DObjectIndex* pIndex) override;
    C3DTexture* CreateTexture(DWORD dwFlags, DWORD dwFilterFlags) override;
    HRESULT DestroyTexture(C3DTexture* pTexture) override;
    C3DShader* CreateShader(DWORD dwFlags) override;
    HRESULT DestroyShader(C3DShader* pShader) override;
    C3DStencilShadow* CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor) override;
    HRESULT DestroyStencilShadow(C3DStencilShadow* pShadow) override;
    HRESULT CheckCaps() override;
    virtual HRESULT HandleDeviceLost(HRESULT hrCode);

    // Present parameters of a mode, by the load's rules.
    static void FillPresentParameters(D3DPRESENT_PARAMETERS* pParams, HWND hWnd, UINT uWidth, UINT uHeight,
                                      bool bFullscreen, BYTE byColorBits, bool bVSync, D3DFORMAT eDesktopFormat);
    // m_dwDeviceSummary of a successful attempt.
    static DWORD DeviceSummary(DWORD dwBehavior, bool bReference);

    SRendererDataDX81 m_data;

private:
    HRESULT CreateDevice();
    void NewStateBlock();
    // Whether the default adapter offers a display mode of that size, which fullscreen play needs.
    bool OffersMode(UINT uWidth, UINT uHeight);
};

// The renderer's block behind m_pRendererData.
inline SRendererDataDX81* RendererDataDX81(SSharedInfos* pSharedInfos)
{
    return static_cast<SRendererDataDX81*>(pSharedInfos->m_pRendererData);
}

// The device of the renderer's block.
inline IDirect3DDevice8* DeviceDX81(SSharedInfos* pSharedInfos)
{
    SRendererDataDX81* pData = RendererDataDX81(pSharedInfos);
    return pData ? pData->m_pDevice : nullptr;
}

// Module factory of the registry: a new C3DEngineDX81 over the block, or null.
CBaseObject* CreateRendererDX81(SSharedInfos* pSharedInfos);
