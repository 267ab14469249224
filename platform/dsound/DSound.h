// DirectSound 8 subset of the platform layer (device, primary and secondary buffers, 3D listener and buffers).
#pragma once

#include "platform/win32/Types.h"
#include "platform/winmm/WinMM.h"

// The failure codes have the top bit set, success is 0. Some names are aliases of general COM
// codes, so DSERR_INVALIDPARAM and E_INVALIDARG, for example, cannot be told apart and cannot both
// be cases of one switch.
#define DS_OK ((HRESULT)0)
#define DSERR_ALLOCATED ((HRESULT)0x8878000Au)
#define DSERR_CONTROLUNAVAIL ((HRESULT)0x8878001Eu)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL ((HRESULT)0x88780032u)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED ((HRESULT)0x88780046u)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT ((HRESULT)0x88780064u)
#define DSERR_NODRIVER ((HRESULT)0x88780078u)
#define DSERR_BUFFERLOST ((HRESULT)0x88780096u)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110u)
#define DSERR_NOINTERFACE E_NOINTERFACE

// Cooperative levels.
#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
// The levels are numbers, not bits: 3 is also 1 | 2, so compare with == rather than masking.
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

// Buffer capabilities.
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
// A secondary buffer answers the frequency, pan and volume calls with DSERR_CONTROLUNAVAIL unless
// the matching flag was given when it was made; its flags do not change afterwards.
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_CTRLFX 0x00000200
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000

#define DSBPLAY_LOOPING 0x00000001

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004

// In a secondary buffer the first flag replaces the offset argument and the second the byte count.
// Together they give the whole buffer from the write cursor on, in two pieces where it wraps.
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// 0 lies below the minimum, so it cannot be mistaken for a real rate.
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
// Hundredths of a decibel: the sign picks the side that is weakened, so 10000 puts the left output
// 100 dB down.
#define DSBPAN_LEFT -10000
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
// Hundredths of a decibel relative to full level; SetVolume accepts nothing above 0, so a buffer
// can be weakened but not amplified.
#define DSBVOLUME_MIN -10000
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
// The limit leaves room for the conversion: 268435455 bytes of 8-bit mono become 16-bit stereo,
// four times as much or 1073741820 bytes, which still fits the signed 32-bit size that
// alBufferData takes.
#define DSBSIZE_MAX 0x0FFFFFFF

// 3D processing.
#define DS3D_IMMEDIATE 0x00000000
#define DS3D_DEFERRED 0x00000001
#define DS3DMODE_NORMAL 0x00000000
#define DS3DMODE_HEADRELATIVE 0x00000001
// SetMode and SetAllParameters refuse unknown modes by comparing with this value, so it has to
// stay the highest.
#define DS3DMODE_DISABLE 0x00000002
#define DS3D_MINDISTANCEFACTOR 1.175494351e-38f
#define DS3D_MAXDISTANCEFACTOR 3.402823466e+38f
#define DS3D_DEFAULTDISTANCEFACTOR 1.0f
#define DS3D_MINROLLOFFFACTOR 0.0f
#define DS3D_MAXROLLOFFFACTOR 10.0f
#define DS3D_DEFAULTROLLOFFFACTOR 1.0f
#define DS3D_MINDOPPLERFACTOR 0.0f
#define DS3D_MAXDOPPLERFACTOR 10.0f
#define DS3D_DEFAULTDOPPLERFACTOR 1.0f
#define DS3D_DEFAULTMINDISTANCE 1.0f
#define DS3D_DEFAULTMAXDISTANCE 1000000000.0f
// At 360 degrees the cone takes in the full circle, so a buffer with the defaults sounds the same
// whichever way it faces.
#define DS3D_DEFAULTCONEANGLE 360
#define DS3D_DEFAULTCONEOUTSIDEVOLUME DSBVOLUME_MAX

// Identifiers of the layer's interfaces and 3D algorithms (values of this layer's own).
extern const GUID IID_IDirectSound8;
extern const GUID IID_IDirectSoundBuffer;
extern const GUID IID_IDirectSoundBuffer8;
extern const GUID IID_IDirectSound3DListener;
extern const GUID IID_IDirectSound3DBuffer;
extern const GUID DS3DALG_DEFAULT; // all zero
extern const GUID DS3DALG_NO_VIRTUALIZATION;
extern const GUID DS3DALG_HRTF_FULL;
extern const GUID DS3DALG_HRTF_LIGHT;
extern const GUID DSDEVID_DefaultPlayback;

struct DSBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    // CreateSecondaryBuffer refuses null here and copies the structure, so its buffer does not
    // depend on this pointer afterwards.
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

// Positions and distances in a left-handed frame (x right, y up, z forward).
struct DS3DLISTENER
{
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    FLOAT flDistanceFactor;
    FLOAT flRolloffFactor;
    FLOAT flDopplerFactor;
};

struct DS3DBUFFER
{
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    FLOAT flMinDistance;
    FLOAT flMaxDistance;
    DWORD dwMode;
};

// Guards the layout against padding or a changed type: the listener is 4 + 4 x 12 + 3 x 4 = 64
// bytes, the buffer 4 + 24 + 8 + 12 + 4 + 8 + 4 = 64. The buffer's GetAllParameters and
// SetAllParameters compare dwSize with that size.
static_assert(sizeof(DS3DLISTENER) == 64 && sizeof(DS3DBUFFER) == 64);

