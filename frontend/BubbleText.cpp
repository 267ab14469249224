// Not built yet: placeholders of CBubbleText; they report failure where they return a result.
#include "frontend/BubbleText.h"

#include "engine/core/Result.h"

CBubbleText::CBubbleText(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CBubbleText::~CBubbleText() = default;

HRESULT CBubbleText::Load()
{
    return RESULT_FAILED;
}

HRESULT CBubbleText::Unload()
{
    return RESULT_FAILED;
}

void CBubbleText::SetPosition(const vec3*) {}

void CBubbleText::RenderAlpha(BYTE) {}

void CBubbleText::SetSize(FLOAT, FLOAT, BYTE) {}
