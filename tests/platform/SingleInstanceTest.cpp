// FindWindowW across processes through the class socket.
#include "platform/win32/Win32.h"
#include "platform/win32/Internal.h"
#include "support/AsRoot.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/MustRun.h"
#include "support/UnusedUser.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <future>
#include <grp.h>
#include <memory>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
int RunOtherUserServerRole();
int RunOtherUserClientRole();
} // namespace

static const int s_iOwnerRole = RunChildRole("window-owner", RunWindowOwnerRole);
static const int s_iOtherServerRole = RunChildRole("other-user-server", RunOtherUserServerRole);
static const int s_iOtherClientRole = RunChildRole("other-user-client", RunOtherUserClientRole);
static const int s_iStartHolderRole = RunChildRole("start-holder", RunStartHolderRole);

namespace
{
LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Serves this process's own queue for a while so that a request to it can be answered.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// A window of class "Kivlander" of this process, titled "Kivlander - Mine", hidden.
class COwnWindow
{
public:
    COwnWindow()
    {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"Kivlander";
        RegisterClassExW(&wc);
        m_hWnd =
            CreateWindowExW(0, u"Kivlander", u"Kivlander - Mine", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    }
    ~COwnWindow()
    {
        DestroyWindow(m_hWnd);
        UnregisterClassW(u"Kivlander", nullptr);
    }
    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

sockaddr_un AddressOf(const std::string& strPath)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strPath.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    return addr;
}

int Connect(const std::string& strPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(strPath);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A socket bound at the path in place of what was there, not yet listening; -1 when it cannot be.
int BindAt(const std::string& strPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(strPath);
    unlink(strPath.c_str());
    if (fd >= 0 && !strPath.empty() && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// The line the other end sends, "(closed)" when it closes the connection before a whole line, "(no answer)" after
// two minutes; with a task, the wait runs it every few milliseconds (the window that answers is this process's).
std::string ReadReply(int fd, const std::function<void()>& meanwhile = Pump)
{
    std::string strLine;
    for (int i = 0; i < 12000; ++i)
    {
        if (meanwhile)
            meanwhile();
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return "(closed)";
        if (c == '\n')
            return strLine;
        strLine += c;
    }
    return "(no answer)";
}

// What this process's window answers a client that sends the parts a frame apart and, when bCut, then ends its
// side of the connection.
std::string Exchange(const std::string& strPath, const std::vector<std::string>& parts, bool bCut = false)
{
    const int fd = Connect(strPath);
    if (fd < 0)
        return "(no connection)";
    for (const std::string& strPart : parts)
    {
        send(fd, strPart.data(), strPart.size(), MSG_NOSIGNAL);
        Pump();
    }
    if (bCut)
        shutdown(fd, SHUT_WR);
    const std::string strReply = ReadReply(fd);
    close(fd);
    return strReply;
}

// Another user for the child roles: "nobody".
void OtherUser(uid_t* pUid, gid_t* pGid)
{
    const passwd* pw = getpwnam("nobody");
    *pUid = pw ? pw->pw_uid : 65534;
    *pGid = pw ? pw->pw_gid : 65534;
}

// Becomes the other user for good; empty, else why not.
std::string BecomeOtherUser()
{
    uid_t uid;
    gid_t gid;
    OtherUser(&uid, &gid);
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
    prctl(PR_SET_PDEATHSIG, SIGTERM); // a change of user clears it
    return "";
}

void Say(const std::string& strLine)
{
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

// Role "other-user-server": a squatter. Binds the class's socket file, then listens as nobody, so that what
// connects meets a server of another user where this user's window would be; answers every connection as a
// window would. Prints "ready", or "skip: WHY".
int RunOtherUserServerRole()
{
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const int fd = BindAt(strPath);
    if (fd < 0)
    {
        Say("cannot bind " + strPath);
        return 1;
    }
    const std::string strWhyNot = BecomeOtherUser();
    if (!strWhyNot.empty())
    {
        Say("skip: " + strWhyNot);
        return 0;
    }
    // The credentials a client sees are those of the listening call.
    listen(fd, 8);
    Say("ready");
    for (;;)
    {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0)
            continue;
        send(c, "OK Kivlander - Squatter\n", 24, MSG_NOSIGNAL);
        close(c);
    }
}

// What a TITLE request on a new connection to the socket file comes to: "refused" (no connection), "unanswered"
// (closed without a reply) or "answered".
std::string TryTitle(const std::string& strPath)
{
    const int fd = Connect(strPath);
    if (fd < 0)
        return "refused";
    send(fd, "TITLE\n", 6, MSG_NOSIGNAL);
    const std::string strReply = ReadReply(fd, nullptr);
    close(fd);
    return strReply == "(closed)" ? "unanswered" : "answered";
}

// Role "other-user-client": asks this user's window for its title, first as nobody by its effective user alone
// (its file accesses still this user's, so only the window's check of the credentials keeps it out), then as
// nobody altogether. Prints "euid nobody: RESULT" and "nobody: RESULT", or "skip: WHY".
int RunOtherUserClientRole()
{
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    uid_t uid;
    gid_t gid;
    OtherUser(&uid, &gid);
    if (setresuid(getuid(), uid, getuid()) != 0)
    {
        Say(std::string("skip: cannot become nobody: ") + std::strerror(errno));
        return 0;
    }
    setfsuid(getuid());
    Say("euid nobody: " + TryTitle(strPath));
    setresuid(getuid(), getuid(), getuid());
    const std::string strWhyNot = BecomeOtherUser();
    Say(strWhyNot.empty() ? "nobody: " + TryTitle(strPath) : "skip: " + strWhyNot);
    return 0;
}

// A slow peer on a thread of its own: opens its connection, sends the first bytes, then one more byte every 100 ms
// until it is stopped or its patience runs out.
class CTrickle
{
public:
    CTrickle(std::function<int()> open, std::string strFirst, char cEach, std::chrono::seconds patience)
        : m_started(m_startedPromise.get_future())
    {
        m_thread = std::thread(
            [this, open, strFirst, cEach, patience]
            {
                const int fd = open();
                send(fd, strFirst.data(), strFirst.size(), MSG_NOSIGNAL);
                m_startedPromise.set_value();
                const auto giveUp = std::chrono::steady_clock::now() + patience;
                std::unique_lock<std::mutex> lock(m_mutex);
                while (!m_stop.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bStop; }))
                {
                    if (std::chrono::steady_clock::now() >= giveUp)
                    {
                        m_bGaveUp = true;
                        break;
                    }
                    send(fd, &cEach, 1, MSG_NOSIGNAL);
                }
                close(fd);
            });
    }
    ~CTrickle() { Stop(); }
    // Returns once the first bytes are sent.
    void WaitStarted() { m_started.wait(); }
    // Ends the peer; true when it had given up before.
    bool Stop()
    {
        if (m_thread.joinable())
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bStop = true;
            }
            m_stop.notify_one();
            m_thread.join();
        }
        return m_bGaveUp;
    }

private:
    std::promise<void> m_startedPromise;
    std::future<void> m_started;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_bStop = false;
    bool m_bGaveUp = false;
    std::thread m_thread;
};

// Sets or unsets an environment variable for the scope of the object.
class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName)
    {
        const char* pszOld = std::getenv(pszName);
        m_bHad = pszOld != nullptr;
        if (pszOld)
            m_strOld = pszOld;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~CScopedEnv()
    {
        if (m_bHad)
            setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName, m_strOld;
    bool m_bHad = false;
};
} // namespace

