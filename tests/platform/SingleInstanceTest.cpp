// FindWindowW across processes through the class socket.
#include "platform/win32/Win32.h"
#include "platform/win32/Internal.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/MustRun.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <grp.h>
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

    // A window of the same class here does not fail because the other process holds the class's socket.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"Kivlander";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hOwn = CreateWindowExW(0, u"Kivlander", u"Second", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hOwn, nullptr);
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), hOwn);
    Pump();
    DestroyWindow(hOwn);
    UnregisterClassW(u"Kivlander", nullptr);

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
    if (geteuid() != 0)
        CANNOT_RUN_TEST("a process of another user can only be started as root (setresuid to nobody)");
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

// A second start asks with one bounded wait: a window that sends its reply a byte at a time, and never ends it,
// is no window long before it gives up.
TEST(SingleInstance, AWindowThatNeverEndsItsReplyIsNoWindow)
{
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const int fdListen = BindAt(strPath);
    ASSERT_GE(fdListen, 0);
    ASSERT_EQ(listen(fdListen, 8), 0);
    CTrickle server([&] { return accept(fdListen, nullptr, nullptr); }, "", 'O', std::chrono::seconds(20));
    EXPECT_EQ(FindWindowW(u"Kivlander", nullptr), nullptr);
    shutdown(fdListen, SHUT_RDWR); // a request that never came no longer holds the server in accept
    EXPECT_FALSE(server.Stop()) << "the request outwaited the window";
    close(fdListen);
    unlink(strPath.c_str());
}

// The socket file lies in $XDG_RUNTIME_DIR when that is the user's alone, else in a folder of the user's that is
// made private, and nowhere when that folder is not private.
TEST(SingleInstance, TheChannelLivesInAFolderOfTheUsersAlone)
{
    char szTemplate[] = "/tmp/brannoc-channel-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate;
    const std::string strPrivate = strDir + "/run", strOpen = strDir + "/open";
    ASSERT_EQ(mkdir(strPrivate.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(strOpen.c_str(), 0700), 0);
    ASSERT_EQ(chmod(strOpen.c_str(), 0755), 0);
    const std::string strOwnFolder = strDir + "/brannoc-" + std::to_string(geteuid());
    uid_t uidOther;
    gid_t gidOther;
    OtherUser(&uidOther, &gidOther);
    const struct
    {
        const char* pszWhat;
        const char* pszRuntime;
        mode_t modeOwnFolder; // 0: none there
        bool bOtherOwner;
        std::string strFolder; // where the socket file is, empty for nowhere
    } kCases[] = {
        {"the runtime folder", strPrivate.c_str(), 0, false, strPrivate},
        {"no runtime folder", nullptr, 0, false, strOwnFolder},
        {"a runtime folder that others may enter", strOpen.c_str(), 0, false, strOwnFolder},
        {"an own folder made before", nullptr, 0700, false, strOwnFolder},
        {"an own folder that others may read", nullptr, 0750, false, ""},
        {"an own folder of another user", nullptr, 0700, true, ""},
    };
    CScopedEnv temp("TMPDIR", strDir.c_str());
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.bOtherOwner && geteuid() != 0)
        {
            std::printf("skipped case \"%s\": a folder of another user can only be made as root\n", c.pszWhat);
            continue;
        }
        rmdir(strOwnFolder.c_str());
        if (c.modeOwnFolder)
        {
            ASSERT_EQ(mkdir(strOwnFolder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(strOwnFolder.c_str(), c.modeOwnFolder), 0);
            if (c.bOtherOwner)
            {
                ASSERT_EQ(chown(strOwnFolder.c_str(), uidOther, gidOther), 0);
            }
        }
        CScopedEnv runtime("XDG_RUNTIME_DIR", c.pszRuntime);
        const std::string strPath = LayerClassSocketPath(u"Kivlander");
        EXPECT_EQ(strPath.substr(0, strPath.rfind('/')), c.strFolder);
        if (c.strFolder == strOwnFolder)
        {
            struct stat st;
            ASSERT_EQ(lstat(strOwnFolder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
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
}
