// Not built yet: placeholders of CBackground; they report failure where they return a result.
#include "frontend/Background.h"

#include "engine/core/Result.h"

CBackground::CBackground(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CBackground::~CBackground() = default;

HRESULT CBackground::Load()
{
    return RESULT_FAILED;
}

HRESULT CBackground::Unload()
{
    return RESULT_FAILED;
}

HRESULT CBackground::LoadIntroLogo1()
{
    return RESULT_FAILED;
}

HRESULT CBackground::LoadIntroLogo2()
{
    return RESULT_FAILED;
}

HRESULT CBackground::LoadIntroLogo3()
{
    return RESULT_FAILED;
}

HRESULT CBackground::LoadIntroLogo4()
{
    return RESULT_FAILED;
}

void CBackground::ReleaseIntroLogo() {}

void CBackground::RandomizeLoadingSprites() {}

HRESULT CBackground::SetBackgroundTexture(const WCHAR*)
{
    return RESULT_FAILED;
}

void CBackground::UpdateLogoTimer() {}

void CBackground::UpdateLogoTimerAndReset() {}

void CBackground::RenderLogo() {}

void CBackground::RenderAbuse() {}

void CBackground::RenderFade(BYTE) {}

void CBackground::RenderLoading() {}

void CBackground::Render(BYTE, BYTE, BYTE, BYTE) {}

void CBackground::SkipLogo() {}
