// C3DStencilShadow: the renderer-neutral shadow volume built from the silhouette edges of caster meshes.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;

// One caster: its mesh and matrix (not owned), clamp box and the two triangle lists (3 floats a position).
struct SShadowCaster
{
    C3DObject* m_pObject;
    float* m_pMatrix;
    float m_fClampMax[3];
    float m_fClampMin[3];
    float* m_pSidePositions;
    DWORD m_dwCapacity; // positions each list has room for
    DWORD m_dwSideCount;
    float* m_pCapPositions;
    DWORD m_dwCapCount;
};

// Edge list of the silhouette search: pairs of vertex numbers.
struct SShadowEdges
{
    DWORD* m_pVertices; // 2 per edge
    DWORD m_dwCount;
    DWORD m_dwCapacity; // edges
};

class C3DStencilShadow : public CBaseObject
{
public:
    explicit C3DStencilShadow(SSharedInfos* pSharedInfos);
    ~C3DStencilShadow() override;

    virtual HRESULT Init(DWORD dwCasterCount, DWORD dwShadowColor);
    virtual HRESULT Release();
    virtual HRESULT SetCaster(DWORD dwCaster, C3DObject* pObject, float* pMatrix, const vec3* pClampMax,
                              const vec3* pClampMin);
    virtual HRESULT Build(DWORD dwCaster);
    virtual HRESULT Render(DWORD dwCaster);

    // Removes (a, b) or (b, a) by moving the last edge into its place, else appends (a, b).
    static void ToggleEdge(SShadowEdges* pEdges, DWORD dwA, DWORD dwB);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwShadowColor;
    float m_matVolume[16];
    BYTE m_bShowConstruct;
    SShadowCaster* m_pCasters;
    DWORD m_dwCasterCount;
};
