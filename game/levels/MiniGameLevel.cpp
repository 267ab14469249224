// Not built yet: placeholders of CMiniGameLevel; they report failure where they return a result.
#include "game/levels/MiniGameLevel.h"

#include "engine/core/Result.h"

CMiniGameLevel::CMiniGameLevel(SSharedInfos* pSharedInfos, WORD wIndex) : CLevel(pSharedInfos, wIndex) {}

CMiniGameLevel::~CMiniGameLevel() = default;

DWORD CMiniGameLevel::IsCameraLocked()
{
    return 0;
}

bool CMiniGameLevel::IgnoresMisses()
{
    return false;
}

bool CMiniGameLevel::HandlesDrag()
{
    return false;
}

bool CMiniGameLevel::IsHudHidden()
{
    return false;
}

bool CMiniGameLevel::IsObjectListHidden()
{
    return false;
}

bool CMiniGameLevel::IsHintRechargePaused()
{
    return false;
}

bool CMiniGameLevel::IsHintDisabled()
{
    return false;
}

bool CMiniGameLevel::HasNoStars()
{
    return false;
}

bool CMiniGameLevel::UsesHints()
{
    return false;
}

INT CMiniGameLevel::OnLeave()
{
    return RESULT_FAILED;
}

void CMiniGameLevel::UpdateCharges(BYTE*) {}

INT CMiniGameLevel::EndSolvedStage(BYTE, INT, INT)
{
    return RESULT_FAILED;
}