TEST(SingleInstance, FindsAnotherProcessWindowAndBringsItForward)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready"));

    HWND hOther = FindWindowW(u"KIVLANDER", nullptr);
    ASSERT_NE(hOther, nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", u"Kivlander - Owner"), hOther);
    EXPECT_EQ(FindWindowW(u"Kivlander", u"Something else"), nullptr);
    EXPECT_TRUE(SetForegroundWindow(hOther));
    EXPECT_TRUE(WaitForChildLine(&child, "foreground"));
    ShowWindow(hOther, SW_SHOW);
    EXPECT_TRUE(WaitForChildLine(&child, "shown"));

    // A window of the same class here does not fail because the other process holds the class's socket, and leaves
    // that socket file to the window that answers on it.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"Kivlander";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hOwn = CreateWindowExW(0, u"Kivlander", u"Second", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hOwn, nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), hOwn);
    EXPECT_EQ(Exchange(LayerClassSocketPath(u"Kivlander"), {"TITLE\n"}), "OK Kivlander - Owner");
    DestroyWindow(hOwn);
    UnregisterClassW(u"Kivlander", nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), hOther);

    StopChildProcess(&child);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
}

// The check is one of a user and a display: a window shown on the same display, named in another form (with a
// screen number), is found; one on another display is found only from there.
TEST(SingleInstance, FindsTheWindowsOfItsOwnDisplayOnly)
{
    const char* pszOwn = std::getenv("DISPLAY");
    if (!pszOwn || !*pszOwn || !LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    const std::string strOwn = pszOwn;
    CPrivateDisplay second;
    ASSERT_TRUE(second.Start(320, 240)) << "Xvfb did not start";
    // The screen number given where the name has none, or dropped where it has one.
    auto OtherForm = [](const std::string& str)
    { return str.find('.', str.rfind(':')) == std::string::npos ? str + ".0" : str.substr(0, str.rfind('.')); };
    auto FoundFrom = [&](const std::string& strDisplay)
    {
        setenv("DISPLAY", strDisplay.c_str(), 1);
        const bool bFound = FindWindowW(u"Kivlander", nullptr) != nullptr;
        setenv("DISPLAY", strOwn.c_str(), 1);
        return bFound;
    };
    const struct
    {
        std::string strChildDisplay;
        bool bFoundHere, bFoundFromSecond;
    } kCases[] = {
        {OtherForm(strOwn), true, false},
        {second.Name(), false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("child on " + c.strChildDisplay);
        setenv("DISPLAY", c.strChildDisplay.c_str(), 1);
        SChildProcess child;
        const bool bStarted = StartChildProcess("window-owner", &child);
        setenv("DISPLAY", strOwn.c_str(), 1);
        ASSERT_TRUE(bStarted);
        ASSERT_TRUE(WaitForChildLine(&child, "ready"));
        EXPECT_EQ(FoundFrom(strOwn), c.bFoundHere);
        EXPECT_EQ(FoundFrom(OtherForm(second.Name())), c.bFoundFromSecond);
        StopChildProcess(&child);
        EXPECT_FALSE(FoundFrom(c.strChildDisplay));
    }
}

// Another user's processes are kept apart at both ends: a server of another user where this user's window would be
// is no window (and is sent nothing), and a client of another user neither reaches this user's channel nor, reaching
// it by other means, is answered.
TEST(SingleInstance, AnotherUsersProcessIsNoWindowAndCannotReachTheChannel)
{
    RUN_AS_ROOT("a process of another user can only be started as root (setresuid to nobody)");
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    std::string strLine;
    SChildProcess squatter;
    ASSERT_TRUE(StartChildProcess("other-user-server", &squatter));
    ASSERT_TRUE(ReadChildLine(&squatter, &strLine));
    if (strLine.rfind("skip: ", 0) == 0)
    {
        StopChildProcess(&squatter);
        CANNOT_RUN_TEST(strLine.substr(6));
    }
    ASSERT_EQ(strLine, "ready");
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
    StopChildProcess(&squatter);

    COwnWindow own;
    ASSERT_NE(own.Handle(), nullptr);
    SChildProcess client;
    ASSERT_TRUE(StartChildProcess("other-user-client", &client));
    ASSERT_TRUE(ReadChildLine(&client, &strLine, 120000, Pump));
    if (strLine.rfind("skip: ", 0) == 0)
    {
        StopChildProcess(&client);
        CANNOT_RUN_TEST(strLine.substr(6));
    }
    EXPECT_EQ(strLine, "euid nobody: unanswered");
    ASSERT_TRUE(ReadChildLine(&client, &strLine, 120000, Pump));
    EXPECT_EQ(strLine, "nobody: refused");
    StopChildProcess(&client);
}

TEST(SingleInstance, ASocketFileLeftByADeadProcessIsReplaced)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready"));
    kill(child.pid, SIGKILL);
    StopChildProcess(&child);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    struct stat st;
    ASSERT_EQ(lstat(strPath.c_str(), &st), 0) << "the dead process left no socket file";
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
    {
        COwnWindow own;
        ASSERT_NE(own.Handle(), nullptr);
        EXPECT_EQ(Exchange(strPath, {"TITLE\n"}), "OK Kivlander - Mine");
    }
    EXPECT_NE(lstat(strPath.c_str(), &st), 0) << "the window's socket file outlived it";
}

// Only a socket file that nothing answers on is replaced: a window whose socket path holds anything else goes
// without a channel and leaves it as it was.
TEST(SingleInstance, WhatIsNotAStaleSocketFileIsLeftAlone)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const std::string strDeadSocket = strPath.substr(0, strPath.rfind('/')) + "/dead";
    const struct
    {
        const char* pszWhat;
        std::function<bool()> make;
    } kCases[] = {
        {"a file",
         [&]
         {
             FILE* pFile = std::fopen(strPath.c_str(), "w");
             return pFile && std::fclose(pFile) == 0;
         }},
        {"a link to a socket file that nothing answers on",
         [&]
         {
             const int fd = BindAt(strDeadSocket);
             return fd >= 0 && close(fd) == 0 && symlink(strDeadSocket.c_str(), strPath.c_str()) == 0;
         }},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        unlink(strPath.c_str());
        ASSERT_TRUE(c.make());
        struct stat before, after;
        ASSERT_EQ(lstat(strPath.c_str(), &before), 0);
        {
            COwnWindow own;
            ASSERT_NE(own.Handle(), nullptr);
            EXPECT_EQ(Exchange(strPath, {"TITLE\n"}), "(no connection)");
        }
        ASSERT_EQ(lstat(strPath.c_str(), &after), 0) << "removed";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        unlink(strPath.c_str());
        unlink(strDeadSocket.c_str());
    }
}

