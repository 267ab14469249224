// Fuzz target: the single-instance channel's reading and answering of request lines (TITLE, FOREGROUND, SHOW n and
// anything else, cut or too long). The channel is a real window's, served by the window's own message loop; each
// input is one client's connection: the bytes after the first are sent in pieces of 1 + (first byte / 2) % 64 bytes
// with a frame of the loop after each, an odd first byte then ends the client's side, and a last frame answers or
// closes. The window is hidden, on SDL's off-screen video driver (the fuzz step has no display), and is put back as
// it was after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win32/Internal.h"
#include "platform/win32/Win32.h"

namespace
{
// Runs the message loop until its queue is empty: one frame, in which the channel is served.
void Frame()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "instance_channel: %s\n", pszWhat);
    std::abort();
}

struct SChannelOwner
{
    HWND hWnd = nullptr;
    std::string strPath;
    SChannelOwner()
    {
        setenv("BRANNOC_INSTANCE_SCOPE", ("fuzz-" + std::to_string(getpid())).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!LayerInitVideo())
            Fail("no video (SDL's off-screen driver)");
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"FuzzChannel";
        RegisterClassExW(&wc);
        hWnd =
            CreateWindowExW(0, u"FuzzChannel", u"Fuzz - Channel", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        strPath = LayerClassSocketPath(u"FuzzChannel");
        if (!hWnd || access(strPath.c_str(), F_OK) != 0)
            Fail(("no window with a channel at \"" + strPath + "\"").c_str());
        Frame();
    }
    // The window itself stays till the process ends: destroying the last GL window unloads the GL driver, whose
    // own allocations the leak check would then report from a module that is gone. Its socket file goes.
    ~SChannelOwner() { LayerCloseClassSocket(LayerFindWindow(hWnd)->iInstanceSocket); }
    // Hidden, neither minimised nor maximised, without the focus, as the window was made.
    void Reset()
    {
        if (IsIconic(hWnd))
            ShowWindow(hWnd, SW_RESTORE);
        ShowWindow(hWnd, SW_HIDE);
        SetFocus(nullptr);
        Frame();
    }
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
        Fail("cannot connect to the channel");
    const size_t nPiece = 1 + (pData[0] / 2) % 64;
    for (size_t i = 1; i < nSize; i += nPiece)
    {
        send(fd, pData + i, std::min(nPiece, nSize - i), MSG_NOSIGNAL);
        Frame();
    }
    if (pData[0] & 1)
        shutdown(fd, SHUT_WR);
    Frame();
    char buf[2048];
    while (recv(fd, buf, sizeof(buf), 0) > 0)
    {
    }
    // The channel reads the end of the connection and lets it go: the next input starts with none held.
    close(fd);
    Frame();
    s_owner.Reset();
    return 0;
}
