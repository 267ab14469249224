// C3DObjectDX81: the Direct3D 8 mesh object and its four kinds (screen, point sprite, lit with one or two sets).
#pragma once

#include <cstddef>

#include "engine/render/3DObjectPrivate.h"
#include "platform/d3d8/D3D8.h"

// Vertex layouts handed to the device; stride, offsets and format code belong together.
struct SVertexScreenDX81
{
    float x, y, z;
    DWORD dwColor; // ARGB
    float u, v;
};
// Direct3D reads a vertex in the fixed order its FVF code implies, without gaps, so a reordered or
// padded struct would draw garbage. Three floats take 12 bytes, so the colour starts at 12, u at
// 16 and v at 20, and a vertex ends at 24.
static_assert(sizeof(SVertexScreenDX81) == 24 && offsetof(SVertexScreenDX81, dwColor) == 12 &&
              offsetof(SVertexScreenDX81, u) == 16 && offsetof(SVertexScreenDX81, v) == 20);

// Holds no texture coordinates, since Direct3D can generate them across the square of a point
// sprite. That leaves 12 bytes of position and 4 of colour.
struct SVertexPointSpriteDX81
{
    float x, y, z;
    DWORD dwColor;
};
static_assert(sizeof(SVertexPointSpriteDX81) == 16 && offsetof(SVertexPointSpriteDX81, dwColor) == 12);

// The normal comes before both colours because the FVF order demands it. The offsets add up as 12
// for the position, 12 for the normal, 4 and 4 for the colours and 8 for u and v, 40 in all.
struct SVertexLitDX81
{
    float x, y, z;
    float nx, ny, nz;
    DWORD dwColor;
    DWORD dwSpecular;
    float u, v;
};
static_assert(sizeof(SVertexLitDX81) == 40 && offsetof(SVertexLitDX81, nx) == 12 &&
              offsetof(SVertexLitDX81, dwColor) == 24 && offsetof(SVertexLitDX81, dwSpecular) == 28 &&
              offsetof(SVertexLitDX81, u) == 32);

// The first 40 bytes match SVertexLitDX81 field for field, with u0 at 32 where that struct has u.
// The second set is appended at 40 and brings the stride to 48.
struct SVertexLitMultiTexDX81
{
    float x, y, z;
    float nx, ny, nz;
    DWORD dwColor;
    DWORD dwSpecular;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(SVertexLitMultiTexDX81) == 48 && offsetof(SVertexLitMultiTexDX81, u0) == 32 &&
              offsetof(SVertexLitMultiTexDX81, u1) == 40);

// The check compares sizes only. Two fields swapped within SMaterial would still pass it, so their
// order must be kept equal to that of D3DMATERIAL8 by hand.
static_assert(sizeof(SMaterial) == sizeof(D3DMATERIAL8), "SMaterial is handed to SetMaterial as it is");

// Where the fields of a kind's vertex lie; -1 for a field the kind does not have.
struct SVertexLayoutDX81
{
    DWORD m_dwStride;
    DWORD m_dwFVF;
    // This and the offsets below are signed so that they can hold -1. Test one before adding it to
    // a vertex address, or an absent field would point just before the vertex.
    int m_iColor;
    int m_iUV0;
    int m_iUV1;
    int m_iNormal;
    int m_iSpecular;
};

// Holds what the four kinds share; a kind adds only its vertex layout, reached through Layout().
// As Layout() is pure virtual here, the constructor and destructor of this class must not call it:
// the derived part does not exist at those moments.
class C3DObjectDX81 : public C3DObjectPrivate
{
public:
    explicit C3DObjectDX81(SSharedInfos* pSharedInfos);
    ~C3DObjectDX81() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Draw() override;
    HRESULT DrawPart(DWORD dwPart) override;
    void DrawNoState() override;
    HRESULT DrawPartNoState(DWORD dwPart) override;
    HRESULT BeginPartDraw(DWORD dwPart) override;
    HRESULT DrawPartRange(DWORD dwPart, DWORD dwStartVertex, DWORD dwPrimitiveCount, int32_t iPrimitiveType,
                          int32_t iCullMode) override;
    void EndPartDraw(DWORD dwPart) override;
    void* GetVertexData(BYTE* pStride) override;
    HRESULT Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount) override;
    HRESULT Lock() override;
    HRESULT Unlock(BYTE bRebuild) override;
    HRESULT BuildRenderState() override;
    HRESULT ApplyRenderState() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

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

    // The kind's vertex layout.
    virtual const SVertexLayoutDX81& Layout() const = 0;

    // The code tables of every draw: primitive type code (-1 point list; 0 for an unknown code) and cull code
    // (-1 and unknown codes cull counter-clockwise).
    static D3DPRIMITIVETYPE PrimitiveType(int32_t iCode);
    static DWORD CullMode(int32_t iCode);

    IDirect3DVertexBuffer8* m_pVertexBuffer;
    DWORD m_dwStride;
    DWORD m_dwFVF;
    DWORD m_dwUsage;
    BYTE* m_pLockedVertices;
    // A Direct3D 8 state block is a DWORD handle, not an object with a reference count, so it has
    // to be deleted through the device.
    DWORD m_dwStateBlock;

protected:
    // Looks at the create flag and not at the class of the object, so the flag has to agree with
    // the kind that was constructed.
    bool IsPointSprite() const { return (m_dwCreateFlags & OBJECT_CREATE_POINT_SPRITE) != 0; }
    BYTE* VertexAt(DWORD dwIndex) const;
    SDrawPart* Record(DWORD dwPart) const;
    void ReleaseVertexBuffer();
    void DeleteStateBlock();
    // States of C3DObject::Draw after the depth test (the point size only when asked).
    void SetDrawStates(IDirect3DDevice8* pDevice, bool bPointSize);
    void CommonSetup(IDirect3DDevice8* pDevice);
    void ApplyPartMaterialAndTextures(IDirect3DDevice8* pDevice, DWORD dwRecord);
    HRESULT DrawRecord(IDirect3DDevice8* pDevice, const SDrawPart* pRecord);
    void DrawParts(DWORD dwFirst, DWORD dwEnd);
    void RecordStates(IDirect3DDevice8* pDevice);
};

// Binds a vertex struct to its layout at compile time. Layout() has no body here, so a new vertex
// struct also needs its own definition of it before the program links.
template <class TVertex> class C3DObjectDX81Kind : public C3DObjectDX81
{
public:
    explicit C3DObjectDX81Kind(SSharedInfos* pSharedInfos) : C3DObjectDX81(pSharedInfos) {}
    const SVertexLayoutDX81& Layout() const override;
};

// A class of its own rather than an alias, so that other headers can forward-declare it. The
// inherited constructor is all it needs.
class C3DObjectDX81Screen : public C3DObjectDX81Kind<SVertexScreenDX81>
{
public:
    using C3DObjectDX81Kind::C3DObjectDX81Kind;
};

class C3DObjectDX81PointSprite : public C3DObjectDX81Kind<SVertexPointSpriteDX81>
{
public:
    using C3DObjectDX81Kind::C3DObjectDX81Kind;
};

class C3DObjectDX81Lit : public C3DObjectDX81Kind<SVertexLitDX81>
{
public:
    using C3DObjectDX81Kind::C3DObjectDX81Kind;
};

class C3DObjectDX81LitMultiTex : public C3DObjectDX81Kind<SVertexLitMultiTexDX81>
{
public:
    using C3DObjectDX81Kind::C3DObjectDX81Kind;
};