// A request is served from the message loop as its bytes arrive, a frame at a time.
TEST(SingleInstance, RequestLinesAreServedAsTheyArrive)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    COwnWindow own;
    ASSERT_NE(own.Handle(), nullptr);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const struct
    {
        const char* pszWhat;
        std::vector<std::string> parts;
        bool bCut;
        std::string strReply;
        bool bVisibleAfter;
    } kCases[] = {
        {"a whole line", {"TITLE\n"}, false, "OK Kivlander - Mine", false},
        {"a line over three frames", {"TI", "TL", "E\n"}, false, "OK Kivlander - Mine", false},
        {"show", {"SHOW 5\n"}, false, "OK", true},
        {"foreground", {"FOREGROUND\n"}, false, "OK", true},
        {"a line cut short is not carried out", {"SHOW 0"}, true, "(closed)", true},
        {"hide", {"SHOW ", "0\n"}, false, "OK", false},
        {"three digits", {"SHOW 100\n"}, false, "ERR", false},
        {"not a number", {"SHOW 1x\n"}, false, "ERR", false},
        {"unknown", {"title\n"}, false, "ERR", false},
        {"an empty line", {"\n"}, false, "ERR", false},
        {"a line too long", {std::string(1024, 'T')}, false, "(closed)", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Exchange(strPath, c.parts, c.bCut), c.strReply);
        EXPECT_EQ(IsWindowVisible(own.Handle()) != FALSE, c.bVisibleAfter);
    }
}

