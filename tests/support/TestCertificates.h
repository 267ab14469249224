// The certificates of the loopback TLS servers (tests/support/make_certificates.sh), made once per test process in a
// folder of its own that goes when the process ends.
#pragma once

#include <string>

// A server's certificate and its private key.
struct STlsFiles
{
    std::string strCertificate;
    std::string strKey;
};

enum class ETestCertificate
{
    Trusted,     // signed by the authority of CaFile(), for 127.0.0.1
    OtherIssuer, // for 127.0.0.1, signed by an authority nobody trusts
    OtherName,   // signed by the trusted authority, for another host
    SelfSigned,  // for 127.0.0.1, signed by its own key
};

class CTestCertificates
{
public:
    // The process's certificates, made at the first call; IsMade() is false when openssl could not make them.
    static const CTestCertificates& Get();
    bool IsMade() const { return m_bMade; }
    // The authority the game is told to trust (BRANNOC_CA_FILE).
    std::string CaFile() const { return m_strFolder + "/ca.pem"; }
    STlsFiles Files(ETestCertificate eWhich) const;

    ~CTestCertificates();

private:
    CTestCertificates();
    std::string m_strFolder;
    bool m_bMade = false;
};
