// datatool profile dump: the game state's parts as the elements' readers left them, field by field.
#include "tools/datatool/StatePrint.h"

#include <cstdio>
#include <string>

#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/Level.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "tools/datatool/LevelPrint.h"

namespace
{
// Nine significant digits keep two different floats from printing alike.
std::string Number(double d)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.9g", d);
    return sz;
}

// Always eight digits, so flags line up: 0x1F prints as 0x0000001F. With the prefix and the
// terminator that takes 11 of the 16 characters.
std::string Hex(DWORD dw)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%08X", unsigned(dw));
    return sz;
}

// Puts the part's name before the field's, as in "level_state_1.mode = 0", so each line can be
// understood without the ones around it.
void Field(const std::string& strPart, const std::string& strName, const std::string& strValue)
{
    std::printf("%s.%s = %s\n", strPart.c_str(), strName.c_str(), strValue.c_str());
}

// to_string prints byte-sized elements as numbers, not characters: flags 1, 0, 1 give "1 0 1".
// With n at zero the pointer is not touched and the result is "none".
template <typename T> std::string List(const T* p, DWORD n)
{
    std::string s;
    for (DWORD i = 0; i < n; ++i)
        s += (i ? " " : "") + std::to_string(p[i]);
    return s.empty() ? "none" : s;
}

// The count goes first: entries 12 and 7 print as "2 12 7". An empty queue is just "0", without
// the "none" that List would add.
std::string Queue(const INT* piQueue, DWORD dwCount)
{
    return std::to_string(dwCount) + (dwCount ? " " + List(piQueue, dwCount) : std::string());
}

// Shared by the clock, levels and tooltips. Objects are numbered from 0 here, as in the element's
// own array, while the part names count from 1.
void PrintObjects(const std::string& strPart, const CSceneObjectsElement& e)
{
    Field(strPart, "object_count", std::to_string(e.m_dwObjectCount));
    for (DWORD i = 0; i < e.m_dwObjectCount; ++i)
        Field(strPart, "object_" + std::to_string(i),
              "flags " + Hex(e.m_pObjects[i].dwFlags) + ", alpha " + Number(e.m_pObjects[i].fAlpha));
}

// The charges sit in the game data that elements share, not in the element. If either pointer on
// the way is null, the text is "none".
std::string Charges(const CSceneElement& e)
{
    const SGameData* d = e.m_pSharedInfos ? e.m_pSharedInfos->m_pGameData : nullptr;
    return d ? Number(d->m_fSolveCharge) + " " + Number(d->m_fSkipCharge) : std::string("none");
}

// Prints what all levels have in common first, then the additional fields of a hidden objects
// level.
void PrintLevelState(const std::string& strPart, CLevel& l)
{
    PrintObjects(strPart, l);
    Field(strPart, "mode", std::to_string(l.m_iMode));
    Field(strPart, "current_stage", std::to_string(l.m_dwCurrentStage));
    Field(strPart, "objective_text", std::to_string(l.m_iObjectiveText));
    Field(strPart, "queue", Queue(l.m_piPopupQueue, l.m_dwPopupCount));
    Field(strPart, "stage_completed", std::to_string(l.m_bStageCompleted));
    Field(strPart, "time_over", std::to_string(l.m_bTimeOver));
    Field(strPart, "stage_count", std::to_string(l.m_dwStageCount));
    for (DWORD i = 0; i < l.m_dwStageCount; ++i)
    {
        // The stage is dereferenced without a test, which relies on GetStage returning one for
        // each index below m_dwStageCount.
        const SStageBase& s = *l.GetStage(i);
        const std::string strStage = "stage_" + std::to_string(i) + "_";
        Field(strPart, strStage + "objective", Text(s.objective));
        Field(strPart, strStage + "entry_text", Text(s.entryText));
        Field(strPart, strStage + "waiting_text", Text(s.waitingText));
        Field(strPart, strStage + "leave_text", Text(s.leaveText));
        Field(strPart, strStage + "leave_waiting_text", Text(s.leaveWaitingText));
    }
    // Other kinds of level end here; the fields of the jigsaw, sliding, shoot and match-3 levels
    // are printed with their progress by PrintKindProgress.
    CHiddenObjectsLevel* h = dynamic_cast<CHiddenObjectsLevel*>(&l);
    if (!h)
        return;
    Field(strPart, "pending_trigger", std::to_string(h->m_iPendingTrigger));
    Field(strPart, "restore_result", std::to_string(h->m_bRestoreResult));
    Field(strPart, "trigger_was_visible", std::to_string(h->m_bTriggerWasVisible));
    for (DWORD i = 0; i < h->m_dwStageCount; ++i)
    {
        // The plain cast rests on the dynamic_cast above: a level of this kind is taken to hold
        // stages of the matching type.
        const SHiddenObjectsStage& s = *static_cast<const SHiddenObjectsStage*>(h->GetStage(i));
        const std::string strStage = "stage_" + std::to_string(i) + "_";
        Field(strPart, strStage + "trigger_text", Text(s.triggerText));
        Field(strPart, strStage + "trigger_burst", std::to_string(s.byTriggerBurst));
        // Each stage has its own three texts for each mode block, so a name carries both numbers,
        // as in "stage_0_mode_1_end_text".
        for (DWORD m = 0; m < MODE_BLOCK_COUNT; ++m)
        {
            const std::string strMode = strStage + "mode_" + std::to_string(m) + "_";
            Field(strPart, strMode + "waiting_text", Text(s.modes[m].waitingText));
            Field(strPart, strMode + "entry_text", Text(s.modes[m].entryText));
            Field(strPart, strMode + "end_text", Text(s.modes[m].endText));
        }
        // Both arrays belong to the stage but are as long as the level's object list, so they are
        // printed with the level's object count.
        Field(strPart, strStage + "sparkle_done", List(s.pbSparkleDone, h->m_dwObjectCount));
        Field(strPart, strStage + "dependant_counters", List(s.pwDependantCounters, h->m_dwObjectCount));
    }
}

