// CAudioSoundDX81: loading a wave file into a secondary buffer and playing it with the engine's mappings.
#include "engine/audio/AudioSoundDX81.h"

#include <cstring>

#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/WavReader.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "platform/win32/Win32.h"

namespace
{
// Speeds are against this rate; volumes span 0 to -20 dB.
constexpr float BASE_FREQUENCY = 44100.0f;
// In hundredths of a decibel, DirectSound's unit.
constexpr float VOLUME_RANGE = -2000.0f;
// A lost buffer is restored at most this many times before the operation fails.
constexpr int MAX_RESTORE_ATTEMPTS = 100;

float Clamp(float f, float lo, float hi)
{
    return f < lo ? lo : (f > hi ? hi : f);
}
} // namespace

CAudioSoundDX81::CAudioSoundDX81(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwPlayFlags)
    : CAudioSound(pSharedInfos, dwCreateFlags, dwPlayFlags)
{
}

// Frees what is left if Release was not called; after Release both pointers are null, so nothing
// is released twice.
CAudioSoundDX81::~CAudioSoundDX81()
{
    if (m_p3DBuffer)
        m_p3DBuffer->Release();
    if (m_apBuffer[0])
        m_apBuffer[0]->Release();
}

// Returns the sound to its unloaded state but keeps the create and play flags. Each load function
// calls it first, so a sound can be loaded again.
HRESULT CAudioSoundDX81::Release()
{
    if (m_p3DBuffer)
    {
        m_p3DBuffer->Release();
        m_p3DBuffer = nullptr;
    }
    if (m_apBuffer[0])
    {
        m_apBuffer[0]->Release();
        m_apBuffer[0] = nullptr;
    }
    m_dwDataSize = 0;
    m_iPausePosition = -1;
    return CAudioSound::Release();
}

// Starts at the paused position if there is one, else at the beginning, so calling it on a playing
// sound restarts it. A sound paused at byte 8820 resumes there; the position is then reset to -1
// and the next Play starts at 0.
HRESULT CAudioSoundDX81::Play()
{
    IDirectSoundBuffer8* p = m_apBuffer[0];
    if (!p)
        return RESULT_OK;
    p->SetCurrentPosition(m_iPausePosition >= 0 ? static_cast<DWORD>(m_iPausePosition) : 0);
    LONG lVolume = 0;
    if (SUCCEEDED(p->GetVolume(&lVolume)))
        p->SetVolume(lVolume);
    HRESULT hr = p->Play(0, 0, (m_dwPlayFlags & AUDIO_PLAY_LOOP) ? DSBPLAY_LOOPING : 0);
    m_iPausePosition = -1;
    return FAILED(hr) ? RESULT_FAILED : RESULT_OK;
}

HRESULT CAudioSoundDX81::Stop()
{
    if (m_apBuffer[0])
        m_apBuffer[0]->Stop();
    // DirectSound's Stop leaves the cursor where it is; dropping the paused position is what makes
    // the next Play start at 0.
    m_iPausePosition = -1;
    return RESULT_OK;
}

HRESULT CAudioSoundDX81::Pause()
{
    // -1 means not paused. A second Pause returns here and keeps the position of the first.
    if (!m_apBuffer[0] || m_iPausePosition != -1)
        return RESULT_OK;
    DWORD dwPlay = 0;
    m_apBuffer[0]->GetCurrentPosition(&dwPlay, nullptr);
    m_iPausePosition = static_cast<INT>(dwPlay);
    m_apBuffer[0]->Stop();
    return RESULT_OK;
}

FLOAT CAudioSoundDX81::GetSpeed()
{
    DWORD dwFrequency = 0;
    if (m_apBuffer[0])
        m_apBuffer[0]->GetFrequency(&dwFrequency);
    // A buffer at 22,050 Hz gives 0.5; without a buffer the result is 0.
    return static_cast<float>(dwFrequency) * (1.0f / BASE_FREQUENCY);
}

