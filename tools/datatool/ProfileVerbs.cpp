// datatool profile dump and options dump: a profile save and "options.sav", one "name = value" line a field in
// the files' order, read with the game's own readers; a damaged file ends with the field it stopped at.
#include "tools/datatool/Verbs.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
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
#include "tools/datatool/StatePrint.h"

namespace
{
const char PROFILE_USAGE[] = "FILE [PACK]";

// Fields are printed as the dump goes along, so those before a damaged one have already been given
// out when the failure is reported.
void Line(const std::string& strName, const std::string& strValue)
{
    std::printf("%s = %s\n", strName.c_str(), strValue.c_str());
}

// Nine significant digits are enough to tell any two floats apart: 0.1f prints as 0.100000001,
// while 30 stays "30".
std::string Number(double d)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.9g", d);
    return sz;
}

// Gives frames, minutes and hours in that order: 12.5 frames, 3 minutes and 1 hour become "12.5 3
// 1", with " (unset)" added when IsUnsetTime says so.
std::string Time(FLOAT fFrames, BYTE byMinutes, BYTE byHours)
{
    std::string s = Number(fFrames) + " " + std::to_string(byMinutes) + " " + std::to_string(byHours);
    return IsUnsetTime(fFrames, byMinutes, byHours) ? s + " (unset)" : s;
}

// dwField is both the number shown and the index into the name table, so it must be a field the
// table has. The status of DatatoolFail is passed on for the caller to return.
int FieldFails(const std::string& strFile, const char* const* ppszNames, DWORD dwField, const std::string& strWhy)
{
    return DatatoolFail(strFile + ": field " + std::to_string(dwField) + " (" + ppszNames[dwField] + ") " + strWhy);
}

// What an element's reader said when it stopped: " (bad FIELD)", or nothing.
std::string Why(const CSceneElement* pElement)
{
    return pElement && *pElement->GetReadError() ? std::string(" (bad ") + pElement->GetReadError() + ")"
                                                 : std::string();
}

// A part of the game state as the dump names it.
std::string PartName(const SProfileStatePart& part, INT iLevel)
{
    switch (part.eKind)
    {
    // Indexes count from 0 and the printed names from 1, so index 0 is "tooltip_state_1".
    case PROFILE_PART_TOOLTIP_STATE:
        return "tooltip_state_" + std::to_string(part.dwIndex + 1);
    case PROFILE_PART_LEVEL_STATE:
        return "level_state_" + std::to_string(part.dwIndex + 1);
    // The level comes from iLevel, the level the save was made in, and not from the part's own
    // index.
    case PROFILE_PART_LEVEL_PROGRESS:
        return "progress_level_" + std::to_string(iLevel + 1);
    case PROFILE_PART_TOOLTIP_PROGRESS:
        return "progress_tooltip_" + std::to_string(part.dwIndex + 1);
    default:
        return kProfileFieldNames[part.dwField];
    }
}

// The element whose reader takes a part (none for the hint and the toolbar).
CSceneElement* PartElement(CGameFilesWorld* w, const SProfileStatePart& part, INT iLevel)
{
    switch (part.eKind)
    {
    case PROFILE_PART_CLOCK:
        return w->m_pClock;
    case PROFILE_PART_TOOLTIP_STATE:
    case PROFILE_PART_TOOLTIP_PROGRESS:
        return w->m_ppTooltips[part.dwIndex];
    case PROFILE_PART_LEVEL_STATE:
        return w->m_ppLevels[part.dwIndex];
    // iLevel is used as an index without a check. ProfileDump must have had the world state
    // accepted by FindInvalidWorldStateField before the parts are read.
    case PROFILE_PART_LEVEL_PROGRESS:
        return w->m_ppLevels[iLevel];
    default:
        return nullptr;
    }
}

