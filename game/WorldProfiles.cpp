// CHiddenObjectsWorld: the profile saves (record and game state), the virgin profile, erasing and play time.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/BufferStream.h"
#include "engine/core/DataHeader.h"
#include "engine/core/FileStream.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/Stream.h"
#include "engine/core/TimerFactor.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ProfileFile.h"
#include "game/hud/Hint.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Kernel.h"

namespace
{
bool IsSlot(INT iMode, INT iSlot)
{
    return iMode >= 0 && iMode < static_cast<INT>(GAME_MODE_COUNT) && iSlot >= 0 &&
           iSlot < static_cast<INT>(PROFILE_SLOT_COUNT);
}

// -1, or an index below the count.
bool IsIndexOrNone(INT i, DWORD dwCount)
{
    return i == -1 || (i >= 0 && static_cast<DWORD>(i) < dwCount);
}

// The components' part of the game state: the hint, the toolbar and the clock (fields 24 to 26), each tooltip's and
// each level's state (27, 28), then the progress (29).
constexpr DWORD COMPONENT_PARTS = 3;
constexpr DWORD HINT_FIELD = 24, TOOLTIP_STATES_FIELD = 27, LEVEL_STATES_FIELD = 28, PROGRESS_FIELD = 29;

// The writer of a user file that holds these bytes.
std::function<bool(CStream*)> WriteBytes(const std::vector<BYTE>& bytes)
{
    return [&bytes](CStream* pStream) { return pStream->Write(bytes.data(), 1, static_cast<DWORD>(bytes.size())); };
}
} // namespace

bool CHiddenObjectsWorld::FormatProfileName(INT iMode, INT iSlot, WCHAR* pszName) const
{
    if (!IsSlot(iMode, iSlot) || iMode == GAME_MODE_BONUS)
        return false;
    return FormatString(pszName, MAX_PATH, u"profile_%s_%s_%d.sav", iMode == GAME_MODE_NORMAL ? u"normal" : u"timed",
                        u"full", iSlot) >= 0;
}

void CHiddenObjectsWorld::TakeWorldState(SProfileWorldState* s) const
{
    s->iLevel = m_iLevel;
    // What a leave text waits to lead to (its game left for the menu, or continued and not yet in its level) is
    // what the game asks for.
    const bool bAfterText = m_iLevelAfterText != -1;
    s->iRequestedLevel = bAfterText ? m_iLevelAfterText : m_iRequestedLevel;
    s->iRequestedStage = bAfterText ? m_iStageAfterText : m_iRequestedStage;
    s->fMissTimer = m_fMissTimer;
    s->byMissCount = m_byMissCount;
    s->fZoom = m_fZoom;
    s->fCameraX = m_vCamera.x;
    s->fCameraY = m_vCamera.y;
    s->iWaitingStringId = m_iWaitingStringId;
    s->iLevelIntroStringId = m_pLevelIntroText ? m_pLevelIntroText->m_nStringIndex : -1;
    s->iInGameStringId = m_pInGameText ? m_pInGameText->m_nStringIndex : -1;
}

DWORD CHiddenObjectsWorld::FindInvalidWorldStateField(const SProfileWorldState& s) const
{
    if (!IsIndexOrNone(s.iLevel, m_dwLevelCount))
        return PROFILE_FIRST_STATE_FIELD;
    if (!IsIndexOrNone(s.iRequestedLevel, m_dwLevelCount))
        return PROFILE_FIRST_STATE_FIELD + 1;
    // A requested stage belongs to the requested level, else to the current one; without a level there is none.
    const INT iStageLevel = s.iRequestedLevel != -1 ? s.iRequestedLevel : s.iLevel;
    const CLevel* pLevel = iStageLevel != -1 && m_ppLevels ? m_ppLevels[iStageLevel] : nullptr;
    const bool bStage = iStageLevel == -1 ? s.iRequestedStage == -1
                                          : pLevel && IsIndexOrNone(s.iRequestedStage, pLevel->m_dwStageCount);
    return bStage ? 0 : PROFILE_FIRST_STATE_FIELD + 2;
}

DWORD CHiddenObjectsWorld::CountStateParts(INT iLevel) const
{
    return COMPONENT_PARTS + m_dwTooltipCount + m_dwLevelCount + (iLevel != -1 ? 1 + m_dwTooltipCount : 0);
}

