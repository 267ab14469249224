// Buffered multimedia file reading (mmio) and RIFF chunk navigation over POSIX files.
#include "platform/winmm/WinMM.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/Win32.h"

// Reads a file through stdio and walks the RIFF chunks in it. An open file works in one of two
// modes, told apart by whether the buffer is empty: reads go straight to stdio, or come out of a
// buffer that the caller can also read directly. Reads, seeks and chunk steps share one logical
// position, kept in nPos or as nBufOffset + nBufNext, and position changes other than plain
// reading go through SetPos. mmioDescend leaves that position just inside a chunk and mmioAscend
// moves it past the chunk's end, so callers pair the two.
struct SLayerMmio
{
    FILE* pFile = nullptr;
    std::vector<char> buffer; // empty for an unbuffered file
    int64_t nBufOffset = 0;   // file offset of buffer[0]
    size_t nBufFill = 0;      // valid bytes in the buffer
    size_t nBufNext = 0;      // next byte to hand out
    int64_t nPos = 0;         // logical position of an unbuffered file
};

namespace
{
int64_t LogicalPos(const SLayerMmio* p)
{
    return p->buffer.empty() ? p->nPos : p->nBufOffset + static_cast<int64_t>(p->nBufNext);
}

// Drops the buffer's content and puts the file at the logical position pos.
bool SetPos(SLayerMmio* p, int64_t pos)
{
    // Positions are handed out as a LONG, so those above 2^31 - 1 are refused here and later casts
    // cannot overflow.
    if (pos < 0 || pos > 0x7FFFFFFF)
        return false;
    // The seek comes before the fields change, so a refused move leaves the logical position as it
    // was.
    if (fseeko(p->pFile, static_cast<off_t>(pos), SEEK_SET) != 0)
        return false;
    p->nBufOffset = pos;
    p->nBufFill = 0;
    p->nBufNext = 0;
    p->nPos = pos;
    return true;
}

// Starts the new buffer at the next unread byte, not at the old buffer's end: with nBufOffset 0
// and nBufNext 100 of 8192, it begins at 100 and the unread bytes are read again. At the end of
// the file it succeeds with nBufFill 0.
bool Fill(SLayerMmio* p)
{
    int64_t pos = LogicalPos(p);
    if (!SetPos(p, pos))
        return false;
    p->nBufFill = fread(p->buffer.data(), 1, p->buffer.size(), p->pFile);
    return !ferror(p->pFile);
}

// Reads exactly n bytes at the logical position.
bool ReadExact(SLayerMmio* p, void* pDest, LONG n)
{
    return mmioRead(p, static_cast<HPSTR>(pDest), n) == n;
}

// Chunks are padded to an even length and cksize leaves the pad byte out: data at 20 with size 5
// ends at 26. The 64-bit sum keeps a huge cksize from wrapping.
int64_t ChunkEnd(const MMCKINFO* pck)
{
    return static_cast<int64_t>(pck->dwDataOffset) + pck->cksize + (pck->cksize & 1);
}

// Gives the same value as mmioFOURCC on any host byte order: the bytes "RIFF" become 0x46464952.
// The casts come before the shifts so that a high last byte does not shift into an int's sign bit.
uint32_t Le32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
} // namespace

HMMIO mmioOpenW(LPCWSTR pszFileName, MMIOINFO* pmmioinfo, DWORD fdwOpen)
{
    auto fail = [&](UINT err) -> HMMIO
    {
        if (pmmioinfo)
            pmmioinfo->wErrorRet = err;
        return nullptr;
    };
    if (!pszFileName || (fdwOpen & (MMIO_WRITE | MMIO_READWRITE)))
        return fail(MMIOERR_CANNOTOPEN);
    FILE* pFile = _wfopen(pszFileName, u"rb");
    if (!pFile)
        return fail(MMIOERR_FILENOTFOUND);
    SLayerMmio* p = new (std::nothrow) SLayerMmio;
    if (!p)
    {
        fclose(pFile);
        return fail(MMIOERR_OUTOFMEMORY);
    }
    p->pFile = pFile;
    // The asked size counts only together with MMIO_ALLOCBUF; without that flag the buffer stays
    // empty and the file is unbuffered.
    LONG nBuffer = (pmmioinfo && pmmioinfo->cchBuffer > 0) ? pmmioinfo->cchBuffer : MMIO_DEFAULTBUFFER;
    if (fdwOpen & MMIO_ALLOCBUF)
        p->buffer.resize(static_cast<size_t>(nBuffer));
    if (pmmioinfo)
        pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    return p;
}

