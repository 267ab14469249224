// Runs the loopback HTTP server of the tests (tests/support/http_stub.py) for the life of the object.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class CHttpStub
{
public:
    CHttpStub();
    // Another server script of tests/support with its arguments; it prints its port first, as http_stub.py does.
    CHttpStub(const std::string& strScript, const std::vector<std::string>& vArgs);
    ~CHttpStub();
    CHttpStub(const CHttpStub&) = delete;
    CHttpStub& operator=(const CHttpStub&) = delete;

    bool IsRunning() const { return m_iPort > 0; }
    int Port() const { return m_iPort; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string Url(const std::string& path) const;
    // A loopback port where nothing listens.
    static int ClosedPort();

private:
    pid_t m_pid = -1;
    int m_iPort = 0;
};
