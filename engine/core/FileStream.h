// CFileStream: a stream over a disk file.
#pragma once

#include <cstdio>

#include "engine/core/Stream.h"

class CFileStream : public CStream
{
public:
    CFileStream(DWORD dwFlags, const WCHAR* pszPath);
    // A file of a folder held open (LayerOpenInFolder; the stream does not own the descriptor), always opened as
    // STREAM_PRIVATE says; pszName is an entry of that folder.
    CFileStream(DWORD dwFlags, const WCHAR* pszName, int fdFolder);
    ~CFileStream() override;

    // Opens the path with "r+b" (read and write), "rb" (read) or "wb" (write); with STREAM_PRIVATE, as that flag
    // says (a write-only stream then creates its file readable and writable by its owner alone).
    HRESULT Open() override;
    // Fails when the file could not be closed (its buffered writes did not all reach it).
    HRESULT Close() override;
    bool Read(void* pBuffer, DWORD nElementSize, DWORD nCount) override;
    bool Write(const void* pBuffer, DWORD nElementSize, DWORD nCount) override;
    bool Seek(LONG iOffset, int iOrigin) override;
    LONG Tell() override;
    // Size of the file less the position; 0 when no file is open.
    DWORD GetBytesLeft() override;

private:
    WCHAR m_szPath[MAX_PATH];
    LONG m_iPresetPosition = 0; // not 0: Open reuses an already open file at that position (-1: as it is)
    FILE* m_pFile = nullptr;
    bool m_bInFolder = false;
    int m_fdFolder = -1;
};
