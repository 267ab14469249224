// C3DShaderDX81: a pixel shader assembled from ps.1.x text by D3DX8.
#pragma once

#include "engine/render/3DShader.h"

struct ID3DXBuffer;

class C3DShaderDX81 : public C3DShader
{
public:
    explicit C3DShaderDX81(SSharedInfos* pSharedInfos);
    ~C3DShaderDX81() override;

    HRESULT Init() override;
    HRESULT Release() override;
    HRESULT CopyFrame(C3DTexture* pTexture, DWORD dwLevel) override;
    void Apply(C3DTexture* pTexture0, C3DTexture* pTexture1, C3DTexture* pTexture2) override;
    void Stop() override;
    HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName) override;
    HRESULT LoadFromPacker(SPackerFile* pPacker) override;
    HRESULT LoadFromFile(const WCHAR* pszPath) override;

    DWORD m_dwPixelShader;

private:
    void DeleteShader();
    // CreatePixelShader with the code of an assembly result; releases the buffer.
    HRESULT CreateFromAssembly(HRESULT hrAssemble, ID3DXBuffer* pCode);
};
