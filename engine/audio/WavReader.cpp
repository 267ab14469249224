// CWavReader: RIFF WAVE chunks through mmio, the format record read field by field.
#include "engine/audio/WavReader.h"

#include <cstring>
#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Result.h"

namespace
{
// Goes through a byte array, so the result depends on LoadU16 and not on the layout of a struct. A
// short read returns false and leaves *pw as it was.
bool ReadWord(HMMIO h, WORD* pw)
{
    BYTE b[2];
    if (mmioRead(h, reinterpret_cast<HPSTR>(b), 2) != 2)
        return false;
    *pw = LoadU16(b);
    return true;
}

bool ReadDword(HMMIO h, DWORD* pdw)
{
    BYTE b[4];
    if (mmioRead(h, reinterpret_cast<HPSTR>(b), 4) != 4)
        return false;
    *pdw = LoadU32(b);
    return true;
}
} // namespace

CWavReader::CWavReader(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CWavReader::~CWavReader()
{
    Close();
    // Must be freed as a BYTE array, because ReadFormat allocates the record that way to make room
    // for the extra bytes.
    delete[] reinterpret_cast<BYTE*>(m_pwfx);
    delete[] m_pResourceBuffer;
}

// Can be called repeatedly, and leaves m_pwfx and m_dwSize alone: OpenFile is what clears those
// two.
HRESULT CWavReader::Close()
{
    if (m_hmmio)
    {
        mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
    }
    m_bIsReadingFromMemory = 0;
    m_pbData = m_pbDataCur = nullptr;
    m_ulDataSize = 0;
    return RESULT_OK;
}

// Keeps the caller's pointer without a copy, so the block must stay valid for as long as Read is
// used.
HRESULT CWavReader::OpenMemory(const BYTE* pData, DWORD dwSize)
{
    m_bIsReadingFromMemory = 1;
    m_pbData = m_pbDataCur = pData;
    m_ulDataSize = dwSize;
    return RESULT_OK;
}

HRESULT CWavReader::OpenFile(const WCHAR* pszPath)
{
    Close();
    delete[] reinterpret_cast<BYTE*>(m_pwfx);
    m_pwfx = nullptr;
    m_dwSize = 0;
    if (!pszPath)
        return RESULT_FAILED;
    m_hmmio = mmioOpenW(pszPath, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_hmmio)
        return RESULT_FAILED;
    // The order matters: ReadFormat fills m_ckRiff, and ResetFile searches for the "data" chunk
    // inside it.
    if (ReadFormat() < 0 || ResetFile() < 0)
    {
        Close();
        return RESULT_FAILED;
    }
    // Taken before the first Read, which counts m_ck.cksize down.
    m_dwSize = m_ck.cksize;
    // The samples must be in the file: the buffer is sized from this count.
    LONG lEnd = mmioSeek(m_hmmio, 0, SEEK_END);
    // The sum is formed in 64 bits because two DWORDs could wrap. With the samples at offset 44
    // and a size of 1000, the file must have at least 1044 bytes. The last ResetFile undoes the
    // seek to the end.
    if (m_dwSize == 0 || lEnd < 0 || static_cast<int64_t>(m_ck.dwDataOffset) + m_dwSize > lEnd || ResetFile() < 0)
    {
        Close();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CWavReader::ReadFormat()
{
    if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    if (m_ckRiff.ckid != FOURCC_RIFF || m_ckRiff.fccType != mmioFOURCC('W', 'A', 'V', 'E'))
        return RESULT_FAILED;
    MMCKINFO ckIn = {};
    ckIn.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    // The six fields read below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    if (ckIn.cksize < 16)
        return RESULT_FAILED;
    WAVEFORMATEX f = {};
    if (!ReadWord(m_hmmio, &f.wFormatTag) || !ReadWord(m_hmmio, &f.nChannels) ||
        !ReadDword(m_hmmio, &f.nSamplesPerSec) || !ReadDword(m_hmmio, &f.nAvgBytesPerSec) ||
        !ReadWord(m_hmmio, &f.nBlockAlign) || !ReadWord(m_hmmio, &f.wBitsPerSample))
        return RESULT_FAILED;
    WORD cbExtra = 0;
    // PCM keeps an extra size of 0. For other formats the test for 18 comes first, so that the
    // unsigned subtraction cannot wrap; a chunk of 40 bytes allows up to 22 extra bytes.
    if (f.wFormatTag != WAVE_FORMAT_PCM)
    {
        // The extra bytes must lie inside the "fmt " chunk.
        if (ckIn.cksize < 18 || !ReadWord(m_hmmio, &cbExtra) || cbExtra > ckIn.cksize - 18)
            return RESULT_FAILED;
    }
    f.cbSize = cbExtra;
    BYTE* pRecord = new (std::nothrow) BYTE[sizeof(WAVEFORMATEX) + cbExtra];
    if (!pRecord)
        return RESULT_FAILED;
    memcpy(pRecord, &f, sizeof(WAVEFORMATEX));
    // Stored before the extra bytes are read, so that the record is still owned, and later freed,
    // when that read fails.
    m_pwfx = reinterpret_cast<WAVEFORMATEX*>(pRecord);
    if (cbExtra && mmioRead(m_hmmio, reinterpret_cast<HPSTR>(pRecord + sizeof(WAVEFORMATEX)), cbExtra) != cbExtra)
        return RESULT_FAILED;
    if (mmioAscend(m_hmmio, &ckIn, 0) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CWavReader::ResetFile()
{
    if (m_bIsReadingFromMemory)
    {
        m_pbDataCur = m_pbData;
        return RESULT_OK;
    }
    if (!m_hmmio)
        return RESULT_FAILED;
    // The sub-chunks start after the form type "WAVE".
    if (mmioSeek(m_hmmio, static_cast<LONG>(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) < 0)
        return RESULT_FAILED;
    // Searching afresh also restores cksize, which Read has been counting down.
    m_ck = {};
    m_ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    return RESULT_OK;
}

// From memory the count pointer is optional; from a file it is required. In both cases a request
// beyond the end is cut short, and a call with nothing left succeeds with a count of 0.
HRESULT CWavReader::Read(BYTE* pBuffer, DWORD dwBytes, DWORD* pdwRead)
{
    if (pdwRead)
        *pdwRead = 0;
    if (m_bIsReadingFromMemory)
    {
        if (!m_pbDataCur || !pBuffer)
            return RESULT_FAILED;
        DWORD dwLeft = static_cast<DWORD>(m_pbData + m_ulDataSize - m_pbDataCur);
        DWORD dwTake = dwBytes < dwLeft ? dwBytes : dwLeft;
        memcpy(pBuffer, m_pbDataCur, dwTake);
        m_pbDataCur += dwTake;
        if (pdwRead)
            *pdwRead = dwTake;
        return RESULT_OK;
    }
    if (!m_hmmio || !pBuffer || !pdwRead)
        return RESULT_FAILED;
    MMIOINFO info;
    if (mmioGetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    // With 100 bytes left, a request for 4096 takes 100 and leaves cksize at 0.
    DWORD dwTake = dwBytes < m_ck.cksize ? dwBytes : m_ck.cksize;
    m_ck.cksize -= dwTake;
    for (DWORD i = 0; i < dwTake; ++i)
    {
        // The I/O buffer is refilled whenever it runs empty.
        if (info.pchNext == info.pchEndRead)
        {
            // mmioAdvance can succeed at the end of the file without adding bytes, so the pointers
            // are compared again before one is read.
            if (mmioAdvance(m_hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)
            {
                *pdwRead = i;
                return RESULT_FAILED;
            }
        }
        pBuffer[i] = static_cast<BYTE>(*info.pchNext++);
    }
    // Hands the moved pchNext back to mmio; without this the next Read would start at the old
    // place.
    if (mmioSetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR)
        return RESULT_FAILED;
    *pdwRead = dwTake;
    return RESULT_OK;
}
