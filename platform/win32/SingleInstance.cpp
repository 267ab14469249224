// FindWindowW across processes: a top-level window holds a Unix socket file named after its class, its display and
// the test scope, in a folder of its user's alone, through which another process of the same user reads its title
// and asks it to come to the front or to show itself. Each connection carries one request line and one reply line.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>
#include <list>
#include <memory>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Utf.h"

namespace
{
// Requests and replies are single lines of at most this many bytes, their newline included.
constexpr size_t kMaxLine = 1024;
// A window closes a connection this long after taking it, whether it was answered or not.
constexpr int64_t kServeDeadlineMs = 2000;
// The connections a window holds at once; those beyond are closed as they come.
constexpr size_t kMaxConnections = 8;
// The connections a window takes in one poll, so that a flood of them never holds up a frame.
constexpr int kAcceptsPerPoll = 16;
// The whole of one request, from connecting to the reply; past it a window that took the connection counts as busy.
constexpr int64_t kRequestDeadlineMs = 3000;

// One client of a window's channel.
struct SConnection
{
    int fd = -1;
    int64_t llDeadline = 0;
    std::string strIn;  // the request line received so far
    std::string strOut; // the reply still to send
    bool bAnswered = false;
};

// The channel of a window of this process: its listening socket, the socket file it made and its clients.
struct SChannel
{
    HWND hWnd = nullptr;
    int fdListen = -1;
    std::string strPath;
    dev_t dev = 0; // the file bind made, removed with the channel only while it is still that file
    ino_t ino = 0;
    std::vector<SConnection> connections;
    bool bClosed = false; // closed while serving: dropped from the list once the poll is over
};

// A list, so that a channel stays where it is while others are added or closed during a poll. Reached from static
// initialisers too (test processes that run a role before main).
std::list<SChannel>& Channels()
{
    static std::list<SChannel> channels;
    return channels;
}
bool g_bServing = false;

// Stand-ins handed out by FindWindowW; they live as long as the process.
std::vector<std::unique_ptr<SLayerWindow>> g_remotes;

int64_t MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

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

// Writes a note on where the channel is once per note, to standard error (the layer's log).
void NoteChannelPlace(const std::string& strNote)
{
    static std::vector<std::string> s_told;
    for (const std::string& str : s_told)
        if (str == strNote)
            return;
    s_told.push_back(strNote);
    std::fprintf(stderr, "FindWindowW: %s\n", strNote.c_str());
}

// What stood at a name, for a note.
std::string WhatStoodThere(mode_t mode, uid_t uid)
{
    const char* pszKind = S_ISDIR(mode)    ? "a folder"
                          : S_ISLNK(mode)  ? "a link"
                          : S_ISFIFO(mode) ? "a FIFO"
                          : S_ISSOCK(mode) ? "a socket"
                          : S_ISREG(mode)  ? "a file"
                                           : "a special file";
    return std::string(pszKind) + (uid == geteuid() ? " of the user's" : " of user " + std::to_string(uid));
}

// A folder of the user's alone at the path for the channel, never through a link (more flags: OWN_FOLDER_MAKE,
// OWN_FOLDER_AS_IT_IS). With bTell, what else stands there, and a mode tightened, is told.
bool TakeChannelFolder(const std::string& strPath, DWORD dwMoreFlags, bool bTell = true)
{
    SOwnFolder own;
    const bool bTaken = LayerTakeOwnFolder(Utf8ToUtf16(strPath).c_str(), OWN_FOLDER_NO_LINK | dwMoreFlags, &own);
    if (!bTell)
        return bTaken;
    if (own.eResult == EOwnFolder::NotFolder || own.eResult == EOwnFolder::Link || own.eResult == EOwnFolder::Foreign)
        NoteChannelPlace(strPath + " is " + WhatStoodThere(own.modeFound, own.uidFound) +
                         ", not a folder of the user's");
    if (own.bTightened)
        NoteChannelPlace(strPath + " was open to others: it is now the user's alone (0700)");
    return bTaken;
}

// An absolute folder named by an environment variable, without its last "/"; empty when unset or relative.
std::string FolderFromEnvironment(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    std::string str = psz && psz[0] == '/' ? psz : "";
    while (str.size() > 1 && str.back() == '/')
        str.pop_back();
    return str;
}

// "brannoc-" and the user id in the temporary folder ($TMPDIR, else /tmp).
std::string TemporaryPlace()
{
    const std::string strTemp = FolderFromEnvironment("TMPDIR");
    return (strTemp.empty() ? std::string("/tmp") : strTemp) + "/brannoc-" + std::to_string(geteuid());
}

// "brannoc-channel" in the user data folder, for when another user holds the temporary folder's place; empty
// without a user data folder.
std::string DataPlace()
{
    WCHAR szData[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(u"APPDATA", szData, MAX_PATH);
    const std::string strData = n > 0 && n < MAX_PATH ? Utf16ToUtf8(szData) : "";
    if (strData.empty() || strData[0] != '/')
        return "";
    return strData + (strData.back() == '/' ? "" : "/") + "brannoc-channel";
}

// The runtime folder a desktop session gives the user in XDG_RUNTIME_DIR, for a start without it (su -, cron) to
// look in: /run/user/UID, or BRANNOC_DEFAULT_RUNTIME_DIR (a test seam).
std::string SessionRuntimeFolder()
{
    const std::string strSeam = FolderFromEnvironment("BRANNOC_DEFAULT_RUNTIME_DIR");
    return strSeam.empty() ? "/run/user/" + std::to_string(geteuid()) : strSeam;
}

// A 64-bit FNV-1a hash in hexadecimal.
std::string HashName(const std::string& str)
{
    uint64_t ullHash = 0xCBF29CE484222325ull;
    for (const unsigned char c : str)
        ullHash = (ullHash ^ c) * 0x100000001B3ull;
    char szHash[17];
    std::snprintf(szHash, sizeof(szHash), "%016llx", static_cast<unsigned long long>(ullHash));
    return szHash;
}

// The display, the scope and the folded class joined by "/": one channel, and one start lock, of each.
std::string ChannelName(const std::u16string& strClass)
{
    // BRANNOC_INSTANCE_SCOPE (a test seam) keeps concurrent test runs from finding each other's windows.
    const char* pszScope = std::getenv("BRANNOC_INSTANCE_SCOPE");
    return DisplayScope() + "/" + (pszScope && *pszScope ? std::string(pszScope) + "/" : std::string()) +
           Utf16ToUtf8(LayerFoldCase(strClass));
}

// "brannoc-window." and the channel's name with "/", "%" and control bytes written as %XX; a name too long for a
// socket address is replaced by its hash. Empty when even that does not fit.
std::string ChannelPath(const std::string& strFolder, const std::u16string& strClass)
{
    const std::string strName = ChannelName(strClass);
    std::string strFile = "brannoc-window.";
    for (const unsigned char c : strName)
    {
        char szEscape[4];
        std::snprintf(szEscape, sizeof(szEscape), "%%%02X", c);
        strFile += (c == '/' || c == '%' || c < 0x20 || c == 0x7F) ? std::string(szEscape) : std::string(1, c);
    }
    constexpr size_t kMaxPath = sizeof(sockaddr_un::sun_path) - 1;
    if (strFolder.size() + 1 + strFile.size() > kMaxPath)
        strFile = "brannoc-window." + HashName(strName);
    const std::string strPath = strFolder + "/" + strFile;
    return strPath.size() <= kMaxPath ? strPath : std::string();
}

// A socket file where a window of the class may be.
struct SChannelPlace
{
    std::string strPath;
    bool bBind; // a window of this process may take it; else it is only looked in
};

// The socket files of the class, in the order a start looks for a window and a window takes the first it may:
// $XDG_RUNTIME_DIR when it is the user's alone; the session's runtime folder, looked in only (where a game started
// with XDG_RUNTIME_DIR is, seen from a start without it); "brannoc-UID" in the temporary folder, made or tightened
// to be the user's alone; and, for when another user holds that place, a folder of the user's in the user data
// folder, made (bMake) only where no place before can be taken. A place whose path would not fit a socket address
// is passed over.
std::vector<SChannelPlace> ChannelPlaces(const std::u16string& strClass, bool bMake)
{
    std::vector<SChannelPlace> places;
    bool bBindable = false;
    auto Add = [&](const std::string& strFolder, bool bBind)
    {
        const std::string strPath = ChannelPath(strFolder, strClass);
        if (strPath.empty())
            return false;
        for (const SChannelPlace& place : places)
            if (place.strPath == strPath)
                return true;
        places.push_back({strPath, bBind});
        bBindable = bBindable || bBind;
        return true;
    };
    const std::string strRuntime = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!strRuntime.empty() && TakeChannelFolder(strRuntime, OWN_FOLDER_AS_IT_IS, false))
        Add(strRuntime, true);
    const std::string strSession = SessionRuntimeFolder();
    if (strSession != strRuntime && TakeChannelFolder(strSession, OWN_FOLDER_AS_IT_IS, false))
        Add(strSession, false);
    const std::string strTemp = TemporaryPlace();
    if (TakeChannelFolder(strTemp, OWN_FOLDER_MAKE))
        Add(strTemp, true);
    const std::string strOwn = DataPlace();
    // Only where no place before can be had is the folder made; a window that took it is looked for there even
    // after that place came free.
    const bool bNeeded = !bBindable;
    if (!strOwn.empty() && TakeChannelFolder(strOwn, bMake && bNeeded ? OWN_FOLDER_MAKE : 0) && Add(strOwn, true) &&
        bNeeded)
        NoteChannelPlace("the windows' channel is in " + strOwn);
    if (!bBindable)
        NoteChannelPlace("no folder of the user's alone can hold the windows' channel: they go without one");
    return places;
}

socklen_t ToAddress(const std::string& strPath, sockaddr_un* pAddr)
{
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->sun_family = AF_UNIX;
    std::memcpy(pAddr->sun_path, strPath.data(), strPath.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + strPath.size() + 1);
}

// Whether the other end of a connection runs as this process's effective user (a server: as it was when it
// started listening; a client: as it was when it connected).
bool PeerIsThisUser(int fd)
{
    ucred cred = {};
    socklen_t nSize = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nSize) == 0 && nSize == sizeof(cred) &&
           cred.uid == geteuid();
}

