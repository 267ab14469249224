// CHiddenObjectsWorld: construction, the numbered load steps, unload, the destructor and the
// component-creation seam.
#include "game/HiddenObjectsWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/DataHeader.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/Param.h"
#include "engine/core/ParamPacker.h"
#include "engine/core/Result.h"
#include "engine/core/Stream.h"
#include "engine/core/TimerFactor.h"
#include "engine/render/PictureQueue.h"
#include "engine/services/BrightnessManager.h"
#include "engine/services/MusicManager.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/levels/ObjectKinds.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/User.h"
#include "frontend/Background.h"
#include "frontend/BubbleText.h"
#include "frontend/Menus.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "frontend/WebScoring.h"
#include "game/hud/Borders.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"

namespace
{
// Builds the game's world in one long ordered load and takes it apart again. Load brings up the
// managed world first, then the settings, font, audio, menus, strings, screen components, title
// screens and levels, and reads the player's saves near the end, because later steps use what
// earlier ones left in the world's members and in the shared SGameData block. A step that fails
// returns at once and leaves what was built so far in those members. Unload saves, unloads and
// then deletes, while the destructor only deletes; both set pointers to null, so the destructor
// can follow Unload without freeing anything twice.
const WCHAR* const kPlatformName = u"Win32";
const WCHAR* const kPlatformKey = u"WIN32";

// A float from a settings text towards an integer type: NaN gives 0 and the ends of the range hold.
INT TruncateChecked(FLOAT f)
{
    // NaN compares false with both bounds below, so without this test it would reach the cast,
    // whose result is undefined for it.
    if (std::isnan(f))
        return 0;
    // The literal has no exact float and rounds to 2147483648.0f, so this catches the first float
    // too large for an INT. The next float down, 2147483520, still goes through the cast.
    if (f >= 2147483647.0f)
        return 0x7FFFFFFF;
    // The lower bound is an exact float. Anything below it, minus infinity included, is held at
    // the smallest INT instead of overflowing the cast.
    if (f <= -2147483648.0f)
        return static_cast<INT>(0x80000000u);
    return static_cast<INT>(f);
}

// Frees the level-time arrays of the nine progress records.
void FreeLevelTimes(SGameData* pData)
{
    // Records that have no array yet pass through, since free ignores null. Setting each pointer
    // to null lets Load, Unload and the destructor run this on the same block one after another.
    for (DWORD m = 0; m < GAME_MODE_COUNT; ++m)
    {
        for (DWORD s = 0; s < PROFILE_SLOT_COUNT; ++s)
        {
            std::free(pData->m_records[m][s].m_pLevelTimes);
            pData->m_records[m][s].m_pLevelTimes = nullptr;
        }
    }
}

// Takes the pointer by reference so that the caller's own member becomes null. Deleting null does
// nothing, so members that were never created need no test.
template <typename T> void DeleteComponent(T*& p)
{
    delete p;
    p = nullptr;
}

// Unload (or release), then delete; the pointer becomes null. Nothing happens for a null pointer.
template <typename T> void UnloadAndDelete(T*& p)
{
    if (!p)
        return;
    // Unload must run while the object is still whole. Its result is dropped here, so a component
    // that fails to unload is deleted all the same.
    p->Unload();
    DeleteComponent(p);
}

// The same for scene elements, which close through Release instead of Unload: the title screens,
// levels, tooltips, labels and clock.
template <typename T> void ReleaseAndDelete(T*& p)
{
    if (!p)
        return;
    p->Release();
    DeleteComponent(p);
}
} // namespace

// The empty parentheses zero the whole block first, so only the defaults that are not zero are set
// afterwards. A failed allocation leaves the shared pointer null; a constructor has no result to
// return, so Load tests for it and fails there.
CHiddenObjectsWorld::CHiddenObjectsWorld()
{
    SGameData* pData = new (std::nothrow) SGameData();
    m_pSharedInfos->m_pGameData = pData;
    if (!pData)
        return;
    pData->m_byProfile = 0;
    pData->m_iTutorialPage = 47;
    pData->m_bTutorialPage6 = 1;
    pData->m_bTutorialPage7 = 1;
    // A ratio of 1 is also the lowest value that ReadConfiguration accepts, so the block holds a
    // valid zoom limit even before the settings are read.
    pData->m_fMaxZoomRatio = 1.0f;
    // No mode until a game is chosen: an unload after a load that failed early saves no profile over the
    // player's (load step 14 sets the same value).
    pData->m_iMode = GAME_MODE_NONE;
}

// Deletes without unloading or saving. After Unload these members are already null and most of the
// lines do nothing; they matter for a world destroyed without it. The order must keep the shared
// data block until the components are gone, since they reach it through the shared infos.
CHiddenObjectsWorld::~CHiddenObjectsWorld()
{
    // Descriptor 0 is a valid one, so only a negative value means that no folder is open.
    if (m_fdUserFolder >= 0)
        _close(m_fdUserFolder);
    DeleteComponent(m_pHint);
    DeleteComponent(m_pStars);
    DeleteComponent(m_pToolbar);
    DeleteComponent(m_pBorders);
    DeleteComponent(m_pBackground);
    DeleteComponent(m_pParticules);
    DeleteComponent(m_pFlashlight);
    DeleteComponent(m_pBubbleText);
    DeleteComponent(m_pTouchScreen);
    DeleteComponent(m_pMoreGames);
    DeleteComponent(m_pMoreBonus);
    DeleteComponent(m_pGameInertia);
    DeleteComponent(m_pWebScoring);
    DeleteComponent(m_pCreditsInertia);
    DeleteComponent(m_pIntroScreen);
    DeleteComponent(m_pOutroScreen);
    // Only cleared, not deleted: the two screens above have their own members and are already
    // gone, and deleting through this pointer as well could free one of them twice.
    m_pLayeredScreen = nullptr;
    DeleteComponent(m_pMenus);
    DeleteElements();
    DeleteComponent(m_pWaitingText);
    DeleteComponent(m_pLevelIntroText);
    DeleteComponent(m_pInGameText);
    DeleteComponent(m_pTutorialText);
    std::free(m_pszCredits);
    m_pszCredits = nullptr;
    if (SGameData* pData = GameData())
    {
        // The level times and the more-games settings hang from the data block, so they go before
        // it. Once the block is deleted, nothing could reach them any more.
        FreeLevelTimes(pData);
        delete pData->m_pMoreGamesParam;
        delete pData;
        // The shared infos still hold this pointer, so it must not be left pointing at the freed
        // block.
        m_pSharedInfos->m_pGameData = nullptr;
    }
    FreeLegals();
}

