// Not built yet: placeholders of CHiddenObjectsWorld; they report failure where they return a result.
#include "game/HiddenObjectsWorld.h"

#include "engine/core/Result.h"

void CHiddenObjectsWorld::ClampCamera(vec3*, FLOAT*, FLOAT, BYTE, FLOAT*, BYTE) {}

void CHiddenObjectsWorld::UpdateSceneMatrices() {}

void CHiddenObjectsWorld::AnimateCameraTo(const vec3*, FLOAT) {}

void CHiddenObjectsWorld::AnimateCameraToTopLeft() {}

void CHiddenObjectsWorld::AnimateCameraToBottomLeft() {}

void CHiddenObjectsWorld::StopCameraAnimation() {}

void CHiddenObjectsWorld::ResetCamera() {}

void CHiddenObjectsWorld::SetCameraStart() {}

FLOAT CHiddenObjectsWorld::GetFitZoom(FLOAT, FLOAT, BYTE, BYTE)
{
    return 0.0f;
}

FLOAT CHiddenObjectsWorld::GetFitZoomX(FLOAT, BYTE)
{
    return 0.0f;
}

FLOAT CHiddenObjectsWorld::GetFitZoomY(FLOAT, BYTE)
{
    return 0.0f;
}

bool CHiddenObjectsWorld::IsZoomFixed()
{
    return false;
}
