// C3DObjectGL: the OpenGL mesh object and its four kinds (screen, point sprite, lit with one or two texture sets).
#pragma once

#include <GL/glew.h>

#include <bit>

#include "engine/render/3DObjectPrivate.h"

// Declares four vertex records and the mesh classes that store and draw them. The base class holds
// one untyped buffer, m_pVertices, and learns the record size from VertexStride(); a kind reads
// the buffer as its own record through V(). The array hooks and DrawPartImmediate are virtual
// because fields and offsets differ per record, so a kind overrides the hooks its record has data
// for. Stored colours read R, G, B, A in memory just when the low byte comes first, hence this
// assert.
static_assert(std::endian::native == std::endian::little, "vertex colours are laid out for little-endian memory");

// Vertex layouts handed to OpenGL as client arrays.
struct SVertexScreenGL
{
    float x, y, z;
    DWORD dwColor; // bytes R, G, B, A
    // The flip undoes itself: v = 0.25 is stored as t = 0.75, and 1 - 0.75 gives 0.25 back.
    float u, t;    // t = 1 - v
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates make 24 with no padding. A field
// added or moved changes the stride or offsets an array pointer relies on, so the build stops
// here.
static_assert(sizeof(SVertexScreenGL) == 24 && offsetof(SVertexScreenGL, dwColor) == 12 &&
              offsetof(SVertexScreenGL, u) == 16);

// Has no texture coordinates, so C3DObjectGLPointSprite overrides neither the UV accessors nor
// SetTexCoordArray.
struct SVertexPointSpriteGL
{
    float x, y, z;
    DWORD dwColor;
};
static_assert(sizeof(SVertexPointSpriteGL) == 16 && offsetof(SVertexPointSpriteGL, dwColor) == 12);

struct SVertexLitGL
{
    float x, y, z;
    float nx, ny, nz;
    DWORD dwColor;    // bytes R, G, B, A
    // Not exchanged like dwColor: 0xAARRGGBB lies in memory as B, G, R, A, so code that needs R,
    // G, B, A bytes has to convert it first.
    DWORD dwSpecular; // ARGB as given
    float u, t;
};
static_assert(sizeof(SVertexLitGL) == 40 && offsetof(SVertexLitGL, nx) == 12 && offsetof(SVertexLitGL, dwColor) == 24 &&
              offsetof(SVertexLitGL, dwSpecular) == 28 && offsetof(SVertexLitGL, u) == 32);

// The fields up to dwSpecular have the same names and offsets as in SVertexLitGL, which lets
// C3DObjectGLLitBase serve both records. Keep the two in step; the second texture set adds 8 bytes
// at offset 40.
struct SVertexLitMultiTexGL
{
    float x, y, z;
    float nx, ny, nz;
    DWORD dwColor;
    DWORD dwSpecular;
    float u0, t0;
    float u1, t1;
};
static_assert(sizeof(SVertexLitMultiTexGL) == 48 && offsetof(SVertexLitMultiTexGL, u0) == 32 &&
              offsetof(SVertexLitMultiTexGL, u1) == 40);

// ARGB <-> the stored form whose bytes read R, G, B, A (red and blue exchanged; its own inverse).
constexpr DWORD SwapRedBlue(DWORD dwColor)
{
    // Moves blue up and red down by 16 bits and leaves alpha and green in place. 0x80FF2010 (A 80,
    // R FF, G 20, B 10) gives 0x00100000 | 0xFF | 0x80002000 = 0x801020FF, whose bytes in memory
    // are FF 20 10 80. A second call gives 0x80FF2010 again.
    return ((dwColor << 16) & 0x00FF0000) | ((dwColor >> 16) & 0xFF) | (dwColor & 0xFF00FF00);
}

class C3DObjectIndexGL;

// Abstract, since VertexStride() is pure; a mesh is made as one of the four kinds below, which
// supply whatever depends on the record.
class C3DObjectGL : public C3DObjectPrivate
{
public:
    explicit C3DObjectGL(SSharedInfos* pSharedInfos);
    ~C3DObjectGL() override;

