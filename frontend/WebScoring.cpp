// CWebScoring: the account and score requests of the scoring service, their queue and the replies.
#include "frontend/WebScoring.h"

#include <md5.h>

#include <cfloat>
#include <cstdarg>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/network/NetworkEngine.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"

namespace
{
// The platform's upper-case code in the score request.
constexpr WCHAR kPlatformCode[] = u"WIN32";
// The account request is composed in a path-sized buffer.
constexpr DWORD ACCOUNT_URL_UNITS = MAX_PATH;

// Result pages of the replies.
constexpr INT PAGE_SCORES_SENT = 23;
constexpr INT PAGE_SCORES_REFUSED = 24;
constexpr INT PAGE_ACCOUNT_NEW = 25;
constexpr INT PAGE_ACCOUNT_KNOWN = 26;
constexpr INT PAGE_LOGIN_REFUSED = 27;
constexpr INT PAGE_EMAIL_REFUSED = 28;
constexpr INT PAGE_NETWORK_ERROR = 29;

// A reply of exactly this text; the service answers short ASCII texts, so length and bytes both count.
bool IsReply(const char* pData, DWORD dwSize, const char* pszText)
{
    const size_t n = std::strlen(pszText);
    return pData && dwSize == n && std::memcmp(pData, pszText, n) == 0;
}

// Whole seconds of a level time. A time never set ({FLT_MAX, 255, 255}) and frames that are no usable number
// count as 0, so that no unset value is ever converted to an integer.
INT LevelSeconds(const SLevelTime& t)
{
    const FLOAT f = t.fFrames;
    if (IsUnsetTime(f, t.byMinutes, t.byHours) || !std::isfinite(f) || f < 0.0f)
        return 0;
    // Frames of the running minute stay below 1,800; anything larger in a save is held to a bound that fits.
    const double dWhole = std::floor(static_cast<double>(f) / 30.0);
    const INT iFrameSeconds = dWhole > 1.0e8 ? 100000000 : static_cast<INT>(dWhole);
    return static_cast<INT>(t.byHours) * 3600 + static_cast<INT>(t.byMinutes) * 60 + iFrameSeconds;
}

// Appends a formatted piece at *pnUsed; false, with nothing appended, when it does not fit the buffer.
bool Append(WCHAR* pszOut, DWORD dwCapacity, DWORD* pnUsed, const WCHAR* pszFormat, ...)
{
    if (*pnUsed >= dwCapacity)
        return false;
    va_list args;
    va_start(args, pszFormat);
    const int n = FormatStringV(pszOut + *pnUsed, dwCapacity - *pnUsed, pszFormat, args);
    va_end(args);
    if (n < 0)
    {
        pszOut[*pnUsed] = 0;
        return false;
    }
    *pnUsed += static_cast<DWORD>(n);
    return true;
}

// Every request carries the account's password: it goes only to an https address, whose peer the network layer
// verifies, never in the clear.
bool IsPrivateAddress(const WCHAR* pszUrl)
{
    static const char kScheme[] = "https://";
    for (size_t i = 0; kScheme[i]; ++i)
    {
        WCHAR c = pszUrl[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(kScheme[i]))
            return false;
    }
    return true;
}

// Three upper-case ASCII letters.
bool IsCheckPrefix(const WCHAR* psz)
{
    for (int i = 0; i < 3; ++i)
        if (psz[i] < u'A' || psz[i] > u'Z')
            return false;
    return psz[3] == 0;
}
} // namespace