SProfileStatePart CHiddenObjectsWorld::DescribeStatePart(DWORD dwPart) const
{
    if (dwPart < COMPONENT_PARTS)
        return {EProfileStatePart(PROFILE_PART_HINT + dwPart), 0, HINT_FIELD + dwPart};
    DWORD i = dwPart - COMPONENT_PARTS;
    if (i < m_dwTooltipCount)
        return {PROFILE_PART_TOOLTIP_STATE, i, TOOLTIP_STATES_FIELD};
    i -= m_dwTooltipCount;
    if (i < m_dwLevelCount)
        return {PROFILE_PART_LEVEL_STATE, i, LEVEL_STATES_FIELD};
    i -= m_dwLevelCount;
    return i == 0 ? SProfileStatePart{PROFILE_PART_LEVEL_PROGRESS, 0, PROGRESS_FIELD}
                  : SProfileStatePart{PROFILE_PART_TOOLTIP_PROGRESS, i - 1, PROGRESS_FIELD};
}

HRESULT CHiddenObjectsWorld::WriteStatePart(CStream* pStream, DWORD dwPart, INT iLevel)
{
    const SProfileStatePart part = DescribeStatePart(dwPart);
    switch (part.eKind)
    {
    case PROFILE_PART_HINT:
        return m_pHint->WriteState(pStream);
    case PROFILE_PART_TOOLBAR:
        return m_pToolbar->WriteState(pStream);
    case PROFILE_PART_CLOCK:
        return m_pClock->WriteState(pStream);
    case PROFILE_PART_TOOLTIP_STATE:
        return m_ppTooltips[part.dwIndex]->m_dwSaved ? m_ppTooltips[part.dwIndex]->WriteState(pStream) : RESULT_OK;
    case PROFILE_PART_LEVEL_STATE:
        return m_ppLevels[part.dwIndex]->m_dwSaved ? m_ppLevels[part.dwIndex]->WriteState(pStream) : RESULT_OK;
    case PROFILE_PART_LEVEL_PROGRESS:
        return m_ppLevels[iLevel]->WriteProgress(pStream);
    case PROFILE_PART_TOOLTIP_PROGRESS:
        return m_ppTooltips[part.dwIndex]->WriteProgress(pStream);
    }
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::ReadStatePart(CStream* pStream, DWORD dwPart, INT iLevel, DWORD dwVersion)
{
    const SProfileStatePart part = DescribeStatePart(dwPart);
    switch (part.eKind)
    {
    case PROFILE_PART_HINT:
        return m_pHint->ReadState(pStream);
    case PROFILE_PART_TOOLBAR:
        return m_pToolbar->ReadState(pStream);
    case PROFILE_PART_CLOCK:
        return m_pClock->ReadState(pStream, dwVersion);
    case PROFILE_PART_TOOLTIP_STATE:
        return m_ppTooltips[part.dwIndex]->m_dwSaved ? m_ppTooltips[part.dwIndex]->ReadState(pStream, dwVersion)
                                                     : RESULT_OK;
    case PROFILE_PART_LEVEL_STATE:
        return m_ppLevels[part.dwIndex]->m_dwSaved ? m_ppLevels[part.dwIndex]->ReadState(pStream, dwVersion)
                                                   : RESULT_OK;
    case PROFILE_PART_LEVEL_PROGRESS:
        return m_ppLevels[iLevel]->ReadProgress(pStream, dwVersion);
    case PROFILE_PART_TOOLTIP_PROGRESS:
        return m_ppTooltips[part.dwIndex]->ReadProgress(pStream, dwVersion);
    }
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::SaveProfile(CStream* pStream, SProgressRecord* pRecord)
{
    SGameData* d = GameData();
    if (!pStream || !pRecord || !d || !m_pHint || !m_pToolbar || !m_pClock)
        return RESULT_FAILED;
    const SProfileHead head = {PROFILE_VERSION, m_dwLevelCount, m_dwTooltipCount, d->m_dwTotalObjects,
                               d->m_dwTotalStages};
    SProfileWorldState state = {};
    TakeWorldState(&state);
    if (!WriteProfileHead(pStream, head) || !WriteProgressFields(pStream, pRecord, m_dwLevelCount) ||
        !WriteProfileWorldState(pStream, state))
        return RESULT_FAILED;
    // The progress is that of the current level; without one there is none.
    const INT iLevel = IsIndexOrNone(m_iLevel, m_dwLevelCount) ? m_iLevel : -1;
    // A world that holds no game has no hint count to keep: its save (the virgin profile is one) leaves the count
    // unset, which a game started from it reads as the start count.
    const WORD wHints = m_pHint->m_wHintsLeft;
    if (d->m_iMode == GAME_MODE_NONE)
        m_pHint->m_wHintsLeft = HINT_COUNT_UNSET;
    HRESULT hr = RESULT_OK;
    for (DWORD dwPart = 0; dwPart < CountStateParts(iLevel) && hr >= 0; ++dwPart)
        hr = WriteStatePart(pStream, dwPart, iLevel) < 0 ? RESULT_FAILED : RESULT_OK;
    m_pHint->m_wHintsLeft = wHints;
    return hr;
}

HRESULT CHiddenObjectsWorld::LoadProfile(CStream* pStream, SProgressRecord* pRecord, BYTE bReadState, BYTE bForce)
{
    return ReadProfile(pStream, pRecord, bReadState, bForce, 0);
}

HRESULT CHiddenObjectsWorld::ReadProfile(CStream* pStream, SProgressRecord* pRecord, BYTE bReadState, BYTE bForce,
                                         DWORD dwHow)
{
    const bool bNeedLevel = (dwHow & PROFILE_READ_GAME) != 0;
    SGameData* d = GameData();
    const WCHAR* pszLog = m_pSharedInfos->m_szLogPath;
    if (!pStream || !pRecord || !d)
        return RESULT_FAILED;

    SProfileHead head = {};
    const DWORD nHead = ReadProfileHead(pStream, &head);
    if (nHead == 0)
        return RESULT_FAILED;
    if (head.wVersion != PROFILE_VERSION)
    {
        WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile files version has changed !!!\n");
        return RESULT_FAILED;
    }
    const struct
    {
        DWORD dwSaved, dwWorld;
        const WCHAR* pszMessage;
    } counts[4] = {
        {head.dwLevelCount, m_dwLevelCount,
         u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile levels count has changed !!!\n"},
        {head.dwTooltipCount, m_dwTooltipCount,
         u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile tooltips count has changed !!!\n"},
        {head.dwObjectTotal, d->m_dwTotalObjects,
         u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile element count has changed !!!\n"},
        {head.dwStageTotal, d->m_dwTotalStages,
         u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile param count has changed !!!\n"},
    };
    for (DWORD i = 0; i < 4; ++i)
    {
        if (nHead < 2 + i || counts[i].dwSaved != counts[i].dwWorld)
        {
            WriteLog(pszLog, 0, counts[i].pszMessage);
            return RESULT_FAILED;
        }
    }

    // The record is read into a copy with level times of its own: a cut or damaged file leaves it as it was.
    SProgressRecord copy = *pRecord;
    std::vector<SLevelTime> times(m_dwLevelCount ? m_dwLevelCount : 1);
    copy.m_pLevelTimes = times.data();
    auto Commit = [&]()
    {
        if (pRecord->m_pLevelTimes)
            std::memcpy(pRecord->m_pLevelTimes, times.data(), sizeof(SLevelTime) * m_dwLevelCount);
        copy.m_pLevelTimes = pRecord->m_pLevelTimes;
        *pRecord = copy;
        return RESULT_OK;
    };
    if (ReadProgressFields(pStream, &copy, m_dwLevelCount) != PROFILE_FIRST_STATE_FIELD - PROFILE_FIRST_RECORD_FIELD ||
        (m_dwLevelCount && !pRecord->m_pLevelTimes))
        return RESULT_FAILED;
    if (!bReadState || (!copy.m_bUsed && !bForce))
        return bNeedLevel ? RESULT_FAILED : Commit();

    // The game state: the world's members, checked against the levels before anything is used.
    SProfileWorldState state = {};
    if (ReadProfileWorldState(pStream, &state) != 10)
        return RESULT_FAILED;
    if (FindInvalidWorldStateField(state) != 0 || (bNeedLevel && state.iLevel == -1))
    {
        WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile level or stage is invalid !!!\n");
        return RESULT_FAILED;
    }
    if (!m_pHint || !m_pToolbar || !m_pClock)
        return RESULT_FAILED;

    // The components read their parts straight into themselves: what they hold now is kept first, so that a part
    // that breaks off puts back every part read so far, and the world goes on as it was.
    const DWORD nParts = CountStateParts(state.iLevel);
    CBufferStream kept;
    for (DWORD dwPart = 0; dwPart < nParts; ++dwPart)
    {
        if (WriteStatePart(&kept, dwPart, state.iLevel) < 0)
            return RESULT_FAILED;
    }
    // Puts back the parts before dwEnd as they were kept.
    auto PutBack = [&](DWORD dwEnd)
    {
        for (DWORD dwBack = 0; dwBack < dwEnd; ++dwBack)
        {
            if (ReadStatePart(&kept, dwBack, state.iLevel, PROFILE_VERSION) < 0)
            {
                // What the components held cannot come back: the world keeps no game, so nothing saves a mix.
                WriteLog(pszLog, 0, u"# CHiddenObjectsWorld::LoadProfile failed! the game in progress is dropped\n");
                DropGame();
                return RESULT_FAILED;
            }
        }
        return RESULT_OK;
    };
    for (DWORD dwPart = 0; dwPart < nParts; ++dwPart)
    {
        if (ReadStatePart(pStream, dwPart, state.iLevel, head.wVersion) < 0 &&
            !IsToleratedStatePart(DescribeStatePart(dwPart)))
        {
            PutBack(dwPart + 1);
            return RESULT_FAILED;
        }
    }
    // A check reads the whole game and leaves the world as it was.
    if ((dwHow & PROFILE_READ_CHECK) == PROFILE_READ_CHECK)
        return PutBack(nParts);

    // Every part was read: the world's members and texts follow.
    CPopupText* const pTexts[4] = {m_pWaitingText, m_pLevelIntroText, m_pInGameText, m_pTutorialText};
    for (CPopupText* pText : pTexts)
    {
        if (pText)
            pText->Clear();
    }
    m_iLevel = state.iLevel;
    m_iRequestedLevel = state.iRequestedLevel;
    m_iRequestedStage = state.iRequestedStage;
    m_fMissTimer = state.fMissTimer;
    m_byMissCount = state.byMissCount;
    m_fZoom = state.fZoom;
    m_vCamera.x = state.fCameraX;
    m_vCamera.y = state.fCameraY;
    m_iWaitingStringId = state.iWaitingStringId;
    const INT iTextId = state.iLevelIntroStringId != -1 ? state.iLevelIntroStringId : state.iInGameStringId;
    CPopupText* pText = state.iLevelIntroStringId != -1 ? m_pLevelIntroText : m_pInGameText;
    if (iTextId != -1 && pText && m_pStringsManager)
        pText->SetText(iTextId, m_pStringsManager->GetString(iTextId));
    if (CLevel* pLevel = CurrentLevel(); pLevel && pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS)
        pLevel->RearmAmbientSounds();
    return Commit();
}

HRESULT CHiddenObjectsWorld::SaveProfileFile(INT iMode, INT iSlot)
{
    WCHAR szName[MAX_PATH];
    if (!GameData() || !FormatProfileName(iMode, iSlot, szName))
        return RESULT_FAILED;
    // The whole save is made first: when it cannot reach the disk it is kept, and Continue finds the game in it.
    CBufferStream save;
    if (SaveProfile(&save, &GameData()->m_records[iMode][iSlot]) < 0)
        return RESULT_FAILED;
    // Whatever was damaged in the file gives way to this game.
    m_abSaveDamaged[iMode][iSlot] = 0;
    std::vector<BYTE>& unsaved = m_unsavedGames[iMode][iSlot];
    if (!WriteProfileBytes(iMode, iSlot, save.Bytes()))
    {
        unsaved = save.Bytes();
        return RESULT_FAILED;
    }
    unsaved.clear();
    return RESULT_OK;
}

bool CHiddenObjectsWorld::WriteProfileBytes(INT iMode, INT iSlot, const std::vector<BYTE>& bytes)
{
    WCHAR szName[MAX_PATH], szPath[MAX_PATH];
    if (!FormatProfileName(iMode, iSlot, szName))
        return false;
    if (GetUserFilePath(szName, 1, szPath) < 0)
        m_dwSaveError = m_dwUserFolderError;
    else if (WriteUserFile(szPath, WriteBytes(bytes)) >= 0)
        return true;
    NoteSaveFailure();
    return false;
}

void CHiddenObjectsWorld::WriteUnsavedGames()
{
    const SGameData* d = GameData();
    for (INT iMode = GAME_MODE_NORMAL; iMode <= GAME_MODE_TIMED; ++iMode)
        for (INT iSlot = 0; iSlot < static_cast<INT>(PROFILE_SLOT_COUNT); ++iSlot)
        {
            // The game in the world has just been saved (or kept again) on its own.
            std::vector<BYTE>& unsaved = m_unsavedGames[iMode][iSlot];
            const bool bCurrent = d && d->m_iMode == iMode && d->m_byProfile == iSlot;
            if (!bCurrent && !unsaved.empty() && WriteProfileBytes(iMode, iSlot, unsaved))
                unsaved.clear();
        }
}

bool CHiddenObjectsWorld::IsSaveDamaged(INT iMode, INT iSlot) const
{
    return iMode >= GAME_MODE_NORMAL && iMode <= GAME_MODE_TIMED && iSlot >= 0 &&
           iSlot < static_cast<INT>(PROFILE_SLOT_COUNT) && m_abSaveDamaged[iMode][iSlot];
}

bool CHiddenObjectsWorld::KeepDamagedCopy(const WCHAR* pszPath, WCHAR* pszCopy)
{
    // The game's files are a few kilobytes; a file far beyond that is not copied whole into memory.
    constexpr DWORD MAX_COPIED_BYTES = 64u << 20;
    std::vector<BYTE> bytes;
    CFileStream file(STREAM_READ, UserFileName(pszPath), m_fdUserFolder);
    if (file.Open() >= 0)
    {
        const DWORD n = file.GetBytesLeft();
        if (n != STREAM_BYTES_UNKNOWN && n <= MAX_COPIED_BYTES)
        {
            bytes.resize(n);
            if (n && !file.Read(bytes.data(), 1, n))
                bytes.clear();
        }
        file.Close();
    }
    pszCopy[0] = 0;
    if (bytes.empty() || FormatString(pszCopy, MAX_PATH, u"%s.damaged", pszPath) < 0)
        return false;
    return WriteUserFile(pszCopy, WriteBytes(bytes)) >= 0;
}

void CHiddenObjectsWorld::KeepDamagedSave(INT iMode, INT iSlot, const WCHAR* pszPath)
{
    m_abSaveDamaged[iMode][iSlot] = 1;
    WCHAR szCopy[MAX_PATH];
    const bool bKept = KeepDamagedCopy(pszPath, szCopy);
    WriteLog(m_pSharedInfos->m_szLogPath, 1,
             bKept ? u"# CHiddenObjectsWorld: the saved game \"%s\" cannot be read back: a copy is kept as \"%s\"\n"
                   : u"# CHiddenObjectsWorld: the saved game \"%s\" cannot be read back, and no copy of it could be "
                     u"kept\n",
             pszPath, szCopy);
    m_vDamagedSavesToTell.push_back({pszPath, bKept ? szCopy : u""});
    if (!m_bReadingSaves)
        TellDamagedSaves();
}

void CHiddenObjectsWorld::TellDamagedSaves()
{
    if (m_vDamagedSavesToTell.empty() || !m_pMenus)
        return;
    m_pMenus->TellDamagedSaves(m_vDamagedSavesToTell);
    m_vDamagedSavesToTell.clear();
    // The time the message stood on the screen is no play time.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
}

HRESULT CHiddenObjectsWorld::LoadProfileFile(INT iMode, INT iSlot, BYTE bReadState)
{
    return ReadProfileFile(iMode, iSlot, bReadState, 0);
}

HRESULT CHiddenObjectsWorld::ReadProfileFile(INT iMode, INT iSlot, BYTE bReadState, DWORD dwHow)
{
    WCHAR szName[MAX_PATH], szPath[MAX_PATH];
    if (!GameData() || !FormatProfileName(iMode, iSlot, szName))
        return RESULT_FAILED;
    SProgressRecord* pRecord = &GameData()->m_records[iMode][iSlot];
    // A game to continue whose save could not be written is read from what was kept of it.
    if ((dwHow & PROFILE_READ_GAME) && !m_unsavedGames[iMode][iSlot].empty())
    {
        CBufferStream unsaved(m_unsavedGames[iMode][iSlot]);
        return ReadProfile(&unsaved, pRecord, bReadState, 0, dwHow);
    }
    if (GetUserFilePath(szName, 0, szPath) < 0)
        return RESULT_FAILED;
    CFileStream stream(STREAM_READ, UserFileName(szPath), m_fdUserFolder);
    if (stream.Open() < 0)
    {
        LogUnopenedUserFile(szPath, GetLastError());
        // A game to continue whose save has gone cannot be continued either.
        if ((dwHow & PROFILE_READ_GAME) && pRecord->m_bUsed)
            m_abSaveDamaged[iMode][iSlot] = 1;
        return RESULT_FAILED;
    }
    // An emptied file is an erased game, not a damaged one.
    const bool bEmpty = stream.GetBytesLeft() == 0;
    const HRESULT hr = ReadProfile(&stream, pRecord, bReadState, 0, dwHow);
    stream.Close();
    if (hr < 0 && !bEmpty)
        KeepDamagedSave(iMode, iSlot, szPath);
    else if (hr >= 0 && (dwHow & PROFILE_READ_GAME))
        m_abSaveDamaged[iMode][iSlot] = 0;
    return hr;
}

HRESULT CHiddenObjectsWorld::SaveGame(INT iSlot, INT iMode)
{
    // The bonus replay keeps no progress.
    if (iMode == GAME_MODE_BONUS)
        return RESULT_OK;
    return SaveProfileFile(iMode, iSlot);
}

HRESULT CHiddenObjectsWorld::EraseProfile(INT iMode, INT iSlot, BYTE bClearName)
{
    SGameData* d = GameData();
    if (!d || !IsSlot(iMode, iSlot))
        return RESULT_FAILED;
    HRESULT hr = RESULT_OK;
    WCHAR szName[MAX_PATH], szPath[MAX_PATH];
    if (FormatProfileName(iMode, iSlot, szName))
    {
        // The path for reading moves an older name first, so the emptied file is the one read next; it takes the
        // save's place as every save does.
        if (GetUserFilePath(szName, 0, szPath) < 0 || WriteUserFile(szPath, [](CStream*) { return true; }) < 0)
            hr = RESULT_FAILED;
        m_unsavedGames[iMode][iSlot].clear();
        m_abSaveDamaged[iMode][iSlot] = 0;
    }
    // The erased game leaves the world too, so that nothing (the quit, say) writes it again.
    if (d->m_iMode == iMode && d->m_byProfile == iSlot)
        DropGame();
    if (bClearName)
    {
        // A name is written to the options as soon as it changes.
        const bool bNamed = d->m_szProfileNames[iSlot][0] != 0;
        std::memset(d->m_szProfileNames[iSlot], 0, sizeof(d->m_szProfileNames[iSlot]));
        if (bNamed)
            SaveOptions();
    }
    SProgressRecord* pRecord = &d->m_records[iMode][iSlot];
    ResetProgressRecord(pRecord, m_dwLevelCount);
    std::memset(pRecord->m_bTutorialSeen, 0, sizeof(pRecord->m_bTutorialSeen));
    return hr;
}

HRESULT CHiddenObjectsWorld::OnLoadVirginProfile(INT iMode, INT iSlot)
{
    SGameData* d = GameData();
    if (!d || !IsSlot(iMode, iSlot))
        return RESULT_FAILED;
    CStream* pStream = OpenGameFile(u"OnLoadVirginProfile", u"%s_profile.full.raw");
    if (!pStream)
        return RESULT_FAILED;
    // The virgin game state always reaches the world (state read, forced).
    SProgressRecord virgin = {};
    virgin.m_pLevelTimes =
        static_cast<SLevelTime*>(std::calloc(m_dwLevelCount ? m_dwLevelCount : 1, sizeof(SLevelTime)));
    HRESULT hr = virgin.m_pLevelTimes ? LoadProfile(pStream, &virgin, 1, 1) : RESULT_FAILED;
    if (hr >= 0)
    {
        // Only the times are taken; the target's flags, dates (its date-set byte too), best time and tutorial
        // flags stay.
        SProgressRecord* pTarget = &d->m_records[iMode][iSlot];
        const BYTE bDateSet = pTarget->m_bDateSet;
        CopyProgressTimes(pTarget, &virgin, m_dwLevelCount);
        pTarget->m_bDateSet = bDateSet;
    }
    std::free(virgin.m_pLevelTimes);
    pStream->Close();
    delete pStream;
    return hr;
}

void CHiddenObjectsWorld::AddPlayTime(INT iMode, INT iSlot)
{
    SGameData* d = GameData();
    if (!d || !IsSlot(iMode, iSlot))
        return;
    SProgressRecord* r = &d->m_records[iMode][iSlot];
    const double dFrames = m_pSharedInfos->m_dTimeFactor;
    AddToTime(&r->m_fPlayFrames, &r->m_byPlayMinutes, &r->m_byPlayHours, dFrames);
    // Without a current level only the record's own time grows.
    if (r->m_pLevelTimes && m_iLevel >= 0 && static_cast<DWORD>(m_iLevel) < m_dwLevelCount)
    {
        SLevelTime& t = r->m_pLevelTimes[m_iLevel];
        AddToTime(&t.fFrames, &t.byMinutes, &t.byHours, dFrames);
    }
}