MMRESULT mmioClose(HMMIO hmmio, UINT)
{
    if (!hmmio)
        return MMIOERR_CANNOTCLOSE;
    bool ok = fclose(hmmio->pFile) == 0;
    // The record goes even when fclose reports an error, so the handle is dead after either
    // result.
    delete hmmio;
    return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch)
{
    if (!hmmio || cch < 0 || (cch > 0 && !pch))
        return -1;
    if (hmmio->buffer.empty())
    {
        size_t n = fread(pch, 1, static_cast<size_t>(cch), hmmio->pFile);
        if (ferror(hmmio->pFile))
            return -1;
        hmmio->nPos += static_cast<int64_t>(n);
        return static_cast<LONG>(n);
    }
    LONG nDone = 0;
    while (nDone < cch)
    {
        if (hmmio->nBufNext >= hmmio->nBufFill)
        {
            // A failed refill returns -1 even if earlier bytes were already copied to pch.
            if (!Fill(hmmio))
                return -1;
            // An empty refill means the end of the file; the caller gets the shorter count.
            if (hmmio->nBufFill == 0)
                break;
        }
        size_t nTake = std::min(hmmio->nBufFill - hmmio->nBufNext, static_cast<size_t>(cch - nDone));
        memcpy(pch + nDone, hmmio->buffer.data() + hmmio->nBufNext, nTake);
        hmmio->nBufNext += nTake;
        nDone += static_cast<LONG>(nTake);
    }
    return nDone;
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin)
{
    if (!hmmio)
        return -1;
    int64_t base = 0;
    if (iOrigin == SEEK_CUR)
        base = LogicalPos(hmmio);
    else if (iOrigin == SEEK_END)
    {
        if (fseeko(hmmio->pFile, 0, SEEK_END) != 0)
            return -1;
        base = ftello(hmmio->pFile);
    }
    else if (iOrigin != SEEK_SET)
        return -1;
    int64_t pos = base + lOffset;
    if (!SetPos(hmmio, pos))
    {
        // SEEK_END has already moved the stdio position, so it is put back to match the logical
        // one.
        SetPos(hmmio, LogicalPos(hmmio));
        return -1;
    }
    return static_cast<LONG>(pos);
}

MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend)
{
    if (!hmmio || !pmmcki)
        return MMIOERR_CANNOTREAD;
    // A search stays inside the parent's data.
    int64_t end = pmmckiParent ? ChunkEnd(pmmckiParent) : INT64_MAX;
    // pmmcki carries the search request in and the result out; it is written only on a match, so a
    // failed search keeps the request.
    FOURCC wantId = pmmcki->ckid;
    FOURCC wantType = pmmcki->fccType;
    if (fuDescend & MMIO_FINDRIFF)
        wantId = FOURCC_RIFF;
    else if (fuDescend & MMIO_FINDLIST)
        wantId = FOURCC_LIST;
    bool bSearch = (fuDescend & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    bool bWantType = (fuDescend & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    for (;;)
    {
        int64_t start = LogicalPos(hmmio);
        // Fewer than 8 bytes left in the parent cannot hold another chunk header.
        if (start + 8 > end)
            return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[8];
        if (!ReadExact(hmmio, header, 8))
            return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO ck = {};
        ck.ckid = Le32(header);
        ck.cksize = Le32(header + 4);
        ck.dwDataOffset = static_cast<DWORD>(start + 8);
        // The form type is the first 4 bytes of the data and is counted in cksize. For a RIFF
        // chunk at 0, dwDataOffset is 8 while reading goes on at 12, where its first subchunk
        // starts.
        if (ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST)
        {
            unsigned char type[4];
            if (!ReadExact(hmmio, type, 4))
                return MMIOERR_CHUNKNOTFOUND;
            ck.fccType = Le32(type);
        }
        // Without a find flag the very next chunk is taken, whatever its id.
        if (!bSearch || (ck.ckid == wantId && (!bWantType || ck.fccType == wantType)))
        {
            *pmmcki = ck;
            return MMSYSERR_NOERROR;
        }
        // The end is counted from the header, so it does not matter whether a form type was read.
        // It lies at least 8 bytes past start, so the loop moves forward even over empty chunks.
        int64_t next = ChunkEnd(&ck);
        if (next > end || !SetPos(hmmio, next))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

// Uses only the offset and size in pmmcki, so it works from any current position, but the record
// must be the one mmioDescend filled.
MMRESULT mmioAscend(HMMIO hmmio, MMCKINFO* pmmcki, UINT)
{
    if (!hmmio || !pmmcki)
        return MMIOERR_CANNOTSEEK;
    return SetPos(hmmio, ChunkEnd(pmmcki)) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

// Lends pointers into the live buffer. A caller that moves pchNext must hand it back through
// mmioSetInfo or mmioAdvance before other calls see the move. For an unbuffered file, all but
// hmmio stays zero.
MMRESULT mmioGetInfo(HMMIO hmmio, MMIOINFO* pmmioinfo, UINT)
{
    if (!hmmio || !pmmioinfo)
        return MMIOERR_CANNOTREAD;
    memset(pmmioinfo, 0, sizeof(*pmmioinfo));
    pmmioinfo->hmmio = hmmio;
    if (hmmio->buffer.empty())
        return MMSYSERR_NOERROR;
    char* pBase = hmmio->buffer.data();
    pmmioinfo->cchBuffer = static_cast<LONG>(hmmio->buffer.size());
    pmmioinfo->pchBuffer = pBase;
    pmmioinfo->pchNext = pBase + hmmio->nBufNext;
    pmmioinfo->pchEndRead = pBase + hmmio->nBufFill;
    pmmioinfo->pchEndWrite = pBase + hmmio->buffer.size();
    pmmioinfo->lBufOffset = static_cast<LONG>(hmmio->nBufOffset);
    pmmioinfo->lDiskOffset = static_cast<LONG>(hmmio->nBufOffset + static_cast<int64_t>(hmmio->nBufFill));
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* pmmioinfo, UINT)
{
    if (!hmmio || !pmmioinfo)
        return MMIOERR_CANNOTREAD;
    if (hmmio->buffer.empty())
        return MMSYSERR_NOERROR;
    const char* pBase = hmmio->buffer.data();
    // pchNext may equal the end of the valid bytes, which means everything was consumed.
    if (pmmioinfo->pchNext < pBase || pmmioinfo->pchNext > pBase + hmmio->nBufFill)
        return MMIOERR_CANNOTREAD;
    hmmio->nBufNext = static_cast<size_t>(pmmioinfo->pchNext - pBase);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO hmmio, MMIOINFO* pmmioinfo, UINT fuAdvance)
{
    if (!hmmio)
        return MMIOERR_CANNOTREAD;
    if (hmmio->buffer.empty())
        return MMIOERR_UNBUFFERED;
    if (fuAdvance != MMIO_READ)
        return MMIOERR_CANNOTWRITE;
    if (pmmioinfo)
    {
        // Takes over the caller's pchNext first, since Fill reads on from there.
        MMRESULT r = mmioSetInfo(hmmio, pmmioinfo, 0);
        if (r != MMSYSERR_NOERROR)
            return r;
    }
    if (!Fill(hmmio))
        return MMIOERR_CANNOTREAD;
    // At the end of the file this still succeeds, with pchNext equal to pchEndRead; callers have
    // to compare the two to stop.
    if (pmmioinfo)
        return mmioGetInfo(hmmio, pmmioinfo, 0);
    return MMSYSERR_NOERROR;
}