// What a step of reading or sending on a non-blocking socket came to.
enum class EStep
{
    Waiting, // the socket has taken or given all it could for now
    Done,    // a whole line is read, or the whole text sent
    Failed,  // the other end ended before its newline or failed, or the line grew too long
};

// Reads what has arrived after *pstrIn; once that holds a whole line, *pstrLine is the line without its newline.
EStep ReadLine(int fd, std::string* pstrIn, std::string* pstrLine)
{
    for (;;)
    {
        const size_t nEnd = pstrIn->find('\n');
        if (nEnd != std::string::npos)
        {
            *pstrLine = pstrIn->substr(0, nEnd);
            return EStep::Done;
        }
        if (pstrIn->size() >= kMaxLine)
            return EStep::Failed;
        char buf[kMaxLine];
        const ssize_t n = recv(fd, buf, kMaxLine - pstrIn->size(), 0);
        if (n > 0)
            pstrIn->append(buf, static_cast<size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            return n < 0 && errno == EAGAIN ? EStep::Waiting : EStep::Failed;
    }
}

// Sends what the socket takes of *pstrOut and removes it there.
EStep SendSome(int fd, std::string* pstrOut)
{
    while (!pstrOut->empty())
    {
        const ssize_t n = send(fd, pstrOut->data(), pstrOut->size(), MSG_NOSIGNAL);
        if (n > 0)
            pstrOut->erase(0, static_cast<size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            return n < 0 && errno == EAGAIN ? EStep::Waiting : EStep::Failed;
    }
    return EStep::Done;
}

// ---- the requesting side: waits, within one deadline for the whole exchange ----

bool WaitUntil(int fd, short sEvents, int64_t llDeadline)
{
    for (;;)
    {
        const int64_t llLeft = llDeadline - MonotonicMs();
        if (llLeft <= 0)
            return false;
        pollfd p = {fd, sEvents, 0};
        const int r = poll(&p, 1, static_cast<int>(llLeft));
        if (r > 0)
            return true; // ready, or failed: the next step says which
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// The wait given, or less where BRANNOC_INSTANCE_WAIT_MS (a test seam: tests of busy windows and starts) says so.
int64_t WaitMs(int64_t llWait)
{
    const char* psz = std::getenv("BRANNOC_INSTANCE_WAIT_MS");
    const long long ll = psz ? std::strtoll(psz, nullptr, 10) : 0;
    return ll > 0 && ll < llWait ? ll : llWait;
}

// What an exchange on a connection came to.
enum class EExchange
{
    Replied,  // a whole reply line came
    TimedOut, // the other end holds the connection, silent, past the deadline
    Closed,   // the other end closed or reset the connection before its reply
};

EExchange Exchange(int fd, const std::string& strCommand, std::string* pstrReply)
{
    const int64_t llDeadline = MonotonicMs() + WaitMs(kRequestDeadlineMs);
    std::string strOut = strCommand + "\n", strIn;
    EStep eStep;
    while ((eStep = SendSome(fd, &strOut)) == EStep::Waiting)
    {
        if (!WaitUntil(fd, POLLOUT, llDeadline))
            return EExchange::TimedOut;
    }
    if (eStep == EStep::Failed)
        return EExchange::Closed;
    while ((eStep = ReadLine(fd, &strIn, pstrReply)) == EStep::Waiting)
    {
        if (!WaitUntil(fd, POLLIN, llDeadline))
            return EExchange::TimedOut;
    }
    // A line too long is no reply of a window.
    return eStep == EStep::Done ? EExchange::Replied : EExchange::Closed;
}

// What a request to a window came to.
enum class EAnswer
{
    None,     // no window of this user is there
    Gone,     // a process of this user refused, closed or reset the connection without a reply (a game ending)
    Answered, // the window answered OK
    Busy,     // a live process of this user holds the channel, silent past the wait (a box, a long request)
};

// Sends the request line to the window at the socket file and, unless bLeaveQueued, waits for its reply, within
// one deadline. A connection that a live process of this user holds without a word means that its window is
// there; with bLeaveQueued the line is left for it to carry out when it serves its channel again.
EAnswer Request(const std::string& strPath, const std::string& strCommand, bool bLeaveQueued, std::string* pstrReply)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return EAnswer::None;
    sockaddr_un addr;
    const socklen_t nLen = ToAddress(strPath, &addr);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), nLen) != 0)
    {
        // A full queue of connections: a window of this user (the folder is the user's alone) that has not taken
        // its clients for a while. A socket file that refuses: one that has just stopped listening, or was left.
        const int iError = errno;
        struct stat st;
        const bool bOwnSocket = lstat(strPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
        close(fd);
        return !bOwnSocket              ? EAnswer::None
               : iError == EAGAIN       ? EAnswer::Busy
               : iError == ECONNREFUSED ? EAnswer::Gone
                                        : EAnswer::None;
    }
    // A server of another user is no window: it is sent nothing.
    if (!PeerIsThisUser(fd))
    {
        close(fd);
        return EAnswer::None;
    }
    if (bLeaveQueued)
    {
        const std::string strLine = strCommand + "\n";
        send(fd, strLine.data(), strLine.size(), MSG_NOSIGNAL);
        close(fd);
        return EAnswer::Busy;
    }
    std::string strReply;
    const EExchange eExchange = Exchange(fd, strCommand, &strReply);
    close(fd);
    if (eExchange != EExchange::Replied)
        return eExchange == EExchange::TimedOut ? EAnswer::Busy : EAnswer::Gone;
    if (strReply.compare(0, 2, "OK") != 0)
        return EAnswer::None;
    if (pstrReply)
        *pstrReply = strReply.size() > 3 ? strReply.substr(3) : "";
    return EAnswer::Answered;
}

// ---- the serving side: from the message loop, never waiting on a client ----

// "SHOW " and a show command of one or two digits.
bool ParseShow(const std::string& strLine, int* pnCmd)
{
    if (strLine.compare(0, 5, "SHOW ") != 0 || strLine.size() < 6 || strLine.size() > 7)
        return false;
    *pnCmd = 0;
    for (size_t i = 5; i < strLine.size(); ++i)
    {
        if (strLine[i] < '0' || strLine[i] > '9')
            return false;
        *pnCmd = *pnCmd * 10 + (strLine[i] - '0');
    }
    return true;
}

std::string Answer(HWND hWnd, const std::string& strLine)
{
    const SLayerWindow* p = LayerFindWindow(hWnd);
    int nCmd;
    if (strLine == "TITLE")
        return p ? "OK " + Utf16ToUtf8(p->strTitle) : "ERR";
    if (strLine == "FOREGROUND")
        return SetForegroundWindow(hWnd) ? "OK" : "ERR";
    if (ParseShow(strLine, &nCmd) && p)
    {
        ShowWindow(hWnd, nCmd);
        return "OK";
    }
    return "ERR";
}

void CloseChannel(SChannel* pChannel)
{
    for (const SConnection& c : pChannel->connections)
        close(c.fd);
    pChannel->connections.clear();
    struct stat st;
    if (lstat(pChannel->strPath.c_str(), &st) == 0 && st.st_dev == pChannel->dev && st.st_ino == pChannel->ino)
        unlink(pChannel->strPath.c_str());
    close(pChannel->fdListen);
    pChannel->bClosed = true;
}

void ServeChannel(SChannel* pChannel, int64_t llNow)
{
    for (int i = 0; i < kAcceptsPerPoll; ++i)
    {
        const int fd = accept4(pChannel->fdListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        if (!PeerIsThisUser(fd) || pChannel->connections.size() >= kMaxConnections)
        {
            close(fd);
            continue;
        }
        SConnection c;
        c.fd = fd;
        c.llDeadline = llNow + kServeDeadlineMs;
        pChannel->connections.push_back(std::move(c));
    }
    for (size_t i = 0; i < pChannel->connections.size();)
    {
        SConnection* p = &pChannel->connections[i];
        bool bKeep = llNow < p->llDeadline;
        if (bKeep && !p->bAnswered)
        {
            std::string strLine;
            const EStep eRead = ReadLine(p->fd, &p->strIn, &strLine);
            if (eRead == EStep::Done)
            {
                std::string strReply = Answer(pChannel->hWnd, strLine);
                // Only closing the channel touches its connections meanwhile (the poll is not entered again).
                if (pChannel->bClosed)
                    return; // the request destroyed the window, and its channel with it
                p->strOut = std::move(strReply) + "\n";
                p->bAnswered = true;
            }
            bKeep = eRead != EStep::Failed;
        }
        // Once the reply is all sent the exchange is over.
        if (bKeep && p->bAnswered)
            bKeep = SendSome(p->fd, &p->strOut) == EStep::Waiting;
        if (bKeep)
            ++i;
        else
        {
            close(p->fd);
            pChannel->connections.erase(pChannel->connections.begin() + static_cast<ptrdiff_t>(i));
        }
    }
}

// A socket file that nothing listens on any more, left by a window that ended without removing it.
bool IsStale(const std::string& strPath, const sockaddr_un& addr, socklen_t nLen)
{
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bRefused = connect(fd, reinterpret_cast<const sockaddr*>(&addr), nLen) != 0 && errno == ECONNREFUSED;
    close(fd);
    return bRefused;
}

// Moves what stands at the path aside, to a new name beside it; the new path, or empty when it cannot be moved.
std::string MoveAside(const std::string& strPath)
{
    for (int i = 0; i < 100; ++i)
    {
        const std::string strAside = strPath + ".aside-" + std::to_string(getpid()) + "-" + std::to_string(i);
        if (renameat2(AT_FDCWD, strPath.c_str(), AT_FDCWD, strAside.c_str(), RENAME_NOREPLACE) == 0)
            return strAside;
        if (errno != EEXIST)
            break;
    }
    return "";
}

// ---- the start lock: looking for a window and making one are one step for the starts of a user ----

// The longest wait for another start to make its window, unless BRANNOC_INSTANCE_WAIT_MS says less.
constexpr int64_t kStartWaitMs = 10000;
// A peer that refused or closed without a reply is asked once more after this long.
constexpr int64_t kGoneRetryMs = 300;

struct SStartLock
{
    std::u16string strFolded;
    int fd = -1;
};
std::vector<SStartLock>& StartLocks()
{
    static std::vector<SStartLock> locks;
    return locks;
}

// The lock file of the class's start: in the temporary folder's place, which starts with and without
// XDG_RUNTIME_DIR share, else in the user data folder's; empty when neither can be had.
std::string StartLockPath(const std::u16string& strClass)
{
    for (const std::string& strFolder : {TemporaryPlace(), DataPlace()})
    {
        if (!strFolder.empty() && TakeChannelFolder(strFolder, OWN_FOLDER_MAKE))
            return strFolder + "/brannoc-start." + HashName(ChannelName(strClass));
    }
    return "";
}

void SleepMs(int64_t llMs)
{
    const timespec ts = {static_cast<time_t>(llMs / 1000), static_cast<long>(llMs % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

// The window's listening socket at the first place it may take, or -1.
int BindClassSocket(HWND hWnd, const std::u16string& strClass)
{
    const std::string strPath = LayerClassSocketPath(strClass);
    if (strPath.empty())
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr;
    const socklen_t nLen = ToAddress(strPath, &addr);
    const sockaddr* pAddr = reinterpret_cast<const sockaddr*>(&addr);
    bool bBound = bind(fd, pAddr, nLen) == 0;
    struct stat st;
    if (!bBound && errno == EADDRINUSE)
    {
        // A socket file that nothing answers on is left from a window that ended. What another user put there
        // while the folder was open to others (a file, a folder, anything) is no longer theirs to keep in a folder
        // of the user's alone: it is moved aside, which a folder of the user's allows whoever's the entry is.
        if (IsStale(strPath, addr, nLen))
            bBound = unlink(strPath.c_str()) == 0 && bind(fd, pAddr, nLen) == 0;
        else if (lstat(strPath.c_str(), &st) == 0 && st.st_uid != geteuid())
        {
            const std::string strAside = MoveAside(strPath);
            if (!strAside.empty())
                NoteChannelPlace(WhatStoodThere(st.st_mode, st.st_uid) + " stood at " + strPath +
                                 ": it is moved aside to " + strAside);
            bBound = !strAside.empty() && bind(fd, pAddr, nLen) == 0;
        }
    }
    if (!bBound || lstat(strPath.c_str(), &st) != 0 || listen(fd, static_cast<int>(kMaxConnections)) != 0)
    {
        if (bBound)
            unlink(strPath.c_str());
        close(fd);
        return -1;
    }
    SChannel& channel = Channels().emplace_back();
    channel.hWnd = hWnd;
    channel.fdListen = fd;
    channel.strPath = strPath;
    channel.dev = st.st_dev;
    channel.ino = st.st_ino;
    return fd;
}
} // namespace

std::string LayerClassSocketPath(const std::u16string& strClass)
{
    for (const SChannelPlace& place : ChannelPlaces(strClass, true))
        if (place.bBind)
            return place.strPath;
    return "";
}

EClassStart LayerHoldClassStart(LPCWSTR pszClassName)
{
    const std::u16string strClass = pszClassName ? pszClassName : u"";
    const std::u16string strFolded = LayerFoldCase(strClass);
    for (const SStartLock& lock : StartLocks())
        if (lock.strFolded == strFolded)
            return EClassStart::Held;
    const std::string strPath = StartLockPath(strClass);
    const int fd = strPath.empty() ? -1 : open(strPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        if (fd >= 0)
            close(fd);
        return EClassStart::Unavailable;
    }
    // flock has no timed wait; the holder lets go within a second or so (as soon as its window listens).
    const int64_t llDeadline = MonotonicMs() + WaitMs(kStartWaitMs);
    for (;;)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            StartLocks().push_back({strFolded, fd});
            return EClassStart::Held;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (MonotonicMs() >= llDeadline)
        {
            close(fd);
            return EClassStart::TakenByAnother;
        }
        SleepMs(10);
    }
    close(fd);
    return EClassStart::Unavailable;
}

void LayerEndClassStart(LPCWSTR pszClassName)
{
    const std::u16string strFolded = LayerFoldCase(pszClassName ? pszClassName : u"");
    auto& locks = StartLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it)
    {
        if (it->strFolded != strFolded)
            continue;
        close(it->fd);
        locks.erase(it);
        return;
    }
}

int LayerBindClassSocket(HWND hWnd, const std::u16string& strClass)
{
    const int fd = BindClassSocket(hWnd, strClass);
    // The window listens, or goes without: either way this start is over for the others.
    LayerEndClassStart(strClass.c_str());
    return fd;
}

void LayerCloseClassSocket(int iSocket)
{
    for (auto it = Channels().begin(); it != Channels().end(); ++it)
    {
        if (it->fdListen != iSocket || it->bClosed)
            continue;
        CloseChannel(&*it);
        if (!g_bServing)
            Channels().erase(it);
        return;
    }
}

void LayerPollClassSockets()
{
    // A request's handling that runs a message loop of its own (a modal box) does not serve again meanwhile.
    if (g_bServing || Channels().empty())
        return;
    g_bServing = true;
    const int64_t llNow = MonotonicMs();
    for (SChannel& channel : Channels())
    {
        if (!channel.bClosed)
            ServeChannel(&channel, llNow);
    }
    g_bServing = false;
    Channels().remove_if([](const SChannel& channel) { return channel.bClosed; });
}

HWND LayerFindRemoteWindow(const std::u16string& strClass, const WCHAR* pszTitle)
{
    std::string strTitle, strPath;
    EAnswer eAnswer = EAnswer::None;
    // A peer that refuses or closes without a reply is a game on its way out, or no game: it is asked once more a
    // short while later, then taken for none.
    for (int iLook = 0; iLook < 2; ++iLook)
    {
        bool bGone = false;
        for (const SChannelPlace& place : ChannelPlaces(strClass, true))
        {
            eAnswer = Request(place.strPath, "TITLE", false, &strTitle);
            bGone = bGone || eAnswer == EAnswer::Gone;
            if (eAnswer == EAnswer::Answered || eAnswer == EAnswer::Busy)
            {
                strPath = place.strPath;
                break;
            }
        }
        if (!strPath.empty() || !bGone)
            break;
        if (iLook == 0)
            SleepMs(kGoneRetryMs);
    }
    if (strPath.empty())
        return nullptr;
    // A busy window's title is not known: it is found only by its class.
    if (pszTitle && (eAnswer == EAnswer::Busy || Utf8ToUtf16(strTitle) != pszTitle))
        return nullptr;
    const std::u16string strFolded = LayerFoldCase(strClass);
    SLayerWindow* p = nullptr;
    for (auto& pRemote : g_remotes)
        if (LayerFoldCase(pRemote->strClass) == strFolded)
            p = pRemote.get();
    if (!p)
    {
        p = new SLayerWindow;
        g_remotes.emplace_back(p);
        p->bRemote = true;
        p->strClass = strClass;
        LayerAddRemoteWindow(p);
    }
    if (eAnswer == EAnswer::Answered)
        p->strTitle = Utf8ToUtf16(strTitle);
    p->strRemoteSocket = strPath;
    p->bRemoteBusy = eAnswer == EAnswer::Busy;
    return reinterpret_cast<HWND>(p);
}

bool LayerSendRemote(SLayerWindow* pRemote, const std::string& strCommand, std::string* pstrReply)
{
    // A window found busy gets the request queued, carried out once its message loop runs again.
    return pRemote && pRemote->bRemote &&
           Request(pRemote->strRemoteSocket, strCommand, pRemote->bRemoteBusy, pstrReply) == EAnswer::Answered;
}
