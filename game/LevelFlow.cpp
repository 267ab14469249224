// CHiddenObjectsWorld level flow: preparing the levels and tooltips from the construct file, entering levels,
// new, continued and bonus games, level and stage requests, the end of the game, tooltips opened by stage
// actions, language changes, the title screens, and the credits and legals texts; the construct and tutorial
// files' readers and writers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/core/Text.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/MainFontLoader.h"
#include "engine/services/MusicManager.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/ConstructFile.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Flashlight.h"
#include "game/hud/Hint.h"
#include "game/hud/Stars.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/Level.h"
#include "game/scene/SceneElement.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"

namespace
{
constexpr const WCHAR* kStringsFolder = u"strings/";

// Accepts a code by range, so it counts on the level type codes from ELEMENT_TYPE_HIDDEN_OBJECTS
// to ELEMENT_TYPE_MATCH3 being consecutive. A level type numbered outside that range makes
// ReadConstructFile refuse the whole file until this test is widened.
bool IsLevelType(DWORD dwType)
{
    return dwType >= ELEMENT_TYPE_HIDDEN_OBJECTS && dwType <= ELEMENT_TYPE_MATCH3;
}

bool IsTooltipType(DWORD dwType)
{
    return dwType == ELEMENT_TYPE_TOOLTIP_ZONE || dwType == ELEMENT_TYPE_TOOLTIP_USE_ZONE;
}

// Reads a 32-bit count and then that many 32-bit type codes, each of which pfValid must accept. On
// failure the list may hold the codes read so far, so the caller must not use it.
bool ReadTypes(CStream* pStream, std::vector<DWORD>* pTypes, bool (*pfValid)(DWORD))
{
    DWORD dwCount = 0;
    // The count is checked against what is left in the stream before the loop trusts it. The
    // product is taken in 64 bits because a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the check.
    if (!ReadU32(pStream, &dwCount) || StreamHasFewer(pStream, uint64_t(dwCount) * 4))
        return false;
    pTypes->clear();
    for (DWORD i = 0; i < dwCount; ++i)
    {
        DWORD dwType = 0;
        if (!ReadU32(pStream, &dwType) || !pfValid(dwType))
            return false;
        pTypes->push_back(dwType);
    }
    return true;
}

// "_strings.%s%s%s": the language code, the table's part and the suffix of the font type.
void FormatTableName(WCHAR* pszOut, INT iLanguage, const WCHAR* pszPart, INT iFontType)
{
    const WCHAR* pszSuffix = iFontType == STRINGS_MODE_INDEXED ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw";
    FormatString(pszOut, MAX_PATH, u"%s_strings.%s%s%s", kStringsFolder, g_aStringsLanguages[iLanguage].pszCode,
                 pszPart, pszSuffix);
}

// Clears the caller's pointer as well, so closing twice does nothing. OnPrepareGame depends on
// this: it closes the construct file midway and calls this again at its common end, where the
// pointer may be null or hold the tutorial stream.
void CloseStream(CStream** ppStream)
{
    if (*ppStream)
    {
        (*ppStream)->Close();
        delete *ppStream;
        *ppStream = nullptr;
    }
}
} // namespace

// The layout is the data build, the counted level types, the counted tooltip types and two switch
// bytes, with no padding. Three levels and one tooltip take 4 + 16 + 8 + 2 = 30 bytes. *pszField
// is set before each part is read, so after a failure it names the part that could not be read;
// after a success it means nothing.
bool ReadConstructFile(CStream* pStream, SConstructFile* pOut, const char** pszField)
{
    *pszField = "data build";
    if (!ReadU32(pStream, &pOut->dwDataBuild))
        return false;
    *pszField = "level types";
    if (!ReadTypes(pStream, &pOut->levelTypes, IsLevelType))
        return false;
    *pszField = "tooltip types";
    if (!ReadTypes(pStream, &pOut->tooltipTypes, IsTooltipType))
        return false;
    *pszField = "tutorial page switches";
    // The two switches share one field name, so the log does not tell which of them was short.
    return ReadU8(pStream, &pOut->bTutorialPage6) && ReadU8(pStream, &pOut->bTutorialPage7);
}

// Must write the fields in exactly the order and widths that ReadConstructFile reads. The type
// codes are not checked here: a code that IsLevelType or IsTooltipType refuses is written without
// complaint and makes the reader fail later.
bool WriteConstructFile(CStream* pStream, const SConstructFile& file)
{
    if (!WriteU32(pStream, file.dwDataBuild) || !WriteU32(pStream, DWORD(file.levelTypes.size())) ||
        !WriteU32s(pStream, file.levelTypes.data(), DWORD(file.levelTypes.size())) ||
        !WriteU32(pStream, DWORD(file.tooltipTypes.size())) ||
        !WriteU32s(pStream, file.tooltipTypes.data(), DWORD(file.tooltipTypes.size())))
        return false;
    return WriteU8(pStream, file.bTutorialPage6) && WriteU8(pStream, file.bTutorialPage7);
}

// The file has no count of its own: it is read as exactly TUTORIAL_FILE_IDS 32-bit ids, and pdwIds
// must have room for them all. Changing that constant changes the file format for this reader and
// for WriteTutorialFile.
bool ReadTutorialFile(CStream* pStream, DWORD* pdwIds)
{
    return ReadU32s(pStream, pdwIds, TUTORIAL_FILE_IDS);
}

