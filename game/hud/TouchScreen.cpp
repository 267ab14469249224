// Not built yet: placeholders of CTouchScreen; they report failure where they return a result.
#include "game/hud/TouchScreen.h"

#include "engine/core/Result.h"

CTouchScreen::CTouchScreen(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CTouchScreen::~CTouchScreen() = default;

HRESULT CTouchScreen::Unload()
{
    return RESULT_FAILED;
}

void CTouchScreen::Update() {}

void CTouchScreen::Render() {}

HRESULT CTouchScreen::Load(FLOAT, DWORD, const WCHAR*, const WCHAR*)
{
    return RESULT_FAILED;
}

void CTouchScreen::PlaceMarker(FLOAT, FLOAT, DWORD) {}
