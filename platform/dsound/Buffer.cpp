// Secondary buffers: the samples in memory, played by OpenAL sources; their 3D interface.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dsound/DSoundImpl.h"
#include "platform/win32/Process.h"
#include "platform/win32/Seams.h"

namespace
{
// Restore failures the next buffer made starts lost with, or -1 (test seam).
int64_t s_iNextBufferLoss = -1;
} // namespace

// A buffer without 3D control plays through two sources fed straight to the output channels (no HRTF): one with
// the left samples, one with the right, so that pan attenuates only the far channel. A 3D buffer is one mono
// source placed by OpenAL.
class CDSoundBuffer final : public IDirectSoundBuffer8, public IDirectSound3DBuffer
{
public:
    // The format is copied, so the caller's structure need not outlive the call. No OpenAL object
    // exists before Init; m_nSources stays 0 until then, and the destructor depends on that.
    CDSoundBuffer(PDSoundContext ctx, DWORD dwFlags, const WAVEFORMATEX& format)
        : m_ctx(std::move(ctx)), m_dwFlags(dwFlags), m_format(format), m_dwFrequency(format.nSamplesPerSec)
    {
        m_format.cbSize = 0;
        m_3d.dwSize = sizeof(DS3DBUFFER);
        m_3d.vPosition = {0, 0, 0};
        m_3d.vVelocity = {0, 0, 0};
        m_3d.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
        m_3d.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
        m_3d.vConeOrientation = {0, 0, 1};
        m_3d.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
        m_3d.flMinDistance = DS3D_DEFAULTMINDISTANCE;
        m_3d.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
        m_3d.dwMode = DS3DMODE_NORMAL;
        m_3dDeferred = m_3d;
    }

    // Stops the sources before taking their buffers off, since OpenAL refuses to change the buffer
    // of a playing source or to delete a buffer still attached to one. With m_nSources at 0, after
    // an early failure of Init, there is nothing to free.
    virtual ~CDSoundBuffer()
    {
        LayerNoteReleased(this);
        m_ctx->MakeCurrent();
        if (m_nSources)
        {
            alSourceStopv(m_nSources, m_aSources);
            for (int i = 0; i < m_nSources; ++i)
                alSourcei(m_aSources[i], AL_BUFFER, 0);
            alDeleteSources(m_nSources, m_aSources);
            alDeleteBuffers(m_nSources, m_aBuffers);
        }
        // The context holds plain pointers to the 3D buffers, so one left behind would be used by
        // Apply3DBuffers after its object is gone. For a buffer that was not listed the erase does
        // nothing.
        auto& list = m_ctx->buffers3D;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    bool Is3D() const { return (m_dwFlags & DSBCAPS_CTRL3D) != 0; }

    // Makes the sources and buffers and gives them the samples; false when OpenAL cannot.
    bool Init(DWORD dwBytes)
    {
        // Silence depends on the sample size: 8-bit samples are unsigned with 0x80 in the middle,
        // 16-bit samples are signed with 0 in the middle.
        if (!m_data.resize_nothrow(dwBytes, m_format.wBitsPerSample == 8 ? 0x80 : 0))
            return false;
        m_ctx->MakeCurrent();
        alGetError();
        int n = Is3D() ? 1 : 2;
        alGenSources(n, m_aSources);
        if (alGetError() != AL_NO_ERROR)
            return false;
        alGenBuffers(n, m_aBuffers);
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteSources(n, m_aSources);
            return false;
        }
        // From here the destructor does the cleanup, and the loops in ApplyPitch and Upload, which
        // run to m_nSources, have sources to work on.
        m_nSources = n;
        for (int i = 0; i < n; ++i)
        {
            ALuint s = m_aSources[i];
            if (!Is3D())
            {
                alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
                alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
                alSource3f(s, AL_POSITION, 0, 0, 0);
                alSourcef(s, AL_ROLLOFF_FACTOR, 0);
            }
        }
        if (Is3D())
        {
            m_ctx->buffers3D.push_back(this);
            Apply3D();
        }
        ApplyGains();
        ApplyPitch();
        return Upload() && alGetError() == AL_NO_ERROR;
    }

