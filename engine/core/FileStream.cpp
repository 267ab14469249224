// CFileStream: a stream over a disk file.
#include "engine/core/FileStream.h"

#include <cstdint>
#include <new>

#include "engine/core/Result.h"
#include "engine/core/Text.h"
#include "platform/win32/Win32.h"

CFileStream::CFileStream(DWORD dwFlags, const WCHAR* pszPath) : CStream(dwFlags)
{
    CopyString(m_szPath, MAX_PATH, pszPath);
}

// STREAM_PRIVATE is added so that Open takes the descriptor branch, where m_bInFolder selects the
// open relative to fdFolder. The descriptor must stay valid until Open; Close does not close it.
CFileStream::CFileStream(DWORD dwFlags, const WCHAR* pszName, int fdFolder)
    : CStream(dwFlags | STREAM_PRIVATE), m_bInFolder(true), m_fdFolder(fdFolder)
{
    CopyString(m_szPath, MAX_PATH, pszName);
}

// A failure to flush goes unreported here, so a writer that needs the result calls Close itself
// first.
CFileStream::~CFileStream()
{
    Close();
}

HRESULT CFileStream::Open()
{
    // A non-zero preset opens nothing: m_pFile must already be there. -1 keeps its current
    // position, while another value is an offset from the start.
    if (m_iPresetPosition != 0)
    {
        if (!m_pFile)
            return RESULT_FAILED;
        if (m_iPresetPosition != -1)
            std::fseek(m_pFile, m_iPresetPosition, SEEK_SET);
        return RESULT_OK;
    }
    // A second Open keeps the file and its position.
    if (m_pFile)
        return RESULT_OK;
    const WCHAR* pszMode = nullptr;
    // Both flags are tested together first, or a read and write stream would match the read
    // branch. "r+b" needs an existing file, while "wb" creates or empties one.
    if ((m_dwFlags & STREAM_READ) && (m_dwFlags & STREAM_WRITE))
        pszMode = u"r+b";
    else if (m_dwFlags & STREAM_READ)
        pszMode = u"rb";
    else if (m_dwFlags & STREAM_WRITE)
        pszMode = u"wb";
    else
        return RESULT_FAILED;
    if (m_dwFlags & STREAM_PRIVATE)
    {
        // The layer's low-level open takes the exact name, never a link, and only a regular file; a file written
        // is made new, readable and writable by its owner alone.
        const int iFlags = (m_dwFlags & STREAM_READ) && (m_dwFlags & STREAM_WRITE) ? _O_RDWR
                           : (m_dwFlags & STREAM_READ)                             ? _O_RDONLY
                                                                                   : _O_WRONLY | _O_CREAT | _O_EXCL;
        const int fd = m_bInFolder ? LayerOpenInFolder(m_fdFolder, m_szPath, iFlags | _O_BINARY, _S_IREAD | _S_IWRITE)
                                   : _wsopen(m_szPath, iFlags | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0)
            return RESULT_FAILED;
        // The mode has to agree with iFlags. On success the FILE owns the descriptor and fclose
        // closes it; on failure it must be closed here or it would leak.
        m_pFile = _wfdopen(fd, pszMode);
        if (!m_pFile)
            _close(fd);
    }
    else
        m_pFile = _wfopen(m_szPath, pszMode);
    return m_pFile ? RESULT_OK : RESULT_FAILED;
}

HRESULT CFileStream::Close()
{
    if (m_pFile && m_szPath[0])
    {
        // Buffered writes reach the file here: a failed close is a failed write.
        const bool bClosed = std::fclose(m_pFile) == 0;
        // The FILE is gone even when fclose fails, so the pointer is cleared either way and the
        // destructor's Close does not close it twice.
        m_pFile = nullptr;
        return bClosed ? RESULT_OK : RESULT_FAILED;
    }
    return RESULT_OK;
}

bool CFileStream::Read(void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    if (!m_pFile || !pBuffer)
        return false;
    if (nElementSize == 0 || nCount == 0)
        return true;
    // fread counts whole elements, so a partly read last one is a failure, and the base class gets
    // the buffer only after a full read.
    if (std::fread(pBuffer, nElementSize, nCount, m_pFile) != nCount)
        return false;
    return CStream::Read(pBuffer, nElementSize, nCount);
}

bool CFileStream::Write(const void* pBuffer, DWORD nElementSize, DWORD nCount)
{
    if (!m_pFile || !pBuffer)
        return false;
    if (nElementSize == 0 || nCount == 0)
        return true;
    // Swapping concerns elements of 2 and 4 bytes only; other sizes go out as they are.
    if (!(m_dwFlags & STREAM_SWAP_WRITE) || (nElementSize != 2 && nElementSize != 4))
        return std::fwrite(pBuffer, nElementSize, nCount, m_pFile) == nCount;
    // Reverse a copy; the caller's buffer stays as it is.
    const size_t nBytes = static_cast<size_t>(nElementSize) * nCount;
    BYTE* pCopy = new (std::nothrow) BYTE[nBytes];
    if (!pCopy)
        return false;
    const BYTE* pSource = static_cast<const BYTE*>(pBuffer);
    // Each element is reversed on its own: with size 2, bytes 01 02 03 04 become 02 01 04 03.
    for (size_t i = 0; i < nBytes; i += nElementSize)
        for (DWORD b = 0; b < nElementSize; ++b)
            pCopy[i + b] = pSource[i + nElementSize - 1 - b];
    const bool bOk = std::fwrite(pCopy, nElementSize, nCount, m_pFile) == nCount;
    delete[] pCopy;
    return bOk;
}

bool CFileStream::Seek(LONG iOffset, int iOrigin)
{
    if (!m_pFile)
        return false;
    const int whence = iOrigin == STREAM_SEEK_CUR ? SEEK_CUR : iOrigin == STREAM_SEEK_END ? SEEK_END : SEEK_SET;
    return std::fseek(m_pFile, iOffset, whence) == 0;
}

LONG CFileStream::Tell()
{
    if (!m_pFile)
        return 0;
    const long n = std::ftell(m_pFile);
    // An ftell error and a position too large for LONG both give -1.
    return n < 0 || n > INT32_MAX ? -1 : static_cast<LONG>(n);
}

DWORD CFileStream::GetBytesLeft()
{
    if (!m_pFile)
        return 0;
    // The size is found by seeking to the end, so the old position is kept and restored for the
    // next read.
    const long here = std::ftell(m_pFile);
    if (here < 0 || std::fseek(m_pFile, 0, SEEK_END) != 0)
        return STREAM_BYTES_UNKNOWN;
    const long end = std::ftell(m_pFile);
    std::fseek(m_pFile, here, SEEK_SET);
    // A seek may have gone beyond the end, where nothing is left.
    if (end < here)
        return 0;
    const long n = end - here;
    // A larger remainder is capped, because the cast to DWORD would otherwise wrap it to a small
    // number.
    return n > static_cast<long>(UINT32_MAX - 1) ? UINT32_MAX - 1 : static_cast<DWORD>(n);
}
