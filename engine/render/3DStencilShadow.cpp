// C3DStencilShadow: caster records and the silhouette-edge build of shadow
// volumes.
#include "engine/render/3DStencilShadow.h"

#include <cfloat>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"

namespace
{
// Leaves null pointers and zero counts, so it can run again on the same caster; the object, matrix
// and clamp box stay.
void FreeLists(SShadowCaster& caster)
{
    delete[] caster.m_pSidePositions;
    delete[] caster.m_pCapPositions;
    caster.m_pSidePositions = nullptr;
    caster.m_pCapPositions = nullptr;
    caster.m_dwCapacity = 0;
    caster.m_dwSideCount = 0;
    caster.m_dwCapCount = 0;
}

// Overwrites the list pointers without freeing them, so it suits only new records; on a caster
// that holds lists it would leak them.
void ClearCaster(SShadowCaster& caster)
{
    caster.m_pObject = nullptr;
    caster.m_pMatrix = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        // Until SetCaster gives limits, the box spans the whole float range.
        caster.m_fClampMax[i] = FLT_MAX;
        caster.m_fClampMin[i] = -FLT_MAX;
    }
    caster.m_pSidePositions = nullptr;
    caster.m_pCapPositions = nullptr;
    caster.m_dwCapacity = 0;
    caster.m_dwSideCount = 0;
    caster.m_dwCapCount = 0;
}

// Appends one triangle when the list has room for it (the lists are sized from
// the caster's vertex count).
void AddTriangle(float* pList, DWORD* pCount, DWORD dwCapacity, const vec3& a, const vec3& b, const vec3& c)
{
    // The count is in positions, not floats or triangles: after two triangles it is 6 and the next
    // one starts at float 18. A full or missing list drops the triangle silently.
    if (!pList || *pCount + 3 > dwCapacity)
        return;
    float* p = pList + 3 * static_cast<size_t>(*pCount);
    for (const vec3* v : {&a, &b, &c})
    {
        *p++ = v->x;
        *p++ = v->y;
        *p++ = v->z;
    }
    *pCount += 3;
}
} // namespace

