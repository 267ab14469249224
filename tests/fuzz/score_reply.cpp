// Fuzz target: the HTTP reply path and the score service's replies. The input after its first byte is the whole
// reply (status line, headers, body) that a loopback server sends; the demo game's world, with its network engine,
// sends an account request (first byte even) or a score upload of a completed game (odd) through its score client,
// the WinINet layer reads the reply through libcurl's header and body callbacks, and the client's reply handler
// chooses the result page, saving the profile of an accepted score.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Text.h"
#include "frontend/Menus.h"
#include "frontend/WebScoring.h"
#include "fuzz/support/FuzzWorld.h"
#include "fuzz/support/LoopbackReply.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/win32/Utf.h"

namespace
{
// The profile slot whose completed game is uploaded.
constexpr BYTE kSlot = 1;

CLoopbackReply* Server()
{
    // A reply that never ends is cut by the request's time limit.
    setenv("BRANNOC_HTTP_TIMEOUT_MS", "3000", 1);
    static CLoopbackReply s_server;
    return &s_server;
}

void SetText(WCHAR* pszOut, DWORD dwUnits, const std::string& str)
{
    CopyString(pszOut, dwUnits, Utf8ToUtf16(str).c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CLoopbackReply* pServer = Server();
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    CWebScoring* pScoring = pWorld->m_pWebScoring;
    SGameData* d = pWorld->GameData();
    if (nSize < 1 || !pScoring)
        return 0;
    static const INT s_iPage = pWorld->m_pMenus->m_nCurrentPage;
    pServer->SetReply(pData + 1, nSize - 1);
    // An address that only the loopback server, as the proxy, answers: its own address holds a port that changes from
    // run to run, and with it every request's check value.
    SetText(d->m_szScoringUrl, GAME_PATH_UNITS, "http://scores.invalid/api/");
    SetText(d->m_szLogin, LOGIN_UNITS, "player");
    SetText(d->m_szPassword, PASSWORD_UNITS, "secret");
    SetText(d->m_szEmail, EMAIL_UNITS, "player@example.org");
    pScoring->Reset();
    if (pData[0] & 1)
    {
        SProgressRecord& record = d->m_records[GAME_MODE_NORMAL][kSlot];
        record.m_bUsed = record.m_bCompleted = 1;
        record.m_bSent = 0;
        pScoring->QueueScores(kSlot, GAME_MODE_NORMAL);
        pScoring->SendNextScore();
        record.m_bUsed = record.m_bCompleted = record.m_bSent = 0;
    }
    else
        pScoring->SendSetUser();
    pScoring->Reset();
    pWorld->m_pMenus->m_nWebState = MENU_WEB_IDLE;
    pWorld->m_pMenus->ShowPage(s_iPage);
    d->m_bAccount = 0;
    RestoreFuzzGame(pWorld, -1);
    EndFuzzInput();
    return 0;
}
