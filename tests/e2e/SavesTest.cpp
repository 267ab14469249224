// The player's saves across starts: a game left in the middle of a level continues in the same stage with the same
// objects found; a saved game erased from the modes page starts anew.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>

#include "GameRun.h"

namespace e2e
{
namespace
{
using namespace place;

constexpr char SAVE_NAME[] = "Brannoc.v2.profile_normal_full_0.sav";
// The modes page: the story's item (new or continued) and the erase button beside a saved story.
constexpr SPoint STORY = {512, 340};
constexpr SPoint ERASE_STORY = {695, 316};
constexpr SPoint YES = {512, 384};
constexpr int OBJECTS_BEFORE_LEAVING = 3;
// The toolbar's rows at the bottom of the screen, which list the objects still to find.
constexpr int TOOLBAR_TOP = 724, TOOLBAR_BOTTOM = 768;

// The play-through's lines from its start to the first level's first milestone (its snap's name to *pstrSnap) and
// the clicks on the first few objects after it ("" when the script has no such place).
std::string IntoTheFirstLevel(const std::string& strScript, std::string* pstrSnap)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInLevel = false, bInPlay = false;
    int nClicks = 0;
    while (std::getline(in, strLine))
    {
        bInLevel = bInLevel || strLine.rfind("# level", 0) == 0;
        if (strLine.empty() || strLine[0] == '#')
            continue;
        out << strLine << "\n";
        const size_t nSnap = strLine.find(" snap ");
        if (!bInPlay && bInLevel && nSnap != std::string::npos)
        {
            bInPlay = true;
            *pstrSnap = strLine.substr(nSnap + 6, strLine.size() - nSnap - 6 - 4);
        }
        if (bInPlay && strLine.find(" lbuttonup ") != std::string::npos && ++nClicks == OBJECTS_BEFORE_LEAVING)
            return out.str();
    }
    return "";
}

TEST(Saves, AGameLeftInALevelContinuesWithTheSameObjectsFound)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        GTEST_SKIP() << "this build has no play-through script";
    CGameRun run("Saves.Continue");
    CScript first = CScript::FromText(strPart);
    // The toolbar's last entry grows in for a few seconds after an object is found: the snap waits for it.
    first.Wait(150).Snap("left").Close();
    ASSERT_TRUE(run.Play("first", first));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    const std::string strLeft = run.Dump("profile dump", strSave, false);

    // The modes page offers to continue the story; the scene comes back as it was left, the objects found gone
    // from it and from the toolbar.
    CScript second = StartToMainMenu();
    second.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes").Click(STORY.x, STORY.y).Wait(300);
    second.Snap("continued").Close();
    ASSERT_TRUE(run.Play("second", second));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("left"), run.SnapPath("continued")));
    SSnap levelStart, left, continued;
    ASSERT_TRUE(ReadSnap(run.SnapPath(strLevelStart), &levelStart));
    ASSERT_TRUE(ReadSnap(run.SnapPath("left"), &left));
    ASSERT_TRUE(ReadSnap(run.SnapPath("continued"), &continued));
    const double fLeft = MeanDifference(left, continued, TOOLBAR_TOP, TOOLBAR_BOTTOM);
    const double fStart = MeanDifference(levelStart, continued, TOOLBAR_TOP, TOOLBAR_BOTTOM);
    EXPECT_TRUE(fLeft >= 0.0 && fLeft <= 2.0) << "the toolbar differs from the one left by " << fLeft;
    EXPECT_GT(fStart, 2.0) << "the toolbar lists the objects found before leaving";
    const std::string strContinued = run.Dump("profile dump", strSave, false);
    EXPECT_EQ(DumpField(strContinued, "current_level"), DumpField(strLeft, "current_level"));
    EXPECT_EQ(DumpField(strContinued, "bytes_left"), DumpField(strLeft, "bytes_left"));
}
TEST(Saves, AStoryErasedFromTheModesPageStartsAnew)
{
    CGameRun run("Saves.Erase");
    CScript start = StartToMainMenu();
    start.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes-new").Click(STORY.x, STORY.y).Wait(400).Close();
    ASSERT_TRUE(run.Play("start", start));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    ASSERT_EQ(DumpField(run.Dump("profile dump", strSave, false), "used_completed_sent"), "1 0 0");

    // The erase button beside the saved story asks first; yes erases the story's progress.
    CScript erase = StartToMainMenu();
    erase.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Click(ERASE_STORY.x, ERASE_STORY.y).Wait(40).Snap("confirm");
    erase.Click(YES.x, YES.y).Wait(60).Snap("modes-erased").Close();
    ASSERT_TRUE(run.Play("erase", erase));
    struct stat info = {};
    EXPECT_TRUE(stat(strSave.c_str(), &info) != 0 || info.st_size == 0)
        << "the save holds " << info.st_size << " bytes";

    // The next start offers a new story again, and a story started saves anew.
    CScript again = StartToMainMenu();
    again.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes-again").Click(STORY.x, STORY.y).Wait(400).Close();
    ASSERT_TRUE(run.Play("again", again));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("modes-new"), run.SnapPath("modes-again")));
    const std::string strDump = run.Dump("profile dump", strSave, false);
    EXPECT_EQ(DumpField(strDump, "used_completed_sent"), "1 0 0") << strDump;
    EXPECT_EQ(DumpField(strDump, "current_level"), "0") << strDump;
}
} // namespace
} // namespace e2e