// A client that sends half a line and then a byte now and then never holds up a frame.
TEST(SingleInstance, ASlowClientNeverHoldsUpTheMessageLoop)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    COwnWindow own;
    ASSERT_NE(own.Handle(), nullptr);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    CTrickle client([&] { return Connect(strPath); }, "TITL", 'X', std::chrono::seconds(10));
    client.WaitStarted();
    for (int i = 0; i < 100; ++i)
    {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    EXPECT_FALSE(client.Stop()) << "the client gave up before 100 calls of PeekMessageW had returned";
    EXPECT_EQ(Exchange(strPath, {"TITLE\n"}), "OK Kivlander - Mine");
}

// A window holds a few connections at once, each for a short while, and then serves others again.
TEST(SingleInstance, HeldConnectionsAreFewAndShortLived)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    COwnWindow own;
    ASSERT_NE(own.Handle(), nullptr);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    std::vector<int> clients;
    for (int i = 0; i < 20; ++i)
    {
        const int fd = Connect(strPath);
        ASSERT_GE(fd, 0);
        send(fd, "TITL", 4, MSG_NOSIGNAL);
        clients.push_back(fd);
        Pump();
    }
    std::vector<int> held;
    for (const int fd : clients)
    {
        char c;
        if (recv(fd, &c, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN)
            held.push_back(fd);
    }
    EXPECT_GT(held.size(), 0u);
    EXPECT_LE(held.size(), 8u);
    for (const int fd : held)
        EXPECT_EQ(ReadReply(fd), "(closed)");
    for (const int fd : clients)
        close(fd);
    EXPECT_EQ(Exchange(strPath, {"TITLE\n"}), "OK Kivlander - Mine");
}