bool WriteTutorialFile(CStream* pStream, const DWORD* pdwIds)
{
    return WriteU32s(pStream, pdwIds, TUTORIAL_FILE_IDS);
}

// ---------------------------------------------------------------------------------------------------------------
// Preparing the game.

bool CHiddenObjectsWorld::PrepareElement(CSceneElement* pElement, const WCHAR* pszFile, INT iIndex, bool bLoadFiles)
{
    SSharedInfos* p = m_pSharedInfos;
    // A null element means that its Create method could not make one, for example for an unknown
    // type code, so both failures end in the same log line.
    if (!pElement || pElement->Init() < 0)
    {
        WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnPrepareGame failed! element %d of \"%s\"\n", iIndex,
                 pszFile);
        return false;
    }
    // OpenGameFile fills the data prefix and the number into the pattern and logs a missing file
    // itself, so this path returns without a second message.
    CStream* pStream = OpenGameFile(u"OnPrepareGame", pszFile, iIndex);
    if (!pStream)
        return false;
    // The result is kept in a variable so that the stream is closed on success and failure alike,
    // before the files are loaded.
    const bool bRead = pElement->ReadDefinition(pStream) >= 0;
    CloseStream(&pStream);
    // Levels and tooltips pass bLoadFiles as false and have only their definitions in memory after
    // the preparation; a level's files are loaded when EnterLevel enters it.
    if (!bRead || (bLoadFiles && pElement->LoadFiles() < 0))
    {
        WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnPrepareGame failed! definition %d of \"%s\"\n", iIndex,
                 pszFile);
        return false;
    }
    return true;
}

