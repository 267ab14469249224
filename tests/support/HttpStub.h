// Runs the loopback HTTP server of the tests (tests/support/http_stub.py) for the life of the object.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/TestCertificates.h"

class CHttpStub
{
public:
    CHttpStub();
    // Another server script of tests/support with its arguments; it prints its port first, as http_stub.py does.
    // With TLS files the script is given "--certificate FILE --key FILE" and serves HTTPS.
    CHttpStub(const std::string& strScript, const std::vector<std::string>& vArgs, const STlsFiles* pTls = nullptr);
    ~CHttpStub();
    CHttpStub(const CHttpStub&) = delete;
    CHttpStub& operator=(const CHttpStub&) = delete;

    bool IsRunning() const { return m_iPort > 0; }
    int Port() const { return m_iPort; }
    // "http://127.0.0.1:PORT" (https with TLS) followed by the path.
    std::string Url(const std::string& path) const;
    // A loopback port where nothing listens.
    static int ClosedPort();

private:
    pid_t m_pid = -1;
    int m_iPort = 0;
    bool m_bTls = false;
};
