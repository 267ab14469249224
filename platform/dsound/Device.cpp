// DirectSoundCreate8 and the DirectSound object on an OpenAL Soft device.
#include <cmath>
#include <new>

#include "platform/dsound/DSoundImpl.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Threads.h"

const GUID IID_IDirectSound8 = {0x6b1e0001, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID IID_IDirectSoundBuffer = {0x6b1e0002, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID IID_IDirectSoundBuffer8 = {0x6b1e0003, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID IID_IDirectSound3DListener = {0x6b1e0004, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID IID_IDirectSound3DBuffer = {0x6b1e0005, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_NO_VIRTUALIZATION = {0x6b1e0101, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID DS3DALG_HRTF_FULL = {0x6b1e0102, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID DS3DALG_HRTF_LIGHT = {0x6b1e0103, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};
const GUID DSDEVID_DefaultPlayback = {0x6b1e0201, 0x5a11, 0x4d50, {0x80, 0x01, 0x62, 0x72, 0x61, 0x6e, 0x6e, 0x6f}};

SDSoundContext::~SDSoundContext()
{
    if (alcGetCurrentContext() == pContext)
        alcMakeContextCurrent(nullptr);
    if (pContext)
        alcDestroyContext(pContext);
    if (pDevice)
        alcCloseDevice(pDevice);
}

void SDSoundContext::MakeCurrent() const
{
    if (alcGetCurrentContext() != pContext)
        alcMakeContextCurrent(pContext);
}

namespace
{
// The loopback device's mix: what a common output takes.
constexpr ALCint kLoopbackRate = 44100;
// At most this much of the time passed is mixed at once; a longer wait (a box, a long load) is skipped, as a
// device that fell behind skips.
constexpr DWORD kMostMixedMs = 1000;

// A device whose mix the program makes itself, on its own thread; null when OpenAL offers none.
ALCdevice* OpenLoopbackDevice(LPALCRENDERSAMPLESSOFT* ppfRender)
{
    auto pfOpen =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    *ppfRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return pfOpen && *ppfRender ? pfOpen(nullptr) : nullptr;
}
} // namespace

void SDSoundContext::MixElapsed()
{
    if (!pfRenderSamples)
        return;
    const DWORD dwNow = GetTickCount();
    DWORD dwMs = dwNow - dwMixedTick;
    if (dwMs == 0)
        return;
    dwMixedTick = dwNow;
    if (dwMs > kMostMixedMs)
        dwMs = kMostMixedMs;
    static short s_asFrames[2 * 4096];
    for (ALCsizei nLeft = static_cast<ALCsizei>(dwMs * kLoopbackRate / 1000); nLeft > 0;)
    {
        const ALCsizei n = nLeft < 4096 ? nLeft : 4096;
        pfRenderSamples(pDevice, s_asFrames, n);
        nLeft -= n;
    }
}

// DirectSound's frame is left-handed (z forward), OpenAL's right-handed (z backward): z changes sign.
void SDSoundContext::ApplyListener() const
{
    MakeCurrent();
    const DS3DLISTENER& l = listener;
    alListener3f(AL_POSITION, l.vPosition.x, l.vPosition.y, -l.vPosition.z);
    alListener3f(AL_VELOCITY, l.vVelocity.x, l.vVelocity.y, -l.vVelocity.z);
    ALfloat orientation[6] = {l.vOrientFront.x, l.vOrientFront.y, -l.vOrientFront.z,
                              l.vOrientTop.x,   l.vOrientTop.y,   -l.vOrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.flDopplerFactor);
    // The distance factor is metres per unit; the speed of sound is given in units per second.
    alSpeedOfSound(343.3f / l.flDistanceFactor);
}

float MillibelsToGain(LONG lMillibels)
{
    if (lMillibels <= DSBVOLUME_MIN)
        return 0.0f;
    if (lMillibels >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, lMillibels / 2000.0));
}

bool IsPlayableFormat(const WAVEFORMATEX* pwfx)
{
    if (!pwfx || pwfx->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (pwfx->nChannels != 1 && pwfx->nChannels != 2)
        return false;
    if (pwfx->wBitsPerSample != 8 && pwfx->wBitsPerSample != 16)
        return false;
    if (pwfx->nBlockAlign != pwfx->nChannels * pwfx->wBitsPerSample / 8)
        return false;
    return pwfx->nSamplesPerSec >= DSBFREQUENCY_MIN && pwfx->nSamplesPerSec <= DSBFREQUENCY_MAX;
}

namespace
{
class CDSoundDevice final : public IDirectSound8
{
public:
    explicit CDSoundDevice(PDSoundContext ctx) : m_ctx(std::move(ctx)) {}
    virtual ~CDSoundDevice() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        if (IsEqualIID(riid, IID_IDirectSound8))
        {
            AddRef();
            *ppv = static_cast<IDirectSound8*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pDesc, IDirectSoundBuffer** ppBuffer, IUnknown* pUnkOuter) override
    {
        if (pUnkOuter)
            return DSERR_NOAGGREGATION;
        if (!pDesc || !ppBuffer || pDesc->dwSize != sizeof(DSBUFFERDESC))
            return DSERR_INVALIDPARAM;
        *ppBuffer = nullptr;
        if (m_ctx->dwLevel == 0)
            return DSERR_PRIOLEVELNEEDED;
        if (pDesc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        {
            if (pDesc->dwBufferBytes != 0 || pDesc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            return CreatePrimaryBuffer(m_ctx, pDesc->dwFlags, ppBuffer);
        }
        return CreateSecondaryBuffer(m_ctx, pDesc, ppBuffer);
    }

    HRESULT SetCooperativeLevel(HWND, DWORD dwLevel) override
    {
        if (dwLevel < DSSCL_NORMAL || dwLevel > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        m_ctx->dwLevel = dwLevel;
        return DS_OK;
    }

private:
    PDSoundContext m_ctx;
    ULONG m_nRef = 1;
};
} // namespace

HRESULT DirectSoundCreate8(const GUID* pcGuidDevice, IDirectSound8** ppDS8, IUnknown* pUnkOuter)
{
    if (!ppDS8)
        return DSERR_INVALIDPARAM;
    *ppDS8 = nullptr;
    if (pUnkOuter)
        return DSERR_NOAGGREGATION;
    if (pcGuidDevice && !IsEqualGUID(*pcGuidDevice, DSDEVID_DefaultPlayback) &&
        !IsEqualGUID(*pcGuidDevice, DS3DALG_DEFAULT))
        return DSERR_NODRIVER;

    PDSoundContext ctx(new (std::nothrow) SDSoundContext);
    if (!ctx)
        return DSERR_OUTOFMEMORY;
    ctx->pDevice = alcOpenDevice(nullptr);
    if (!ctx->pDevice)
    {
        LayerNoteStartFailure(LAYER_START_SOUND, "no sound device could be opened");
        return DSERR_NODRIVER;
    }
    // HRTF is asked of the device; only 3D buffers go through it, the others feed the output channels directly.
    ALCint attrs[16];
    int n = 0;
    attrs[n++] = ALC_MONO_SOURCES;
    attrs[n++] = 512;
    attrs[n++] = ALC_STEREO_SOURCES;
    attrs[n++] = 512;
    if (alcIsExtensionPresent(ctx->pDevice, "ALC_SOFT_HRTF"))
    {
        attrs[n++] = ALC_HRTF_SOFT;
        attrs[n++] = ALC_TRUE;
    }
    attrs[n] = 0;
    ctx->pContext = alcCreateContext(ctx->pDevice, attrs);
    // The device mixes on a thread of its own; where the system refuses one, the program mixes on its own thread.
    if (!ctx->pContext && !LayerCanStartThread())
    {
        alcCloseDevice(ctx->pDevice);
        ctx->pDevice = OpenLoopbackDevice(&ctx->pfRenderSamples);
        if (!ctx->pDevice)
            return DSERR_NODRIVER;
        attrs[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attrs[n++] = ALC_STEREO_SOFT;
        attrs[n++] = ALC_FORMAT_TYPE_SOFT;
        attrs[n++] = ALC_SHORT_SOFT;
        attrs[n++] = ALC_FREQUENCY;
        attrs[n++] = kLoopbackRate;
        attrs[n] = 0;
        ctx->pContext = alcCreateContext(ctx->pDevice, attrs);
        ctx->dwMixedTick = GetTickCount();
        if (ctx->pContext)
            LayerNoteThreadRefused("the sound device (OpenAL)",
                                   "the sound is mixed on the program's thread and not heard");
    }
    if (!ctx->pContext)
    {
        LayerNoteStartFailure(LAYER_START_SOUND, "the sound device did not start");
        return DSERR_NODRIVER;
    }
    ctx->MakeCurrent();
    if (!alIsExtensionPresent("AL_SOFT_direct_channels"))
        return DSERR_NODRIVER;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    WAVEFORMATEX& f = ctx->primaryFormat;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = 8;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 44100;
    f.cbSize = 0;
    DS3DLISTENER& l = ctx->listener;
    l.dwSize = sizeof(DS3DLISTENER);
    l.vPosition = {0, 0, 0};
    l.vVelocity = {0, 0, 0};
    l.vOrientFront = {0, 0, 1};
    l.vOrientTop = {0, 1, 0};
    l.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    l.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    l.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    ctx->listenerDeferred = l;
    ctx->ApplyListener();

    CDSoundDevice* pDevice = new (std::nothrow) CDSoundDevice(ctx);
    if (!pDevice)
        return DSERR_OUTOFMEMORY;
    *ppDS8 = pDevice;
    return DS_OK;
}
