// The benchmarks' common entry: Google Benchmark's console report, with the repetitions kept for the ratios.
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Seconds per iteration of each repetition of one benchmark.
struct STimes
{
    std::vector<double> vWall;
    std::vector<double> vCpu;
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
            if (run.error_occurred)
                m_bError = true;
            else if (run.run_type == Run::RT_Iteration)
            {
                const double fUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                STimes& times = m_mapTimes[run.run_name.function_name];
                times.vWall.push_back(run.GetAdjustedRealTime() / fUnit);
                // A benchmark whose work runs in a child process gives that process's CPU time per iteration.
                auto itChild = run.counters.find(BENCH_CHILD_CPU_COUNTER);
                times.vCpu.push_back(itChild != run.counters.end() ? double(itChild->second)
                                                                   : run.GetAdjustedCPUTime() / fUnit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const STimes* Find(const std::string& strName) const
    {
        auto it = m_mapTimes.find(strName);
        return it == m_mapTimes.end() || it->second.vWall.empty() ? nullptr : &it->second;
    }

    bool m_bError = false;

private:
    std::map<std::string, STimes> m_mapTimes;
};

} // namespace

struct CBenchPasses::SState
{
    CRatioReporter reporter;
};

CBenchPasses::CBenchPasses() : m_pState(new SState) {}

CBenchPasses::~CBenchPasses()
{
    delete m_pState;
}

int CBenchPasses::Initialize(int argc, char** argv)
{
    // The interleaving comes first so that a flag on the command line can still turn it off.
    std::vector<char*> args(argv, argv + argc);
    static char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), szInterleave);
    int iCount = (int)args.size();
    benchmark::Initialize(&iCount, args.data());
    return benchmark::ReportUnrecognizedArguments(iCount, args.data()) ? 2 : 0;
}

void CBenchPasses::RunPass()
{
    benchmark::RunSpecifiedBenchmarks(&m_pState->reporter);
    benchmark::ClearRegisteredBenchmarks();
}

int CBenchPasses::Finish(const std::vector<SBenchRatio>& ratios)
{
    benchmark::Shutdown();
    const CRatioReporter& reporter = m_pState->reporter;
    bool bHeader = false;
    for (const SBenchRatio& ratio : ratios)
    {
        const STimes* pValue = reporter.Find(ratio.pszBenchmark);
        const STimes* pFloor = reporter.Find(ratio.pszFloor);
        if (!pValue || !pFloor)
            continue;
        if (!bHeader)
            std::printf("\nRatios of medians per iteration (wall time; CPU time of the process that did the work):\n");
        bHeader = true;
        const double fWall = Median(pValue->vWall), fFloorWall = Median(pFloor->vWall);
        const double fCpu = Median(pValue->vCpu), fFloorCpu = Median(pFloor->vCpu);
        std::printf("  %-40s %8.3f ms / %8.3f ms = %5.2f x  (CPU %5.2f x; %s over %s, %zu and %zu runs)\n",
                    ratio.pszLabel, fWall * 1e3, fFloorWall * 1e3, fWall / fFloorWall,
                    fFloorCpu > 0.0 ? fCpu / fFloorCpu : 0.0, ratio.pszBenchmark, ratio.pszFloor, pValue->vWall.size(),
                    pFloor->vWall.size());
    }
    std::fflush(stdout);
    return reporter.m_bError ? 1 : 0;
}

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<SBenchRatio>& ratios)
{
    CBenchPasses passes;
    if (const int iError = passes.Initialize(argc, argv))
        return iError;
    passes.RunPass();
    return passes.Finish(ratios);
}
