// C3DTextureDX81: a one-level managed Direct3D 8 texture made from a decoded picture, with its per-draw states.
#pragma once

#include "engine/render/3DTexture.h"
#include "platform/d3d8/D3D8.h"

class C3DTextureDX81 : public C3DTexture
{
public:
    explicit C3DTextureDX81(SSharedInfos* pSharedInfos);
    ~C3DTextureDX81() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Apply(DWORD dwRenderFlags, DWORD dwStage) override;
    void Bind(DWORD dwStage) override;
    HRESULT CopyFromRenderTarget(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel) override;
    DWORD GetTexelColor(float fU, float fV) override;
    HRESULT CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                             const WCHAR* pszName) override;

    // Texture format of a picture depth (D3DFMT_UNKNOWN for a depth with none).
    static D3DFORMAT FormatOfDepth(BYTE byDepth);
    // The sampler filters of the filter flags.
    static DWORD MinFilter(DWORD dwFilterFlags);
    static DWORD MagFilter(DWORD dwFilterFlags);

    IDirect3DTexture8* m_pTexture;

private:
    // Releases m_pTexture (when held) and takes its bytes off the renderer's count.
    void DropTexture();
};
