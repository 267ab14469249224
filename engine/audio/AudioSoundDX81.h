// CAudioSoundDX81: a sound held whole in one DirectSound secondary buffer.
#pragma once

#include "engine/audio/AudioSound.h"
#include "platform/dsound/DSound.h"

// Declares a sound type that overrides the CAudioSound calls for playback, 3D placement and
// loading, and keeps its state in public fields; the private FillBuffer works from a CWavReader,
// which is needed here only as a pointer type.
class CWavReader;

class CAudioSoundDX81 : public CAudioSound
{
public:
    CAudioSoundDX81(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwPlayFlags);
    ~CAudioSoundDX81() override;

    HRESULT Release() override;
    HRESULT Play() override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    FLOAT GetSpeed() override;
    HRESULT SetSpeed(FLOAT fSpeed) override;
    FLOAT GetPan() override;
    HRESULT SetPan(FLOAT fPan) override;
    FLOAT GetVolume() override;
    HRESULT SetVolume(FLOAT fVolume) override;
    HRESULT SetLoop(BYTE bLoop) override;
    BYTE IsPlaying() override;
    HRESULT SetPosition(DWORD dwBytes) override;
    HRESULT Rewind() override;
    HRESULT SetPosition3D(FLOAT x, FLOAT y, FLOAT z) override;
    HRESULT SetVelocity3D(FLOAT x, FLOAT y, FLOAT z) override;
    HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName) override;
    HRESULT LoadFromPacker(SPackerFile* pPacker) override;
    HRESULT LoadFromFile(const WCHAR* pszPath, BYTE bKeepPath) override;

    // Answers from the creation flags alone, so it can be true while m_p3DBuffer is still null.
    bool Is3D() const { return (m_dwCreateFlags & AUDIO_SOUND_3D) != 0; }

    IDirectSoundBuffer8* m_apBuffer[1] = {};
    DWORD m_dwDataSize = 0;
    IDirectSound3DBuffer* m_p3DBuffer = nullptr;
    // DirectSound expects dwSize to be filled in before this structure is passed to it; the
    // initialiser leaves it 0.
    DS3DBUFFER m_3DParams = {};
    DWORD m_dwApply = DS3D_IMMEDIATE;
    // Signed, so that it can start at -1, which no byte offset equals.
    INT m_iPausePosition = -1;

private:
    HRESULT FillBuffer(CWavReader* pReader);
    HRESULT RestoreBuffer();
};
