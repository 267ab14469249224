// An HTTP server on the loopback interface that answers every request with the same bytes, for fuzz targets of the
// HTTP reply path: the status line, headers and body come from the input and pass through libcurl as a server's
// reply would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLoopbackReply
{
public:
    // Listens on a free port of 127.0.0.1 and answers from a thread of its own. Every other address goes through
    // it as a proxy (the proxy variables of this process name it, and no address skips the proxy), so that a
    // redirect in a reply never leaves the machine. The process ends when the server cannot start.
    CLoopbackReply();
    ~CLoopbackReply();
    CLoopbackReply(const CLoopbackReply&) = delete;
    CLoopbackReply& operator=(const CLoopbackReply&) = delete;

    // The bytes of the next replies: each request is read to its blank line, answered with them, and its connection
    // closed; the client receives a short reply and the connection's end at once.
    void SetReply(const uint8_t* pData, size_t nSize);

private:
    void Serve();

    int m_iListen = -1;
    int m_iWake[2] = {-1, -1};
    // "http://127.0.0.1:PORT", the proxy of every address.
    std::string m_strAddress;
    std::mutex m_mutex;
    std::vector<uint8_t> m_vReply;
    std::thread m_thread;
};
