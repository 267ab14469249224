// The profile save's fixed fields: the header (fields 1 to 5), the progress record (6 to 13) and the
// world's part of the game state (14 to 23), each group with its reader and writer.
#pragma once

#include "game/ProgressRecord.h"
#include "platform/win32/Types.h"

class CStream;

// Fields of the file in order, 1-based: the readers below return how many fields of their group they
// read whole, so that a caller can name the field that broke off (kProfileFieldNames[first + count]).
constexpr DWORD PROFILE_FIELD_COUNT = 29;
constexpr DWORD PROFILE_FIRST_RECORD_FIELD = 6;
constexpr DWORD PROFILE_FIRST_STATE_FIELD = 14;
extern const char* const kProfileFieldNames[PROFILE_FIELD_COUNT + 1]; // [0] unused

// Fields 1 to 5: what the file was written for.
struct SProfileHead
{
    WORD wVersion;
    DWORD dwLevelCount;
    DWORD dwTooltipCount;
    DWORD dwObjectTotal;
    DWORD dwStageTotal;
};

// Fields 14 to 23: the world's members of a game in progress.
struct SProfileWorldState
{
    INT iLevel;
    INT iRequestedLevel;
    INT iRequestedStage;
    FLOAT fMissTimer;
    BYTE byMissCount;
    FLOAT fZoom;
    FLOAT fCameraX, fCameraY;
    INT iWaitingStringId;
    INT iLevelIntroStringId;
    INT iInGameStringId;
};

// The components' part of the game state (fields 24 to 29) as steps in the file's order: the hint, the toolbar, the
// clock, each tooltip's state, each level's state (an element that keeps no state is an empty step), then, with a
// current level, its progress and each tooltip's.
enum EProfileStatePart
{
    PROFILE_PART_HINT,
    PROFILE_PART_TOOLBAR,
    PROFILE_PART_CLOCK,
    PROFILE_PART_TOOLTIP_STATE,
    PROFILE_PART_LEVEL_STATE,
    PROFILE_PART_LEVEL_PROGRESS,
    PROFILE_PART_TOOLTIP_PROGRESS,
};

struct SProfileStatePart
{
    EProfileStatePart eKind;
    DWORD dwIndex; // the tooltip's or level's index
    DWORD dwField; // 24 to 29
};

// A tooltip's progress that does not read keeps the game going: the reader takes what it could and goes on.
inline bool IsToleratedStatePart(const SProfileStatePart& part)
{
    return part.eKind == PROFILE_PART_TOOLTIP_PROGRESS;
}

// Bytes of one saved level time, for checking a level count against what a stream holds.
constexpr DWORD PROFILE_LEVEL_TIME_BYTES = 6;

DWORD ReadProfileHead(CStream* pStream, SProfileHead* pHead);
bool WriteProfileHead(CStream* pStream, const SProfileHead& head);
// Fields 6 to 13 into the record; the level times (dwLevelCount of them) into pRecord->m_pLevelTimes,
// which must hold that many when dwLevelCount is not 0.
DWORD ReadProgressFields(CStream* pStream, SProgressRecord* pRecord, DWORD dwLevelCount);
bool WriteProgressFields(CStream* pStream, const SProgressRecord* pRecord, DWORD dwLevelCount);
DWORD ReadProfileWorldState(CStream* pStream, SProfileWorldState* pState);
bool WriteProfileWorldState(CStream* pStream, const SProfileWorldState& state);
