// Peak memory of a whole play-through: the program on the demo data, played from the logos through every level to
// the outro by the play-through event script under the virtual clock, in a child process whose peak resident size
// the kernel reports at its end, on each renderer; against a floor run right after it that holds what the program
// held at its peak, of the same kinds, once each (bench_peak_memory_floor: a bare window with the same textures in
// the same GL formats and levels, the same sound buffers in OpenAL, and the GL driver's code as drawing maps it).
// What the program held then comes from its resource log (BRANNOC_RESOURCE_LOG); the resident bytes of its GL
// driver's libraries and of its other files from its smaps file, read while it runs. Rounds of a program's run and
// its floor's give the median ratio and its spread, and the parts of the program's peak and of the floor's are
// printed. Arguments other than a script path ("--script=FILE") are the other benchmarks' and are ignored.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/GameProcess.h"
#include "support/PrivateDisplay.h"
#include "support/ResidentMemory.h"

extern char** environ;

namespace
{
constexpr int ROUNDS = 3;
constexpr int PLAY_TIMEOUT_S = 60 * 60;
const char* const kRenderers[] = {"gl", "d3d8"};
const char* const kRendererNames[] = {"OpenGL", "Direct3D 8"};

double Megabytes(double fBytes)
{
    return fBytes / (1024.0 * 1024.0);
}

// The "NAME N" lines of a file (the program's resource log, the floor's report), the last of each name.
std::map<std::string, double> ReadFigures(const std::string& strPath)
{
    std::map<std::string, double> figures;
    std::istringstream text(ReadTextFile(strPath));
    std::string strLine;
    while (std::getline(text, strLine))
    {
        const size_t nSpace = strLine.find(' ');
        if (nSpace != std::string::npos && strLine.find(' ', nSpace + 1) == std::string::npos)
            figures[strLine.substr(0, nSpace)] = std::atof(strLine.c_str() + nSpace + 1);
    }
    return figures;
}

// One play-through of a program, watched while it runs.
struct SPlay
{
    SGameProcess game;
    bool bRunning = false;
    bool bOk = false;
    double fPeak = 0.0; // the kernel's peak resident size
    SMappedCode code;   // its mapped files' resident bytes, last read
};

// Starts the floor on the program's resource log and waits for it; its peak resident bytes, 0 when it failed.
double RunFloor(const std::string& strDisplay, const std::string& strLog, const std::string& strReport)
{
    std::string strProgram = BENCH_PEAK_MEMORY_FLOOR, strLogArg = strLog, strReportArg = strReport;
    char* argv[] = {strProgram.data(), strLogArg.data(), strReportArg.data(), nullptr};
    std::vector<std::string> vEnv = {"DISPLAY=" + strDisplay, "ALSOFT_DRIVERS=null"};
    for (char** p = environ; *p; ++p)
        if (std::strncmp(*p, "DISPLAY=", 8) != 0 && std::strncmp(*p, "ALSOFT_DRIVERS=", 15) != 0)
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// What one round measured of a renderer.
struct SRound
{
    double fPeak, fFloor;
    std::map<std::string, double> program, floor; // the resource log's figures, the floor's report
    SMappedCode code;
};

void PrintParts(const char* pszRenderer, const SRound& round)
{
    auto MB = [](double f) { return Megabytes(f); };
    const auto& p = round.program;
    const auto& f = round.floor;
    const double fTextures = f.at("textures") - f.at("window");
    const double fSampled = p.at("peak-rss");
    const double fRest = fSampled - fTextures - p.at("peak-cpu-copies") - p.at("peak-sound") -
                         double(round.code.iGLDriver) - double(round.code.iOther);
    std::printf("    %s at its peak (%.1f MB as read at its last change of what it held): textures as the driver "
                "holds them %.1f MB (as the floor's), their CPU copies %.1f MB, sound %.1f MB (in the layer and "
                "OpenAL), the GL driver's libraries %.1f MB, its other code %.1f MB, the heap and the rest %.1f MB\n",
                pszRenderer, MB(fSampled), MB(fTextures), MB(p.at("peak-cpu-copies")), MB(p.at("peak-sound")),
                MB(double(round.code.iGLDriver)), MB(double(round.code.iOther)), MB(fRest));
    std::printf("    its floor at %.1f MB: the bare window %.1f MB, the textures %.1f MB, the sound %.1f MB (the "
                "OpenAL device and the buffers), what drawing added %.1f MB (the GL driver's libraries %.1f MB in "
                "all)\n",
                MB(round.fFloor), MB(f.at("window")), MB(fTextures), MB(f.at("sound") - f.at("textures")),
                MB(f.at("drawn") - f.at("sound")), MB(f.at("gl-driver")));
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

    std::printf("Peak resident memory of a whole play-through (virtual clock, %s), %d rounds of each program's run "
                "followed by its floor's:\n",
                strScript.c_str(), ROUNDS);
    std::fflush(stdout);
    const std::string strRuns = std::string(BRANNOC_BINARY_DIR) + "/bench-runs";
    std::vector<SRound> rounds[2];
    int iStatus = 0;
    for (int iRound = 0; iRound < ROUNDS; ++iRound)
    {
        // Both renderers play at once, each on an X server of its own (a program whose window loses the input
        // focus pauses); each program's peak is its own.
        CPrivateDisplay displays[2];
        SPlay plays[2];
        for (int i = 0; i < 2; ++i)
        {
            if (!displays[i].Start(1280, 1024))
                continue;
            SGameProcess& game = plays[i].game;
            game.vEnv.push_back("DISPLAY=" + displays[i].Name());
            game.strWorkDir = strRuns + "/peak-" + kRenderers[i];
            game.vEnv.push_back("BRANNOC_RESOURCE_LOG=" + game.strWorkDir + "/resources.txt");
            game.strRenderer = kRenderers[i];
            game.strScript = strScript;
            game.bLogAll = false;
            plays[i].bRunning = PrepareGameFolder(game.strWorkDir, BuildDataFolder()) && StartGame(&game);
        }
        // The mapped files only grow: their last reading before the end is their peak.
        for (int iSeconds = 0; (plays[0].bRunning || plays[1].bRunning) && iSeconds < PLAY_TIMEOUT_S; ++iSeconds)
        {
            for (SPlay& play : plays)
            {
                if (!play.bRunning)
                    continue;
                const SMappedCode code = MappedCodeResidentBytes("/proc/" + std::to_string(play.game.pid) + "/smaps");
                int iGameStatus = 0;
                struct rusage usage = {};
                const pid_t pid = wait4(play.game.pid, &iGameStatus, WNOHANG, &usage);
                if (pid == 0)
                {
                    if (code.iGLDriver > 0)
                        play.code = code;
                    continue;
                }
                play.bRunning = false;
                play.bOk = pid == play.game.pid && WIFEXITED(iGameStatus) && WEXITSTATUS(iGameStatus) == 0;
                play.fPeak = double(usage.ru_maxrss) * 1024.0;
            }
            sleep(1);
        }
        for (int i = 0; i < 2; ++i)
        {
            SPlay& play = plays[i];
            if (play.bRunning)
                kill(play.game.pid, SIGKILL), waitpid(play.game.pid, nullptr, 0);
            const std::string strLog = play.game.strWorkDir + "/resources.txt";
            const std::string strReport = play.game.strWorkDir + "/floor.txt";
            SRound round{play.fPeak, 0.0, ReadFigures(strLog), {}, play.code};
            if (play.bOk && round.program.count("peak-rss"))
                round.fFloor = RunFloor(displays[0].Name(), strLog, strReport);
            round.floor = ReadFigures(strReport);
            if (!play.bOk || round.fFloor <= 0.0 || !round.floor.count("gl-driver"))
            {
                std::fprintf(stderr, "the %s play-through or its floor did not end well (see %s)\n", kRenderers[i],
                             play.game.strWorkDir.c_str());
                iStatus = 1;
                continue;
            }
            std::printf("  round %d, %-10s %7.1f MB / floor %7.1f MB = %5.2f x\n", iRound + 1, kRendererNames[i],
                        Megabytes(round.fPeak), Megabytes(round.fFloor), round.fPeak / round.fFloor);
            std::fflush(stdout);
            rounds[i].push_back(round);
        }
    }
    std::printf("\nPeak memory against the same-work floor (median of the rounds, with their spread):\n");
    for (int i = 0; i < 2; ++i)
    {
        if (rounds[i].empty())
            continue;
        std::vector<double> vRatios, vPeaks, vFloors;
        for (const SRound& round : rounds[i])
        {
            vRatios.push_back(round.fPeak / round.fFloor);
            vPeaks.push_back(round.fPeak);
            vFloors.push_back(round.fFloor);
        }
        const auto [itMin, itMax] = std::minmax_element(vRatios.begin(), vRatios.end());
        std::printf("  peak memory, %-10s / same-work floor %7.1f MB / %7.1f MB: %5.2f x (rounds %.2f to %.2f, "
                    "%zu rounds)\n",
                    kRendererNames[i], Megabytes(Median(vPeaks)), Megabytes(Median(vFloors)), Median(vRatios), *itMin,
                    *itMax, vRatios.size());
        // The parts of the round whose ratio is the median's (or next above it).
        std::vector<SRound> sorted = rounds[i];
        std::sort(sorted.begin(), sorted.end(),
                  [](const SRound& a, const SRound& b) { return a.fPeak / a.fFloor < b.fPeak / b.fFloor; });
        PrintParts(kRendererNames[i], sorted[sorted.size() / 2]);
    }
    return iStatus;
}