// The components' parts after the hint (part 0, shown as the file holds it), each read by the world's own step of
// the profile reader and printed field by field from what it took; a part the game would stop at fails at its
// field, a tooltip's progress that the game tolerates cut is named so.
int DumpStateParts(CGameFilesWorld* w, CStream* pStream, const std::string& strFile, INT iLevel, DWORD dwVersion)
{
    // The number of parts depends on the level, so iLevel has to be the one read from this save.
    const DWORD nParts = w->CountStateParts(iLevel);
    for (DWORD dwPart = 1; dwPart < nParts; ++dwPart)
    {
        const SProfileStatePart part = w->DescribeStatePart(dwPart);
        CSceneElement* pElement = PartElement(w, part, iLevel);
        // State parts are skipped for an element whose m_dwSaved is zero: nothing is read from the
        // stream and no line is printed. Both state kinds have an element, so the pointer can be
        // used without a test.
        const bool bState = part.eKind == PROFILE_PART_TOOLTIP_STATE || part.eKind == PROFILE_PART_LEVEL_STATE;
        if (bState && !pElement->m_dwSaved)
            continue;
        const std::string strName = PartName(part, iLevel);
        // The same tooltip can be read twice, once for its state and once for its progress. An
        // error left from the earlier part would otherwise count against this one.
        if (pElement)
            pElement->ClearReadError();
        // The size of a part is known only from how far its reader moved: 500 bytes left before
        // and 460 after print as "40 bytes".
        const DWORD dwBefore = pStream->GetBytesLeft();
        // A reader can report trouble in two ways, by a negative result or by an error text left
        // in the element, and either one counts as a failed read.
        const bool bRead =
            w->ReadStatePart(pStream, dwPart, iLevel, dwVersion) >= 0 && !(pElement && *pElement->GetReadError());
        // Must be tested before the general failure below. The loop then goes on with the next
        // part from wherever the stream stopped.
        if (!bRead && IsToleratedStatePart(part))
        {
            Line(strName, "cut, the game keeps what it read" + Why(pElement));
            continue;
        }
        // Parts follow one another without a gap, so once one does not read, the start of the next
        // is unknown and the dump has to end.
        if (!bRead)
            return FieldFails(strFile, kProfileFieldNames, part.dwField,
                              "does not read (" + strName + ")" + Why(pElement));
        Line(strName, std::to_string(dwBefore - pStream->GetBytesLeft()) + " bytes");
        // The toolbar has no scene element and pElement is null for it, so this case must come
        // before the branches that dereference the pointer.
        if (part.eKind == PROFILE_PART_TOOLBAR)
            PrintToolbarState(strName, *w->m_pToolbar);
        else if (part.eKind == PROFILE_PART_LEVEL_PROGRESS || part.eKind == PROFILE_PART_TOOLTIP_PROGRESS)
            PrintElementProgress(strName, *pElement);
        else
            PrintElementState(strName, *pElement);
    }
    return 0;
}

// Reads the save front to back: head, progress record with the level times, world state, hint,
// then the components' parts. Each reader returns how many fields it got; that many are printed,
// and the next one is named in the failure. The parts need a PACK, since only the pack's elements
// can read them; without it the dump ends after the hint.
int ProfileDump(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 2, "profile dump", PROFILE_USAGE))
        return 2;
    const std::string strFile = argv[0];
    std::unique_ptr<CGameFilesWorld> pWorld;
    // The pack's world is loaded before the save is opened. Later steps test pWorld to know
    // whether there is a game to check against.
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
    // nHead counts the version as the first field and then the four counts, so a whole head gives
    // 5.
    const DWORD nHead = ReadProfileHead(&stream, &head);
    if (nHead >= 1)
        Line(ppszNames[1], std::to_string(head.wVersion));
    // A wrong version has been printed by now, but nothing after it is shown, as the other fields
    // are read in the layout of PROFILE_VERSION.
    if (nHead >= 1 && head.wVersion != PROFILE_VERSION)
        return FieldFails(strFile, ppszNames, 1,
                          "is " + std::to_string(head.wVersion) + ", not " + std::to_string(PROFILE_VERSION));
    const DWORD dwCounts[4] = {head.dwLevelCount, head.dwTooltipCount, head.dwObjectTotal, head.dwStageTotal};
    // One of the fields in nHead is the version. With nHead at 3 the first two counts are printed,
    // and the failure below names field 4.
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
    // The room is zero when no more than the fixed fields remain; without that case the unsigned
    // subtraction would wrap to a huge number.
    const DWORD dwRoom = dwLeft > kRecordBytes ? (dwLeft - kRecordBytes) / PROFILE_LEVEL_TIME_BYTES : 0;
    // Dividing the room instead of multiplying the count keeps a wild count from overflowing, and
    // the test stands before the vector is sized by it.
    if (dwLeft >= kRecordBytes && head.dwLevelCount > dwRoom)
        return FieldFails(strFile, ppszNames, 13,
                          "is cut short: field 2 (level_count) says " + std::to_string(head.dwLevelCount) +
                              ", the file holds " + std::to_string(dwRoom));
    // When the file ends inside the fixed fields no times are asked for, and ReadProgressFields
    // stops at the field that is cut.
    const DWORD dwLevels = dwLeft >= kRecordBytes ? head.dwLevelCount : 0;

    // One element more than needed, so that data() points at real storage even with no levels.
    std::vector<SLevelTime> times(dwLevels + 1);
    SProgressRecord r = {};
    // The record only borrows this array, so times has to live as long as r is used.
    r.m_pLevelTimes = times.data();
    // The seven fixed fields and the level times as one more make 8 when all is read.
    const DWORD nRecord = ReadProgressFields(&stream, &r, dwLevels);
    // All seven texts are built, whatever was read; fields not reached still hold the zeros r
    // started with, and the loop below leaves them out.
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
    // With nRecord at 3, three fields have been printed and this names the fourth of the record.
    if (nRecord < 8)
        return FieldFails(strFile, ppszNames, PROFILE_FIRST_RECORD_FIELD + nRecord, "is cut short");
    for (DWORD i = 0; i < dwLevels; ++i)
        Line("level_time_" + std::to_string(i + 1), Time(times[i].fFrames, times[i].byMinutes, times[i].byHours));

    SProfileWorldState s = {};
    // Returns how many of the ten fields were read, in the order of strState, so nState serves
    // both as the print limit and as the offset of the field that is cut.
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
    // The game refuses a game state whose levels or stage the pack's game does not have.
    if (const DWORD dwBad = pWorld ? pWorld->FindInvalidWorldStateField(s) : 0)
        return FieldFails(
            strFile, ppszNames, dwBad,
            "is " + strState[dwBad - PROFILE_FIRST_STATE_FIELD] +
                (dwBad == PROFILE_FIRST_STATE_FIELD + 2
                     ? std::string(", not a stage of its level in the pack's game")
                     : ", not a level of the pack's game (" + std::to_string(pWorld->m_dwLevelCount) + " levels)"));
    // The hint's state: its enabled byte, charge and hints left as the file holds them.
    BYTE bEnabled = 0;
    FLOAT fCharge = 0.0f;
    WORD wHints = 0;
    // The reads run in the file's order and stop at the first that fails; the three values share
    // field 24, so one message covers them.
    if (!ReadU8(&stream, &bEnabled) || !ReadF32(&stream, &fCharge) || !ReadU16(&stream, &wHints))
        return FieldFails(strFile, ppszNames, 24, "is cut short");
    Line(ppszNames[24], std::to_string(bEnabled) + " " + Number(fCharge) + " " + std::to_string(wHints));

    if (pWorld)
    {
        // The toolbar must exist before the parts are read, because DumpStateParts prints it
        // through this pointer.
        pWorld->m_pToolbar = pWorld->MakeToolbar();
        // A nonzero status means the failure has already been reported, so it is returned as it is
        // and bytes_left is not printed.
        if (const int iStatus = DumpStateParts(pWorld.get(), &stream, strFile, s.iLevel, head.wVersion))
            return iStatus;
    }
    // With a pack this is what follows the last part; without one it also takes in all the
    // components' parts, which were not read.
    Line("bytes_left", std::to_string(stream.GetBytesLeft()));
    return 0;
}

