// CMemoryStream: a read-only stream over a memory block it does not own.
#pragma once

#include "engine/core/Stream.h"

class CMemoryStream : public CStream
{
public:
    CMemoryStream(DWORD dwFlags, const void* pData, DWORD nSize);

    // Fails for the write mode, a null block or size 0.
    HRESULT Open() override;
    HRESULT Close() override;
    bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount) override;

    DWORD GetBytesLeft() override { return m_nLeft; }

private:
    const BYTE* m_pRead;
    DWORD m_nLeft;
};
