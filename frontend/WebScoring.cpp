// Not built yet: placeholders of CWebScoring; they report failure where they return a result.
#include "frontend/WebScoring.h"

#include "engine/core/Result.h"

CWebScoring::CWebScoring(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CWebScoring::~CWebScoring() = default;

HRESULT CWebScoring::Load()
{
    return RESULT_FAILED;
}

HRESULT CWebScoring::Unload()
{
    return RESULT_FAILED;
}

void CWebScoring::OnHttpReply(const char*, DWORD, void*) {}

void CWebScoring::OnReply(const char*, DWORD) {}

void CWebScoring::Reset() {}

HRESULT CWebScoring::SendSetUser()
{
    return RESULT_FAILED;
}

bool CWebScoring::HasPendingScores()
{
    return false;
}

void CWebScoring::QueueScores(BYTE, BYTE) {}

HRESULT CWebScoring::SendNextScore()
{
    return RESULT_FAILED;
}

HRESULT CWebScoring::PopRequest(BYTE*, BYTE*)
{
    return RESULT_FAILED;
}

HRESULT CWebScoring::BuildSetScoreUrl(BYTE, BYTE, WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT CWebScoring::ComputeScoreCheckValue(const WCHAR*, WCHAR*)
{
    return RESULT_FAILED;
}
