// The benchmarks' common entry: Google Benchmark's console report, with the repetitions kept for the ratios.
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace
{

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                m_bError = true;
            else if (run.run_type == Run::RT_Iteration)
                m_mapSeconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() /
                                                                   benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median seconds per iteration, 0 when the benchmark did not run.
    double Median(const std::string& strName) const
    {
        auto it = m_mapSeconds.find(strName);
        if (it == m_mapSeconds.end() || it->second.empty())
            return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }

    size_t Runs(const std::string& strName) const
    {
        auto it = m_mapSeconds.find(strName);
        return it == m_mapSeconds.end() ? 0 : it->second.size();
    }

    bool m_bError = false;

private:
    std::map<std::string, std::vector<double>> m_mapSeconds;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<SBenchRatio>& ratios)
{
    // The interleaving comes first so that a flag on the command line can still turn it off.
    std::vector<char*> args(argv, argv + argc);
    static char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), szInterleave);
    int iCount = (int)args.size();
    benchmark::Initialize(&iCount, args.data());
    if (benchmark::ReportUnrecognizedArguments(iCount, args.data()))
        return 2;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool bHeader = false;
    for (const SBenchRatio& ratio : ratios)
    {
        const double fValue = reporter.Median(ratio.pszBenchmark);
        const double fFloor = reporter.Median(ratio.pszFloor);
        if (fValue <= 0.0 || fFloor <= 0.0)
            continue;
        if (!bHeader)
            std::printf("\nRatios of medians per iteration (wall time):\n");
        bHeader = true;
        std::printf("  %-40s %9.3f ms / %9.3f ms = %6.2f x  (%s over %s, %zu runs)\n", ratio.pszLabel, fValue * 1e3,
                    fFloor * 1e3, fValue / fFloor, ratio.pszBenchmark, ratio.pszFloor,
                    std::min(reporter.Runs(ratio.pszBenchmark), reporter.Runs(ratio.pszFloor)));
    }
    std::fflush(stdout);
    return reporter.m_bError ? 1 : 0;
}
