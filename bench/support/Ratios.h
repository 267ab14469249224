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

// Runs the benchmarks chosen on the command line (every repetition of every benchmark in a random order, so a
// change in the machine's load spreads over all of them), then prints each ratio whose two benchmarks ran.
// Ratios are of wall time, with the CPU time of the whole process beside them.
// Returns the process's exit code: non-zero when a benchmark reported an error.
int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<SBenchRatio>& ratios);