// Builds the levels, tooltips, labels and clock in the order of the construct file and stops at
// the first failure. What was made until then stays in the members and is not freed here.
HRESULT CHiddenObjectsWorld::OnPrepareGame()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // The numbered steps show in the log how far the preparation came. Steps 10 and 11 are written
    // on every path, so the number before them tells where it stopped: a missing tooltip file
    // leaves 5, 10, 11.
    auto Step = [p](int iStep) { WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnPrepareGame %03d\n", iStep); };

    Step(1);
    InitRandom(p, DWORD(GetSystemRandom()));
    Step(2);
    CStream* pStream = nullptr;
    HRESULT hr = RESULT_FAILED;
    // One pass that stops at the first failure; the end below runs in every case.
    do
    {
        pStream = OpenGameFile(u"OnPrepareGame", u"%s_construct.raw", 0);
        if (!pStream)
            break;
        SConstructFile construct;
        const char* pszField = "";
        if (!ReadConstructFile(pStream, &construct, &pszField))
        {
            WCHAR szField[64];
            NarrowToWide(pszField, szField);
            WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnPrepareGame failed! construct file: %s\n", szField);
            break;
        }
        // Closed before the elements are made, because pStream is used again for the tutorial
        // file.
        CloseStream(&pStream);
        pData->m_dwDataBuild = construct.dwDataBuild;
        pData->m_bTutorialPage6 = construct.bTutorialPage6;
        pData->m_bTutorialPage7 = construct.bTutorialPage7;
        Step(3);
        Step(4);

        const DWORD dwLevels = DWORD(construct.levelTypes.size());
        // At least one entry is allocated, so a null result can only mean that memory ran out,
        // even for a construct file without levels. The zeroed entries let the code that walks the
        // array tell an element that was never made.
        m_ppLevels = static_cast<CLevel**>(std::calloc(dwLevels ? dwLevels : 1, sizeof(CLevel*)));
        if (!m_ppLevels)
            break;
        // The count is set before the elements exist, so after a failure halfway it covers entries
        // that are still null. Loops over the levels have to test each entry.
        m_dwLevelCount = dwLevels;
        bool bGood = true;
        // Each new level is stored in the array before it is prepared. If PrepareElement then
        // fails, the world still holds the level and can delete it later. The same holds for the
        // tooltips, labels and clock below.
        for (DWORD j = 0; j < dwLevels && bGood; ++j)
            bGood = PrepareElement(m_ppLevels[j] = CreateLevel(construct.levelTypes[j], WORD(j)), u"%s_level_%d.raw",
                                   INT(j), false);
        if (!bGood)
            break;

        Step(5);
        const DWORD dwTooltips = DWORD(construct.tooltipTypes.size());
        m_ppTooltips = static_cast<CTooltip**>(std::calloc(dwTooltips ? dwTooltips : 1, sizeof(CTooltip*)));
        if (!m_ppTooltips)
            break;
        m_dwTooltipCount = dwTooltips;
        for (DWORD j = 0; j < dwTooltips && bGood; ++j)
            bGood = PrepareElement(m_ppTooltips[j] = CreateTooltip(construct.tooltipTypes[j], WORD(j)),
                                   u"%s_tooltip_%d.raw", INT(j), false);
        if (!bGood)
            break;

        // The labels and the clock keep their meshes for the whole game.
        Step(6);
        if (!PrepareElement(m_pLabels = CreateSceneLabels(0), u"%s_labels_%d.raw", 0, true))
            break;
        Step(7);
        if (!PrepareElement(m_pClock = CreateSceneTimer(0), u"%s_timer_%d.raw", 0, true))
            break;

        Step(8);
        if (!(pStream = OpenGameFile(u"OnPrepareGame", u"%s_menu_tuto.raw", 0)))
            break;
        if (!ReadTutorialFile(pStream, pData->m_dwTutorialTextIds))
        {
            WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnPrepareGame failed! tutorial ids\n");
            break;
        }
        Step(9);
        // Reached only when no step left the block early; every break leaves hr at RESULT_FAILED.
        hr = RESULT_OK;
    } while (false);
    Step(10);
    CloseStream(&pStream);
    Step(11);
    return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// Levels.

CLevel* CHiddenObjectsWorld::CurrentLevel() const
{
    // The sign is tested before the cast, since -1 as a DWORD would be a huge index. A null entry
    // of the array is returned as it is, so null can also mean a level that was never made.
    if (!m_ppLevels || m_iLevel < 0 || static_cast<DWORD>(m_iLevel) >= m_dwLevelCount)
        return nullptr;
    return m_ppLevels[m_iLevel];
}

// Makes a level the one being played, in one of two ways: resuming it as the profile left it, or
// entering it anew. Both then share the save, the sounds and the reset of hint, camera and
// tooltips. A failure to load files or build the stage returns before the record is marked and
// saved.
HRESULT CHiddenObjectsWorld::EnterLevel(INT iLevel)
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // The waiting requests are taken and cleared before the first check, so a failed entry leaves
    // none behind. Only the resume branch hands them on; a fresh entry drops them.
    const INT iLevelAfterText = m_iLevelAfterText, iStageAfterText = m_iStageAfterText;
    m_iLevelAfterText = m_iStageAfterText = -1;
    if (!m_ppLevels || iLevel < 0 || DWORD(iLevel) >= m_dwLevelCount || !m_ppLevels[iLevel])
        return RESULT_FAILED;
    CLevel* pLevel = m_ppLevels[iLevel];
    const bool bRecord = pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT);
    // Null when the mode has no record, as with GAME_MODE_NONE, so later uses test it. The resume
    // test below reads it without a check because it first requires the normal or the timed mode.
    SProgressRecord* pRecord = bRecord ? &pData->m_records[pData->m_iMode][pData->m_byProfile] : nullptr;
    const bool bAudio = m_pAudioEngine && m_pSoundsManager;

    // The title screens' pictures are not kept through a level, whichever screen it was entered from (a bonus
    // level goes back to its panel over the title screen).
    for (CScreenLayeredMenu* pScreen : {m_pIntroScreen, m_pOutroScreen})
        if (pScreen && pScreen->m_bLoaded && pData->m_iMode != GAME_MODE_BONUS)
            pScreen->UnloadFiles();

    const bool bPlayedRecord = pData->m_iMode == GAME_MODE_NORMAL || pData->m_iMode == GAME_MODE_TIMED;
    // All the conditions are needed: a requested stage of the same level is a new entry, and so is
    // a level whose record is not marked used yet. The mark is set only further down, after this
    // test.
    if (bPlayedRecord && pRecord->m_bUsed && iLevel == m_iLevel && m_iRequestedStage == -1)
    {
        // Resuming the level of a continued game: its stage is not entered again. Saved over a leave text, it asks
        // again for what the text leads to; the play shows the text first, and the switch follows once it is read.
        m_iRequestedLevel = iLevelAfterText;
        m_iRequestedStage = iStageAfterText;
        SStageBase* pStage = pLevel->GetStage(pLevel->m_dwCurrentStage);
        // The stage sound comes back only while its objective text has not been shown.
        if (bAudio && pStage && pStage->wStageSound != SOUND_NONE && !pStage->objective.bDone)
        {
            m_pSoundsManager->AddSound(pStage->wStageSound, 0);
            pLevel->PlayButtonSound(pStage->wStageSound);
        }
        if (!pLevel->m_bLoaded && pLevel->LoadFiles() < 0)
            return RESULT_FAILED;
        pLevel->RearmAmbientSounds();
    }
    else
    {
        // The level that was current until now, which can be pLevel itself. With no stage
        // requested its files are dropped and loaded again below; a stage change within the level
        // keeps them loaded.
        CLevel* pCurrent = CurrentLevel();
        if (pCurrent && m_iRequestedStage == -1 && pCurrent->m_bLoaded)
            pCurrent->UnloadFiles();
        if (iLevel != m_iLevel)
            pData->m_vLook = {0.0f, 0.0f, 0.0f};
        // From here on CurrentLevel returns the new level, even if loading its files fails just
        // below.
        m_iLevel = iLevel;
        m_iRequestedLevel = -1;
        if (m_iRequestedStage != -1)
        {
            // A stage number the level does not have is forgotten and the level keeps its current
            // stage. The request is cleared either way, or the next entry would be taken for a
            // stage change.
            if (DWORD(m_iRequestedStage) < pLevel->m_dwStageCount)
                pLevel->m_dwCurrentStage = DWORD(m_iRequestedStage);
            m_iRequestedStage = -1;
        }
        if (!pLevel->m_bLoaded && pLevel->LoadFiles() < 0)
            return RESULT_FAILED;
        // The cast relies on the type code alone, so a level of this type must be a
        // CHiddenObjectsLevel or a class derived from it. The other types go through EnterStage,
        // which can fail.
        if (pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS)
            static_cast<CHiddenObjectsLevel*>(pLevel)->EndMode(1, -1, -1);
        else if (pLevel->EnterStage(STAGE_ENTER_NEW) < 0)
            return RESULT_FAILED; // a mini-game stage whose board cannot be built
        // The snapshots follow the stage entry, so they hold the flags as the entered stage left
        // them. A resumed level does not come here and keeps the snapshots it has.
        pLevel->SnapshotObjectFlags();
        for (DWORD i = 0; i < m_dwTooltipCount; ++i)
            if (m_ppTooltips[i])
                m_ppTooltips[i]->SnapshotObjectFlags();
        // The kind is checked against TUTORIAL_KIND_COUNT because it indexes the record's array; a
        // level without a tutorial may return a value outside it.
        const DWORD dwKind = pLevel->GetTutorialKind();
        if (pRecord && pLevel->ResetsTutorialOnEntry() && dwKind < TUTORIAL_KIND_COUNT)
            pRecord->m_bTutorialSeen[dwKind] = 0;
    }

    // Marked before the save, so that the file already holds a used record and a later continue
    // takes the resume branch above.
    if (pRecord)
        pRecord->m_bUsed = 1;
    if (!pData->m_bDeveloperMode && bRecord)
        SaveGame(pData->m_byProfile, pData->m_iMode);

    if (bAudio)
    {
        // The sounds of the level and of all tooltips, the hint, the stars and the menu click are
        // made ready first and FlushSounds comes last. A sound added to this group belongs before
        // the flush.
        pLevel->PlayStageSounds();
        for (DWORD i = 0; i < m_dwTooltipCount; ++i)
            if (m_ppTooltips[i])
                m_ppTooltips[i]->PlayStageSounds();
        if (m_pHint)
            m_pHint->LoadSound();
        // The stars' sound is made ready with the hint's, so the flush keeps it and a found star is heard.
        if (m_pStars)
            m_pStars->LoadSound();
        if (m_pMenus)
            m_pMenus->LoadClickSound();
        m_pSoundsManager->FlushSounds();
    }
    if (m_pHint)
        m_pHint->ResetHint();
    ResetCamera();
    if (m_pToolbar)
        m_pToolbar->UpdateButtons();
    if (m_pFlashlight)
        m_pFlashlight->Reset();
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->ResetClosed();
    if (m_pAudioEngine && m_pMusicManager)
        m_pMusicManager->SetVolume(-1.0f, 1);
    return RESULT_OK;
}

