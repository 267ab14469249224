// datatool profile dump and options dump: a profile save and "options.sav", one "name = value" line a field in
// the files' order, read with the game's own readers; a damaged file ends with the field it stopped at.
#include "tools/datatool/Verbs.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FileStream.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "engine/core/Text.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/ConstructFile.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/OptionsFile.h"
#include "game/ProfileFile.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Utf.h"
#include "tools/datatool/GameFilesWorld.h"

namespace
{
const char PROFILE_USAGE[] = "FILE [PACK]";

void Line(const std::string& strName, const std::string& strValue)
{
    std::printf("%s = %s\n", strName.c_str(), strValue.c_str());
}

std::string Number(double d)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.9g", d);
    return sz;
}

std::string Time(FLOAT fFrames, BYTE byMinutes, BYTE byHours)
{
    std::string s = Number(fFrames) + " " + std::to_string(byMinutes) + " " + std::to_string(byHours);
    return IsUnsetTime(fFrames, byMinutes, byHours) ? s + " (unset)" : s;
}

int FieldFails(const std::string& strFile, const char* const* ppszNames, DWORD dwField, const std::string& strWhy)
{
    return DatatoolFail(strFile + ": field " + std::to_string(dwField) + " (" + ppszNames[dwField] + ") " + strWhy);
}

// What an element's reader said when it stopped: ": bad FIELD", or nothing.
std::string Why(const CSceneElement* pElement)
{
    return *pElement->GetReadError() ? std::string(": bad ") + pElement->GetReadError() : std::string();
}

// The bytes a reader of one part of the game state took: "N bytes", or false when it failed.
bool Part(CStream* pStream, const std::string& strName, const std::function<HRESULT()>& read)
{
    const DWORD dwBefore = pStream->GetBytesLeft();
    if (read() < 0)
        return false;
    Line(strName, std::to_string(dwBefore - pStream->GetBytesLeft()) + " bytes");
    return true;
}