// Copes with half-built tables: the loops stop at once when an array is null, whatever its count
// says, and null entries are passed over by the delete. The counts return to 0 together with the
// arrays, so a second call, such as the destructor's after Unload, finds nothing to do.
void CHiddenObjectsWorld::DeleteElements()
{
    for (DWORD i = 0; m_ppLevels && i < m_dwLevelCount; ++i)
        DeleteComponent(m_ppLevels[i]);
    std::free(m_ppLevels);
    m_ppLevels = nullptr;
    m_dwLevelCount = 0;
    for (DWORD i = 0; m_ppTooltips && i < m_dwTooltipCount; ++i)
        DeleteComponent(m_ppTooltips[i]);
    std::free(m_ppTooltips);
    m_ppTooltips = nullptr;
    m_dwTooltipCount = 0;
    DeleteComponent(m_pLabels);
    DeleteComponent(m_pClock);
}

// Returns the failure code in every case, so a load step can log and leave in one statement. A
// null message logs nothing. The text is handed over as the log's format string, so it must not
// contain a percent sign.
HRESULT CHiddenObjectsWorld::FailLoad(const WCHAR* pszMessage)
{
    if (pszMessage)
        WriteLog(m_pSharedInfos->m_szLogPath, 0, pszMessage);
    return RESULT_FAILED;
}

// Builds the name from the data prefix and, where the pattern has a second placeholder, the
// number: prefix "abc" with "%s_menu_%d.raw" and 1 gives "abc_menu_1.raw". A missing file is
// logged here, so callers only return. The caller owns the stream and must both close and delete
// it.
CStream* CHiddenObjectsWorld::OpenGameFile(const WCHAR* pszCaller, const WCHAR* pszPattern, INT iNumber)
{
    WCHAR szName[MAX_PATH];
    FormatString(szName, MAX_PATH, pszPattern, GameData()->m_szRawPrefix, iNumber);
    CStream* pStream = OpenRawResource(szName, DATA_HEADER_VERSION, m_szAppNameA, 0);
    if (!pStream)
        WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# CHiddenObjectsWorld::%s failed! \"%s\" is missing !!!\n",
                 pszCaller, szName);
    return pStream;
}

