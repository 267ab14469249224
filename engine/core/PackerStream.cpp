// CPackerStream: a read-only stream over the entry a pack handle was positioned at.
#include "engine/core/PackerStream.h"

#include <cstdint>

#include "engine/core/Result.h"

// Serves bounded reads from the file of a borrowed pack handle. Open takes the entry's remaining
// bytes from the current file position, so the entry must be found first; Read then counts them
// down, and Close only lets go of the handle, leaving its file open.
CPackerStream::CPackerStream(DWORD dwFlags, SPackerFile* pPacker) : CStream(dwFlags), m_pPacker(pPacker) {}

HRESULT CPackerStream::Open()
{
    if ((m_dwFlags & STREAM_WRITE) || !m_pPacker || !m_pPacker->pFile)
        return RESULT_FAILED;
    m_nLeft = GetPackerBytesLeft(m_pPacker);
    return RESULT_OK;
}

HRESULT CPackerStream::Close()
{
    m_pPacker = nullptr;
    m_nLeft = 0;
    return RESULT_OK;
}

bool CPackerStream::Read(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    if (!m_pPacker || !m_pPacker->pFile)
        return false;
    // The 64-bit product cannot wrap, so 0x10000 elements of 0x10000 bytes are refused rather than
    // seen as 0.
    const uint64_t n = static_cast<uint64_t>(nElementSize) * nCount;
    if (n > m_nLeft || (n && !pBuffer))
        return false;
    if (n && std::fread(pBuffer, 1, static_cast<size_t>(n), m_pPacker->pFile) != n)
    {
        // A short read leaves the position uncertain, so later non-empty reads must fail.
        m_nLeft = 0;
        return false;
    }
    m_nLeft -= static_cast<DWORD>(n);
    return CStream::Read(pBuffer, nElementSize, nCount);
}