// On success the game only has level 0 requested; its files are read when EnterLevel runs. The
// hint's charge is emptied only after the profile was read, so a failed start leaves it alone.
HRESULT CHiddenObjectsWorld::StartNewGame(INT iMode)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    const INT iPrevious = pData->m_iMode;
    pData->m_iMode = iMode;
    // A profile that cannot be read keeps the menus and the mode where they were, so nothing is saved over it;
    // only a read that had to drop the game leaves no mode.
    if (OnLoadVirginProfile(iMode, pData->m_byProfile) < 0)
    {
        if (pData->m_iMode == iMode)
            pData->m_iMode = iPrevious;
        return RESULT_FAILED;
    }
    if (m_pHint)
        m_pHint->EmptyCharge();
    RequestLevel(0);
    return RESULT_OK;
}

HRESULT CHiddenObjectsWorld::ContinueGame(INT iMode)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    const INT iPrevious = pData->m_iMode;
    pData->m_iMode = iMode;
    // A save that holds no game to continue, or whose game state cannot be read whole, changes nothing.
    if (ReadProfileFile(iMode, pData->m_byProfile, 1, PROFILE_READ_GAME) < 0)
    {
        if (pData->m_iMode == iMode)
            pData->m_iMode = iPrevious;
        return RESULT_FAILED;
    }
    // Saved with the next stage or level asked for (its leave text showing, still queued, or none), the game comes
    // back to its level as it was, with its text; what was asked for waits for the entry into that level.
    const bool bAfterText = m_iRequestedLevel != -1;
    // Saved in level 4 with level 5 requested, the game requests level 4 again and keeps 5 in
    // m_iLevelAfterText. EnterLevel(4) then resumes level 4 and puts 5 back into
    // m_iRequestedLevel. For a stage change the waiting level is 4 itself, with the stage beside
    // it.
    const INT iLevelAfterText = bAfterText ? m_iRequestedLevel : -1;
    const INT iStageAfterText = bAfterText ? m_iRequestedStage : -1;
    // Cleared before RequestLevel, which would otherwise treat the return to the same level as a
    // stage change and call OnLeave. EnterLevel too would enter the stage instead of resuming.
    if (bAfterText)
        m_iRequestedStage = -1;
    RequestLevel(m_iLevel);
    // Set after RequestLevel, because that call clears both members.
    m_iLevelAfterText = iLevelAfterText;
    m_iStageAfterText = iStageAfterText;
    return RESULT_OK;
}

HRESULT CHiddenObjectsWorld::PlayBonusLevel(INT iLevel)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    // Tested before the mode and the profile are touched, so a bad level number changes nothing.
    if (iLevel < 0 || DWORD(iLevel) >= m_dwLevelCount)
        return RESULT_FAILED;
    const INT iPrevious = pData->m_iMode;
    pData->m_iMode = GAME_MODE_BONUS;
    if (OnLoadVirginProfile(GAME_MODE_BONUS, pData->m_byProfile) < 0)
    {
        if (pData->m_iMode == GAME_MODE_BONUS)
            pData->m_iMode = iPrevious;
        return RESULT_FAILED;
    }
    if (m_pHint)
        m_pHint->EmptyCharge();
    RequestLevel(iLevel);
    return RESULT_OK;
}

