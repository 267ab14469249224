// The benchmarks' common entry: Google Benchmark's own run and report, the program and its floor run by run in
// turn, then the ratios of those runs.
#pragma once

#include <functional>
#include <vector>

namespace benchmark
{
namespace internal
{
class Benchmark;
}
} // namespace benchmark

// One printed ratio: a benchmark's per-iteration wall time over that of its floor, both named as Google Benchmark
// names them ("Function/Case"). Each run of the benchmark is paired with the floor's next run after it.
struct SBenchRatio
{
    const char* pszLabel;
    const char* pszBenchmark;
    const char* pszFloor;
};

// The user counter (seconds per iteration, kAvgIterations) through which a benchmark whose work runs in a child
// process reports that process's CPU time; the ratios use it in place of this process's.
constexpr char BENCH_CHILD_CPU_COUNTER[] = "ChildCPU";

// Registers one run of a benchmark (benchmark::RegisterBenchmark) and returns it, for Iterations, units and the like.
typedef std::function<benchmark::internal::Benchmark*()> FBenchRun;

// Benchmarks measured in several passes: each pass registers its runs, for example once a program it starts is
// ready for them, and runs them in the order registered; the ratios come at the end, over every pass.
class CBenchPasses
{
public:
    CBenchPasses();
    ~CBenchPasses();
    CBenchPasses(const CBenchPasses&) = delete;
    CBenchPasses& operator=(const CBenchPasses&) = delete;

    // Google Benchmark's command line; 0, or the exit code of a bad command line.
    int Initialize(int argc, char** argv);
    // Registers iRounds rounds of the given runs, each round every run once in the order given (the program, its
    // floor, the program, its floor...), so that a change in the machine's load falls on both sides of a ratio.
    static void RegisterRounds(int iRounds, const std::vector<FBenchRun>& runs);
    // Runs the runs registered since the last pass that the command line chooses, then forgets them.
    void RunPass();
    // Prints each ratio whose two benchmarks ran in some pass: the median of the paired runs' ratios, with their
    // spread, and each side's median; the exit code (non-zero after an error).
    int Finish(const std::vector<SBenchRatio>& ratios);

private:
    struct SState;
    SState* m_pState;
};

// One pass of iRounds rounds of the given runs, then the ratios; the process's exit code.
int RunBenchmarksWithRatios(int argc, char** argv, int iRounds, const std::vector<FBenchRun>& runs,
                            const std::vector<SBenchRatio>& ratios);
