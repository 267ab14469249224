// The loopback HTTP server of the tests, started with posix_spawn and stopped by its process id.
#include "support/HttpStub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Runs a Python server script as a child process and learns its port from the first line it
// prints. The constructor blocks until that line or the end of the output comes, so URLs can be
// built as soon as it returns. Any failure on the way leaves the port at 0, which IsRunning
// reports as false.
extern char** environ;

CHttpStub::CHttpStub() : CHttpStub("http_stub.py", {}) {}

CHttpStub::CHttpStub(const std::string& strScript, const std::vector<std::string>& vArgs, const STlsFiles* pTls)
    : m_bTls(pTls != nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string script = std::string(BRANNOC_SOURCE_DIR) + "/tests/support/" + strScript;
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str())};
    // argv will point into these strings, so the TLS arguments are added before any pointer is
    // taken; later growth could move them.
    std::vector<std::string> vAll = vArgs;
    if (pTls)
        vAll.insert(vAll.end(), {"--certificate", pTls->strCertificate, "--key", pTls->strKey});
    for (const std::string& a : vAll)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this, a script that ends before printing would leave the read below waiting forever.
    close(fds[1]);
    if (rc != 0)
    {
        m_pid = -1;
        close(fds[0]);
        return;
    }
    // The first line is the port.
    char line[32] = {};
    size_t n = 0;
    // Takes at most 31 characters, so the last byte stays zero and ends the string for atoi.
    while (n + 1 < sizeof(line))
    {
        ssize_t r = read(fds[0], line + n, 1);
        if (r <= 0 || line[n] == '\n')
            break;
        ++n;
    }
    close(fds[0]);
    m_iPort = atoi(line);
}

CHttpStub::~CHttpStub()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string CHttpStub::Url(const std::string& path) const
{
    return (m_bTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_iPort) + path;
}

int CHttpStub::ClosedPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the system choose a free one on bind. The socket never listens, so
    // connections to that port are refused; 0 is returned if binding fails.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(s);
    return port;
}
