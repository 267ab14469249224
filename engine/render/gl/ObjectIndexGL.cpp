// C3DObjectIndexGL: index arrays drawn with glDrawElements, and the table of the parts' display lists.
#include "engine/render/gl/ObjectIndexGL.h"

#include <new>

#include "engine/core/Result.h"

// Keeps a mesh's indices in client memory and draws a part's slice of them with glDrawElements.
// Init sizes the display-list table and the index array, SetIndex fills the array, and Submit
// hands it to SubmitIndices, which derives the index count from the part record and checks the
// slice against m_dwIndexCount. The 16-bit and 32-bit stores are one template, differing in
// element size and GL index type. Init and Release delete the lists before the table, because the
// ids are read from it.
C3DObjectIndexGL::C3DObjectIndexGL(SSharedInfos* pSharedInfos) : C3DObjectIndex(pSharedInfos), m_pDisplayLists(nullptr)
{
}

C3DObjectIndexGL::~C3DObjectIndexGL()
{
    delete[] m_pDisplayLists;
}

HRESULT C3DObjectIndexGL::Load()
{
    return RESULT_OK;
}

void C3DObjectIndexGL::DeleteDisplayLists()
{
    if (!m_pDisplayLists)
        return;
    // The lists are one block: part j (as an id target) holds base + j. The block's base comes from any entry.
    for (DWORD j = 0; j < m_dwPartCount; ++j)
    {
        if (m_pDisplayLists[j] != 0)
        {
            // With 4 parts and base 11, entry 2 holds 13, and 13 - 2 = 11 frees lists 11 to 14.
            // One non-zero id is enough to find the block.
            glDeleteLists(m_pDisplayLists[j] - j, (GLsizei)m_dwPartCount);
            break;
        }
    }
    for (DWORD j = 0; j < m_dwPartCount; ++j)
        m_pDisplayLists[j] = 0;
}

HRESULT C3DObjectIndexGL::Release()
{
    DeleteDisplayLists();
    delete[] m_pDisplayLists;
    m_pDisplayLists = nullptr;
    return C3DObjectIndex::Release();
}

HRESULT C3DObjectIndexGL::Init(DWORD dwPartCount, DWORD dwIndexCount)
{
    // Must run while m_dwPartCount still gives the length of the old table, so it comes before the
    // base Init.
    DeleteDisplayLists();
    delete[] m_pDisplayLists;
    m_pDisplayLists = new (std::nothrow) DWORD[dwPartCount ? dwPartCount : 1]();
    if (!m_pDisplayLists)
        return RESULT_FAILED;
    return C3DObjectIndex::Init(dwPartCount, dwIndexCount);
}

GLenum C3DObjectIndexGL::PrimitiveMode(int32_t iPrimitiveType)
{
    switch (iPrimitiveType)
    {
    case 0:
        return GL_TRIANGLE_STRIP;
    case 1:
        return GL_TRIANGLES;
    case 2:
        return GL_TRIANGLE_FAN;
    case 3:
        return GL_LINES;
    case 4:
        return GL_LINE_STRIP;
    default:
        return GL_POINTS;
    }
}

// Converts primitives to indices: 10 triangles take 12 as a strip or fan and 30 as a list; 10
// lines take 20 as a list and 11 as a strip. Unknown types give 0, so SubmitIndices draws nothing
// for them although PrimitiveMode would answer GL_POINTS.
DWORD C3DObjectIndexGL::SubmitIndexCount(int32_t iPrimitiveType, int32_t iPrimitiveCount)
{
    // A strip of no triangles would otherwise count 2 indices, and a negative count would wrap to
    // a huge DWORD.
    if (iPrimitiveCount <= 0)
        return 0;
    const DWORD p = (DWORD)iPrimitiveCount;
    switch (iPrimitiveType)
    {
    case 0:
    case 2:
        return p + 2;
    case 1:
        return 3 * p;
    case 3:
        return 2 * p;
    case 4:
        return p + 1;
    case 5:
        return p;
    default:
        return 0;
    }
}

