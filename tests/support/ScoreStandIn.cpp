// The scoring service's stand-in: started through the loopback server runner, its request log read back.
#include "support/ScoreStandIn.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

// Runs score_stand_in.py for one test and turns its log into request records. The constructor
// creates an empty temporary log and hands its path, the fault and the accounts to the script
// through CHttpStub; Requests() parses the file afresh at each call, and Value() gives the first
// pair with a key. The destructor deletes the server before it removes the log.
std::string SStandInRequest::Value(const std::string& strKey) const
{
    for (const auto& kv : vValues)
        if (kv.first == strKey)
            return kv.second;
    // A marker instead of an empty string, so that a missing key differs from a key sent with an
    // empty value.
    return "(none)";
}

CScoreStandIn::CScoreStandIn(const std::string& strFault, const std::vector<std::string>& vAccounts,
                             std::optional<ETestCertificate> eCertificate)
{
    const CTestCertificates& certificates = CTestCertificates::Get();
    // Plain HTTP goes on without certificates. Otherwise the server stays null, so IsRunning() is
    // false and BaseUrl() is empty.
    if (eCertificate && !certificates.IsMade())
        return;
    const char* pszTmp = std::getenv("TMPDIR");
    char szTemplate[512];
    std::snprintf(szTemplate, sizeof(szTemplate), "%s/score-stand-in-XXXXXX", pszTmp && *pszTmp ? pszTmp : "/tmp");
    const int fd = mkstemp(szTemplate);
    if (fd >= 0)
        close(fd);
    m_strLog = szTemplate;
    std::vector<std::string> vArgs = {"--prefix", SCORE_STAND_IN_PREFIX, "--log", m_strLog};
    if (!strFault.empty())
        vArgs.insert(vArgs.end(), {"--fault", strFault});
    for (const std::string& a : vAccounts)
        vArgs.insert(vArgs.end(), {"--account", a});
    const STlsFiles tls = eCertificate ? certificates.Files(*eCertificate) : STlsFiles{};
    m_pServer = new CHttpStub("score_stand_in.py", vArgs, eCertificate ? &tls : nullptr);
}

CScoreStandIn::~CScoreStandIn()
{
    delete m_pServer;
    if (!m_strLog.empty())
        std::remove(m_strLog.c_str());
}

std::string CScoreStandIn::BaseUrl() const
{
    return m_pServer ? m_pServer->Url("/api/") : "";
}

std::vector<SStandInRequest> CScoreStandIn::Requests() const
{
    std::vector<SStandInRequest> v;
    std::ifstream in(m_strLog);
    std::string line;
    while (std::getline(in, line))
    {
        SStandInRequest r;
        size_t start = 0;
        int field = 0;
        // The equality lets an empty last field after a trailing tab be visited; the step past the
        // end then stops the loop.
        while (start <= line.size())
        {
            size_t end = line.find('\t', start);
            if (end == std::string::npos)
                end = line.size();
            const std::string part = line.substr(start, end - start);
            if (field == 0)
                r.strReply = part;
            else if (field == 1)
                r.strAction = part;
            else if (!part.empty())
            {
                const size_t eq = part.find('=');
                // Splits at the first equals sign: "a=b=c" gives "a" and "b=c". Without one, the
                // whole part is the key.
                r.vValues.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
            }
            ++field;
            start = end + 1;
        }
        v.push_back(r);
    }
    return v;
}