// The last two parameters are unnamed because their values are ignored: the virtual screen size
// comes from the game settings instead. A failing step returns without undoing the earlier ones;
// what they made stays in the members for Unload or the destructor.
HRESULT CHiddenObjectsWorld::Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen,
                                  BYTE bResizable, BYTE bVSync, INT iOrientation, const WCHAR* pszDataPath, WORD, WORD)
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* d = GameData();
    CParam* pGame = p->m_pGameParam;
    const WCHAR* pszLog = p->m_szLogPath;
    // The data block comes from the constructor and the game settings must be in the shared infos
    // before this call. The steps below use both without testing them again.
    if (!d || !pGame)
        return RESULT_FAILED;

    // 1. Every decoded picture must have power-of-two sides; the virtual screen of the game text.
    p->m_bTexturePowerOfTwo = 1;
    // Read ahead of the managed world's load because that call takes both sizes as arguments.
    const INT iVirtualWidth = pGame->ReadInt(u"CAMERA", u"DEFAULT_WIDTH", 1024);
    const INT iVirtualHeight = pGame->ReadInt(u"CAMERA", u"DEFAULT_HEIGHT", 768);

    // 2. The managed world and the engine modules, then the background sizes.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::Load 001\n");
    if (CManagedWorld::Load(hWnd, wWidth, wHeight, byColorDepth, bFullscreen, bResizable, bVSync, iOrientation,
                            pszDataPath, static_cast<WORD>(iVirtualWidth), static_cast<WORD>(iVirtualHeight)) < 0)
        return FailLoad(u"# CWorld::Load failed! internal error\n");
    // The pictures of the load are decoded by other threads meanwhile, and are all on their textures before the
    // load ends; the GL or Direct3D calls stay on this thread.
    CPictureQueue pictures(p);
    // The texture sizes return at the end of the load, where they decide the scale of the
    // background. The object sizes are only stored here.
    d->m_fBackgroundObjectWidth = pGame->ReadFloat(u"CAMERA", u"BACKGROUND_OBJECT_WIDTH", 1024.0f);
    d->m_fBackgroundObjectHeight = pGame->ReadFloat(u"CAMERA", u"BACKGROUND_OBJECT_HEIGHT", 1024.0f);
    d->m_fBackgroundTextureWidth = pGame->ReadFloat(u"CAMERA", u"BACKGROUND_TEXTURE_WIDTH", 1024.0f);
    d->m_fBackgroundTextureHeight = pGame->ReadFloat(u"CAMERA", u"BACKGROUND_TEXTURE_HEIGHT", 768.0f);

    // 3. The external pack (optional) and the settings file of the platform's kind (required).
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadExternalPacker 001\n");
    WCHAR szName[MAX_PATH];
    // With the application name "Game" this is the data path followed by
    // "Game_external_Win32.pak".
    FormatString(szName, MAX_PATH, u"%s%s_external_%s.pak", p->m_szDataPath, m_szAppName, kPlatformName);
    // The result is ignored because the pack is optional. Step 15 finds out whether there is one
    // by looking at m_packerExternal.pFile.
    LoadExternalPacker(szName);
    // The kind of the platform's row (0 desktop, 1 embedded); without a row, the platform index stands for it.
    const INT iKind =
        (m_iPlatform >= 0 && m_iPlatform < PLATFORM_ROW_COUNT) ? GetPlatformRows()[m_iPlatform].iKind : m_iPlatform;
    // Only kinds 0 and 1 have a settings file. A platform index outside the table is used as the
    // kind itself, so an index such as -1 ends the load here.
    if (iKind != 0 && iKind != 1)
    {
        WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load failed! invalid platform type (%d)\n", iKind);
        return RESULT_FAILED;
    }
    if (LoadExternalParam_FromPacker(iKind == 0 ? u"HiddenObjects.External.Desktop.ini"
                                                : u"HiddenObjects.External.Embedded.ini") < 0)
        return RESULT_FAILED;
    // Fetched only after the settings file has loaded. ReadConfiguration and ReadPerLevelKeys read
    // the same member without a test of their own, which is why a missing file has to end the load
    // above.
    CParam* pSettings = m_pExternalParam;

    // 4. Font sizes.
    m_wPopupTextBorder = static_cast<WORD>(pGame->ReadInt(u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", 100));
    m_fMenuFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"MENU_FONT_SIZE_WIDTH", 30.0f);
    m_fMenuFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"MENU_FONT_SIZE_HEIGHT", 30.0f);
    m_dwMenuFontColor = 0xFFFFFFFFu;
    m_fGameFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"GAME_FONT_SIZE_WIDTH", 30.0f);
    m_fGameFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"GAME_FONT_SIZE_HEIGHT", 30.0f);
    m_dwGameFontColor = 0xFFFFFFFFu;
    d->m_fTimerFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"TIMER_FONT_SIZE_WIDTH", 30.0f);
    d->m_fTimerFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"TIMER_FONT_SIZE_HEIGHT", 30.0f);
    d->m_fToolbarFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"TOOLBAR_FONT_SIZE_WIDTH", 30.0f);
    d->m_fToolbarFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"TOOLBAR_FONT_SIZE_HEIGHT", 30.0f);
    d->m_fMoreGamesFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"MOREGAMES_FONT_SIZE_WIDTH", 30.0f);
    d->m_fMoreGamesFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"MOREGAMES_FONT_SIZE_HEIGHT", 30.0f);
    d->m_fLegalsFontWidth = pGame->ReadFloat(u"MAIN_FONT", u"LEGALS_FONT_SIZE_WIDTH", 30.0f);
    d->m_fLegalsFontHeight = pGame->ReadFloat(u"MAIN_FONT", u"LEGALS_FONT_SIZE_HEIGHT", 30.0f);
    d->m_dwHighlightColor = 0xFFFF9600u;
    d->m_dwLegalsTextColor = 0xFFFFFFFFu;
    d->m_dwLegalsLinkColor = 0xFFFF9600u;

    // 5, 6. Font and screenshot.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadFont 002\n");
    if (LoadFont(m_bForceCharsetFont) < 0)
        return RESULT_FAILED;
    // The block shares the world's font pointer so that objects holding only the shared infos can
    // reach it. The destructor does not delete it through the block.
    d->m_pMainFont = m_pFont;
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadScreenshot 003\n");
    if (LoadScreenshot() < 0)
        return RESULT_FAILED;

    // 7, 8. Sounds and music, only with an audio engine.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadSoundsManager 004\n");
    // Without an audio engine the managers are not created and the load goes on silently. With
    // one, a manager that fails to load ends the load.
    if (m_pAudioEngine)
    {
        // The tests run from left to right, so the manager is known to exist before its sound
        // files are read.
        if (LoadSoundsManager() < 0 || !m_pSoundsManager || m_pSoundsManager->OnRawSounds(u"strings/") < 0)
            return RESULT_FAILED;
        m_pSoundsManager->SetVolume(m_fSoundVolume);
    }
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadMusicManager 005\n");
    if (m_pAudioEngine)
    {
        if (LoadMusicManager() < 0 || !m_pMusicManager)
            return RESULT_FAILED;
        m_pMusicManager->m_fMusicVolume = m_fMusicVolume;
    }

    // 9. Lines only.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::PARAM_NAME_FACEBOOK_PLATFORM 008\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::PARAM_NAME_ASK_RATING_PLATFORM 009\n");

    // 10. The menus and their data file.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CMenus 010\n");
    // The menus are created and read their data here, but their own Load waits until step 27,
    // after the strings, the configuration and the title screens are in place.
    m_pMenus = CreateMenus();
    if (!m_pMenus)
        return RESULT_FAILED;
    {
        CStream* pStream = OpenGameFile(u"Load", u"%s_menu_dialog.raw");
        if (!pStream)
            return RESULT_FAILED;
        // The result is kept rather than tested at once, so that the stream is closed and deleted
        // on success and failure alike. The other data files below are read in the same way.
        const HRESULT hr = m_pMenus->Read(pStream);
        pStream->Close();
        delete pStream;
        if (hr < 0)
            return RESULT_FAILED;
    }

    // 11. Strings, symbols and the language.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadStringsManager 011\n");
    if (LoadStringsManager() < 0 || !m_pStringsManager)
        return RESULT_FAILED;
    // A language from the options replaces the manager's own. It has to be set before the calls
    // below, because LoadLanguage is given no language and so names none itself.
    if (m_iOptionsLanguage != WORLD_NO_LANGUAGE)
        m_pStringsManager->m_iLanguage = m_iOptionsLanguage;
    // Each call runs only if the one before it succeeded. Keep the order: symbols, wrap symbols,
    // list of languages, then the texts of the chosen language.
    if (m_pStringsManager->OnRawSymbols(m_iFontType, u"strings/") < 0 ||
        m_pStringsManager->InitWrapSymbols(m_iFontType) < 0 ||
        m_pStringsManager->FindLanguages(m_iFontType, u"strings/") < 0 || LoadLanguage(WORLD_NO_LANGUAGE) < 0)
        return RESULT_FAILED;

    // 12. Brightness: the options' value, else the settings file's.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::LoadBrightnessManager 012\n");
    if (LoadBrightnessManager() < 0 || !m_pBrightnessManager)
        return RESULT_FAILED;
    // A value of -1 means that the options hold no brightness. It must be replaced before the
    // casts below, which would turn it into 65535.
    if (m_wBrightness == -1)
        m_wBrightness = static_cast<SHORT>(pSettings->ReadInt(u"BRIGHTNESS", u"DEFAULT_BRIGHTNESS", 127));
    m_pBrightnessManager->m_wBrightness = static_cast<WORD>(m_wBrightness);
    m_pBrightnessManager->SetBrightness(static_cast<WORD>(m_wBrightness));

    // 13. The score client, only with a network engine and web scoring on.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CWebScoring 013\n");
    // When either condition fails, m_pWebScoring stays null and the game runs without scores. Once
    // the feature is on, however, a client that cannot be created ends the whole load.
    if (m_pNetworkEngine && d->m_bWebScoring)
    {
        m_pWebScoring = CreateWebScoring();
        if (!m_pWebScoring || m_pWebScoring->Load() < 0)
            return FailLoad(u"# CHiddenObjectsWorld::Load failed! CWebScoring error\n");
    }

    // 14. Configuration values.
    if (ReadConfiguration() < 0)
        return RESULT_FAILED;

    // 15. The more-games settings file: the external pack first, then the main one; optional.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::PARAM_NAME_MORE_GAMES_PLATFORM 014\n");
    FormatString(szName, MAX_PATH, u"HiddenObjects.MoreGames.%s.ini", kPlatformName);
    SPackerFile* pMorePack = nullptr;
    // A pack counts only when its file is open and the lookup finds the name in it. The external
    // pack is asked first, so its copy of the settings wins over the one in the main pack. With
    // neither, pMorePack stays null and m_bMoreGames keeps its value.
    if (m_packerExternal.pFile && p->pfGetResPacker && p->pfGetResPacker(szName, &m_packerExternal) >= 0)
        pMorePack = &m_packerExternal;
    else if (p->m_packer.pFile && p->pfGetResPacker && p->pfGetResPacker(szName, &p->m_packer) >= 0)
        pMorePack = &p->m_packer;
    if (pMorePack)
    {
        // Deleting the old settings first keeps a repeated load from losing them; on the first
        // load the pointer is null and nothing happens.
        delete d->m_pMoreGamesParam;
        d->m_pMoreGamesParam = new (std::nothrow) CParamPacker(szName, p->pfGetResPacker, pMorePack);
        if (d->m_pMoreGamesParam)
            d->m_bMoreGames = d->m_pMoreGamesParam->ReadBool(u"MORE_GAMES", u"ENABLE_MORE_GAMES", 0);
    }
    d->m_wTextAlign = 12;

    // 16, 17. Toolbar and borders.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CToolbar 015\n");
    m_pToolbar = CreateToolbar();
    // The pattern of the component steps from here on: create, test for null, then load. The
    // component is already in its member when its load fails, so the later clean-up finds it.
    if (!m_pToolbar || m_pToolbar->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CToolbar error\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CBorders 016\n");
    m_pBorders = CreateBorders();
    if (!m_pBorders || m_pBorders->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CBorders error\n");

    // 18, 19. Hint and stars with their sound files, then the logo keys.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CHint 017\n");
    m_pHint = CreateHint();
    if (!m_pHint)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CHint error\n");
    {
        CStream* pStream = OpenGameFile(u"Load", u"%s_menu_hint.raw");
        if (!pStream)
            return RESULT_FAILED;
        // The sound index is read before the component's own Load, which runs only if the reading
        // succeeded. The stream is closed first in either case.
        const HRESULT hr = m_pHint->ReadSoundIndex(pStream);
        pStream->Close();
        delete pStream;
        if (hr < 0 || m_pHint->Load() < 0)
            return FailLoad(u"# CHiddenObjectsWorld::Load failed! CHint error\n");
    }
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CStars 018\n");
    m_pStars = CreateStars();
    if (!m_pStars)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CStars error\n");
    {
        CStream* pStream = OpenGameFile(u"Load", u"%s_menu_stars.raw");
        if (!pStream)
            return RESULT_FAILED;
        const HRESULT hr = m_pStars->ReadSoundIndex(pStream);
        pStream->Close();
        delete pStream;
        if (hr < 0 || m_pStars->Load() < 0)
            return FailLoad(u"# CHiddenObjectsWorld::Load failed! CStars error\n");
    }
    for (DWORD i = 0; i < LOGO_COUNT; ++i)
    {
        WCHAR szKey[64];
        // Key numbers start at 1 while the slots start at 0: slot 0 reads LOGO_TEXTURE_001_WIN32
        // and slot 3 reads LOGO_TEXTURE_004_WIN32. A missing key falls back to an empty text.
        FormatString(szKey, 64, u"LOGO_TEXTURE_%03d_%s", static_cast<int>(i + 1), kPlatformKey);
        pGame->ReadString(u"LOGOS_INTRO", szKey, u"", d->m_szLogoKeys[i], LOGO_KEY_UNITS);
    }

    // 20. Background; its first intro picture chooses the first screen state.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CBackground 019\n");
    m_pBackground = CreateBackground();
    if (!m_pBackground || m_pBackground->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CBackground error\n");
    // Logo slots 0 to 3 become screen states 1 to 4. For a number outside that range the state
    // stays as it was.
    if (m_pBackground->m_nLogo >= 0 && m_pBackground->m_nLogo < static_cast<INT>(LOGO_COUNT))
        m_iScreenState = 1 + m_pBackground->m_nLogo;

    // 21. Particles: stars, pulses and sparks on, fireworks and texts off.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CParticules 020\n");
    m_pParticules = CreateParticules();
    if (!m_pParticules)
        return RESULT_FAILED;
    // The callback gets the world back through its user data, so the two settings belong together.
    // Both are made before the particles load.
    m_pParticules->SetTextCallback(DrawTextCallback);
    m_pParticules->SetTextUserData(this);
    m_pParticules->SetKinds(14);
    // The twenty entries pair each of the first values 15, 20, 25 and 100 with each second value
    // from 0 to 4. The four pairs with 0 come first, then four entries for each first value, so a
    // new size must not simply be slipped in between.
    static const SParticuleSize kSizes[20] = {{15, 0}, {20, 0}, {25, 0},  {100, 0}, {15, 1},  {15, 2}, {15, 3},
                                              {15, 4}, {20, 1}, {20, 2},  {20, 3},  {20, 4},  {25, 1}, {25, 2},
                                              {25, 3}, {25, 4}, {100, 1}, {100, 2}, {100, 3}, {100, 4}};
    if (m_pParticules->Load(kSizes) < 0)
        return RESULT_FAILED;

    // 22, 23. Flashlight and speech bubble.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CFlashlight 021\n");
    m_pFlashlight = CreateFlashlight();
    if (!m_pFlashlight || m_pFlashlight->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CFlashlight error\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CBubbleText 022\n");
    m_pBubbleText = CreateBubbleText();
    if (!m_pBubbleText || m_pBubbleText->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CBubbleText error\n");

    // 24. Touch markers.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CTouchScreen 023\n");
    m_pTouchScreen = CreateTouchScreen();
    if (!m_pTouchScreen)
        return RESULT_FAILED;
    {
        // The setting is a full width but the marker is given half of it: the default 32 becomes
        // 16.
        const FLOAT fHalf = pGame->ReadFloat(u"TOUCH_SCREEN", u"TOUCH_WIDTH", 32.0f) / 2.0f;
        // Packs alpha, red, green and blue from the top byte down. Each value is masked to 8 bits
        // so that it cannot spill into its neighbour: 300 becomes 44. The defaults 255, 255, 255
        // and 0 give 0xFFFFFF00, an opaque yellow.
        const DWORD dwColor =
            (static_cast<DWORD>(pGame->ReadInt(u"TOUCH_SCREEN", u"TOUCH_COLOR_A", 255) & 0xFF) << 24) |
            (static_cast<DWORD>(pGame->ReadInt(u"TOUCH_SCREEN", u"TOUCH_COLOR_R", 255) & 0xFF) << 16) |
            (static_cast<DWORD>(pGame->ReadInt(u"TOUCH_SCREEN", u"TOUCH_COLOR_G", 255) & 0xFF) << 8) |
            static_cast<DWORD>(pGame->ReadInt(u"TOUCH_SCREEN", u"TOUCH_COLOR_B", 0) & 0xFF);
        // Unlike the loads around it, this one passes only with a result of exactly 0; a positive
        // result ends the load too.
        if (m_pTouchScreen->Load(fHalf, dwColor, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME") != 0)
            return RESULT_FAILED;
    }

    // 25. The game's and the credits' drag inertia.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CInertiaPosition 024\n");
    // The game and the credits each get an object of their own, so that a drag in one leaves no
    // motion behind in the other.
    m_pGameInertia = CreateInertiaPosition();
    if (!m_pGameInertia || m_pGameInertia->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CInertiaPosition error\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CInertiaPosition 025\n");
    m_pCreditsInertia = CreateInertiaPosition();
    if (!m_pCreditsInertia || m_pCreditsInertia->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CInertiaPosition credits error\n");

    // 26. The intro and outro screens with their definitions.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CScreenLayeredMenu 026\n");
    // The helper logs its own errors, so a failure is only passed on here.
    if (LoadLayeredScreen(0, &m_pIntroScreen, u"# CHiddenObjectsWorld::Load failed! CScreenLayeredMenu intro error\n") <
        0)
        return RESULT_FAILED;
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CScreenLayeredMenu 027\n");
    if (LoadLayeredScreen(1, &m_pOutroScreen, u"# CHiddenObjectsWorld::Load failed! CScreenLayeredMenu outro error\n") <
        0)
        return RESULT_FAILED;

    // 27. The menu dialog's own load.
    if (m_pMenus->Load() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! CMenuDialog error\n");

    // 28. The four popup texts at the game font size.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::CPopupText 028\n");
    // The table holds the addresses of the members, so the loop stores each new text straight into
    // the world. Its order must match that of the messages below, which are picked by the same
    // index.
    CPopupText** const ppTexts[4] = {&m_pWaitingText, &m_pLevelIntroText, &m_pInGameText, &m_pTutorialText};
    const WCHAR* const pszTextErrors[4] = {u"# CHiddenObjectsWorld::Load failed! CPopupText waiting error\n",
                                           u"# CHiddenObjectsWorld::Load failed! CPopupText waiting error\n",
                                           u"# CHiddenObjectsWorld::Load failed! CPopupText ingame error\n",
                                           u"# CHiddenObjectsWorld::Load failed! CPopupText tuto error\n"};
    for (DWORD i = 0; i < 4; ++i)
    {
        *ppTexts[i] = CreatePopupText();
        if (!*ppTexts[i] || (*ppTexts[i])->Create(m_fGameFontWidth, m_fGameFontHeight) < 0)
            return FailLoad(pszTextErrors[i]);
    }

    // 29. Levels and tooltips.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 029\n");
    // From here on the level table and its count must be final: the next two steps walk the levels
    // and give every progress record one time per level.
    if (OnPrepareGame() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! OnPrepareGame error\n");

    // 30. The timed mode's per-level keys.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 030\n");
    // Needs the levels of step 29 and the flag read in step 14. With the timed mode off, the
    // stages keep the seconds and zoom they already have.
    if (d->m_bTimeAttack)
        ReadPerLevelKeys();
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 031\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 032\n");
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 033\n");
    m_pMenus->ShowPage(0);

    // 31. Every record's level times, unset; then the normal and timed profiles of every slot.
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::OnLoadProfile 034\n");
    // Arrays left by an earlier load go first, since they may have been sized for another number
    // of levels.
    FreeLevelTimes(d);
    for (DWORD m = 0; m < GAME_MODE_COUNT; ++m)
    {
        for (DWORD s = 0; s < PROFILE_SLOT_COUNT; ++s)
        {
            SProgressRecord& r = d->m_records[m][s];
            // Asks for at least one entry, because a request for zero bytes may return null, which
            // the test below would take for a lack of memory.
            r.m_pLevelTimes =
                static_cast<SLevelTime*>(std::calloc(m_dwLevelCount ? m_dwLevelCount : 1, sizeof(SLevelTime)));
            if (!r.m_pLevelTimes)
                return RESULT_FAILED;
            // The zeroed memory would read as a finished time of 0 seconds, so each entry is
            // explicitly marked as never set.
            for (DWORD i = 0; i < m_dwLevelCount; ++i)
                SetUnsetTime(&r.m_pLevelTimes[i].fFrames, &r.m_pLevelTimes[i].byMinutes, &r.m_pLevelTimes[i].byHours);
            SetUnsetTime(&r.m_fPlayFrames, &r.m_byPlayMinutes, &r.m_byPlayHours);
            SetUnsetTime(&r.m_fBestFrames, &r.m_byBestMinutes, &r.m_byBestHours);
        }
    }
    // Raised while the save files are read and lowered again before TellDamagedSaves, which is
    // called once after all the slots rather than once for each bad file.
    m_bReadingSaves = 1;
    for (DWORD s = 0; s < PROFILE_SLOT_COUNT; ++s)
    {
        // Three slots in two modes make six profile files. The bonus mode's records are not read
        // and keep the unset times from above.
        for (const INT iMode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
        {
            LoadProfileFile(iMode, static_cast<INT>(s), 0);
            // A game to continue is read whole once, so that the Play page never offers one that cannot be.
            const SProgressRecord& r = d->m_records[iMode][s];
            // Only a game that was started and not completed gets the second, checking read. Empty
            // slots and finished games have nothing to continue.
            if (r.m_bUsed && !r.m_bCompleted)
                ReadProfileFile(iMode, static_cast<INT>(s), 1, PROFILE_READ_CHECK);
        }
    }
    m_bReadingSaves = 0;
    TellDamagedSaves();

    // 32. The system cursor, the background fit, a tick.
    ShowCursor(TRUE);
    // A size of zero or less gives a scale of 1, which also avoids the division by zero.
    const double dScaleX = d->m_fBackgroundTextureWidth > 0.0f
                               ? static_cast<double>(p->m_wVirtualWidth) / d->m_fBackgroundTextureWidth
                               : 1.0;
    const double dScaleY = d->m_fBackgroundTextureHeight > 0.0f
                               ? static_cast<double>(p->m_wVirtualHeight) / d->m_fBackgroundTextureHeight
                               : 1.0;
    // The larger ratio wins, so the picture covers the screen both ways and may run over on one
    // side. A 1366 by 768 virtual screen with a 1024 by 768 picture gives about 1.334 and 1, so
    // the scale is 1.334.
    const FLOAT fScale = static_cast<FLOAT>(dScaleX > dScaleY ? dScaleX : dScaleY);
    std::memset(d->m_matBackground, 0, sizeof(d->m_matBackground));
    // A uniform scale: the same factor on the three axes, so the picture keeps its proportions,
    // with no shift.
    d->m_matBackground[0] = d->m_matBackground[5] = d->m_matBackground[10] = fScale;
    d->m_matBackground[15] = 1.0f;
    // The last step that can fail: pictures still being decoded must be done before the load may
    // report success.
    if (pictures.FinishAll() < 0)
        return FailLoad(u"# CHiddenObjectsWorld::Load failed! picture error\n");
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::Load - CManagedWorld::eOK 035\n");
    return RESULT_OK;
}

// Fills the data block from two sources: the game's own settings and the external settings file,
// both of which Load has made sure of. Missing keys take the defaults given in the calls. The
// single way to fail is a bad button particle index, and by then the fields before it have already
// been changed.
HRESULT CHiddenObjectsWorld::ReadConfiguration()
{
    SGameData* d = GameData();
    CParam* pGame = m_pSharedInfos->m_pGameParam;
    CParam* pSettings = m_pExternalParam;
    d->m_iNormalModeVersion = pSettings->ReadInt(u"WEB_SCORING", u"NORMAL_MODE_VERSION", 0);
    d->m_iTimedModeVersion = pSettings->ReadInt(u"WEB_SCORING", u"TIMED_MODE_VERSION", 0);
    pSettings->ReadString(u"WEB_SCORING", u"MAIN_WEB_SITE_URL", u"http://www.kivlander.example/", d->m_szWebSiteUrl,
                          GAME_PATH_UNITS);
    pSettings->ReadString(u"WEB_SCORING", u"WEB_SCORING_SERVER_URL", u"http://scores.kivlander.example/api/",
                          d->m_szScoringUrl, GAME_PATH_UNITS);
    d->m_bFacebook = pSettings->ReadBool(u"FACEBOOK", u"ENABLE_FACEBOOK", 0);
    pSettings->ReadString(u"FACEBOOK", u"FACEBOOK_URL", u"http://www.facebook.example/kivlander", d->m_szFacebookUrl,
                          GAME_PATH_UNITS);
    d->m_bTwitter = pSettings->ReadBool(u"TWITTER", u"ENABLE_TWITTER", 0);
    pSettings->ReadString(u"TWITTER", u"TWITTER_URL", u"http://www.twitter.example/kivlander", d->m_szTwitterUrl,
                          GAME_PATH_UNITS);

    d->m_iMode = GAME_MODE_NONE;
    for (DWORD s = 0; s < PROFILE_SLOT_COUNT; ++s)
    {
        // The level times are not allocated yet; the pointer stays as it is.
        SProgressRecord& r = d->m_records[GAME_MODE_NORMAL][s];
        // The assignment below clears the whole record, its pointer included. Saving the pointer
        // and putting it back keeps an array that is already there from being lost.
        SLevelTime* pTimes = r.m_pLevelTimes;
        r = SProgressRecord{};
        r.m_pLevelTimes = pTimes;
    }
    d->m_dwTotalObjects = 0;
    d->m_dwTotalStages = 0;

    m_fAutoCenterSpeed = pGame->ReadFloat(u"CAMERA", u"AUTO_CENTER_SPEED", 0.005f);
    d->m_bLegals = pGame->ReadBool(u"LEGALS", u"ENABLE_LEGALS", 0);
    const FLOAT fMaxZoom = pGame->ReadFloat(u"CAMERA", u"MAX_ZOOM_REF_RATIO", 1.0f);
    // NaN needs its own test, because it is not less than 1 and would otherwise pass. Values below
    // 1 are raised to 1, so the zoom limit never shrinks the view.
    d->m_fMaxZoomRatio = fMaxZoom < 1.0f || std::isnan(fMaxZoom) ? 1.0f : fMaxZoom;
    // Cuts to whole units and then keeps the low 16 bits: 50.9 gives 50, while 65536 would give 0.
    // TruncateChecked goes first because casting an out-of-range float directly is undefined.
    d->m_wQuizQuestionBorder =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"QUIZZ", u"QUIZZ_QUESTION_TEXT_BORDER", 50.0f)));
    d->m_wQuizAnswersBorder =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"QUIZZ", u"QUIZZ_ANSWERS_TEXT_BORDER", 25.0f)));
    d->m_fObjectsFadeOutSpeed = pGame->ReadFloat(u"TOOLBAR", u"OBJECTS_FADE_OUT_SPEED", 0.05f);
    d->m_fStarsFadeInSpeed = pGame->ReadFloat(u"STARS", u"STARS_FADE_IN_SPEED", 0.01f);
    // Only the low byte counts: 5 stays 5, but 300 becomes 44 and 256 becomes 0.
    d->m_dwSecondsPerStar =
        static_cast<DWORD>(pGame->ReadInt(u"STARS", u"ADD_SECONDS_PER_STAR_IN_TIMED_MODE", 5)) & 0xFF;
    // Whole seconds kept to 16 bits; the miss timer starts at the window.
    d->m_fAbuseSecondsShowed =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"ABUSE", u"ABUSE_SECONDS_SHOWED", 2.0f)));
    d->m_fAbuseWindowSeconds =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"ABUSE", u"IS_ABUSING_UNDER_SECONDS", 2.0f)));
    BYTE byOverClick = static_cast<BYTE>(pGame->ReadInt(u"ABUSE", u"ABUSE_OVER_CLICK", 2) & 0xFF);
    // The limit is at least 2, applied after the cut to a byte: a setting of 256 first becomes 0
    // and is then raised to 2.
    d->m_byAbuseOverClick = byOverClick < 2 ? 2 : byOverClick;
    // Converts seconds to frames at 30 a second: the default window of 2 seconds gives 60 frames.
    // It must follow the reading of the window.
    m_fMissTimer = d->m_fAbuseWindowSeconds * 30.0f;
    // Only whole minutes count, because the fraction is cut before the multiplication: 1.5 charges
    // like 1, and 0.5 gives no frames at all. The skip charge below works the same way.
    d->m_fSolveChargeFrames =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"MINI_GAMES", u"SOLVE_CHARGE_MINUTES", 1.0f))) *
        static_cast<FLOAT>(FRAMES_PER_MINUTE);
    d->m_fSkipChargeFrames =
        static_cast<WORD>(TruncateChecked(pGame->ReadFloat(u"MINI_GAMES", u"SKIP_CHARGE_MINUTES", 3.0f))) *
        static_cast<FLOAT>(FRAMES_PER_MINUTE);
    const INT iParticle = pGame->ReadInt(u"MINI_GAMES", u"ON_BUTTON_PARTICULE_INDEX", 0);
    // The default of 0 lies outside the allowed 1 to 4, so the key is effectively required: a
    // settings file without it ends the load.
    if (iParticle < 1 || iParticle > 4)
        return FailLoad(u"# CHiddenObjectsWorld::Load error ON_BUTTON_PARTICULE_INDEX invalid index !!!\n");
    // The setting counts from 1 and the field from 0, so 1 to 4 are stored as 0 to 3.
    d->m_byButtonParticleIndex = static_cast<BYTE>(iParticle - 1);

    d->m_bTimeAttack = pSettings->ReadBool(u"TIME_ATTACK", u"ENABLE_TIME_ATTACK", 0);
    // The position is the index into m_iSecondsPerObject, so the order must stay extra, hidden,
    // collection, bonus, as the data block declares it.
    const WCHAR* const pszSeconds[TIMED_OBJECT_MODE_COUNT] = {u"SECONDS_PER_EXTRA_OBJECT", u"SECONDS_PER_HIDDEN_OBJECT",
                                                              u"SECONDS_PER_COLLECTION_OBJECT",
                                                              u"SECONDS_PER_BONUS_OBJECT"};
    for (DWORD i = 0; i < TIMED_OBJECT_MODE_COUNT; ++i)
        d->m_iSecondsPerObject[i] = pSettings->ReadInt(u"TIME_ATTACK", pszSeconds[i], 5);
    return RESULT_OK;
}

