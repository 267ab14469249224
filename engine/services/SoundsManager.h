// CSoundsManager: the numbered sound effects of the game, loaded on first use and released two level changes later.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

struct SSharedInfos;
class CAudioEngine;
class CAudioSound;
class CStream;

// States of a sound entry.
constexpr DWORD SOUND_STATE_NOT_LOADED = 0;
constexpr DWORD SOUND_STATE_IN_USE = 1;
constexpr DWORD SOUND_STATE_MARKED = 2; // loaded and not asked for since the last purge
constexpr DWORD SOUND_STATE_PLAYED = 3; // in use and played by a level; a purge treats it as in use

// Index of "no sound" in the game's data.
constexpr WORD SOUND_NONE = 0xFFFF;

struct SSoundEntry
{
    CAudioSound* pSound; // made at table load, owned by the audio engine's list
    DWORD dwState;
};

class CSoundsManager : public CBaseObject
{
public:
    explicit CSoundsManager(SSharedInfos* pSharedInfos);
    ~CSoundsManager() override;
    CSoundsManager(const CSoundsManager&) = delete;
    CSoundsManager& operator=(const CSoundsManager&) = delete;

    virtual HRESULT Init() { return RESULT_OK; }
    // Stops every sound and frees the entries and the names; the sounds stay in the audio engine's list.
    virtual HRESULT Unload();

    // Reads the sound-name table "_sounds.ascii.ucs2.raw" of the folder and makes one sound per name.
    HRESULT OnRawSounds(const WCHAR* pszFolder);
    // The table reading of OnRawSounds, from an open stream (left open).
    HRESULT ReadSoundTable(CStream* pStream);
    // Makes sound wIndex ready to play (loading its file when needed) with the effect volume.
    HRESULT AddSound(WORD wIndex, BYTE bLoop);
    // The two-phase purge: in use -> marked, marked -> released.
    void FlushSounds();
    // Stores (unless -1) and applies the effect volume to the marked sounds.
    void SetVolume(FLOAT fVolume);
    // Applies a volume to the marked sounds without storing it.
    void ApplyVolume(FLOAT fVolume);

    // The table's resource name for a source kind (1 and 2: folder and name; 4: data folder, folder and name).
    static void FormatTableName(WCHAR* pszOut, size_t nCapacity, DWORD dwSourceKind, const WCHAR* pszDataPath,
                                const WCHAR* pszFolder);
    // The sound's file name relative to the data folder.
    const WCHAR* GetSoundName(WORD wIndex) const;

    SSharedInfos* m_pSharedInfos;
    SSoundEntry* m_pSoundEntries = nullptr;
    WCHAR* m_pszSoundNames = nullptr;
    WORD* m_pwSoundNameOffsets = nullptr;
    DWORD m_dwReserved = 0;
    WORD m_wSoundCount = 0;
    FLOAT m_fSoundsVolume = 1.0f;

protected:
    // The world's audio engine, null without one.
    virtual CAudioEngine* GetAudioEngine();
    // The source kind of the world's own loads (bits 12 to 15 of the managed world's info flags).
    virtual DWORD GetSourceKind();
    // Opens a resource by the world's source kind (CManagedWorld::OpenResource); null when missing.
    virtual CStream* OpenResource(const WCHAR* pszName, DWORD dwMode);

private:
    void FreeTable();
    void ApplyToMarked(FLOAT fVolume);
};
