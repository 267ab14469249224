// CPackerStream: a read-only stream over the entry a pack handle was positioned at.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/core/Stream.h"

// Reads stop at the end of the entry found last: a read that would go past it fails and reads nothing.
// Every pack stream of a handle moves the one file position, so only one is read at a time.
class CPackerStream : public CStream
{
public:
    CPackerStream(DWORD dwFlags, SPackerFile* pPacker);

    // Fails for the write mode, a null handle or a handle whose file is not open.
    HRESULT Open() override;
    HRESULT Close() override;
    bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount) override;
    DWORD GetBytesLeft() override { return m_nLeft; }

private:
    SPackerFile* m_pPacker;
    DWORD m_nLeft = 0; // bytes of the entry not read yet
};