void CHiddenObjectsWorld::DropGame()
{
    // The files are released while m_iLevel still names the level; once it is -1, CurrentLevel
    // finds nothing to unload.
    if (CLevel* pLevel = CurrentLevel(); pLevel && pLevel->m_bLoaded)
        pLevel->UnloadFiles();
    m_iLevel = -1;
    m_iRequestedLevel = m_iLevelAfterText = -1;
    m_iRequestedStage = m_iStageAfterText = -1;
    m_pSharedInfos->m_pGameData->m_iMode = GAME_MODE_NONE;
}

// Notes the level to switch to and lets the current one react. The result is OnLeave's when a
// level is really left, 0 when the same level is requested without a stage, and the level number
// itself when none is current: with no current level, RequestLevel(3) returns 3.
INT CHiddenObjectsWorld::RequestLevel(INT iLevel)
{
    INT iResult = iLevel;
    CLevel* pCurrent = CurrentLevel();
    if (pCurrent && (iLevel != m_iLevel || m_iRequestedStage != -1))
        iResult = pCurrent->OnLeave();
    else if (pCurrent)
        iResult = 0;
    // Stored after OnLeave, so this request wins over one that OnLeave might set itself.
    m_iRequestedLevel = iLevel;
    // A new request replaces what a leave text waited to lead to.
    m_iLevelAfterText = m_iStageAfterText = -1;
    return iResult;
}

INT CHiddenObjectsWorld::RequestStage(INT iStage)
{
    // Set before RequestLevel, which tells a stage change from a plain return to the same level by
    // this member.
    m_iRequestedStage = iStage;
    return RequestLevel(m_iLevel);
}

HRESULT CHiddenObjectsWorld::OnGameCompleted(BYTE bNoSave)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    // With bNoSave the record keeps its state, but the end fade runs all the same. The record is
    // completed, dated and timed before SaveGame, so that the file holds all three; ShowOutroMenu
    // later reads m_bCompleted from it.
    if (!bNoSave && pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT))
    {
        SProgressRecord* pRecord = &pData->m_records[pData->m_iMode][pData->m_byProfile];
        pRecord->m_bCompleted = 1;
        StampCompletionDate(pRecord);
        KeepBestTime(pRecord);
        SaveGame(pData->m_byProfile, pData->m_iMode);
    }
    SetScreenState(eScreenEndFade, 1);
    return RESULT_OK;
}

// Also turns round a tooltip that is closing, since every state but open becomes opening. The busy
// counter is set even when the tooltip is open already. An unknown index is ignored.
void CHiddenObjectsWorld::OpenTooltip(DWORD dwTooltip)
{
    if (!m_ppTooltips || dwTooltip >= m_dwTooltipCount || !m_ppTooltips[dwTooltip])
        return;
    CTooltip* pTooltip = m_ppTooltips[dwTooltip];
    m_iTooltipBusy = 3;
    if (pTooltip->m_dwTransitionState != TOOLTIP_OPEN)
        pTooltip->m_dwTransitionState = TOOLTIP_OPENING;
    pTooltip->m_bHidden = 0;
}

void CHiddenObjectsWorld::CloseTooltip(DWORD dwTooltip)
{
    if (!m_ppTooltips || dwTooltip >= m_dwTooltipCount || !m_ppTooltips[dwTooltip])
        return;
    CTooltip* pTooltip = m_ppTooltips[dwTooltip];
    // Unlike in OpenTooltip, the busy counter is set only when there is something to close. The
    // tooltip is marked hidden in either case.
    if (pTooltip->m_dwTransitionState != TOOLTIP_CLOSED)
    {
        m_iTooltipBusy = 3;
        pTooltip->m_dwTransitionState = TOOLTIP_CLOSING;
    }
    pTooltip->m_bHidden = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Languages and the title screens.

void CHiddenObjectsWorld::ChangeLanguage(INT iLanguage)
{
    // Only notes the language and asks for the faded change to the language screen; strings and
    // fonts stay as they are until LoadLanguage runs.
    m_iWantedLanguage = iLanguage;
    SetScreenState(eScreenLanguage, 1);
}

// The strings come first, then the font pages for their script, and only then the menus, toolbar
// and pictures that are laid out with both. A failure in the first two steps returns before
// anything on screen is refreshed.
HRESULT CHiddenObjectsWorld::LoadLanguage(INT iLanguage)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    if (!m_pStringsManager || m_pStringsManager->OnRawLanguage(m_iFontType, kStringsFolder, iLanguage) < 0)
        return RESULT_FAILED;
    // The language the strings manager now holds, not the argument, decides what follows. It is
    // range-checked because it indexes g_aStringsLanguages. In the indexed mode m_pFont must be a
    // CCharsetFont, which the cast takes for granted.
    const INT iCurrent = m_pStringsManager->m_iLanguage;
    if (m_iFontType == STRINGS_MODE_INDEXED && iCurrent >= 0 && iCurrent < LANGUAGE_COUNT &&
        ReloadCharsetPages(m_dwInfoFlags, static_cast<CCharsetFont*>(m_pFont),
                           g_aStringsLanguages[iCurrent].dwScriptBits) < 0)
        return RESULT_FAILED;
    // Without a language there are no new texts to lay out, and this counts as success.
    if (iCurrent == LANGUAGE_NONE)
        return RESULT_OK;
    if (m_pMenus)
        m_pMenus->ShowPage(m_pMenus->m_nCurrentPage);
    if (m_pToolbar)
        m_pToolbar->MeasureAll();
    // Title screens and labels may draw pictures of the language.
    for (CSceneElement* pElement :
         {static_cast<CSceneElement*>(m_pLayeredScreen), static_cast<CSceneElement*>(m_pLabels)})
        if (pElement && pElement->m_bLoaded)
        {
            // Only elements that are loaded are read again; the others pick up the language when
            // they are next loaded.
            pElement->UnloadFiles();
            pElement->LoadFiles();
        }
    if (pData && pData->m_bDeveloperMode)
    {
        for (CPopupText* pText : {m_pWaitingText, m_pLevelIntroText, m_pInGameText, m_pTutorialText})
            if (pText)
                pText->ReloadText(nullptr);
        if (m_pMoreGames)
            m_pMoreGames->ReloadText();
    }
    return RESULT_OK;
}

