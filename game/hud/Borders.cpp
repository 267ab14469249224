// Not built yet: placeholders of CBorders; they report failure where they return a result.
#include "game/hud/Borders.h"

#include "engine/core/Result.h"

CBorders::CBorders(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CBorders::~CBorders() = default;

HRESULT CBorders::Load()
{
    return RESULT_FAILED;
}

HRESULT CBorders::Unload()
{
    return RESULT_FAILED;
}

void CBorders::Update() {}

void CBorders::Render() {}
