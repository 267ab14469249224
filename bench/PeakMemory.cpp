// Peak memory of a whole play-through: the program on the demo data, played from the logos through every level to
// the outro by the play-through event script under the virtual clock, in a child process whose peak resident size
// the kernel reports at its end; against the decoded size of the largest level (its pictures as RGBA and its
// models' arrays), read from the same pack.
// Arguments other than a script path ("--script=FILE") are the other benchmarks' and are ignored.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "support/GameProcess.h"
#include "support/LevelFiles.h"
#include "support/PrivateDisplay.h"

namespace
{
constexpr int PLAY_TIMEOUT_MS = 60 * 60 * 1000;

double Megabytes(double fBytes)
{
    return fBytes / (1024.0 * 1024.0);
}
} // namespace

int main(int argc, char** argv)
{
    std::string strScript = BENCH_PLAY_SCRIPT;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--script=", 9) == 0)
            strScript = argv[i] + 9;
    struct stat info;
    if (stat(strScript.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "no play-through script %s (the content step writes it)\n", strScript.c_str());
        return 1;
    }

    CPackIndex pack;
    std::vector<SLevelFiles> levels;
    std::string strError;
    if (!pack.Open(DemoPackPath()) || !ReadLevelFiles(pack, &levels, &strError))
    {
        std::fprintf(stderr, "the demo pack cannot be read: %s\n", strError.c_str());
        return 1;
    }
    const SLevelFiles* pLargest = LargestLevel(levels);
    if (!pLargest)
    {
        std::fprintf(stderr, "the demo pack has no level\n");
        return 1;
    }
    const double fFloor = double(pLargest->qwPictureBytes + pLargest->qwModelBytes);

    std::printf("Peak resident memory of a whole play-through (virtual clock, %s):\n", strScript.c_str());
    // Both renderers play at once, each on an X server of its own (a program whose window loses the input focus
    // pauses); each program's peak is its own.
    const char* const kRenderers[] = {"gl", "d3d8"};
    SGameProcess games[2];
    CPrivateDisplay displays[2];
    bool bStarted[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        if (!displays[i].Start(1280, 1024))
            continue;
        games[i].vEnv.push_back("DISPLAY=" + displays[i].Name());
        games[i].strWorkDir = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/peak-" + kRenderers[i];
        games[i].strRenderer = kRenderers[i];
        games[i].strScript = strScript;
        games[i].bLogAll = false;
        bStarted[i] = PrepareGameFolder(games[i].strWorkDir, BuildDataFolder()) && StartGame(&games[i]);
    }
    int iStatus = 0;
    for (int i = 0; i < 2; ++i)
    {
        struct rusage usage = {};
        int iGameStatus = 0;
        if (!bStarted[i] || !WaitGame(&games[i], PLAY_TIMEOUT_MS, &iGameStatus, &usage) || !WIFEXITED(iGameStatus) ||
            WEXITSTATUS(iGameStatus) != 0)
        {
            std::fprintf(stderr, "the %s play-through did not end well (see %s/stderr.txt)\n", kRenderers[i],
                         games[i].strWorkDir.c_str());
            iStatus = 1;
            continue;
        }
        const double fPeak = double(usage.ru_maxrss) * 1024.0;
        std::printf("  %-40s %8.1f MB / %8.1f MB = %5.2f x  (level %d: %.1f MB of pictures, %.1f MB of models)\n",
                    (std::string("peak memory, ") + kRenderers[i] + " / largest level decoded").c_str(),
                    Megabytes(fPeak), Megabytes(fFloor), fPeak / fFloor, pLargest->iLevel,
                    Megabytes(double(pLargest->qwPictureBytes)), Megabytes(double(pLargest->qwModelBytes)));
    }
    return iStatus;
}
