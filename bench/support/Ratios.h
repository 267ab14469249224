// The benchmarks' common entry: Google Benchmark's own run and report, then ratios of medians measured in that run.
#pragma once

#include <vector>

// One printed ratio: the median per-iteration wall time of a benchmark over that of its floor, both named as
// Google Benchmark names them ("Function/Case").
struct SBenchRatio
{
    const char* pszLabel;
    const char* pszBenchmark;
    const char* pszFloor;
};

// The user counter (seconds per iteration, kAvgIterations) through which a benchmark whose work runs in a child
// process reports that process's CPU time; the ratios use it in place of this process's.
constexpr char BENCH_CHILD_CPU_COUNTER[] = "ChildCPU";

// Benchmarks measured in several passes: each pass registers its benchmarks (benchmark::RegisterBenchmark), for
// example once a program it starts is ready for them, and runs them; the ratios come at the end, over every pass.
class CBenchPasses
{
public:
    CBenchPasses();
    ~CBenchPasses();
    CBenchPasses(const CBenchPasses&) = delete;
    CBenchPasses& operator=(const CBenchPasses&) = delete;

    // Google Benchmark's command line; 0, or the exit code of a bad command line.
    int Initialize(int argc, char** argv);
    // Runs the benchmarks registered since the last pass that the command line chooses, then forgets them.
    void RunPass();
    // Prints each ratio whose two benchmarks ran in some pass; the exit code (non-zero after an error).
    int Finish(const std::vector<SBenchRatio>& ratios);

private:
    struct SState;
    SState* m_pState;
};

// Runs the benchmarks chosen on the command line (every repetition of every benchmark in a random order, so a
// change in the machine's load spreads over all of them), then prints each ratio whose two benchmarks ran.
// Ratios are of wall time, with the CPU time of the whole process beside them.
// Returns the process's exit code: non-zero when a benchmark reported an error.
int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<SBenchRatio>& ratios);