namespace
{
// What the intro and outro screens share: the other screen and the level unloaded, this one loaded from its
// start, the menu sounds and the music.
CScreenLayeredMenu* ShowTitleScreen(CHiddenObjectsWorld* pWorld, CScreenLayeredMenu* pShown, CScreenLayeredMenu* pOther)
{
    pWorld->m_bTiltReference = 0;
    // The other title screen and the level give up their files before this screen loads its own,
    // so that they are not all in memory together.
    if (pOther && pOther->m_bLoaded)
        pOther->UnloadFiles();
    if (CLevel* pLevel = pWorld->CurrentLevel(); pLevel && pLevel->m_bLoaded)
        pLevel->UnloadFiles();
    if (pShown)
    {
        if (!pShown->m_bLoaded)
            pShown->LoadFiles();
        // Runs for a screen that was loaded already too, so it starts from its beginning each time
        // it is shown.
        pShown->ResetProgress();
    }
    if (pWorld->m_pAudioEngine)
    {
        if (pWorld->m_pMenus)
            pWorld->m_pMenus->LoadClickSound();
        if (pWorld->m_pSoundsManager)
            pWorld->m_pSoundsManager->FlushSounds();
        if (pWorld->m_pMusicManager)
            pWorld->m_pMusicManager->SetVolume(-1.0f, 1);
    }
    return pShown;
}
} // namespace

CScreenLayeredMenu* CHiddenObjectsWorld::ShowIntroMenu()
{
    return ShowTitleScreen(this, m_pIntroScreen, m_pOutroScreen);
}

CScreenLayeredMenu* CHiddenObjectsWorld::ShowOutroMenu()
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    CLevel* pLevel = CurrentLevel();
    // Without a level, a valid mode and a completed record, the outro screen comes without an end
    // text.
    if (pLevel && pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT) &&
        pData->m_records[pData->m_iMode][pData->m_byProfile].m_bCompleted)
    {
        // The level's last text becomes the end text.
        pLevel->OnLeave();
        // These calls work on the current level and have to come before ShowTitleScreen, which
        // unloads its files.
        pLevel->ResetStage();
        QueueInGameText(eScreenInGameText);
    }
    return ShowTitleScreen(this, m_pOutroScreen, m_pIntroScreen);
}

// ---------------------------------------------------------------------------------------------------------------
// Credits and legals.

HRESULT CHiddenObjectsWorld::OnWhoisTextEx(const WCHAR* pszFileName, WCHAR* pszBuffer)
{
    // Reads a small header and the text, and flattens the table into one string with a line for
    // each entry. pszBuffer needs one unit more than the text: a text of the full 4096 units gets
    // its terminator at index 4096.
    SSharedInfos* p = m_pSharedInfos;
    CStream* pStream = OpenResource(pszFileName, 0);
    if (!pStream)
    {
        WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is missing !!!\n",
                 pszFileName);
        return RESULT_FAILED;
    }
    HRESULT hr = RESULT_FAILED;
    DWORD dwUnits = 0, dwEntries = 0;
    BYTE byUnit = 0, byOffset = 0;
    // The entry count is read only to get past it; the text is used as one block and the entries'
    // offsets are not needed.
    if (ReadU8(pStream, &byUnit) && ReadU32(pStream, &dwUnits) && ReadU8(pStream, &byOffset) &&
        ReadU32(pStream, &dwEntries))
    {
        // Checked before the text is read, because the count comes from the file and the buffer
        // has a fixed size.
        if (dwUnits > CREDITS_TEXT_UNITS)
            WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is too big !!!\n",
                     pszFileName);
        else if (byUnit == 2 && byOffset == 2 && ReadUtf16Units(pStream, pszBuffer, dwUnits))
        {
            const WCHAR wBreak = m_pStringsManager ? m_pStringsManager->Symbol(u'|') : u'|';
            // Terminators between entries become line breaks, but the last unit is left alone so
            // that the final terminator adds no empty line. The four units "A", 0, "B", 0 become
            // "A", a line break and "B".
            for (DWORD i = 0; i + 1 < dwUnits; ++i)
                if (pszBuffer[i] == 0 || pszBuffer[i] == wBreak)
                    pszBuffer[i] = u'\n';
            pszBuffer[dwUnits] = 0;
            hr = RESULT_OK;
        }
    }
    CloseStream(&pStream);
    return hr;
}

