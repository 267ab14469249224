// Fuzz target: the strings manager's symbol file and the merge of a language file with its ".commons" twin, read
// by the demo game's world from its pack as its load reads them (symbols, wrap lists, languages present, the
// current language), then used as the game uses them: every text decoded, the menu page and the toolbar laid out
// anew, two frames of the main menu drawn. The input's parts: symbols, language file, twin (an empty symbols part
// leaves the pack's own; the language files are looked up in the served entries only, as the game looks them up
// when an external pack is open).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Text.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Toolbar.h"
#include "platform/win32/Utf.h"

namespace
{
constexpr WCHAR kFolder[] = u"strings/";

std::string Name(const WCHAR* pszFile)
{
    return Utf16ToUtf8(std::u16string(kFolder) + pszFile);
}

// The load's steps of the strings manager, then the texts laid out again.
bool LoadStrings(CHiddenObjectsWorld* pWorld)
{
    CStringsManager* s = pWorld->m_pStringsManager;
    const INT iMode = pWorld->m_iFontType;
    const bool bLoaded = s->OnRawSymbols(iMode, kFolder) >= 0 && s->InitWrapSymbols(iMode) >= 0 &&
                         s->FindLanguages(iMode, kFolder) >= 0 &&
                         s->OnRawLanguage(iMode, kFolder, STRINGS_CURRENT_LANGUAGE) >= 0;
    pWorld->m_pMenus->ShowPage(pWorld->m_pMenus->m_nCurrentPage);
    pWorld->m_pToolbar->MeasureAll();
    return bLoaded;
}

void UseTexts(CHiddenObjectsWorld* pWorld)
{
    const CStringsManager* s = pWorld->m_pStringsManager;
    for (INT i = 0; i <= s->m_nEntries; ++i)
    {
        WCHAR szText[1024];
        CopyString(szText, 1024, s->GetString(i));
        s->DecodeIndexed(szText);
        vec3 vSize;
        pWorld->m_pFont->MeasureText(&vSize, szText, 30.0f, 30.0f);
        s->ToDefaultCharset(szText);
    }
    RunFuzzFrames(pWorld, eScreenMainMenu, 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    CStringsManager* s = pWorld->m_pStringsManager;
    const INT iLanguage = s->m_iLanguage;
    std::vector<std::vector<uint8_t>> parts = SplitFuzzInput(pData, nSize, 3);
    {
        CFuzzPackEntries entries(pWorld, {{Name(u"_symbols.utf8.indexed.ucs2.raw"), parts[0]},
                                          {FuzzTableName(pWorld, u""), parts[1]},
                                          {FuzzTableName(pWorld, u".commons"), parts[2]}});
        if (LoadStrings(pWorld))
            UseTexts(pWorld);
    }
    // The game's own tables again.
    s->m_iLanguage = iLanguage;
    if (!LoadStrings(pWorld) || s->m_iLanguage != iLanguage)
        std::abort();
    RestoreFuzzGame(pWorld, -1);
    EndFuzzInput();
    return 0;
}