// A process of this user that holds the class's socket is its window, whether it answers in time or not (a box is
// up, a request runs): one that takes the connection and never ends its reply, one that never takes its
// connections, one whose queue of connections is full. A second start asks with one bounded wait; a busy window
// is found by its class alone, and what is asked of it afterwards is left queued for it, without a wait.
TEST(SingleInstance, ABusyWindowIsFoundWithinTheBoundedWait)
{
    CScopedEnv wait("BRANNOC_INSTANCE_WAIT_MS", "300"); // the server never answers: no need to wait the 3 s
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const struct
    {
        const char* pszWhat;
        int iBacklog;
        bool bTrickle;    // a server that takes the connection and sends a byte now and then
        bool bQueueFull;  // one connection fills the queue first
        bool bTakesLater; // the request left for it is read once it takes its connections
    } kCases[] = {
        {"it takes the connection and never ends its reply", 8, true, false, false},
        {"it never takes its connections", 8, false, false, true},
        {"its queue of connections is full", 0, false, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const int fdListen = BindAt(strPath);
        ASSERT_GE(fdListen, 0);
        ASSERT_EQ(listen(fdListen, c.iBacklog), 0);
        const int fdFilling = c.bQueueFull ? Connect(strPath) : -1;
        std::unique_ptr<CTrickle> server;
        if (c.bTrickle)
            server = std::make_unique<CTrickle>([&] { return accept(fdListen, nullptr, nullptr); }, "", 'O',
                                                std::chrono::seconds(20));
        const HWND hBusy = FindWindowW(u"Kivlander", nullptr);
        EXPECT_NE(hBusy, nullptr);
        if (server)
        {
            EXPECT_EQ(FindWindowW(u"Kivlander", u"Kivlander - Owner"), nullptr) << "a busy window's title is unknown";
            shutdown(fdListen, SHUT_RDWR); // a request that never came no longer holds the server in accept
            EXPECT_FALSE(server->Stop()) << "the request outwaited the window";
        }
        // Left queued: the call returns at once, and the window reads the request once it takes its connections.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(SetForegroundWindow(hBusy));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        if (c.bTakesLater)
        {
            // The connection of the look, given up, then the one left with its request.
            std::vector<std::string> lines;
            for (int i = 0; i < 2; ++i)
            {
                // Both are queued already: the bound only ends the wait where nothing was.
                pollfd p = {fdListen, POLLIN, 0};
                if (poll(&p, 1, 10000) != 1)
                    break;
                const int fd = accept(fdListen, nullptr, nullptr);
                ASSERT_GE(fd, 0);
                std::string strLine;
                char ch;
                while (read(fd, &ch, 1) == 1 && ch != '\n')
                    strLine += ch;
                lines.push_back(strLine);
                close(fd);
            }
            EXPECT_EQ(lines, (std::vector<std::string>{"TITLE", "FOREGROUND"}));
        }
        if (fdFilling >= 0)
            close(fdFilling);
        close(fdListen);
        unlink(strPath.c_str());
    }
}

// The socket file lies in $XDG_RUNTIME_DIR when that is the user's alone and its path fits a socket's name, else
// in a folder of the user's in the temporary folder, made or tightened to be the user's alone; where another user holds
// that place (a folder, a file, a FIFO, a link), in a folder of the user's in the user data folder, and the log
// (standard error) says so.
TEST(SingleInstance, TheChannelLivesInAFolderOfTheUsersAlone)
{
    char szTemplate[] = "/tmp/brannoc-channel-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate;
    const std::string strPrivate = strDir + "/run", strOpen = strDir + "/open", strData = strDir + "/data";
    // Too deep for a socket's name, even a shortened one.
    const std::string strDeepRun = strDir + "/" + std::string(80, 'r');
    for (const std::string& str : {strPrivate, strOpen, strData, strDeepRun})
        ASSERT_EQ(mkdir(str.c_str(), 0700), 0);
    ASSERT_EQ(chmod(strOpen.c_str(), 0755), 0);
    const std::string strOwnFolder = strDir + "/brannoc-" + std::to_string(geteuid());
    const std::string strFallback = strData + "/brannoc-channel";
    const uid_t uidOther = UnusedUid();
    const struct
    {
        const char* pszWhat;
        const char* pszRuntime;
        std::function<bool()> make; // what stands where the own folder goes; null for nothing
        bool bOtherUser;            // made another user's (chown, lchown): as root only
        std::string strFolder;      // where the socket file is
        std::string strNote;        // a line of the log, empty for none
    } kCases[] = {
        {"the runtime folder", strPrivate.c_str(), nullptr, false, strPrivate, ""},
        {"no runtime folder", nullptr, nullptr, false, strOwnFolder, ""},
        {"a runtime folder that others may enter", strOpen.c_str(), nullptr, false, strOwnFolder, ""},
        {"a runtime folder too deep for a socket's name", strDeepRun.c_str(), nullptr, false, strOwnFolder, ""},
        {"an own folder made before", nullptr, [&] { return mkdir(strOwnFolder.c_str(), 0700) == 0; }, false,
         strOwnFolder, ""},
        {"an own folder that others may read", nullptr,
         [&] { return mkdir(strOwnFolder.c_str(), 0700) == 0 && chmod(strOwnFolder.c_str(), 0755) == 0; }, false,
         strOwnFolder, strOwnFolder + " was open to others: it is now the user's alone (0700)"},
        {"a link of the user's where the own folder goes", nullptr,
         [&] { return symlink(strPrivate.c_str(), strOwnFolder.c_str()) == 0; }, false, strFallback,
         strOwnFolder + " is a link of the user's, not a folder of the user's"},
        // Another user's: as root only.
        {"a folder of another user", nullptr, [&] { return mkdir(strOwnFolder.c_str(), 0700) == 0; }, true, strFallback,
         strOwnFolder + " is a folder of user " + std::to_string(uidOther) + ", not a folder of the user's"},
        {"a file of another user", nullptr,
         [&]
         {
             FILE* pFile = std::fopen(strOwnFolder.c_str(), "w");
             return pFile && std::fclose(pFile) == 0;
         },
         true, strFallback,
         strOwnFolder + " is a file of user " + std::to_string(uidOther) + ", not a folder of the user's"},
        {"a FIFO of another user", nullptr, [&] { return mkfifo(strOwnFolder.c_str(), 0600) == 0; }, true, strFallback,
         strOwnFolder + " is a FIFO of user " + std::to_string(uidOther) + ", not a folder of the user's"},
        {"a link of another user", nullptr, [&] { return symlink(strPrivate.c_str(), strOwnFolder.c_str()) == 0; },
         true, strFallback,
         strOwnFolder + " is a link of user " + std::to_string(uidOther) + ", not a folder of the user's"},
    };
    CScopedEnv temp("TMPDIR", strDir.c_str());
    CScopedEnv data("APPDATA", strData.c_str());
    std::string strLog;
    bool bSkipped = false;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.bOtherUser && geteuid() != 0)
        {
            bSkipped = true;
            continue;
        }
        std::system(("rm -rf '" + strOwnFolder + "' '" + strFallback + "'").c_str());
        if (c.make)
        {
            ASSERT_TRUE(c.make());
            if (c.bOtherUser)
            {
                ASSERT_EQ(lchown(strOwnFolder.c_str(), uidOther, uidOther), 0);
            }
        }
        CScopedEnv runtime("XDG_RUNTIME_DIR", c.pszRuntime);
        testing::internal::CaptureStderr();
        const std::string strPath = LayerClassSocketPath(u"Kivlander");
        const std::string strCaseLog = testing::internal::GetCapturedStderr();
        strLog += strCaseLog;
        EXPECT_EQ(strPath.substr(0, strPath.rfind('/')), c.strFolder);
        struct stat st;
        ASSERT_EQ(lstat(c.strFolder.c_str(), &st), 0);
        if (c.strFolder != strPrivate)
        {
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        if (!c.strNote.empty())
        {
            EXPECT_NE(strCaseLog.find("FindWindowW: " + c.strNote + "\n"), std::string::npos) << strCaseLog;
        }
    }
    EXPECT_NE(strLog.find("FindWindowW: the windows' channel is in " + strFallback + "\n"), std::string::npos)
        << strLog;
    // Where the name would not fit a socket address it is shortened, and stays one name.
    const std::string strDeep = strDir + "/" + std::string(30, 'd');
    ASSERT_EQ(mkdir(strDeep.c_str(), 0700), 0);
    CScopedEnv deep("TMPDIR", strDeep.c_str());
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    EXPECT_LT(strPath.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_EQ(strPath.substr(0, strPath.rfind('/')), strDeep + "/brannoc-" + std::to_string(geteuid()));
    EXPECT_EQ(LayerClassSocketPath(u"KIVLANDER"), strPath);
    EXPECT_NE(LayerClassSocketPath(u"Other"), strPath);
    std::system(("rm -rf '" + strDir + "'").c_str());
    if (bSkipped)
        RUN_AS_ROOT("files of another user can only be made as root (chown)");
}

// Where another user holds the usual place, both ends use the other: a second start finds the window there, also
// once the usual place has come free; and what another user left in the user's own folder while it was open to
// others (a file, a folder) is moved aside for the window's socket file.
TEST(SingleInstance, BothEndsFindTheChannelWhereAnotherUserTookItsPlace)
{
    RUN_AS_ROOT("files of another user can only be made as root (chown)");
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    char szTemplate[] = "/tmp/brannoc-taken-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate, strData = strDir + "/data";
    const std::string strOwnFolder = strDir + "/brannoc-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(strData.c_str(), 0700), 0);
    const uid_t uidOther = UnusedUid();
    CScopedEnv temp("TMPDIR", strDir.c_str());
    CScopedEnv data("APPDATA", strData.c_str());
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);

    ASSERT_EQ(mkdir(strOwnFolder.c_str(), 0700), 0);
    ASSERT_EQ(chown(strOwnFolder.c_str(), uidOther, uidOther), 0);
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready"));
    EXPECT_NE(FindWindowW(u"Kivlander", nullptr), nullptr);
    ASSERT_EQ(rmdir(strOwnFolder.c_str()), 0);
    EXPECT_NE(FindWindowW(u"Kivlander", u"Kivlander - Owner"), nullptr) << "not looked for where it is";
    StopChildProcess(&child);

    // The own folder (which the look made again), open to all, where another user left something at the socket's
    // name: it is moved aside (a rename in the user's own folder needs nothing of the entry's owner) and the
    // socket file made in its place.
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    ASSERT_EQ(strPath.substr(0, strPath.rfind('/')), strOwnFolder);
    const struct
    {
        const char* pszWhat;
        std::function<bool()> plant;
    } kPlanted[] = {
        {"a file",
         [&]
         {
             FILE* pFile = std::fopen(strPath.c_str(), "w");
             return pFile && std::fclose(pFile) == 0;
         }},
        {"a folder with a file in it",
         [&]
         {
             FILE* pFile = mkdir(strPath.c_str(), 0755) == 0 ? std::fopen((strPath + "/x").c_str(), "w") : nullptr;
             return pFile && std::fclose(pFile) == 0 && chown((strPath + "/x").c_str(), uidOther, uidOther) == 0;
         }},
    };
    for (const auto& c : kPlanted)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_EQ(chmod(strOwnFolder.c_str(), 0777), 0);
        ASSERT_TRUE(c.plant());
        ASSERT_EQ(chown(strPath.c_str(), uidOther, uidOther), 0);
        struct stat planted;
        ASSERT_EQ(lstat(strPath.c_str(), &planted), 0);
        {
            COwnWindow own;
            ASSERT_NE(own.Handle(), nullptr);
            EXPECT_EQ(Exchange(strPath, {"TITLE\n"}), "OK Kivlander - Mine");
        }
        // Beside it, whole.
        bool bAside = false;
        const std::string strName = strPath.substr(strPath.rfind('/') + 1) + ".aside-";
        if (DIR* pDir = opendir(strOwnFolder.c_str()))
        {
            while (dirent* pEntry = readdir(pDir))
            {
                struct stat st;
                if (std::string(pEntry->d_name).rfind(strName, 0) == 0 &&
                    lstat((strOwnFolder + "/" + pEntry->d_name).c_str(), &st) == 0 && st.st_ino == planted.st_ino)
                    bAside = true;
            }
            closedir(pDir);
        }
        EXPECT_TRUE(bAside) << "not found beside the socket file";
    }
    std::system(("rm -rf '" + strDir + "'").c_str());
}

