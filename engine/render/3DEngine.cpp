// C3DEngine: the renderer-neutral half of the renderer (lists, leak report, video-mode passes, sharing).
#include "engine/render/3DEngine.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DShader.h"
#include "engine/render/3DStencilShadow.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DTransform.h"
#include "engine/render/3DView.h"
#include "engine/render/ResourceName.h"

// Keeps the renderer's resources in lists and handles their lifetime apart from the device work.
// The Install methods take a newly made resource, initialise it and list it, or destroy it on
// failure; the DestroyListed methods unlink it, then release and delete it. Textures can be shared
// by name through reference counts in their list. Containers also stand in one flat list, whatever
// tree they belong to. Unload must run before the destructor, which deletes the lists without
// releasing the resources in them.
C3DEngine::C3DEngine(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_pView(nullptr), m_plistObjects(new CRefCountList),
      m_plistObjectsIndex(new CLinkedList), m_plistTextures(new CRefCountList), m_plistShaders(new CRefCountList)
{
}

C3DEngine::~C3DEngine()
{
    delete m_plistObjects;
    delete m_plistObjectsIndex;
    delete m_plistTextures;
    delete m_plistShaders;
}

HRESULT C3DEngine::Load(HWND)
{
    return RESULT_OK;
}

namespace
{
// Shaders and shadow volumes share one list, so its values are stored as CBaseObject pointers and told apart
// by their class.
void* AsListValue(CBaseObject* pObject)
{
    return pObject;
}

// The cast back to CBaseObject is valid because AsListValue stored exactly that pointer type.
// Release is called through the concrete class, found by dynamic_cast, before the object is
// deleted.
void ReleaseShaderEntry(void* pValue)
{
    CBaseObject* pObject = static_cast<CBaseObject*>(pValue);
    if (C3DShader* pShader = dynamic_cast<C3DShader*>(pObject))
        pShader->Release();
    else if (C3DStencilShadow* pShadow = dynamic_cast<C3DStencilShadow*>(pObject))
        pShadow->Release();
    delete pObject;
}
} // namespace

// Whatever is still listed at this point was not destroyed by its user: each list that is not
// empty gets one log line, then its entries are released and deleted whatever their reference
// counts.
HRESULT C3DEngine::Unload()
{
    const WCHAR* pszLog = m_pSharedInfos->m_szLogPath;
    if (m_plistObjects->GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_plistObjects detected memory leaks !\n");
    for (void* p = m_plistObjects->GetFirst(); p; p = m_plistObjects->RemoveCurrent())
    {
        C3DObject* pObject = static_cast<C3DObject*>(p);
        pObject->Release();
        delete pObject;
    }
    if (m_plistObjectsIndex->GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_plistObjectsIndex detected memory leaks !\n");
    for (void* p = m_plistObjectsIndex->GetFirst(); p; p = m_plistObjectsIndex->RemoveCurrent())
    {
        C3DObjectIndex* pIndex = static_cast<C3DObjectIndex*>(p);
        pIndex->Release();
        delete pIndex;
    }
    if (m_plistTextures->GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_plistTextures detected memory leaks !\n");
    for (void* p = m_plistTextures->GetFirst(); p; p = m_plistTextures->RemoveCurrent())
    {
        C3DTexture* pTexture = static_cast<C3DTexture*>(p);
        pTexture->Release();
        delete pTexture;
    }
    if (m_plistShaders->GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_plistShaders detected memory leaks !\n");
    for (void* p = m_plistShaders->GetFirst(); p; p = m_plistShaders->RemoveCurrent())
        ReleaseShaderEntry(p);
    if (m_listStencilShadow.GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_listStencilShadow detected memory leaks !\n");
    for (void* p = m_listStencilShadow.GetFirst(); p; p = m_listStencilShadow.RemoveCurrent())
        ReleaseShaderEntry(p);
    if (m_listContainer.GetFirst())
        WriteLog(pszLog, 0, u"# C3DEngine::m_listContainer detected memory leaks !\n");
    // No tree walk is needed: child containers stand in this list too, and a container's
    // destructor leaves its children alone, so each one is deleted once.
    for (void* p = m_listContainer.GetFirst(); p; p = m_listContainer.RemoveCurrent())
        delete static_cast<C3DTransform*>(p);
    return RESULT_OK;
}

// Stores the new mode in the shared infos first, so that objects restored afterwards can already
// read it. The first object that fails ends the call, with the new mode stored but the viewport
// not yet set.
HRESULT C3DEngine::SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                                bool bRestoreObjects)
{
    SSharedInfos* p = m_pSharedInfos;
    p->m_wVirtualWidth = wWidth;
    p->m_wVirtualHeight = wHeight;
    p->m_bFullscreen = bFullscreen ? 1 : 0;
    p->m_byColorDepth = byColorBits;
    p->m_hWnd = hWnd;
    if (bRestoreObjects)
    {
        for (void* v = m_plistObjects->GetFirst(); v; v = m_plistObjects->GetNext())
            if (static_cast<C3DObject*>(v)->RestoreDeviceObjects() < 0)
                return RESULT_FAILED;
        for (void* v = m_plistObjectsIndex->GetFirst(); v; v = m_plistObjectsIndex->GetNext())
            if (static_cast<C3DObjectIndex*>(v)->RestoreDeviceObjects() < 0)
                return RESULT_FAILED;
    }
    // The viewport is the virtual size times the scale, with the fraction cut off: a width of 801
    // at scale 1.5 gives 1201.
    if (m_pView)
        m_pView->SetViewport(0, 0, static_cast<WORD>(static_cast<DWORD>(p->m_wVirtualWidth * p->m_fScaleX)),
                             static_cast<WORD>(static_cast<DWORD>(p->m_wVirtualHeight * p->m_fScaleY)));
    return RESULT_OK;
}

// The counterpart of the restore pass in SetVideoMode: objects and index buffers give up their
// device parts but stay listed, ready to be restored. The first failure stops the pass.
HRESULT C3DEngine::RestoreVideoMode(bool bReleaseObjects)
{
    if (!bReleaseObjects)
        return RESULT_OK;
    for (void* v = m_plistObjects->GetFirst(); v; v = m_plistObjects->GetNext())
        if (static_cast<C3DObject*>(v)->InvalidateDeviceObjects() < 0)
            return RESULT_FAILED;
    for (void* v = m_plistObjectsIndex->GetFirst(); v; v = m_plistObjectsIndex->GetNext())
        if (static_cast<C3DObjectIndex*>(v)->InvalidateDeviceObjects() < 0)
            return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT C3DEngine::LightingInit(int32_t iCount)
{
    // A count of -1 stands for the default of two lights, 0 and 1; a count of 3 sets lights 0 to
    // 2, and 0 sets none.
    const DWORD dwCount = iCount == -1 ? 2u : static_cast<DWORD>(iCount);
    for (DWORD i = 0; i < dwCount; ++i)
        SetLight(i);
    return RESULT_OK;
}

HRESULT C3DEngine::BeginFrame()
{
    return RESULT_OK;
}

HRESULT C3DEngine::EndFrame()
{
    return RESULT_OK;
}

void C3DEngine::Clear() {}

// Gives a further reference to a texture the caller already has. The flags are read before the
// list is searched, so the pointer must refer to a live texture. Null means no reference was
// added.
C3DTexture* C3DEngine::AddRefTexture(C3DTexture* pTexture)
{
    if (!pTexture || !(pTexture->m_dwFlags & TEXTURE_SHAREABLE))
        return nullptr;
    for (void* v = m_plistTextures->GetFirst(); v; v = m_plistTextures->GetNext())
        if (v == pTexture)
        {
            // Acts on the entry where the walk stands, so it must come before any other move
            // through this list.
            m_plistTextures->AddRefCurrent();
            return pTexture;
        }
    return nullptr;
}

namespace
{
C3DContainer* ListedContainer(void* pValue)
{
    return static_cast<C3DContainer*>(static_cast<C3DTransform*>(pValue));
}
} // namespace

// Builds the id word from the low 24 bits of the id and the kind: 0x05000007 as a callback
// container becomes 0x02000007. The new container has no parent and a reference count of zero.
template <class T> T* C3DEngine::InstallContainer(DWORD dwId, DWORD dwKind, bool bRoot)
{
    T* pContainer = new (std::nothrow) T(m_pSharedInfos, (dwId & CONTAINER_ID_MASK) | dwKind, bRoot);
    if (!pContainer)
        return nullptr;
    if (m_listContainer.AddLast(static_cast<C3DTransform*>(pContainer)) < 0)
    {
        delete pContainer;
        return nullptr;
    }
    return pContainer;
}

C3DContainer* C3DEngine::CreateContainer(DWORD dwId, bool bRoot)
{
    return InstallContainer<C3DContainer>(dwId, CONTAINER_KIND_PLAIN, bRoot);
}

C3DObjectContainer* C3DEngine::CreateObjectContainer(DWORD dwId, bool bRoot)
{
    return InstallContainer<C3DObjectContainer>(dwId, CONTAINER_KIND_OBJECT, bRoot);
}

C3DCallbackContainer* C3DEngine::CreateCallbackContainer(DWORD dwId, bool bRoot)
{
    return InstallContainer<C3DCallbackContainer>(dwId, CONTAINER_KIND_CALLBACK, bRoot);
}

// Starts again from the first child each time, because destroying a child can change this very
// list and would upset a running walk.
void C3DEngine::DestroyChildContainers(C3DContainer* pContainer)
{
    // Each child is destroyed and then unlinked whatever that gave; a child still held by another parent stays.
    for (void* p = pContainer->m_listChildren.GetFirst(); p; p = pContainer->m_listChildren.GetFirst())
    {
        DestroyContainer(ListedContainer(p));
        // Without this a child kept alive by another reference would come back from GetFirst for
        // ever. A deleted child has already been taken out by the sweep in DestroyContainer.
        pContainer->m_listChildren.Remove(p);
    }
}

HRESULT C3DEngine::DestroyContainer(C3DContainer* pContainer)
{
    if (!pContainer)
        return RESULT_FAILED;
    // The children go even if the container itself survives the count below.
    DestroyChildContainers(pContainer);
    // A count of 0, for a container without a parent, or of 1 goes on to deletion. A count of 2
    // drops to 1 and the call ends with RESULT_FAILED, which here means still in use.
    if (pContainer->m_iRefCount != 0 && --pContainer->m_iRefCount != 0)
        return RESULT_FAILED;
    void* pValue = static_cast<C3DTransform*>(pContainer);
    if (m_listContainer.Remove(pValue) < 0)
        return RESULT_FAILED;
    const DWORD dwKind = pContainer->m_dwId & CONTAINER_KIND_MASK;
    if (dwKind != 0 && !(dwKind & (CONTAINER_KIND_OBJECT | CONTAINER_KIND_CALLBACK)))
        return RESULT_FAILED;
    // A parent that still lists the container (it was destroyed on its own, not through its parent) lets go
    // of it, so that no tree keeps a pointer to a deleted node.
    for (void* p = m_listContainer.GetFirst(); p; p = m_listContainer.GetNext())
        while (ListedContainer(p)->m_listChildren.Remove(pValue) >= 0)
        {
        }
    delete pContainer;
    return RESULT_OK;
}

HRESULT C3DEngine::DestroyContainerChildren(C3DContainer* pContainer)
{
    if (!pContainer)
        return RESULT_FAILED;
    // The root is told first, while the children still exist. The container itself stays.
    pContainer->NotifyRoot();
    DestroyChildContainers(pContainer);
    return RESULT_OK;
}

// A match needs the same name and exactly the same two flag words, so one image wanted with
// different filters gives two textures. A hit adds a reference, which the caller must give back
// like that of a new texture.
C3DTexture* C3DEngine::FindSharedTexture(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszName)
{
    if (!(dwFlags & TEXTURE_SHAREABLE) || !pszName)
        return nullptr;
    for (void* v = m_plistTextures->GetFirst(); v; v = m_plistTextures->GetNext())
    {
        C3DTexture* pTexture = static_cast<C3DTexture*>(v);
        if (m_plistTextures->IsShareableCurrent() && pTexture->m_dwFilterFlags == dwFilterFlags &&
            pTexture->m_dwFlags == dwFlags && pTexture->m_pszName && StringsEqual(pTexture->m_pszName, pszName))
        {
            m_plistTextures->AddRefCurrent();
            return pTexture;
        }
    }
    return nullptr;
}

C3DTexture* C3DEngine::FindOrCreateTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData,
                                                      DWORD dwSize, const WCHAR* pszName)
{
    // On a hit the data is not looked at: the name alone stands for the content, so different data
    // under the same name and flags yields the older texture.
    if (C3DTexture* pShared = FindSharedTexture(dwFlags, dwFilterFlags, pszName))
        return pShared;
    C3DTexture* pTexture = CreateTexture(dwFlags, dwFilterFlags);
    if (!pTexture)
        return nullptr;
    if (pTexture->MakeTextureFromAddress(pData, dwSize, pszName) < 0)
    {
        DestroyTexture(pTexture);
        return nullptr;
    }
    return pTexture;
}

C3DTexture* C3DEngine::FindOrCreateTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker)
{
    if (!pPacker)
        return nullptr;
    // The entry name is the sharing key, and a hit returns before anything is loaded from the
    // packer.
    if (C3DTexture* pShared = FindSharedTexture(dwFlags, dwFilterFlags, pPacker->szEntryName))
        return pShared;
    C3DTexture* pTexture = CreateTexture(dwFlags, dwFilterFlags);
    if (!pTexture)
        return nullptr;
    if (pTexture->LoadTextureFromPacker(pPacker) < 0)
    {
        DestroyTexture(pTexture);
        return nullptr;
    }
    return pTexture;
}

C3DTexture* C3DEngine::FindOrCreateTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath)
{
    if (!pszPath)
        return nullptr;
    // The key is the resource name derived from the path, while loading below uses the path
    // itself.
    if (C3DTexture* pShared = FindSharedTexture(dwFlags, dwFilterFlags, GetResourceName(m_pSharedInfos, pszPath)))
        return pShared;
    C3DTexture* pTexture = CreateTexture(dwFlags, dwFilterFlags);
    if (!pTexture)
        return nullptr;
    if (pTexture->LoadTextureFromFile(pszPath) < 0)
    {
        DestroyTexture(pTexture);
        return nullptr;
    }
    return pTexture;
}

// When several kind bits are set, the first in this order wins. Zero means no known kind, which
// DestroyListedObject refuses.
DWORD C3DEngine::SelectObjectKind(DWORD dwCreateFlags)
{
    for (DWORD dwKind :
         {OBJECT_CREATE_LIT, OBJECT_CREATE_LIT_MULTITEX, OBJECT_CREATE_POINT_SPRITE, OBJECT_CREATE_SCREEN})
        if (dwCreateFlags & dwKind)
            return dwKind;
    return 0;
}

// Takes over the object: on failure it is already deleted and the caller gets null. A null object
// is passed through as null.
C3DObject* C3DEngine::InstallObject(C3DObject* pObject, DWORD dwCreateFlags, DWORD dwRenderFlags)
{
    if (!pObject)
        return nullptr;
    // The engine pointer and flags are set before Init, so that Init can use them.
    pObject->m_p3DEngine = this;
    pObject->m_dwCreateFlags = dwCreateFlags;
    pObject->m_dwRenderFlags = dwRenderFlags;
    // An object that is not listed yet cannot go through DestroyObject: it is released and deleted here.
    if (pObject->Init() < 0 || m_plistObjects->AddLast(pObject, (dwCreateFlags & OBJECT_CREATE_SHAREABLE) ? 1 : 0) < 0)
    {
        pObject->Release();
        delete pObject;
        return nullptr;
    }
    return pObject;
}

HRESULT C3DEngine::DestroyListedObject(C3DObject* pObject)
{
    if (!pObject || !SelectObjectKind(pObject->m_dwCreateFlags))
        return RESULT_FAILED;
    // A negative result means that references remain or the object is not listed; it must then
    // stay alive. Unlike for textures and shaders, this is reported as RESULT_FAILED.
    if (m_plistObjects->Release(pObject, 0) < 0)
        return RESULT_FAILED;
    const HRESULT hr = pObject->Release();
    delete pObject;
    return hr;
}

// Index buffers are in a plain list without counts, so one destroy call ends them. The width code
// is set before Load, so that Load can depend on it.
C3DObjectIndex* C3DEngine::InstallObjectIndex(C3DObjectIndex* pIndex, int32_t iWidthCode)
{
    if (!pIndex)
        return nullptr;
    pIndex->m_iType = iWidthCode;
    if (pIndex->Load() < 0 || m_plistObjectsIndex->AddLast(pIndex) < 0)
    {
        pIndex->Release();
        delete pIndex;
        return nullptr;
    }
    return pIndex;
}

HRESULT C3DEngine::DestroyListedObjectIndex(C3DObjectIndex* pIndex)
{
    if (!pIndex || (pIndex->m_iType != INDEX_WIDTH_16 && pIndex->m_iType != INDEX_WIDTH_32))
        return RESULT_FAILED;
    // An index buffer that is not listed is left untouched and counts as success; a null pointer
    // or unknown width code above is a failure.
    if (m_plistObjectsIndex->Remove(pIndex) < 0)
        return RESULT_OK;
    const HRESULT hr = pIndex->Release();
    delete pIndex;
    return hr;
}

// Both flag words are set before Init, and FindSharedTexture later compares them. The shareable
// bit also goes into the list entry, as only such entries can be found by name.
C3DTexture* C3DEngine::InstallTexture(C3DTexture* pTexture, DWORD dwFlags, DWORD dwFilterFlags)
{
    if (!pTexture)
        return nullptr;
    pTexture->m_dwFlags = dwFlags;
    pTexture->m_dwFilterFlags = dwFilterFlags;
    if (pTexture->Init() < 0 || m_plistTextures->AddLast(pTexture, (dwFlags & TEXTURE_SHAREABLE) ? 1 : 0) < 0)
    {
        pTexture->Release();
        delete pTexture;
        return nullptr;
    }
    return pTexture;
}

HRESULT C3DEngine::DestroyListedTexture(C3DTexture* pTexture)
{
    if (!pTexture)
        return RESULT_FAILED;
    if (m_plistTextures->Release(pTexture, 0) < 0)
        return RESULT_OK; // still referenced, or not listed
    const HRESULT hr = pTexture->Release();
    delete pTexture;
    return hr;
}

C3DShader* C3DEngine::InstallShader(C3DShader* pShader, DWORD dwFlags)
{
    if (!pShader)
        return nullptr;
    pShader->m_dwFlags = dwFlags;
    // Bit 0x01 of the flags decides whether the list entry is shareable.
    if (pShader->Init() < 0 || m_plistShaders->AddLast(AsListValue(pShader), (dwFlags & 0x01) ? 1 : 0) < 0)
    {
        pShader->Release();
        delete pShader;
        return nullptr;
    }
    return pShader;
}

// Shadow volumes join the shader list, always as entries that are not shareable. They go in
// through AsListValue, so that Unload can tell them from shaders.
C3DStencilShadow* C3DEngine::InstallStencilShadow(C3DStencilShadow* pShadow, DWORD dwCasterCount, DWORD dwShadowColor)
{
    if (!pShadow)
        return nullptr;
    if (pShadow->Init(dwCasterCount, dwShadowColor) < 0 || m_plistShaders->AddLast(AsListValue(pShadow), 0) < 0)
    {
        pShadow->Release();
        delete pShadow;
        return nullptr;
    }
    return pShadow;
}

HRESULT C3DEngine::DestroyListedShader(C3DShader* pShader)
{
    if (!pShader)
        return RESULT_FAILED;
    // The list is searched with the same CBaseObject pointer that was stored. While references
    // remain the shader lives on and the call still succeeds.
    if (m_plistShaders->Release(AsListValue(pShader), 0) < 0)
        return RESULT_OK;
    const HRESULT hr = pShader->Release();
    delete pShader;
    return hr;
}

// Works like DestroyListedShader on the same list; the result of the shadow's own Release is
// returned once it is deleted.
HRESULT C3DEngine::DestroyListedStencilShadow(C3DStencilShadow* pShadow)
{
    if (!pShadow)
        return RESULT_FAILED;
    if (m_plistShaders->Release(AsListValue(pShadow), 0) < 0)
        return RESULT_OK;
    const HRESULT hr = pShadow->Release();
    delete pShadow;
    return hr;
}
