// C3DObjectPrivate: part textures shared through the renderer, normal builders,
// merging and normal lines.
#include "engine/render/3DObjectPrivate.h"

#include <new>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObjectShapes.h"
#include "engine/render/3DTexture.h"

// Manages the part textures of a mesh object and builds its normals and merged geometry. The load
// calls get a texture from m_p3DEngine and pass it to AssignLoadedTexture, which takes one
// reference, while SetPartTexture only borrows; both write the same table. Geometry is written
// between Lock and Unlock, and Unlock turns pending normal flags into vertex normals before the
// render state is rebuilt. Both normal builders walk triangles through VisitPartTriangles. Merge
// and MakeNormalLines refill the object from other objects and clear those flags first, so that
// Unlock keeps the normals they wrote.
C3DObjectPrivate::C3DObjectPrivate(SSharedInfos* pSharedInfos) : C3DObject(pSharedInfos) {}

C3DObjectPrivate::~C3DObjectPrivate() = default;

// Goes through SetPartTexture, so a stage outside the two changes nothing, yet the part count is
// still returned.
DWORD C3DObjectPrivate::SetTexture(C3DTexture* pTexture, DWORD dwStage)
{
    for (DWORD p = 0; p < m_dwPartCount; ++p)
        SetPartTexture(pTexture, p, dwStage);
    return m_dwPartCount;
}

void C3DObjectPrivate::SetPartTexture(C3DTexture* pTexture, DWORD dwPart, DWORD dwStage)
{
    // No reference is taken: the caller keeps the texture and gives it back itself. Part numbers may come
    // from data: one past the parts or the two stages changes nothing.
    if (!HasTextureEntry(dwPart, dwStage))
        return;
    // Both stages of a part lie side by side: part 3, stage 1 is entry 2 * 3 + 1 = 7. The last
    // argument is false for a borrowed texture; AssignLoadedTexture passes true after taking its
    // reference.
    StoreTextureEntry(2 * dwPart + dwStage, pTexture, false);
}

// Null stands for an empty entry as well as for a part or stage out of range.
C3DTexture* C3DObjectPrivate::GetPartTexture(DWORD dwPart, DWORD dwStage)
{
    return HasTextureEntry(dwPart, dwStage) ? m_ppTextures[2 * dwPart + dwStage] : nullptr;
}

// A part or stage out of range is no error: nothing is cleared and the result is still RESULT_OK.
HRESULT C3DObjectPrivate::ReleasePartTexture(DWORD dwPart, DWORD dwStage)
{
    if (HasTextureEntry(dwPart, dwStage))
        ClearTextureEntry(2 * dwPart + dwStage);
    return RESULT_OK;
}

HRESULT C3DObjectPrivate::ReleaseTextures(DWORD dwStage)
{
    for (DWORD p = 0; p < m_dwPartCount; ++p)
        ReleasePartTexture(p, dwStage);
    return RESULT_OK;
}

// Shared last step of the load calls. A null texture takes no reference but is still stored, so it
// replaces what the entries held. iPart is expected to be -1 or an existing part, as no
// HasTextureEntry test is made here.
void C3DObjectPrivate::AssignLoadedTexture(C3DTexture* pTexture, int32_t iPart, DWORD dwStage)
{
    // One find-or-create is one reference, however many entries show the texture.
    if (pTexture)
        TakeTextureReference(pTexture);
    if (iPart == -1)
    {
        for (DWORD p = 0; p < m_dwPartCount; ++p)
            StoreTextureEntry(2 * p + dwStage, pTexture, true);
    }
    else
    {
        StoreTextureEntry(2 * static_cast<DWORD>(iPart) + dwStage, pTexture, true);
    }
}

HRESULT C3DObjectPrivate::MakeTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                                 DWORD dwStage, const WCHAR* pszName)
{
    // Part -1 makes AssignLoadedTexture fill this stage in every part.
    return MakeOneTextureFromAddress(dwFlags, dwFilterFlags, pData, dwSize, -1, dwStage, pszName);
}

