// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

HRESULT CHiddenObjectsWorld::OnMessage(const SWorldMessage*)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetOrientation(INT) {}

void CHiddenObjectsWorld::OnTilt(FLOAT, FLOAT) {}

HRESULT CHiddenObjectsWorld::OnPointerDown(FLOAT, FLOAT, INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnPointerMove(FLOAT, FLOAT, INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnPointerCancel()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnPointerUp(FLOAT, FLOAT, INT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnPinch(FLOAT, FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::OnZoom(FLOAT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::RequestZoomToggle() {}

HRESULT CHiddenObjectsWorld::ClickTooltips(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::OpenUrlOnExit(const WCHAR*) {}

void CHiddenObjectsWorld::QuitGame() {}

HRESULT CHiddenObjectsWorld::SkipOrSolve()
{
    return RESULT_FAILED;
}

HRESULT CHiddenObjectsWorld::UseObjectOnZone(INT)
{
    return RESULT_FAILED;
}