// Overwrites the seconds and zoom of the hidden-object stages with values from the external
// settings. A missing key writes 0 rather than keeping the earlier value. Load calls this only
// with the timed mode on and after the levels exist.
void CHiddenObjectsWorld::ReadPerLevelKeys()
{
    CParam* pSettings = m_pExternalParam;
    for (DWORD i = 0; i < m_dwLevelCount; ++i)
    {
        CLevel* pLevel = m_ppLevels ? m_ppLevels[i] : nullptr;
        // Other kinds of level are passed over, and this test is also what justifies the cast of
        // their stages below.
        if (!pLevel || pLevel->m_dwType != ELEMENT_TYPE_HIDDEN_OBJECTS)
            continue;
        for (DWORD j = 0; j < pLevel->m_dwStageCount; ++j)
        {
            auto* pStage = static_cast<SHiddenObjectsStage*>(pLevel->GetStage(j));
            if (!pStage)
                continue;
            // The walk follows the next-mode links; each of the four modes is visited at most once, so a
            // cycle of mode blocks ends it.
            bool bVisited[MODE_BLOCK_COUNT] = {};
            // The range test comes before the look-up in bVisited, so a link beyond the last mode
            // ends the walk without reading outside the arrays. For links 0, 2, 0 the walk handles
            // modes 0 and 2 and stops at the second 0.
            for (DWORD dwMode = pStage->dwInitialMode; dwMode < MODE_BLOCK_COUNT && !bVisited[dwMode];
                 dwMode = pStage->modes[dwMode].dwNextMode)
            {
                bVisited[dwMode] = true;
                WCHAR szKey[128];
                // Level and stage numbers in the key start at 1: the second stage of the first
                // level reads a key that begins with LEVEL_1_PARAM_2_ and ends in the name of the
                // object kind.
                FormatString(szKey, 128, u"LEVEL_%d_PARAM_%d_EXTRA_SECONDS_ON_%S", static_cast<int>(i + 1),
                             static_cast<int>(j + 1), OBJECT_KINDS[dwMode].szName);
                pStage->modes[dwMode].dwSeconds = static_cast<DWORD>(pSettings->ReadInt(u"TIME_ATTACK", szKey, 0));
            }
            // A stage whose first mode is out of range had no walk above, and its zoom is left
            // alone too.
            if (pStage->dwInitialMode < MODE_BLOCK_COUNT)
            {
                WCHAR szKey[128];
                FormatString(szKey, 128, u"LEVEL_%d_PARAM_%d_EXTRA_ZOOM", static_cast<int>(i + 1),
                             static_cast<int>(j + 1));
                pStage->fZoomRatio = pSettings->ReadFloat(u"ZOOM_RATIO", szKey, 0.0f);
            }
        }
    }
}

