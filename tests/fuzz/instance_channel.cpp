// Fuzz target: the single-instance channel's reading and answering of request lines (TITLE, FOREGROUND, SHOW n and
// anything else, cut or too long). A channel of this process is served through the layer's own poll; each input is
// one client's connection: the bytes after the first are sent in pieces of 1 + (first byte / 2) % 64 bytes with a
// poll after each, an odd first byte then ends the client's side, and a last poll answers or closes. The channel
// belongs to a handle that is no window, so that nothing an input asks for outlives it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win32/Internal.h"

namespace
{
struct SChannelOwner
{
    int fdListen = -1;
    std::string strPath;
    SChannelOwner()
    {
        setenv("BRANNOC_INSTANCE_SCOPE", ("fuzz-" + std::to_string(getpid())).c_str(), 1);
        static char s_cNoWindow;
        strPath = LayerClassSocketPath(u"FuzzChannel");
        fdListen = LayerBindClassSocket(reinterpret_cast<HWND>(&s_cNoWindow), u"FuzzChannel");
        if (fdListen < 0)
        {
            std::fprintf(stderr, "instance_channel: no channel at \"%s\"\n", strPath.c_str());
            std::abort();
        }
    }
    ~SChannelOwner() { LayerCloseClassSocket(fdListen); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static SChannelOwner s_owner;
    if (nSize < 1)
        return 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    s_owner.strPath.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        std::abort();
    const size_t nPiece = 1 + (pData[0] / 2) % 64;
    for (size_t i = 1; i < nSize; i += nPiece)
    {
        send(fd, pData + i, std::min(nPiece, nSize - i), MSG_NOSIGNAL);
        LayerPollClassSockets();
    }
    if (pData[0] & 1)
        shutdown(fd, SHUT_WR);
    LayerPollClassSockets();
    char buf[2048];
    while (recv(fd, buf, sizeof(buf), 0) > 0)
    {
    }
    // The channel reads the end of the connection and lets it go: the next input starts with none held.
    close(fd);
    LayerPollClassSockets();
    return 0;
}
