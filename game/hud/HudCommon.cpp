// Small pieces the in-game interface components share.
#include "game/hud/HudCommon.h"

#include <cmath>

#include "engine/audio/AudioSound.h"
#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/HiddenObjectsWorld.h"

// Builds the textured quads that interface components draw, gives them back to the engine, and
// looks up the world, level, strings and sounds for those components. MakeHudQuadObject creates an
// engine object and, between Lock and Unlock, fills it through SetHudQuad and SetHudQuadPart.
// Nothing is kept here: everything is reached through the shared infos and their current world.
// The lookups cast that world to the kind they need and yield null, an empty text or no action
// when it is another kind, while MakeHudQuadObject needs a world with an engine.
void SetHudQuad(C3DObject* pObject, DWORD dwFirstVertex, FLOAT fHalfWidth, FLOAT fHalfHeight, FLOAT fU0, FLOAT fV0,
                FLOAT fU1, FLOAT fV1, DWORD dwColor)
{
    const FLOAT w = fHalfWidth, h = fHalfHeight;
    pObject->SetVertex(dwFirstVertex, -w, -h, 0.0f, dwColor, fU0, fV0, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirstVertex + 1, w, -h, 0.0f, dwColor, fU1, fV0, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirstVertex + 2, -w, h, 0.0f, dwColor, fU0, fV1, 0.0f, 0.0f, 0.0f, 0);
    pObject->SetVertex(dwFirstVertex + 3, w, h, 0.0f, dwColor, fU1, fV1, 0.0f, 0.0f, 0.0f, 0);
}

void SetHudQuadPart(C3DObject* pObject, DWORD dwPart)
{
    // Each part owns four vertices and four indices, so part 2 covers 8 to 11 of both.
    const int32_t iFirst = static_cast<int32_t>(4 * dwPart);
    pObject->SetPart(dwPart, iFirst, 4, iFirst, 4, 2, 0, 1, -1);
    pObject->FillIndexRange(4 * dwPart, 4);
}

C3DObject* MakeHudQuadObject(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwRenderFlags, FLOAT fHalfWidth,
                             FLOAT fHalfHeight, FLOAT fU0, FLOAT fV0, FLOAT fU1, FLOAT fV1)
{
    C3DEngine* pEngine = pSharedInfos->m_pWorld->m_p3DEngine;
    C3DObject* pObject = pEngine->CreateObject(dwCreateFlags, dwRenderFlags);
    if (!pObject)
        return nullptr;
    // A negative result is a failure. The engine has already made the object by then, so it must
    // be given back before returning null.
    if (pObject->Create(1, 4, 4) < 0)
    {
        pEngine->DestroyObject(pObject);
        return nullptr;
    }
    pObject->Lock();
    SetHudQuad(pObject, 0, fHalfWidth, fHalfHeight, fU0, fV0, fU1, fV1);
    SetHudQuadPart(pObject, 0);
    pObject->Unlock(1);
    return pObject;
}

void DestroyHudTextures(SSharedInfos* pSharedInfos, C3DTexture** ppTextures, DWORD dwCount)
{
    // At teardown the world or its engine may already be gone; the slots are then only cleared, so
    // a second call finds nothing to destroy.
    C3DEngine* pEngine = pSharedInfos->m_pWorld ? pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    for (DWORD i = 0; i < dwCount; ++i)
    {
        if (ppTextures[i] && pEngine)
            pEngine->DestroyTexture(ppTextures[i]);
        ppTextures[i] = nullptr;
    }
}

void DestroyHudObject(SSharedInfos* pSharedInfos, C3DObject** ppObject)
{
    if (*ppObject && pSharedInfos->m_pWorld && pSharedInfos->m_pWorld->m_p3DEngine)
        pSharedInfos->m_pWorld->m_p3DEngine->DestroyObject(*ppObject);
    *ppObject = nullptr;
}

BYTE AlphaByte(FLOAT fAlpha)
{
    // The negated test also catches a NaN, for which any comparison is false and the later cast
    // would be undefined.
    if (!(fAlpha > 0.0f))
        return 0;
    if (fAlpha >= 1.0f)
        return 255;
    // Truncation, not rounding: 0.5 gives 127.5 and so 127; 255 comes only from the test above.
    return static_cast<BYTE>(fAlpha * 255.0f);
}

void PlayHudSound(SSharedInfos* pSharedInfos, WORD wSound)
{
    CWorld* pWorld = pSharedInfos->m_pWorld;
    CManagedWorld* pManaged = dynamic_cast<CManagedWorld*>(pWorld);
    // A null world also fails the cast, so this order of tests keeps m_pAudioEngine from being
    // read through null.
    if (!pManaged || !pWorld->m_pAudioEngine || wSound == SOUND_NONE)
        return;
    CSoundsManager* pSounds = pManaged->m_pSoundsManager;
    // The zero count must be ruled out here, because an index beyond the table falls back to entry
    // 0.
    if (!pSounds || !pSounds->m_pSoundEntries || pSounds->m_wSoundCount == 0)
        return;
    // A sound nobody made ready since the last purge has no data: it stays silent and unmarked.
    SSoundEntry& entry = pSounds->m_pSoundEntries[wSound < pSounds->m_wSoundCount ? wSound : 0];
    if (!entry.pSound || entry.dwState == SOUND_STATE_NOT_LOADED)
        return;
    // Marked before the volume test, so a sound asked for while muted still counts as in use.
    entry.dwState = SOUND_STATE_IN_USE;
    if (pSounds->m_fSoundsVolume > 0.0f)
        entry.pSound->Play();
}

CHiddenObjectsWorld* GameWorld(SSharedInfos* pSharedInfos)
{
    return dynamic_cast<CHiddenObjectsWorld*>(pSharedInfos->m_pWorld);
}

CLevel* CurrentLevel(SSharedInfos* pSharedInfos)
{
    CHiddenObjectsWorld* pWorld = GameWorld(pSharedInfos);
    if (!pWorld || !pWorld->m_ppLevels || pWorld->m_iLevel < 0 ||
        static_cast<DWORD>(pWorld->m_iLevel) >= pWorld->m_dwLevelCount)
        return nullptr;
    return pWorld->m_ppLevels[pWorld->m_iLevel];
}

HRESULT WriteHudSoundIndexFile(CStream* pStream, const char* pszAppName, DWORD dwSoundIndex)
{
    // The index is written only if the header succeeded; a failure of either gives RESULT_FAILED.
    return WriteDataHeader(pStream, DATA_HEADER_VERSION, pszAppName) && WriteU32(pStream, dwSoundIndex) ? RESULT_OK
                                                                                                        : RESULT_FAILED;
}

const WCHAR* HudGameString(SSharedInfos* pSharedInfos, INT iIndex)
{
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(pSharedInfos->m_pWorld);
    return pWorld && pWorld->m_pStringsManager ? pWorld->m_pStringsManager->GetGameString(iIndex) : u"";
}

void DecodeForFont(SSharedInfos* pSharedInfos, WCHAR* pszText)
{
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(pSharedInfos->m_pWorld);
    // The text is changed in the caller's own buffer, so a string from HudGameString has to be
    // copied before it is passed here.
    if (pWorld && pWorld->m_iFontType == STRINGS_MODE_INDEXED && pWorld->m_pStringsManager)
        pWorld->m_pStringsManager->DecodeIndexed(pszText);
}
