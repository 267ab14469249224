// The score client: the score request's exact text and check value, the replies of both requests, and the
// account and upload flows through the menus against the scoring service's stand-in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Text.h"
#include "engine/network/NetworkEngine.h"
#include "frontend/WebScoring.h"
#include "platform/win32/Utf.h"
#include "support/ScoreStandIn.h"
#include "support/TestCertificates.h"

namespace
{
using menus_test::MenusTest;

// RFC 1321, written out here so that the client's digest is checked against a second implementation.
std::string Md5Hex(const std::string& message)
{
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int R[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    std::vector<uint8_t> m(message.begin(), message.end());
    const uint64_t bits = static_cast<uint64_t>(m.size()) * 8;
    m.push_back(0x80);
    while (m.size() % 64 != 56)
        m.push_back(0);
    for (int i = 0; i < 8; ++i)
        m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < m.size(); block += 64)
    {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = m[block + 4 * i] | m[block + 4 * i + 1] << 8 | m[block + 4 * i + 2] << 16 |
                   static_cast<uint32_t>(m[block + 4 * i + 3]) << 24;
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i)
        {
            uint32_t f;
            int g;
            if (i < 16)
                f = (b & c) | (~b & d), g = i;
            else if (i < 32)
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48)
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else
                f = c ^ (b | ~d), g = (7 * i) % 16;
            const uint32_t t = d;
            d = c;
            c = b;
            const uint32_t x = a + f + K[i] + w[g];
            b = b + ((x << R[i]) | (x >> (32 - R[i])));
            a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    std::string hex;
    char sz[3];
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(sz, sizeof(sz), "%02x", (v >> (8 * i)) & 0xFF);
            hex += sz;
        }
    return hex;
}

// The per-game settings of the tests: the stand-in's prefix, and the developer names the menus read.
const std::string& SettingsText()
{
    static const std::string text = std::string("[WEB_SCORING]\nSCORE_CHECK_PREFIX=") + SCORE_STAND_IN_PREFIX +
                                    "\n[DEVELOPER]\nRESERVED_PROFILE_NAME_1=Tester\n";
    return text;
}

std::string Narrow(const WCHAR* psz)
{
    return Utf16ToUtf8(psz);
}

class WebScoringTest : public testing::Test, public MenusTest
{
protected:
    WebScoringTest()
    {
        delete W()->m_pExternalParam;
        W()->m_pExternalParam =
            new CParamStatic(reinterpret_cast<const BYTE*>(SettingsText().data()), SettingsText().size());
        CopyString(W()->m_szAppName, 32, u"Brannoc");
        W()->m_dwLevelCount = 3;
        SetAccount(u"mira", u"se cret", u"mira+tests@example.org");
        m_pNetwork = std::make_unique<CNetworkEngineWin32>(P());
        W()->m_pNetworkEngine = m_pNetwork.get();
        m_pScoring = std::make_unique<CWebScoring>(P());
        W()->m_pWebScoring = m_pScoring.get();
        W()->m_pMenus = M();
        EXPECT_EQ(m_pScoring->Load(), RESULT_OK);
        // The stand-in's certificates are signed by the tests' own authority.
        EXPECT_TRUE(CTestCertificates::Get().IsMade());
        setenv("BRANNOC_CA_FILE", CTestCertificates::Get().CaFile().c_str(), 1);
    }
    ~WebScoringTest() override
    {
        m_pScoring->Unload();
        EXPECT_EQ(m_pNetwork->m_listNertworkClientHTTP.GetFirst(), nullptr);
        W()->m_pMenus = nullptr;
        unsetenv("BRANNOC_HTTP_TIMEOUT_MS");
        unsetenv("BRANNOC_CA_FILE");
    }

