// CMusicManager: loading, volume and start or stop of the music track.
#include "engine/services/MusicManager.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSound.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"

// Holds one looping music track and its volume. Load creates the sound and reads its file but does
// not start it; a SetVolume call with a nonzero volume does. The volume is kept in m_fMusicVolume
// apart from the sound, so it can be set while no track is loaded and Load applies it.
CAudioEngine* CMusicManager::GetAudioEngine()
{
    return (m_pSharedInfos && m_pSharedInfos->m_pWorld) ? m_pSharedInfos->m_pWorld->m_pAudioEngine : nullptr;
}

// Unload has to come before a second Load, because the new sound overwrites m_pMusic.
HRESULT CMusicManager::Load()
{
    CAudioEngine* pEngine = GetAudioEngine();
    if (!pEngine)
        return RESULT_FAILED;
    m_pMusic = pEngine->CreateSound(AUDIO_SOUND_MUSIC, 0);
    if (!m_pMusic)
        return RESULT_FAILED;
    m_pMusic->SetLoop(1);
    const WCHAR* pszDataPath = m_pSharedInfos ? m_pSharedInfos->m_szDataPath : u"";
    WCHAR szPath[MAX_PATH];
    CParam* pParam = m_pSharedInfos ? m_pSharedInfos->m_pGameParam : nullptr;
    bool bFits = true;
    if (pParam)
        pParam->ReadPath(u"MUSIC", u"MUSIC_FILE_NAME", u"music.wav", szPath, MAX_PATH, pszDataPath);
    else
        bFits = FormatString(szPath, MAX_PATH, u"%s%s", pszDataPath, u"music.wav") >= 0;
    // A default path that cannot be formatted into the buffer fails here without trying a file.
    if (!bFits || m_pMusic->LoadFromFile(szPath, 0) < 0)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0, u"# CMusicManager::Load failed! (\"%s\")\n",
                 szPath);
        return RESULT_FAILED;
    }
    m_pMusic->SetVolume(m_fMusicVolume);
    return RESULT_OK;
}

HRESULT CMusicManager::Unload()
{
    if (CAudioEngine* pEngine = GetAudioEngine())
        if (m_pMusic)
            pEngine->DestroySound(m_pMusic);
    m_pMusic = nullptr;
    return RESULT_OK;
}

void CMusicManager::SetVolume(FLOAT fVolume, BYTE bStop)
{
    // A volume of -1 keeps the stored one, so SetVolume(-1, 1) stops a track stored at 0 and
    // starts an idle one stored at 0.5.
    if (fVolume != -1.0f)
        m_fMusicVolume = fVolume;
    if (!GetAudioEngine() || !m_pMusic)
        return;
    m_pMusic->SetVolume(m_fMusicVolume);
    if (m_fMusicVolume == 0.0f)
    {
        // A playing track goes on at the lowest volume unless asked to stop.
        if (m_pMusic->IsPlaying() && bStop)
            m_pMusic->Stop();
    }
    else if (!m_pMusic->IsPlaying())
        m_pMusic->Play();
}