// Creates one title screen, initialises it and reads its definition: instance 0 uses the file
// ending in "_menu_0.raw", instance 1 the one ending in "_menu_1.raw". The screen is stored
// through ppScreen before anything can fail, so after an error it still belongs to the world and
// is cleaned up with it.
HRESULT CHiddenObjectsWorld::LoadLayeredScreen(WORD wInstance, CScreenLayeredMenu** ppScreen, const WCHAR* pszError)
{
    *ppScreen = CreateLayeredScreen(wInstance);
    if (!*ppScreen || (*ppScreen)->Init() < 0)
        return FailLoad(pszError);
    CStream* pStream = OpenGameFile(u"Load", u"%s_menu_%d.raw", wInstance);
    // OpenGameFile has already logged the missing file by name, so pszError is not added.
    if (!pStream)
        return RESULT_FAILED;
    const HRESULT hr = (*ppScreen)->ReadDefinition(pStream);
    pStream->Close();
    delete pStream;
    return hr < 0 ? FailLoad(pszError) : RESULT_OK;
}

// Saves first, while the menus, levels and records still exist, then takes the parts down and the
// managed world last. It also works after a load that stopped half-way, as parts that were never
// made are skipped. A failed save is told to the player but does not change the result; only the
// popup texts and the managed world can make it fail.
HRESULT CHiddenObjectsWorld::Unload()
{
    HRESULT hr = RESULT_OK;
    SGameData* d = GameData();
    // 1, 2. The options, and the game of the current profile; then the games whose saves could not be written
    // earlier. The player hears of a save that fails now, as the last word.
    m_bUnloading = 1;
    // The count is remembered so that only failures during this unload bring up the message, not
    // those from earlier in the session.
    const DWORD dwFailedBefore = m_dwFailedSaves;
    SaveOptions();
    // With no mode chosen there is no current game, and an empty record must not be written over a
    // saved one.
    if (d && m_pMenus && d->m_iMode != GAME_MODE_NONE)
        SaveGame(d->m_byProfile, d->m_iMode);
    WriteUnsavedGames();
    // Has to come before the menus are deleted below, since they show the message.
    if (m_dwFailedSaves != dwFailedBefore && m_pMenus)
        m_pMenus->TellSaveFailure(m_szUserFolder, m_dwSaveError, 1);

    // 3. The components.
    UnloadAndDelete(m_pHint);
    UnloadAndDelete(m_pStars);
    UnloadAndDelete(m_pToolbar);
    UnloadAndDelete(m_pBorders);
    UnloadAndDelete(m_pBackground);
    UnloadAndDelete(m_pParticules);
    UnloadAndDelete(m_pFlashlight);
    UnloadAndDelete(m_pBubbleText);
    UnloadAndDelete(m_pTouchScreen);
    UnloadAndDelete(m_pMoreGames);
    UnloadAndDelete(m_pMoreBonus);
    UnloadAndDelete(m_pGameInertia);
    // CWebScoring::Unload fetches the network engine through the world to destroy its HTTP client.
    // It must therefore run before the managed world unloads; with the engine gone it would merely
    // drop its pointer to the client.
    UnloadAndDelete(m_pWebScoring);
    UnloadAndDelete(m_pCreditsInertia);
    ReleaseAndDelete(m_pIntroScreen);
    ReleaseAndDelete(m_pOutroScreen);
    m_pLayeredScreen = nullptr;
    // The menus go last among the components; CWebScoring's reply handler looks them up through
    // the world, so they outlive the score client.
    UnloadAndDelete(m_pMenus);

    // 4. Levels, tooltips, labels and clock.
    for (DWORD i = 0; m_ppLevels && i < m_dwLevelCount; ++i)
        ReleaseAndDelete(m_ppLevels[i]);
    // The levels are gone, so no index may go on naming one of them.
    m_iLevel = -1;
    for (DWORD i = 0; m_ppTooltips && i < m_dwTooltipCount; ++i)
        ReleaseAndDelete(m_ppTooltips[i]);
    ReleaseAndDelete(m_pLabels);
    ReleaseAndDelete(m_pClock);
    // The loops above have emptied the entries but still needed the counts. This call frees the
    // two arrays themselves and sets the counts to 0.
    DeleteElements();

    // 5. The records' level times.
    if (d)
        FreeLevelTimes(d);

    // 6. The popup texts: a failed unload is reported, and the steps after it still run.
    CPopupText** const ppTexts[4] = {&m_pWaitingText, &m_pLevelIntroText, &m_pInGameText, &m_pTutorialText};
    for (CPopupText** ppText : ppTexts)
    {
        // A failure is only noted in hr: the text is deleted regardless, and the remaining ones
        // still get their turn.
        if (*ppText && (*ppText)->Unload() < 0)
            hr = RESULT_FAILED;
        DeleteComponent(*ppText);
    }

    // 7. Credits, legals and the more-games settings.
    std::free(m_pszCredits);
    m_pszCredits = nullptr;
    FreeLegals();
    if (d)
    {
        // These settings were opened over one of the resource packs, so they go before the managed
        // world closes its packs in the next step.
        delete d->m_pMoreGamesParam;
        d->m_pMoreGamesParam = nullptr;
    }

    // 8. The managed world: managers, gamma ramp, modules, pack.
    if (CManagedWorld::Unload() < 0)
        hr = RESULT_FAILED;
    return hr;
}

