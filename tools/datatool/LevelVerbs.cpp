// datatool level info: the records of a scene file (level, tooltip, clock or labels), one field a line, read with
// the game's own readers and no meshes; a damaged file ends with the field it stopped at.
#include "tools/datatool/Verbs.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "game/GameData.h"
#include "game/levels/ObjectKinds.h"
#include "game/scene/Level.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "game/scene/Tooltip.h"
#include "tools/datatool/Source.h"

namespace
{
const char LEVEL_USAGE[] = "FILE | PACK NAME";

// A level of no particular kind: the base stage records only; the kind's own part is left unread.
class CLevelFileReader : public CLevel
{
public:
    explicit CLevelFileReader(SSharedInfos* p) : CLevel(p, 0) {}
    HRESULT AllocStages(DWORD dwCount) override { return AllocStageRecords(dwCount, sizeof(SStageBase)); }
};

// A world-free block for the readers: they count objects and stages into the game data.
struct SReaderInfos
{
    SSharedInfos infos{};
    std::unique_ptr<SGameData> data = std::make_unique<SGameData>();
    SReaderInfos() { infos.m_pGameData = data.get(); }
};

void Line(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vprintf(pszFormat, args);
    va_end(args);
    std::putchar('\n');
}

std::string Text(const STextRecord& r)
{
    char s[96];
    std::snprintf(s, sizeof(s), "%d repeat %u second %d done %u", r.iStringIndex, unsigned(r.bRepeat), r.iSecond,
                  unsigned(r.bDone));
    return s;
}

std::string Refs(const CStageAction* pAction, int nWidth)
{
    if (!pAction)
        return "none";
    std::string s = std::to_string(pAction->m_byCount);
    for (DWORD i = 0; i < pAction->m_byCount; ++i)
    {
        char sz[16];
        const DWORD v = nWidth == 1   ? static_cast<const BYTE*>(pAction->m_pReferences)[i]
                        : nWidth == 2 ? static_cast<const WORD*>(pAction->m_pReferences)[i]
                                      : static_cast<const DWORD*>(pAction->m_pReferences)[i];
        std::snprintf(sz, sizeof(sz), nWidth == 4 ? " 0x%08X" : nWidth == 2 ? " 0x%04X" : " %u", unsigned(v));
        s += sz;
    }
    return s;
}

void PrintDefinition(const CSceneObjectsElement& e)
{
    Line("background width = %g", e.m_fBackgroundWidth);
    Line("background height = %g", e.m_fBackgroundHeight);
    Line("reserved = %u", unsigned(e.m_dwReserved));
    Line("object count = %u", unsigned(e.m_dwObjectCount));
    for (DWORD i = 0; i < e.m_dwObjectCount; ++i)
    {
        const SSceneObject& o = e.m_pObjects[i];
        Line("object %u = kind %u %s, key %u, flags 0x%02X, centre %g %g %g, tooltip link %u, parallax %g %g, mask %u",
             unsigned(i), unsigned(o.dwKind), OBJECT_KINDS[o.dwKind].szCode, unsigned(o.dwKey), unsigned(o.dwFlags),
             o.vCentre.x, o.vCentre.y, o.vCentre.z, unsigned(o.wTooltipLink), o.fParallaxX, o.fParallaxY,
             unsigned(o.byMaskIndex));
    }
    std::string order;
    for (DWORD i = 0; i < e.m_dwObjectCount; ++i)
        order += (i ? " " : "") + std::to_string(e.m_pwObjectOrder[i]);
    Line("object order = %s", order.c_str());
}

void PrintLevel(CLevelFileReader& l, DWORD dwLeft)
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
        Line("stage %u entry show = %s", n, Refs(s.pEntryShow, 2).c_str());
        Line("stage %u entry hide = %s", n, Refs(s.pEntryHide, 2).c_str());
        Line("stage %u entry deactivate = %s", n, Refs(s.pEntryDeactivate, 2).c_str());
        Line("stage %u entry activate = %s", n, Refs(s.pEntryActivate, 2).c_str());
        Line("stage %u entry hide tooltips = %s", n, Refs(s.pEntryHideTooltip, 1).c_str());
        Line("stage %u entry show tooltips = %s", n, Refs(s.pEntryShowTooltip, 1).c_str());
        Line("stage %u time-out text = %s", n, Text(s.timeOutText).c_str());
        Line("stage %u time-out sound = %u", n, unsigned(s.wTimeOutSound));
        Line("stage %u leave text = %s", n, Text(s.leaveText).c_str());
        Line("stage %u reset hide tooltips = %s", n, Refs(s.pResetHideTooltip, 1).c_str());
        Line("stage %u reset show tooltips = %s", n, Refs(s.pResetShowTooltip, 1).c_str());
        Line("stage %u reset set stage = %s", n, Refs(s.pResetSetStage, 2).c_str());
        Line("stage %u reset show = %s", n, Refs(s.pResetShow, 2).c_str());
        Line("stage %u reset hide = %s", n, Refs(s.pResetHide, 2).c_str());
        Line("stage %u reset deactivate = %s", n, Refs(s.pResetDeactivate, 2).c_str());
        Line("stage %u reset activate = %s", n, Refs(s.pResetActivate, 2).c_str());
        for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
            Line("stage %u ambient %u = delay %g to %g, sound %u, loop %u", n, unsigned(a), s.ambient[a].fMinDelay,
                 s.ambient[a].fMaxDelay, unsigned(s.ambient[a].wSound), unsigned(s.ambient[a].bLoop));
        std::string sounds;
        for (DWORD k = 0; k < l.m_dwArrowCount; ++k)
            sounds += (k ? " " : "") + std::to_string(s.pwArrowSounds[k]);
        Line("stage %u arrow sounds = %s", n, sounds.c_str());
        Line("stage %u kind-8 arrows = %u", n, unsigned(s.bGhostArrows));
    }
    // The level kind is named by the construct file, not here: its part stays as bytes.
    Line("kind part bytes = %u", unsigned(dwLeft));
}

