// The content step's play-through script played on the demo data: every level it plays is completed, in order,
// and the game ends completed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GameRun.h"

namespace e2e
{
namespace
{
// A file that cannot be opened reads as "", which the test below takes as a script that was not
// built.
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Field(const std::string& strDump, const std::string& strName)
{
    // The newline before and the " = " after make the whole name match, so level_time_1 does not
    // find level_time_10; a field on the dump's very first line is not found.
    const size_t nAt = strDump.find("\n" + strName + " = ");
    if (nAt == std::string::npos)
        return "(none)";
    // The 4 is the newline and " = ": for level_time_1 (12 characters) the value starts 16 after
    // nAt.
    const size_t nStart = nAt + strName.size() + 4;
    return strDump.substr(nStart, strDump.find('\n', nStart) - nStart);
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
}
} // namespace

TEST(LevelScripts, ThePlayThroughCompletesEachLevelInTurn)
{
    const std::string strFolder = std::string(BRANNOC_BINARY_DIR) + "/content/scripts/";
    const std::string strScript = ReadFile(strFolder + "playthrough.txt");
    std::istringstream levels(ReadFile(strFolder + "playthrough.levels"));
    if (strScript.empty())
        GTEST_SKIP() << "the build wrote no play-through script";
    std::vector<std::string> vLevels;
    for (std::string strName; levels >> strName;)
    {
        // The two numbers after each name are read only to get past them to the next name.
        int iFirst = 0, iLast = 0;
        levels >> iFirst >> iLast;
        vLevels.push_back(strName);
    }
    // With no levels the loop below would check nothing and still pass.
    ASSERT_FALSE(vLevels.empty());

    CGameRun run("LevelScripts");
    ASSERT_TRUE(run.Play("play", CScript::FromText(strScript)));
    const std::string strDump =
        run.Dump("profile dump", run.GameUserFolder() + "/Brannoc.v2.profile_normal_full_0.sav", false);
    ASSERT_FALSE(strDump.empty()) << "no story saved";
    // The dump counts levels from 1 and the snaps from 0: the first level has level_time_1 but a
    // snap starting with level_0_.
    for (size_t i = 0; i < vLevels.size(); ++i)
    {
        SCOPED_TRACE(vLevels[i]);
        // A level's time is kept once it is completed.
        EXPECT_EQ(Field(strDump, "level_time_" + std::to_string(i + 1)).find("(unset)"), std::string::npos) << strDump;
        EXPECT_TRUE(Exists(run.SnapPath("level_" + std::to_string(i) + "_" + vLevels[i] + "_end")));
    }
    EXPECT_NE(Field(strDump, "completion_time"), "0 0 0") << strDump;
}
} // namespace e2e