    void SetAccount(const WCHAR* pszLogin, const WCHAR* pszPassword, const WCHAR* pszEmail)
    {
        CopyString(D()->m_szLogin, LOGIN_UNITS, pszLogin);
        CopyString(D()->m_szPassword, PASSWORD_UNITS, pszPassword);
        CopyString(D()->m_szEmail, EMAIL_UNITS, pszEmail);
    }
    void UseServer(const std::string& strBase)
    {
        CopyString(D()->m_szScoringUrl, GAME_PATH_UNITS, Utf8ToUtf16(strBase).c_str());
    }
    // A completed, unsent record with its level times and completion date.
    void Complete(BYTE byMode, BYTE bySlot, std::vector<SLevelTime> times)
    {
        m_times[byMode][bySlot] = std::move(times);
        SProgressRecord& r = D()->m_records[byMode][bySlot];
        r.m_bUsed = r.m_bCompleted = 1;
        r.m_bSent = 0;
        r.m_wYear = 2026;
        r.m_byMonth = 3;
        r.m_byDay = 4;
        r.m_byHour = 5;
        r.m_byMinute = 6;
        r.m_bySecond = 7;
        r.m_pLevelTimes = m_times[byMode][bySlot].data();
    }
    // Menu frames until the flow is idle again (bounded).
    void RunFlow()
    {
        for (int i = 0; i < 20 && M()->m_nWebState != MENU_WEB_IDLE; ++i)
            M()->Render();
    }
    std::string Url(BYTE bySlot, BYTE byMode)
    {
        std::vector<WCHAR> out(WEB_REQUEST_UNITS, u'#');
        if (m_pScoring->BuildSetScoreUrl(bySlot, byMode, out.data()) < 0)
            return "(failed)";
        return Narrow(out.data());
    }

    std::unique_ptr<CNetworkEngineWin32> m_pNetwork;
    std::unique_ptr<CWebScoring> m_pScoring;
    std::vector<SLevelTime> m_times[GAME_MODE_COUNT][PROFILE_SLOT_COUNT];
};

const SLevelTime kUnset = {FLT_MAX, 255, 255};

TEST(Md5, KnownDigests)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

// A timed record: every level "timeattack", the timed version, 1 h 2 min 45 frames sent as 3721, a time never
// set as 0, and the check value over the prefix and everything up to the date.
TEST_F(WebScoringTest, ScoreRequestText)
{
    UseServer("https://127.0.0.1:1/api/");
    D()->m_iNormalModeVersion = 3;
    D()->m_iTimedModeVersion = 7;
    Complete(GAME_MODE_TIMED, 2, {{45.0f, 2, 1}, kUnset, {1799.0f, 0, 0}});
    const std::string signedPart = "https://127.0.0.1:1/api/?action=set_score&login=mira&password=se cret"
                                   "&plateforme=WIN32&jeu=Brannoc&version=7&score1=3721&score2=0&score3=59"
                                   "&mode1=timeattack&mode2=timeattack&mode3=timeattack&date=2026-03-04_050607";
    EXPECT_EQ(Url(2, GAME_MODE_TIMED), signedPart + "&crc=" + Md5Hex(SCORE_STAND_IN_PREFIX + signedPart));

    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {30.0f, 0, 0}, {29.9f, 59, 0}});
    const std::string normal = Url(0, GAME_MODE_NORMAL);
    EXPECT_NE(normal.find("&version=3&score1=0&score2=1&score3=3540&mode1=story&mode2=story&mode3=story&date="),
              std::string::npos)
        << normal;
}

// Requests that cannot be composed whole are not composed at all.
TEST_F(WebScoringTest, ScoreRequestFailures)
{
    UseServer("https://127.0.0.1:1/api/");
    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    struct
    {
        const char* pszCase;
        void (*pfPrepare)(WebScoringTest*);
    } kCases[] = {
        {"more levels than the request holds", [](WebScoringTest* t) { t->W()->m_dwLevelCount = 400; }},
        {"no level times", [](WebScoringTest* t) { t->D()->m_records[0][0].m_pLevelTimes = nullptr; }},
        // Last: the settings stay without a usable prefix.
        {"a check prefix that is not three capitals",
         [](WebScoringTest* t)
         {
             static const char kText[] = "[WEB_SCORING]\nSCORE_CHECK_PREFIX=Qrw\n";
             delete t->W()->m_pExternalParam;
             t->W()->m_pExternalParam = new CParamStatic(reinterpret_cast<const BYTE*>(kText), sizeof(kText) - 1);
         }},
    };
    std::vector<SLevelTime> many(400, SLevelTime{0.0f, 0, 0});
    for (const auto& c : kCases)
    {
        D()->m_records[0][0].m_pLevelTimes = many.data();
        c.pfPrepare(this);
        EXPECT_EQ(Url(0, GAME_MODE_NORMAL), "(failed)") << c.pszCase;
        W()->m_dwLevelCount = 3;
    }
}

