// Fuzz target: the credits texts (the main credits file and the extra one that the game text names) and the legals
// text of the current language, read by the demo game's world from its pack as the credits and legals screens open
// them, then shown for a few frames. The input's parts: main credits, extra credits, legals (an empty part leaves
// the pack's own entry, if any).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Embedded.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"

namespace
{
constexpr char kExtraPart[] = "credits_extra";
constexpr WCHAR kExtraTable[] = u".credits_extra";

// The game text with an extra credits file named, so that the credits read both files.
CParamStatic* GameTextWithExtraCredits()
{
    static std::string s_text;
    const std::string strKey = "EXTRA_CREDITS_NAME_WIN32    =";
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded("game.params.txt", &nSize);
    s_text.assign(reinterpret_cast<const char*>(pText), nSize);
    const size_t at = s_text.find(strKey);
    if (at == std::string::npos)
        std::abort();
    s_text.insert(at + strKey.size(), std::string(" ") + kExtraPart);
    return new CParamStatic(reinterpret_cast<const BYTE*>(s_text.data()), DWORD(s_text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    SSharedInfos* p = pWorld->m_pSharedInfos;
    static CParamStatic* s_pGame = GameTextWithExtraCredits();
    p->m_pGameParam = s_pGame;
    const INT iLanguage = pWorld->m_pStringsManager->m_iLanguage;
    std::vector<std::vector<uint8_t>> parts = SplitFuzzInput(pData, nSize, 3);
    {
        CFuzzPackEntries entries(pWorld, {{FuzzTableName(pWorld, u".credits_main"), parts[0]},
                                          {FuzzTableName(pWorld, kExtraTable), parts[1]},
                                          {FuzzTableName(pWorld, u".copyrights"), parts[2]}});
        if (pWorld->LoadCredits(iLanguage) >= 0 && pWorld->m_pMenus->LoadCredits() >= 0)
            RunFuzzFrames(pWorld, eScreenCredits, 3);
        pWorld->m_pMenus->UnloadCredits();
        std::free(pWorld->m_pszCredits);
        pWorld->m_pszCredits = nullptr;
        if (pWorld->Load_Legals(iLanguage) >= 0)
            RunFuzzFrames(pWorld, eScreenLegals, 3);
        pWorld->FreeLegals();
    }
    RestoreFuzzGame(pWorld, -1);
    EndFuzzInput();
    return 0;
}
