// datatool level info: the records of a scene file (level, tooltip, clock or labels), one field a line, read with
// the game's own readers and no meshes; a damaged file ends with the field it stopped at. A level is read by the
// reader of its kind, which the construct file of its pack names (or --kind, for a loose file).
#include "tools/datatool/Verbs.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/levels/ObjectKinds.h"
#include "game/scene/Level.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"
#include "tools/datatool/GameFilesWorld.h"
#include "tools/datatool/LevelPrint.h"
#include "tools/datatool/Source.h"

// Prints the contents of one scene file as text lines: LevelInfo picks the file type from its
// name, checks the common header, lets the matching engine reader fill an object from the rest,
// and only then prints it. Printing is layered, with PrintDefinition handling the part that
// levels, tooltips, clocks and labels share and the other printers adding what is specific. For a
// pack entry, FindPackKind opens the pack's world first, because the construct file decides which
// level or tooltip class is made. That world, or the SReaderInfos block for loose files, has to
// outlive the element built on it.
void Line(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vprintf(pszFormat, args);
    va_end(args);
    std::putchar('\n');
}

// Gives one text record as a single value, so that a stage prints its objective, entry, time-out
// and leave texts in the same form.
std::string Text(const STextRecord& r)
{
    // The longest result is 22 fixed characters, 42 for four full-width numbers and the
    // terminator, 65 in all, so 96 bytes never truncate.
    char s[96];
    std::snprintf(s, sizeof(s), "%d repeat %u second %d done %u", r.iStringIndex, unsigned(r.bRepeat), r.iSecond,
                  unsigned(r.bDone));
    return s;
}

// Turns an action's untyped reference array into text. Two 16-bit references 0x12 and 0x103 give
// "2 0x0012 0x0103", and two 8-bit ones 5 and 7 give "2 5 7".
std::string Refs(const CStageAction* pAction)
{
    if (!pAction)
        return "none";
    // The element width is not stored as a number: the dynamic class of the action tells it. Refs8
    // means one byte, Refs32 four, and any other action class is read as 16-bit words, so a new
    // class with another width needs a case here.
    const int nWidth = dynamic_cast<const CStageActionRefs8*>(pAction)    ? 1
                       : dynamic_cast<const CStageActionRefs32*>(pAction) ? 4
                                                                          : 2;
    std::string s = std::to_string(pAction->m_byCount);
    for (DWORD i = 0; i < pAction->m_byCount; ++i)
    {
        // The widest form is a space, "0x" and eight digits, 11 characters plus the terminator.
        char sz[16];
        const DWORD v = nWidth == 1   ? static_cast<const BYTE*>(pAction->m_pReferences)[i]
                        : nWidth == 2 ? static_cast<const WORD*>(pAction->m_pReferences)[i]
                                      : static_cast<const DWORD*>(pAction->m_pReferences)[i];
        std::snprintf(sz, sizeof(sz), nWidth == 4 ? " 0x%08X" : nWidth == 2 ? " 0x%04X" : " %u", unsigned(v));
        s += sz;
    }
    return s;
}