// What each reply does, by the request it answers.
TEST_F(WebScoringTest, Replies)
{
    struct
    {
        INT nState;
        const char* pszReply;
        DWORD dwSize;
        INT nPage;
        BYTE bAccount;
        BYTE bSent;
        const char* pszCalls;
    } kCases[] = {
        {WEB_WAITING_USER, "1", 1, 25, 1, 0, "SaveOptions"},
        {WEB_WAITING_USER, "2", 1, 26, 1, 0, "SaveOptions"},
        {WEB_WAITING_USER, "-1", 2, 27, 0, 0, ""},
        {WEB_WAITING_USER, "-2", 2, 28, 0, 0, ""},
        {WEB_WAITING_USER, "1\n", 2, 29, 0, 0, ""},
        {WEB_WAITING_USER, "", 0, 29, 0, 0, ""},
        {WEB_WAITING_USER, "-3", 2, 29, 0, 0, ""},
        {WEB_WAITING_SCORE, "1", 1, 23, 0, 1, "SaveGame 1 0"},
        {WEB_WAITING_SCORE, "2", 1, 23, 0, 1, "SaveGame 1 0"},
        {WEB_WAITING_SCORE, "-1", 2, 24, 0, 0, ""},
        {WEB_WAITING_SCORE, "-2", 2, 24, 0, 0, ""},
        {WEB_WAITING_SCORE, "-3", 2, 24, 0, 0, ""},
        {WEB_WAITING_SCORE, "1\n", 2, 29, 0, 0, ""},
        {WEB_WAITING_SCORE, "12", 2, 29, 0, 0, ""},
        {WEB_WAITING_SCORE, "", 0, 29, 0, 0, ""},
    };
    UseServer("https://127.0.0.1:1/api/");
    for (const auto& c : kCases)
    {
        const std::string where = std::to_string(c.nState) + " \"" + c.pszReply + "\"";
        D()->m_bAccount = 0;
        Complete(GAME_MODE_NORMAL, 1, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
        m_pScoring->QueueScores(WEB_ALL, WEB_ALL);
        W()->Take();
        M()->ShowPage(19);
        M()->m_nWebState = c.nState == WEB_WAITING_USER ? MENU_WEB_ACCOUNT_WAIT : MENU_WEB_SCORES_WAIT;
        m_pScoring->m_nState = c.nState;
        m_pScoring->OnHttpReply(c.pszReply, c.dwSize, m_pScoring.get());
        EXPECT_EQ(M()->m_nCurrentPage, c.nPage) << where;
        EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE) << where;
        EXPECT_EQ(D()->m_bAccount, c.bAccount) << where;
        EXPECT_EQ(D()->m_records[0][1].m_bSent, c.bSent) << where;
        EXPECT_EQ(W()->Take(), c.pszCalls) << where;
        // A reply leaves the client's state until the result page is closed; a score reply drops its request.
        EXPECT_EQ(m_pScoring->m_nState, c.nState) << where;
        EXPECT_EQ(m_pScoring->m_listRequests.GetFirst() != nullptr, c.nState == WEB_WAITING_USER) << where;
    }
}

