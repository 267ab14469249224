// The profile save's fixed field groups, read and written field by field.
#include "game/ProfileFile.h"

#include "engine/core/Fields.h"

// Entries 1 to 23 follow the order in which the three readers below consume their groups: the
// head's 5 groups are entries 1 to 5, the progress record's 8 are 6 to 13, and the world state's
// 10 are 14 to 23. Adding, removing or reordering a group in a reader shifts this correspondence,
// so the table has to change with it.
const char* const kProfileFieldNames[PROFILE_FIELD_COUNT + 1] = {
    "",
    "version",
    "level_count",
    "tooltip_count",
    "object_total",
    "stage_total",
    "used_completed_sent",
    "play_time",
    "best_time",
    "completion_time",
    "completion_year",
    "completion_date",
    "tutorial_seen",
    "level_times",
    "current_level",
    "requested_level",
    "requested_stage",
    "miss_timer",
    "miss_count",
    "zoom",
    "camera",
    "objective_text",
    "level_intro_text",
    "in_game_text",
    "hint_state",
    "toolbar_state",
    "clock_state",
    "tooltip_states",
    "level_states",
    "progress",
};

namespace
{
// The && chain fixes the stream order as frames, minutes, hours and stops at the first failed
// read, so a false result can leave the outputs partly updated.
bool ReadTime(CStream* pStream, FLOAT* pfFrames, BYTE* pbyMinutes, BYTE* pbyHours)
{
    return ReadF32(pStream, pfFrames) && ReadU8(pStream, pbyMinutes) && ReadU8(pStream, pbyHours);
}

bool WriteTime(CStream* pStream, FLOAT fFrames, BYTE byMinutes, BYTE byHours)
{
    return WriteF32(pStream, fFrames) && WriteU8(pStream, byMinutes) && WriteU8(pStream, byHours);
}
} // namespace

// Returns the number of groups read in full, which is also the zero-based index of the group that
// failed; 5 means success.
DWORD ReadProfileHead(CStream* pStream, SProfileHead* pHead)
{
    if (!ReadU16(pStream, &pHead->wVersion))
        return 0;
    // Listed in stream order, because the loop index becomes part of the result. A failure on the
    // object total has i = 2 and returns 3, the version being group 0.
    DWORD* const counts[4] = {&pHead->dwLevelCount, &pHead->dwTooltipCount, &pHead->dwObjectTotal,
                              &pHead->dwStageTotal};
    for (DWORD i = 0; i < 4; ++i)
    {
        if (!ReadU32(pStream, counts[i]))
            return 1 + i;
    }
    return 5;
}

bool WriteProfileHead(CStream* pStream, const SProfileHead& head)
{
    return WriteU16(pStream, head.wVersion) && WriteU32(pStream, head.dwLevelCount) &&
           WriteU32(pStream, head.dwTooltipCount) && WriteU32(pStream, head.dwObjectTotal) &&
           WriteU32(pStream, head.dwStageTotal);
}

// Counts whole groups, not single values: failing on any part of the best time returns 2, and 8
// means success. The caller supplies m_pLevelTimes with room for dwLevelCount entries, since
// nothing is allocated here.
DWORD ReadProgressFields(CStream* pStream, SProgressRecord* r, DWORD dwLevelCount)
{
    if (!ReadU8(pStream, &r->m_bUsed) || !ReadU8(pStream, &r->m_bCompleted) || !ReadU8(pStream, &r->m_bSent))
        return 0;
    if (!ReadTime(pStream, &r->m_fPlayFrames, &r->m_byPlayMinutes, &r->m_byPlayHours))
        return 1;
    if (!ReadTime(pStream, &r->m_fBestFrames, &r->m_byBestMinutes, &r->m_byBestHours))
        return 2;
    if (!ReadU8(pStream, &r->m_byHour) || !ReadU8(pStream, &r->m_byMinute) || !ReadU8(pStream, &r->m_bySecond))
        return 3;
    if (!ReadU16(pStream, &r->m_wYear))
        return 4;
    if (!ReadU8(pStream, &r->m_byMonth) || !ReadU8(pStream, &r->m_byDay) || !ReadU8(pStream, &r->m_bDateSet))
        return 5;
    for (DWORD i = 0; i < TUTORIAL_KIND_COUNT; ++i)
    {
        if (!ReadU8(pStream, &r->m_bTutorialSeen[i]))
            return 6;
    }
    // A null array is acceptable only with zero levels. Otherwise it is reported as a failure of
    // the level times group, after the preceding groups have already been consumed.
    if (dwLevelCount && !r->m_pLevelTimes)
        return 7;
    for (DWORD i = 0; i < dwLevelCount; ++i)
    {
        SLevelTime& t = r->m_pLevelTimes[i];
        if (!ReadTime(pStream, &t.fFrames, &t.byMinutes, &t.byHours))
            return 7;
    }
    return 8;
}

