// The benchmarks' common entry: Google Benchmark's console report, with every run kept, in order, for the ratios.
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

// Runs registered benchmarks, keeps the times of every run and prints how each benchmark compares
// with its floor. The reporter collects runs in the order they finish while still passing them to
// the console report. Passes share that one reporter, so Finish can pair runs across all of them
// by walking its list. The calls go Initialize, then registration and RunPass as often as needed,
// then Finish once.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // {1, 2, 3, 4} gives 2.5, {1, 2, 3} gives 2.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Seconds per iteration of one run.
struct SRun
{
    std::string strName;
    double fWall;
    double fCpu;
};

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal: the report is often kept in a file.
    CRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // A failed run has no usable times, so it is left out of the pairs and only makes the
            // exit code non-zero.
            if (run.error_occurred)
                m_bError = true;
            else if (run.run_type == Run::RT_Iteration)
            {
                // The adjusted times come in the run's own unit; the multiplier is units per
                // second, so 2.5 ms / 1000 is stored as 0.0025.
                const double fUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                // A benchmark whose work runs in a child process gives that process's CPU time per iteration.
                auto itChild = run.counters.find(BENCH_CHILD_CPU_COUNTER);
                m_vRuns.push_back(
                    {run.run_name.function_name, run.GetAdjustedRealTime() / fUnit,
                     itChild != run.counters.end() ? double(itChild->second) : run.GetAdjustedCPUTime() / fUnit});
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::vector<SRun> m_vRuns; // every run of every pass, in the order they ran
    bool m_bError = false;
};

} // namespace

struct CBenchPasses::SState
{
    // One reporter for all passes: a new one for each pass would lose the earlier runs that Finish
    // pairs.
    CRatioReporter reporter;
};

CBenchPasses::CBenchPasses() : m_pState(new SState) {}

CBenchPasses::~CBenchPasses()
{
    delete m_pState;
}

int CBenchPasses::Initialize(int argc, char** argv)
{
    // Takes the options it knows out of argv, so whatever remains is unrecognised and ends in exit
    // code 2.
    benchmark::Initialize(&argc, argv);
    return benchmark::ReportUnrecognizedArguments(argc, argv) ? 2 : 0;
}

// Three rounds of {program, floor} register six runs, P F P F P F, which Finish turns into three
// pairs. The explicit single repetition keeps a repetition count on the command line from grouping
// the runs of one side together.
void CBenchPasses::RegisterRounds(int iRounds, const std::vector<FBenchRun>& runs)
{
    for (int i = 0; i < iRounds; ++i)
        for (const FBenchRun& run : runs)
            run()->Repetitions(1);
}

void CBenchPasses::RunPass()
{
    benchmark::RunSpecifiedBenchmarks(&m_pState->reporter);
    // Without this the next pass would run the earlier registrations again.
    benchmark::ClearRegisteredBenchmarks();
}

// Walks the kept runs once for each ratio and holds the latest benchmark run until a floor run
// follows. In the order B1 B2 F1 F2 the only pair is B2 with F1: B2 replaces B1, and F2 finds
// nothing pending. A ratio without pairs prints nothing.
int CBenchPasses::Finish(const std::vector<SBenchRatio>& ratios)
{
    benchmark::Shutdown();
    const CRatioReporter& reporter = m_pState->reporter;
    bool bHeader = false;
    for (const SBenchRatio& ratio : ratios)
    {
        // Each run of the benchmark with the floor's next run.
        std::vector<double> vWall, vFloorWall, vRatio, vCpuRatio;
        const SRun* pPending = nullptr;
        for (const SRun& run : reporter.m_vRuns)
        {
            if (run.strName == ratio.pszBenchmark)
                pPending = &run;
            else if (run.strName == ratio.pszFloor && pPending)
            {
                vWall.push_back(pPending->fWall);
                vFloorWall.push_back(run.fWall);
                vRatio.push_back(pPending->fWall / run.fWall);
                // A floor run without measured CPU time is left out of the CPU ratio; if that
                // holds for all of them, Median returns 0 for the empty list.
                if (run.fCpu > 0.0)
                    vCpuRatio.push_back(pPending->fCpu / run.fCpu);
                pPending = nullptr;
            }
        }
        if (vRatio.empty())
            continue;
        if (!bHeader)
            std::printf(
                "\nRatios of paired runs, each run of a benchmark with the next run of its floor (wall time per "
                "iteration; CPU time of the process that did the work):\n");
        bHeader = true;
        const auto [itMin, itMax] = std::minmax_element(vRatio.begin(), vRatio.end());
        // The ratio shown is the median of the pairs' ratios, not the quotient of the two medians
        // beside it. Pairs 2/1, 9/3 and 4/4 give ratios 2, 3 and 1, so 2.00 x, while the medians 4
        // and 3 would give 1.33.
        std::printf("  %-44s %8.3f ms / %8.3f ms: %5.2f x (runs %.2f to %.2f; CPU %5.2f x; %s / %s, %zu pairs)\n",
                    ratio.pszLabel, Median(vWall) * 1e3, Median(vFloorWall) * 1e3, Median(vRatio), *itMin, *itMax,
                    Median(vCpuRatio), ratio.pszBenchmark, ratio.pszFloor, vRatio.size());
    }
    std::fflush(stdout);
    return reporter.m_bError ? 1 : 0;
}

int RunBenchmarksWithRatios(int argc, char** argv, int iRounds, const std::vector<FBenchRun>& runs,
                            const std::vector<SBenchRatio>& ratios)
{
    CBenchPasses passes;
    // A bad command line ends here, before anything is registered or run.
    if (const int iError = passes.Initialize(argc, argv))
        return iError;
    CBenchPasses::RegisterRounds(iRounds, runs);
    passes.RunPass();
    return passes.Finish(ratios);
}