int ProfileDump(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 2, "profile dump", PROFILE_USAGE))
        return 2;
    const std::string strFile = argv[0];
    std::unique_ptr<CGameFilesWorld> pWorld;
    if (argc == 2)
    {
        pWorld = std::make_unique<CGameFilesWorld>();
        std::string strWhy;
        if (!pWorld->OpenPack(argv[1], "_raw.full.Win32/", &strWhy) || !pWorld->ReadElements(&strWhy))
            return DatatoolFail(strWhy);
    }
    CFileStream stream(STREAM_READ, Utf8ToUtf16(strFile).c_str());
    if (stream.Open() < 0)
        return DatatoolFail("cannot read " + strFile);
    const char* const* ppszNames = kProfileFieldNames;

    SProfileHead head = {};
    const DWORD nHead = ReadProfileHead(&stream, &head);
    if (nHead >= 1)
        Line(ppszNames[1], std::to_string(head.wVersion));
    if (nHead >= 1 && head.wVersion != PROFILE_VERSION)
        return FieldFails(strFile, ppszNames, 1,
                          "is " + std::to_string(head.wVersion) + ", not " + std::to_string(PROFILE_VERSION));
    const DWORD dwCounts[4] = {head.dwLevelCount, head.dwTooltipCount, head.dwObjectTotal, head.dwStageTotal};
    for (DWORD i = 0; i < 4 && i + 1 < nHead; ++i)
        Line(ppszNames[2 + i], std::to_string(dwCounts[i]));
    if (nHead < 5)
        return FieldFails(strFile, ppszNames, nHead + 1, "is cut short");
    if (pWorld)
    {
        // The checks of the game's reader: every count must be the pack's.
        const DWORD dwPack[4] = {pWorld->m_dwLevelCount, pWorld->m_dwTooltipCount, pWorld->GameData()->m_dwTotalObjects,
                                 pWorld->GameData()->m_dwTotalStages};
        for (DWORD i = 0; i < 4; ++i)
        {
            if (dwCounts[i] != dwPack[i])
                return FieldFails(strFile, ppszNames, 2 + i,
                                  "is " + std::to_string(dwCounts[i]) + ", the pack's game has " +
                                      std::to_string(dwPack[i]));
        }
    }
    // Without a pack the file's own level count sizes the times: it must fit in what the file holds after the
    // record's fixed fields (a file cut inside those ends at the field it was cut in).
    constexpr DWORD kRecordBytes = 31;
    const DWORD dwLeft = stream.GetBytesLeft();
    const DWORD dwRoom = dwLeft > kRecordBytes ? (dwLeft - kRecordBytes) / PROFILE_LEVEL_TIME_BYTES : 0;
    if (dwLeft >= kRecordBytes && head.dwLevelCount > dwRoom)
        return FieldFails(strFile, ppszNames, 13,
                          "is cut short: field 2 (level_count) says " + std::to_string(head.dwLevelCount) +
                              ", the file holds " + std::to_string(dwRoom));
    const DWORD dwLevels = dwLeft >= kRecordBytes ? head.dwLevelCount : 0;

    std::vector<SLevelTime> times(dwLevels + 1);
    SProgressRecord r = {};
    r.m_pLevelTimes = times.data();
    const DWORD nRecord = ReadProgressFields(&stream, &r, dwLevels);
    const std::string strValues[7] = {
        std::to_string(r.m_bUsed) + " " + std::to_string(r.m_bCompleted) + " " + std::to_string(r.m_bSent),
        Time(r.m_fPlayFrames, r.m_byPlayMinutes, r.m_byPlayHours),
        Time(r.m_fBestFrames, r.m_byBestMinutes, r.m_byBestHours),
        std::to_string(r.m_byHour) + " " + std::to_string(r.m_byMinute) + " " + std::to_string(r.m_bySecond),
        std::to_string(r.m_wYear),
        std::to_string(r.m_byMonth) + " " + std::to_string(r.m_byDay) + " " + std::to_string(r.m_bDateSet),
        [&]()
        {
            std::string s;
            for (BYTE b : r.m_bTutorialSeen)
                s += (s.empty() ? "" : " ") + std::to_string(b);
            return s;
        }()};
    for (DWORD i = 0; i < 7 && i < nRecord; ++i)
        Line(ppszNames[PROFILE_FIRST_RECORD_FIELD + i], strValues[i]);
    if (nRecord < 8)
        return FieldFails(strFile, ppszNames, PROFILE_FIRST_RECORD_FIELD + nRecord, "is cut short");
    for (DWORD i = 0; i < dwLevels; ++i)
        Line("level_time_" + std::to_string(i + 1), Time(times[i].fFrames, times[i].byMinutes, times[i].byHours));

    SProfileWorldState s = {};
    const DWORD nState = ReadProfileWorldState(&stream, &s);
    const std::string strState[10] = {std::to_string(s.iLevel),
                                      std::to_string(s.iRequestedLevel),
                                      std::to_string(s.iRequestedStage),
                                      Number(s.fMissTimer),
                                      std::to_string(s.byMissCount),
                                      Number(s.fZoom),
                                      Number(s.fCameraX) + " " + Number(s.fCameraY),
                                      std::to_string(s.iWaitingStringId),
                                      std::to_string(s.iLevelIntroStringId),
                                      std::to_string(s.iInGameStringId)};
    for (DWORD i = 0; i < nState; ++i)
        Line(ppszNames[PROFILE_FIRST_STATE_FIELD + i], strState[i]);
    if (nState < 10)
        return FieldFails(strFile, ppszNames, PROFILE_FIRST_STATE_FIELD + nState, "is cut short");
    // The hint's state: its enabled byte, charge and hints left as the file holds them.
    BYTE bEnabled = 0;
    FLOAT fCharge = 0.0f;
    WORD wHints = 0;
    if (!ReadU8(&stream, &bEnabled) || !ReadF32(&stream, &fCharge) || !ReadU16(&stream, &wHints))
        return FieldFails(strFile, ppszNames, 24, "is cut short");
    Line(ppszNames[24], std::to_string(bEnabled) + " " + Number(fCharge) + " " + std::to_string(wHints));

    if (pWorld)
    {
        // The elements' states, each read by its own reader; the current level's progress after them.
        CHiddenObjectsWorld* w = pWorld.get();
        std::unique_ptr<CToolbar> pToolbar(pWorld->MakeToolbar());
        if (!Part(&stream, ppszNames[25], [&]() { return pToolbar->ReadState(&stream); }))
            return FieldFails(strFile, ppszNames, 25, "does not read");
        if (!Part(&stream, ppszNames[26], [&]() { return w->m_pClock->ReadState(&stream, head.wVersion); }))
            return FieldFails(strFile, ppszNames, 26, "does not read" + Why(w->m_pClock));
        for (DWORD i = 0; i < w->m_dwTooltipCount; ++i)
        {
            if (w->m_ppTooltips[i]->m_dwSaved &&
                !Part(&stream, "tooltip_state_" + std::to_string(i + 1),
                      [&]() { return w->m_ppTooltips[i]->ReadState(&stream, head.wVersion); }))
                return FieldFails(strFile, ppszNames, 27,
                                  "does not read (tooltip " + std::to_string(i + 1) + ")" + Why(w->m_ppTooltips[i]));
        }
        for (DWORD i = 0; i < w->m_dwLevelCount; ++i)
        {
            if (w->m_ppLevels[i]->m_dwSaved &&
                !Part(&stream, "level_state_" + std::to_string(i + 1),
                      [&]() { return w->m_ppLevels[i]->ReadState(&stream, head.wVersion); }))
                return FieldFails(strFile, ppszNames, 28,
                                  "does not read (level " + std::to_string(i + 1) + ")" + Why(w->m_ppLevels[i]));
        }
        if (s.iLevel >= 0 && static_cast<DWORD>(s.iLevel) < w->m_dwLevelCount)
        {
            if (!Part(&stream, "progress_level_" + std::to_string(s.iLevel + 1),
                      [&]() { return w->m_ppLevels[s.iLevel]->ReadProgress(&stream, head.wVersion); }))
                return FieldFails(strFile, ppszNames, 29, "does not read" + Why(w->m_ppLevels[s.iLevel]));
            for (DWORD i = 0; i < w->m_dwTooltipCount; ++i)
                Part(&stream, "progress_tooltip_" + std::to_string(i + 1),
                     [&]() { return w->m_ppTooltips[i]->ReadProgress(&stream, head.wVersion); });
        }
    }
    Line("bytes_left", std::to_string(stream.GetBytesLeft()));
    return 0;
}