    // Applies the 3D parameters in force (or the deferred ones first, on a commit).
    void Apply3D(bool bCommitDeferred = false)
    {
        if (bCommitDeferred && m_b3DDeferred)
        {
            m_3d = m_3dDeferred;
            m_b3DDeferred = false;
        }
        m_ctx->MakeCurrent();
        ALuint s = m_aSources[0];
        const DS3DBUFFER& p = m_3d;
        bool bRelative = p.dwMode != DS3DMODE_NORMAL;
        alSourcei(s, AL_SOURCE_RELATIVE, bRelative ? AL_TRUE : AL_FALSE);
        if (p.dwMode == DS3DMODE_DISABLE)
        {
            alSource3f(s, AL_POSITION, 0, 0, 0);
            alSource3f(s, AL_VELOCITY, 0, 0, 0);
        }
        else
        {
            // DirectSound has z pointing forward, OpenAL has it pointing backward, so z changes
            // sign: a source at (0, 0, 5), five units ahead, goes to OpenAL as (0, 0, -5).
            // Velocity and cone direction need the same flip.
            alSource3f(s, AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
            alSource3f(s, AL_VELOCITY, p.vVelocity.x, p.vVelocity.y, -p.vVelocity.z);
        }
        alSourcef(s, AL_REFERENCE_DISTANCE, p.flMinDistance);
        alSourcef(s, AL_MAX_DISTANCE, p.flMaxDistance);
        // DirectSound keeps one rolloff factor on the listener, OpenAL one on each source, so a
        // new listener value takes effect here when Apply3D runs again.
        alSourcef(s, AL_ROLLOFF_FACTOR, p.dwMode == DS3DMODE_DISABLE ? 0.0f : m_ctx->listener.flRolloffFactor);
        alSourcef(s, AL_CONE_INNER_ANGLE, static_cast<ALfloat>(p.dwInsideConeAngle));
        alSourcef(s, AL_CONE_OUTER_ANGLE, static_cast<ALfloat>(p.dwOutsideConeAngle));
        alSourcef(s, AL_CONE_OUTER_GAIN, MillibelsToGain(p.lConeOutsideVolume));
        alSource3f(s, AL_DIRECTION, p.vConeOrientation.x, p.vConeOrientation.y, -p.vConeOrientation.z);
    }

    // Stops first, while the sources can still be asked for their position, so m_dwFrame keeps the
    // place. The samples are not touched; the buffer merely refuses Lock and Play until Restore
    // succeeds.
    void SimulateLoss(DWORD dwFailedRestores)
    {
        Stop();
        m_bLost = true;
        m_dwRestoreFailures = dwFailedRestores;
    }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        // The 3D interface is given out just for buffers made with DSBCAPS_CTRL3D, so its setters
        // can count on m_aSources[0] being a source placed in space. The casts matter because the
        // two bases lie at different addresses within the object.
        if (IsEqualIID(riid, IID_IDirectSoundBuffer) || IsEqualIID(riid, IID_IDirectSoundBuffer8))
            *ppv = static_cast<IDirectSoundBuffer8*>(this);
        else if (IsEqualIID(riid, IID_IDirectSound3DBuffer) && Is3D())
            *ppv = static_cast<IDirectSound3DBuffer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0)
            delete this;
        return n;
    }

    // IDirectSoundBuffer
    HRESULT GetCurrentPosition(DWORD* pdwPlay, DWORD* pdwWrite) override
    {
        // PlayFrame also brings m_bPlaying up to date, so it has to run before the flag is read
        // below.
        DWORD dwPlay = PlayFrame() * m_format.nBlockAlign;
        if (pdwPlay)
            *pdwPlay = dwPlay;
        // At 44100 Hz with 4-byte frames the lead is 441 frames, or 1764 bytes, and it wraps at
        // the end of the buffer.
        if (pdwWrite)
        {
            // While playing, the write cursor runs about 10 ms ahead of the play cursor.
            DWORD dwAhead = m_bPlaying ? (m_format.nSamplesPerSec / 100) * m_format.nBlockAlign : 0;
            *pdwWrite = (dwPlay + dwAhead) % Size();
        }
        return DS_OK;
    }

    // A null pwfx asks for the size needed. Otherwise a short dwSizeAllocated gets a cut copy and
    // still DS_OK, with the bytes copied in pdwSizeWritten.
    HRESULT GetFormat(WAVEFORMATEX* pwfx, DWORD dwSizeAllocated, DWORD* pdwSizeWritten) override
    {
        if (!pwfx)
        {
            if (!pdwSizeWritten)
                return DSERR_INVALIDPARAM;
            *pdwSizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        DWORD n = std::min<DWORD>(dwSizeAllocated, sizeof(WAVEFORMATEX));
        memcpy(pwfx, &m_format, n);
        if (pdwSizeWritten)
            *pdwSizeWritten = n;
        return DS_OK;
    }

    HRESULT GetVolume(LONG* plVolume) override
    {
        if (!plVolume)
            return DSERR_INVALIDPARAM;
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        *plVolume = m_lVolume;
        return DS_OK;
    }

    HRESULT GetPan(LONG* plPan) override
    {
        if (!plPan)
            return DSERR_INVALIDPARAM;
        if (!(m_dwFlags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        *plPan = m_lPan;
        return DS_OK;
    }

    HRESULT GetFrequency(DWORD* pdwFrequency) override
    {
        if (!pdwFrequency)
            return DSERR_INVALIDPARAM;
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        *pdwFrequency = m_dwFrequency;
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* pdwStatus) override
    {
        if (!pdwStatus)
            return DSERR_INVALIDPARAM;
        *pdwStatus = 0;
        if (m_bLost)
            *pdwStatus |= DSBSTATUS_BUFFERLOST;
        else if (IsPlaying())
            *pdwStatus |= DSBSTATUS_PLAYING | (m_bLooping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    // Gives direct pointers into m_data; what is written there is not heard until Unlock uploads
    // it. A range past the end wraps to the start as a second piece: size 1000, offset 800 and 300
    // bytes give 200 bytes at 800 and 100 bytes at 0. One lock can be open at a time.
    HRESULT Lock(DWORD dwOffset, DWORD dwBytes, void** ppv1, DWORD* pdw1, void** ppv2, DWORD* pdw2,
                 DWORD dwFlags) override
    {
        if (!ppv1 || !pdw1)
            return DSERR_INVALIDPARAM;
        if (m_bLost)
            return DSERR_BUFFERLOST;
        if (m_bLocked)
            return DSERR_INVALIDCALL;
        DWORD dwSize = Size();
        if (dwFlags & DSBLOCK_FROMWRITECURSOR)
            GetCurrentPosition(nullptr, &dwOffset);
        if (dwFlags & DSBLOCK_ENTIREBUFFER)
            dwBytes = dwSize;
        if (dwOffset >= dwSize || dwBytes == 0 || dwBytes > dwSize)
            return DSERR_INVALIDPARAM;
        DWORD dwFirst = std::min(dwBytes, dwSize - dwOffset);
        *ppv1 = m_data.p + dwOffset;
        *pdw1 = dwFirst;
        if (ppv2)
            *ppv2 = dwFirst < dwBytes ? m_data.p : nullptr;
        if (pdw2)
            *pdw2 = ppv2 && dwFirst < dwBytes ? dwBytes - dwFirst : 0;
        m_bLocked = true;
        return DS_OK;
    }

    // Starts from m_dwFrame: the place where Stop left it, the one set by SetCurrentPosition, or 0
    // after the sound ran to its end. The first two parameters are ignored.
    HRESULT Play(DWORD, DWORD, DWORD dwFlags) override
    {
        if (m_bLost)
            return DSERR_BUFFERLOST;
        m_ctx->MakeCurrent();
        m_bLooping = (dwFlags & DSBPLAY_LOOPING) != 0;
        for (int i = 0; i < m_nSources; ++i)
            alSourcei(m_aSources[i], AL_LOOPING, m_bLooping ? AL_TRUE : AL_FALSE);
        // On a playing buffer only the looping changes.
        if (IsPlaying())
            return DS_OK;
        StartAt(m_dwFrame);
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD dwNewPosition) override
    {
        if (dwNewPosition >= Size())
            return DSERR_INVALIDPARAM;
        // Rounds down to a whole frame: with 4-byte frames, byte 10 becomes frame 2, which starts
        // at byte 8.
        DWORD dwFrame = dwNewPosition / m_format.nBlockAlign;
        if (IsPlaying())
        {
            // Both sources restart together so that the channels stay in step.
            m_ctx->MakeCurrent();
            alSourceStopv(m_nSources, m_aSources);
            StartAt(dwFrame);
        }
        else
            m_dwFrame = dwFrame;
        return DS_OK;
    }

    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }

    HRESULT SetVolume(LONG lVolume) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        m_lVolume = lVolume;
        ApplyGains();
        return DS_OK;
    }

    HRESULT SetPan(LONG lPan) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        m_lPan = lPan;
        ApplyGains();
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD dwFrequency) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        // Replaced before the range check, since DSBFREQUENCY_ORIGINAL is 0 and would fail the
        // minimum of 100.
        if (dwFrequency == DSBFREQUENCY_ORIGINAL)
            dwFrequency = m_format.nSamplesPerSec;
        if (dwFrequency < DSBFREQUENCY_MIN || dwFrequency > DSBFREQUENCY_MAX)
            return DSERR_INVALIDPARAM;
        m_dwFrequency = dwFrequency;
        ApplyPitch();
        return DS_OK;
    }

    HRESULT Stop() override
    {
        if (IsPlaying())
        {
            // Read before the stop, because OpenAL reports offset 0 for a stopped source.
            m_dwFrame = PlayFrame();
            m_ctx->MakeCurrent();
            alSourceStopv(m_nSources, m_aSources);
        }
        // Cleared here so that IsPlaying does not later take this stop for the natural end and
        // reset m_dwFrame to 0.
        m_bPlaying = false;
        return DS_OK;
    }

    // Checks that a lock is open and that pv1 lies within the samples. The byte counts and the
    // second pointer are ignored, because Upload converts the whole buffer anyway.
    HRESULT Unlock(void* pv1, DWORD, void*, DWORD) override
    {
        if (!m_bLocked || pv1 < static_cast<void*>(m_data.p) || pv1 >= static_cast<void*>(m_data.p + Size()))
            return DSERR_INVALIDPARAM;
        m_bLocked = false;
        return Upload() ? DS_OK : DSERR_OUTOFMEMORY;
    }

    // Leaves the buffer stopped with its old samples and position; the caller has to call Play
    // again. With two failures pending, the first two calls return DSERR_BUFFERLOST and the third
    // succeeds.
    HRESULT Restore() override
    {
        if (!m_bLost)
            return DS_OK;
        if (m_dwRestoreFailures > 0)
        {
            --m_dwRestoreFailures;
            return DSERR_BUFFERLOST;
        }
        m_bLost = false;
        return DS_OK;
    }

    // IDirectSound3DBuffer
    HRESULT GetAllParameters(DS3DBUFFER* p) override
    {
        if (!p || p->dwSize != sizeof(DS3DBUFFER))
            return DSERR_INVALIDPARAM;
        *p = m_3d;
        return DS_OK;
    }

    HRESULT SetAllParameters(const DS3DBUFFER* p, DWORD dwApply) override
    {
        if (!p || p->dwSize != sizeof(DS3DBUFFER) || p->dwMode > DS3DMODE_DISABLE || p->flMinDistance <= 0 ||
            p->flMaxDistance <= 0 || p->lConeOutsideVolume < DSBVOLUME_MIN || p->lConeOutsideVolume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d = *p; });
    }

    HRESULT GetMode(DWORD* pdwMode) override
    {
        if (!pdwMode)
            return DSERR_INVALIDPARAM;
        *pdwMode = m_3d.dwMode;
        return DS_OK;
    }

    HRESULT SetMode(DWORD dwMode, DWORD dwApply) override
    {
        if (dwMode > DS3DMODE_DISABLE)
            return DSERR_INVALIDPARAM;
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d.dwMode = dwMode; });
    }

    HRESULT SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) override
    {
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d.vPosition = {x, y, z}; });
    }

    HRESULT SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) override
    {
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d.vVelocity = {x, y, z}; });
    }

    HRESULT SetMinDistance(FLOAT f, DWORD dwApply) override
    {
        // Written as a negation so that NaN, which compares false with 0, is refused too.
        if (!(f > 0))
            return DSERR_INVALIDPARAM;
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d.flMinDistance = f; });
    }

    HRESULT SetMaxDistance(FLOAT f, DWORD dwApply) override
    {
        if (!(f > 0))
            return DSERR_INVALIDPARAM;
        return Set3D(dwApply, [&](DS3DBUFFER& d) { d.flMaxDistance = f; });
    }

