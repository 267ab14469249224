// CBufferStream: a stream that writes to and reads from a growable byte buffer it owns.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Stream.h"

// Writes append; reads take bytes from the front of what was written (or of the preset bytes) and fail, reading
// nothing, when fewer are left than asked for. A write limit makes writes past it fail.
class CBufferStream : public CStream
{
public:
    explicit CBufferStream(std::vector<BYTE> bytes = {}, size_t nWriteLimit = static_cast<size_t>(-1));

    HRESULT Open() override;
    HRESULT Close() override;
    bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount) override;
    bool Write(const void* pBuffer, DWORD nElementSize, DWORD nCount) override;
    LONG Tell() override { return static_cast<LONG>(m_nRead); }
    DWORD GetBytesLeft() override { return static_cast<DWORD>(m_bytes.size() - m_nRead); }

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    size_t BytesLeft() const { return m_bytes.size() - m_nRead; }

private:
    std::vector<BYTE> m_bytes;
    size_t m_nWriteLimit;
    size_t m_nRead = 0;
};
