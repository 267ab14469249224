// The whole game played as a player plays it, by the play-through script the content step writes from the level
// sources: from the logos through every level to the outro, in normal and in timed mode, on both renderers at
// once. At every milestone the two renderers' snaps agree, and the finished game is saved as completed.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "GameRun.h"

namespace e2e
{
namespace
{
// Plays the script on both renderers side by side (each program on an X server of its own), then compares their
// snaps milestone by milestone and reads the mode's save.
void PlayOnBothRenderers(const std::string& strName, const std::string& strScript, const std::string& strSave)
{
    const std::vector<std::string> vSnaps = SnapNames(strScript);
    ASSERT_FALSE(vSnaps.empty()) << "the play-through takes no snap";
    const CScript script = CScript::FromText(strScript);
    CGameRun d3d8(strName + ".d3d8"), gl(strName + ".gl");
    auto glRun = std::async(std::launch::async, [&]() { return gl.Play("play", script, "gl"); });
    const testing::AssertionResult d3d8Result = d3d8.Play("play", script, "d3d8");
    const testing::AssertionResult glResult = glRun.get();
    ASSERT_TRUE(d3d8Result);
    ASSERT_TRUE(glResult);

    for (const std::string& strSnap : vSnaps)
        EXPECT_TRUE(SnapsAgree(d3d8.SnapPath(strSnap), gl.SnapPath(strSnap))) << "milestone " << strSnap;

    // The outro reached: the record is used and completed, not yet sent; the elements' states read whole with
    // the pack's game.
    for (CGameRun* pRun : {&d3d8, &gl})
    {
        const std::string strDump = pRun->Dump("profile dump", pRun->GameUserFolder() + "/" + strSave, true);
        EXPECT_EQ(DumpField(strDump, "used_completed_sent").substr(0, 5), "1 1 0") << pRun->Folder() << "\n" << strDump;
        EXPECT_NE(DumpField(strDump, "level_state_1"), "(none)") << strDump;
        EXPECT_EQ(DumpField(strDump, "bytes_left"), "0") << strDump;
    }
}

TEST(PlayThrough, NormalGameFromTheLogosToTheOutroOnBothRenderers)
{
    const std::string strScript = PlayThroughScript();
    if (strScript.empty())
        GTEST_SKIP() << "this build has no play-through script";
    PlayOnBothRenderers("PlayThrough.Normal", strScript, "Brannoc.v2.profile_normal_full_0.sav");
}

TEST(PlayThrough, TimedGameFromTheLogosToTheOutroOnBothRenderers)
{
    const std::string strScript = PlayThroughScript("playthrough_timed.txt");
    if (strScript.empty())
        GTEST_SKIP() << "this build has no timed play-through script";
    PlayOnBothRenderers("PlayThrough.Timed", strScript, "Brannoc.v2.profile_timed_full_0.sav");
}
} // namespace
} // namespace e2e
