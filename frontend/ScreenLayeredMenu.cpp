// Not built yet: placeholders of CScreenLayeredMenu; they report failure where they return a result.
#include "frontend/ScreenLayeredMenu.h"

#include "engine/core/Result.h"

CScreenLayeredMenu::CScreenLayeredMenu(SSharedInfos* pSharedInfos, WORD wIndex)
    : CSceneObjectsElement(pSharedInfos, wIndex)
{
}

CScreenLayeredMenu::~CScreenLayeredMenu() = default;

HRESULT CScreenLayeredMenu::Release()
{
    return RESULT_FAILED;
}

HRESULT CScreenLayeredMenu::LoadFiles()
{
    return RESULT_FAILED;
}

HRESULT CScreenLayeredMenu::UnloadFiles()
{
    return RESULT_FAILED;
}

HRESULT CScreenLayeredMenu::ReadDefinition(CStream*)
{
    return RESULT_FAILED;
}

void CScreenLayeredMenu::ResetProgress() {}

void CScreenLayeredMenu::RenderLayers(FLOAT, FLOAT, FLOAT, BYTE, BYTE) {}

void CScreenLayeredMenu::UpdateZoomIn() {}

void CScreenLayeredMenu::RenderZoomIn() {}

void CScreenLayeredMenu::RenderZoomOut() {}

void CScreenLayeredMenu::UpdateMove() {}

void CScreenLayeredMenu::RenderMove() {}

void CScreenLayeredMenu::RenderStill(BYTE, BYTE) {}
