// CWebScoring: the score client: account registration and score uploads to the scoring service.
#pragma once

#include "engine/core/LinkedList.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SGameData;
class CNetworkClientHTTP;

constexpr DWORD WEB_REQUEST_UNITS = 4096;
constexpr DWORD SCORE_CHECK_UNITS = 33;
// QueueScores: every profile or every mode.
constexpr BYTE WEB_ALL = 255;
// States.
constexpr INT WEB_IDLE = 0;
constexpr INT WEB_WAITING_USER = 1;
constexpr INT WEB_WAITING_SCORE = 2;
// The per-game settings file's section of the scoring service, and the key of the three upper-case letters that
// start every check value (agreed with the service).
constexpr WCHAR WEB_SCORING_SECTION[] = u"WEB_SCORING";
constexpr WCHAR WEB_SCORING_CHECK_PREFIX_KEY[] = u"SCORE_CHECK_PREFIX";

// One of the nine progress records is completed and not yet accepted by the service.
bool HasUnsentScores(const SGameData* pData);

// One queued score upload.
struct SWebRequest
{
    WCHAR szUrl[WEB_REQUEST_UNITS];
    BYTE byProfile;
    BYTE byMode;
};

class CWebScoring : public CWorldComponent
{
public:
    explicit CWebScoring(SSharedInfos* pSharedInfos);
    ~CWebScoring() override;
    CWebScoring(const CWebScoring&) = delete;
    CWebScoring& operator=(const CWebScoring&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;

    // The network client's reply callback; the user data is the score client.
    static void OnHttpReply(const char* pData, DWORD dwSize, void* pUserData);
    void OnReply(const char* pData, DWORD dwSize);

    // Called by the menus; virtual so that tests can stand in for the score client.
    virtual void Reset();
    virtual HRESULT SendSetUser();
    virtual bool HasPendingScores();
    virtual void QueueScores(BYTE byProfile, BYTE byMode);
    virtual HRESULT SendNextScore();

    HRESULT PopRequest(BYTE* pbyProfile, BYTE* pbyMode);
    HRESULT BuildSetScoreUrl(BYTE byProfile, BYTE byMode, WCHAR* pszOut);
    // 32 lower-case hexadecimal digits and a terminator into pszOut (SCORE_CHECK_UNITS units).
    HRESULT ComputeScoreCheckValue(const WCHAR* pszRequest, WCHAR* pszOut);

    SSharedInfos* m_pSharedInfos;
    CNetworkClientHTTP* m_pClient = nullptr;
    INT m_nState = WEB_IDLE;
    CLinkedList m_listRequests; // SWebRequest, owned

private:
    void FreeRequests();
    // A request goes only to an https address (its peer verified by the network layer); any other is refused and
    // logged without its query, which holds the password.
    bool IsSentPrivately(const WCHAR* pszUrl) const;
};