CWebScoring::CWebScoring(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CWebScoring::~CWebScoring()
{
    FreeRequests();
}

HRESULT CWebScoring::Load()
{
    CNetworkEngine* pNetwork =
        m_pSharedInfos && m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_pNetworkEngine : nullptr;
    if (!pNetwork)
        return RESULT_FAILED;
    if (!m_pClient)
        m_pClient = pNetwork->CreateClientHTTP(&CWebScoring::OnHttpReply, this);
    return m_pClient ? RESULT_OK : RESULT_FAILED;
}

HRESULT CWebScoring::Unload()
{
    CNetworkEngine* pNetwork =
        m_pSharedInfos && m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_pNetworkEngine : nullptr;
    if (m_pClient && pNetwork)
        pNetwork->DestroyClientHTTP(m_pClient);
    m_pClient = nullptr;
    FreeRequests();
    return RESULT_OK;
}

void CWebScoring::OnHttpReply(const char* pData, DWORD dwSize, void* pUserData)
{
    if (pUserData)
        static_cast<CWebScoring*>(pUserData)->OnReply(pData, dwSize);
}

void CWebScoring::OnReply(const char* pData, DWORD dwSize)
{
    CHiddenObjectsWorld* pWorld = dynamic_cast<CHiddenObjectsWorld*>(m_pSharedInfos->m_pWorld);
    SGameData* d = m_pSharedInfos->m_pGameData;
    CMenus* pMenus = pWorld ? pWorld->m_pMenus : nullptr;
    if (!pMenus || !d)
        return;
    // The menu's flow ends idle on the page of the result.
    auto Finish = [pMenus](INT iPage)
    {
        pMenus->m_nWebState = MENU_WEB_IDLE;
        pMenus->ShowPage(iPage);
    };

    if (m_nState == WEB_WAITING_USER)
    {
        if (IsReply(pData, dwSize, "1") || IsReply(pData, dwSize, "2"))
        {
            d->m_bAccount = 1;
            pWorld->SaveOptions();
            Finish(IsReply(pData, dwSize, "1") ? PAGE_ACCOUNT_NEW : PAGE_ACCOUNT_KNOWN);
        }
        else if (IsReply(pData, dwSize, "-1"))
            Finish(PAGE_LOGIN_REFUSED);
        else if (IsReply(pData, dwSize, "-2"))
            Finish(PAGE_EMAIL_REFUSED);
        else
            Finish(PAGE_NETWORK_ERROR);
        return;
    }
    if (m_nState != WEB_WAITING_SCORE)
        return;

    BYTE byProfile = 0, byMode = 0;
    const bool bHead = PopRequest(&byProfile, &byMode) >= 0;
    if (IsReply(pData, dwSize, "1") || IsReply(pData, dwSize, "2"))
    {
        if (!bHead)
        {
            Finish(PAGE_NETWORK_ERROR);
            return;
        }
        d->m_records[byMode][byProfile].m_bSent = 1;
        pWorld->SaveGame(byProfile, byMode);
        if (m_listRequests.GetFirst())
            pMenus->SendScores();
        else
            Finish(PAGE_SCORES_SENT);
    }
    else if (IsReply(pData, dwSize, "-1") || IsReply(pData, dwSize, "-2") || IsReply(pData, dwSize, "-3"))
        Finish(PAGE_SCORES_REFUSED);
    else
        Finish(PAGE_NETWORK_ERROR);
}

void CWebScoring::Reset()
{
    m_nState = WEB_IDLE;
}

HRESULT CWebScoring::SendSetUser()
{
    m_nState = WEB_WAITING_USER;
    const SGameData* d = m_pSharedInfos->m_pGameData;
    WCHAR szUrl[ACCOUNT_URL_UNITS];
    // A request cut to fit its buffer would register another account than the player typed, and one whose fields
    // break the entry pages' rules could add query keys: neither is sent.
    if (!m_pClient || !AreAccountFieldsValid(d) || !IsSentPrivately(d->m_szScoringUrl) ||
        FormatString(szUrl, ACCOUNT_URL_UNITS, u"%s?action=set_user&login=%s&password=%s&email=%s", d->m_szScoringUrl,
                     d->m_szLogin, d->m_szPassword, d->m_szEmail) < 0 ||
        m_pClient->Get(szUrl) < 0)
    {
        m_nState = WEB_IDLE;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

bool HasUnsentScores(const SGameData* pData)
{
    if (!pData)
        return false;
    for (const auto& mode : pData->m_records)
        for (const SProgressRecord& r : mode)
            if (r.m_bCompleted && !r.m_bSent)
                return true;
    return false;
}

bool CWebScoring::HasPendingScores()
{
    return HasUnsentScores(m_pSharedInfos->m_pGameData);
}

void CWebScoring::QueueScores(BYTE byProfile, BYTE byMode)
{
    FreeRequests();
    const SGameData* d = m_pSharedInfos->m_pGameData;
    if (!d)
        return;
    for (BYTE m = 0; m < GAME_MODE_COUNT; ++m)
    {
        if (byMode != WEB_ALL && byMode != m)
            continue;
        for (BYTE s = 0; s < PROFILE_SLOT_COUNT; ++s)
        {
            if (byProfile != WEB_ALL && byProfile != s)
                continue;
            const SProgressRecord& r = d->m_records[m][s];
            if (!r.m_bCompleted || r.m_bSent)
                continue;
            SWebRequest* pRequest = static_cast<SWebRequest*>(std::calloc(1, sizeof(SWebRequest)));
            if (!pRequest)
                return;
            pRequest->byProfile = s;
            pRequest->byMode = m;
            // A request that cannot be composed stays queued empty: its send fails into the error page.
            if (BuildSetScoreUrl(s, m, pRequest->szUrl) < 0)
                pRequest->szUrl[0] = 0;
            if (m_listRequests.AddLast(pRequest) < 0)
            {
                std::free(pRequest);
                return;
            }
        }
    }
}

HRESULT CWebScoring::SendNextScore()
{
    const SWebRequest* pHead = static_cast<const SWebRequest*>(m_listRequests.GetFirst());
    if (!pHead)
        return RESULT_FAILED;
    m_nState = WEB_WAITING_SCORE;
    // The reply handler frees the head while the request runs, so the request goes out from a copy.
    WCHAR* pszUrl = static_cast<WCHAR*>(std::malloc(sizeof(pHead->szUrl)));
    if (pszUrl)
        std::memcpy(pszUrl, pHead->szUrl, sizeof(pHead->szUrl));
    const bool bSent = pszUrl && IsSentPrivately(pszUrl) && m_pClient && m_pClient->Get(pszUrl) >= 0;
    std::free(pszUrl);
    if (!bSent)
    {
        m_nState = WEB_IDLE;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CWebScoring::PopRequest(BYTE* pbyProfile, BYTE* pbyMode)
{
    SWebRequest* pHead = static_cast<SWebRequest*>(m_listRequests.GetFirst());
    if (!pHead)
        return RESULT_FAILED;
    m_listRequests.RemoveCurrent();
    if (pbyProfile)
        *pbyProfile = pHead->byProfile;
    if (pbyMode)
        *pbyMode = pHead->byMode;
    std::free(pHead);
    return RESULT_OK;
}

HRESULT CWebScoring::BuildSetScoreUrl(BYTE byProfile, BYTE byMode, WCHAR* pszOut)
{
    const SGameData* d = m_pSharedInfos->m_pGameData;
    const CHiddenObjectsWorld* pWorld = dynamic_cast<const CHiddenObjectsWorld*>(m_pSharedInfos->m_pWorld);
    if (!pszOut)
        return RESULT_FAILED;
    pszOut[0] = 0;
    if (!AreAccountFieldsValid(d) || !pWorld || byProfile >= PROFILE_SLOT_COUNT || byMode >= GAME_MODE_COUNT)
        return RESULT_FAILED;
    const SProgressRecord& r = d->m_records[byMode][byProfile];
    const DWORD dwLevels = pWorld->m_dwLevelCount;
    if (dwLevels > 0 && !r.m_pLevelTimes)
        return RESULT_FAILED;
    const INT aVersions[GAME_MODE_COUNT] = {d->m_iNormalModeVersion, d->m_iTimedModeVersion, d->m_iBonusModeVersion};
    WCHAR szAppName[33] = {};
    CopyString(szAppName, 33, pWorld->m_szAppName);

    DWORD n = 0;
    bool bFits = Append(pszOut, WEB_REQUEST_UNITS, &n,
                        u"%s?action=set_score&login=%s&password=%s&plateforme=%s&jeu=%s&version=%d", d->m_szScoringUrl,
                        d->m_szLogin, d->m_szPassword, kPlatformCode, szAppName, aVersions[byMode]);
    for (DWORD i = 0; bFits && i < dwLevels; ++i)
        bFits = Append(pszOut, WEB_REQUEST_UNITS, &n, u"&score%d=%d", static_cast<INT>(i + 1),
                       LevelSeconds(r.m_pLevelTimes[i]));
    const WCHAR* pszModeName = byMode == GAME_MODE_NORMAL ? u"story" : u"timeattack";
    for (DWORD i = 0; bFits && i < dwLevels; ++i)
        bFits = Append(pszOut, WEB_REQUEST_UNITS, &n, u"&mode%d=%s", static_cast<INT>(i + 1), pszModeName);
    bFits =
        bFits && Append(pszOut, WEB_REQUEST_UNITS, &n, u"&date=%04d-%02d-%02d_%02d%02d%02d",
                        static_cast<INT>(r.m_wYear), static_cast<INT>(r.m_byMonth), static_cast<INT>(r.m_byDay),
                        static_cast<INT>(r.m_byHour), static_cast<INT>(r.m_byMinute), static_cast<INT>(r.m_bySecond));
    WCHAR szCheck[SCORE_CHECK_UNITS];
    bFits = bFits && ComputeScoreCheckValue(pszOut, szCheck) >= 0 &&
            Append(pszOut, WEB_REQUEST_UNITS, &n, u"&crc=%s", szCheck);
    if (!bFits)
    {
        pszOut[0] = 0;
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CWebScoring::ComputeScoreCheckValue(const WCHAR* pszRequest, WCHAR* pszOut)
{
    if (!pszOut)
        return RESULT_FAILED;
    pszOut[0] = 0;
    const CManagedWorld* pWorld = dynamic_cast<const CManagedWorld*>(m_pSharedInfos->m_pWorld);
    CParam* pSettings = pWorld ? pWorld->m_pExternalParam : nullptr;
    if (!pszRequest || !pSettings)
        return RESULT_FAILED;
    WCHAR szPrefix[8] = {};
    pSettings->ReadString(WEB_SCORING_SECTION, WEB_SCORING_CHECK_PREFIX_KEY, u"", szPrefix, 8);
    if (!IsCheckPrefix(szPrefix))
        return RESULT_FAILED;

    MD5_CTX context;
    MD5Init(&context);
    uint8_t abyPrefix[3];
    for (int i = 0; i < 3; ++i)
        abyPrefix[i] = static_cast<uint8_t>(szPrefix[i]);
    MD5Update(&context, abyPrefix, 3);
    // Each unit counts with its low byte; the text goes through in blocks.
    uint8_t abyBlock[256];
    size_t nBlock = 0;
    for (const WCHAR* p = pszRequest; *p; ++p)
    {
        abyBlock[nBlock++] = static_cast<uint8_t>(*p & 0xFF);
        if (nBlock == sizeof(abyBlock))
        {
            MD5Update(&context, abyBlock, nBlock);
            nBlock = 0;
        }
    }
    MD5Update(&context, abyBlock, nBlock);
    uint8_t abyDigest[MD5_DIGEST_LENGTH];
    MD5Final(abyDigest, &context);
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i)
        FormatString(pszOut + 2 * i, SCORE_CHECK_UNITS - 2 * i, u"%02x", static_cast<unsigned>(abyDigest[i]));
    return RESULT_OK;
}

bool CWebScoring::IsSentPrivately(const WCHAR* pszUrl) const
{
    if (IsPrivateAddress(pszUrl))
        return true;
    // The service's address alone: the request itself holds the password.
    const SGameData* d = m_pSharedInfos->m_pGameData;
    WriteLog(m_pSharedInfos->m_szLogPath, 1,
             u"# CWebScoring: the scoring service \"%s\" is not an https address: nothing is sent to it\n",
             d ? d->m_szScoringUrl : u"");
    return false;
}

void CWebScoring::FreeRequests()
{
    for (void* p = m_listRequests.GetFirst(); p; p = m_listRequests.GetFirst())
    {
        m_listRequests.RemoveCurrent();
        std::free(p);
    }
}
