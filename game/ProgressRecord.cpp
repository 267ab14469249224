// Not built yet: placeholders of the functions of ProgressRecord.h; they report failure where they return a result.
#include "game/ProgressRecord.h"

#include "engine/core/Result.h"

HRESULT KeepBestTime(SProgressRecord*)
{
    return RESULT_FAILED;
}

void StampCompletionDate(SProgressRecord*) {}

void ResetProgressRecord(SProgressRecord*, DWORD) {}

void CopyProgressTimes(SProgressRecord*, const SProgressRecord*, DWORD) {}
