// Start-up to the first presented frame: the program on the demo data, on each renderer, from its start to the
// first frame of its first intro picture, against a bare SDL2 + OpenGL program (bench_first_frame_floor) that opens
// a 1,024 x 768 window, reads, decodes and uploads the pictures the program decodes before that frame, and
// presents one frame. The list of those pictures comes from the program itself, from a first start with its
// resource log on (BRANNOC_RESOURCE_LOG), before the timed starts. Each start is a new process, and each run of a
// program's starts is followed by a run of the floor's. The program's first
// frame is seen through the event script's snap, written to a named pipe (its first bytes arrive once the frame is
// drawn and read back, just before it is shown); the floor writes one byte to the same kind of pipe once its frame is
// shown. Both are then ended.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/GameProcess.h"
#include "support/Ratios.h"

extern char** environ;

namespace
{
constexpr int STARTS = 2; // starts of one run
constexpr int RUNS = 9;
constexpr int FIRST_FRAME_TIMEOUT_MS = 60000;

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double CpuSeconds(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A named pipe in the run folder, kept open for reading and writing so that its reader never sees an end.
struct SMarkerPipe
{
    std::string strPath;
    int fd = -1;

    bool Open(const std::string& strFolder)
    {
        strPath = strFolder + "/first-frame.pipe";
        unlink(strPath.c_str());
        if (mkfifo(strPath.c_str(), 0600) != 0)
            return false;
        fd = open(strPath.c_str(), O_RDWR | O_NONBLOCK);
        return fd >= 0;
    }
    ~SMarkerPipe()
    {
        if (fd >= 0)
            close(fd);
        if (!strPath.empty())
            unlink(strPath.c_str());
    }
    void Drain()
    {
        char buffer[65536];
        while (read(fd, buffer, sizeof(buffer)) > 0)
        {
        }
    }
    // Waits for the first bytes from the child; false when it ended (or the time ran out) first.
    bool WaitForBytes(pid_t pid)
    {
        const double fEnd = Now() + FIRST_FRAME_TIMEOUT_MS / 1000.0;
        while (Now() < fEnd)
        {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN))
                return true;
            int iStatus;
            if (waitpid(pid, &iStatus, WNOHANG) == pid)
                return false;
        }
        return false;
    }
};

// Ends the child at once and gives its CPU time.
double EndChild(pid_t pid)
{
    kill(pid, SIGKILL);
    int iStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &iStatus, 0, &usage) != pid)
        return 0.0;
    return CpuSeconds(usage);
}

// One start per iteration, timed by hand from the start to the pipe's first bytes.
template <typename TStart> void TimeStarts(benchmark::State& state, SMarkerPipe& pipe, TStart start)
{
    double fCpu = 0.0;
    for (auto _ : state)
    {
        const double fStart = Now();
        const pid_t pid = start();
        if (pid <= 0)
        {
            state.SkipWithError("cannot start the program");
            return;
        }
        const bool bSeen = pipe.WaitForBytes(pid);
        const double fSeen = Now();
        fCpu += EndChild(pid);
        pipe.Drain();
        if (!bSeen)
        {
            state.SkipWithError("no first frame (does the demo data folder load?)");
            return;
        }
        state.SetIterationTime(fSeen - fStart);
    }
    state.counters[BENCH_CHILD_CPU_COUNTER] = benchmark::Counter(fCpu, benchmark::Counter::kAvgIterations);
}

std::string g_strPictureList; // the floor's list of pictures, written by ListPictures

