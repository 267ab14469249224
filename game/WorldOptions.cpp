// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

HRESULT CHiddenObjectsWorld::LoadOptions(const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::SaveOptions()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::GetUserFilePath(const WCHAR*, BYTE, WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::LoadPrefetchParams()
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetSoundsVolume(FLOAT) {}

void CHiddenObjectsWorld::SetMusicVolume(FLOAT, BYTE) {}
