// Fuzz target: the more-games and bonus panels' settings and lists as the demo game's world opens the panels: the
// game text's [MORE_GAMES] and [MORE_BONUS] sections (with MORE_BONUS_INDEX_LIST), the more-games settings file
// and the two panels' string tables of the current language. Each panel is shown for a few frames; the first item of
// the more-games grid is clicked, which shows its description. The input's parts: game text, more-games settings
// file, more-games strings, bonus strings (an empty part leaves the program's or the pack's own).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/ParamPacker.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/StringsManager.h"
#include "engine/render/3DContainer.h"
#include "engine/services/AssetLoaders.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "platform/win32/Utf.h"

namespace
{
constexpr char kMoreGamesSettings[] = "HiddenObjects.MoreGames.Win32.ini";

// The panels' pictures, held for the whole run: a panel finds its picture by name instead of decoding it anew.
bool HoldPictures(CHiddenObjectsWorld* pWorld)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    for (const WCHAR* pszSection : {u"MORE_GAMES", u"MORE_BONUS"})
    {
        WCHAR szKey[64];
        FormatString(szKey, 64, u"%s_TEXTURE_FILE_NAME_WIN32", pszSection);
        if (!AutoLoadTextureFromParamEx(pWorld->GetTextureSourceKind(), 1, 0x52, pszSection, szKey, u"",
                                        p->m_pGameParam, p))
            return false;
    }
    return true;
}

// A press and a release over the first item of the page shown, as a player's click.
void ClickFirstItem(SSharedInfos* p, CMoreItemsPanel* pPanel)
{
    C3DContainer* pPage =
        pPanel->m_pPages
            ? static_cast<C3DContainer*>(static_cast<C3DTransform*>(pPanel->m_pPages->m_listChildren.GetFirst()))
            : nullptr;
    C3DContainer* pItem =
        pPage ? static_cast<C3DContainer*>(static_cast<C3DTransform*>(pPage->m_listChildren.GetFirst())) : nullptr;
    if (!pItem)
        return;
    pPanel->m_pPages->UpdateWorldMatrix();
    vec3 vAt;
    pItem->GetPosition(&vAt);
    p->m_fMousePressX = p->m_fMouseX = vAt.x;
    p->m_fMousePressY = p->m_fMouseY = vAt.y;
    p->m_bMouseReleased[0] = 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    SSharedInfos* p = pWorld->m_pSharedInfos;
    SGameData* d = pWorld->GameData();
    static const bool s_bHeld = HoldPictures(pWorld);
    (void)s_bHeld;
    std::vector<std::vector<uint8_t>> parts = SplitFuzzInput(pData, nSize, 4);
    const INT iLanguage = pWorld->m_pStringsManager->m_iLanguage;
    CParam* const pGame = p->m_pGameParam;
    CParam* const pSettings = d->m_pMoreGamesParam;
    {
        std::unique_ptr<CParamStatic> pText;
        if (!parts[0].empty())
        {
            pText = std::make_unique<CParamStatic>(parts[0].data(), DWORD(parts[0].size()));
            p->m_pGameParam = pText.get();
        }
        CFuzzPackEntries entries(pWorld, {{kMoreGamesSettings, parts[1]},
                                          {FuzzTableName(pWorld, u".moregames"), parts[2]},
                                          {FuzzTableName(pWorld, u".morebonus"), parts[3]}});
        // The settings file is read as the world's load reads it, from the pack that has it.
        std::unique_ptr<CParamPacker> pFile;
        if (!parts[1].empty())
        {
            pFile = std::make_unique<CParamPacker>(Utf8ToUtf16(kMoreGamesSettings).c_str(), p->pfGetResPacker,
                                                   entries.Packer());
            d->m_pMoreGamesParam = pFile.get();
        }
        if (pWorld->OpenMoreGames(iLanguage) >= 0)
        {
            RunFuzzFrames(pWorld, eScreenMoreGames, 2);
            ClickFirstItem(p, pWorld->m_pMoreGames);
            RunFuzzFrames(pWorld, eScreenMoreGames, 3);
        }
        pWorld->CloseMoreGames();
        if (pWorld->OpenMoreBonus(iLanguage) >= 0)
            RunFuzzFrames(pWorld, eScreenMoreBonus, 3);
        pWorld->CloseMoreBonus();
        d->m_pMoreGamesParam = pSettings;
        p->m_pGameParam = pGame;
    }
    RestoreFuzzGame(pWorld, -1);
    EndFuzzInput();
    return 0;
}
