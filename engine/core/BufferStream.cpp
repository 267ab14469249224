// CBufferStream: a stream over a growable byte buffer.
#include "engine/core/BufferStream.h"

#include <cstring>

#include "engine/core/Result.h"

CBufferStream::CBufferStream(std::vector<BYTE> bytes, size_t nWriteLimit)
    : CStream(STREAM_READ | STREAM_WRITE), m_bytes(std::move(bytes)), m_nWriteLimit(nWriteLimit)
{
}

HRESULT CBufferStream::Open()
{
    return RESULT_OK;
}

HRESULT CBufferStream::Close()
{
    return RESULT_OK;
}

bool CBufferStream::Read(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    const size_t n = size_t(nElementSize) * nCount;
    if (n > m_bytes.size() - m_nRead)
        return false;
    if (n)
        std::memcpy(pBuffer, m_bytes.data() + m_nRead, n);
    m_nRead += n;
    return true;
}

bool CBufferStream::Write(const void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    const size_t n = size_t(nElementSize) * nCount;
    if (n > m_nWriteLimit || m_bytes.size() > m_nWriteLimit - n)
        return false;
    // The profile reader keeps a whole game state through here a field at a time: a copy, not a range insert.
    const size_t nAt = m_bytes.size();
    m_bytes.resize(nAt + n);
    if (n)
        std::memcpy(m_bytes.data() + nAt, pBuffer, n);
    return true;
}