// An accepted score with another still queued starts the next upload instead of ending.
TEST_F(WebScoringTest, AcceptedScoreWithMoreQueuedGoesOn)
{
    UseServer("https://127.0.0.1:1/api/");
    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    Complete(GAME_MODE_TIMED, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    m_pScoring->QueueScores(WEB_ALL, WEB_ALL);
    m_pScoring->m_nState = WEB_WAITING_SCORE;
    M()->m_nWebState = MENU_WEB_SCORES_WAIT;
    m_pScoring->OnReply("1", 1);
    EXPECT_EQ(D()->m_records[0][0].m_bSent, 1);
    EXPECT_EQ(D()->m_records[1][0].m_bSent, 0);
    EXPECT_EQ(W()->Take(), "SaveGame 0 0");
    EXPECT_EQ(M()->m_nWebState, MENU_WEB_SCORES_SHOWN);
    EXPECT_EQ(M()->m_nCurrentPage, 21);
    EXPECT_EQ(m_pScoring->m_nState, WEB_IDLE);
    ASSERT_NE(m_pScoring->m_listRequests.GetFirst(), nullptr);
    EXPECT_EQ(static_cast<SWebRequest*>(m_pScoring->m_listRequests.GetFirst())->byMode, GAME_MODE_TIMED);
}

// The account request through the menu's flow: the stand-in receives the values as typed (a blank and a "+"
// survive the way), and each answer leads to its page.
TEST_F(WebScoringTest, AccountFlowAgainstStandIn)
{
    CScoreStandIn server("", {"oswin:lamp:oswin@example.org"});
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    struct
    {
        const WCHAR* pszLogin;
        const WCHAR* pszPassword;
        const WCHAR* pszEmail;
        INT nPage;
    } kCases[] = {
        {u"mira", u"se cret", u"mira+tests@example.org", 25},
        {u"mira", u"se cret", u"mira+tests@example.org", 26},
        {u"mira", u"wrong", u"mira+tests@example.org", 27},
        {u"ada", u"pass", u"oswin@example.org", 28},
    };
    for (const auto& c : kCases)
    {
        SetAccount(c.pszLogin, c.pszPassword, c.pszEmail);
        D()->m_bAccount = 0;
        M()->ShowPage(22);
        M()->m_nWebState = MENU_WEB_ACCOUNT_SHOWN;
        RunFlow();
        EXPECT_EQ(M()->m_nCurrentPage, c.nPage) << Narrow(c.pszLogin);
        EXPECT_EQ(D()->m_bAccount, c.nPage == 25 || c.nPage == 26 ? 1 : 0);
        m_pScoring->Reset();
    }
    const std::vector<SStandInRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].strAction, "set_user");
    EXPECT_EQ(requests[0].Value("password"), "se cret");
    EXPECT_EQ(requests[0].Value("email"), "mira+tests@example.org");
}

// Account fields that break the entry pages' rules (as a damaged or edited options file holds them) never reach
// the service: neither request is composed, and both flows end on the error page.
TEST_F(WebScoringTest, AccountFieldsOutsideTheEntryRulesAreNeverSent)
{
    CScoreStandIn server("", {"mira:se cret:mira+tests@example.org"});
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    const struct
    {
        const WCHAR* pszLogin;
        const WCHAR* pszPassword;
        const WCHAR* pszEmail;
    } kCases[] = {
        {u"&x=1", u"se cret", u"mira+tests@example.org"},
        {u"mira", u"a&login=b", u"mira+tests@example.org"},
        {u"mira", u"se cret", u"m@e.org#"},
        {u"mira", u"se cret", u"m@e.org?action=set_user"},
    };
    for (const auto& c : kCases)
    {
        const std::string where = Narrow(c.pszLogin) + " " + Narrow(c.pszPassword) + " " + Narrow(c.pszEmail);
        SetAccount(c.pszLogin, c.pszPassword, c.pszEmail);
        D()->m_bAccount = 1;
        EXPECT_EQ(Url(0, GAME_MODE_NORMAL), "(failed)") << where;
        for (bool bScore : {false, true})
        {
            m_pScoring->Reset();
            if (bScore)
                M()->SendScores();
            else
            {
                M()->ShowPage(22);
                M()->m_nWebState = MENU_WEB_ACCOUNT_SHOWN;
            }
            RunFlow();
            EXPECT_EQ(M()->m_nCurrentPage, 29) << where << (bScore ? " score" : " account");
            EXPECT_EQ(D()->m_records[0][0].m_bSent, 0) << where;
        }
    }
    EXPECT_TRUE(server.Requests().empty());
}