void PrintTooltipHead(CTooltip& t)
{
    PrintDefinition(t);
    Line("hidden = %u", unsigned(t.m_bHidden));
    Line("start transition state = %u", unsigned(t.m_dwTransitionState));
    Line("open offset = %g", t.m_fOpenOffset);
    Line("link count = %u", unsigned(t.m_dwLinkCount));
    Line("open sound = %u", unsigned(*static_cast<const WORD*>(t.GetExtra())));
}

void PrintActions(const char* pszName, const STooltipActions& a)
{
    Line("%s set stage = %s", pszName, Refs(a.pSetStage, 2).c_str());
    Line("%s show = %s", pszName, Refs(a.pShow, 2).c_str());
    Line("%s hide = %s", pszName, Refs(a.pHide, 2).c_str());
    Line("%s deactivate = %s", pszName, Refs(a.pDeactivate, 2).c_str());
    Line("%s activate = %s", pszName, Refs(a.pActivate, 2).c_str());
}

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
        for (DWORD z = 0; z < gr.wZoneCount; ++z)
            zones += " " + std::to_string(gr.pwZones[z]);
        Line("group %u zones = %u%s", unsigned(g), unsigned(gr.wZoneCount), zones.c_str());
        Line("group %u text = %d", unsigned(g), gr.iText);
        PrintActions(("group " + std::to_string(g)).c_str(), gr.actions);
        Line("group %u sound = %u", unsigned(g), unsigned(gr.wSound));
    }
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The reader's stop, as the exit message gives it.
int Damaged(const std::string& strName, const char* pszField)
{
    DatatoolFail(strName + ": damaged, bad " + pszField);
    return 1;
}

