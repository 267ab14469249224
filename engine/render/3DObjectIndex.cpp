// C3DObjectIndex: the part table and the base behaviour of index stores.
#include "engine/render/3DObjectIndex.h"

#include <new>

#include "engine/core/Result.h"

// Holds the table of draw parts and the counts of an index store, and gives neutral answers for
// the index data itself, which this base does not keep. Init sets the counts and allocates the
// table, after which SetPart and GetPart reach the records through GetPartRecord. The fill helpers
// write through the virtual SetIndex, so they have an effect only where a derived store overrides
// it.
C3DObjectIndex::C3DObjectIndex(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_iType(0), m_pParts(nullptr), m_dwPartCount(0), m_dwIndexCount(0)
{
}

C3DObjectIndex::~C3DObjectIndex()
{
    delete[] m_pParts;
}

HRESULT C3DObjectIndex::Load()
{
    return RESULT_OK;
}

HRESULT C3DObjectIndex::Release()
{
    // The counts stay as they were, so the null table is what makes GetPartRecord refuse parts
    // from here on. It also makes the later delete in the destructor harmless.
    delete[] m_pParts;
    m_pParts = nullptr;
    return RESULT_OK;
}

void* C3DObjectIndex::GetIndexData(BYTE* pElementSize)
{
    if (pElementSize)
        *pElementSize = 0;
    return nullptr;
}

HRESULT C3DObjectIndex::Submit(SDrawPart*)
{
    return RESULT_OK;
}

HRESULT C3DObjectIndex::Init(DWORD dwPartCount, DWORD dwIndexCount)
{
    m_dwPartCount = dwPartCount;
    m_dwIndexCount = dwIndexCount;
    // A second Init replaces the table instead of leaking the first one.
    delete[] m_pParts;
    // The trailing parentheses zero every record, so a part never passed to SetPart has no indices
    // or primitives. If the allocation fails the counts are already set, and GetPartRecord relies
    // on its null test.
    m_pParts = new (std::nothrow) SDrawPart[dwPartCount]();
    return m_pParts ? RESULT_OK : RESULT_FAILED;
}

HRESULT C3DObjectIndex::Lock()
{
    return RESULT_OK;
}

void C3DObjectIndex::SetIndex(DWORD, DWORD) {}

DWORD C3DObjectIndex::GetIndex(DWORD)
{
    return 0xFFFFFFFFu;
}

HRESULT C3DObjectIndex::Unlock(BYTE)
{
    return RESULT_OK;
}

SDrawPart* C3DObjectIndex::GetPartRecord(DWORD dwPart)
{
    // Game code asks with part numbers read from data.
    if (!m_pParts || dwPart >= m_dwPartCount)
        return nullptr;
    return &m_pParts[dwPart];
}

void C3DObjectIndex::GetPart(DWORD dwPart, int32_t* piBaseVertex, int32_t* piVertexCount, int32_t* piFirstIndex,
                             int32_t* piIndexCount, int32_t* piPrimitiveCount, int32_t* piPrimitiveType,
                             int32_t* piCullMode, int32_t* piId)
{
    // A part number out of range leaves the outputs as they are.
    const SDrawPart* pPart = GetPartRecord(dwPart);
    if (!pPart)
        return;
    const SDrawPart& part = *pPart;
    // Each output is optional: a null pointer skips that field.
    if (piBaseVertex)
        *piBaseVertex = part.m_iBaseVertex;
    if (piVertexCount)
        *piVertexCount = part.m_iVertexCount;
    if (piFirstIndex)
        *piFirstIndex = part.m_iFirstIndex;
    if (piIndexCount)
        *piIndexCount = part.m_iIndexCount;
    if (piPrimitiveCount)
        *piPrimitiveCount = part.m_iPrimitiveCount;
    if (piPrimitiveType)
        *piPrimitiveType = part.m_iPrimitiveType;
    if (piCullMode)
        *piCullMode = part.m_iCullMode;
    if (piId)
        *piId = part.m_iId;
}

HRESULT C3DObjectIndex::RestoreDeviceObjects()
{
    return RESULT_OK;
}

HRESULT C3DObjectIndex::InvalidateDeviceObjects()
{
    return RESULT_OK;
}

DWORD C3DObjectIndex::FillIdentity()
{
    for (DWORD i = 0; i < m_dwIndexCount; ++i)
        SetIndex(i, i);
    return m_dwIndexCount;
}

DWORD C3DObjectIndex::FillRange(DWORD dwFirst, DWORD dwCount)
{
    // Values restart at 0 for each range: first 6 and count 4 write 0 to 3 at positions 6 to 9 and
    // return 10, ready as the next first position. A part drawn from such a range needs its base
    // vertex to reach its own vertices.
    for (DWORD i = 0; i < dwCount; ++i)
        SetIndex(dwFirst + i, i);
    return dwFirst + dwCount;
}

void C3DObjectIndex::SetPart(DWORD dwPart, int32_t iBaseVertex, int32_t iVertexCount, int32_t iFirstIndex,
                             int32_t iIndexCount, int32_t iPrimitiveCount, int32_t iPrimitiveType, int32_t iCullMode,
                             int32_t iId)
{
    // A part number out of range changes nothing.
    SDrawPart* pPart = GetPartRecord(dwPart);
    if (!pPart)
        return;
    SDrawPart& part = *pPart;
    // Part 3 with id -1 stores 3, so the part refers to its own record.
    part.m_iId = iId == -1 ? static_cast<int32_t>(dwPart) : iId;
    part.m_iBaseVertex = iBaseVertex;
    part.m_iVertexCount = iVertexCount;
    part.m_iFirstIndex = iFirstIndex;
    part.m_iIndexCount = iIndexCount;
    part.m_iPrimitiveCount = iPrimitiveCount;
    part.m_iPrimitiveType = iPrimitiveType;
    part.m_iCullMode = iCullMode;
}