// The program's start with its resource log on, to its first frame: the pictures decoded before it, one
// "SOURCE NAME" line each, into the floor's list. False when the program shows no first frame.
bool ListPictures()
{
    SGameProcess game;
    game.strWorkDir = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/startup-pictures";
    game.bVirtualClock = false;
    game.bLogAll = false;
    game.strScript = game.strWorkDir + "/first-frame.script";
    const std::string strLog = game.strWorkDir + "/resources.txt";
    game.vEnv.push_back("BRANNOC_RESOURCE_LOG=" + strLog);
    SMarkerPipe pipe;
    if (!PrepareGameFolder(game.strWorkDir, BuildDataFolder()) || !pipe.Open(game.strWorkDir) ||
        !WriteTextFile(game.strScript, "0 snap " + pipe.strPath + "\n") || !StartGame(&game))
        return false;
    const bool bSeen = pipe.WaitForBytes(game.pid);
    EndChild(game.pid);
    std::istringstream log(ReadTextFile(strLog));
    std::string strLine, strList;
    int iPictures = 0;
    while (std::getline(log, strLine))
    {
        // "picture FRAME SOURCE NAME": those of frame 0 come before the first frame.
        if (strLine.rfind("picture 0 ", 0) == 0)
        {
            strList += strLine.substr(10) + "\n";
            ++iPictures;
        }
    }
    g_strPictureList = game.strWorkDir + "/pictures.txt";
    std::printf("pictures decoded before the first frame: %d (%s)\n", iPictures, g_strPictureList.c_str());
    return bSeen && iPictures > 0 && WriteTextFile(g_strPictureList, strList);
}

void GameStart(benchmark::State& state, const char* pszRenderer)
{
    SGameProcess game;
    game.strWorkDir = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/startup-" + pszRenderer;
    game.strRenderer = pszRenderer;
    game.bVirtualClock = false;
    game.bLogAll = false;
    game.strScript = game.strWorkDir + "/first-frame.script";
    SMarkerPipe pipe;
    if (!PrepareGameFolder(game.strWorkDir, BuildDataFolder()) || !pipe.Open(game.strWorkDir) ||
        !WriteTextFile(game.strScript, "0 snap " + pipe.strPath + "\n"))
    {
        state.SkipWithError("cannot prepare the run folder");
        return;
    }
    TimeStarts(state, pipe,
               [&]()
               {
                   game.pid = -1;
                   return StartGame(&game) ? game.pid : pid_t(-1);
               });
}

void BareStart(benchmark::State& state)
{
    const std::string strFolder = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/startup-floor";
    SMarkerPipe pipe;
    if (std::system(("mkdir -p '" + strFolder + "'").c_str()) != 0 || !pipe.Open(strFolder))
    {
        state.SkipWithError("cannot prepare the run folder");
        return;
    }
    TimeStarts(state, pipe,
               [&]()
               {
                   std::string strProgram = BENCH_FIRST_FRAME_FLOOR;
                   std::string strData = BuildDataFolder();
                   char* argv[] = {strProgram.data(), const_cast<char*>(pipe.strPath.c_str()), strData.data(),
                                   g_strPictureList.data(), nullptr};
                   pid_t pid = -1;
                   return posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : pid_t(-1);
               });
}

benchmark::internal::Benchmark* Starts(benchmark::internal::Benchmark* b)
{
    return b->Iterations(STARTS)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    if (!ListPictures())
    {
        std::fprintf(stderr, "the program's first start showed no first frame or decoded no picture\n");
        return 1;
    }
    // Each program's start is followed by a start of the floor.
    return RunBenchmarksWithRatios(
        argc, argv, RUNS,
        {[] { return Starts(benchmark::RegisterBenchmark("GameStart/d3d8", GameStart, "d3d8")); },
         [] { return Starts(benchmark::RegisterBenchmark("BareStart", BareStart)); },
         [] { return Starts(benchmark::RegisterBenchmark("GameStart/gl", GameStart, "gl")); },
         [] { return Starts(benchmark::RegisterBenchmark("BareStart", BareStart)); }},
        {{"start-up to the first frame, Direct3D 8 / bare window with its pictures", "GameStart/d3d8", "BareStart"},
         {"start-up to the first frame, OpenGL / bare window with its pictures", "GameStart/gl", "BareStart"}});
}
