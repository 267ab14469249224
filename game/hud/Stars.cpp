// CStars: the star quad (the lower left quarter of its texture), its size and its sound.
#include "game/hud/Stars.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/SoundsManager.h"
#include "game/hud/HudCommon.h"

// Builds a star's textured quad from the game's parameters, keeps its half width and radius, and
// plays its sound. ReadSoundIndex takes the index from a stream; LoadSound and PlayStarSound reach
// it through SoundNumber, so it has to be read before they have a sound to use. Update and Render
// do nothing, so the quad in m_pStarObject is not drawn here.
CStars::CStars(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CStars::~CStars() = default;

HRESULT CStars::ReadSoundIndex(CStream* pStream)
{
    DWORD dwIndex = 0;
    if (!ReadU32(pStream, &dwIndex))
        return RESULT_FAILED;
    m_iStarSoundIndex = static_cast<INT>(dwIndex);
    return RESULT_OK;
}

HRESULT CStars::WriteSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex)
{
    return WriteHudSoundIndexFile(pStream, pszAppName, dwSoundIndex);
}

HRESULT CStars::Load()
{
    CManagedWorld* pWorld = static_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    const FLOAT fWidth =
        pWorld->m_pExternalParam ? pWorld->m_pExternalParam->ReadFloat(u"HINT", u"STARS_WIDTH", 32.0f) : 32.0f;
    m_fStarHalfWidth = fWidth * 0.5f;
    // Half the diagonal of the square, so the circle passes through its corners: a width of 32
    // gives a half width of 16 and a radius of about 22.6.
    m_fStarRadius = std::sqrt(2.0f * m_fStarHalfWidth * m_fStarHalfWidth);

    // The lower left quarter of the texture.
    m_pStarObject =
        MakeHudQuadObject(m_pSharedInfos, 0x28010, 0x20C29, m_fStarHalfWidth, m_fStarHalfWidth, 0.0f, 0.5f, 0.5f, 1.0f);
    if (!m_pStarObject || AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pStarObject, 1, 0x52, 0, u"STARS",
                                                           u"STARS_TEXTURE_FILE_NAME", u"stars.png",
                                                           m_pSharedInfos->m_pGameParam, m_pSharedInfos) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CStars::Unload()
{
    DestroyHudObject(m_pSharedInfos, &m_pStarObject);
    return RESULT_OK;
}

void CStars::Update() {}

void CStars::Render() {}

WORD CStars::SoundNumber() const
{
    // The upper 16 bits are dropped: 0x00010005 gives 5, and the starting -1 gives 0xFFFF, which
    // means no sound.
    return static_cast<WORD>(static_cast<DWORD>(m_iStarSoundIndex) & 0xFFFF);
}

void CStars::LoadSound()
{
    CManagedWorld* pWorld = static_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    if (SoundNumber() != SOUND_NONE && pWorld->m_pSoundsManager)
        pWorld->m_pSoundsManager->AddSound(SoundNumber(), 0);
}

void CStars::PlayStarSound()
{
    PlayHudSound(m_pSharedInfos, SoundNumber());
}
