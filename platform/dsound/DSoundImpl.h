// Objects behind the DirectSound interfaces of the layer, shared by its files.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <memory>
#include <vector>

#include "platform/dsound/DSound.h"

class CDSoundBuffer;

// One opened OpenAL device and context: what a DirectSound object and all its buffers share.
struct SDSoundContext
{
    ALCdevice* pDevice = nullptr;
    ALCcontext* pContext = nullptr;
    DWORD dwLevel = 0;          // cooperative level
    WAVEFORMATEX primaryFormat; // format of the primary buffer
    DS3DLISTENER listener;      // listener parameters in force
    DS3DLISTENER listenerDeferred;
    bool bListenerDeferred = false;
    std::vector<CDSoundBuffer*> buffers3D; // live 3D buffers, which follow the listener's roll-off factor
    // Where OpenAL could not start its mixing thread: a loopback device, mixed on the program's thread as the
    // clock runs (MixElapsed) and heard nowhere, so that sounds play, loop and end as on a device.
    LPALCRENDERSAMPLESSOFT pfRenderSamples = nullptr;
    DWORD dwMixedTick = 0;

    ~SDSoundContext();
    void MakeCurrent() const;
    void ApplyListener() const;
    // A loopback device: mixes the time passed since the last call (nothing on a device that mixes itself).
    void MixElapsed();
};

typedef std::shared_ptr<SDSoundContext> PDSoundContext;

// Attenuation in hundredths of a decibel (0 to -10,000) as a linear gain; -10,000 is silence.
float MillibelsToGain(LONG lMillibels);

// Checks a PCM format a buffer can hold: 1 or 2 channels of 8 or 16 bits.
bool IsPlayableFormat(const WAVEFORMATEX* pwfx);

HRESULT CreatePrimaryBuffer(const PDSoundContext& ctx, DWORD dwFlags, IDirectSoundBuffer** ppBuffer);
HRESULT CreateSecondaryBuffer(const PDSoundContext& ctx, const DSBUFFERDESC* pDesc, IDirectSoundBuffer** ppBuffer);

// Re-applies the 3D parameters of every 3D buffer (after a listener change or a commit).
void Apply3DBuffers(const SDSoundContext& ctx, bool bCommitDeferred);
