// The sanitizer build's leak check: a leak the project makes through SDL is reported, not hidden by the
// suppressions of the drivers' and toolkits' own leaks (only built with AddressSanitizer).
#include <gtest/gtest.h>

#include "support/Sanitizers.h"

#ifdef BRANNOC_ADDRESS_SANITIZER
#include <SDL.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace
{
constexpr int kSide = 256;

// Makes a 256 x 256 surface and loses it, on a thread of its own: no stale copy of the pointer stays on a stack
// that the leak check scans.
void LoseSurface()
{
    SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA8888);
    std::printf("made %s\n", pSurface ? "a surface" : "no surface");
}

// Leaks the surface and runs the leak check as the end of a process does, with the options and suppressions the
// child was given.
int RunSurfaceLeakRole()
{
    std::thread(LoseSurface).join();
    std::fflush(stdout);
    __lsan_do_leak_check();
    return 0;
}

const int s_iSurfaceLeakRole = RunChildRole("sdl-surface-leak", RunSurfaceLeakRole);
} // namespace

TEST(LeakCheck, ReportsASurfaceThatTheProjectLeaksThroughSDL)
{
    char szExe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof(szExe) - 1), 0);
    FILE* pChild = popen(("BRANNOC_TEST_CHILD=sdl-surface-leak '" + std::string(szExe) + "' 2>&1").c_str(), "r");
    ASSERT_NE(pChild, nullptr);
    std::string strOut;
    char sz[4096];
    for (size_t n; (n = std::fread(sz, 1, sizeof(sz), pChild)) > 0;)
        strOut.append(sz, n);
    const int iStatus = pclose(pChild);
    ASSERT_NE(strOut.find("made a surface"), std::string::npos) << strOut;
    EXPECT_FALSE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << strOut;
    EXPECT_NE(strOut.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << strOut;
    // The surface's pixels, allocated inside libSDL2 (whose own frames the report cannot name: it keeps no frame
    // pointers, so the stack ends there).
    const std::regex pixels(R"(leak of (\d+) byte\(s\) in 1 object\(s\) allocated from:\n.*\n.*libSDL2)");
    bool bPixels = false;
    for (std::sregex_iterator it(strOut.begin(), strOut.end(), pixels), end; it != end && !bPixels; ++it)
        bPixels = std::stoul((*it)[1]) >= size_t(kSide) * kSide * 4;
    EXPECT_TRUE(bPixels) << strOut;
}
#endif
