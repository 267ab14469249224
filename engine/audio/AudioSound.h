// CAudioSound: one sound of the audio engine, back-end neutral.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

struct SSharedInfos;
struct SPackerFile;

// Creation flags.
constexpr DWORD AUDIO_SOUND_SHAREABLE = 0x01; // shareable in the engine's list
constexpr DWORD AUDIO_SOUND_MUSIC = 0x02;     // made by the music manager
constexpr DWORD AUDIO_SOUND_3D = 0x04;
// Play flags.
constexpr DWORD AUDIO_PLAY_LOOP = 0x01;

class CAudioSound : public CBaseObject
{
public:
    CAudioSound(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwPlayFlags);
    ~CAudioSound() override;
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    virtual HRESULT Init() { return RESULT_OK; }
    // Frees the name.
    virtual HRESULT Release();
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual FLOAT GetSpeed() = 0;
    virtual HRESULT SetSpeed(FLOAT fSpeed) = 0;
    virtual FLOAT GetPan() = 0;
    virtual HRESULT SetPan(FLOAT fPan) = 0;
    virtual FLOAT GetVolume() = 0;
    virtual HRESULT SetVolume(FLOAT fVolume) = 0;
    virtual BYTE IsLooping() { return (m_dwPlayFlags & AUDIO_PLAY_LOOP) ? 1 : 0; }
    virtual HRESULT SetLoop(BYTE bLoop) = 0;
    virtual BYTE IsPlaying() = 0;
    virtual HRESULT SetPosition(DWORD dwBytes) = 0;
    virtual HRESULT Rewind() = 0;
    virtual HRESULT SetPosition3D(FLOAT x, FLOAT y, FLOAT z) = 0;
    virtual HRESULT SetVelocity3D(FLOAT x, FLOAT y, FLOAT z) = 0;
    virtual HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName) = 0;
    virtual HRESULT LoadFromPacker(SPackerFile* pPacker) = 0;
    virtual HRESULT LoadFromFile(const WCHAR* pszPath, BYTE bKeepPath) = 0;
    virtual HRESULT ReservedFailingHook(DWORD) { return RESULT_FAILED; }

    DWORD GetCreateFlags() const { return m_dwCreateFlags; }
    const WCHAR* GetName() const { return m_pszName; }

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwCreateFlags;
    DWORD m_dwPlayFlags;
    WCHAR* m_pszName = nullptr;

protected:
    // Replaces the name by a copy of the given one (null frees it).
    void SetName(const WCHAR* pszName);
};
