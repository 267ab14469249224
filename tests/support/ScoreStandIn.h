// The scoring service's stand-in (tests/support/score_stand_in.py) for the life of the object: accounts, score
// checks, the service's replies and the faults a test asks for, over HTTPS with one of the test certificates (or
// plain HTTP, as a listener that should never be sent anything); every request it received is logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/HttpStub.h"
#include "support/TestCertificates.h"

// The check-value prefix the stand-in and the test settings share.
constexpr char SCORE_STAND_IN_PREFIX[] = "QRW";

struct SStandInRequest
{
    std::string strReply;  // as answered ("1\n" shows as "1\\n"; "hung" and "closed" for the faults)
    std::string strAction; // set_user or set_score
    std::vector<std::pair<std::string, std::string>> vValues; // the query's pairs, decoded
    std::string Value(const std::string& strKey) const;
};

class CScoreStandIn
{
public:
    // strFault: "", "refuse", "unknown", "hang" or "close"; vAccounts: "login:password:email"; eCertificate: the
    // certificate it serves HTTPS with, none for plain HTTP. The game trusts CTestCertificates::CaFile() through
    // BRANNOC_CA_FILE.
    explicit CScoreStandIn(const std::string& strFault = "", const std::vector<std::string>& vAccounts = {},
                           std::optional<ETestCertificate> eCertificate = ETestCertificate::Trusted);
    ~CScoreStandIn();
    CScoreStandIn(const CScoreStandIn&) = delete;
    CScoreStandIn& operator=(const CScoreStandIn&) = delete;

    bool IsRunning() const { return m_pServer && m_pServer->IsRunning(); }
    // The base address whose requests it signs against: "https://127.0.0.1:PORT/api/" (http without TLS).
    std::string BaseUrl() const;
    std::vector<SStandInRequest> Requests() const;

private:
    std::string m_strLog;
    CHttpStub* m_pServer = nullptr;
};