// Two unsent records go up one after the other in queue order (mode by mode, slot by slot); each accepted one is
// marked sent and saved, and the flow ends on page 23.
TEST_F(WebScoringTest, UploadsInQueueOrder)
{
    CScoreStandIn server("", {"mira:se cret:mira+tests@example.org"});
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    Complete(GAME_MODE_TIMED, 0, {{45.0f, 2, 1}, kUnset, {0.0f, 1, 0}});
    Complete(GAME_MODE_NORMAL, 2, {{90.0f, 0, 0}, {0.0f, 3, 0}, {0.0f, 0, 2}});
    M()->SendScores();
    RunFlow();
    EXPECT_EQ(M()->m_nCurrentPage, 23);
    EXPECT_EQ(D()->m_records[GAME_MODE_NORMAL][2].m_bSent, 1);
    EXPECT_EQ(D()->m_records[GAME_MODE_TIMED][0].m_bSent, 1);
    EXPECT_EQ(W()->Take(), "SaveGame 2 0; SaveGame 0 1");
    const std::vector<SStandInRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].strReply, "1");
    EXPECT_EQ(requests[0].Value("mode1"), "story");
    EXPECT_EQ(requests[0].Value("score3"), "7200");
    EXPECT_EQ(requests[1].strReply, "1");
    EXPECT_EQ(requests[1].Value("mode1"), "timeattack");
    EXPECT_EQ(requests[1].Value("score1"), "3721");
    EXPECT_FALSE(m_pScoring->HasPendingScores());

    // Nothing left to send: the flow ends on the account page without a request.
    M()->SendScores();
    RunFlow();
    EXPECT_EQ(M()->m_nCurrentPage, 20);
    EXPECT_EQ(server.Requests().size(), 2u);
}

// A refused record stops the batch: the others stay unsent and are not asked for.
TEST_F(WebScoringTest, RefusedScoreStopsTheBatch)
{
    CScoreStandIn server("", {"mira:another:mira+tests@example.org"});
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    Complete(GAME_MODE_NORMAL, 1, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    M()->SendScores();
    RunFlow();
    EXPECT_EQ(M()->m_nCurrentPage, 24);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].strReply, "-1");
    EXPECT_EQ(D()->m_records[0][0].m_bSent, 0);
    EXPECT_EQ(D()->m_records[0][1].m_bSent, 0);
    EXPECT_EQ(W()->Take(), "");
    EXPECT_TRUE(m_pScoring->HasPendingScores());
}

// The stand-in's check of the signature: a client signing with another base address than the one it sends to is
// refused with -3.
TEST_F(WebScoringTest, CheckValueMustCoverTheAddressSent)
{
    CScoreStandIn server("", {"mira:se cret:mira+tests@example.org"});
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
    m_pScoring->QueueScores(WEB_ALL, WEB_ALL);
    SWebRequest* pHead = static_cast<SWebRequest*>(m_pScoring->m_listRequests.GetFirst());
    ASSERT_NE(pHead, nullptr);
    std::u16string url(pHead->szUrl);
    const size_t at = url.find(u"&score1=0");
    ASSERT_NE(at, std::u16string::npos);
    url.replace(at, 9, u"&score1=1");
    CopyString(pHead->szUrl, WEB_REQUEST_UNITS, url.c_str());
    M()->ShowPage(21);
    M()->m_nWebState = MENU_WEB_SCORES_SEND;
    RunFlow();
    EXPECT_EQ(M()->m_nCurrentPage, 24);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].strReply, "-3");
}

