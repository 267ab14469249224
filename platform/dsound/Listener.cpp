// The primary buffer: the output format, the master volume and the 3D listener.
#include <cstring>
#include <new>

#include "platform/dsound/DSoundImpl.h"

namespace
{
class CDSoundPrimary final : public IDirectSoundBuffer8, public IDirectSound3DListener
{
public:
    CDSoundPrimary(PDSoundContext ctx, DWORD dwFlags) : m_ctx(std::move(ctx)), m_dwFlags(dwFlags) {}
    virtual ~CDSoundPrimary() = default;

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IDirectSoundBuffer) || IsEqualIID(riid, IID_IDirectSoundBuffer8))
            *ppv = static_cast<IDirectSoundBuffer8*>(this);
        else if (IsEqualIID(riid, IID_IDirectSound3DListener) && (m_dwFlags & DSBCAPS_CTRL3D))
            *ppv = static_cast<IDirectSound3DListener*>(this);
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
        if (pdwPlay)
            *pdwPlay = 0;
        if (pdwWrite)
            *pdwWrite = 0;
        return DS_OK;
    }

    HRESULT GetFormat(WAVEFORMATEX* pwfx, DWORD dwSizeAllocated, DWORD* pdwSizeWritten) override
    {
        if (!pwfx)
        {
            if (!pdwSizeWritten)
                return DSERR_INVALIDPARAM;
            *pdwSizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        DWORD n = dwSizeAllocated < sizeof(WAVEFORMATEX) ? dwSizeAllocated : sizeof(WAVEFORMATEX);
        memcpy(pwfx, &m_ctx->primaryFormat, n);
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

    HRESULT GetPan(LONG*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetFrequency(DWORD*) override { return DSERR_CONTROLUNAVAIL; }

    HRESULT GetStatus(DWORD* pdwStatus) override
    {
        if (!pdwStatus)
            return DSERR_INVALIDPARAM;
        *pdwStatus = m_bPlaying ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
        return DS_OK;
    }

    // Writing the primary buffer (DSSCL_WRITEPRIMARY) is not offered.
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_PRIOLEVELNEEDED; }

    HRESULT Play(DWORD, DWORD, DWORD dwFlags) override
    {
        if (!(dwFlags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        m_bPlaying = true;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }

    // The format is kept and reported; the mixer runs at the device's own rate.
    HRESULT SetFormat(const WAVEFORMATEX* pwfx) override
    {
        if (m_ctx->dwLevel < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        if (!IsPlayableFormat(pwfx))
            return DSERR_BADFORMAT;
        m_ctx->primaryFormat = *pwfx;
        m_ctx->primaryFormat.cbSize = 0;
        return DS_OK;
    }

    HRESULT SetVolume(LONG lVolume) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        m_lVolume = lVolume;
        m_ctx->MakeCurrent();
        alListenerf(AL_GAIN, MillibelsToGain(lVolume));
        return DS_OK;
    }

    HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }

    HRESULT Stop() override
    {
        m_bPlaying = false;
        return DS_OK;
    }

    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

    // IDirectSound3DListener
    HRESULT GetAllParameters(DS3DLISTENER* p) override
    {
        if (!p || p->dwSize != sizeof(DS3DLISTENER))
            return DSERR_INVALIDPARAM;
        *p = m_ctx->listener;
        return DS_OK;
    }

    HRESULT SetAllParameters(const DS3DLISTENER* p, DWORD dwApply) override
    {
        if (!p || p->dwSize != sizeof(DS3DLISTENER) || !ValidFactors(*p))
            return DSERR_INVALIDPARAM;
        return Set(dwApply, [&](DS3DLISTENER& l) { l = *p; });
    }

    HRESULT SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) override
    {
        return Set(dwApply, [&](DS3DLISTENER& l) { l.vPosition = {x, y, z}; });
    }

    HRESULT SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) override
    {
        return Set(dwApply, [&](DS3DLISTENER& l) { l.vVelocity = {x, y, z}; });
    }

    HRESULT SetOrientation(FLOAT xf, FLOAT yf, FLOAT zf, FLOAT xt, FLOAT yt, FLOAT zt, DWORD dwApply) override
    {
        return Set(dwApply,
                   [&](DS3DLISTENER& l)
                   {
                       l.vOrientFront = {xf, yf, zf};
                       l.vOrientTop = {xt, yt, zt};
                   });
    }

    HRESULT SetDistanceFactor(FLOAT f, DWORD dwApply) override
    {
        if (!(f >= DS3D_MINDISTANCEFACTOR && f <= DS3D_MAXDISTANCEFACTOR))
            return DSERR_INVALIDPARAM;
        return Set(dwApply, [&](DS3DLISTENER& l) { l.flDistanceFactor = f; });
    }

    HRESULT SetRolloffFactor(FLOAT f, DWORD dwApply) override
    {
        if (!(f >= DS3D_MINROLLOFFFACTOR && f <= DS3D_MAXROLLOFFFACTOR))
            return DSERR_INVALIDPARAM;
        return Set(dwApply, [&](DS3DLISTENER& l) { l.flRolloffFactor = f; });
    }

    HRESULT SetDopplerFactor(FLOAT f, DWORD dwApply) override
    {
        if (!(f >= DS3D_MINDOPPLERFACTOR && f <= DS3D_MAXDOPPLERFACTOR))
            return DSERR_INVALIDPARAM;
        return Set(dwApply, [&](DS3DLISTENER& l) { l.flDopplerFactor = f; });
    }

    HRESULT CommitDeferredSettings() override
    {
        if (m_ctx->bListenerDeferred)
        {
            m_ctx->listener = m_ctx->listenerDeferred;
            m_ctx->bListenerDeferred = false;
            m_ctx->ApplyListener();
        }
        Apply3DBuffers(*m_ctx, true);
        return DS_OK;
    }

private:
    static bool ValidFactors(const DS3DLISTENER& l)
    {
        return l.flDistanceFactor >= DS3D_MINDISTANCEFACTOR && l.flDistanceFactor <= DS3D_MAXDISTANCEFACTOR &&
               l.flRolloffFactor >= DS3D_MINROLLOFFFACTOR && l.flRolloffFactor <= DS3D_MAXROLLOFFFACTOR &&
               l.flDopplerFactor >= DS3D_MINDOPPLERFACTOR && l.flDopplerFactor <= DS3D_MAXDOPPLERFACTOR;
    }

    template <typename F> HRESULT Set(DWORD dwApply, F change)
    {
        SDSoundContext& c = *m_ctx;
        if (dwApply == DS3D_DEFERRED)
        {
            if (!c.bListenerDeferred)
                c.listenerDeferred = c.listener;
            change(c.listenerDeferred);
            c.bListenerDeferred = true;
            return DS_OK;
        }
        if (dwApply != DS3D_IMMEDIATE)
            return DSERR_INVALIDPARAM;
        change(c.listener);
        if (c.bListenerDeferred)
            change(c.listenerDeferred);
        c.ApplyListener();
        // The roll-off factor is the listener's but OpenAL keeps it per source.
        Apply3DBuffers(c, false);
        return DS_OK;
    }

    PDSoundContext m_ctx;
    DWORD m_dwFlags;
    ULONG m_nRef = 1;
    LONG m_lVolume = 0;
    bool m_bPlaying = false;
};
} // namespace

HRESULT CreatePrimaryBuffer(const PDSoundContext& ctx, DWORD dwFlags, IDirectSoundBuffer** ppBuffer)
{
    if (dwFlags & (DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY))
        return DSERR_INVALIDPARAM;
    CDSoundPrimary* p = new (std::nothrow) CDSoundPrimary(ctx, dwFlags);
    if (!p)
        return DSERR_OUTOFMEMORY;
    *ppBuffer = static_cast<IDirectSoundBuffer8*>(p);
    return DS_OK;
}