std::string Text(const WCHAR* psz)
{
    return Utf16ToUtf8(psz);
}

int OptionsDump(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1, "options dump", "FILE"))
        return 2;
    const std::string strFile = argv[0];
    CFileStream stream(STREAM_READ, Utf8ToUtf16(strFile).c_str());
    if (stream.Open() < 0)
        return DatatoolFail("cannot read " + strFile);
    SOptionsFields f = {};
    const DWORD nRead = ReadOptionsFields(&stream, &f);
    const char* const* ppszNames = kOptionsFieldNames;
    // The version and format bytes are shown as read, also when they are not the game's.
    if (nRead >= 1 || f.wVersion)
        Line(ppszNames[1], std::to_string(f.wVersion));
    if (nRead == 0)
        return FieldFails(strFile, ppszNames, 1,
                          f.wVersion ? "is " + std::to_string(f.wVersion) + ", not " + std::to_string(OPTIONS_VERSION)
                                     : std::string("is cut short"));
    if (nRead >= 2 || f.byFormat)
        Line(ppszNames[2], std::to_string(f.byFormat));
    const std::string strValues[OPTIONS_FIELD_COUNT + 1] = {
        "", "", "", std::to_string(f.bFullscreen), std::to_string(f.iLanguage), std::to_string(f.byProfile),
        Number(f.fMusicVolume), Number(f.fSoundVolume), std::to_string(f.byBrightness), "", std::to_string(f.bAccount),
        Text(f.szLogin),
        // The password is not shown: only its length.
        "(" + std::to_string(GetWideStringLength(f.szPassword)) + " units, not shown)", Text(f.szEmail)};
    for (DWORD i = 3; i <= nRead; ++i)
    {
        if (i == 9)
        {
            for (DWORD k = 0; k < PROFILE_SLOT_COUNT; ++k)
                Line("profile_name_" + std::to_string(k + 1), Text(f.szProfileNames[k]));
        }
        else
            Line(ppszNames[i], strValues[i]);
    }
    if (nRead < OPTIONS_FIELD_COUNT)
        return FieldFails(strFile, ppszNames, nRead + 1,
                          nRead == 1 ? "is " + std::to_string(f.byFormat) + ", not " + std::to_string(OPTIONS_FORMAT)
                                     : std::string("is cut short or damaged"));
    Line("bytes_left", std::to_string(stream.GetBytesLeft()));
    return 0;
}
} // namespace

DATATOOL_VERB("profile", "dump", PROFILE_USAGE, ProfileDump);
DATATOOL_VERB("options", "dump", "FILE", OptionsDump);
