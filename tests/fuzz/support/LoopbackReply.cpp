// The loopback server of the HTTP reply fuzz targets.
#include "fuzz/support/LoopbackReply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// The longest request read before it is answered anyway, and how long a client may take to send it.
constexpr size_t REQUEST_MAX = 65536;
constexpr int REQUEST_WAIT_MS = 2000;

[[noreturn]] void Stop(const char* pszWhat)
{
    std::fprintf(stderr, "CLoopbackReply: %s: %s\n", pszWhat, std::strerror(errno));
    std::abort();
}

// Reads the request up to its blank line (or its end, or the limit).
void ReadRequest(int iSocket)
{
    std::string request;
    char buffer[4096];
    while (request.size() < REQUEST_MAX && request.find("\r\n\r\n") == std::string::npos)
    {
        pollfd fd = {iSocket, POLLIN, 0};
        if (poll(&fd, 1, REQUEST_WAIT_MS) <= 0)
            return;
        const ssize_t n = recv(iSocket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        request.append(buffer, size_t(n));
    }
}

void SendAll(int iSocket, const std::vector<uint8_t>& data)
{
    for (size_t nSent = 0; nSent < data.size();)
    {
        const ssize_t n = send(iSocket, data.data() + nSent, data.size() - nSent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        nSent += size_t(n);
    }
}
} // namespace

CLoopbackReply::CLoopbackReply()
{
    m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_iListen < 0 || pipe(m_iWake) != 0)
        Stop("socket");
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(address);
    if (bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_iListen, 16) != 0 ||
        getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
        Stop("bind");
    m_strAddress = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    for (const char* pszName : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        setenv(pszName, m_strAddress.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackReply::~CLoopbackReply()
{
    if (write(m_iWake[1], "x", 1) != 1)
        std::perror("CLoopbackReply");
    m_thread.join();
    close(m_iListen);
    close(m_iWake[0]);
    close(m_iWake[1]);
}

void CLoopbackReply::SetReply(const uint8_t* pData, size_t nSize)
{
    // A new buffer: one refilled in place takes the paths of the size that an earlier reply left it.
    std::vector<uint8_t> reply(pData, pData + nSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vReply = std::move(reply);
}

void CLoopbackReply::Serve()
{
    for (;;)
    {
        pollfd fds[2] = {{m_iListen, POLLIN, 0}, {m_iWake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            Stop("poll");
        }
        if (fds[1].revents)
            return;
        const int iClient = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (iClient < 0)
            continue;
        ReadRequest(iClient);
        std::vector<uint8_t> reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            reply = m_vReply;
        }
        // Corked, the reply waits in the kernel until the shutdown puts the stream's end on the same segment: the
        // client finds the reply and its end together whatever the threads' timing (for a reply of one segment, as
        // the fuzzer's inputs of at most 4 KiB are). Sent bare, the end came now with the reply, now after the
        // client's read, so that a body ending with the connection ended in the request's open or in its read.
        const int iCork = 1;
        if (setsockopt(iClient, IPPROTO_TCP, TCP_CORK, &iCork, sizeof(iCork)) != 0)
            Stop("TCP_CORK");
        SendAll(iClient, reply);
        shutdown(iClient, SHUT_WR);
        close(iClient);
    }
}