    HRESULT Release() override;
    void Draw() override;
    HRESULT DrawPart(DWORD dwPart) override;
    void ApplyTransform() override;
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

    virtual void PopTransform();
    virtual void RestoreDefaultState();
    virtual void DrawPartImmediate(const SDrawPart* pPart);
    virtual void SetVertexArray(int32_t iBaseVertex);
    virtual void SetTexCoordArray(int32_t iBaseVertex);
    // Empty and not overridden by the kinds here, yet as a virtual it takes a vtable slot;
    // removing it shifts the slots after it.
    virtual void Reserved4() {}
    virtual void SetNormalArray(int32_t iBaseVertex);
    virtual void SetColorArray(int32_t iBaseVertex);
    virtual void Reserved5() {}

    // Bytes per vertex of the kind.
    virtual DWORD VertexStride() const = 0;

    // Read as an array of m_dwVertexCount records of VertexStride() bytes, so 100 lit vertices
    // with one texture set span 4000 bytes. It can be null, which HasVertex() tests.
    BYTE* m_pVertices;

protected:
    C3DObjectIndexGL* IndexGL() const;
    // Guards V(), which checks nothing itself. The index is unsigned, so -1 passed as a DWORD
    // becomes 0xFFFFFFFF and fails like an index past the end; with 4 vertices, 0 to 3 pass.
    bool HasVertex(DWORD dwIndex) const { return m_pVertices && dwIndex < m_dwVertexCount; }
    BYTE* VertexAt(int32_t iBaseVertex) const;
    // Record j's cull mode, textures and geometry (list or client arrays).
    void ApplyCullMode(int32_t iCullMode);
    void ClearTextureUnits();
    void ApplyPartTextures(DWORD dwRecord);
    void DrawRecordGeometry(DWORD dwRecord);
    void SubmitRecord(DWORD dwRecord);
    void SetObjectColor();
    SDrawPart* Record(DWORD dwPart) const;
    void DrawWithState(DWORD dwFirst, DWORD dwEnd);
    void DrawWithoutState(DWORD dwFirst, DWORD dwEnd);
};

class C3DObjectGLScreen : public C3DObjectGL
{
public:
    explicit C3DObjectGLScreen(SSharedInfos* pSharedInfos) : C3DObjectGL(pSharedInfos) {}

    DWORD VertexStride() const override { return sizeof(SVertexScreenGL); }
    // The normal and specular arguments come with the signature the kinds share; SVertexScreenGL
    // has no field to hold them.
    void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX, float fNY,
                   float fNZ, DWORD dwSpecular) override;
    void SetVertexPosition(DWORD dwIndex, const vec3* pPosition) override;
    void SetVertexUV(DWORD dwIndex, float fU, float fV) override;
    void SetVertexColor(DWORD dwIndex, DWORD dwColor) override;
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    vec3* GetVertexPosition(vec3* pOut, DWORD dwIndex) override;
    vec2* GetVertexUV(vec2* pOut, DWORD dwIndex) override;
    DWORD GetVertexColor(DWORD dwIndex) override;
    void DrawPartImmediate(const SDrawPart* pPart) override;
    void SetVertexArray(int32_t iBaseVertex) override;
    void SetTexCoordArray(int32_t iBaseVertex) override;
    void SetColorArray(int32_t iBaseVertex) override;

private:
    // The pointer steps in whole records: V(3) is byte 72 of the buffer. The index must have
    // passed HasVertex() first, since a null buffer or a large index gives a bad pointer.
    SVertexScreenGL* V(DWORD dwIndex) const { return reinterpret_cast<SVertexScreenGL*>(m_pVertices) + dwIndex; }
};

class C3DObjectGLPointSprite : public C3DObjectGL
{
public:
    explicit C3DObjectGLPointSprite(SSharedInfos* pSharedInfos) : C3DObjectGL(pSharedInfos) {}

