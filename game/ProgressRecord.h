// SProgressRecord and SLevelTime: the progress of one profile in one mode, and the operations on one record.
#pragma once

#include "platform/win32/Types.h"

// Frames of 1/30 s in one minute of play time.
constexpr DWORD FRAMES_PER_MINUTE = 1800;
// Tutorial kinds 0 to 7 (hidden-object 0-3, JIGSAW 4, SHOOT 5, SLIDING 6, MATCH3 7); 8 means all.
constexpr DWORD TUTORIAL_KIND_COUNT = 8;
// Units of a record's time text.
constexpr DWORD PROGRESS_TIME_TEXT_UNITS = 32;

// A play time: frames of the running minute, minutes, hours. An unset time is {FLT_MAX, 255, 255}.
struct SLevelTime
{
    FLOAT fFrames;
    BYTE byMinutes;
    BYTE byHours;
};

struct SProgressRecord
{
    BYTE m_bUsed;
    BYTE m_bCompleted;
    BYTE m_bSent;
    BYTE m_byHour, m_byMinute, m_bySecond;
    WORD m_wYear;
    BYTE m_byMonth, m_byDay;
    BYTE m_bDateSet;
    FLOAT m_fPlayFrames;
    BYTE m_byPlayMinutes, m_byPlayHours;
    FLOAT m_fBestFrames;
    BYTE m_byBestMinutes, m_byBestHours;
    SLevelTime* m_pLevelTimes; // one per level, owned by the world
    WCHAR m_szTimeText[PROGRESS_TIME_TEXT_UNITS];
    BYTE m_bTutorialSeen[TUTORIAL_KIND_COUNT];
};

// The unset time {FLT_MAX, 255, 255}.
constexpr BYTE UNSET_TIME_BYTE = 255;
void SetUnsetTime(FLOAT* pfFrames, BYTE* pbyMinutes, BYTE* pbyHours);
bool IsUnsetTime(FLOAT fFrames, BYTE byMinutes, BYTE byHours);
// Adds frames to a time and carries: frames above FRAMES_PER_MINUTE become minutes, minutes above 60 hours
// (hours stop at 255). An unset time starts from zero; a negative or non-finite addition adds nothing.
void AddToTime(FLOAT* pfFrames, BYTE* pbyMinutes, BYTE* pbyHours, double dFrames);

// 0 when the best time became the play time, RESULT_FAILED when the best time was shorter and stays.
HRESULT KeepBestTime(SProgressRecord* pRecord);
void StampCompletionDate(SProgressRecord* pRecord);
void ResetProgressRecord(SProgressRecord* pRecord, DWORD dwLevelCount);
void CopyProgressTimes(SProgressRecord* pTarget, const SProgressRecord* pSource, DWORD dwLevelCount);
