// C3DShaderDX81: pixel shaders from memory, a pack entry or a file, assembled and created on the device.
#include "engine/render/dx81/ShaderDX81.h"

#include <cstdio>
#include <new>

#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTexture.h"
#include "engine/render/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3DX8.h"

// Turns pixel shader text into a Direct3D 8 shader and switches it on and off around drawing. Each
// of the three loaders first releases the old shader, passes its source to the base class,
// assembles the text with D3DX and ends in CreateFromAssembly. The handle m_dwPixelShader is the
// shared state: 0 means no shader, and Apply and CopyFrame then do nothing.
C3DShaderDX81::C3DShaderDX81(SSharedInfos* pSharedInfos) : C3DShader(pSharedInfos), m_dwPixelShader(0) {}

C3DShaderDX81::~C3DShaderDX81()
{
    DeleteShader();
}

HRESULT C3DShaderDX81::Init()
{
    return RESULT_OK;
}

void C3DShaderDX81::DeleteShader()
{
    if (m_dwPixelShader)
        if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
            pDevice->DeletePixelShader(m_dwPixelShader);
    // Cleared even when no device is left to delete it on, so that a stale handle is never used
    // again.
    m_dwPixelShader = 0;
}

HRESULT C3DShaderDX81::Release()
{
    // If the base class refuses, the shader and its handle stay as they were.
    if (C3DShader::Release() < 0)
        return RESULT_FAILED;
    DeleteShader();
    return RESULT_OK;
}

HRESULT C3DShaderDX81::CopyFrame(C3DTexture* pTexture, DWORD dwLevel)
{
    // The frame is copied only for a shader that exists; without one, skipping the copy counts as
    // success.
    if (m_dwPixelShader && pTexture)
        return pTexture->CopyFromRenderTarget(0, 1, 0, dwLevel);
    return RESULT_OK;
}

void C3DShaderDX81::Apply(C3DTexture*, C3DTexture*, C3DTexture*)
{
    if (m_dwPixelShader)
        if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
            pDevice->SetPixelShader(m_dwPixelShader);
}

void C3DShaderDX81::Stop()
{
    if (IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos))
        pDevice->SetPixelShader(0);
}

// Takes over pCode and releases it on every path, so callers must not touch it afterwards. The
// handle is stored only on success, which leaves it 0 after a failed load.
HRESULT C3DShaderDX81::CreateFromAssembly(HRESULT hrAssemble, ID3DXBuffer* pCode)
{
    HRESULT hr = RESULT_FAILED;
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (SUCCEEDED(hrAssemble) && pCode && pDevice)
    {
        DWORD dwHandle = 0;
        if (SUCCEEDED(pDevice->CreatePixelShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), &dwHandle)))
        {
            m_dwPixelShader = dwHandle;
            hr = RESULT_OK;
        }
    }
    if (pCode)
        pCode->Release();
    return hr;
}

HRESULT C3DShaderDX81::LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    if (Release() < 0)
        return RESULT_FAILED;
    C3DShader::LoadFromAddress(pData, dwSize, pszName);
    if (!pData)
        return RESULT_FAILED;
    ID3DXBuffer* pCode = nullptr;
    const HRESULT hr = D3DXAssembleShader(pData, dwSize, 0, nullptr, &pCode, nullptr);
    return CreateFromAssembly(hr, pCode);
}

HRESULT C3DShaderDX81::LoadFromPacker(SPackerFile* pPacker)
{
    if (Release() < 0)
        return RESULT_FAILED;
    if (!pPacker || !pPacker->pFile)
        return RESULT_FAILED;
    C3DShader::LoadFromPacker(pPacker);
    const DWORD dwSize = pPacker->dwEntrySize;
    // One byte more than the entry, for the terminating zero, which is not counted in the size
    // given to the assembler.
    char* pText = new (std::nothrow) char[(size_t)dwSize + 1];
    if (!pText)
        return RESULT_FAILED;
    // A short read is refused, so that a truncated shader is not assembled.
    if (std::fread(pText, 1, dwSize, pPacker->pFile) != dwSize)
    {
        delete[] pText;
        return RESULT_FAILED;
    }
    pText[dwSize] = 0;
    ID3DXBuffer* pCode = nullptr;
    const HRESULT hr = D3DXAssembleShader(pText, dwSize, 0, nullptr, &pCode, nullptr);
    // The assembler's result has its own buffer, so the text can go before the shader is created.
    delete[] pText;
    return CreateFromAssembly(hr, pCode);
}

HRESULT C3DShaderDX81::LoadFromFile(const WCHAR* pszPath)
{
    if (Release() < 0)
        return RESULT_FAILED;
    if (!pszPath)
        return RESULT_FAILED;
    C3DShader::LoadFromFile(pszPath);
    ID3DXBuffer* pCode = nullptr;
    const HRESULT hr = D3DXAssembleShaderFromFileW(pszPath, 0, nullptr, &pCode, nullptr);
    return CreateFromAssembly(hr, pCode);
}
