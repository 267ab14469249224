// Two starts of the program without arguments a moment apart, as a double click on a launcher makes them, leave one
// game: whatever moment of the first start's way to its window the second comes in, one ends, saying so in one line,
// and the other plays on. So do a start with XDG_RUNTIME_DIR and one without it, on the same display and user data
// folder. The moments are taken from what the first start is seen doing (the start lock it holds, its socket file
// taking connections), each made to last by stopping the first there where the case needs it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "GameRun.h"
#include "platform/win32/Internal.h"
#include "support/GameProcess.h"

namespace e2e
{
namespace
{
// Waits until the condition holds (true), or gives up after two minutes, long after any loaded machine would have
// got there (false).
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The process holds an advisory lock of flock's (the class's start).
bool HoldsFlock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string strLine;
    while (std::getline(locks, strLine))
    {
        std::istringstream fields(strLine);
        std::string strNumber, strKind, strMode, strAccess;
        pid_t owner = 0;
        if (fields >> strNumber >> strKind >> strMode >> strAccess >> owner && strKind == "FLOCK" && owner == pid)
            return true;
    }
    return false;
}

// The process has the class's start lock file open: it holds the start, or waits for it.
bool HasStartFileOpen(pid_t pid)
{
    const std::string strFolder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return false;
    bool bOpen = false;
    while (dirent* pEntry = readdir(pDir))
    {
        char szTarget[4096];
        const ssize_t n = readlink((strFolder + "/" + pEntry->d_name).c_str(), szTarget, sizeof(szTarget) - 1);
        bOpen = bOpen || (n > 0 && std::string(szTarget, n).find("/brannoc-start.") != std::string::npos);
    }
    closedir(pDir);
    return bOpen;
}

// A connection to the socket file is taken (into its queue, at least).
bool Listens(const std::string& strPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strPath.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    const bool bTaken = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return bTaken;
}

// The game has ended (its wait status), without waiting.
bool Ended(SGameProcess* pGame, int* piStatus)
{
    return pGame->pid > 0 && waitpid(pGame->pid, piStatus, WNOHANG) == pGame->pid;
}
} // namespace

