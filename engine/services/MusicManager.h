// CMusicManager: the one looping music track.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

struct SSharedInfos;
class CAudioEngine;
class CAudioSound;

class CMusicManager : public CBaseObject
{
public:
    explicit CMusicManager(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    ~CMusicManager() override = default;
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    // Loads the track named by MUSIC_FILE_NAME of [MUSIC] in the game text ("music.wav"); it does not start.
    virtual HRESULT Load();
    virtual HRESULT Unload();
    // Stores the volume (unless -1) and applies it; volume 0 stops the track only with bStop set, any
    // other volume starts it when it is not playing.
    void SetVolume(FLOAT fVolume, BYTE bStop);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwReserved[2] = {0, 0};
    CAudioSound* m_pMusic = nullptr;
    FLOAT m_fMusicVolume = 1.0f;

protected:
    // The world's audio engine, null without one.
    virtual CAudioEngine* GetAudioEngine();
};
