// The operations on one progress record: play and best times, the completion date, reset and copy.
#include "game/ProgressRecord.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/Result.h"
#include "platform/win32/Kernel.h"

// Holds a time as frames, minutes and hours, with {FLT_MAX, 255, 255} as its empty value, and
// works on the records built from such times. AddToTime grows a time in place and carries into the
// larger units; KeepBestTime, reset and copy rely on the same three-part form. The functions
// change the caller's record directly, and a level time array, when there is one, has to hold the
// number of levels passed in.
void SetUnsetTime(FLOAT* pfFrames, BYTE* pbyMinutes, BYTE* pbyHours)
{
    *pfFrames = FLT_MAX;
    *pbyMinutes = UNSET_TIME_BYTE;
    *pbyHours = UNSET_TIME_BYTE;
}

bool IsUnsetTime(FLOAT fFrames, BYTE byMinutes, BYTE byHours)
{
    // One mark is enough. 255 hours with 10 minutes is a set time that reached the cap.
    return fFrames == FLT_MAX || (byMinutes == UNSET_TIME_BYTE && byHours == UNSET_TIME_BYTE);
}

void AddToTime(FLOAT* pfFrames, BYTE* pbyMinutes, BYTE* pbyHours, double dFrames)
{
    // Counting on from the unset value would never carry (FLT_MAX less a minute is FLT_MAX again).
    if (IsUnsetTime(*pfFrames, *pbyMinutes, *pbyHours) || !std::isfinite(*pfFrames))
    {
        *pfFrames = 0.0f;
        *pbyMinutes = 0;
        *pbyHours = 0;
    }
    // The negated test also stops NaN. An unset time has become zero by here, even when nothing is
    // added.
    if (!(dFrames > 0.0) || !std::isfinite(dFrames))
        return;
    double dTotal = static_cast<double>(*pfFrames) + dFrames;
    unsigned long long nMinutes = *pbyMinutes;
    // While above a minute's frames: exactly 1,800 frames stay as they are.
    if (dTotal > FRAMES_PER_MINUTE)
    {
        // Rounding up less one leaves 1 to 1,800 whole frames: 3,600 give 1 minute and 1,800
        // frames.
        const double dCarry = std::ceil(dTotal / FRAMES_PER_MINUTE) - 1.0;
        dTotal -= dCarry * FRAMES_PER_MINUTE;
        // The limit keeps the cast within the integer's range.
        nMinutes += static_cast<unsigned long long>(dCarry < 1e15 ? dCarry : 1e15);
    }
    unsigned long long nHours = *pbyHours;
    // Likewise 60 minutes stay 60 until the next carry.
    if (nMinutes > 60)
    {
        // 61 minutes give 120 / 60 - 1 = 1 hour and 1 minute.
        const unsigned long long nCarry = (nMinutes + 59) / 60 - 1;
        nMinutes -= nCarry * 60;
        nHours += nCarry;
    }
    *pfFrames = static_cast<FLOAT>(dTotal);
    *pbyMinutes = static_cast<BYTE>(nMinutes);
    *pbyHours = static_cast<BYTE>(nHours < UNSET_TIME_BYTE ? nHours : UNSET_TIME_BYTE);
}

HRESULT KeepBestTime(SProgressRecord* r)
{
    // An unset best time has 255 hours, so a play time with fewer hours replaces it.
    const bool bShorter = r->m_byBestHours != r->m_byPlayHours
                              ? r->m_byBestHours < r->m_byPlayHours
                              : (r->m_byBestMinutes != r->m_byPlayMinutes ? r->m_byBestMinutes < r->m_byPlayMinutes
                                                                          : r->m_fBestFrames < r->m_fPlayFrames);
    if (bShorter)
        return RESULT_FAILED;
    r->m_fBestFrames = r->m_fPlayFrames;
    r->m_byBestMinutes = r->m_byPlayMinutes;
    r->m_byBestHours = r->m_byPlayHours;
    return RESULT_OK;
}

void StampCompletionDate(SProgressRecord* r)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    r->m_wYear = now.wYear;
    r->m_byMonth = static_cast<BYTE>(now.wMonth);
    r->m_byDay = static_cast<BYTE>(now.wDay);
    r->m_byHour = static_cast<BYTE>(now.wHour);
    r->m_byMinute = static_cast<BYTE>(now.wMinute);
    r->m_bySecond = static_cast<BYTE>(now.wSecond);
    r->m_bDateSet = 1;
}

void ResetProgressRecord(SProgressRecord* r, DWORD dwLevelCount)
{
    // The best time, the completion date and the seen tutorials stay as they are.
    r->m_bUsed = 0;
    r->m_bCompleted = 0;
    r->m_bSent = 0;
    std::memset(r->m_szTimeText, 0, sizeof(r->m_szTimeText));
    SetUnsetTime(&r->m_fPlayFrames, &r->m_byPlayMinutes, &r->m_byPlayHours);
    for (DWORD i = 0; r->m_pLevelTimes && i < dwLevelCount; ++i)
        SetUnsetTime(&r->m_pLevelTimes[i].fFrames, &r->m_pLevelTimes[i].byMinutes, &r->m_pLevelTimes[i].byHours);
}

void CopyProgressTimes(SProgressRecord* pTarget, const SProgressRecord* pSource, DWORD dwLevelCount)
{
    pTarget->m_bDateSet = pSource->m_bDateSet;
    pTarget->m_fPlayFrames = pSource->m_fPlayFrames;
    pTarget->m_byPlayMinutes = pSource->m_byPlayMinutes;
    pTarget->m_byPlayHours = pSource->m_byPlayHours;
    // A missing array on either side leaves the level times alone.
    if (pTarget->m_pLevelTimes && pSource->m_pLevelTimes)
        std::memcpy(pTarget->m_pLevelTimes, pSource->m_pLevelTimes, sizeof(SLevelTime) * dwLevelCount);
}
