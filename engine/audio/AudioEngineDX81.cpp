// CAudioEngineDX81: DirectSound device, primary format and 3D listener; the sounds' list.
#include "engine/audio/AudioEngineDX81.h"

#include <new>

#include "engine/audio/AudioSoundDX81.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"

// Opens the DirectSound device, sets the primary buffer's format and a 3D listener, and owns the
// sounds made for it. The constructor publishes m_data through the shared infos, where a sound
// finds the device when it loads a file, so Load has to create the device first. CreateSound puts
// each sound in m_listSounds and DestroySound gives references back. Unload deletes the sounds
// still listed before it releases the listener and the device.
CAudioEngineDX81::CAudioEngineDX81(SSharedInfos* pSharedInfos) : CAudioEngine(pSharedInfos), m_data()
{
    m_data.dwApply = DS3D_IMMEDIATE;
    if (pSharedInfos)
        pSharedInfos->m_pAudioData = &m_data;
}

CAudioEngineDX81::~CAudioEngineDX81()
{
    // In a destructor this runs this class's own Unload, so the remaining sounds go while m_data
    // still exists.
    Unload();
    // Cleared only if it still points here, so a block published later by another engine survives.
    if (m_pSharedInfos && m_pSharedInfos->m_pAudioData == &m_data)
        m_pSharedInfos->m_pAudioData = nullptr;
}

HRESULT CAudioEngineDX81::Load(HWND hWnd)
{
    if (m_data.pDirectSound)
        return RESULT_OK;
    if (FAILED(DirectSoundCreate8(nullptr, &m_data.pDirectSound, nullptr)))
    {
        m_data.pDirectSound = nullptr;
        return RESULT_FAILED;
    }
    if (FAILED(m_data.pDirectSound->SetCooperativeLevel(hWnd, DSSCL_PRIORITY)))
        return RESULT_FAILED;

    // Primary buffer: 44,100 Hz, 16-bit stereo.
    DSBUFFERDESC desc = {};
    // DirectSound wants the size and format of a primary buffer's description left zero; the
    // format is set afterwards with SetFormat.
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* pPrimary = nullptr;
    if (FAILED(m_data.pDirectSound->CreateSoundBuffer(&desc, &pPrimary, nullptr)))
        return RESULT_FAILED;
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 44100;
    wfx.wBitsPerSample = 16;
    // 2 channels of 2 bytes make 4 bytes a frame, and 44,100 frames of 4 bytes make the 176,400
    // bytes a second below.
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = 176400;
    HRESULT hr = pPrimary->SetFormat(&wfx);
    pPrimary->Release();
    if (FAILED(hr))
        return RESULT_FAILED;

    // 3D listener of the primary buffer: no distance attenuation, no Doppler.
    desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_PRIMARYBUFFER;
    if (FAILED(m_data.pDirectSound->CreateSoundBuffer(&desc, &pPrimary, nullptr)))
        return RESULT_FAILED;
    hr = pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_data.pListener));
    // The listener holds its own reference, so the buffer's can go whether or not the query
    // succeeded.
    pPrimary->Release();
    if (FAILED(hr))
    {
        m_data.pListener = nullptr;
        return RESULT_FAILED;
    }
    // DirectSound checks dwSize before it fills the structure. Reading the current values first
    // keeps the listener's position and orientation when only the two factors change.
    m_data.listenerParams.dwSize = sizeof(DS3DLISTENER);
    m_data.pListener->GetAllParameters(&m_data.listenerParams);
    m_data.listenerParams.flRolloffFactor = 0.0f;
    m_data.listenerParams.flDopplerFactor = 0.0f;
    m_data.pListener->SetAllParameters(&m_data.listenerParams, m_data.dwApply);
    return RESULT_OK;
}

HRESULT CAudioEngineDX81::Unload()
{
    bool bLeaks = false;
    // RemoveCurrent is the loop's step, so a node leaves the list after its sound has been
    // deleted.
    for (void* p = m_listSounds.GetFirst(); p; p = m_listSounds.RemoveCurrent())
    {
        CAudioSound* pSound = static_cast<CAudioSound*>(p);
        pSound->Release();
        delete pSound;
        bLeaks = true;
    }
    if (bLeaks && m_pSharedInfos)
        WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# CAudioEngine::m_listSounds detected memory leaks !\n");
    if (m_data.pListener)
    {
        m_data.pListener->Release();
        m_data.pListener = nullptr;
    }
    if (m_data.pDirectSound)
    {
        m_data.pDirectSound->Release();
        m_data.pDirectSound = nullptr;
    }
    return RESULT_OK;
}

CAudioSound* CAudioEngineDX81::CreateSound(DWORD dwCreateFlags, DWORD dwPlayFlags)
{
    CAudioSoundDX81* pSound = new (std::nothrow) CAudioSoundDX81(m_pSharedInfos, dwCreateFlags, dwPlayFlags);
    if (!pSound)
        return nullptr;
    // The sound joins the list only after Init succeeds; if either step fails it is deleted here
    // and the caller gets null.
    if (pSound->Init() < 0 || m_listSounds.AddLast(pSound, (dwCreateFlags & AUDIO_SOUND_SHAREABLE) ? 1 : 0) < 0)
    {
        pSound->Release();
        delete pSound;
        return nullptr;
    }
    return pSound;
}

HRESULT CAudioEngineDX81::DestroySound(CAudioSound* pSound)
{
    if (!pSound)
        return RESULT_FAILED;
    // Only the last reference destroys the sound; a sound not in the list is left alone.
    if (m_listSounds.Release(pSound, 0) < 0)
        return RESULT_OK;
    HRESULT hr = pSound->Release();
    delete pSound;
    return hr;
}

CBaseObject* CreateAudioDX81(SSharedInfos* pSharedInfos)
{
    return new (std::nothrow) CAudioEngineDX81(pSharedInfos);
}
