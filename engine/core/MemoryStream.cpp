// CMemoryStream: a read-only stream over a memory block it does not own.
#include "engine/core/MemoryStream.h"

#include <cstdint>
#include <cstring>

#include "engine/core/Result.h"

// Serves reads from a caller's block by moving a pointer and a remaining-byte count together, so
// the block must stay valid until the last read. A null block is stored with a count of zero,
// whatever size was passed.
CMemoryStream::CMemoryStream(DWORD dwFlags, const void* pData, DWORD nSize)
    : CStream(dwFlags), m_pRead(static_cast<const BYTE*>(pData)), m_nLeft(pData ? nSize : 0)
{
}

HRESULT CMemoryStream::Open()
{
    if ((m_dwFlags & STREAM_WRITE) || !m_pRead || m_nLeft == 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CMemoryStream::Close()
{
    m_pRead = nullptr;
    m_nLeft = 0;
    return RESULT_OK;
}

bool CMemoryStream::Read(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    // Multiplying in 64 bits keeps 0x10000 times 0x10000 from wrapping to 0 and passing the length
    // check.
    const uint64_t n = static_cast<uint64_t>(nElementSize) * nCount;
    if (n > m_nLeft || (n && (!pBuffer || !m_pRead)))
        return false;
    if (n)
        std::memcpy(pBuffer, m_pRead, static_cast<size_t>(n));
    m_pRead += n;
    m_nLeft -= static_cast<DWORD>(n);
    return CStream::Read(pBuffer, nElementSize, nCount);
}