std::string Text(const WCHAR* psz)
{
    return Utf16ToUtf8(psz);
}

// Reads all fields in one call and then prints as many as were accepted. nRead is also the number
// of the last good field, so the one that failed is nRead + 1.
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
    // A version other than zero here was read but refused, so its value is reported against
    // OPTIONS_VERSION; with zero the file is taken to be cut.
    if (nRead == 0)
        return FieldFails(strFile, ppszNames, 1,
                          f.wVersion ? "is " + std::to_string(f.wVersion) + ", not " + std::to_string(OPTIONS_VERSION)
                                     : std::string("is cut short"));
    if (nRead >= 2 || f.byFormat)
        Line(ppszNames[2], std::to_string(f.byFormat));
    // Indexed by field number, so the blanks must stay in place: there is no field 0, fields 1 and
    // 2 are printed above, and field 9 is a list that the loop prints itself.
    const std::string strValues[OPTIONS_FIELD_COUNT + 1] = {
        "", "", "", std::to_string(f.bFullscreen), std::to_string(f.iLanguage), std::to_string(f.byProfile),
        Number(f.fMusicVolume), Number(f.fSoundVolume), std::to_string(f.byBrightness), "", std::to_string(f.bAccount),
        Text(f.szLogin),
        // The password is not shown: only its length.
        "(" + std::to_string(GetWideStringLength(f.szPassword)) + " units, not shown)", Text(f.szEmail)};
    // Starts after the version and format; with nRead at 1 or 2 it prints nothing.
    for (DWORD i = 3; i <= nRead; ++i)
    {
        // Field 9 holds one name for each profile slot and becomes that many lines, numbered from
        // 1.
        if (i == 9)
        {
            for (DWORD k = 0; k < PROFILE_SLOT_COUNT; ++k)
                Line("profile_name_" + std::to_string(k + 1), Text(f.szProfileNames[k]));
        }
        else
            Line(ppszNames[i], strValues[i]);
    }
    // Stopping right after field 1 means the format was not accepted, so its value is shown; a
    // later stop can only be told as cut or damaged.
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
