// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

HRESULT CHiddenObjectsWorld::SaveProfile(CStream*, SProgressRecord*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::LoadProfile(CStream*, SProgressRecord*, BYTE, BYTE)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::SaveProfileFile(INT, INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::LoadProfileFile(INT, INT, BYTE)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::SaveGame(INT, INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::EraseProfile(INT, INT, BYTE)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnLoadVirginProfile(INT, INT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::AddPlayTime(INT, INT) {}
