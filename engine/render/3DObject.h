// C3DObject: the renderer-neutral mesh (vertices, index store with draw parts, two texture stages, materials).
#pragma once

#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTransform.h"
#include "engine/render/Material.h"
#include "platform/win32/Types.h"

class C3DEngine;
class C3DTexture;
class C3DMeshLoader;

// Create flags (m_dwCreateFlags).
enum : DWORD
{
    OBJECT_CREATE_SHAREABLE = 0x01,
    OBJECT_CREATE_LIT = 0x02,
    OBJECT_CREATE_LIT_MULTITEX = 0x04,
    OBJECT_CREATE_POINT_SPRITE = 0x08,
    OBJECT_CREATE_SCREEN = 0x10,
    OBJECT_CREATE_KIND_MASK = 0x1E,
    OBJECT_CREATE_FACE_NORMALS = 0x2000,
    OBJECT_CREATE_SMOOTH_NORMALS = 0x4000,
    OBJECT_CREATE_INDEX16 = 0x8000,
    OBJECT_CREATE_INDEX32 = 0x10000,
    OBJECT_CREATE_SINGLE_COLOR = 0x20000,
};

// Render flags (m_dwRenderFlags).
enum : DWORD
{
    OBJECT_RENDER_LIGHTS = 0x01,
    OBJECT_RENDER_LIGHTING = 0x02,
    OBJECT_RENDER_FOG = 0x04,
    OBJECT_RENDER_ALPHA = 0x08,
    OBJECT_RENDER_SPECULAR = 0x10,
    OBJECT_RENDER_MATERIAL = 0x20,
    OBJECT_RENDER_CULL_NONE = 0x40,
    OBJECT_RENDER_CULL_CCW = 0x80,
    OBJECT_RENDER_CULL_CW = 0x100,
    OBJECT_RENDER_STATE_BLOCK = 0x400,
    OBJECT_RENDER_TEXTURE0 = 0x800,
    OBJECT_RENDER_TEXTURE1 = 0x1000,
    OBJECT_RENDER_ALPHA_TEST = 0x2000,
    OBJECT_RENDER_WIREFRAME = 0x4000,
    OBJECT_RENDER_DEPTH_TEST = 0x8000,
    OBJECT_RENDER_DEPTH_WRITE = 0x10000,
    OBJECT_RENDER_SINGLE_COLOR = 0x20000,
};

// The triangle RayPick hit last; m_iVertex[0] is -1 when nothing is cached.
struct SPickCache
{
    int32_t m_iVertex[3];
};

class C3DObject : public C3DTransform
{
public:
    explicit C3DObject(SSharedInfos* pSharedInfos);
    ~C3DObject() override;