// The common fields come first, then those of a zone or a use zone; a tooltip of another kind has
// no more to print.
void PrintTooltipState(const std::string& strPart, CTooltip& t)
{
    PrintObjects(strPart, t);
    Field(strPart, "completed", std::to_string(t.m_bCompleted));
    Field(strPart, "hidden", std::to_string(t.m_bHidden));
    Field(strPart, "transition", Number(t.m_fTransition));
    Field(strPart, "transition_state", std::to_string(t.m_dwTransitionState));
    Field(strPart, "queue", Queue(t.m_piPopupQueue, t.m_dwPopupCount));
    if (dynamic_cast<CTooltipZone*>(&t))
    {
        const STooltipZoneExtra* pExtra = static_cast<const STooltipZoneExtra*>(t.m_pExtra);
        // A zone may have no extra record; -1 is printed then, so the line is there either way.
        Field(strPart, "completion_text", std::to_string(pExtra ? pExtra->iCompletionText : -1));
    }
    else if (CTooltipUseZone* u = dynamic_cast<CTooltipUseZone*>(&t))
    {
        Field(strPart, "current_key", std::to_string(u->m_iCurrentKey));
        std::string strUses;
        // The cast is made before the index, so that the loop steps by the size of
        // STooltipUseLink.
        for (DWORD i = 0; i < u->m_dwLinkCount; ++i)
            strUses += (i ? " " : "") + std::to_string(static_cast<const STooltipUseLink*>(u->m_pLinks)[i].wUsesLeft);
        Field(strPart, "uses_left", strUses.empty() ? "none" : strUses);
        std::string strArmed;
        // Like the uses above, the counters of all groups go on one line, and a tooltip without
        // groups prints "none".
        for (DWORD g = 0; g < u->m_dwGroupCount; ++g)
            strArmed += (g ? " " : "") + std::to_string(u->m_pGroups[g].wArmed);
        Field(strPart, "groups_armed", strArmed.empty() ? "none" : strArmed);
    }
}