namespace
{
// The word separator of the current language (none for a language written without separators).
WCHAR WordBreak(const CStringsManager* pStrings)
{
    // Goes by the strings manager's current language, not by the language argument of the caller.
    // A number outside the table gets the ordinary space.
    const INT i = pStrings->m_iLanguage;
    if (i >= 0 && i < LANGUAGE_COUNT && g_aStringsLanguages[i].bAsian)
        return 0;
    return pStrings->Symbol(u' ');
}

// Counts the breaks plus one, so an empty text is one line and a break at the end adds an empty
// line.
DWORD CountLines(const WCHAR* psz)
{
    DWORD n = 1;
    for (; *psz; ++psz)
        n += *psz == u'\n';
    return n;
}
} // namespace

HRESULT CHiddenObjectsWorld::LoadCredits(INT iLanguage)
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // The range check also protects FormatTableName, which indexes the language table without one.
    if (iLanguage < 0 || iLanguage >= LANGUAGE_COUNT || !m_pStringsManager || !m_pFont)
        return RESULT_FAILED;
    // One unit more than a text may hold, so that a text of the full length keeps its terminator.
    const DWORD dwCapacity = CREDITS_TEXT_UNITS + 1;
    WCHAR* pszText = static_cast<WCHAR*>(std::calloc(dwCapacity, sizeof(WCHAR)));
    WCHAR* pszExtra = static_cast<WCHAR*>(std::calloc(dwCapacity, sizeof(WCHAR)));
    HRESULT hr = RESULT_FAILED;
    WCHAR szName[MAX_PATH];
    FormatTableName(szName, iLanguage, u".credits_main", m_iFontType);
    if (pszText && pszExtra && (OnWhoisTextEx(szName, pszText) >= 0 || OnWhoisTextEx(szName, pszText) >= 0))
    {
        WCHAR szExtraKey[LOGO_KEY_UNITS] = {};
        if (p->m_pGameParam)
            p->m_pGameParam->ReadString(u"LOGOS_CREDITS", u"EXTRA_CREDITS_NAME_WIN32", u"", szExtraKey, LOGO_KEY_UNITS);
        if (szExtraKey[0])
        {
            WCHAR szPart[LOGO_KEY_UNITS + 2];
            FormatString(szPart, LOGO_KEY_UNITS + 2, u".%s", szExtraKey);
            FormatTableName(szName, iLanguage, szPart, m_iFontType);
            // The extra credits are optional: if their file cannot be read, the main text is shown
            // alone and the load still succeeds.
            if (OnWhoisTextEx(szName, pszExtra) >= 0)
            {
                // The extra text goes over the main text's terminator with no separator between
                // them. The copy gets only the room left: after 4000 units of main text that is
                // 4097 - 4000 = 97, terminator included.
                const size_t nUsed = std::char_traits<WCHAR>::length(pszText);
                CopyString(pszText + nUsed, dwCapacity - nUsed, pszExtra);
            }
        }
        // Decoded once, after joining, since both files come in the same encoding.
        if (m_iFontType == STRINGS_MODE_INDEXED)
            m_pStringsManager->DecodeIndexed(pszText);
        // Made once and then reused by later loads, which overwrite the text.
        if (!m_pszCredits)
            m_pszCredits = static_cast<WCHAR*>(std::calloc(CREDITS_TEXT_UNITS, sizeof(WCHAR)));
        if (m_pszCredits)
        {
            // The text stands one character right of the logos and the version line, and keeps as far from the
            // screen's right edge.
            const FLOAT fWidth = FLOAT(p->m_wVirtualWidth);
            const FLOAT fGap = std::fabs(pData->m_fLegalsFontWidth);
            m_fCreditsLeft = (m_pMenus ? m_pMenus->CreditsLogosRight() : 0.15f * fWidth) + fGap;
            // With a width of 1000, a border of 50, a gap of 10 and no menus, the text starts at
            // 150 + 10 = 160 and wraps at min(950, 830) = 830. The clamp keeps a negative or too
            // large result out of the conversion to WORD, which could not hold it.
            const FLOAT fWrap = std::min(fWidth - FLOAT(m_wPopupTextBorder), fWidth - m_fCreditsLeft - fGap);
            const WORD wWidth = WORD(std::clamp(fWrap, 0.0f, 65535.0f));
            m_pFont->WrapText(pData->m_fLegalsFontWidth, pData->m_fLegalsFontHeight, pszText, m_pszCredits,
                              CREDITS_TEXT_UNITS, wWidth, WordBreak(m_pStringsManager),
                              m_pStringsManager->m_awNoBreakBefore, m_pStringsManager->m_awNoBreakAfter);
            vec3 vSize;
            m_pFont->MeasureText(&vSize, m_pszCredits, m_fGameFontWidth, m_fGameFontHeight);
            m_fCreditsWidth = vSize.x;
            m_fCreditsHeight = vSize.y;
            m_dwCreditsLines = CountLines(m_pszCredits);
            m_bCreditsRestart = 1;
            // The credits begin with the scroll a full screen height along, whereas Load_Legals
            // begins at 0.
            m_fCreditsScroll = FLOAT(p->m_wVirtualHeight);
            hr = RESULT_OK;
        }
    }
    std::free(pszText);
    std::free(pszExtra);
    return hr;
}