int LevelInfo(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 2, "level info", LEVEL_USAGE))
        return 2;
    const SDatatoolSource source =
        argc == 2 ? SDatatoolSource{true, argv[0], argv[1]} : SDatatoolSource{false, argv[0], std::string()};
    std::vector<unsigned char> data;
    std::string reason;
    if (!ReadDatatoolSource(source, &data, &reason))
        return DatatoolFail(reason);
    const std::string strName = source.bPack ? source.strEntry : source.strPath;
    const std::string strKind = Lower(strName);

    // The common header: version, name length, the application's name.
    CMemoryStream stream(STREAM_READ, data.data(), DWORD(data.size()));
    WORD wVersion = 0;
    DWORD dwNameLength = 0;
    if (data.empty() || stream.Open() < 0 || !ReadU16(&stream, &wVersion) || wVersion != 0x0101)
        return Damaged(strName, "header version");
    if (!ReadU32(&stream, &dwNameLength) || dwNameLength > 256)
        return Damaged(strName, "header name length");
    std::string strApp(dwNameLength, '\0');
    if (dwNameLength && !stream.Read(strApp.data(), 1, dwNameLength))
        return Damaged(strName, "header name");
    const DWORD dwBody = stream.GetBytesLeft();
    const unsigned char* pBody = data.data() + (data.size() - dwBody);

    SReaderInfos r;
    if (strKind.find("_tooltip_") != std::string::npos)
    {
        // The construct file tells the two kinds apart; here the layout that reads the whole entry wins.
        CTooltipZone zone(&r.infos, 0);
        CTooltipUseZone use(&r.infos, 0);
        CMemoryStream zs(STREAM_READ, pBody, dwBody), us(STREAM_READ, pBody, dwBody);
        zs.Open();
        us.Open();
        const bool bZone = zone.ReadTooltipFile(&zs) >= 0 && zs.GetBytesLeft() == 0;
        const bool bUse = !bZone && use.ReadTooltipFile(&us) >= 0 && us.GetBytesLeft() == 0;
        if (!bZone && !bUse)
        {
            // Report the layout that went further before it stopped.
            const bool bZoneFurther = zs.GetBytesLeft() <= us.GetBytesLeft();
            const char* pszError = bZoneFurther ? zone.GetReadError() : use.GetReadError();
            return Damaged(strName, *pszError ? pszError : "tooltip part length");
        }
        Line("kind = %s", bZone ? "zone tooltip" : "use-zone tooltip");
        Line("header version = 0x%04X", unsigned(wVersion));
        Line("application = %s", strApp.c_str());
        if (bZone)
            PrintZone(zone);
        else
            PrintUseZone(use);
        return 0;
    }
    CMemoryStream body(STREAM_READ, pBody, dwBody);
    body.Open();
    if (strKind.find("_timer_") != std::string::npos)
    {
        CSceneTimer timer(&r.infos, 0);
        if (timer.ReadDefinition(&body) < 0)
            return Damaged(strName, timer.GetReadError());
        Line("kind = clock");
        Line("header version = 0x%04X", unsigned(wVersion));
        Line("application = %s", strApp.c_str());
        PrintDefinition(timer);
        Line("text x = %g", timer.m_vTextPos.x);
        Line("text y = %g", timer.m_vTextPos.y);
        Line("text reserved = %u", unsigned(timer.m_dwTextReserved));
        Line("text size = %g", timer.m_fTextSize);
        Line("bytes left = %u", unsigned(body.GetBytesLeft()));
        return 0;
    }
    if (strKind.find("_labels_") != std::string::npos)
    {
        CSceneLabels labels(&r.infos, 0);
        if (labels.ReadDefinition(&body) < 0)
            return Damaged(strName, labels.GetReadError());
        Line("kind = labels");
        Line("header version = 0x%04X", unsigned(wVersion));
        Line("application = %s", strApp.c_str());
        PrintDefinition(labels);
        Line("label count = %u", unsigned(labels.m_dwLabelCount));
        for (DWORD i = 0; i < labels.m_dwLabelCount; ++i)
            Line("label %u = part %u, width %u, side %u", unsigned(i), unsigned(labels.m_pLabels[i].dwPart),
                 unsigned(labels.m_pLabels[i].wWidth), unsigned(labels.m_pLabels[i].dwSide));
        Line("bytes left = %u", unsigned(body.GetBytesLeft()));
        return 0;
    }
    CLevelFileReader level(&r.infos);
    if (level.ReadDefinition(&body) < 0)
        return Damaged(strName, level.GetReadError());
    Line("kind = level");
    Line("header version = 0x%04X", unsigned(wVersion));
    Line("application = %s", strApp.c_str());
    PrintLevel(level, body.GetBytesLeft());
    return 0;
}
} // namespace

DATATOOL_VERB("level", "info", LEVEL_USAGE, LevelInfo);
