// C3DObjectIndexDX81: index buffers of the system-memory pool, locked for writes, bound per draw.
#include "engine/render/dx81/ObjectIndexDX81.h"

#include "engine/core/Result.h"
#include "engine/render/dx81/3DEngineDX81.h"

// Keeps a mesh's index list in a Direct3D buffer and binds it to the device. Load sets the usage
// that Init passes on, so it has to run first for the buffer to be created as dynamic. Init makes
// the buffer, Lock exposes its bytes, SetIndex and GetIndex work on them through a typed pointer,
// and Unlock ends that access so that Submit can bind the buffer for drawing.
C3DObjectIndexDX81::C3DObjectIndexDX81(SSharedInfos* pSharedInfos)
    : C3DObjectIndex(pSharedInfos), m_pIndexBuffer(nullptr), m_dwUsage(0), m_pLockedBytes(nullptr)
{
}

C3DObjectIndexDX81::~C3DObjectIndexDX81()
{
    ReleaseBuffer();
}

void C3DObjectIndexDX81::ReleaseBuffer()
{
    if (m_pIndexBuffer)
    {
        // A lock still open is closed first, while the buffer is certain to exist.
        if (m_pLockedBytes)
            m_pIndexBuffer->Unlock();
        m_pIndexBuffer->Release();
    }
    m_pIndexBuffer = nullptr;
    m_pLockedBytes = nullptr;
}

HRESULT C3DObjectIndexDX81::Load()
{
    C3DObjectIndex::Load();
    m_dwUsage = D3DUSAGE_DYNAMIC;
    return RESULT_OK;
}

HRESULT C3DObjectIndexDX81::Release()
{
    const HRESULT hr = C3DObjectIndex::Release();
    ReleaseBuffer();
    return hr;
}

void* C3DObjectIndexDX81::GetIndexData(BYTE* pElementSize)
{
    if (pElementSize)
        *pElementSize = (BYTE)IndexSize();
    return m_pLockedBytes;
}

HRESULT C3DObjectIndexDX81::Submit(SDrawPart* pPart)
{
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    if (!pDevice || !pPart)
        return RESULT_FAILED;
    // Direct3D 8 takes the base vertex here and not in the draw call, as an unsigned number. A
    // negative base is held to 0; with base 100, index 5 fetches vertex 105.
    const UINT uBase = pPart->m_iBaseVertex > 0 ? (UINT)pPart->m_iBaseVertex : 0;
    return FAILED(pDevice->SetIndices(m_pIndexBuffer, uBase)) ? RESULT_FAILED : RESULT_OK;
}

HRESULT C3DObjectIndexDX81::Init(DWORD dwPartCount, DWORD dwIndexCount)
{
    ReleaseBuffer();
    if (C3DObjectIndex::Init(dwPartCount, dwIndexCount) < 0)
        return RESULT_FAILED;
    IDirect3DDevice8* pDevice = DeviceDX81(m_pSharedInfos);
    // Multiplied in 64 bits so that a huge count is refused instead of wrapping: 0x80000000
    // indices of 2 bytes give 0x100000000, one more than a UINT can hold.
    const uint64_t uBytes = (uint64_t)dwIndexCount * IndexSize();
    if (!pDevice || uBytes == 0 || uBytes > 0xFFFFFFFFu)
        return RESULT_FAILED;
    if (FAILED(pDevice->CreateIndexBuffer((UINT)uBytes, m_dwUsage, IndexFormat(), D3DPOOL_SYSTEMMEM, &m_pIndexBuffer)))
    {
        m_pIndexBuffer = nullptr;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT C3DObjectIndexDX81::Lock()
{
    // Having no buffer counts as success but yields no bytes, so later SetIndex calls do nothing.
    if (!m_pIndexBuffer)
        return RESULT_OK;
    if (m_pLockedBytes)
        return RESULT_OK; // already locked: the same data stays in hand
    BYTE* pData = nullptr;
    if (FAILED(m_pIndexBuffer->Lock(0, 0, &pData, 0)))
        return RESULT_FAILED;
    m_pLockedBytes = pData;
    return RESULT_OK;
}

HRESULT C3DObjectIndexDX81::Unlock(BYTE)
{
    HRESULT hr = RESULT_OK;
    // Locks are not counted: one Unlock ends the access however often Lock was called.
    if (m_pIndexBuffer && m_pLockedBytes)
        hr = FAILED(m_pIndexBuffer->Unlock()) ? RESULT_FAILED : RESULT_OK;
    m_pLockedBytes = nullptr;
    return hr;
}

HRESULT C3DObjectIndexDX81::RestoreDeviceObjects()
{
    // Buffers in the system-memory pool survive a device reset, so there is nothing to rebuild.
    return RESULT_OK;
}

HRESULT C3DObjectIndexDX81::InvalidateDeviceObjects()
{
    return RESULT_OK;
}

template <typename TIndex, D3DFORMAT eFormat>
C3DObjectIndexDX81Width<TIndex, eFormat>::C3DObjectIndexDX81Width(SSharedInfos* pSharedInfos)
    : C3DObjectIndexDX81(pSharedInfos), m_pLockedIndices(nullptr)
{
    m_iType = sizeof(TIndex) == 2 ? INDEX_WIDTH_16 : INDEX_WIDTH_32;
}

template <typename TIndex, D3DFORMAT eFormat> HRESULT C3DObjectIndexDX81Width<TIndex, eFormat>::Lock()
{
    const HRESULT hr = C3DObjectIndexDX81::Lock();
    // After a failed lock the bytes are null, and so is the typed pointer.
    m_pLockedIndices = reinterpret_cast<TIndex*>(m_pLockedBytes);
    return hr;
}

template <typename TIndex, D3DFORMAT eFormat> HRESULT C3DObjectIndexDX81Width<TIndex, eFormat>::Unlock(BYTE bRebuild)
{
    m_pLockedIndices = nullptr;
    return C3DObjectIndexDX81::Unlock(bRebuild);
}

template <typename TIndex, D3DFORMAT eFormat>
void C3DObjectIndexDX81Width<TIndex, eFormat>::SetIndex(DWORD dwPosition, DWORD dwValue)
{
    // The 16-bit store keeps only the low half of a value: 65537 would be stored as 1.
    if (m_pLockedIndices && dwPosition < m_dwIndexCount)
        m_pLockedIndices[dwPosition] = (TIndex)dwValue;
}

template <typename TIndex, D3DFORMAT eFormat> DWORD C3DObjectIndexDX81Width<TIndex, eFormat>::GetIndex(DWORD dwPosition)
{
    if (!m_pLockedIndices || dwPosition >= m_dwIndexCount)
        return 0xFFFFFFFFu;
    return m_pLockedIndices[dwPosition];
}

// The template bodies live in this source file, so both widths are instantiated here for the
// linker to find.
template class C3DObjectIndexDX81Width<uint16_t, D3DFMT_INDEX16>;
template class C3DObjectIndexDX81Width<uint32_t, D3DFMT_INDEX32>;
