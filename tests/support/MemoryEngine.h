// The memory back end of the renderer: plain vertex arrays, index stores, textures and a log of calls, so that
// engine and game code run without any graphics context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DObjectPrivate.h"
#include "engine/render/3DShader.h"
#include "engine/render/3DStencilShadow.h"
#include "engine/render/3DTexture.h"

#include "engine/render/3DView.h"

class C3DEngineMemory;

// View of the memory back end: logs the projections chosen and the viewport set.
class C3DViewMemory : public C3DView
{
public:
    C3DViewMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine);
    void UseProjection3D() override;
    void UseProjectionScreen() override;
    HRESULT SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight) override;

    C3DEngineMemory* m_pEngine;
};

// One vertex of the memory kinds; every kind keeps every component.
struct SMemoryVertex
{
    vec3 m_vPosition;
    vec3 m_vNormal;
    DWORD m_dwColor;
    DWORD m_dwSpecular;
    vec2 m_vUV;
    vec2 m_vUV1;
};

// Mesh object of the memory back end (one class for the four kinds; the kind is in the create flags).
class C3DObjectMemory : public C3DObjectPrivate
{
public:
    C3DObjectMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine);
    ~C3DObjectMemory() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Draw() override;
    HRESULT DrawPart(DWORD dwPart) override;
    void* GetVertexData(BYTE* pStride) override;
    HRESULT Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount) override;
    HRESULT Lock() override;
    HRESULT Unlock(BYTE bRebuild) override;
    void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX, float fNY,
                   float fNZ, DWORD dwSpecular) override;
    void SetVertexPosition(DWORD dwIndex, const vec3* pPosition) override;
    void SetVertexUV(DWORD dwIndex, float fU, float fV) override;
    void SetVertexUV1(DWORD dwIndex, float fU, float fV) override;
    void SetVertexNormal(DWORD dwIndex, const vec3* pNormal) override;
    void SetVertexColor(DWORD dwIndex, DWORD dwColor) override;
    void SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular) override;
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    vec3* GetVertexPosition(vec3* pOut, DWORD dwIndex) override;
    vec2* GetVertexUV(vec2* pOut, DWORD dwIndex) override;
    vec2* GetVertexUV1(vec2* pOut, DWORD dwIndex) override;
    vec3* GetVertexNormal(vec3* pOut, DWORD dwIndex) override;
    DWORD GetVertexColor(DWORD dwIndex) override;
    DWORD GetVertexSpecular(DWORD dwIndex) override;
    HRESULT BuildRenderState() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    // Scripted results for the tests.
    HRESULT m_hrInit = RESULT_OK;
    HRESULT m_hrRestore = RESULT_OK;
    HRESULT m_hrInvalidate = RESULT_OK;

    C3DEngineMemory* m_pEngine;
    std::vector<SMemoryVertex> m_vVertices;
    int m_iLockDepth = 0;

private:
    SMemoryVertex* At(DWORD dwIndex);
};

// Index store of the memory back end, 16- or 32-bit.
class C3DObjectIndexMemory : public C3DObjectIndex
{
public:
    C3DObjectIndexMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine, int32_t iWidthCode);
    ~C3DObjectIndexMemory() override;

    HRESULT Load() override;
    HRESULT Release() override;
    void* GetIndexData(BYTE* pElementSize) override;
    HRESULT Submit(SDrawPart* pPart) override;
    HRESULT Init(DWORD dwPartCount, DWORD dwIndexCount) override;
    HRESULT Lock() override;
    void SetIndex(DWORD dwPosition, DWORD dwValue) override;
    DWORD GetIndex(DWORD dwPosition) override;
    HRESULT Unlock(BYTE bRebuild) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    HRESULT m_hrLoad = RESULT_OK;

    C3DEngineMemory* m_pEngine;
    int32_t m_iWidthCode; // the kind made, whatever m_iType says
    std::vector<uint16_t> m_v16;
    std::vector<uint32_t> m_v32;
    bool m_bLocked = false;
};

// Texture of the memory back end: a copy of the pixels it was made from.
class C3DTextureMemory : public C3DTexture
{
public:
    C3DTextureMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine);
    ~C3DTextureMemory() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Apply(DWORD dwRenderFlags, DWORD dwStage) override;
    void Bind(DWORD dwStage) override;
    HRESULT CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                             const WCHAR* pszName) override;

    C3DEngineMemory* m_pEngine;
    std::vector<BYTE> m_vPixels;
};

class C3DShaderMemory : public C3DShader
{
public:
    C3DShaderMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine);
    ~C3DShaderMemory() override;
    HRESULT Init() override;

    C3DEngineMemory* m_pEngine;
};

class C3DStencilShadowMemory : public C3DStencilShadow
{
public:
    C3DStencilShadowMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine);
    ~C3DStencilShadowMemory() override;
    HRESULT Render(DWORD dwCaster) override;

    C3DEngineMemory* m_pEngine;
};

// The renderer of the memory back end. Every call of interest is appended to m_vLog as one line.
class C3DEngineMemory : public C3DEngine
{
public:
    explicit C3DEngineMemory(SSharedInfos* pSharedInfos);
    ~C3DEngineMemory() override;

    HRESULT Load(HWND hWnd) override;
    HRESULT Unload() override;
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

    void Log(const std::string& line) { m_vLog.push_back(line); }
    // Number of log lines that start with the prefix.
    size_t CountLog(const std::string& prefix) const;
    // Number of references m_plistTextures holds for a texture (0 when not listed).
    DWORD TextureReferences(C3DTexture* pTexture);
    size_t ListLength(CLinkedList* pList);

    std::vector<std::string> m_vLog;
    // Failures to script: the next objects, stores or textures made fail their initialisation.
    HRESULT m_hrObjectInit = RESULT_OK;
    HRESULT m_hrIndexLoad = RESULT_OK;
    HRESULT m_hrTextureInit = RESULT_OK;
    bool m_bFailIndexCreate = false;
    // Accesses past a vertex array or index store (a fault of the caller).
    DWORD m_dwOutOfRange = 0;
    // Live device objects of this back end (constructed minus destroyed).
    int m_iLiveObjects = 0;
    int m_iLiveIndexStores = 0;
    int m_iLiveTextures = 0;
    int m_iLiveShaders = 0;
};

// A shared-infos block, math service and loaded memory renderer for a test, torn down in order.
struct SMemoryRenderer
{
    SMemoryRenderer();
    ~SMemoryRenderer();
    SMemoryRenderer(const SMemoryRenderer&) = delete;
    SMemoryRenderer& operator=(const SMemoryRenderer&) = delete;

    SSharedInfos* m_pSharedInfos;
    C3DMath* m_pMath;
    C3DEngineMemory* m_pEngine;
};