// Finds the kind of level by trying the casts in turn. Each of the four known kinds prints its
// board, its result and its buttons, then falls through to the shared charges line; any other kind
// returns before it.
void PrintKindProgress(const std::string& strPart, CLevel& l)
{
    if (CJigsawLevel* j = dynamic_cast<CJigsawLevel*>(&l))
    {
        // The number in "cell_N" is the position in the cell array; the piece lying there is a
        // value of its own and can differ from N.
        for (DWORD i = 0; i < j->m_dwCellCount; ++i)
        {
            const SJigsawCell& c = j->m_pCells[i];
            Field(strPart, "cell_" + std::to_string(i),
                  "piece " + std::to_string(c.wPiece) + ", flipped " + std::to_string(c.bFlipped) + ", turns " +
                      std::to_string(c.byTurns) + ", drag directions " + std::to_string(c.byDragDirections));
        }
        Field(strPart, "solved", std::to_string(j->m_bSolved));
        Field(strPart, "selected_cell", std::to_string(j->m_nSelectedCell));
        Field(strPart, "buttons", List(j->m_abButtons, JIGSAW_BUTTON_COUNT));
    }
    else if (CSlidingLevel* s = dynamic_cast<CSlidingLevel*>(&l))
    {
        // A sliding cell stores its own column and row, so its place is read from these values and
        // not worked out from the index.
        for (DWORD i = 0; i < s->m_dwCellCount; ++i)
        {
            const SSlidingCell& c = s->m_pCells[i];
            Field(strPart, "cell_" + std::to_string(i),
                  "column " + std::to_string(c.nColumn) + ", row " + std::to_string(c.nRow) + ", piece " +
                      std::to_string(c.nPiece) + ", shape " + std::to_string(c.wShape) + ", block " +
                      std::to_string(c.nBlock) + ", flags " + Hex(c.wFlags));
        }
        Field(strPart, "solve_used", std::to_string(s->m_bSolveUsed));
        Field(strPart, "solved", std::to_string(s->m_bSolved));
        Field(strPart, "buttons", List(s->m_abButtons, SLIDING_BUTTON_COUNT));
    }
    else if (CShootLevel* h = dynamic_cast<CShootLevel*>(&l))
    {
        // Slots are printed by array index, each on one line with its target, fade, stay in
        // seconds and state.
        for (DWORD i = 0; i < h->m_dwSlotCount; ++i)
        {
            const SShootSlot& c = h->m_pSlots[i];
            Field(strPart, "slot_" + std::to_string(i),
                  "target " + std::to_string(c.byTarget) + ", fade " + Number(c.fFade) + ", stay " +
                      std::to_string(c.byStaySeconds) + " s, state " + std::to_string(c.iState));
        }
        Field(strPart, "score", std::to_string(h->m_iScore));
        Field(strPart, "solved", std::to_string(h->m_bSolved));
        // There may be no current stage; the lose_text line is then left out and the rest is still
        // printed.
        if (const SShootStage* pStage = h->CurrentShootStage())
            Field(strPart, "lose_text",
                  std::to_string(pStage->iLoseText) + " flag " + std::to_string(pStage->byLoseTextFlag) + " extra " +
                      std::to_string(pStage->dwLoseTextExtra) + " off " + std::to_string(pStage->bLoseTextOff));
        Field(strPart, "buttons", List(h->m_abButtons, SHOOT_BUTTON_COUNT));
    }
    else if (CMatch3Level* m = dynamic_cast<CMatch3Level*>(&l))
    {
        for (DWORD i = 0; i < m->m_dwCellCount; ++i)
        {
            const SMatch3Cell& c = m->m_pCells[i];
            Field(strPart, "cell_" + std::to_string(i),
                  "fall " + Number(c.fFall) + ", kind " + std::to_string(c.nKind) + ", state " +
                      std::to_string(c.iState) + ", movable " + std::to_string(c.bMovable));
        }
        // Three numbers in one line: the animation and the two cells it concerns.
        Field(strPart, "animation",
              std::to_string(m->m_iAnimation) + " cell " + std::to_string(m->m_iAnimCell) + " other " +
                  std::to_string(m->m_iAnimOtherCell));
        Field(strPart, "shift_back", Number(m->m_fShiftBack));
        Field(strPart, "score", std::to_string(m->m_iScore));
        Field(strPart, "solved", std::to_string(m->m_bSolved));
        Field(strPart, "redeal", std::to_string(m->m_bRedeal));
        Field(strPart, "selected_cell", std::to_string(m->m_nSelectedCell));
        Field(strPart, "buttons", List(m->m_abButtons, MATCH3_BUTTON_COUNT));
    }
    else
        return;
    // Reached by the four kinds above only. The values come from the game data, so they are the
    // same for any level that shares it.
    Field(strPart, "solve_skip_charges", Charges(l));
}
} // namespace

