// Not built yet: placeholders of CStars; they report failure where they return a result.
#include "game/hud/Stars.h"

#include "engine/core/Result.h"

CStars::CStars(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CStars::~CStars() = default;

HRESULT CStars::Load()
{
    return RESULT_FAILED;
}

HRESULT CStars::Unload()
{
    return RESULT_FAILED;
}

void CStars::Update() {}

void CStars::Render() {}

HRESULT CStars::ReadSoundIndex(CStream*)
{
    return RESULT_FAILED;
}

void CStars::PlayStarSound() {}