HRESULT CAudioSoundDX81::SetSpeed(FLOAT fSpeed)
{
    if (!m_apBuffer[0])
        return RESULT_OK;
    // Truncated as DirectSound takes it: 0 is the file's own rate, a negative speed is out of range.
    float f = fSpeed * BASE_FREQUENCY;
    // The range is tested before the cast because converting a float that does not fit a DWORD is
    // undefined. A speed of 0.5 gives 22,050; a value outside the range, or NaN, keeps
    // DSBFREQUENCY_MAX + 1, which SetFrequency refuses.
    DWORD dwFrequency = (f > -1.0f && f < 1.0f) ? 0 : DSBFREQUENCY_MAX + 1;
    if (f >= 1.0f && f <= static_cast<float>(DSBFREQUENCY_MAX))
        dwFrequency = static_cast<DWORD>(f);
    return FAILED(m_apBuffer[0]->SetFrequency(dwFrequency)) ? RESULT_FAILED : RESULT_OK;
}

FLOAT CAudioSoundDX81::GetPan()
{
    LONG lPan = 0;
    if (Is3D() || !m_apBuffer[0])
        return 0.0f;
    m_apBuffer[0]->GetPan(&lPan);
    return static_cast<float>(lPan) * 0.0001f;
}

HRESULT CAudioSoundDX81::SetPan(FLOAT fPan)
{
    if (Is3D() || !m_apBuffer[0])
        return RESULT_OK;
    // DirectSound takes a pan from -10,000 (left) to 10,000 (right), so 0.25 becomes 2500. GetPan
    // scales it back.
    LONG lPan = static_cast<LONG>(Clamp(fPan, -1.0f, 1.0f) * 10000.0f);
    return FAILED(m_apBuffer[0]->SetPan(lPan)) ? RESULT_FAILED : RESULT_OK;
}

FLOAT CAudioSoundDX81::GetVolume()
{
    LONG lVolume = 0;
    if (m_apBuffer[0])
        m_apBuffer[0]->GetVolume(&lVolume);
    // The inverse of SetVolume: -1000 gives 0.5. Without a buffer the result is 1.
    return 1.0f + static_cast<float>(lVolume) / 2000.0f;
}

HRESULT CAudioSoundDX81::SetVolume(FLOAT fVolume)
{
    if (!m_apBuffer[0])
        return RESULT_OK;
    // 1 gives 0 (full volume), 0.5 gives -1000 (-10 dB) and 0 gives -2000 (-20 dB), so volume 0 is
    // quiet but not silent.
    LONG lVolume = static_cast<LONG>((1.0f - Clamp(fVolume, 0.0f, 1.0f)) * VOLUME_RANGE);
    return FAILED(m_apBuffer[0]->SetVolume(lVolume)) ? RESULT_FAILED : RESULT_OK;
}

HRESULT CAudioSoundDX81::SetLoop(BYTE bLoop)
{
    // The flag is kept even without a buffer, since Play reads it each time it starts the sound.
    if (bLoop)
        m_dwPlayFlags |= AUDIO_PLAY_LOOP;
    else
        m_dwPlayFlags &= ~AUDIO_PLAY_LOOP;
    // Play on a playing buffer only changes its looping.
    if (IsPlaying())
        m_apBuffer[0]->Play(0, 0, bLoop ? DSBPLAY_LOOPING : 0);
    return RESULT_OK;
}

BYTE CAudioSoundDX81::IsPlaying()
{
    DWORD dwStatus = 0;
    if (!m_apBuffer[0] || FAILED(m_apBuffer[0]->GetStatus(&dwStatus)))
        return 0;
    return (dwStatus & DSBSTATUS_PLAYING) ? 1 : 0;
}

HRESULT CAudioSoundDX81::SetPosition(DWORD dwBytes)
{
    if (!m_apBuffer[0])
        return RESULT_OK;
    return FAILED(m_apBuffer[0]->SetCurrentPosition(dwBytes)) ? RESULT_FAILED : RESULT_OK;
}

