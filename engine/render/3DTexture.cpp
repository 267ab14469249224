// C3DTexture: base behaviour of textures and the three picture loads.
#include "engine/render/3DTexture.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/PictureQueue.h"
#include "engine/render/ResourceName.h"

C3DTexture::C3DTexture(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwFlags(0), m_dwFilterFlags(0), m_byDepth(0), m_wWidth(0), m_wHeight(0),
      m_pszName(nullptr), m_pPendingQueue(nullptr), m_pPendingPicture(nullptr)
{
}

C3DTexture::~C3DTexture()
{
    // The queue must drop its reference before this object goes away.
    if (m_pPendingQueue)
        m_pPendingQueue->Forget(this);
    KeepPicture(nullptr, nullptr);
    delete[] m_pszName;
}

HRESULT C3DTexture::Init()
{
    return RESULT_OK;
}

// Drops pending work as well as the size, but keeps the name, which stays until CreateFromPixels
// replaces it.
HRESULT C3DTexture::Release()
{
    if (m_pPendingQueue)
        m_pPendingQueue->Forget(this);
    KeepPicture(nullptr, nullptr);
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
    // The copy is made before the old name is deleted, so a failure keeps the old one. A null name
    // changes nothing and succeeds.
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
        // The old texture is released only after a good decode, so an unreadable picture leaves it
        // as it was.
        if (pTexture->Release() >= 0)
            hr = pTexture->CreateFromPixels(pRaw->m_wWidth, pRaw->m_wHeight, pRaw->m_byDepth, pRaw->m_pPixels, pszName);
    }
    // The picture is used up whatever the result, so callers must not touch pRaw afterwards.
    // Release has to come before delete, because the destructor does not free the pixels.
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

struct SPendingPicture
{
    // Owned by the record, like the name, until TakePicture uses it up.
    C3DTextureRaw* pRaw;
    WCHAR* pszName;
};

// Takes over pPicture but copies the name. A picture kept earlier is freed first, so at most one
// waits.
void C3DTexture::KeepPicture(C3DTextureRaw* pPicture, const WCHAR* pszName)
{
    if (m_pPendingPicture)
    {
        m_pPendingPicture->pRaw->Release();
        delete m_pPendingPicture->pRaw;
        delete[] m_pPendingPicture->pszName;
        delete m_pPendingPicture;
        m_pPendingPicture = nullptr;
    }
    if (!pPicture)
        return;
    m_pPendingPicture = new (std::nothrow) SPendingPicture{pPicture, DuplicateString(pszName ? pszName : u"")};
    if (!m_pPendingPicture || !m_pPendingPicture->pszName)
    {
        // Without memory to keep it, the picture goes to the device now.
        if (m_pPendingPicture)
            delete m_pPendingPicture;
        m_pPendingPicture = nullptr;
        TakePicture(this, pPicture, RESULT_OK, pszName);
    }
}

void C3DTexture::UploadPending()
{
    if (!m_pPendingPicture)
        return;
    // Detached before TakePicture, because that calls Release, whose base version drops the kept
    // picture and would free the one being uploaded.
    SPendingPicture* pPending = m_pPendingPicture;
    m_pPendingPicture = nullptr;
    if (TakePicture(this, pPending->pRaw, RESULT_OK, pPending->pszName) < 0)
        WriteLog(m_pSharedInfos->m_szLogPath, 1, u"# C3DTexture::LoadTextureFromPacker failed! (\"%s\")\n",
                 pPending->pszName ? pPending->pszName : u"");
    // TakePicture has already deleted the picture, so only the name and the record remain.
    delete[] pPending->pszName;
    delete pPending;
}

// Judges by the size and depth that Release zeroes. A texture whose picture still waits for its
// first use already has them and counts as loaded.
bool C3DTexture::IsLoaded()
{
    return m_byDepth != 0 || m_wWidth != 0 || m_wHeight != 0;
}
