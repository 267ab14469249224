// The program in a child process: its folder, its environment, its end.
#include "support/GameProcess.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Prepares a folder for one run of the program, starts the program there with a chosen
// environment, waits for its end, and reads or writes text files. PrepareGameFolder comes before
// StartGame, which by default starts the child in that folder and opens the log there. StartGame
// joins fixed settings, the caller's own and the inherited environment, then leaves the child's id
// in SGameProcess. WaitGame needs that id and sets it to -1 once it has reaped the child.
extern char** environ;

namespace
{
// Settings of the parent that would change what the child does are not passed on, nor those set for the child.
bool IsChosenHere(const char* psz, const std::vector<std::string>& vSettings)
{
    // Each name ends in its equals sign, so only the whole name matches. A listed variable is
    // dropped even if this run sets none: with an empty strScript, the parent's event script does
    // not reach the child.
    static const char* const kNames[] = {"BRANNOC_RENDERER=", "BRANNOC_EVENT_SCRIPT=", "BRANNOC_VIRTUAL_CLOCK=",
                                         "BRANNOC_LOG_ALL=",  "BRANNOC_SHELL_LOG=",    "BRANNOC_TEST_CHILD=",
                                         "APPDATA=",          "ALSOFT_DRIVERS=",       "BRANNOC_NONINTERACTIVE=",
                                         "XDG_STATE_HOME="};
    for (const char* pszName : kNames)
        if (std::strncmp(psz, pszName, std::strlen(pszName)) == 0)
            return true;
    for (const std::string& str : vSettings)
    {
        // For "LANG=C" this is 5, so "LANG=" is compared. Every setting must have the form
        // NAME=VALUE: without an equals sign the length wraps to 0 and every variable matches.
        const size_t nName = str.find('=') + 1;
        if (std::strncmp(psz, str.c_str(), nName) == 0)
            return true;
    }
    return false;
}

int64_t NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock keeps deadlines unmoved when the system time is changed.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

std::string BuildDataFolder()
{
    return std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32";
}

std::string BuildProgramPath()
{
    return std::string(BRANNOC_BINARY_DIR) + "/brannoc";
}

bool PrepareGameFolder(const std::string& strDir, const std::string& strDataFolder)
{
    // The folder is this run's alone: whatever an earlier run left goes first.
    const std::string strRemove = "rm -rf '" + strDir + "'";
    if (std::system(strRemove.c_str()) != 0)
        return false;
    const std::string strMake = "mkdir -p '" + strDir + "/user'";
    if (std::system(strMake.c_str()) != 0)
        return false;
    // The link stores the path as given, so a relative data folder would be looked up from strDir
    // and not from the current folder.
    return symlink(strDataFolder.c_str(), (strDir + "/Data_full_Win32").c_str()) == 0;
}

bool StartGame(SGameProcess* pGame)
{
    std::vector<std::string> vSettings = {
        "APPDATA=" + pGame->strWorkDir + "/user",
        "XDG_STATE_HOME=" + pGame->strWorkDir + "/state",
        "BRANNOC_SHELL_LOG=" + pGame->strWorkDir + "/shell.log",
        "BRANNOC_RENDERER=" + pGame->strRenderer,
        "ALSOFT_DRIVERS=null",
        "BRANNOC_NONINTERACTIVE=1",
    };
    if (pGame->bVirtualClock)
        vSettings.push_back("BRANNOC_VIRTUAL_CLOCK=1");
    if (pGame->bLogAll)
        vSettings.push_back("BRANNOC_LOG_ALL=1");
    if (!pGame->strScript.empty())
        vSettings.push_back("BRANNOC_EVENT_SCRIPT=" + pGame->strScript);
    // A further setting of a name chosen above takes its place.
    for (const std::string& strSetting : pGame->vEnv)
    {
        const std::string strName = strSetting.substr(0, strSetting.find('=') + 1);
        // A further "BRANNOC_RENDERER=..." removes the default "BRANNOC_RENDERER=d3d8" before it
        // is appended, so each name occurs once; of two further settings with one name, the later
        // wins.
        std::erase_if(vSettings, [&](const std::string& str) { return str.rfind(strName, 0) == 0; });
        vSettings.push_back(strSetting);
    }

    std::vector<char*> env;
    for (char** p = environ; *p; ++p)
        if (!IsChosenHere(*p, vSettings))
            env.push_back(*p);
    // The pointers lead into the strings of vSettings, so it must not grow or change from here
    // until the spawn.
    for (std::string& str : vSettings)
        env.push_back(str.data());
    env.push_back(nullptr);

    const std::string strLog = pGame->strLogFile.empty() ? pGame->strWorkDir + "/stderr.txt" : pGame->strLogFile;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Opened before the change of folder below, so a relative log path counts from the parent's
    // working folder. Each start empties the log.
    posix_spawn_file_actions_addopen(&actions, 2, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions,
                                         (pGame->strStartIn.empty() ? pGame->strWorkDir : pGame->strStartIn).c_str());
    // The command goes first and becomes the spawned program: {"prlimit", "--nproc=1"} gives
    // prlimit, --nproc=1, the program's path, x.
    std::vector<std::string> vArguments = pGame->vCommand;
    if (pGame->vProgram.empty())
    {
        vArguments.push_back(BuildProgramPath());
        if (!pGame->bInstanceCheck)
            vArguments.push_back("x");
    }
    else
        vArguments.insert(vArguments.end(), pGame->vProgram.begin(), pGame->vProgram.end());
    std::vector<char*> argv;
    for (std::string& str : vArguments)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    const int r = posix_spawnp(&pGame->pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The id is unspecified after a failed spawn; -1 makes WaitGame return false at once.
    if (r != 0)
        pGame->pid = -1;
    return r == 0;
}

bool WaitGame(SGameProcess* pGame, int iTimeoutMs, int* piStatus, struct rusage* pUsage)
{
    if (pGame->pid <= 0)
        return false;
    const int64_t iEnd = NowMs() + iTimeoutMs;
    int iStatus = 0;
    struct rusage usage = {};
    for (;;)
    {
        // WNOHANG gives 0 while the child runs, so the loop looks again every 5 ms. wait4 reports
        // the usage of this child alone, where getrusage would add up all reaped children.
        const pid_t r = wait4(pGame->pid, &iStatus, WNOHANG, &usage);
        if (r == pGame->pid)
            break;
        if (r < 0 && errno != EINTR)
            return false;
        // Checked after the look at the child, so one that has already ended counts as finished
        // even with a time-out of 0.
        if (NowMs() >= iEnd)
        {
            kill(pGame->pid, SIGKILL);
            // Reaps the killed child so that no zombie stays; the caller's status and usage are
            // left untouched.
            wait4(pGame->pid, &iStatus, 0, &usage);
            pGame->pid = -1;
            return false;
        }
        usleep(5000);
    }
    pGame->pid = -1;
    // This is the raw wait status, to be read with WIFEXITED and its kin.
    if (piStatus)
        *piStatus = iStatus;
    if (pUsage)
        *pUsage = usage;
    return true;
}

std::string ReadTextFile(const std::string& strPath)
{
    std::string strText;
    if (FILE* f = std::fopen(strPath.c_str(), "rb"))
    {
        char sz[65536];
        size_t n;
        while ((n = std::fread(sz, 1, sizeof(sz), f)) > 0)
            strText.append(sz, n);
        std::fclose(f);
    }
    return strText;
}

bool WriteTextFile(const std::string& strPath, const std::string& strText)
{
    FILE* f = std::fopen(strPath.c_str(), "wb");
    if (!f)
        return false;
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), f) == strText.size();
    // Buffered bytes may reach the file only on closing, so its result counts too. Closing stands
    // first so that it happens after a short write as well.
    return std::fclose(f) == 0 && bWritten;
}
