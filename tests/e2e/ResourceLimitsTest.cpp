// Starts under a tight limit set for the program, on open files or on its address space, as prlimit sets them: on
// both renderers each start shows its first frame, or ends as a failed start (exit code 255) with the error box
// naming what could not start and the limit that is likely why. None is ended by a signal, and none blames the
// installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"

namespace e2e
{
TEST(ResourceLimits, AStartUnderATightLimitShowsItsFirstFrameOrSaysWhatFailed)
{
    constexpr long MB = 1024 * 1024;
    const std::string kLimits[] = {
        "--nofile=5",
        "--nofile=6",
        "--nofile=7",
        "--nofile=8",
        "--as=" + std::to_string(200 * MB),
        "--as=" + std::to_string(350 * MB),
        "--as=" + std::to_string(500 * MB),
        "--as=" + std::to_string(1000 * MB),
        "--as=" + std::to_string(2500 * MB),
    };
    CScript script;
    script.Wait(10).Snap("first").Wait(2).Close();
    for (const char* pszRenderer : {"d3d8", "gl"})
    {
        CGameRun run(std::string("ResourceLimits.") + pszRenderer);
        for (const std::string& strLimit : kLimits)
        {
            const std::string strName =
                strLimit.substr(2, strLimit.find('=') - 2) + "-" + strLimit.substr(strLimit.find('=') + 1);
            SCOPED_TRACE(std::string(pszRenderer) + " " + strLimit);
            std::filesystem::remove(run.SnapPath("first"));
            run.RunUnder({"prlimit", strLimit, "--"});
            int iEnd = 0;
            ASSERT_TRUE(run.Play(strName, script, pszRenderer, {"LC_ALL=C"}, {}, &iEnd));
            const std::string strLog = run.Log(strName);
            if (iEnd == 0)
            {
                EXPECT_TRUE(std::filesystem::exists(run.SnapPath("first"))) << "no first frame\n" << strLog;
                continue;
            }
            EXPECT_EQ(iEnd, 255) << "ended by signal " << -iEnd << "\n" << strLog;
            // The box's text goes to standard error in the tests' non-interactive mode.
            EXPECT_NE(strLog.find("Error (v2,049)\n"), std::string::npos) << strLog;
            EXPECT_EQ(strLog.find("The installation is incorrect."), std::string::npos) << strLog;
            EXPECT_NE(strLog.find(", a limit set for it (ulimit -"), std::string::npos) << strLog;
        }
    }
}
} // namespace e2e