C3DStencilShadow::C3DStencilShadow(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwShadowColor(0), m_bShowConstruct(0), m_pCasters(nullptr), m_dwCasterCount(0)
{
    std::memset(m_matVolume, 0, sizeof(m_matVolume));
}

C3DStencilShadow::~C3DStencilShadow()
{
    if (m_pCasters)
        for (DWORD i = 0; i < m_dwCasterCount; ++i)
            FreeLists(m_pCasters[i]);
    delete[] m_pCasters;
}

HRESULT C3DStencilShadow::Init(DWORD dwCasterCount, DWORD dwShadowColor)
{
    // A repeated Init must free each caster's lists before the array, since the records have no
    // destructor to do it.
    if (m_pCasters)
    {
        for (DWORD i = 0; i < m_dwCasterCount; ++i)
            FreeLists(m_pCasters[i]);
        delete[] m_pCasters;
    }
    m_dwCasterCount = dwCasterCount;
    m_pCasters = new (std::nothrow) SShadowCaster[dwCasterCount];
    if (!m_pCasters)
    {
        m_dwCasterCount = 0;
        return RESULT_FAILED;
    }
    CParam* pParam = m_pSharedInfos->m_pEngineParam;
    m_bShowConstruct = pParam ? pParam->ReadBool(u"STENCIL_SHADOW", u"SHOW_CONSTRUCT", 0) : 0;
    m_dwShadowColor = dwShadowColor;
    m_pSharedInfos->m_pMath->MatrixIdentity(m_matVolume);
    // new[] leaves the fields of these plain records unset, so each must be cleared before
    // SetCaster or the destructor may call FreeLists on it.
    for (DWORD i = 0; i < dwCasterCount; ++i)
        ClearCaster(m_pCasters[i]);
    return RESULT_OK;
}

// Frees the triangle lists but keeps the records and their count, so caster numbers stay valid. A
// later Build finds null lists and adds nothing until SetCaster makes new ones.
HRESULT C3DStencilShadow::Release()
{
    for (DWORD i = 0; m_pCasters && i < m_dwCasterCount; ++i)
        FreeLists(m_pCasters[i]);
    return RESULT_OK;
}

HRESULT C3DStencilShadow::SetCaster(DWORD dwCaster, C3DObject* pObject, float* pMatrix, const vec3* pClampMax,
                                    const vec3* pClampMin)
{
    if (dwCaster >= m_dwCasterCount)
        return RESULT_FAILED;
    SShadowCaster& caster = m_pCasters[dwCaster];
    FreeLists(caster);
    caster.m_pObject = pObject;
    caster.m_pMatrix = pMatrix;
    // A null limit leaves the caster's earlier one in force; it does not reset it to the full
    // range.
    if (pClampMax)
    {
        caster.m_fClampMax[0] = pClampMax->x;
        caster.m_fClampMax[1] = pClampMax->y;
        caster.m_fClampMax[2] = pClampMax->z;
    }
    if (pClampMin)
    {
        caster.m_fClampMin[0] = pClampMin->x;
        caster.m_fClampMin[1] = pClampMin->y;
        caster.m_fClampMin[2] = pClampMin->z;
    }
    if (pObject)
    {
        // Room for 200 positions per mesh vertex in each list: a mesh of 24 vertices gets 4800
        // positions, which is 14400 floats or 1600 triangles.
        const size_t nCapacity = 200 * static_cast<size_t>(pObject->m_dwVertexCount);
        caster.m_pSidePositions = new (std::nothrow) float[3 * nCapacity];
        caster.m_pCapPositions = new (std::nothrow) float[3 * nCapacity];
        // The capacity is set only when both lists exist; if one is missing the other is freed
        // too, and Build then runs without output.
        if (caster.m_pSidePositions && caster.m_pCapPositions)
            caster.m_dwCapacity = static_cast<DWORD>(nCapacity);
        else
            FreeLists(caster);
    }
    return RESULT_OK;
}

// Called for the edges of the lit triangles, it cancels an edge shared by two of them and keeps
// the outline. For (0,1,2) and (2,1,3), edge 1-2 comes twice and goes, leaving 0-1, 2-0, 1-3 and
// 3-2. Edges match by vertex number, so vertices doubled at one position do not cancel.
void C3DStencilShadow::ToggleEdge(SShadowEdges* pEdges, DWORD dwA, DWORD dwB)
{
    for (DWORD i = 0; i < pEdges->m_dwCount; ++i)
    {
        const DWORD a = pEdges->m_pVertices[2 * i];
        const DWORD b = pEdges->m_pVertices[2 * i + 1];
        if ((a == dwA && b == dwB) || (a == dwB && b == dwA))
        {
            // The count drops first, so dwLast is the index of the last edge; when the found edge
            // is that last one, it is copied onto itself.
            const DWORD dwLast = --pEdges->m_dwCount;
            pEdges->m_pVertices[2 * i] = pEdges->m_pVertices[2 * dwLast];
            pEdges->m_pVertices[2 * i + 1] = pEdges->m_pVertices[2 * dwLast + 1];
            return;
        }
    }
    // Build cannot reach this limit: it gives three edges of room per primitive and toggles at
    // most three for each.
    if (pEdges->m_dwCount >= pEdges->m_dwCapacity)
        return;
    pEdges->m_pVertices[2 * pEdges->m_dwCount] = dwA;
    pEdges->m_pVertices[2 * pEdges->m_dwCount + 1] = dwB;
    ++pEdges->m_dwCount;
}

// Rebuilds both lists of a caster: it finds the lit triangles of each draw part, reduces them to
// outline edges with ToggleEdge, then turns each edge into a side quad and two cap triangles. A
// caster without an object succeeds with nothing to do.
HRESULT C3DStencilShadow::Build(DWORD dwCaster)
{
    if (dwCaster >= m_dwCasterCount)
        return RESULT_FAILED;
    SShadowCaster& caster = m_pCasters[dwCaster];
    C3DObject* pObject = caster.m_pObject;
    if (!pObject)
        return RESULT_OK;
    caster.m_dwSideCount = 0;
    caster.m_dwCapCount = 0;
    if (caster.m_pMatrix)
        pObject->SetMatrixPointer(caster.m_pMatrix);
    float matrix[16];
    // One copy of the matrix, taken after SetMatrixPointer, serves every vertex of this build, so
    // light, clamp box and lists all work in the space it transforms to.
    std::memcpy(matrix, pObject->m_pMatrix, sizeof(matrix));

    C3DMath* pMath = m_pSharedInfos->m_pMath;
    const SLightInfo& light = m_pSharedInfos->m_light[0];
    // The light's position serves as a direction: no vertex is subtracted from it, so all points
    // are pushed the same way.
    const vec3 L{light.fPosX, light.fPosY, light.fPosZ};
    const vec3 clampMax{caster.m_fClampMax[0], caster.m_fClampMax[1], caster.m_fClampMax[2]};
    const vec3 clampMin{caster.m_fClampMin[0], caster.m_fClampMin[1], caster.m_fClampMin[2]};

    // From here on, bad data is skipped with continue and not with a return from Build, so that
    // control reaches Unlock at the end.
    pObject->Lock();
    C3DObjectIndex* pIndex = pObject->m_pIndex;
    // Works in 64 bits so that a large position or a negative base vertex cannot wrap: index 2
    // with base -5 gives -3 and is refused.
    auto vertexAt = [&](int64_t pos, const SDrawPart& part, DWORD* pVertex)
    {
        if (pos < 0 || pos >= pIndex->m_dwIndexCount)
            return false;
        const int64_t v = static_cast<int64_t>(pObject->GetIndex(static_cast<DWORD>(pos))) + part.m_iBaseVertex;
        if (v < 0 || v >= pObject->m_dwVertexCount)
            return false;
        *pVertex = static_cast<DWORD>(v);
        return true;
    };
    auto position = [&](DWORD v)
    {
        vec3 p;
        pObject->GetVertexPosition(&p, v);
        pMath->Vec3TransformCoord(&p, &p, matrix);
        return p;
    };
    // The cross product is (p2-p1) x (p1-p0), the reverse of the usual (p1-p0) x (p2-p0). Corners
    // (0,0,0), (1,0,0), (0,1,0) give (0,0,-1), so they count as lit for a light at negative z. A
    // zero product also counts as lit.
    auto facesLight = [&](const vec3& p0, const vec3& p1, const vec3& p2)
    {
        const vec3 a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        const vec3 b{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        vec3 n;
        pMath->Vec3Cross(&n, &a, &b);
        return pMath->Vec3Dot(&n, &L) >= 0.0f;
    };

    std::vector<DWORD> vEdgeStore;
    for (DWORD i = 0; pIndex && i < pIndex->m_dwPartCount; ++i)
    {
        // The i-th record only names, by its id, the record to use. A negative id becomes a huge
        // DWORD and fails the range test.
        const DWORD dwId = static_cast<DWORD>(pIndex->GetPartRecord(i)->m_iId);
        if (dwId >= pIndex->m_dwPartCount)
            continue;
        const SDrawPart& part = *pIndex->GetPartRecord(dwId);
        const int64_t iPrimitives = part.m_iPrimitiveCount > 0 ? part.m_iPrimitiveCount : 0;
        // Six numbers per primitive: three edges of two vertices. The list starts anew for each
        // part, so edges shared by two parts do not cancel and each part gets its own volume.
        vEdgeStore.assign(static_cast<size_t>(6 * iPrimitives), 0);
        SShadowEdges edges{vEdgeStore.data(), 0, static_cast<DWORD>(3 * iPrimitives)};
        // Type 1 is a plain triangle list: with first index 30, triangle 2 reads positions 36 to
        // 38.
        if (part.m_iPrimitiveType == 1)
        {
            for (int64_t t = 0; t < iPrimitives; ++t)
            {
                DWORD v[3];
                const int64_t pos = static_cast<int64_t>(part.m_iFirstIndex) + 3 * t;
                if (!vertexAt(pos, part, &v[0]) || !vertexAt(pos + 1, part, &v[1]) || !vertexAt(pos + 2, part, &v[2]))
                    continue;
                if (!facesLight(position(v[0]), position(v[1]), position(v[2])))
                    continue;
                ToggleEdge(&edges, v[0], v[1]);
                ToggleEdge(&edges, v[1], v[2]);
                ToggleEdge(&edges, v[2], v[0]);
            }
        }
        else if (part.m_iPrimitiveType == 2)
        {
            // Type 2 is a fan: the first index is the centre, and primitive k reads positions k
            // and k+1 after it, so n primitives need n+2 indices. Only the rim edge enters the
            // list.
            DWORD c;
            if (!vertexAt(part.m_iFirstIndex, part, &c))
                continue;
            const vec3 pc = position(c);
            for (int64_t k = 1; k <= iPrimitives; ++k)
            {
                DWORD vk, vk1;
                const int64_t pos = static_cast<int64_t>(part.m_iFirstIndex) + k;
                if (!vertexAt(pos, part, &vk) || !vertexAt(pos + 1, part, &vk1))
                    continue;
                const vec3 pk = position(vk), pk1 = position(vk1);
                // Same winding test with the centre as first corner.
                const vec3 a{pk1.x - pk.x, pk1.y - pk.y, pk1.z - pk.z};
                const vec3 b{pk.x - pc.x, pk.y - pc.y, pk.z - pc.z};
                vec3 n;
                pMath->Vec3Cross(&n, &a, &b);
                if (pMath->Vec3Dot(&n, &L) >= 0.0f)
                    ToggleEdge(&edges, vk, vk1);
            }
        }
        // Without edges there is no volume, and the averages below would divide by zero.
        if (edges.m_dwCount == 0)
            continue;

        // Four end points per edge are kept, because the caps need centres that are known only
        // after every edge has been summed.
        std::vector<vec3> vEnds(4 * static_cast<size_t>(edges.m_dwCount));
        double dNear[3] = {0, 0, 0}, dFar[3] = {0, 0, 0};
        for (DWORD e = 0; e < edges.m_dwCount; ++e)
        {
            vec3 pa = position(edges.m_pVertices[2 * e]);
            vec3 pb = position(edges.m_pVertices[2 * e + 1]);
            // The far end lies ten light vectors away from the light: with L = (0,1,0), the point
            // (2,3,4) goes to (2,-7,4).
            vec3 paFar{pa.x - 10.0f * L.x, pa.y - 10.0f * L.y, pa.z - 10.0f * L.z};
            vec3 pbFar{pb.x - 10.0f * L.x, pb.y - 10.0f * L.y, pb.z - 10.0f * L.z};
            // Clamping follows the push, so the far ends stop at the box and the centres are
            // averaged from clamped points.
            for (vec3* v : {&pa, &pb, &paFar, &pbFar})
                pMath->Vec3Clamp(v, &clampMax, &clampMin);
            // The side quad is split along the diagonal from pb to paFar.
            AddTriangle(caster.m_pSidePositions, &caster.m_dwSideCount, caster.m_dwCapacity, pa, pb, paFar);
            AddTriangle(caster.m_pSidePositions, &caster.m_dwSideCount, caster.m_dwCapacity, pb, pbFar, paFar);
            dNear[0] += static_cast<double>(pa.x) + pb.x;
            dNear[1] += static_cast<double>(pa.y) + pb.y;
            dNear[2] += static_cast<double>(pa.z) + pb.z;
            dFar[0] += static_cast<double>(paFar.x) + pbFar.x;
            dFar[1] += static_cast<double>(paFar.y) + pbFar.y;
            dFar[2] += static_cast<double>(paFar.z) + pbFar.z;
            vEnds[4 * e] = pa;
            vEnds[4 * e + 1] = pb;
            vEnds[4 * e + 2] = paFar;
            vEnds[4 * e + 3] = pbFar;
        }
        // Each edge added two ends to each sum, so 4 edges are divided by 8. A corner shared by
        // two edges counts twice.
        const double dEnds = 2.0 * edges.m_dwCount;
        const vec3 nearCentre{static_cast<float>(dNear[0] / dEnds), static_cast<float>(dNear[1] / dEnds),
                              static_cast<float>(dNear[2] / dEnds)};
        const vec3 farCentre{static_cast<float>(dFar[0] / dEnds), static_cast<float>(dFar[1] / dEnds),
                             static_cast<float>(dFar[2] / dEnds)};
        // Each cap is a fan around its centre. An edge takes 6 positions here and 6 in the side
        // list, so both lists fill at the same pace.
        for (DWORD e = 0; e < edges.m_dwCount; ++e)
        {
            AddTriangle(caster.m_pCapPositions, &caster.m_dwCapCount, caster.m_dwCapacity, nearCentre, vEnds[4 * e],
                        vEnds[4 * e + 1]);
            AddTriangle(caster.m_pCapPositions, &caster.m_dwCapCount, caster.m_dwCapacity, farCentre, vEnds[4 * e + 2],
                        vEnds[4 * e + 3]);
        }
    }
    return pObject->Unlock(0);
}

HRESULT C3DStencilShadow::Render(DWORD)
{
    return RESULT_OK;
}
