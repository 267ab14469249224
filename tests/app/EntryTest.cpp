// The program's start-up: the error box without a data folder, and the single-instance check.
#include "app/Entry.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/Seams.h"
#include "platform/win32/WindowRecord.h"
#include "support/ChildProcess.h"
#include "support/TestWorld.h"

static const int s_iOwnerRole = RunChildRole("window-owner", RunWindowOwnerRole);

namespace
{
const char* const kErrorBox = "Error (v2,049)\nThe installation is incorrect.\n\nThe application will now exit.\n";

// Runs with a fresh empty working folder.
class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("BRANNOC_NONINTERACTIVE", "1", 1);
        char szTemplate[] = "/tmp/brannoc-entry-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        ASSERT_NE(getcwd(m_szOld, sizeof(m_szOld)), nullptr);
        ASSERT_EQ(chdir(m_strDir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(m_szOld), 0);
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    // Runs the entry in this process with the command line, returning its result and its standard error.
    static int RunEntry(const char16_t* pszCmdLine, std::string* pstrError)
    {
        std::u16string strLine = pszCmdLine;
        testing::internal::CaptureStderr();
        const int iResult = wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), 10);
        *pstrError = testing::internal::GetCapturedStderr();
        // The failed start-up posted its quit message; take it so later tests start with an empty queue.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        return iResult;
    }
    std::string m_strDir;
    char m_szOld[4096];
};
} // namespace

TEST_F(EntryTest, NoDataFolderShowsTheErrorBoxAndTheProgramExits255)
{
    std::string strError;
    EXPECT_EQ(RunEntry(u"-window", &strError), -1);
    EXPECT_EQ(strError, kErrorBox);
    // The log lines go out with their enable flag clear: no log file appears.
    EXPECT_NE(access("Brannoc.log", F_OK), 0);

    // The program itself, started in the empty folder.
    const std::string strCommand =
        std::string("BRANNOC_NONINTERACTIVE=1 '") + BRANNOC_BINARY_DIR + "/brannoc' 2>stderr.txt";
    const int iStatus = std::system(strCommand.c_str());
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 255);
    FILE* f = std::fopen("stderr.txt", "rb");
    ASSERT_NE(f, nullptr);
    char sz[256] = {};
    std::fread(sz, 1, sizeof(sz) - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(sz), kErrorBox);
}

TEST_F(EntryTest, WithADataFolderTheStartUpRunsFramesUntilTheWindowCloses)
{
    if (!LayerInitVideo())
        GTEST_SKIP() << "no display";
    ASSERT_EQ(system("mkdir Data_full_Win32 && : > Data_full_Win32/Brannoc_full_Win32.pak"), 0);
    ASSERT_EQ(system("echo '3 close' > close.script"), 0);
    // The entry's steps with a world that loads only the engine modules.
    SetWorldMaker(MakeEntryTestWorld);
    // Twice: the window class was given back, so another start in this process registers it again.
    for (int i = 0; i < 2; ++i)
    {
        std::string strError;
        ASSERT_TRUE(LayerLoadEventScript("close.script", &strError)) << strError;
        EXPECT_EQ(RunEntry(u"x", &strError), 0);
        EXPECT_EQ(strError, "");
        LayerResetEventScript();
    }
    SetWorldMaker(nullptr);
}

// The program makes the game world: on the demo data folder, whose SHOOT, SLIDING and MATCH3 level files come
// later, its load runs the numbered steps up to the level preparation, names the level file it could not find, and
// the program ends with the error box.
TEST_F(EntryTest, TheGameWorldLoadsTheDemoFolderUpToItsFirstMissingFile)
{
    const std::string strData = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32";
    if (access((strData + "/Brannoc_full_Win32.pak").c_str(), F_OK) != 0)
        GTEST_SKIP() << "no demo data folder";
    if (!LayerInitVideo())
        GTEST_SKIP() << "no display";
    ASSERT_EQ(symlink(strData.c_str(), "Data_full_Win32"), 0);
    ASSERT_EQ(mkdir("user", 0700), 0);
    const std::string strCommand = "APPDATA='" + m_strDir + "/user' BRANNOC_LOG_ALL=1 BRANNOC_RENDERER=gl " +
                                   "BRANNOC_NONINTERACTIVE=1 ALSOFT_DRIVERS=null '" + BRANNOC_BINARY_DIR +
                                   "/brannoc' x 2>stderr.txt";
    const int iStatus = std::system(strCommand.c_str());
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 255);
    std::string strLog;
    if (FILE* f = std::fopen("stderr.txt", "rb"))
    {
        char sz[4096];
        size_t n;
        while ((n = std::fread(sz, 1, sizeof(sz), f)) > 0)
            strLog.append(sz, n);
        std::fclose(f);
    }
    // The renderer the seam asked for, the steps in their order, the missing file, the box.
    const char* const kInOrder[] = {
        "# OpenGL implementation",
        "# CHiddenObjectsWorld::Load - CManagedWorld::LoadExternalPacker 001\n",
        "# CHiddenObjectsWorld::Load - CManagedWorld::LoadFont 002\n",
        "# CHiddenObjectsWorld::Load - CManagedWorld::LoadSoundsManager 004\n",
        "# CHiddenObjectsWorld::Load - CManagedWorld::CMenus 010\n",
        "# CHiddenObjectsWorld::Load - CManagedWorld::LoadStringsManager 011\n",
        "# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 029\n",
        "# CHiddenObjectsWorld::OnPrepareGame failed! \"_raw.full.Win32/_level_3.raw\" is missing !!!\n",
        kErrorBox,
    };
    size_t iAt = 0;
    for (const char* psz : kInOrder)
    {
        const size_t iFound = strLog.find(psz, iAt);
        ASSERT_NE(iFound, std::string::npos) << psz << "\n" << strLog;
        iAt = iFound;
    }
    // The engine's textures went back.
    EXPECT_EQ(strLog.find("m_plistTextures detected memory leaks"), std::string::npos);
    EXPECT_EQ(access("user/Kivlander/Brannoc", F_OK), 0); // the options were looked for there
}

TEST_F(EntryTest, SingleInstanceBringsTheOtherWindowForwardWithoutArguments)
{
    if (!LayerInitVideo())
        GTEST_SKIP() << "no display";
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready", 20000));

    std::string strError;
    EXPECT_EQ(RunEntry(u"", &strError), -1);
    EXPECT_EQ(strError, ""); // no box: the other instance was brought forward
    EXPECT_TRUE(WaitForChildLine(&child, "foreground", 10000));
    EXPECT_TRUE(WaitForChildLine(&child, "shown", 10000));

    // Any argument skips the check: the start-up goes on (here to the missing data folder).
    EXPECT_EQ(RunEntry(u"-again", &strError), -1);
    EXPECT_EQ(strError, kErrorBox);
    StopChildProcess(&child);
}