namespace
{
const char LEVEL_USAGE[] = "FILE [--kind hidden|jigsaw|shoot|sliding|match3] | PACK NAME";

// A world-free block for the readers: they count objects and stages into the game data.
struct SReaderInfos
{
    SSharedInfos infos{};
    std::unique_ptr<SGameData> data = std::make_unique<SGameData>();
    // The members are already built when this body runs, so the game data exists before its
    // address is stored. The block keeps ownership and infos only borrows the pointer.
    SReaderInfos() { infos.m_pGameData = data.get(); }
};

// Prints the part that every scene element class here inherits from CSceneObjectsElement. It
// relies on a successful read, since it walks the object and order arrays up to the object count.
void PrintDefinition(const CSceneObjectsElement& e)
{
    Line("background width = %g", e.m_fBackgroundWidth);
    Line("background height = %g", e.m_fBackgroundHeight);
    Line("reserved = %u", unsigned(e.m_dwReserved));
    Line("object count = %u", unsigned(e.m_dwObjectCount));
    for (DWORD i = 0; i < e.m_dwObjectCount; ++i)
    {
        const SSceneObject& o = e.m_pObjects[i];
        // The kind number doubles as the row in OBJECT_KINDS that supplies the printed code.
        Line("object %u = kind %u %s, key %u, flags 0x%02X, centre %g %g %g, tooltip link %u, parallax %g %g, mask %u",
             unsigned(i), unsigned(o.dwKind), OBJECT_KINDS[o.dwKind].szCode, unsigned(o.dwKey), unsigned(o.dwFlags),
             o.vCentre.x, o.vCentre.y, o.vCentre.z, unsigned(o.wTooltipLink), o.fParallaxX, o.fParallaxY,
             unsigned(o.byMaskIndex));
    }
    // The order array has one entry per object. The separator goes before each entry except the
    // first, so three objects print as "2 0 1" with no trailing space.
    std::string order;
    for (DWORD i = 0; i < e.m_dwObjectCount; ++i)
        order += (i ? " " : "") + std::to_string(e.m_pwObjectOrder[i]);
    Line("object order = %s", order.c_str());
}

// Prints a level in the order definition, counts, arrows, stages, then the kind's own part. The
// arrow count must be known before the stages, because each stage carries one sound per arrow.
void PrintLevel(CLevel& l)
{
    PrintDefinition(l);
    Line("stage count = %u", unsigned(l.m_dwStageCount));
    Line("start stage = %u", unsigned(l.m_dwCurrentStage));
    Line("arrow count = %u", unsigned(l.m_dwArrowCount));
    for (DWORD i = 0; i < l.m_dwArrowCount; ++i)
        Line("arrow %u = object %u, target level %u", unsigned(i), unsigned(l.m_pArrows[i].dwObject),
             unsigned(l.m_pArrows[i].dwTargetLevel));
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        const SStageBase& s = *l.GetStage(i);
        const unsigned n = unsigned(i);
        Line("stage %u misses ignored = %u", n, unsigned(s.bMissesIgnored));
        Line("stage %u camera lock = %u", n, unsigned(s.dwCameraLock));
        Line("stage %u handles drag = %u", n, unsigned(s.bHandlesDrag));
        Line("stage %u pan inverted = %u", n, unsigned(s.bPanInverted));
        Line("stage %u hud hidden = %u", n, unsigned(s.bHudHidden));
        Line("stage %u object list hidden = %u", n, unsigned(s.bObjectListHidden));
        Line("stage %u first real = %g", n, s.fFirstReal);
        Line("stage %u stage factor = %g", n, s.fStageFactor);
        Line("stage %u far edge = %u", n, unsigned(s.bFarEdge));
        Line("stage %u stage sound = %u", n, unsigned(s.wStageSound));
        Line("stage %u objective = %s", n, Text(s.objective).c_str());
        Line("stage %u name = %s", n, s.szName);
        Line("stage %u entry text = %s", n, Text(s.entryText).c_str());
        Line("stage %u entry show = %s", n, Refs(s.pEntryShow).c_str());
        Line("stage %u entry hide = %s", n, Refs(s.pEntryHide).c_str());
        Line("stage %u entry deactivate = %s", n, Refs(s.pEntryDeactivate).c_str());
        Line("stage %u entry activate = %s", n, Refs(s.pEntryActivate).c_str());
        Line("stage %u entry hide tooltips = %s", n, Refs(s.pEntryHideTooltip).c_str());
        Line("stage %u entry show tooltips = %s", n, Refs(s.pEntryShowTooltip).c_str());
        Line("stage %u time-out text = %s", n, Text(s.timeOutText).c_str());
        Line("stage %u time-out sound = %u", n, unsigned(s.wTimeOutSound));
        Line("stage %u leave text = %s", n, Text(s.leaveText).c_str());
        Line("stage %u reset hide tooltips = %s", n, Refs(s.pResetHideTooltip).c_str());
        Line("stage %u reset show tooltips = %s", n, Refs(s.pResetShowTooltip).c_str());
        Line("stage %u reset set stage = %s", n, Refs(s.pResetSetStage).c_str());
        Line("stage %u reset show = %s", n, Refs(s.pResetShow).c_str());
        Line("stage %u reset hide = %s", n, Refs(s.pResetHide).c_str());
        Line("stage %u reset deactivate = %s", n, Refs(s.pResetDeactivate).c_str());
        Line("stage %u reset activate = %s", n, Refs(s.pResetActivate).c_str());
        // The ambient slots are a fixed-size array in the stage, so all of them are printed, with
        // no count read from the level.
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
            Line("stage %u ambient %u = delay %g to %g, sound %u, loop %u", n, unsigned(a), s.ambient[a].fMinDelay,
                 s.ambient[a].fMaxDelay, unsigned(s.ambient[a].wSound), unsigned(s.ambient[a].bLoop));
        std::string sounds;
        // The bound is the level's arrow count, not a count in the stage: entry k belongs to arrow
        // k of the level. With no arrows the value stays empty.
        for (DWORD k = 0; k < l.m_dwArrowCount; ++k)
            sounds += (k ? " " : "") + std::to_string(s.pwArrowSounds[k]);
        Line("stage %u arrow sounds = %s", n, sounds.c_str());
        Line("stage %u kind-8 arrows = %u", n, unsigned(s.bGhostArrows));
    }
    // The base class does not know the fields of the derived level kind, so they are left to
    // PrintKindPart.
    PrintKindPart(l);
}