    virtual HRESULT Init();
    virtual HRESULT Release();
    virtual void Reserved0() {}
    virtual void Draw();
    virtual HRESULT DrawPart(DWORD dwPart);
    // Returns the part count.
    virtual DWORD SetTexture(C3DTexture* pTexture, DWORD dwStage);
    virtual void SetPartTexture(C3DTexture* pTexture, DWORD dwPart, DWORD dwStage);
    // Returns the new colour.
    virtual DWORD SetAlpha(BYTE byAlpha);
    virtual void SetColor(DWORD dwColor);
    virtual void ApplyTransform();
    virtual void DrawNoState();
    virtual HRESULT DrawPartNoState(DWORD dwPart);
    virtual HRESULT BeginPartDraw(DWORD dwPart);
    virtual void Reserved1(DWORD) {}
    virtual HRESULT DrawPartRange(DWORD dwPart, DWORD dwStartVertex, DWORD dwPrimitiveCount, int32_t iPrimitiveType,
                                  int32_t iCullMode);
    virtual void EndPartDraw(DWORD dwPart);
    virtual void Reserved2() {}
    virtual void* GetIndexData(BYTE* pElementSize);
    virtual void* GetVertexData(BYTE* pStride);
    virtual HRESULT Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount);
    virtual HRESULT Lock();
    virtual void SetIndex(DWORD dwPosition, DWORD dwValue);
    virtual DWORD GetIndex(DWORD dwPosition);
    virtual void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX,
                           float fNY, float fNZ, DWORD dwSpecular);
    virtual void SetVertexPosition(DWORD dwIndex, const vec3* pPosition);
    virtual void SetVertexUV(DWORD dwIndex, float fU, float fV);
    virtual void SetVertexUV1(DWORD dwIndex, float fU, float fV);
    virtual void SetVertexNormal(DWORD dwIndex, const vec3* pNormal);
    virtual void SetVertexColor(DWORD dwIndex, DWORD dwColor);
    virtual void SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular);
    // Each output is optional.
    virtual void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular);
    virtual vec3* GetVertexPosition(vec3* pOut, DWORD dwIndex);
    virtual vec2* GetVertexUV(vec2* pOut, DWORD dwIndex);
    virtual vec2* GetVertexUV1(vec2* pOut, DWORD dwIndex);
    virtual vec3* GetVertexNormal(vec3* pOut, DWORD dwIndex);
    virtual DWORD GetVertexColor(DWORD dwIndex);
    virtual DWORD GetVertexSpecular(DWORD dwIndex);
    virtual void GetPartInfo(DWORD dwPart, SDrawPart* pOut);
    virtual void GetPart(DWORD dwPart, int32_t* piBaseVertex, int32_t* piVertexCount, int32_t* piFirstIndex,
                         int32_t* piIndexCount, int32_t* piPrimitiveCount, int32_t* piPrimitiveType,
                         int32_t* piCullMode, int32_t* piId);
    virtual HRESULT Unlock(BYTE bRebuild);
    // Both return the part count.
    virtual DWORD SetPrimitiveType(int32_t iType);
    virtual void SetPartPrimitiveType(DWORD dwPart, int32_t iType);
    virtual int32_t GetPartPrimitiveType(DWORD dwPart);
    virtual DWORD SetCullMode(int32_t iMode);
    virtual void SetPartCullMode(DWORD dwPart, int32_t iMode);
    virtual int32_t GetPartCullMode(DWORD dwPart);
    virtual void ComputeFaceNormals();
    virtual void ComputeSmoothNormals();
    virtual void SetPointSize(float fRatio);
    virtual HRESULT MakeTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                           DWORD dwStage, const WCHAR* pszName);
    virtual HRESULT MakeOneTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                              int32_t iPart, DWORD dwStage, const WCHAR* pszName);
    virtual HRESULT LoadTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker, DWORD dwStage);
    virtual HRESULT LoadOneTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker, int32_t iPart,
                                             DWORD dwStage);
    virtual HRESULT LoadTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath, DWORD dwStage);
    virtual HRESULT LoadOneTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath, int32_t iPart,
                                           DWORD dwStage);
    virtual HRESULT SaveTextureToFile(const WCHAR* pszPath);
    virtual C3DTexture* GetPartTexture(DWORD dwPart, DWORD dwStage);
    virtual HRESULT ReleaseTextures(DWORD dwStage);
    virtual HRESULT ReleasePartTexture(DWORD dwPart, DWORD dwStage);
    virtual HRESULT MakeFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName);
    virtual HRESULT MakeFromAddressEx(const void* pData, DWORD dwSize, const WCHAR* pszName,
                                      PFGETRESPACKER pfGetResPacker);
    virtual HRESULT LoadFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadFromPackerEx(SPackerFile* pPacker, PFGETRESSTATIC pfGetResStatic);
    virtual HRESULT LoadFromFile(const WCHAR* pszPath, const WCHAR* pszTextureFolder);
    virtual HRESULT LoadFromFileEx(const WCHAR* pszPath, const WCHAR* pszTextureFolder, PFGETRESSTATIC pfGetResStatic,
                                   PFGETRESPACKER pfGetResPacker);
    virtual HRESULT SaveToFile(const WCHAR* pszPath, DWORD dwOption);
    virtual HRESULT LoadFromRaw(C3DMeshLoader* pLoader, PFGETRESSTATIC pfGetResStatic, PFGETRESPACKER pfGetResPacker,
                                const WCHAR* pszTextureFolder);
    virtual HRESULT SaveToRaw(C3DMeshLoader* pLoader);
    virtual HRESULT MakeShape(DWORD dwKind, void* pParameters);
    virtual HRESULT Merge(C3DObject** ppSources, DWORD dwSourceCount, const WCHAR* pszTextureFolder);
    virtual HRESULT MakeNormalLines(C3DObject** ppSources, DWORD dwSourceCount, float fLength, DWORD dwColor);
    virtual HRESULT BuildRenderState();
    virtual HRESULT ApplyRenderState();
    virtual HRESULT GetBoundingBox(vec3* pMin, vec3* pMax, BYTE bTransformed);
    virtual HRESULT GetPartBoundingBox(DWORD dwPart, vec3* pMin, vec3* pMax, BYTE bTransformed);
    virtual HRESULT GetUVBounds(vec2* pMin, vec2* pMax);
    virtual HRESULT GetPartUVBounds(DWORD dwPart, vec2* pMin, vec2* pMax);
    virtual HRESULT GetUV1Bounds(vec2* pMin, vec2* pMax);
    virtual HRESULT GetPartUV1Bounds(DWORD dwPart, vec2* pMin, vec2* pMax);
    // Signed distance of the first triangle hit between A and B, measured from B (negative), else 0 or above.
    virtual float RayPick(const vec3* pA, const vec3* pB, SPickCache* pCache);
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    virtual void NotifyChanged() {}
    virtual void NotifyTextureChanged(int32_t) {}
    virtual void Reserved3() {}

    void FillIndices();
    void FillIndexRange(DWORD dwFirst, DWORD dwCount);
    void SetPart(DWORD dwPart, int32_t iBaseVertex, int32_t iVertexCount, int32_t iFirstIndex, int32_t iIndexCount,
                 int32_t iPrimitiveCount, int32_t iPrimitiveType, int32_t iCullMode, int32_t iId);

    DWORD m_dwColor;
    DWORD m_dwVertexCount;
    DWORD m_dwPartCount;
    WCHAR* m_pszName;
    DWORD m_dwCreateFlags;
    DWORD m_dwRenderFlags;
    C3DObjectIndex* m_pOwnIndex;
    C3DObjectIndex* m_pIndex;
    C3DTexture** m_ppTextures; // 2 per part: entry 2p stage 0, 2p + 1 stage 1
    SMaterial* m_pMaterials;
    float m_fPointSize;

    // The renderer that made the object (set by its factory); index stores and textures go back to it.
    C3DEngine* m_p3DEngine;

    // Texture references this object took from the renderer (texture loads), given back exactly once each:
    // m_pbTextureTaken marks the entries of m_ppTextures filled by a load, m_vTakenTextures counts the
    // references held per texture.
    struct STakenTexture
    {
        C3DTexture* m_pTexture;
        DWORD m_dwReferences;
    };
    BYTE* m_pbTextureTaken;
    std::vector<STakenTexture> m_vTakenTextures;

protected:
    // Records one reference taken from the renderer for pTexture.
    void TakeTextureReference(C3DTexture* pTexture);
    // The part has that stage's entry (part below the part count, stage 0 or 1).
    bool HasTextureEntry(DWORD dwPart, DWORD dwStage) const
    {
        return m_ppTextures && dwPart < m_dwPartCount && dwStage < 2;
    }
    // Stores a texture in an entry, marking whether the entry came from a load.
    void StoreTextureEntry(DWORD dwEntry, C3DTexture* pTexture, bool bTaken);
    // Clears an entry; gives back the references of a taken texture that no other taken entry shows.
    void ClearTextureEntry(DWORD dwEntry);
    // Gives back every reference still held.
    void GiveBackTakenTextures();
};
