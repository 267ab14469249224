// C3DTexture: base behaviour of textures and the three picture loads.
#include "engine/render/3DTexture.h"

#include <new>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/PictureQueue.h"
#include "engine/render/ResourceName.h"

C3DTexture::C3DTexture(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwFlags(0), m_dwFilterFlags(0), m_byDepth(0), m_wWidth(0), m_wHeight(0),
      m_pszName(nullptr), m_pPendingQueue(nullptr)
{
}

C3DTexture::~C3DTexture()
{
    if (m_pPendingQueue)
        m_pPendingQueue->Forget(this);
    delete[] m_pszName;
}

HRESULT C3DTexture::Init()
{
    return RESULT_OK;
}

HRESULT C3DTexture::Release()
{
    if (m_pPendingQueue)
        m_pPendingQueue->Forget(this);
    m_byDepth = 0;
    m_wWidth = 0;
    m_wHeight = 0;
    return RESULT_OK;
}

void C3DTexture::Apply(DWORD, DWORD) {}

void C3DTexture::Bind(DWORD) {}

HRESULT C3DTexture::CopyFromRenderTarget(BYTE, BYTE, BYTE, DWORD)
{
    return RESULT_FAILED;
}

DWORD C3DTexture::GetTexelColor(float, float)
{
    return 0;
}

HRESULT C3DTexture::CreateFromPixels(WORD, WORD, BYTE, const BYTE*, const WCHAR* pszName)
{
    if (!pszName)
        return RESULT_OK;
    WCHAR* pszCopy = DuplicateString(GetResourceName(m_pSharedInfos, pszName));
    if (!pszCopy)
        return RESULT_FAILED;
    delete[] m_pszName;
    m_pszName = pszCopy;
    return RESULT_OK;
}

namespace
{
// Hands a decoded picture to the texture: release the old one, make the new
// one, drop the picture.
HRESULT TakePicture(C3DTexture* pTexture, C3DTextureRaw* pRaw, HRESULT hrDecode, const WCHAR* pszName)
{
    HRESULT hr = RESULT_FAILED;
    if (hrDecode >= 0)
    {
        if (pTexture->Release() >= 0)
            hr = pTexture->CreateFromPixels(pRaw->m_wWidth, pRaw->m_wHeight, pRaw->m_byDepth, pRaw->m_pPixels, pszName);
    }
    pRaw->Release();
    delete pRaw;
    return hr;
}
} // namespace

HRESULT C3DTexture::MakeTextureFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    C3DTextureRaw* pRaw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!pRaw)
        return RESULT_FAILED;
    const HRESULT hr = pRaw->DecodeFromAddress(pData, dwSize, pszName);
    return TakePicture(this, pRaw, hr, pszName);
}

HRESULT C3DTexture::LoadTextureFromPacker(SPackerFile* pPacker)
{
    // During the world's load a picture whose size the header tells is decoded meanwhile by another thread.
    if (CPictureQueue* pQueue = CPictureQueue::Active(); pQueue && pQueue->Defer(this, pPacker))
        return RESULT_OK;
    C3DTextureRaw* pRaw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!pRaw)
        return RESULT_FAILED;
    const HRESULT hr = pRaw->DecodeFromPacker(pPacker);
    return TakePicture(this, pRaw, hr, pPacker->szEntryName);
}

HRESULT C3DTexture::LoadTextureFromFile(const WCHAR* pszPath)
{
    C3DTextureRaw* pRaw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!pRaw)
        return RESULT_FAILED;
    const HRESULT hr = pRaw->DecodeFromFile(pszPath);
    return TakePicture(this, pRaw, hr, pszPath);
}

bool C3DTexture::IsLoaded()
{
    return m_byDepth != 0 || m_wWidth != 0 || m_wHeight != 0;
}