HRESULT C3DObjectIndexGL::SubmitIndices(const SDrawPart* pPart, GLenum eType, const void* pIndices, DWORD dwElementSize)
{
    if (!pPart || !pIndices)
        return RESULT_FAILED;
    const DWORD dwCount = SubmitIndexCount(pPart->m_iPrimitiveType, pPart->m_iPrimitiveCount);
    if (dwCount == 0)
        return RESULT_OK;
    // Never read past the index array, whatever the part record says.
    if (pPart->m_iFirstIndex < 0 || (uint64_t)pPart->m_iFirstIndex + dwCount > m_dwIndexCount)
        return RESULT_FAILED;
    // m_iFirstIndex counts indices, not bytes: 30 is byte 60 in the 16-bit store and byte 120 in
    // the 32-bit one. glDrawElements takes the result as a memory address just while no element
    // array buffer is bound.
    const BYTE* pFirst = static_cast<const BYTE*>(pIndices) + (size_t)pPart->m_iFirstIndex * dwElementSize;
    glDrawElements(PrimitiveMode(pPart->m_iPrimitiveType), (GLsizei)dwCount, eType, pFirst);
    return RESULT_OK;
}

// The two stores.

template <typename TIndex>
C3DObjectIndexGLArray<TIndex>::C3DObjectIndexGLArray(SSharedInfos* pSharedInfos)
    : C3DObjectIndexGL(pSharedInfos), m_pIndices(nullptr), m_pLocked(nullptr)
{
}

template <typename TIndex> C3DObjectIndexGLArray<TIndex>::~C3DObjectIndexGLArray()
{
    delete[] m_pIndices;
}

template <typename TIndex> HRESULT C3DObjectIndexGLArray<TIndex>::Release()
{
    HRESULT hr = C3DObjectIndexGL::Release();
    delete[] m_pIndices;
    m_pIndices = nullptr;
    // Aliases the array just freed; left set, SetIndex would write through it.
    m_pLocked = nullptr;
    return hr;
}

template <typename TIndex> void* C3DObjectIndexGLArray<TIndex>::GetIndexData(BYTE* pElementSize)
{
    if (pElementSize)
        *pElementSize = sizeof(TIndex);
    return m_pIndices;
}

template <typename TIndex> HRESULT C3DObjectIndexGLArray<TIndex>::Submit(SDrawPart* pPart)
{
    return SubmitIndices(pPart, sizeof(TIndex) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, m_pIndices, sizeof(TIndex));
}

template <typename TIndex> HRESULT C3DObjectIndexGLArray<TIndex>::Init(DWORD dwPartCount, DWORD dwIndexCount)
{
    delete[] m_pIndices;
    m_pIndices = nullptr;
    m_pLocked = nullptr;
    if (C3DObjectIndexGL::Init(dwPartCount, dwIndexCount) < 0)
        return RESULT_FAILED;
    // Makes room for one index even when the count is 0, so a null pointer means a failed
    // allocation.
    m_pIndices = new (std::nothrow) TIndex[dwIndexCount ? dwIndexCount : 1]();
    return m_pIndices ? RESULT_OK : RESULT_FAILED;
}

template <typename TIndex> HRESULT C3DObjectIndexGLArray<TIndex>::Lock()
{
    // No copy is made: writes go straight into the live array, and Unlock merely drops this alias.
    m_pLocked = m_pIndices;
    return RESULT_OK;
}

// Positions outside the store are ignored (set) or read as 0xFFFFFFFF; an unlocked store reads its array.
template <typename TIndex> void C3DObjectIndexGLArray<TIndex>::SetIndex(DWORD dwPosition, DWORD dwValue)
{
    TIndex* pData = m_pLocked ? m_pLocked : m_pIndices;
    // The 16-bit store keeps the low 16 bits of the value: 65537 is stored as 1.
    if (pData && dwPosition < m_dwIndexCount)
        pData[dwPosition] = (TIndex)dwValue;
}

template <typename TIndex> DWORD C3DObjectIndexGLArray<TIndex>::GetIndex(DWORD dwPosition)
{
    const TIndex* pData = m_pLocked ? m_pLocked : m_pIndices;
    if (!pData || dwPosition >= m_dwIndexCount)
        return 0xFFFFFFFF;
    return pData[dwPosition];
}

template <typename TIndex> HRESULT C3DObjectIndexGLArray<TIndex>::Unlock(BYTE)
{
    m_pLocked = nullptr;
    return RESULT_OK;
}

// The template's bodies are in this .cpp, so a new index width needs its own instantiation line
// here.
template class C3DObjectIndexGLArray<uint16_t>;
template class C3DObjectIndexGLArray<uint32_t>;