HRESULT CAudioSoundDX81::Rewind()
{
    return SetPosition(0);
}

HRESULT CAudioSoundDX81::SetPosition3D(FLOAT x, FLOAT y, FLOAT z)
{
    // A sound without 3D uses x as its pan, clamped to -1 to 1, and ignores y and z.
    if (!Is3D())
        return SetPan(x);
    m_3DParams.vPosition = {x, y, z};
    if (m_p3DBuffer)
        m_p3DBuffer->SetAllParameters(&m_3DParams, m_dwApply);
    return RESULT_OK;
}

HRESULT CAudioSoundDX81::SetVelocity3D(FLOAT x, FLOAT y, FLOAT z)
{
    if (!Is3D())
        return RESULT_OK;
    m_3DParams.vVelocity = {x, y, z};
    if (m_p3DBuffer)
        m_p3DBuffer->SetAllParameters(&m_3DParams, m_dwApply);
    return RESULT_OK;
}

// These two only name the sound; no samples are loaded, so they report failure.
HRESULT CAudioSoundDX81::LoadFromAddress(const void*, DWORD, const WCHAR* pszName)
{
    Release();
    SetName(pszName ? GetFileNamePart(pszName) : nullptr);
    return RESULT_FAILED;
}

HRESULT CAudioSoundDX81::LoadFromPacker(SPackerFile* pPacker)
{
    Release();
    SetName(pPacker ? pPacker->szEntryName : nullptr);
    return RESULT_FAILED;
}

// Names the sound, creates a buffer of the file's size and format, fills it, then adds the 3D
// interface if asked for. A failure up to the buffer's creation leaves the name set; once the
// buffer exists, a failed fill or 3D query releases everything, the name included.
HRESULT CAudioSoundDX81::LoadFromFile(const WCHAR* pszPath, BYTE bKeepPath)
{
    Release();
    if (!pszPath || !m_pSharedInfos)
        return RESULT_FAILED;
    // The name: the path from the resource-name offset on, else its file-name part.
    INT iOffset = m_pSharedInfos->m_iResNameOffset;
    if (bKeepPath || iOffset != -1)
    {
        size_t nLength = GetWideStringLength(pszPath);
        size_t nStart = iOffset < 0 ? 0 : static_cast<size_t>(iOffset);
        // With an offset of 10, a 25-character path is named from its character 10 on. An offset
        // past the end is held to the terminator and gives an empty name; -1 with bKeepPath keeps
        // the whole path.
        SetName(pszPath + (nStart < nLength ? nStart : nLength));
    }
    else
        SetName(GetFileNamePart(pszPath));

    SAudioDataDX81* pData = static_cast<SAudioDataDX81*>(m_pSharedInfos->m_pAudioData);
    if (!pData || !pData->pDirectSound)
        return RESULT_FAILED;

    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    if (Is3D())
    {
        // DirectSound does not allow pan control together with 3D control, so the flags are
        // replaced, not extended. SetPan and GetPan skip 3D sounds for the same reason.
        desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
        desc.guid3DAlgorithm = DS3DALG_HRTF_FULL;
    }

    CWavReader reader(m_pSharedInfos);
    if (reader.OpenFile(pszPath) < 0)
        return RESULT_FAILED;
    const WAVEFORMATEX* pwfx = reader.GetFormat();
    // DirectSound's 3D buffers must be mono, so a stereo file fails here.
    if (Is3D() && (pwfx->wFormatTag != WAVE_FORMAT_PCM || pwfx->nChannels != 1))
        return RESULT_FAILED;

    desc.dwBufferBytes = reader.GetSize();
    // The format belongs to the reader, which must outlive this call; DirectSound only reads it,
    // hence the cast.
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(pwfx);
    IDirectSoundBuffer* pBuffer = nullptr;
    if (FAILED(pData->pDirectSound->CreateSoundBuffer(&desc, &pBuffer, nullptr)))
        return RESULT_FAILED;
    // The query adds a reference to the same buffer, so after the release below m_apBuffer[0]
    // holds the only one kept here.
    HRESULT hr = pBuffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&m_apBuffer[0]));
    pBuffer->Release();
    if (FAILED(hr))
    {
        m_apBuffer[0] = nullptr;
        return RESULT_FAILED;
    }
    // Must be set before FillBuffer, which locks this many bytes.
    m_dwDataSize = desc.dwBufferBytes;
    if (FillBuffer(&reader) < 0)
    {
        Release();
        return RESULT_FAILED;
    }
    m_apBuffer[0]->SetCurrentPosition(0);

    if (Is3D())
    {
        if (FAILED(m_apBuffer[0]->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&m_p3DBuffer))))
        {
            // Nulled so that the Release below does not touch it.
            m_p3DBuffer = nullptr;
            Release();
            return RESULT_FAILED;
        }
        // dwSize must be set before the parameters are read; reading them first keeps the buffer's
        // defaults for all but the mode.
        m_3DParams.dwSize = sizeof(DS3DBUFFER);
        m_p3DBuffer->GetAllParameters(&m_3DParams);
        // Positions are now relative to the listener, not to the world.
        m_3DParams.dwMode = DS3DMODE_HEADRELATIVE;
        m_p3DBuffer->SetAllParameters(&m_3DParams, m_dwApply);
    }

    reader.Close();
    SetPan(0.0f);
    SetVolume(1.0f);
    SetLoop((m_dwPlayFlags & AUDIO_PLAY_LOOP) ? 1 : 0);
    return RESULT_OK;
}