// Must emit the same fields in the same order and widths as ReadProgressFields, since no tags or
// lengths are written between them.
bool WriteProgressFields(CStream* pStream, const SProgressRecord* r, DWORD dwLevelCount)
{
    bool bOk = WriteU8(pStream, r->m_bUsed) && WriteU8(pStream, r->m_bCompleted) && WriteU8(pStream, r->m_bSent) &&
               WriteTime(pStream, r->m_fPlayFrames, r->m_byPlayMinutes, r->m_byPlayHours) &&
               WriteTime(pStream, r->m_fBestFrames, r->m_byBestMinutes, r->m_byBestHours) &&
               WriteU8(pStream, r->m_byHour) && WriteU8(pStream, r->m_byMinute) && WriteU8(pStream, r->m_bySecond) &&
               WriteU16(pStream, r->m_wYear) && WriteU8(pStream, r->m_byMonth) && WriteU8(pStream, r->m_byDay) &&
               WriteU8(pStream, r->m_bDateSet);
    // Testing bOk in the loop condition ends writing at the first failure and keeps that result.
    for (DWORD i = 0; bOk && i < TUTORIAL_KIND_COUNT; ++i)
        bOk = WriteU8(pStream, r->m_bTutorialSeen[i]);
    // By this point the fixed fields are already in the stream, so a false return can leave a
    // partial record behind.
    if (bOk && dwLevelCount && !r->m_pLevelTimes)
        return false;
    for (DWORD i = 0; bOk && i < dwLevelCount; ++i)
        bOk =
            WriteTime(pStream, r->m_pLevelTimes[i].fFrames, r->m_pLevelTimes[i].byMinutes, r->m_pLevelTimes[i].byHours);
    return bOk;
}

// Returns 10 on success, otherwise the index of the failed group. A failure on the miss count
// returns 4, matching name entry 14 + 4 = 18.
DWORD ReadProfileWorldState(CStream* pStream, SProfileWorldState* s)
{
    if (!ReadI32(pStream, &s->iLevel))
        return 0;
    if (!ReadI32(pStream, &s->iRequestedLevel))
        return 1;
    if (!ReadI32(pStream, &s->iRequestedStage))
        return 2;
    if (!ReadF32(pStream, &s->fMissTimer))
        return 3;
    if (!ReadU8(pStream, &s->byMissCount))
        return 4;
    if (!ReadF32(pStream, &s->fZoom))
        return 5;
    // Both coordinates form one group, so losing either returns 6 and the following groups stay
    // numbered from 7.
    if (!ReadF32(pStream, &s->fCameraX) || !ReadF32(pStream, &s->fCameraY))
        return 6;
    if (!ReadI32(pStream, &s->iWaitingStringId))
        return 7;
    if (!ReadI32(pStream, &s->iLevelIntroStringId))
        return 8;
    if (!ReadI32(pStream, &s->iInGameStringId))
        return 9;
    return 10;
}

// Mirrors ReadProfileWorldState field for field, but reports only success or failure, not which
// group stopped it.
bool WriteProfileWorldState(CStream* pStream, const SProfileWorldState& s)
{
    return WriteI32(pStream, s.iLevel) && WriteI32(pStream, s.iRequestedLevel) &&
           WriteI32(pStream, s.iRequestedStage) && WriteF32(pStream, s.fMissTimer) && WriteU8(pStream, s.byMissCount) &&
           WriteF32(pStream, s.fZoom) && WriteF32(pStream, s.fCameraX) && WriteF32(pStream, s.fCameraY) &&
           WriteI32(pStream, s.iWaitingStringId) && WriteI32(pStream, s.iLevelIntroStringId) &&
           WriteI32(pStream, s.iInGameStringId);
}
