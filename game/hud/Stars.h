// CStars: the collectible star's mesh, size and sound.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;
class C3DObject;

class CStars : public CBaseObject
{
public:
    explicit CStars(SSharedInfos* pSharedInfos);
    ~CStars() override;
    CStars(const CStars&) = delete;
    CStars& operator=(const CStars&) = delete;

    virtual HRESULT Load();
    virtual HRESULT Unload();
    virtual void Update();
    virtual void Render();

    // Called by the world and the levels; virtual so that tests can stand in for the stars.
    virtual HRESULT ReadSoundIndex(CStream* pStream);
    virtual void PlayStarSound();
    // Makes the star sound ready (at level entry, like the hint's), so that a purge never silences it.
    virtual void LoadSound();

    // Writes "%s_menu_stars.raw": the data header with the application name, then the sound index.
    static HRESULT WriteSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex);

    SSharedInfos* m_pSharedInfos;
    C3DObject* m_pStarObject = nullptr;
    FLOAT m_fStarHalfWidth = 0.0f;
    FLOAT m_fStarRadius = 0.0f;
    INT m_iStarSoundIndex = -1; // low 16 bits: the sound number, 0xFFFF none

private:
    WORD SoundNumber() const;
};