// The allocation does not throw: running out of memory gives null, which Load tests before using
// the component. The other Create methods below follow the same rule, and the caller owns the new
// object.
CToolbar* CHiddenObjectsWorld::CreateToolbar()
{
    return new (std::nothrow) CToolbar(m_pSharedInfos);
}

CBorders* CHiddenObjectsWorld::CreateBorders()
{
    return new (std::nothrow) CBorders(m_pSharedInfos);
}

CHint* CHiddenObjectsWorld::CreateHint()
{
    return new (std::nothrow) CHint(m_pSharedInfos);
}

CStars* CHiddenObjectsWorld::CreateStars()
{
    return new (std::nothrow) CStars(m_pSharedInfos);
}

CBackground* CHiddenObjectsWorld::CreateBackground()
{
    return new (std::nothrow) CBackground(m_pSharedInfos);
}

CParticules* CHiddenObjectsWorld::CreateParticules()
{
    return new (std::nothrow) CParticules(m_pSharedInfos);
}

CFlashlight* CHiddenObjectsWorld::CreateFlashlight()
{
    return new (std::nothrow) CFlashlight(m_pSharedInfos);
}

CBubbleText* CHiddenObjectsWorld::CreateBubbleText()
{
    return new (std::nothrow) CBubbleText(m_pSharedInfos);
}

