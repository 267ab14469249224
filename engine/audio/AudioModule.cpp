// Registration of the DirectSound 8.1 audio engine with the module registry.
#include "engine/audio/AudioEngineDX81.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/World.h"

HRESULT RegisterAudioDX81(CWorld* pWorld)
{
    return RegisterModuleWithDesc(pWorld->m_pSharedInfos, MODULE_AUDIO, MODULE_ID_AUDIO_DX81, CreateAudioDX81);
}