HRESULT C3DObjectPrivate::MakeOneTextureFromAddress(DWORD dwFlags, DWORD dwFilterFlags, const void* pData, DWORD dwSize,
                                                    int32_t iPart, DWORD dwStage, const WCHAR* pszName)
{
    C3DTexture* pTexture = nullptr;
    // Missing data or a zero size is not a failure: pTexture stays null and that null is assigned.
    // A failed creation returns before the assignment, so the entries keep their former textures.
    if (pData && dwSize)
    {
        pTexture = m_p3DEngine->FindOrCreateTextureFromAddress(dwFlags, dwFilterFlags, pData, dwSize, pszName);
        if (!pTexture)
            return RESULT_FAILED;
    }
    AssignLoadedTexture(pTexture, iPart, dwStage);
    return RESULT_OK;
}

HRESULT C3DObjectPrivate::LoadTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker, DWORD dwStage)
{
    return LoadOneTextureFromPacker(dwFlags, dwFilterFlags, pPacker, -1, dwStage);
}

HRESULT C3DObjectPrivate::LoadOneTextureFromPacker(DWORD dwFlags, DWORD dwFilterFlags, SPackerFile* pPacker,
                                                   int32_t iPart, DWORD dwStage)
{
    // No input stands for "no texture" here, unlike in the address and file versions: a null
    // result is a failure and leaves the entries alone.
    C3DTexture* pTexture = m_p3DEngine->FindOrCreateTextureFromPacker(dwFlags, dwFilterFlags, pPacker);
    if (!pTexture)
        return RESULT_FAILED;
    AssignLoadedTexture(pTexture, iPart, dwStage);
    return RESULT_OK;
}

HRESULT C3DObjectPrivate::LoadTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath, DWORD dwStage)
{
    return LoadOneTextureFromFile(dwFlags, dwFilterFlags, pszPath, -1, dwStage);
}

HRESULT C3DObjectPrivate::LoadOneTextureFromFile(DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszPath,
                                                 int32_t iPart, DWORD dwStage)
{
    C3DTexture* pTexture = nullptr;
    // A null or empty path assigns null and succeeds, which is the way to take a texture off
    // through this call.
    if (pszPath && pszPath[0])
    {
        pTexture = m_p3DEngine->FindOrCreateTextureFromFile(dwFlags, dwFilterFlags, pszPath);
        if (!pTexture)
            return RESULT_FAILED;
    }
    AssignLoadedTexture(pTexture, iPart, dwStage);
    return RESULT_OK;
}

HRESULT C3DObjectPrivate::SaveTextureToFile(const WCHAR*)
{
    WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# C3DObjectPrivate::SaveTextureToFile not implemented !\n");
    return RESULT_FAILED;
}

// Normals are computed before BuildRenderState, so the rebuild comes after the last vertex change.
// Smooth normals win when both flags are set. Screen and point sprite objects skip the step and
// keep their flags.
HRESULT C3DObjectPrivate::Unlock(BYTE bRebuild)
{
    if (!(m_dwCreateFlags & (OBJECT_CREATE_SCREEN | OBJECT_CREATE_POINT_SPRITE)))
    {
        if (m_dwCreateFlags & OBJECT_CREATE_SMOOTH_NORMALS)
            ComputeSmoothNormals();
        else if (m_dwCreateFlags & OBJECT_CREATE_FACE_NORMALS)
            ComputeFaceNormals();
        // Clearing the flags makes this a one-time step: a later Unlock keeps the normals, even
        // ones edited by hand, until a flag is set again.
        m_dwCreateFlags &= ~(OBJECT_CREATE_SMOOTH_NORMALS | OBJECT_CREATE_FACE_NORMALS);
    }
    if (bRebuild)
        BuildRenderState();
    return RESULT_OK;
}