// A service that never answers, closes the connection, or answers another text ends on page 29 (the first within
// the layer's timeout), for the account and for a score; a request too long for its buffer is never sent.
TEST_F(WebScoringTest, FailuresEndOnTheErrorPage)
{
    setenv("BRANNOC_HTTP_TIMEOUT_MS", "1500", 1);
    struct
    {
        const char* pszFault;
        bool bScore;
        bool bLongAddress;
        size_t nRequests;
    } kCases[] = {
        {"hang", false, false, 1}, {"hang", true, false, 1},     {"close", false, false, 1},
        {"close", true, false, 1}, {"unknown", false, false, 1}, {"unknown", true, false, 1},
        {"", false, true, 0},      {"", true, false, 0},
    };
    for (const auto& c : kCases)
    {
        const std::string where = std::string(c.pszFault) + (c.bScore ? " score" : " account");
        CScoreStandIn server(c.pszFault, {"mira:se cret:mira+tests@example.org"});
        ASSERT_TRUE(server.IsRunning());
        // The account request's buffer holds a path: a base address of 250 units leaves no room for the values.
        UseServer(c.bLongAddress ? server.BaseUrl() + std::string(250 - server.BaseUrl().size(), 'a')
                                 : server.BaseUrl());
        // More levels than a score request can hold: the record's request cannot be composed.
        W()->m_dwLevelCount = !c.bScore || c.nRequests ? 3 : 400;
        std::vector<SLevelTime> times(W()->m_dwLevelCount, SLevelTime{0.0f, 0, 0});
        Complete(GAME_MODE_NORMAL, 0, times);
        m_pScoring->Reset();
        if (c.bScore)
            M()->SendScores();
        else
        {
            M()->ShowPage(22);
            M()->m_nWebState = MENU_WEB_ACCOUNT_SHOWN;
        }
        RunFlow();
        EXPECT_EQ(M()->m_nCurrentPage, 29) << where;
        EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE) << where;
        EXPECT_EQ(D()->m_records[0][0].m_bSent, 0) << where;
        EXPECT_EQ(D()->m_bAccount, 0) << where;
        EXPECT_EQ(server.Requests().size(), c.nRequests) << where;
    }
}
// The account's password goes only to an https service whose certificate verifies and names its host: a listener
// on plain http (anyone's, on any port), or a certificate of an authority the game does not trust, of another
// host, or signed by itself, ends both flows on the error page with nothing sent. The stand-ins log every request
// they read; none is read.
TEST_F(WebScoringTest, APasswordGoesOnlyToAVerifiedHttpsService)
{
    const struct
    {
        const char* pszCase;
        std::optional<ETestCertificate> eCertificate;
        bool bTrustTestAuthority;
    } kCases[] = {
        {"a listener on plain http", std::nullopt, true},
        {"a certificate of an authority nobody trusts", ETestCertificate::OtherIssuer, true},
        {"a certificate of another host", ETestCertificate::OtherName, true},
        {"a certificate signed by itself", ETestCertificate::SelfSigned, true},
        {"the tests' authority not trusted (the system's alone)", ETestCertificate::Trusted, false},
    };
    for (const auto& c : kCases)
    {
        CScoreStandIn server("", {"mira:se cret:mira+tests@example.org"}, c.eCertificate);
        ASSERT_TRUE(server.IsRunning()) << c.pszCase;
        UseServer(server.BaseUrl());
        if (!c.bTrustTestAuthority)
            unsetenv("BRANNOC_CA_FILE");
        Complete(GAME_MODE_NORMAL, 0, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 0, 0}});
        for (bool bScore : {false, true})
        {
            const std::string where = std::string(c.pszCase) + (bScore ? ", score" : ", account");
            m_pScoring->Reset();
            D()->m_bAccount = 0;
            if (bScore)
                M()->SendScores();
            else
            {
                M()->ShowPage(22);
                M()->m_nWebState = MENU_WEB_ACCOUNT_SHOWN;
            }
            RunFlow();
            EXPECT_EQ(M()->m_nCurrentPage, 29) << where;
            EXPECT_EQ(M()->m_nWebState, MENU_WEB_IDLE) << where;
            EXPECT_EQ(D()->m_bAccount, 0) << where;
            EXPECT_EQ(D()->m_records[0][0].m_bSent, 0) << where;
        }
        EXPECT_TRUE(server.Requests().empty()) << c.pszCase;
        setenv("BRANNOC_CA_FILE", CTestCertificates::Get().CaFile().c_str(), 1);
    }
}
} // namespace
