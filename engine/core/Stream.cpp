// CStream: the byte stream every data file is read and written through.
#include "engine/core/Stream.h"

// Provides byte-order helpers and the default behaviour of a stream. The defaults move no data:
// writing and seeking fail, and the size left is reported as unknown. Reading only applies the
// byte swap, so a derived class has to fill the buffer before it calls the base version.
WORD SwapBytes16(WORD w)
{
    return static_cast<WORD>((w >> 8) | (w << 8));
}

DWORD SwapBytes32(DWORD dw)
{
    return (dw >> 24) | ((dw >> 8) & 0x0000FF00u) | ((dw << 8) & 0x00FF0000u) | (dw << 24);
}

bool CStream::Read(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    SwapBytes(pBuffer, nElementSize, nCount);
    return true;
}

bool CStream::Write(const void*, DWORD, DWORD)
{
    return false;
}

bool CStream::Seek(LONG, int)
{
    return false;
}

LONG CStream::Tell()
{
    return 0;
}

DWORD CStream::GetBytesLeft()
{
    return STREAM_BYTES_UNKNOWN;
}

bool CStream::SwapBytes(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    // False means that nothing was swapped, not that the read failed, which is why Read ignores
    // it.
    if (!(m_dwFlags & STREAM_SWAP_READ) || !pBuffer)
        return false;
    BYTE* p = static_cast<BYTE*>(pBuffer);
    if (nElementSize == 2)
    {
        for (DWORD i = 0; i < nCount; ++i, p += 2)
        {
            const BYTE b = p[0];
            p[0] = p[1];
            p[1] = b;
        }
        return true;
    }
    // Swaps the outer pair, then the inner one: 11 22 33 44 becomes 44 33 22 11.
    if (nElementSize == 4)
    {
        for (DWORD i = 0; i < nCount; ++i, p += 4)
        {
            BYTE b = p[0];
            p[0] = p[3];
            p[3] = b;
            b = p[1];
            p[1] = p[2];
            p[2] = b;
        }
        return true;
    }
    return false;
}