namespace
{
// Calls visit(v0, v1, v2) with the vertex numbers of every triangle of part
// record i (no id indirection); triangles that name positions or vertices
// outside the object are skipped.
template <typename TVisit> void VisitPartTriangles(C3DObject* pObject, DWORD dwPart, TVisit visit)
{
    C3DObjectIndex* pIndex = pObject->m_pIndex;
    // The record is dereferenced untested, so dwPart must be below the part count of an index
    // store whose table exists.
    const SDrawPart& part = *pIndex->GetPartRecord(dwPart);
    // The 64-bit values keep sums of index, base and count from wrapping, so the range tests see
    // the true number. With base vertex -4, index value 3 gives -1 and the triangle is skipped.
    const int64_t f = part.m_iFirstIndex;
    const int64_t c = part.m_iIndexCount;
    const int64_t t = part.m_iPrimitiveCount;
    auto vertex = [&](int64_t pos, int64_t* pVertex)
    {
        if (pos < 0 || pos >= pIndex->m_dwIndexCount)
            return false;
        *pVertex = static_cast<int64_t>(pObject->GetIndex(static_cast<DWORD>(pos))) + part.m_iBaseVertex;
        return *pVertex >= 0 && *pVertex < pObject->m_dwVertexCount;
    };
    auto emit = [&](int64_t a, int64_t b, int64_t cc)
    {
        int64_t v0, v1, v2;
        if (vertex(a, &v0) && vertex(b, &v1) && vertex(cc, &v2))
            visit(static_cast<DWORD>(v0), static_cast<DWORD>(v1), static_cast<DWORD>(v2));
    };
    switch (part.m_iPrimitiveType)
    {
    case 0: // strip: the first two corners exchanged on odd triangles
        // The primitive count ends a strip. With f = 10, triangle 0 is (10, 11, 12) and triangle 1
        // is (12, 11, 13). Without the exchange every second face normal would point to the other
        // side.
        for (int64_t k = 0; k < t; ++k)
        {
            if (k & 1)
                emit(f + k + 1, f + k, f + k + 2);
            else
                emit(f + k, f + k + 1, f + k + 2);
        }
        break;
    case 1: // list
        // Here the index count decides: f = 10 and c = 6 give (10, 11, 12) and (13, 14, 15).
        for (int64_t k = 0; f + 3 * k < f + c; ++k)
            emit(f + 3 * k, f + 3 * k + 1, f + 3 * k + 2);
        break;
    case 2: // fan
        // All triangles share the first position: f = 10 and c = 5 give (10, 11, 12), (10, 12, 13)
        // and (10, 13, 14). Fewer than three indices give none.
        for (int64_t k = 1; k <= c - 2; ++k)
            emit(f, f + k, f + k + 1);
        break;
    // Lines and points have no faces, so they add nothing to the normals.
    default:
        break;
    }
}

vec3 FaceNormal(C3DMath* pMath, const vec3& p0, const vec3& p1, const vec3& p2)
{
    // Both edges are taken backwards from p0, and the two sign changes cancel in the cross
    // product. Corners (0,0,0), (1,0,0) and (0,1,0) give (0,0,1); exchanging two corners turns the
    // normal round.
    const vec3 a{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const vec3 b{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    vec3 n;
    pMath->Vec3Cross(&n, &a, &b);
    pMath->Vec3Normalize(&n, &n);
    return n;
}

vec3 Position(C3DObject* pObject, DWORD dwVertex)
{
    vec3 p;
    pObject->GetVertexPosition(&p, dwVertex);
    return p;
}

vec3 Normal(C3DObject* pObject, DWORD dwVertex)
{
    vec3 n;
    pObject->GetVertexNormal(&n, dwVertex);
    return n;
}

void ZeroNormals(C3DObject* pObject)
{
    // The builders add faces to the stored normal, so old values have to go first.
    const vec3 zero{0.0f, 0.0f, 0.0f};
    for (DWORD i = 0; i < pObject->m_dwVertexCount; ++i)
        pObject->SetVertexNormal(i, &zero);
}
} // namespace

// Adds each face normal to its three corners and brings the sum back to unit length at once.
// Vertices at the same place but with different numbers stay separate, unlike in
// ComputeSmoothNormals.
void C3DObjectPrivate::ComputeFaceNormals()
{
    if (!m_pIndex)
        return;
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    ZeroNormals(this);
    for (DWORD p = 0; p < m_pIndex->m_dwPartCount; ++p)
        VisitPartTriangles(this, p,
                           [&](DWORD v0, DWORD v1, DWORD v2)
                           {
                               const vec3 face =
                                   FaceNormal(pMath, Position(this, v0), Position(this, v1), Position(this, v2));
                               for (DWORD v : {v0, v1, v2})
                               {
                                   // Because of the rescaling after each face, later triangles
                                   // weigh more. Faces (1,0,0), (0,1,0), (0,1,0) in that order
                                   // give about (0.38, 0.92, 0), where a plain sum would give
                                   // (0.45, 0.89, 0).
                                   vec3 n = Normal(this, v);
                                   n = vec3{n.x + face.x, n.y + face.y, n.z + face.z};
                                   pMath->Vec3Normalize(&n, &n);
                                   SetVertexNormal(v, &n);
                               }
                           });
}

// Works part by part in three steps: count how many triangle corners use each vertex, gather the
// scaled face normals, then give vertices at equal positions one common normal. The last step
// smooths across seams where a vertex was doubled, for example for different texture coordinates.
void C3DObjectPrivate::ComputeSmoothNormals()
{
    if (!m_pIndex)
        return;
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    ZeroNormals(this);
    std::vector<WORD> vUses(m_dwVertexCount);
    for (DWORD p = 0; p < m_pIndex->m_dwPartCount; ++p)
    {
        // The counts belong to one part, so those of the part before must not carry over.
        std::fill(vUses.begin(), vUses.end(), 0);
        VisitPartTriangles(this, p,
                           [&](DWORD v0, DWORD v1, DWORD v2)
                           {
                               for (DWORD v : {v0, v1, v2})
                                   ++vUses[v];
                           });
        // This pass visits the same triangles as the counting pass, so each corner reached here
        // was counted just before.
        VisitPartTriangles(
            this, p,
            [&](DWORD v0, DWORD v1, DWORD v2)
            {
                const vec3 face = FaceNormal(pMath, Position(this, v0), Position(this, v1), Position(this, v2));
                for (DWORD v : {v0, v1, v2})
                {
                    const float fScale = 1.0f / static_cast<float>(vUses[v]);
                    const vec3 n = Normal(this, v);
                    const vec3 sum{(n.x + face.x) * fScale, (n.y + face.y) * fScale, (n.z + face.z) * fScale};
                    SetVertexNormal(v, &sum);
                }
            });
        // Vertices this part does not use are passed over, which leaves the normals of other parts
        // alone.
        for (DWORD v = 0; v < m_dwVertexCount; ++v)
            if (vUses[v])
            {
                vec3 n = Normal(this, v);
                pMath->Vec3Normalize(&n, &n);
                SetVertexNormal(v, &n);
            }

        // Weld coincident vertices of the part's vertex range.
        const SDrawPart& part = *m_pIndex->GetPartRecord(p);
        // The range is cut to vertices that exist: base -2 with count 5 becomes vertices 0 to 2.
        // Since only this range is welded, parts with separate vertex ranges keep a hard edge
        // where they meet.
        const int64_t iBegin = std::max<int64_t>(part.m_iBaseVertex, 0);
        const int64_t iEnd =
            std::min<int64_t>(static_cast<int64_t>(part.m_iBaseVertex) + part.m_iVertexCount, m_dwVertexCount);
        if (iEnd <= iBegin)
            continue;
        // Marks are counted from iBegin, not from vertex 0. A marked vertex already has its
        // group's normal and must not start or join another group.
        std::vector<BYTE> vGrouped(static_cast<size_t>(iEnd - iBegin), 0);
        std::vector<DWORD> vGroup;
        for (int64_t a = iBegin; a < iEnd; ++a)
        {
            if (vGrouped[static_cast<size_t>(a - iBegin)])
                continue;
            const vec3 pa = Position(this, static_cast<DWORD>(a));
            vGroup.assign(1, static_cast<DWORD>(a));
            for (int64_t b = a + 1; b < iEnd; ++b)
            {
                if (vGrouped[static_cast<size_t>(b - iBegin)])
                    continue;
                const vec3 pb = Position(this, static_cast<DWORD>(b));
                // The comparison is exact, with no tolerance, so positions that differ by a
                // rounding error stay apart. Each ungrouped vertex is compared with all later
                // ones, so the time grows with the square of the range.
                if (pa.x == pb.x && pa.y == pb.y && pa.z == pb.z)
                {
                    vGrouped[static_cast<size_t>(b - iBegin)] = 1;
                    vGroup.push_back(static_cast<DWORD>(b));
                }
            }
            vGrouped[static_cast<size_t>(a - iBegin)] = 1;
            if (vGroup.size() < 2)
                continue;
            // With vertices 10 and 12 at one place and normals (1,0,0) and (0,1,0), the mean is
            // (0.5, 0.5, 0) and both get about (0.71, 0.71, 0).
            vec3 sum{0.0f, 0.0f, 0.0f};
            for (DWORD v : vGroup)
            {
                const vec3 n = Normal(this, v);
                sum = vec3{sum.x + n.x, sum.y + n.y, sum.z + n.z};
            }
            const float fCount = static_cast<float>(vGroup.size());
            vec3 leader{sum.x / fCount, sum.y / fCount, sum.z / fCount};
            pMath->Vec3Normalize(&leader, &leader);
            for (DWORD v : vGroup)
                SetVertexNormal(v, &leader);
        }
    }
}

HRESULT C3DObjectPrivate::MakeShape(DWORD dwKind, void* pParameters)
{
    return MakeObjectShape(this, dwKind, pParameters);
}

namespace
{
int32_t MergedCullMode(DWORD dwRenderFlags, int32_t iOwn)
{
    // The flags of the whole source object overrule the part's own mode, and the first match wins:
    // no culling comes before clockwise, and clockwise before counter-clockwise. The flags are
    // resolved into the record because the merged parts may come from sources with different
    // flags.
    if (dwRenderFlags & OBJECT_RENDER_CULL_NONE)
        return 0;
    if (dwRenderFlags & OBJECT_RENDER_CULL_CW)
        return 2;
    if (dwRenderFlags & OBJECT_RENDER_CULL_CCW)
        return 1;
    return iOwn;
}
} // namespace

// Sizes the object from the sums over all sources, then copies indices, vertices and part records
// in three passes. Each pass takes the sources in the same order, which the running bases in the
// last pass depend on.
HRESULT C3DObjectPrivate::Merge(C3DObject** ppSources, DWORD dwSourceCount, const WCHAR* pszTextureFolder)
{
    if (Release() < 0)
        return RESULT_FAILED;
    DWORD dwParts = 0, dwVertices = 0, dwIndices = 0;
    for (DWORD s = 0; s < dwSourceCount; ++s)
    {
        C3DObject* pSource = ppSources[s];
        dwParts += pSource->m_dwPartCount;
        dwVertices += pSource->m_dwVertexCount;
        dwIndices += pSource->m_pIndex ? pSource->m_pIndex->m_dwIndexCount : 0;
    }
    // The vertices bring their own normals; a flag left set would make the final Unlock compute
    // new ones over them.
    m_dwCreateFlags &= ~(OBJECT_CREATE_FACE_NORMALS | OBJECT_CREATE_SMOOTH_NORMALS);
    if (Create(dwParts, dwVertices, dwIndices) < 0)
        return RESULT_FAILED;
    Lock();
    C3DMath* pMath = m_pSharedInfos->m_pMath;

    DWORD dwNext = 0;
    for (DWORD s = 0; s < dwSourceCount; ++s)
    {
        C3DObject* pSource = ppSources[s];
        if (!pSource->m_pIndex)
            continue;
        pSource->Lock();
        // Index values are copied unchanged. The shift to the merged vertices is made in the base
        // vertex of each part instead.
        for (DWORD i = 0; i < pSource->m_pIndex->m_dwIndexCount; ++i)
            SetIndex(dwNext++, pSource->GetIndex(i));
        pSource->Unlock(0);
    }

    dwNext = 0;
    for (DWORD s = 0; s < dwSourceCount; ++s)
    {
        C3DObject* pSource = ppSources[s];
        pSource->Lock();
        for (DWORD i = 0; i < pSource->m_dwVertexCount; ++i)
        {
            vec3 p{}, n{};
            vec2 uv{};
            DWORD dwColor = 0, dwSpecular = 0;
            pSource->GetVertex(i, &p, &dwColor, &uv, &n, &dwSpecular);
            // Applying each source's matrix puts all vertices into one common space, since the
            // merged object has a single matrix.
            pMath->Vec3TransformCoord(&p, &p, pSource->m_pMatrix);
            SetVertex(dwNext++, p.x, p.y, p.z, dwColor, uv.x, uv.y, n.x, n.y, n.z, dwSpecular);
        }
        pSource->Unlock(0);
    }

    HRESULT hrResult = RESULT_OK;
    DWORD dwPart = 0;
    int32_t iVertexBase = 0, iIndexBase = 0;
    for (DWORD s = 0; s < dwSourceCount; ++s)
    {
        C3DObject* pSource = ppSources[s];
        for (DWORD p = 0; pSource->m_pIndex && p < pSource->m_dwPartCount; ++p, ++dwPart)
        {
            const SDrawPart& part = *pSource->m_pIndex->GetPartRecord(p);
            // If the sources before hold 100 vertices and 300 indices, a part with base vertex 4
            // and first index 6 gets 104 and 306. Id -1 makes each part refer to its own new
            // number, as the source's ids would name the wrong records.
            SetPart(dwPart, part.m_iBaseVertex + iVertexBase, part.m_iVertexCount, part.m_iFirstIndex + iIndexBase,
                    part.m_iIndexCount, part.m_iPrimitiveCount, part.m_iPrimitiveType,
                    MergedCullMode(pSource->m_dwRenderFlags, part.m_iCullMode), -1);
            for (DWORD dwStage = 0; dwStage < 2; ++dwStage)
            {
                C3DTexture* pTexture = pSource->GetPartTexture(p, dwStage);
                if (!pTexture)
                    continue;
                // With a folder, the texture is loaded again by name and this object holds a
                // reference. Without one, the source's texture is only borrowed and has to outlive
                // its use here.
                if (pszTextureFolder)
                {
                    // The path is built in the buffer of the shared infos, so whatever that buffer
                    // held is overwritten.
                    WCHAR* pszPath = m_pSharedInfos->m_szTempPath;
                    FormatString(pszPath, MAX_PATH, u"%s%s", pszTextureFolder,
                                 pTexture->m_pszName ? pTexture->m_pszName : u"");
                    if (LoadOneTextureFromFile(pTexture->m_dwFlags, pTexture->m_dwFilterFlags, pszPath,
                                               static_cast<int32_t>(dwPart), dwStage) < 0)
                        hrResult = RESULT_FAILED;
                }
                else
                {
                    SetPartTexture(pTexture, dwPart, dwStage);
                }
            }
        }
        // A source without an index store adds no part record, but its vertices were copied, so
        // the vertex base has to move past them.
        iVertexBase += static_cast<int32_t>(pSource->m_dwVertexCount);
        iIndexBase += pSource->m_pIndex ? static_cast<int32_t>(pSource->m_pIndex->m_dwIndexCount) : 0;
    }
    // A texture that fails to load does not stop the merge: the geometry is complete even when the
    // result is RESULT_FAILED.
    Unlock(1);
    return hrResult;
}

// Draws one line for each source vertex, from its transformed position along its normal, fLength
// times the normal long. All sources end up in a single part.
HRESULT C3DObjectPrivate::MakeNormalLines(C3DObject** ppSources, DWORD dwSourceCount, float fLength, DWORD dwColor)
{
    if (Release() < 0)
        return RESULT_FAILED;
    DWORD n = 0;
    // Two line ends for each vertex: sources with 3 and 5 vertices give n = 16.
    for (DWORD s = 0; s < dwSourceCount; ++s)
        n += 2 * ppSources[s]->m_dwVertexCount;
    m_dwCreateFlags &= ~(OBJECT_CREATE_FACE_NORMALS | OBJECT_CREATE_SMOOTH_NORMALS);
    if (Create(1, n, n) < 0)
        return RESULT_FAILED;
    Lock();
    // Each line end is used once and in order, so there are as many indices as vertices.
    FillIndices();
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    DWORD k = 0;
    for (DWORD s = 0; s < dwSourceCount; ++s)
    {
        C3DObject* pSource = ppSources[s];
        pSource->Lock();
        for (DWORD i = 0; i < pSource->m_dwVertexCount; ++i)
        {
            vec3 p = Position(pSource, i);
            const vec3 normal = Normal(pSource, i);
            pMath->Vec3TransformCoord(&p, &p, pSource->m_pMatrix);
            SetVertex(k++, p.x, p.y, p.z, dwColor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
            SetVertex(k++, p.x + fLength * normal.x, p.y + fLength * normal.y, p.z + fLength * normal.z, dwColor, 0.0f,
                      0.0f, 0.0f, 0.0f, 0.0f, 0);
        }
        pSource->Unlock(0);
    }
    // Type 3 is a line list, which uses two indices a line, hence n / 2 primitives: 16 vertices
    // make 8 lines. Cull mode 0 is used, as lines have no facing side.
    SetPart(0, 0, static_cast<int32_t>(n), 0, static_cast<int32_t>(n), static_cast<int32_t>(n / 2), 3, 0, -1);
    Unlock(1);
    return RESULT_OK;
}