// Prints what both tooltip kinds have in common, before PrintZone or PrintUseZone adds the links
// and the extra record.
void PrintTooltipHead(CTooltip& t)
{
    PrintDefinition(t);
    Line("hidden = %u", unsigned(t.m_bHidden));
    Line("start transition state = %u", unsigned(t.m_dwTransitionState));
    Line("open offset = %g", t.m_fOpenOffset);
    Line("link count = %u", unsigned(t.m_dwLinkCount));
    // The extra records of both kinds begin with the 16-bit open sound, so it can be read here
    // without knowing which kind t is. Moving that field in either struct would break this line.
    Line("open sound = %u", unsigned(*static_cast<const WORD*>(t.GetExtra())));
}

// The prefix tells apart the action sets that share this layout: "completion" for a zone tooltip,
// "group 0", "group 1" and so on for a use-zone one. An absent action prints as "none".
void PrintActions(const char* pszName, const STooltipActions& a)
{
    Line("%s set stage = %s", pszName, Refs(a.pSetStage).c_str());
    Line("%s show = %s", pszName, Refs(a.pShow).c_str());
    Line("%s hide = %s", pszName, Refs(a.pHide).c_str());
    Line("%s deactivate = %s", pszName, Refs(a.pDeactivate).c_str());
    Line("%s activate = %s", pszName, Refs(a.pActivate).c_str());
}

// The links and the extra record come back as untyped pointers, so the casts here are right only
// for an object that really is a CTooltipZone. LevelInfo settles the kind before it calls this.
void PrintZone(CTooltipZone& t)
{
    PrintTooltipHead(t);
    for (DWORD i = 0; i < t.m_dwLinkCount; ++i)
    {
        const auto& l = *static_cast<const STooltipZoneLink*>(t.GetLink(i));
        Line("link %u = tooltip object %u, level %u, level object %u, text %d", unsigned(i), unsigned(l.wTooltipObject),
             unsigned(l.wLevel), unsigned(l.wLevelObject), l.iText);
    }
    const auto& e = *static_cast<const STooltipZoneExtra*>(t.GetExtra());
    Line("completion text = %d", e.iCompletionText);
    PrintActions("completion", e.completion);
    Line("completion sound = %u", unsigned(e.wCompletionSound));
}

