// The test certificates: made by the shell script of tests/support with openssl, in a temporary folder.
#include "support/TestCertificates.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Makes the certificates by running a shell script on a fresh temporary folder, then hands out
// paths inside it. The static object in Get() does the work at the first call, and its destructor
// removes the folder at normal process exit. Files() only composes names, so IsMade() has to be
// checked first.
const CTestCertificates& CTestCertificates::Get()
{
    static const CTestCertificates certificates;
    return certificates;
}

CTestCertificates::CTestCertificates()
{
    const char* pszTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/test-certificates-XXXXXX";
    // mkdtemp puts the real name into the string itself. On failure m_strFolder stays empty, and
    // the destructor removes nothing.
    if (!mkdtemp(strTemplate.data()))
        return;
    m_strFolder = strTemplate;
    const std::string strCommand =
        "bash '" + std::string(BRANNOC_SOURCE_DIR) + "/tests/support/make_certificates.sh' '" + m_strFolder + "' >&2";
    // The folder is already recorded, so a failed script's leftovers are removed too.
    m_bMade = std::system(strCommand.c_str()) == 0;
    if (!m_bMade)
        std::fprintf(stderr, "the test certificates could not be made (is openssl installed?)\n");
}

CTestCertificates::~CTestCertificates()
{
    std::error_code ignored;
    if (!m_strFolder.empty())
        std::filesystem::remove_all(m_strFolder, ignored);
}

STlsFiles CTestCertificates::Files(ETestCertificate eWhich) const
{
    const char* pszName = eWhich == ETestCertificate::Trusted       ? "server"
                          : eWhich == ETestCertificate::OtherIssuer ? "other-issuer"
                          : eWhich == ETestCertificate::OtherName   ? "other-name"
                                                                    : "self-signed";
    return {m_strFolder + "/" + pszName + ".pem", m_strFolder + "/" + pszName + ".key"};
}