// Prints the toolbar's own settings and then its entries. entry_count is the stored counter while
// the entries come from the list itself, so a difference between the two shows in the dump.
void PrintToolbarState(const std::string& strPart, CToolbar& t)
{
    Field(strPart, "entry_count", std::to_string(t.m_dwEntryCount));
    Field(strPart, "animate_last", std::to_string(t.m_bAnimateLast));
    Field(strPart, "shown_limit", std::to_string(t.m_dwShownLimit));
    Field(strPart, "centred", std::to_string(t.m_bCentred));
    Field(strPart, "stage_speed", Number(t.m_fStageSpeed));
    Field(strPart, "layout", std::to_string(t.m_iLayout));
    DWORD i = 0;
    // GetNext takes no argument, so the list keeps the position itself; nothing inside the loop
    // may start another walk of the same list.
    for (void* p = t.m_listEntries.GetFirst(); p; p = t.m_listEntries.GetNext(), ++i)
    {
        // The list hands out untyped pointers, so this cast relies on the toolbar putting only
        // SToolbarEntry records into it.
        const SToolbarEntry& e = *static_cast<const SToolbarEntry*>(p);
        Field(strPart, "entry_" + std::to_string(i),
              "key " + std::to_string(e.iKey) + ", level " + std::to_string(e.wLevel) + ", image " +
                  std::to_string(e.wImage) + ", count " + std::to_string(e.iCount) + ", text " + Number(e.fTextWidth) +
                  " x " + Number(e.fTextHeight) + ", picture " + Number(e.fImageWidth) + " x " +
                  Number(e.fImageHeight) + ", state " + std::to_string(e.dwState) + ", progress " +
                  Number(e.fProgress) + ", offset " + Number(e.fOffset) + ", slide " + Number(e.fSlide));
    }
}

// Chooses the printer by the element's real type, so the caller does not need to know it. An
// element that is neither clock, tooltip nor level prints nothing.
void PrintElementState(const std::string& strPart, CSceneElement& element)
{
    if (CSceneTimer* pClock = dynamic_cast<CSceneTimer*>(&element))
    {
        PrintObjects(strPart, *pClock);
        Field(strPart, "transition", Number(pClock->m_fTransition));
        Field(strPart, "state", std::to_string(pClock->m_dwState));
        Field(strPart, "frames_left", Number(pClock->m_fRemaining));
    }
    else if (CTooltip* pTooltip = dynamic_cast<CTooltip*>(&element))
        PrintTooltipState(strPart, *pTooltip);
    else if (CLevel* pLevel = dynamic_cast<CLevel*>(&element))
        PrintLevelState(strPart, *pLevel);
}

// Prints in steps from general to special: the flag snapshot for any element with objects, then
// sounds and stars for a level, then the fields of its kind.
void PrintElementProgress(const std::string& strPart, CSceneElement& element)
{
    // Casting the address gives null for an element without objects, where casting the reference
    // would throw.
    CSceneObjectsElement* e = dynamic_cast<CSceneObjectsElement*>(&element);
    if (!e)
        return;
    // The snapshot has one flag word for each object. Without a snapshot the line says "none", and
    // the same pointer test keeps the loop below from running.
    Field(strPart, "snapshot", e->m_pdwFlagSnapshot ? std::to_string(e->m_dwObjectCount) + " flags" : "none");
    for (DWORD i = 0; e->m_pdwFlagSnapshot && i < e->m_dwObjectCount; ++i)
        Field(strPart, "snapshot_" + std::to_string(i), Hex(e->m_pdwFlagSnapshot[i]));
    // A tooltip's progress ends here, as the snapshot is all it has in common with a level.
    CLevel* l = dynamic_cast<CLevel*>(e);
    if (!l)
        return;
    // Unlike in PrintLevelState, the stage may be missing here, so it is tested before use.
    const SStageBase* pStage = l->GetStage(l->m_dwCurrentStage);
    // Each line joins two sources: the timers belong to the level, the played mark to its current
    // stage. Without a stage the mark prints as 0.
    for (DWORD a = 0; a < AMBIENT_SOUND_COUNT; ++a)
        Field(strPart, "ambient_" + std::to_string(a),
              "elapsed " + Number(l->m_ambientTimers[a].fElapsed) + ", next " + Number(l->m_ambientTimers[a].fNext) +
                  ", played " + std::to_string(pStage ? pStage->ambient[a].bPlayed : 0));
    Field(strPart, "star_count", std::to_string(l->m_wStarCount));
    Field(strPart, "current_star", std::to_string(l->m_wCurrentStar));
    // All star records up to the count are printed, with current_star above telling which index
    // the level had reached.
    for (DWORD i = 0; i < l->m_wStarCount; ++i)
    {
        const SStarRecord& r = l->m_pStars[i];
        Field(strPart, "star_" + std::to_string(i),
              "position " + Number(r.vPosition.x) + " " + Number(r.vPosition.y) + " " + Number(r.vPosition.z) +
                  ", flags " + Hex(r.dwFlags) + ", alpha " + Number(r.fAlpha));
    }
    PrintKindProgress(strPart, *l);
}