CTouchScreen* CHiddenObjectsWorld::CreateTouchScreen()
{
    return new (std::nothrow) CTouchScreen(m_pSharedInfos);
}

// Load calls this twice, once for the game and once for the credits.
CInertiaPosition* CHiddenObjectsWorld::CreateInertiaPosition()
{
    return new (std::nothrow) CInertiaPosition(m_pSharedInfos);
}

// The instance becomes the element's index: 0 for the intro and 1 for the outro.
CScreenLayeredMenu* CHiddenObjectsWorld::CreateLayeredScreen(WORD wInstance)
{
    return new (std::nothrow) CScreenLayeredMenu(m_pSharedInfos, wInstance);
}

CMenus* CHiddenObjectsWorld::CreateMenus()
{
    return new (std::nothrow) CMenus(m_pSharedInfos);
}

CPopupText* CHiddenObjectsWorld::CreatePopupText()
{
    return new (std::nothrow) CPopupText(m_pSharedInfos);
}

// Reached only when there is a network engine and web scoring is switched on. The constructor
// merely stores the shared infos; the HTTP client is made later, in Load.
CWebScoring* CHiddenObjectsWorld::CreateWebScoring()
{
    return new (std::nothrow) CWebScoring(m_pSharedInfos);
}

// Load does not call this or CreateMoreBonus. Unload and the destructor therefore have to accept
// both members as null.
CMoreGames* CHiddenObjectsWorld::CreateMoreGames()
{
    return new (std::nothrow) CMoreGames(m_pSharedInfos);
}