HRESULT CHiddenObjectsWorld::Load_Legals(INT iLanguage)
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // The old lines go before anything can fail, so a failed load leaves an empty or partly filled
    // list and never a mix of two languages. The size, line count and scroll members are shared
    // with the credits, so loading one replaces the other's values.
    FreeLegals();
    if (iLanguage < 0 || iLanguage >= LANGUAGE_COUNT || !m_pStringsManager || !m_pFont)
        return RESULT_FAILED;
    WCHAR szName[MAX_PATH];
    FormatTableName(szName, iLanguage, u".copyrights", m_iFontType);
    CStream* pStream = OpenResource(szName, 0);
    if (!pStream)
    {
        WriteLog(p->m_szLogPath, 0, u"# CHiddenObjectsWorld::Load_Legals failed! \"%s\" is missing !!!\n", szName);
        return RESULT_FAILED;
    }
    HRESULT hr = RESULT_FAILED;
    SStringTableData table;
    WCHAR* pszText = nullptr;
    // The text gets a terminator of its own, so that its last line ends inside the buffer.
    if (ReadStringTable(pStream, &table, true))
        pszText = static_cast<WCHAR*>(std::calloc(size_t(table.nUnits) + 1, sizeof(WCHAR)));
    const DWORD dwUnits = table.nUnits, dwEntries = table.nEntries;
    const WORD* pwOffsets = table.pwOffsets;
    if (pszText)
    {
        // An empty table may have no text pointer, and memcpy must not be given a null one even
        // for zero bytes.
        if (dwUnits)
            std::memcpy(pszText, table.pszText, dwUnits * sizeof(WCHAR));
        if (m_iFontType == STRINGS_MODE_INDEXED)
            m_pStringsManager->DecodeIndexed(pszText);
        const WCHAR wBreak = m_pStringsManager->Symbol(u'|');
        const WORD wVirtual = p->m_wVirtualWidth;
        // Leaves a tenth of the screen and the popup border free: a width of 1000 with a border of
        // 50 gives 1000 - 100 - 50 = 850. A negative result becomes 0 before the cast, which would
        // turn it into a very wide line.
        const INT iWidth = INT(wVirtual) - INT(FLOAT(wVirtual) * 0.1f) - INT(m_wPopupTextBorder);
        const WORD wWidth = WORD(iWidth > 0 ? iWidth : 0);
        m_fCreditsWidth = m_fCreditsHeight = 0.0f;
        m_dwCreditsLines = 0;
        hr = RESULT_OK;
        for (DWORD i = 0; i < dwEntries && hr == RESULT_OK; ++i)
        {
            // An offset past the text names no line.
            if (pwOffsets[i] >= dwUnits)
                continue;
            // Allocated with calloc, so it must be released with free, as FreeLegals does. The
            // zeroed memory also leaves bLink and szLink empty for a plain line.
            SLegalsLine* pLine = static_cast<SLegalsLine*>(std::calloc(1, sizeof(SLegalsLine)));
            if (!pLine)
            {
                hr = RESULT_FAILED;
                break;
            }
            const WCHAR* pszLine = pszText + pwOffsets[i];
            // A leading "@" marks a link and is not shown. The link is copied before wrapping, so
            // the line breaks that WrapText puts into the shown text do not get into it.
            if (*pszLine == u'@')
            {
                pLine->bLink = 1;
                ++pszLine;
            }
            WCHAR szLine[CREDITS_TEXT_UNITS];
            CopyString(szLine, CREDITS_TEXT_UNITS, pszLine);
            for (WCHAR* q = szLine; *q; ++q)
                if (*q == wBreak)
                    *q = u'\n';
            if (pLine->bLink)
                CopyString(pLine->szLink, CREDITS_TEXT_UNITS, szLine);
            m_pFont->WrapText(pData->m_fLegalsFontWidth, pData->m_fLegalsFontHeight, szLine, pLine->szText,
                              CREDITS_TEXT_UNITS, wWidth, WordBreak(m_pStringsManager),
                              m_pStringsManager->m_awNoBreakBefore, m_pStringsManager->m_awNoBreakAfter);
            vec3 vSize;
            m_pFont->MeasureText(&vSize, pLine->szText, pData->m_fLegalsFontWidth, pData->m_fLegalsFontHeight);
            pLine->fWidth = vSize.x;
            pLine->fHeight = vSize.y;
            pLine->dwLines = CountLines(pLine->szText);
            // The heights are added up for the whole list, while each line keeps its own size.
            m_fCreditsHeight += vSize.y;
            // Once added, the line belongs to the list. If adding fails nothing else holds it, so
            // it is freed here, and the loop ends through hr.
            if (m_listLegals.AddLast(pLine) < 0)
            {
                std::free(pLine);
                hr = RESULT_FAILED;
            }
        }
    }
    m_fCreditsScroll = 0.0f;
    m_bCreditsRestart = 1;
    std::free(pszText);
    table.Free();
    CloseStream(&pStream);
    return hr;
}

void CHiddenObjectsWorld::FreeLegals()
{
    // GetFirst also makes the first entry the current one, which RemoveCurrent then unlinks. The
    // entry leaves the list before its memory is freed, and the loop ends when the list is empty,
    // so calling this on an empty list is harmless.
    while (void* pLine = m_listLegals.GetFirst())
    {
        m_listLegals.RemoveCurrent();
        std::free(pLine);
    }
}
