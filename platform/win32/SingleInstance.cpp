// FindWindowW across processes: a top-level window holds an abstract Unix socket named after its class, its user
// and its display, through which another process reads its title and asks it to come to the front or to show
// itself.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Utf.h"

namespace
{
// Requests and replies are single lines of at most this many bytes.
constexpr size_t kMaxLine = 1024;
constexpr int kTimeoutMs = 2000;

// Stand-ins handed out by FindWindowW; they live as long as the process.
std::vector<std::unique_ptr<SLayerWindow>> g_remotes;

// The display the windows are shown on, in one form for every way of naming it: an X display as "x11/HOST:N"
// without the screen number (":0", ":0.0" and "unix:0.1" are one display), else the Wayland display.
std::string DisplayScope()
{
    const char* pszX = std::getenv("DISPLAY");
    if (pszX && *pszX)
    {
        const std::string strX = pszX;
        const size_t nColon = strX.rfind(':');
        if (nColon == std::string::npos)
            return "x11/" + strX;
        std::string strHost = strX.substr(0, nColon);
        if (strHost == "unix")
            strHost.clear();
        const std::string strNumber = strX.substr(nColon + 1, strX.find('.', nColon) - nColon - 1);
        return "x11/" + strHost + ":" + strNumber;
    }
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    return std::string("wayland/") + (pszWayland && *pszWayland ? pszWayland : "wayland-0");
}

socklen_t MakeAddress(const std::u16string& strClass, sockaddr_un* pAddr)
{
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->sun_family = AF_UNIX;
    // Abstract names (leading zero byte) vanish with their socket; the user id and the display keep sessions and
    // seats apart. BRANNOC_INSTANCE_SCOPE (a test seam) keeps concurrent test runs from finding each other's windows.
    const char* pszScope = std::getenv("BRANNOC_INSTANCE_SCOPE");
    std::string strName = "brannoc-window-class/" + std::to_string(getuid()) + "/" + DisplayScope() + "/" +
                          (pszScope && *pszScope ? std::string(pszScope) + "/" : std::string()) +
                          Utf16ToUtf8(LayerFoldCase(strClass));
    if (strName.size() > sizeof(pAddr->sun_path) - 1)
        strName.resize(sizeof(pAddr->sun_path) - 1);
    std::memcpy(pAddr->sun_path + 1, strName.data(), strName.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strName.size());
}

bool WaitFor(int fd, short sEvents)
{
    pollfd p = {fd, sEvents, 0};
    int r;
    do
        r = poll(&p, 1, kTimeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & sEvents);
}

bool ReadLine(int fd, std::string* pstrLine)
{
    pstrLine->clear();
    char c;
    while (pstrLine->size() < kMaxLine)
    {
        if (!WaitFor(fd, POLLIN))
            return false;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *pstrLine += c;
    }
    return false;
}

bool WriteAll(int fd, const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        if (!WaitFor(fd, POLLOUT))
            return false;
        const ssize_t n = send(fd, s.data() + i, s.size() - i, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

int Connect(const std::u16string& strClass)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr;
    const socklen_t len = MakeAddress(strClass, &addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool Request(const std::u16string& strClass, const std::string& strCommand, std::string* pstrReply)
{
    const int fd = Connect(strClass);
    if (fd < 0)
        return false;
    std::string strReply;
    const bool bOk = WriteAll(fd, strCommand + "\n") && ReadLine(fd, &strReply);
    close(fd);
    if (!bOk || strReply.compare(0, 2, "OK") != 0)
        return false;
    if (pstrReply)
        *pstrReply = strReply.size() > 3 ? strReply.substr(3) : "";
    return true;
}

// Answers one request for the window that holds the socket.
void Serve(HWND hWnd, int fd)
{
    std::string strLine;
    if (!ReadLine(fd, &strLine))
        return;
    SLayerWindow* p = LayerFindWindow(hWnd);
    std::string strReply = "ERR";
    if (strLine == "TITLE")
        strReply = "OK " + Utf16ToUtf8(p->strTitle);
    else if (strLine == "FOREGROUND")
        strReply = SetForegroundWindow(hWnd) ? "OK" : "ERR";
    else if (strLine.compare(0, 5, "SHOW ") == 0)
    {
        int nCmd = 0;
        bool bNumber = strLine.size() > 5 && strLine.size() < 8;
        for (size_t i = 5; i < strLine.size() && bNumber; ++i)
        {
            bNumber = strLine[i] >= '0' && strLine[i] <= '9';
            nCmd = nCmd * 10 + (strLine[i] - '0');
        }
        if (bNumber)
        {
            ShowWindow(hWnd, nCmd);
            strReply = "OK";
        }
    }
    WriteAll(fd, strReply + "\n");
}
} // namespace

int LayerBindClassSocket(const std::u16string& strClass)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr;
    const socklen_t len = MakeAddress(strClass, &addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

void LayerCloseClassSocket(int iSocket)
{
    if (iSocket >= 0)
        close(iSocket);
}

void LayerPollClassSockets()
{
    for (HWND hWnd : LayerAllWindows())
    {
        SLayerWindow* p = LayerFindWindow(hWnd);
        if (!p || p->iInstanceSocket < 0)
            continue;
        for (;;)
        {
            const int fd = accept4(p->iInstanceSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            Serve(hWnd, fd);
            close(fd);
            if (!LayerFindWindow(hWnd))
                break; // the request destroyed the window
        }
    }
}

HWND LayerFindRemoteWindow(const std::u16string& strClass, const WCHAR* pszTitle)
{
    std::string strTitle;
    if (!Request(strClass, "TITLE", &strTitle))
        return nullptr;
    if (pszTitle && Utf8ToUtf16(strTitle) != pszTitle)
        return nullptr;
    const std::u16string strFolded = LayerFoldCase(strClass);
    for (auto& p : g_remotes)
    {
        if (LayerFoldCase(p->strClass) == strFolded)
        {
            p->strTitle = Utf8ToUtf16(strTitle);
            return reinterpret_cast<HWND>(p.get());
        }
    }
    auto* p = new SLayerWindow;
    g_remotes.emplace_back(p);
    p->bRemote = true;
    p->strClass = strClass;
    p->strTitle = Utf8ToUtf16(strTitle);
    LayerAddRemoteWindow(p);
    return reinterpret_cast<HWND>(p);
}

bool LayerSendRemote(SLayerWindow* pRemote, const std::string& strCommand, std::string* pstrReply)
{
    return pRemote && pRemote->bRemote && Request(pRemote->strClass, strCommand, pstrReply);
}