private:
    // The samples, allocated without throwing.
    struct SData
    {
        BYTE* p = nullptr;
        DWORD n = 0;
        ~SData() { delete[] p; }
        bool resize_nothrow(DWORD dwBytes, BYTE fill)
        {
            p = new (std::nothrow) BYTE[dwBytes];
            if (!p)
                return false;
            n = dwBytes;
            memset(p, fill, dwBytes);
            return true;
        }
    };

    DWORD Size() const { return m_data.n; }
    // Rounds down, so trailing bytes that do not make a whole frame are not played: 10 bytes with
    // 4-byte frames are 2 frames.
    DWORD FrameCount() const { return m_data.n / m_format.nBlockAlign; }

    // Runs one change on the right copy of the parameters. A deferred change goes to m_3dDeferred
    // and waits for Apply3D with bCommitDeferred; an immediate one goes to m_3d and on to OpenAL
    // at once. Other values of dwApply are refused with nothing changed.
    template <typename F> HRESULT Set3D(DWORD dwApply, F change)
    {
        if (dwApply == DS3D_DEFERRED)
        {
            // The first deferred change starts from the values in force; later ones build on the
            // pending copy, so a deferred position followed by a deferred velocity keeps both.
            if (!m_b3DDeferred)
                m_3dDeferred = m_3d;
            change(m_3dDeferred);
            m_b3DDeferred = true;
            return DS_OK;
        }
        if (dwApply != DS3D_IMMEDIATE)
            return DSERR_INVALIDPARAM;
        change(m_3d);
        // A commit overwrites m_3d with the pending copy. Without this step, a deferred position
        // followed by an immediate mode change would lose the new mode at the commit.
        if (m_b3DDeferred)
            change(m_3dDeferred);
        Apply3D();
        return DS_OK;
    }

    // True while the sources play; a buffer that reached its end stops and goes back to the start.
    bool IsPlaying()
    {
        if (!m_bPlaying)
            return false;
        m_ctx->MixElapsed();
        m_ctx->MakeCurrent();
        ALint state = AL_STOPPED;
        // The first source speaks for both, since they are started and stopped together.
        alGetSourcei(m_aSources[0], AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return true;
        m_bPlaying = false;
        m_dwFrame = 0;
        return false;
    }

    // The position in frames: from OpenAL while playing, from m_dwFrame otherwise. A sound that
    // has just ended is noticed by IsPlaying and gives 0.
    DWORD PlayFrame()
    {
        if (!IsPlaying())
            return m_dwFrame;
        ALint offset = 0;
        alGetSourcei(m_aSources[0], AL_SAMPLE_OFFSET, &offset);
        DWORD dwFrames = FrameCount();
        return dwFrames ? static_cast<DWORD>(offset) % dwFrames : 0;
    }

    // Expects the context to be current and the sources not playing; an offset set on such a
    // source is applied by OpenAL when play begins.
    void StartAt(DWORD dwFrame)
    {
        // Byte 9 of a 10-byte buffer with 4-byte frames gives frame 2, but the whole frames are 0
        // and 1, so play begins at 0.
        if (dwFrame >= FrameCount())
            dwFrame = 0;
        for (int i = 0; i < m_nSources; ++i)
            alSourcei(m_aSources[i], AL_SAMPLE_OFFSET, static_cast<ALint>(dwFrame));
        alSourcePlayv(m_nSources, m_aSources);
        m_bPlaying = true;
    }

    void ApplyGains()
    {
        m_ctx->MakeCurrent();
        // Volume and pan are in hundredths of a decibel. A pan of 1000 gives the left source
        // -1000, that is 10 dB less, and leaves the right one alone; the volume then scales both.
        float fGain = MillibelsToGain(m_lVolume);
        if (Is3D())
        {
            alSourcef(m_aSources[0], AL_GAIN, fGain);
            return;
        }
        // A pan to one side attenuates the other side only.
        float fLeft = m_lPan > 0 ? MillibelsToGain(-m_lPan) : 1.0f;
        float fRight = m_lPan < 0 ? MillibelsToGain(m_lPan) : 1.0f;
        alSourcef(m_aSources[0], AL_GAIN, fGain * fLeft);
        alSourcef(m_aSources[1], AL_GAIN, fGain * fRight);
    }

    void ApplyPitch()
    {
        m_ctx->MakeCurrent();
        // The samples are uploaded at their own rate, so the frequency is set as a ratio: 22050 Hz
        // samples played at 44100 get pitch 2.
        float fPitch = static_cast<float>(m_dwFrequency) / static_cast<float>(m_format.nSamplesPerSec);
        for (int i = 0; i < m_nSources; ++i)
            alSourcef(m_aSources[i], AL_PITCH, fPitch);
    }

    // Sample i of channel c as a signed 16-bit value.
    int16_t Sample(DWORD dwFrame, int c) const
    {
        const BYTE* p = m_data.p + dwFrame * m_format.nBlockAlign;
        if (m_format.nChannels == 1)
            c = 0;
        // Moves the unsigned range to a signed one: 0x80 becomes 0, 0 becomes -32768 and 255
        // becomes 32512.
        if (m_format.wBitsPerSample == 8)
            return static_cast<int16_t>((static_cast<int>(p[c]) - 128) * 256);
        // Takes the low byte first, whatever the machine's byte order or the alignment of p: bytes
        // 0x34, 0x12 give 0x1234.
        return static_cast<int16_t>(p[2 * c] | (p[2 * c + 1] << 8));
    }

    // Hands the samples to OpenAL; the sources keep their state and position.
    bool Upload()
    {
        m_ctx->MakeCurrent();
        bool bWasPlaying = IsPlaying();
        // Taken before the stop and the detaching below, which would lose the position.
        DWORD dwFrame = PlayFrame();
        if (bWasPlaying)
            alSourceStopv(m_nSources, m_aSources);
        // At least one frame, so that a buffer too short for one hands OpenAL a silent frame
        // instead of nothing.
        DWORD dwFrames = std::max<DWORD>(FrameCount(), 1);
        int nOutChannels = Is3D() ? 1 : 2;
        std::vector<int16_t> pcm;
        try
        {
            pcm.assign(static_cast<size_t>(dwFrames) * nOutChannels, 0);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        alGetError();
        for (int i = 0; i < m_nSources; ++i)
        {
            // OpenAL does not allow alBufferData on a buffer still attached to a source, so it is
            // taken off first and attached again afterwards.
            alSourcei(m_aSources[i], AL_BUFFER, 0);
            for (DWORD f = 0; f < FrameCount(); ++f)
            {
                if (Is3D())
                    pcm[f] = Sample(f, 0);
                else
                {
                    // pcm is reused for the second source, so both slots of a frame are written:
                    // one with the source's own channel, the other with silence.
                    pcm[2 * f] = i == 0 ? Sample(f, 0) : 0;
                    pcm[2 * f + 1] = i == 1 ? Sample(f, 1) : 0;
                }
            }
            alBufferData(m_aBuffers[i], Is3D() ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                         static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                         static_cast<ALsizei>(m_format.nSamplesPerSec));
            alSourcei(m_aSources[i], AL_BUFFER, static_cast<ALint>(m_aBuffers[i]));
        }
        if (alGetError() != AL_NO_ERROR)
            return false;
        SLayerHeld held{LAYER_HELD_SOUND};
        // The samples kept here plus the converted copy of each source: 1000 frames of 16-bit
        // stereo take 4000 bytes here and 4000 for each of two sources, 12000 together.
        held.iBytes = int64_t(Size()) + int64_t(pcm.size() * sizeof(int16_t)) * m_nSources;
        held.iSampleBytes = Size();
        held.iChannels = m_format.nChannels, held.iBits = m_format.wBitsPerSample;
        held.iRate = int(m_format.nSamplesPerSec);
        LayerNoteHeld(this, held);
        if (bWasPlaying)
            StartAt(dwFrame);
        else
            m_dwFrame = dwFrame;
        return true;
    }

    PDSoundContext m_ctx;
    ULONG m_nRef = 1;
    DWORD m_dwFlags;
    WAVEFORMATEX m_format;
    SData m_data;
    ALuint m_aSources[2] = {};
    ALuint m_aBuffers[2] = {};
    int m_nSources = 0;
    LONG m_lVolume = 0;
    LONG m_lPan = 0;
    DWORD m_dwFrequency;
    // Can lag behind OpenAL once the sound ends by itself; IsPlaying brings it up to date.
    bool m_bPlaying = false;
    bool m_bLooping = false;
    bool m_bLocked = false;
    bool m_bLost = false;
    DWORD m_dwRestoreFailures = 0;
    DWORD m_dwFrame = 0; // play position while not playing, in frames
    DS3DBUFFER m_3d;
    // Counts just while m_b3DDeferred is set; otherwise it may hold old values.
    DS3DBUFFER m_3dDeferred;
    bool m_b3DDeferred = false;
};

// Expects pDesc and ppBuffer to be non-null. On success *ppBuffer receives the one reference the
// object starts with, which then belongs to the caller; on failure it is not written.
HRESULT CreateSecondaryBuffer(const PDSoundContext& ctx, const DSBUFFERDESC* pDesc, IDirectSoundBuffer** ppBuffer)
{
    DWORD dwFlags = pDesc->dwFlags;
    if (pDesc->dwBufferBytes < DSBSIZE_MIN || pDesc->dwBufferBytes > DSBSIZE_MAX || !pDesc->lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (!IsPlayableFormat(pDesc->lpwfxFormat))
        return DSERR_BADFORMAT;
    // 3D buffers are mono and have no pan.
    if ((dwFlags & DSBCAPS_CTRL3D) && (pDesc->lpwfxFormat->nChannels != 1 || (dwFlags & DSBCAPS_CTRLPAN)))
        return DSERR_INVALIDPARAM;
    CDSoundBuffer* pBuffer = new (std::nothrow) CDSoundBuffer(ctx, dwFlags, *pDesc->lpwfxFormat);
    if (!pBuffer || !pBuffer->Init(pDesc->dwBufferBytes))
    {
        if (pBuffer)
            pBuffer->Release();
        LayerNoteStartFailure(LAYER_START_SOUND, "a sound does not fit in the memory it can have");
        return DSERR_OUTOFMEMORY;
    }
    // Used up by the first buffer that is made successfully; a creation that fails leaves it
    // waiting.
    if (s_iNextBufferLoss >= 0)
    {
        pBuffer->SimulateLoss(static_cast<DWORD>(s_iNextBufferLoss));
        s_iNextBufferLoss = -1;
    }
    *ppBuffer = static_cast<IDirectSoundBuffer8*>(pBuffer);
    return DS_OK;
}

void Apply3DBuffers(const SDSoundContext& ctx, bool bCommitDeferred)
{
    for (CDSoundBuffer* p : ctx.buffers3D)
        p->Apply3D(bCommitDeferred);
}

// With null, a second call replaces the count still waiting; the variable is 64 bits wide so that
// a full DWORD fits beside -1. A buffer of another class fails the dynamic_cast and is ignored.
void DSoundSimulateBufferLoss(IDirectSoundBuffer* pBuffer, DWORD dwFailedRestores)
{
    if (!pBuffer)
        s_iNextBufferLoss = dwFailedRestores;
    else if (CDSoundBuffer* p = dynamic_cast<CDSoundBuffer*>(pBuffer))
        p->SimulateLoss(dwFailedRestores);
}
