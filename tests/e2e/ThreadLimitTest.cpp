// A start with no thread to spare, as under a desktop's or a container's process limit: the program goes on with
// the work of the threads it could not start done on its own thread, and shows the same first frame as a start
// that had them, through both renderers.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "GameRun.h"
#include "support/ThreadLimit.h"

namespace e2e
{
TEST(ThreadLimit, AStartWithNoThreadToSpareShowsItsFirstFrame)
{
    CScript script;
    script.Wait(10).Snap("first").Wait(2).Close();
    for (const char* pszRenderer : {"d3d8", "gl"})
    {
        SCOPED_TRACE(pszRenderer);
        const std::string strName = std::string("ThreadLimit.") + pszRenderer;
        CGameRun usual(strName + ".usual"), limited(strName + ".limited");
        ASSERT_TRUE(usual.Play("start", script, pszRenderer));
        // Where the test runs as root the program runs as an unused user, from a folder of that user's.
        CUnusedUsersFolder other;
        if (geteuid() == 0)
        {
            ASSERT_FALSE(other.Path().empty()) << other.Error();
            ASSERT_TRUE(limited.MoveTo(&other));
        }
        limited.RunUnder(NoSpareThreadCommand());
        // OpenAL Soft's own note on the thread its context could not start.
        limited.AllowLogLines("InitContext: Failed to start event thread!");
        ASSERT_TRUE(limited.Play("start", script, pszRenderer));
        EXPECT_TRUE(SnapsAgree(usual.SnapPath("first"), limited.SnapPath("first")));
        const std::string strLog = limited.Log("start");
        const size_t nQueue = strLog.find("# CPictureQueue: ");
        EXPECT_NE(nQueue, std::string::npos) << strLog;
        EXPECT_NE(strLog.find("could not start (", nQueue), std::string::npos) << strLog;
        EXPECT_NE(strLog.find("): the pictures are decoded on the loading thread\n", nQueue), std::string::npos)
            << strLog;
        EXPECT_NE(strLog.find("threads: the sound device (OpenAL) could not start a thread"), std::string::npos)
            << strLog;
        EXPECT_EQ(strLog.find("The installation is incorrect"), std::string::npos) << strLog;
    }
}
} // namespace e2e
