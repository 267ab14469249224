// Peak memory of a whole play-through: the program on the demo data, played from the logos through every level to
// the outro by the play-through event script under the virtual clock, in a child process whose peak resident size
// the kernel reports at its end, on each renderer; against a floor of the same run: the peak resident size of a
// bare SDL2 + OpenGL window (bench_first_frame_floor with no picture) plus the largest total of texture bytes the
// renderer held in that play-through, as its device keeps them (the OpenGL renderer's mip chains; the Direct3D 8
// layer's one CPU copy of each managed texture beside its GL texture), read from the program's resource log.
// Arguments other than a script path ("--script=FILE") are the other benchmarks' and are ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "support/GameProcess.h"
#include "support/PrivateDisplay.h"

extern char** environ;

namespace
{
constexpr int PLAY_TIMEOUT_MS = 60 * 60 * 1000;

double Megabytes(double fBytes)
{
    return fBytes / (1024.0 * 1024.0);
}

// The peak resident bytes of the bare window on that display (0 when it did not run).
double BareWindowPeak(const std::string& strDisplay, const std::string& strFolder)
{
    const std::string strList = strFolder + "/no-pictures.txt", strMarker = strFolder + "/bare-window.marker";
    if (std::system(("mkdir -p '" + strFolder + "'").c_str()) != 0 || !WriteTextFile(strList, ""))
        return 0.0;
    std::string strProgram = BENCH_FIRST_FRAME_FLOOR, strData = BuildDataFolder();
    char* argv[] = {strProgram.data(), const_cast<char*>(strMarker.c_str()), strData.data(),
                    const_cast<char*>(strList.c_str()), nullptr};
    std::vector<std::string> vEnv = {"DISPLAY=" + strDisplay};
    for (char** p = environ; *p; ++p)
        if (std::strncmp(*p, "DISPLAY=", 8) != 0)
            vEnv.push_back(*p);
    std::vector<char*> env;
    for (std::string& str : vEnv)
        env.push_back(str.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return 0.0;
    int iStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &iStatus, 0, &usage) != pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        return 0.0;
    return double(usage.ru_maxrss) * 1024.0;
}

// The "texture-bytes-peak N" line of a resource log (-1 when there is none).
double TextureBytesPeak(const std::string& strLog)
{
    std::istringstream log(ReadTextFile(strLog));
    std::string strLine;
    double fPeak = -1.0;
    while (std::getline(log, strLine))
        if (strLine.rfind("texture-bytes-peak ", 0) == 0)
            fPeak = std::atof(strLine.c_str() + 19);
    return fPeak;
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

    std::printf("Peak resident memory of a whole play-through (virtual clock, %s):\n", strScript.c_str());
    // Both renderers play at once, each on an X server of its own (a program whose window loses the input focus
    // pauses); each program's peak is its own.
    const char* const kRenderers[] = {"gl", "d3d8"};
    SGameProcess games[2];
    CPrivateDisplay displays[2];
    bool bStarted[2] = {};
    double fBareWindow = 0.0;
    for (int i = 0; i < 2; ++i)
    {
        if (!displays[i].Start(1280, 1024))
            continue;
        if (i == 0)
            fBareWindow =
                BareWindowPeak(displays[i].Name(), std::string(BRANNOC_BINARY_DIR) + "/bench-runs/peak-floor");
        games[i].vEnv.push_back("DISPLAY=" + displays[i].Name());
        games[i].strWorkDir = std::string(BRANNOC_BINARY_DIR) + "/bench-runs/peak-" + kRenderers[i];
        games[i].vEnv.push_back("BRANNOC_RESOURCE_LOG=" + games[i].strWorkDir + "/resources.txt");
        games[i].strRenderer = kRenderers[i];
        games[i].strScript = strScript;
        games[i].bLogAll = false;
        bStarted[i] = PrepareGameFolder(games[i].strWorkDir, BuildDataFolder()) && StartGame(&games[i]);
    }
    if (fBareWindow <= 0.0)
    {
        std::fprintf(stderr, "the bare window did not run\n");
        return 1;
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
        const double fTextures = TextureBytesPeak(games[i].strWorkDir + "/resources.txt");
        if (fTextures < 0.0)
        {
            std::fprintf(stderr, "the %s play-through left no texture count\n", kRenderers[i]);
            iStatus = 1;
            continue;
        }
        const double fFloor = fBareWindow + fTextures;
        std::printf("  %-44s %7.1f MB / %7.1f MB = %5.2f x  (bare window %.1f MB + textures held %.1f MB)\n",
                    (std::string("peak memory, ") + kRenderers[i] + " / bare window + its textures").c_str(),
                    Megabytes(fPeak), Megabytes(fFloor), fPeak / fFloor, Megabytes(fBareWindow), Megabytes(fTextures));
    }
    return iStatus;
}