struct IDirectSoundBuffer : IUnknown
{
    virtual HRESULT GetCurrentPosition(DWORD* pdwCurrentPlayCursor, DWORD* pdwCurrentWriteCursor) = 0;
    virtual HRESULT GetFormat(WAVEFORMATEX* pwfxFormat, DWORD dwSizeAllocated, DWORD* pdwSizeWritten) = 0;
    virtual HRESULT GetVolume(LONG* plVolume) = 0;
    virtual HRESULT GetPan(LONG* plPan) = 0;
    virtual HRESULT GetFrequency(DWORD* pdwFrequency) = 0;
    virtual HRESULT GetStatus(DWORD* pdwStatus) = 0;
    virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, void** ppvAudioPtr1, DWORD* pdwAudioBytes1, void** ppvAudioPtr2,
                         DWORD* pdwAudioBytes2, DWORD dwFlags) = 0;
    virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD dwNewPosition) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* pcfxFormat) = 0;
    virtual HRESULT SetVolume(LONG lVolume) = 0;
    virtual HRESULT SetPan(LONG lPan) = 0;
    virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* pvAudioPtr1, DWORD dwAudioBytes1, void* pvAudioPtr2, DWORD dwAudioBytes2) = 0;
    virtual HRESULT Restore() = 0;

protected:
    // Protected and not virtual: outside code cannot delete through an interface pointer and has
    // to let the object go with Release.
    ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

// Adds no methods; a secondary buffer returns the same pointer for both interface identifiers.
struct IDirectSoundBuffer8 : IDirectSoundBuffer
{
protected:
    ~IDirectSoundBuffer8() = default;
};
typedef IDirectSoundBuffer8* LPDIRECTSOUNDBUFFER8;

struct IDirectSound3DListener : IUnknown
{
    virtual HRESULT GetAllParameters(DS3DLISTENER* pListener) = 0;
    virtual HRESULT SetAllParameters(const DS3DLISTENER* pcListener, DWORD dwApply) = 0;
    virtual HRESULT SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) = 0;
    virtual HRESULT SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) = 0;
    virtual HRESULT SetOrientation(FLOAT xFront, FLOAT yFront, FLOAT zFront, FLOAT xTop, FLOAT yTop, FLOAT zTop,
                                   DWORD dwApply) = 0;
    virtual HRESULT SetDistanceFactor(FLOAT flDistanceFactor, DWORD dwApply) = 0;
    virtual HRESULT SetRolloffFactor(FLOAT flRolloffFactor, DWORD dwApply) = 0;
    virtual HRESULT SetDopplerFactor(FLOAT flDopplerFactor, DWORD dwApply) = 0;
    // Applies what was set with DS3D_DEFERRED.
    virtual HRESULT CommitDeferredSettings() = 0;

protected:
    ~IDirectSound3DListener() = default;
};
typedef IDirectSound3DListener* LPDIRECTSOUND3DLISTENER;

// Obtained with QueryInterface from a secondary buffer made with DSBCAPS_CTRL3D; one made without
// it returns E_NOINTERFACE. Changes made with DS3D_DEFERRED stay pending until Apply3DBuffers
// commits them.
struct IDirectSound3DBuffer : IUnknown
{
    // The caller fills in dwSize before the call. The values returned are those in force, without
    // pending deferred changes.
    virtual HRESULT GetAllParameters(DS3DBUFFER* pDs3dBuffer) = 0;
    virtual HRESULT SetAllParameters(const DS3DBUFFER* pcDs3dBuffer, DWORD dwApply) = 0;
    virtual HRESULT GetMode(DWORD* pdwMode) = 0;
    virtual HRESULT SetMode(DWORD dwMode, DWORD dwApply) = 0;
    virtual HRESULT SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) = 0;
    virtual HRESULT SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD dwApply) = 0;
    virtual HRESULT SetMinDistance(FLOAT flMinDistance, DWORD dwApply) = 0;
    virtual HRESULT SetMaxDistance(FLOAT flMaxDistance, DWORD dwApply) = 0;

protected:
    ~IDirectSound3DBuffer() = default;
};
typedef IDirectSound3DBuffer* LPDIRECTSOUND3DBUFFER;

struct IDirectSound8 : IUnknown
{
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, IDirectSoundBuffer** ppDSBuffer,
                                      IUnknown* pUnkOuter) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;

protected:
    ~IDirectSound8() = default;
};
typedef IDirectSound8* LPDIRECTSOUND8;

// Opens the default playback device (pcGuidDevice null or DSDEVID_DefaultPlayback).
HRESULT DirectSoundCreate8(const GUID* pcGuidDevice, IDirectSound8** ppDS8, IUnknown* pUnkOuter);

// Test seam: marks a secondary buffer lost (it stops), or with pBuffer null the next secondary buffer made;
// its next dwFailedRestores calls of Restore report DSERR_BUFFERLOST, the one after succeeds.
void DSoundSimulateBufferLoss(IDirectSoundBuffer* pBuffer, DWORD dwFailedRestores);