// Needs a buffer in m_apBuffer[0]. A buffer that is not lost returns at once.
HRESULT CAudioSoundDX81::RestoreBuffer()
{
    DWORD dwStatus = 0;
    if (FAILED(m_apBuffer[0]->GetStatus(&dwStatus)))
        return RESULT_FAILED;
    if (!(dwStatus & DSBSTATUS_BUFFERLOST))
        return RESULT_OK;
    for (int i = 0; i < MAX_RESTORE_ATTEMPTS; ++i)
    {
        HRESULT hr = m_apBuffer[0]->Restore();
        if (SUCCEEDED(hr))
            return RESULT_OK;
        // Waits only while the buffer stays lost, so the 100 attempts can block the caller for
        // about a second; other errors are retried at once.
        if (hr == DSERR_BUFFERLOST)
            Sleep(10);
    }
    return RESULT_FAILED;
}

HRESULT CAudioSoundDX81::FillBuffer(CWavReader* pReader)
{
    // A lost buffer cannot be locked, so it is restored first.
    if (RestoreBuffer() < 0)
        return RESULT_FAILED;
    void* pLocked = nullptr;
    DWORD dwLocked = 0;
    // The lock starts at offset 0 and spans the whole buffer, so it cannot wrap and needs no
    // second pointer.
    if (FAILED(m_apBuffer[0]->Lock(0, m_dwDataSize, &pLocked, &dwLocked, nullptr, nullptr, 0)))
        return RESULT_FAILED;
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed and silent at 0.
    BYTE bySilence = pReader->GetFormat()->wBitsPerSample == 8 ? 0x80 : 0x00;
    DWORD dwRead = 0;
    // A failed read does not fail the load: the bytes counted so far are kept, or none if the
    // count exceeds the lock. With 3000 of 4000 bytes read, the last 1000 become silence.
    if (pReader->ResetFile() < 0 || pReader->Read(static_cast<BYTE*>(pLocked), dwLocked, &dwRead) < 0)
        dwRead = dwRead > dwLocked ? 0 : dwRead;
    // What the file does not fill stays silent.
    if (dwRead < dwLocked)
        memset(static_cast<BYTE*>(pLocked) + dwRead, bySilence, dwLocked - dwRead);
    m_apBuffer[0]->Unlock(pLocked, dwLocked, nullptr, 0);
    return RESULT_OK;
}
