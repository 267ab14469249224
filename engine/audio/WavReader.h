// CWavReader: reads the format and the samples of a RIFF WAVE file through the multimedia file functions.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "platform/winmm/WinMM.h"

struct SSharedInfos;

class CWavReader : public CBaseObject
{
public:
    explicit CWavReader(SSharedInfos* pSharedInfos);
    ~CWavReader() override;
    CWavReader(const CWavReader&) = delete;
    CWavReader& operator=(const CWavReader&) = delete;

    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Close();
    // Only records the block; no format is read.
    virtual HRESULT OpenMemory(const BYTE* pData, DWORD dwSize);
    virtual HRESULT ReservedFailingHook() { return RESULT_FAILED; }
    // Reads the "fmt " chunk and finds the "data" chunk; fails (and closes) on anything else than a RIFF WAVE
    // file with both, a "data" chunk of 0 bytes or one that runs past the end of the file.
    virtual HRESULT OpenFile(const WCHAR* pszPath);
    // Reads up to dwBytes of the samples from the current place; *pdwRead gets the count.
    virtual HRESULT Read(BYTE* pBuffer, DWORD dwBytes, DWORD* pdwRead);

    // Goes back to the first byte of the "data" chunk.
    HRESULT ResetFile();
    DWORD GetSize() const { return m_dwSize; }
    const WAVEFORMATEX* GetFormat() const { return m_pwfx; }

    SSharedInfos* m_pSharedInfos;
    WAVEFORMATEX* m_pwfx = nullptr; // allocated with its cbSize extra bytes
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ckRiff = {};
    MMCKINFO m_ck = {}; // the current sub-chunk; its size counts down as the samples are read
    DWORD m_dwSize = 0; // bytes of the "data" chunk
    BYTE m_bIsReadingFromMemory = 0;
    const BYTE* m_pbData = nullptr;
    const BYTE* m_pbDataCur = nullptr;
    DWORD m_ulDataSize = 0;
    BYTE* m_pResourceBuffer = nullptr;

private:
    HRESULT ReadFormat();
};
