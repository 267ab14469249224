// C3DEngine: the renderer interface through which everything makes and destroys meshes, index stores,
// textures, shaders, shadow volumes and containers, and through which frames begin and end.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/LinkedList.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SPackerFile;
class C3DView;
class C3DObject;
class C3DObjectIndex;
class C3DTexture;
class C3DShader;
class C3DStencilShadow;
class C3DContainer;
class C3DObjectContainer;
class C3DCallbackContainer;

class C3DEngine : public CBaseObject
{
public:
    explicit C3DEngine(SSharedInfos* pSharedInfos);
    ~C3DEngine() override;

    virtual HRESULT Load(HWND hWnd);
    virtual HRESULT Unload();
    virtual HRESULT SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                                 bool bRestoreObjects);
    virtual HRESULT RestoreVideoMode(bool bReleaseObjects);
    virtual HRESULT SetLight(DWORD dwLight) = 0;
    // Programs lights 0 .. count - 1; -1 means both.
    virtual HRESULT LightingInit(int32_t iCount);
    virtual HRESULT PointSpriteInit() = 0;
    virtual HRESULT FogingInit() = 0;
    virtual HRESULT BeginFrame();
    virtual HRESULT EndFrame();
    virtual void Clear();
    virtual C3DObject* CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags) = 0;
    virtual HRESULT DestroyObject(C3DObject* pObject) = 0;
    virtual C3DObjectIndex* CreateObjectIndex(DWORD dwIndexCount, int32_t iWidthCode) = 0;
    virtual HRESULT DestroyObjectIndex(C3DObjectIndex* pIndex) = 0;
    virtual C3DTexture* AddRefTexture(C3DTexture* pTexture);
    virtual C3DTexture* CreateTexture(DWORD dwFlags, DWORD dwFilterFlags) = 0;
    virtual HRESULT DestroyTexture(C3DTexture* pTexture) = 0;
    virtual C3DShader* CreateShader(DWORD dwFlags) = 0;
    virtual HRESULT DestroyShader(C3DShader* pShader) = 0;
    virtual C3DStencilShadow* CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor) = 0;
    virtual HRESULT DestroyStencilShadow(C3DStencilShadow* pShadow) = 0;
    virtual C3DContainer* CreateContainer(DWORD dwId, bool bRoot);
    virtual C3DObjectContainer* CreateObjectContainer(DWORD dwId, bool bRoot);
    virtual C3DCallbackContainer* CreateCallbackContainer(DWORD dwId, bool bRoot);
    virtual HRESULT DestroyContainer(C3DContainer* pContainer);
    virtual HRESULT DestroyContainerChildren(C3DContainer* pContainer);
    virtual HRESULT CheckCaps() = 0;

    C3DTexture* FindOrCreateTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                               const WCHAR* pszName);
    C3DTexture* FindOrCreateTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker);
    C3DTexture* FindOrCreateTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath);

    // The kind bit (0x02, 0x04, 0x08 or 0x10) chosen by the first of them present in the create flags; 0 for none.
    static DWORD SelectObjectKind(DWORD dwCreateFlags);

    SSharedInfos* m_pSharedInfos;
    C3DView* m_pView;
    CRefCountList* m_plistObjects;
    CLinkedList* m_plistObjectsIndex;
    CRefCountList* m_plistTextures;
    CRefCountList* m_plistShaders;
    CLinkedList m_listStencilShadow;
    CLinkedList m_listContainer;

protected:
    // The factory contract shared by every back end: the back end allocates its kind (null when it cannot) and
    // hands it to these, which store the flag words, run the initialisation and list the result. An object that
    // fails its initialisation is released and deleted here directly and null is returned.
    C3DObject* InstallObject(C3DObject* pObject, DWORD dwCreateFlags, DWORD dwRenderFlags);
    HRESULT DestroyListedObject(C3DObject* pObject);
    C3DObjectIndex* InstallObjectIndex(C3DObjectIndex* pIndex, int32_t iWidthCode);
    HRESULT DestroyListedObjectIndex(C3DObjectIndex* pIndex);
    C3DTexture* InstallTexture(C3DTexture* pTexture, DWORD dwFlags, DWORD dwFilterFlags);
    HRESULT DestroyListedTexture(C3DTexture* pTexture);
    C3DShader* InstallShader(C3DShader* pShader, DWORD dwFlags);
    C3DStencilShadow* InstallStencilShadow(C3DStencilShadow* pShadow, DWORD dwCasterCount, DWORD dwShadowColor);
    // Shaders and shadow volumes share m_plistShaders.
    HRESULT DestroyListedShader(C3DShader* pShader);
    HRESULT DestroyListedStencilShadow(C3DStencilShadow* pShadow);

private:
    // Makes a container of a kind with the id word and lists it; null when either fails.
    template <class T> T* InstallContainer(DWORD dwId, DWORD dwKind, bool bRoot);
    void DestroyChildContainers(C3DContainer* pContainer);
    C3DTexture* FindSharedTexture(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszName);
};