// Counterpart of PrintZone for the other link layout: here a link carries a list of keys and its
// own use and refuse texts, and actions belong to groups of zones instead of one completion.
void PrintUseZone(CTooltipUseZone& t)
{
    PrintTooltipHead(t);
    for (DWORD i = 0; i < t.m_dwLinkCount; ++i)
    {
        const auto& l = *static_cast<const STooltipUseLink*>(t.GetLink(i));
        std::string keys;
        for (DWORD k = 0; k < l.wKeyCount; ++k)
        {
            char sz[16];
            std::snprintf(sz, sizeof(sz), " 0x%08X", unsigned(l.pdwKeys[k]));
            keys += sz;
        }
        Line("link %u = tooltip object %u, level %u, level object %u", unsigned(i), unsigned(l.wTooltipObject),
             unsigned(l.wLevel), unsigned(l.wLevelObject));
        // Each key brings its own leading space, so the format has none between count and list:
        // one key 0x10 prints "1 0x00000010", and no keys print just "0".
        Line("link %u keys = %u%s", unsigned(i), unsigned(l.wKeyCount), keys.c_str());
        Line("link %u uses = %u, use text %d sound %u, refuse text %d sound %u, last-use text %d", unsigned(i),
             unsigned(l.wUsesLeft), l.iUseText, unsigned(l.wUseSound), l.iRefuseText, unsigned(l.wRefuseSound),
             l.iLastUseText);
    }
    Line("group count = %u", unsigned(t.m_dwGroupCount));
    for (DWORD g = 0; g < t.m_dwGroupCount; ++g)
    {
        const STooltipGroup& gr = t.m_pGroups[g];
        std::string zones;
        // Zones follow the same pattern as the keys, a count first and then space-led numbers in
        // decimal.
        for (DWORD z = 0; z < gr.wZoneCount; ++z)
            zones += " " + std::to_string(gr.pwZones[z]);
        Line("group %u zones = %u%s", unsigned(g), unsigned(gr.wZoneCount), zones.c_str());
        Line("group %u text = %d", unsigned(g), gr.iText);
        PrintActions(("group " + std::to_string(g)).c_str(), gr.actions);
        Line("group %u sound = %u", unsigned(g), unsigned(gr.wSound));
    }
}

// Used to match names and markers without regard to case. The lambda takes unsigned char because
// std::tolower is undefined for negative values other than EOF, which a plain char may hold. The
// length does not change, and ParseElementName depends on that.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The reader's stop, as the exit message gives it.
int Damaged(const std::string& strName, const char* pszField)
{
    // The result of DatatoolFail is dropped, so damage gives exit code 1 whatever that call
    // returns.
    DatatoolFail(strName + ": damaged, bad " + pszField);
    return 1;
}

// The number N of a name "..._KIND_N.raw" and the prefix before "_KIND_"; false when the name has no such part.
bool ParseElementName(const std::string& strName, const char* pszMarker, std::string* pstrPrefix, DWORD* pdwIndex)
{
    // The search runs on the lower-case copy, so pszMarker must be lower case. Positions found
    // there also hold in strName, which is how the prefix keeps its original case.
    const std::string strLower = Lower(strName);
    // The last occurrence counts, so a prefix may itself contain the marker. For
    // "Main_Level_12.raw" and "_level_", nAt is 4, the digits start at 11 and end at 13, giving
    // prefix "Main" and index 12.
    const size_t nAt = strLower.rfind(pszMarker);
    if (nAt == std::string::npos)
        return false;
    const size_t nDigits = nAt + std::strlen(pszMarker);
    size_t nEnd = nDigits;
    // At most nine digits are taken, so the value stays below 1,000,000,000 and fits a DWORD, and
    // std::stoul cannot throw for range.
    while (nEnd < strLower.size() && std::isdigit(static_cast<unsigned char>(strLower[nEnd])) && nEnd - nDigits < 9)
        ++nEnd;
    // Without a digit there is no index, and std::stoul would throw on the empty text.
    if (nEnd == nDigits)
        return false;
    *pstrPrefix = strName.substr(0, nAt);
    *pdwIndex = DWORD(std::stoul(strLower.substr(nDigits, nEnd - nDigits)));
    return true;
}

