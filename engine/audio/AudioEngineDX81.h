// CAudioEngineDX81: the audio module over DirectSound 8.
#pragma once

#include "engine/audio/AudioEngine.h"
#include "platform/dsound/DSound.h"

// Private block of the back end, published as m_pAudioData of the shared-infos block.
struct SAudioDataDX81
{
    IDirectSound8* pDirectSound;
    DWORD dwApply; // how 3D changes apply: DS3D_IMMEDIATE
    IDirectSound3DListener* pListener;
    DS3DLISTENER listenerParams;
};

class CAudioEngineDX81 : public CAudioEngine
{
public:
    explicit CAudioEngineDX81(SSharedInfos* pSharedInfos);
    ~CAudioEngineDX81() override;

    HRESULT Load(HWND hWnd) override;
    HRESULT Unload() override;
    CAudioSound* CreateSound(DWORD dwCreateFlags, DWORD dwPlayFlags) override;
    HRESULT DestroySound(CAudioSound* pSound) override;

    SAudioDataDX81 m_data;
};

// Factory of the module registry: a new CAudioEngineDX81 over the block, or null when memory is exhausted.
CBaseObject* CreateAudioDX81(SSharedInfos* pSharedInfos);