CMoreBonus* CHiddenObjectsWorld::CreateMoreBonus()
{
    return new (std::nothrow) CMoreBonus(m_pSharedInfos);
}

// Maps a type code from the construct file to its level class. It needs only the shared infos, so
// it can be used without a world object. Null stands for an unknown code as well as for a lack of
// memory, and the caller cannot tell the two apart.
CLevel* NewLevelOfType(SSharedInfos* pSharedInfos, DWORD dwTypeCode, WORD wIndex)
{
    switch (dwTypeCode)
    {
    case ELEMENT_TYPE_HIDDEN_OBJECTS:
        return new (std::nothrow) CHiddenObjectsLevel(pSharedInfos, wIndex);
    case ELEMENT_TYPE_JIGSAW:
        return new (std::nothrow) CJigsawLevel(pSharedInfos, wIndex);
    case ELEMENT_TYPE_SHOOT:
        return new (std::nothrow) CShootLevel(pSharedInfos, wIndex);
    case ELEMENT_TYPE_SLIDING:
        return new (std::nothrow) CSlidingLevel(pSharedInfos, wIndex);
    case ELEMENT_TYPE_MATCH3:
        return new (std::nothrow) CMatch3Level(pSharedInfos, wIndex);
    default:
        return nullptr;
    }
}

// The tooltip counterpart, with the same double meaning of null. It knows only the two tooltip
// codes, so a level's code gives null here.
CTooltip* NewTooltipOfType(SSharedInfos* pSharedInfos, DWORD dwTypeCode, WORD wIndex)
{
    switch (dwTypeCode)
    {
    case ELEMENT_TYPE_TOOLTIP_ZONE:
        return new (std::nothrow) CTooltipZone(pSharedInfos, wIndex);
    case ELEMENT_TYPE_TOOLTIP_USE_ZONE:
        return new (std::nothrow) CTooltipUseZone(pSharedInfos, wIndex);
    default:
        return nullptr;
    }
}

// Adds nothing but the world's shared infos, so a new kind of level belongs in NewLevelOfType and
// not here.
CLevel* CHiddenObjectsWorld::CreateLevel(DWORD dwTypeCode, WORD wIndex)
{
    return NewLevelOfType(m_pSharedInfos, dwTypeCode, wIndex);
}

CTooltip* CHiddenObjectsWorld::CreateTooltip(DWORD dwTypeCode, WORD wIndex)
{
    return NewTooltipOfType(m_pSharedInfos, dwTypeCode, wIndex);
}

CSceneLabels* CHiddenObjectsWorld::CreateSceneLabels(WORD wIndex)
{
    return new (std::nothrow) CSceneLabels(m_pSharedInfos, wIndex);
}

CSceneTimer* CHiddenObjectsWorld::CreateSceneTimer(WORD wIndex)
{
    return new (std::nothrow) CSceneTimer(m_pSharedInfos, wIndex);
}
