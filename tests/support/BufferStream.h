// CBufferStream: a stream that writes to and reads from a growable byte buffer, for round trips in tests.
#pragma once

#include <cstring>
#include <vector>

#include "engine/core/Result.h"
#include "engine/core/Stream.h"

namespace fixtures
{
// Writes append; reads take bytes from the front of what was written (or of the preset bytes) and fail,
// reading nothing, when fewer are left than asked for. A write limit makes writes past it fail.
class CBufferStream : public CStream
{
public:
    explicit CBufferStream(std::vector<BYTE> bytes = {}, size_t nWriteLimit = static_cast<size_t>(-1))
        : CStream(STREAM_READ | STREAM_WRITE), m_bytes(std::move(bytes)), m_nWriteLimit(nWriteLimit)
    {
    }

    HRESULT Open() override { return RESULT_OK; }
    HRESULT Close() override { return RESULT_OK; }
    bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount) override
    {
        const size_t n = size_t(nElementSize) * nCount;
        if (n > m_bytes.size() - m_nRead)
            return false;
        if (n)
            std::memcpy(pBuffer, m_bytes.data() + m_nRead, n);
        m_nRead += n;
        return true;
    }
    bool Write(const void* pBuffer, DWORD nElementSize, DWORD nCount) override
    {
        const size_t n = size_t(nElementSize) * nCount;
        if (m_bytes.size() + n > m_nWriteLimit)
            return false;
        const BYTE* p = static_cast<const BYTE*>(pBuffer);
        m_bytes.insert(m_bytes.end(), p, p + n);
        return true;
    }
    LONG Tell() override { return static_cast<LONG>(m_nRead); }
    DWORD GetBytesLeft() override { return static_cast<DWORD>(m_bytes.size() - m_nRead); }

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    size_t BytesLeft() const { return m_bytes.size() - m_nRead; }

private:
    std::vector<BYTE> m_bytes;
    size_t m_nWriteLimit;
    size_t m_nRead = 0;
};
} // namespace fixtures