// Only a peer that holds the connection silent is a busy window: one that closes or resets the connection without
// a reply, or whose socket file refuses it, is a game on its way out or none. It is asked once more a short while
// later, and then taken for none.
TEST(SingleInstance, APeerThatEndsTheConnectionWithoutAReplyIsNoWindow)
{
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const struct
    {
        const char* pszWhat;
        bool bListens;
        bool bReset; // each connection ends with a reset, else it is closed
    } kCases[] = {
        {"it closes each connection at once", true, false},
        {"it resets each connection", true, true},
        {"its socket file refuses connections", false, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const int fdListen = BindAt(strPath);
        ASSERT_GE(fdListen, 0);
        int iTaken = 0;
        std::thread peer;
        if (c.bListens)
        {
            ASSERT_EQ(listen(fdListen, 8), 0);
            peer = std::thread(
                [&]
                {
                    for (int fd; (fd = accept(fdListen, nullptr, nullptr)) >= 0;)
                    {
                        ++iTaken;
                        const linger reset = {1, 0};
                        if (c.bReset)
                            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
                        close(fd);
                    }
                });
        }
        EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
        if (peer.joinable())
        {
            shutdown(fdListen, SHUT_RDWR); // no more connections: the peer leaves accept
            peer.join();
            EXPECT_EQ(iTaken, 2) << "asked once, or more than once more";
        }
        close(fdListen);
        unlink(strPath.c_str());
    }
}

// A start with XDG_RUNTIME_DIR and one without it (su -, ssh, cron) find each other's window: each looks in every
// place a game of the user may have its channel, the runtime folder of the user's session among them.
TEST(SingleInstance, StartsWithAndWithoutTheRuntimeFolderFindEachOther)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    char szTemplate[] = "/tmp/brannoc-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate, strRun = strDir + "/run", strData = strDir + "/data";
    ASSERT_EQ(mkdir(strRun.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(strData.c_str(), 0700), 0);
    CScopedEnv temp("TMPDIR", strDir.c_str());
    CScopedEnv data("APPDATA", strData.c_str());
    CScopedEnv session("BRANNOC_DEFAULT_RUNTIME_DIR", strRun.c_str());
    const struct
    {
        const char* pszWhat;
        const char* pszWindowRuntime; // XDG_RUNTIME_DIR of the window's process
        const char* pszRuntime;       // and of the start that looks
    } kCases[] = {
        {"the window's start had it, this one has not", strRun.c_str(), nullptr},
        {"the window's start had not, this one has", nullptr, strRun.c_str()},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        SChildProcess child;
        {
            CScopedEnv runtime("XDG_RUNTIME_DIR", c.pszWindowRuntime);
            ASSERT_TRUE(StartChildProcess("window-owner", &child));
        }
        ASSERT_TRUE(WaitForChildLine(&child, "ready"));
        {
            CScopedEnv runtime("XDG_RUNTIME_DIR", c.pszRuntime);
            EXPECT_NE(FindWindowW(u"Kivlander", u"Kivlander - Owner"), nullptr);
        }
        StopChildProcess(&child);
    }
    std::system(("rm -rf '" + strDir + "'").c_str());
}

// Looking for a window and making one are one step for the starts of a user: a start that finds another one
// holding the class's start waits until that one's window listens, or until it has ended; past its bound it learns
// that another start holds it.
TEST(SingleInstance, AStartWaitsUntilTheStartBeforeItHasItsWindowOrHasEnded)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    const struct
    {
        const char* pszWhat;
        int iSignal;
        bool bWindow;
    } kCases[] = {
        {"its window listens", SIGUSR1, true},
        {"it ends", SIGKILL, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        SChildProcess holder;
        ASSERT_TRUE(StartChildProcess("start-holder", &holder));
        ASSERT_TRUE(WaitForChildLine(&holder, "held"));
        {
            CScopedEnv wait("BRANNOC_INSTANCE_WAIT_MS", "200");
            EXPECT_EQ(LayerHoldClassStart(u"Kivlander"), EClassStart::TakenByAnother);
        }
        auto held = std::async(std::launch::async, [] { return LayerHoldClassStart(u"Kivlander"); });
        EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "it did not wait";
        ASSERT_EQ(kill(holder.pid, c.iSignal), 0);
        EXPECT_EQ(held.get(), EClassStart::Held);
        // Let go only once the window listens: it is there at once.
        EXPECT_EQ(FindWindowW(u"Kivlander", u"Kivlander - Owner") != nullptr, c.bWindow);
        LayerEndClassStart(u"Kivlander");
        StopChildProcess(&holder);
    }
}
