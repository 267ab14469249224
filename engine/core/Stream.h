// CStream: the byte stream every data file is read and written through.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

// Mode flags of a stream.
constexpr DWORD STREAM_READ = 0x01;
constexpr DWORD STREAM_WRITE = 0x02;
constexpr DWORD STREAM_SWAP_READ = 0x10;  // reverse each 2- or 4-byte element after every read
constexpr DWORD STREAM_SWAP_WRITE = 0x20; // write 2- and 4-byte elements with their bytes reversed
// A file stream over a file of the user's own folder: opened by its exact name, never through a link, and only
// when a regular file stands there; written, it creates a new file (nothing may stand at the name) for its owner
// alone.
constexpr DWORD STREAM_PRIVATE = 0x40;

// Seek origins.
constexpr int STREAM_SEEK_SET = 0;
constexpr int STREAM_SEEK_CUR = 1;
constexpr int STREAM_SEEK_END = 2;

constexpr DWORD STREAM_BYTES_UNKNOWN = 0xFFFFFFFFu;

WORD SwapBytes16(WORD w);
DWORD SwapBytes32(DWORD dw);

class CStream : public CBaseObject
{
public:
    explicit CStream(DWORD dwFlags) : m_dwFlags(dwFlags) {}
    ~CStream() override = default;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    // Reads nCount elements of nElementSize bytes; true only when all were read.
    virtual bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount);
    virtual bool Write(const void* pBuffer, DWORD nElementSize, DWORD nCount);
    virtual bool Seek(LONG iOffset, int iOrigin);
    virtual LONG Tell();
    // With STREAM_SWAP_READ and elements of 2 or 4 bytes, reverses each element; true when it swapped.
    virtual bool SwapBytes(void* pBuffer, DWORD nElementSize, DWORD nCount);
    // Bytes a reader can still take, so that counts from data can be checked before they size anything;
    // STREAM_BYTES_UNKNOWN when the stream cannot tell (a read past the end still fails).
    virtual DWORD GetBytesLeft();

    DWORD GetFlags() const { return m_dwFlags; }

protected:
    DWORD m_dwFlags;
};
