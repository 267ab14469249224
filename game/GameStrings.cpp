// The game's texts by string index, and the turn of a text into characters for the loaded font.
#include "game/GameStrings.h"

#include "engine/core/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/StringsManager.h"

// Serves game texts by index from the world's strings manager and decodes indexed-font text in
// place; without a managed world or a manager, a lookup gives this fixed text and decoding changes
// nothing.
const WCHAR* const MISSING_GAME_STRING = u"MISSING GAME STRING !!!";

namespace
{
CStringsManager* StringsOf(SSharedInfos* pSharedInfos)
{
    // The cast gives null for a null world pointer as well as for another kind of world.
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(pSharedInfos->m_pWorld);
    return pWorld ? pWorld->m_pStringsManager : nullptr;
}
} // namespace

const WCHAR* GetGameString(SSharedInfos* pSharedInfos, INT iIndex)
{
    const CStringsManager* pStrings = StringsOf(pSharedInfos);
    // Valid indices run from 0 to m_nEntries - 1: with 10 entries, index 10 already gets the
    // missing text.
    if (!pStrings || iIndex < 0 || iIndex >= pStrings->m_nEntries)
        return MISSING_GAME_STRING;
    return pStrings->GetString(iIndex);
}

void DecodeForFont(SSharedInfos* pSharedInfos, WCHAR* pszText)
{
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(pSharedInfos->m_pWorld);
    if (pWorld && pWorld->m_iFontType == STRINGS_MODE_INDEXED && pWorld->m_pStringsManager)
        pWorld->m_pStringsManager->DecodeIndexed(pszText);
}