    DWORD VertexStride() const override { return sizeof(SVertexPointSpriteGL); }
    void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX, float fNY,
                   float fNZ, DWORD dwSpecular) override;
    void SetVertexPosition(DWORD dwIndex, const vec3* pPosition) override;
    void SetVertexColor(DWORD dwIndex, DWORD dwColor) override;
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    vec3* GetVertexPosition(vec3* pOut, DWORD dwIndex) override;
    DWORD GetVertexColor(DWORD dwIndex) override;
    void DrawPartImmediate(const SDrawPart* pPart) override;
    void SetVertexArray(int32_t iBaseVertex) override;
    void SetColorArray(int32_t iBaseVertex) override;

private:
    SVertexPointSpriteGL* V(DWORD dwIndex) const
    {
        return reinterpret_cast<SVertexPointSpriteGL*>(m_pVertices) + dwIndex;
    }
};

// The lit kinds share one layout up to the first texture set; TVertex is SVertexLitGL or SVertexLitMultiTexGL.
template <class TVertex> class C3DObjectGLLitBase : public C3DObjectGL
{
public:
    explicit C3DObjectGLLitBase(SSharedInfos* pSharedInfos) : C3DObjectGL(pSharedInfos) {}

    // Gives 40 for SVertexLitGL and 48 for SVertexLitMultiTexGL.
    DWORD VertexStride() const override { return sizeof(TVertex); }
    void SetVertexPosition(DWORD dwIndex, const vec3* pPosition) override;
    void SetVertexNormal(DWORD dwIndex, const vec3* pNormal) override;
    void SetVertexColor(DWORD dwIndex, DWORD dwColor) override;
    void SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular) override;
    // The two records name their texture fields differently (u, t against u0, t0), so both lit
    // kinds override this again to deal with the coordinates.
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    vec3* GetVertexPosition(vec3* pOut, DWORD dwIndex) override;
    vec3* GetVertexNormal(vec3* pOut, DWORD dwIndex) override;
    DWORD GetVertexColor(DWORD dwIndex) override;
    DWORD GetVertexSpecular(DWORD dwIndex) override;
    void SetVertexArray(int32_t iBaseVertex) override;
    void SetNormalArray(int32_t iBaseVertex) override;
    void SetColorArray(int32_t iBaseVertex) override;

protected:
    TVertex* V(DWORD dwIndex) const { return reinterpret_cast<TVertex*>(m_pVertices) + dwIndex; }
    // Colour, normal and specular of one vertex in immediate mode.
    void EmitLitAttributes(const TVertex* pVertex);
};

// Adds to the lit base what touches u and t; the fields common to both records are handled there.
class C3DObjectGLLit : public C3DObjectGLLitBase<SVertexLitGL>
{
public:
    explicit C3DObjectGLLit(SSharedInfos* pSharedInfos) : C3DObjectGLLitBase(pSharedInfos) {}

    void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX, float fNY,
                   float fNZ, DWORD dwSpecular) override;
    void SetVertexUV(DWORD dwIndex, float fU, float fV) override;
    vec2* GetVertexUV(vec2* pOut, DWORD dwIndex) override;
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    void DrawPartImmediate(const SDrawPart* pPart) override;
    void SetTexCoordArray(int32_t iBaseVertex) override;
};

class C3DObjectGLLitMultiTex : public C3DObjectGLLitBase<SVertexLitMultiTexGL>
{
public:
    explicit C3DObjectGLLitMultiTex(SSharedInfos* pSharedInfos) : C3DObjectGLLitBase(pSharedInfos) {}

    // Takes one UV pair although the record has two sets; a different second pair has to go
    // through SetVertexUV1.
    void SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float fNX, float fNY,
                   float fNZ, DWORD dwSpecular) override;
    void SetVertexUV(DWORD dwIndex, float fU, float fV) override;
    void SetVertexUV1(DWORD dwIndex, float fU, float fV) override;
    vec2* GetVertexUV(vec2* pOut, DWORD dwIndex) override;
    vec2* GetVertexUV1(vec2* pOut, DWORD dwIndex) override;
    void GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal, DWORD* pSpecular) override;
    void DrawPartImmediate(const SDrawPart* pPart) override;
    // The two sets are interleaved in one 48-byte record at offsets 32 and 40, so their arrays
    // share a stride and differ in where they start.
    void SetTexCoordArray(int32_t iBaseVertex) override;
};
