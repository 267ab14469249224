// The program itself in a child process, for the end-to-end tests and the benchmarks: a working folder of its own
// with the data folder linked in and an empty user data folder, the test seams chosen by environment variables,
// and its standard error (the log) kept in a file. No GoogleTest here: the benchmarks compile it too.
#pragma once

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct SGameProcess
{
    std::string strWorkDir;            // the working folder: holds "Data_full_Win32" and "user" (APPDATA)
    std::string strRenderer = "d3d8";  // BRANNOC_RENDERER
    std::string strScript;             // BRANNOC_EVENT_SCRIPT, empty for none
    bool bVirtualClock = true;         // BRANNOC_VIRTUAL_CLOCK=1
    bool bLogAll = true;               // BRANNOC_LOG_ALL=1
    std::vector<std::string> vEnv;     // further NAME=VALUE settings (each in place of one chosen above)
    std::string strLogFile;            // standard error; empty: WORKDIR/stderr.txt
    std::vector<std::string> vCommand; // a command the program runs under (setpriv, prlimit), empty for none
    std::vector<std::string> vProgram; // the program and its arguments; empty: the build's program with "x"
    std::string strStartIn;            // the working folder it starts in; empty: WORKDIR
    bool bInstanceCheck = false;       // the build's program started without "x": the single-instance check runs
    pid_t pid = -1;
};

// The data folder this build made ("build/Data_full_Win32").
std::string BuildDataFolder();
// The program this build made.
std::string BuildProgramPath();

// Empties (or makes) the folder, links "Data_full_Win32" in it to the data folder and makes its empty "user"
// folder. False when a step fails.
bool PrepareGameFolder(const std::string& strDir, const std::string& strDataFolder);

// Starts the program in the process's working folder, with the argument "x" (no single-instance check) unless
// bInstanceCheck, the user data folder WORKDIR/user, the user state folder WORKDIR/state (XDG_STATE_HOME), the shell
// log WORKDIR/shell.log, OpenAL's null device and the non-interactive mode. Standard output goes to /dev/null,
// standard error to the log file.
bool StartGame(SGameProcess* pGame);
// Waits for the program's end for at most iTimeoutMs (killing it when the time runs out: false). The wait status
// and the child's resource use (peak memory, CPU time) are given back when asked for.
bool WaitGame(SGameProcess* pGame, int iTimeoutMs, int* piStatus, struct rusage* pUsage);

// The whole of a text file ("" when it cannot be read).
std::string ReadTextFile(const std::string& strPath);
bool WriteTextFile(const std::string& strPath, const std::string& strText);