TEST(Starts, TwoStartsAMomentApartLeaveOneGame)
{
    CGameRun run("Starts.TwoStarts");
    ASSERT_TRUE(run.StartScreen(1280, 1024));
    const std::string strRuntime = run.Path("run");
    ASSERT_EQ(mkdir(strRuntime.c_str(), 0700), 0);
    const std::string strScope = "starts-" + std::to_string(getpid());
    // When the second start comes in.
    enum class EMoment
    {
        AtOnce,        // right after the first
        NoWindowYet,   // the first holds the start, stopped before its window, until the second is at the lock
        WindowListens, // the first's socket file takes connections
        StoppedWindow, // the first is stopped once its socket file takes connections
    };
    const struct
    {
        const char* pszWhat;
        EMoment eMoment;
        bool bFirstRuntime, bSecondRuntime; // with XDG_RUNTIME_DIR
    } kCases[] = {
        {"at once", EMoment::AtOnce, false, false},
        {"while the first holds the start without a window", EMoment::NoWindowYet, false, false},
        {"once the first's window listens", EMoment::WindowListens, false, false},
        {"while the first is stopped with its window", EMoment::StoppedWindow, false, false},
        {"at once, the first with XDG_RUNTIME_DIR", EMoment::AtOnce, true, false},
        {"at once, the second with XDG_RUNTIME_DIR", EMoment::AtOnce, false, true},
        {"once the window of the first, with XDG_RUNTIME_DIR, listens", EMoment::WindowListens, true, false},
        {"once the window of the first, without XDG_RUNTIME_DIR, listens", EMoment::WindowListens, false, true},
    };
    constexpr int kTries = 3;
    for (const auto& c : kCases)
    {
        for (int iTry = 0; iTry < kTries; ++iTry)
        {
            SCOPED_TRACE(std::string(c.pszWhat) + ", try " + std::to_string(iTry + 1));
            SGameProcess games[2];
            for (int i = 0; i < 2; ++i)
            {
                const bool bRuntime = i == 0 ? c.bFirstRuntime : c.bSecondRuntime;
                games[i].strWorkDir = run.Folder();
                games[i].strLogFile = run.Path("start" + std::to_string(i) + ".log");
                games[i].bInstanceCheck = true;
                games[i].bLogAll = false;
                games[i].vEnv = {"DISPLAY=" + run.DisplayName(), "BRANNOC_INSTANCE_SCOPE=" + strScope,
                                 "XDG_RUNTIME_DIR=" + (bRuntime ? strRuntime : std::string()),
                                 "BRANNOC_DEFAULT_RUNTIME_DIR=" + strRuntime};
            }
            // Where the first start's window takes its socket file, seen with its settings.
            setenv("DISPLAY", run.DisplayName().c_str(), 1);
            setenv("BRANNOC_INSTANCE_SCOPE", strScope.c_str(), 1);
            c.bFirstRuntime ? setenv("XDG_RUNTIME_DIR", strRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
            const std::string strSocket = LayerClassSocketPath(u"Kivlander");
            ASSERT_FALSE(strSocket.empty());

            ASSERT_TRUE(StartGame(&games[0]));
            const pid_t first = games[0].pid;
            int iStatus[2] = {0, 0};
            bool bEnded[2] = {false, false};
            auto Watch = [&]
            {
                for (int i = 0; i < 2; ++i)
                    bEnded[i] = bEnded[i] || Ended(&games[i], &iStatus[i]);
                return bEnded[0] || bEnded[1];
            };
            bool bStopped = false;
            switch (c.eMoment)
            {
            case EMoment::AtOnce:
                break;
            case EMoment::NoWindowYet:
                ASSERT_TRUE(WaitUntil([&] { return HoldsFlock(first) || Listens(strSocket) || Watch(); }));
                bStopped = HoldsFlock(first) && kill(first, SIGSTOP) == 0;
                break;
            case EMoment::WindowListens:
            case EMoment::StoppedWindow:
                ASSERT_TRUE(WaitUntil([&] { return Listens(strSocket) || Watch(); }));
                bStopped = c.eMoment == EMoment::StoppedWindow && kill(first, SIGSTOP) == 0;
                break;
            }
            ASSERT_TRUE(StartGame(&games[1]));
            if (c.eMoment == EMoment::NoWindowYet && bStopped)
            {
                EXPECT_TRUE(WaitUntil([&] { return HasStartFileOpen(games[1].pid) || Watch(); }));
                kill(first, SIGCONT);
                bStopped = false;
            }
            // One of the two ends (a stopped first game is found busy), the other plays on.
            EXPECT_TRUE(WaitUntil(Watch)) << "both games run";
            if (bStopped)
                kill(first, SIGCONT);
            const int iEnded = bEnded[0] ? 0 : 1;
            EXPECT_FALSE(bEnded[1 - iEnded]) << "both starts ended";
            EXPECT_TRUE(WIFEXITED(iStatus[iEnded]) && WEXITSTATUS(iStatus[iEnded]) == 255) << iStatus[iEnded];
            const std::string strEndedLog = ReadTextFile(games[iEnded].strLogFile);
            EXPECT_NE(strEndedLog.find("# Another "), std::string::npos) << strEndedLog;
            EXPECT_NE(strEndedLog.find(". This start ends.\n"), std::string::npos) << strEndedLog;
            // The game that plays on was never told of another.
            games[iEnded].pid = -1;
            kill(games[1 - iEnded].pid, SIGTERM);
            int iPlayed = 0;
            EXPECT_TRUE(WaitGame(&games[1 - iEnded], 120000, &iPlayed, nullptr));
            EXPECT_TRUE(WIFEXITED(iPlayed) && WEXITSTATUS(iPlayed) == 0) << iPlayed;
            EXPECT_EQ(ReadTextFile(games[1 - iEnded].strLogFile).find("# Another "), std::string::npos);
        }
    }
    // The ended starts' lines are in the log beside the data folder too.
    EXPECT_NE(ReadTextFile(run.Path("Brannoc.log")).find(". This start ends.\n"), std::string::npos);
    unsetenv("XDG_RUNTIME_DIR");
}
} // namespace e2e