// An element read by datatool: given back (its tables) and deleted, before the block it was made on.
struct SElementDeleter
{
    // A std::unique_ptr does not call its deleter for a null pointer, so p needs no test even when
    // no element could be made.
    void operator()(CSceneElement* p) const
    {
        p->Release();
        delete p;
    }
};
using CElementPtr = std::unique_ptr<CSceneElement, SElementDeleter>;

// A level or tooltip of a pack read as the game prepares it: its kind from the pack's construct file.
struct SPackElement
{
    // Stays null for a loose file, and for clocks and labels of a pack. LevelInfo uses it as the
    // test for whether the element comes from the construct file.
    std::unique_ptr<CGameFilesWorld> pWorld;
    DWORD dwType = 0;
    DWORD dwIndex = 0;
};

// The construct file's kind of the level or tooltip NAME names; false with the reason.
bool FindPackKind(const SDatatoolSource& source, const char* pszMarker, bool bLevel, SPackElement* pOut,
                  std::string* pstrWhy)
{
    std::string strPrefix;
    if (!ParseElementName(source.strEntry, pszMarker, &strPrefix, &pOut->dwIndex))
    {
        *pstrWhy = source.strEntry + ": no element number in the name";
        return false;
    }
    pOut->pWorld = std::make_unique<CGameFilesWorld>();
    // The pack has to be open before its construct file can be read. The short circuit also keeps
    // the first reason from being overwritten by a second failure.
    if (!pOut->pWorld->OpenPack(source.strPath, strPrefix, pstrWhy) || !pOut->pWorld->ReadConstruct(pstrWhy))
        return false;
    // Levels and tooltips are numbered separately, each by its position in its own list.
    const std::vector<DWORD>& types =
        bLevel ? pOut->pWorld->m_construct.levelTypes : pOut->pWorld->m_construct.tooltipTypes;
    // Indexes start at 0, so a list of five accepts 0 to 4 and a name ending in 5 is refused with
    // the list's size.
    if (pOut->dwIndex >= types.size())
    {
        *pstrWhy = source.strEntry + ": the construct file lists " + std::to_string(types.size()) +
                   (bLevel ? " levels" : " tooltips");
        return false;
    }
    pOut->dwType = types[pOut->dwIndex];
    return true;
}

// Called only after the body has been read successfully, so a damaged file produces an error
// without a partial listing before it.
void PrintHeader(const char* pszKind, WORD wVersion, const std::string& strApp)
{
    Line("kind = %s", pszKind);
    Line("header version = 0x%04X", unsigned(wVersion));
    Line("application = %s", strApp.c_str());
}

int LevelInfo(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    // Zero stands for "no option given", which works because LevelKindOfOption returns 0 for an
    // unknown name and never for a valid one.
    DWORD dwKindOption = 0;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] != "--kind")
            continue;
        // The bounds test comes first, so args[i + 1] is not touched when --kind is the last
        // argument. The assignment inside the condition stores the kind and rejects 0 in one step.
        if (i + 1 >= args.size() || !(dwKindOption = LevelKindOfOption(args[i + 1])))
        {
            // A count of 0 lies outside the range 1 to 2, so this call takes the same path as a
            // wrong number of arguments.
            DatatoolArgs(0, 1, 2, "level info", LEVEL_USAGE);
            return 2;
        }
        // Option and value are removed together, which leaves only positional arguments for the
        // count check below. The loop must stop here because the indexes have shifted.
        args.erase(args.begin() + i, args.begin() + i + 2);
        break;
    }
    if (!DatatoolArgs(int(args.size()), 1, 2, "level info", LEVEL_USAGE))
        return 2;
    if (args.size() == 2 && dwKindOption)
        return DatatoolFail("--kind is for a loose file: the construct file of the pack names the kind");
    // Two arguments mean pack and entry name, one means a loose file with an empty entry.
    const SDatatoolSource source =
        args.size() == 2 ? SDatatoolSource{true, args[0], args[1]} : SDatatoolSource{false, args[0], std::string()};
    std::vector<unsigned char> data;
    std::string reason;
    if (!ReadDatatoolSource(source, &data, &reason))
        return DatatoolFail(reason);
    const std::string strName = source.bPack ? source.strEntry : source.strPath;
    const std::string strKind = Lower(strName);
    // Each test excludes the earlier ones, so exactly one of the four flags is set. A name with
    // none of the markers is treated as a level.
    const bool bTooltip = strKind.find("_tooltip_") != std::string::npos;
    const bool bTimer = !bTooltip && strKind.find("_timer_") != std::string::npos;
    const bool bLabels = !bTooltip && !bTimer && strKind.find("_labels_") != std::string::npos;
    const bool bLevel = !bTooltip && !bTimer && !bLabels;

    // A level's kind: the pack's construct file names it, else --kind.
    SPackElement pack;
    // Clocks and labels skip this step, since each has a single class and needs no kind from the
    // construct file.
    if (source.bPack && (bLevel || bTooltip) &&
        !FindPackKind(source, bLevel ? "_level_" : "_tooltip_", bLevel, &pack, &reason))
        return DatatoolFail(reason);
    if (bLevel && !source.bPack && !dwKindOption)
        return DatatoolFail(strName + ": the kind of a level is named by its pack's construct file: give the pack "
                                      "and the entry name, or --kind hidden|jigsaw|shoot|sliding|match3");

    // The common header: version, name length, the application's name.
    CMemoryStream stream(STREAM_READ, data.data(), DWORD(data.size()));
    WORD wVersion = 0;
    DWORD dwNameLength = 0;
    // The tests run left to right: the stream is opened only for non-empty data and read only once
    // open. A version other than 0x0101 is refused before anything else is interpreted.
    if (data.empty() || stream.Open() < 0 || !ReadU16(&stream, &wVersion) || wVersion != 0x0101)
        return Damaged(strName, "header version");
    // The limit is checked before the string is allocated, so a damaged length cannot ask for a
    // huge buffer.
    if (!ReadU32(&stream, &dwNameLength) || dwNameLength > 256)
        return Damaged(strName, "header name length");
    std::string strApp(dwNameLength, '\0');
    if (dwNameLength && !stream.Read(strApp.data(), 1, dwNameLength))
        return Damaged(strName, "header name");
    const DWORD dwBody = stream.GetBytesLeft();
    // The body starts where the header reading stopped. With a four-letter name the header takes 2
    // + 4 + 4 = 10 bytes, so a 100-byte file has 90 left and the body begins at offset 10.
    const unsigned char* pBody = data.data() + (data.size() - dwBody);
    CMemoryStream body(STREAM_READ, pBody, dwBody);
    body.Open();

    // Declared before any element made on it, as is pack above. Locals are destroyed in reverse
    // order, so the elements are released first.
    SReaderInfos r;
    if (bTooltip && pack.pWorld)
    {
        CElementPtr pElement(pack.pWorld->MakeTooltip(pack.dwType, WORD(pack.dwIndex)));
        CTooltip* pTooltip = static_cast<CTooltip*>(pElement.get());
        // A failed read may leave the error text empty, and the general word "tooltip" then takes
        // its place.
        if (!pTooltip || pTooltip->ReadTooltipFile(&body) < 0)
            return Damaged(strName, pTooltip && *pTooltip->GetReadError() ? pTooltip->GetReadError() : "tooltip");
        const bool bZone = pack.dwType == ELEMENT_TYPE_TOOLTIP_ZONE;
        PrintHeader(bZone ? "zone tooltip" : "use-zone tooltip", wVersion, strApp);
        if (bZone)
            PrintZone(*static_cast<CTooltipZone*>(pTooltip));
        else
            PrintUseZone(*static_cast<CTooltipUseZone*>(pTooltip));
        Line("bytes left = %u", unsigned(body.GetBytesLeft()));
        return 0;
    }
    if (bTooltip)
    {
        // Without the construct file the layout that reads the whole entry tells the two kinds apart.
        CTooltipZone zone(&r.infos, 0);
        CTooltipUseZone use(&r.infos, 0);
        // Each attempt has its own stream over the same bytes, so the second layout starts at the
        // beginning however far the first one got.
        CMemoryStream zs(STREAM_READ, pBody, dwBody), us(STREAM_READ, pBody, dwBody);
        zs.Open();
        us.Open();
        // Reading without error is not enough: the layout must also use up the whole body. The
        // use-zone layout is tried only when the zone layout does not fit, so zone wins if both
        // would.
        const bool bZone = zone.ReadTooltipFile(&zs) >= 0 && zs.GetBytesLeft() == 0;
        const bool bUse = !bZone && use.ReadTooltipFile(&us) >= 0 && us.GetBytesLeft() == 0;
        if (!bZone && !bUse)
        {
            // Report the layout that went further before it stopped.
            const bool bZoneFurther = zs.GetBytesLeft() <= us.GetBytesLeft();
            const char* pszError = bZoneFurther ? zone.GetReadError() : use.GetReadError();
            // An empty error text covers a layout that read cleanly but left bytes over, hence the
            // words about the length.
            return Damaged(strName, *pszError ? pszError : "tooltip part length");
        }
        PrintHeader(bZone ? "zone tooltip" : "use-zone tooltip", wVersion, strApp);
        if (bZone)
            PrintZone(zone);
        else
            PrintUseZone(use);
        return 0;
    }
    if (bTimer)
    {
        CSceneTimer timer(&r.infos, 0);
        if (timer.ReadDefinition(&body) < 0)
            return Damaged(strName, timer.GetReadError());
        PrintHeader("clock", wVersion, strApp);
        PrintDefinition(timer);
        Line("text x = %g", timer.m_vTextPos.x);
        Line("text y = %g", timer.m_vTextPos.y);
        Line("text reserved = %u", unsigned(timer.m_dwTextReserved));
        Line("text size = %g", timer.m_fTextSize);
        Line("bytes left = %u", unsigned(body.GetBytesLeft()));
        return 0;
    }
    if (bLabels)
    {
        CSceneLabels labels(&r.infos, 0);
        if (labels.ReadDefinition(&body) < 0)
            return Damaged(strName, labels.GetReadError());
        PrintHeader("labels", wVersion, strApp);
        PrintDefinition(labels);
        Line("label count = %u", unsigned(labels.m_dwLabelCount));
        for (DWORD i = 0; i < labels.m_dwLabelCount; ++i)
            Line("label %u = part %u, width %u, side %u", unsigned(i), unsigned(labels.m_pLabels[i].dwPart),
                 unsigned(labels.m_pLabels[i].wWidth), unsigned(labels.m_pLabels[i].dwSide));
        Line("bytes left = %u", unsigned(body.GetBytesLeft()));
        return 0;
    }
    // A level of a pack is made by the world that read the construct file, so that its next levels are checked
    // against the construct file's levels as the game checks them.
    const DWORD dwType = pack.pWorld ? pack.dwType : dwKindOption;
    // Both branches give a pointer that this function owns. A loose level is built on the local
    // block with index 0, because its number in a pack is not known.
    CElementPtr pElement(pack.pWorld ? pack.pWorld->MakeLevel(dwType, WORD(pack.dwIndex))
                                     : NewLevelOfType(&r.infos, dwType, 0));
    CLevel* pLevel = static_cast<CLevel*>(pElement.get());
    // This must precede the read, since an unsupported type code yields no object to read into.
    if (!pLevel)
        return DatatoolFail(strName + ": no level of kind " + std::to_string(dwType));
    if (pLevel->ReadDefinition(&body) < 0)
        return Damaged(strName, *pLevel->GetReadError() ? pLevel->GetReadError() : "level part");
    PrintHeader("level", wVersion, strApp);
    Line("level kind = %s (0x%04X)", LevelKindName(dwType), unsigned(dwType));
    PrintLevel(*pLevel);
    // Bytes left over do not count as damage here, unlike in the guess between tooltip layouts.
    // The number shows whether the reader consumed the whole body.
    Line("bytes left = %u", unsigned(body.GetBytesLeft()));
    return 0;
}
} // namespace

DATATOOL_VERB("level", "info", LEVEL_USAGE, LevelInfo);
