// The log writer: the enable flag, formatting, appending and cutting, and the file it writes into.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/AsRoot.h"
#include "support/MustRun.h"
#include "support/UnusedUser.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
} // namespace

TEST(Log, WritesOnlyWhenEnabled)
{
    const std::string path = testing::TempDir() + "log_test.log";
    std::remove(path.c_str());
    const std::u16string wpath(path.begin(), path.end());

    testing::internal::CaptureStderr();
    WriteLog(wpath.c_str(), 0, u"# never %s\n", u"written");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::ifstream(path).good());

    // The test seam writes the lines of a clear flag too; only the value 1 asks for it.
    for (const char* pszValue : {"0", "yes", ""})
    {
        setenv("BRANNOC_LOG_ALL", pszValue, 1);
        testing::internal::CaptureStderr();
        WriteLog(wpath.c_str(), 0, u"# never\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << pszValue;
    }
    setenv("BRANNOC_LOG_ALL", "1", 1);
    testing::internal::CaptureStderr();
    WriteLog(wpath.c_str(), 0, u"# step %03d\n", 15);
    unsetenv("BRANNOC_LOG_ALL");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# step 015\n");
    EXPECT_EQ(ReadAll(path), "# step 015\n");
    std::remove(path.c_str());

    testing::internal::CaptureStderr();
    WriteLog(wpath.c_str(), 1, u"# CWorld::Load failed! %s (%d)\n", u"internal error", 7);
    WriteLog(wpath.c_str(), 1, u"# caf\u00e9 %S\n", "ok");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# CWorld::Load failed! internal error (7)\n# caf\xC3\xA9 ok\n");
    EXPECT_EQ(ReadAll(path), "# CWorld::Load failed! internal error (7)\n# caf\xC3\xA9 ok\n");

    // A message of 4,096 units or more is cut to 4,095; no path writes to standard error only.
    const std::u16string longText(5000, u'x');
    testing::internal::CaptureStderr();
    WriteLog(nullptr, 1, u"%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(4095, 'x'));
    std::remove(path.c_str());

    // A log file that cannot be opened is skipped.
    testing::internal::CaptureStderr();
    WriteLog(u"no/such/folder/x.log", 1, u"# still shown\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# still shown\n");
}

// The log beside the data folder is written only into a regular file of its exact name: a link planted there, or
// at another case of the name, leads the lines nowhere, and the player's file it points at stays as it was. A log
// the writer makes is its owner's alone.
TEST(Log, NeverWritesThroughALink)
{
    char szTemplate[] = "/tmp/brannoc-log-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate;
    const std::string strLog = strDir + "/Brannoc.log", strOutside = strDir + "/outside";
    const struct
    {
        const char* pszWhat;
        const char* pszLink; // planted beside the log, leading to the player's file; null: nothing planted
        bool bWritten;       // the line reaches a log of the exact name
    } kCases[] = {
        {"nothing there", nullptr, true},
        {"a link at the log's name", "Brannoc.log", false},
        {"a link at another case of it", "BRANNOC.LOG", true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::system(("rm -f '" + strDir + "'/*").c_str());
        std::ofstream(strOutside) << "the player's own";
        ASSERT_EQ(chmod(strOutside.c_str(), 0600), 0);
        if (c.pszLink)
        {
            ASSERT_EQ(symlink(strOutside.c_str(), (strDir + "/" + c.pszLink).c_str()), 0);
        }
        const mode_t oldMask = umask(0);
        testing::internal::CaptureStderr();
        WriteLog(Wide(strLog).c_str(), 1, u"# STARTED...\n");
        testing::internal::GetCapturedStderr();
        umask(oldMask);
        EXPECT_EQ(ReadAll(strOutside), "the player's own");
        struct stat st;
        ASSERT_EQ(lstat(strLog.c_str(), &st), 0);
        EXPECT_EQ(S_ISREG(st.st_mode), c.bWritten);
        if (c.bWritten)
        {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(ReadAll(strLog), "# STARTED...\n");
        }
    }
    std::system(("rm -rf '" + strDir + "'").c_str());
}

// A log that another user made first where others may make files (a working folder open to all) is not written for
// them: its lines go to standard error alone, which says once why the file is not written. Another user's file is
// made by root for a user id of no account.
TEST(Log, AnotherUsersLogIsNotWritten)
{
    RUN_AS_ROOT("another user's file can only be made as root, for a user id of no account");
    char szTemplate[] = "/tmp/brannoc-log-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strDir = szTemplate, strLog = strDir + "/Brannoc.log";
    ASSERT_EQ(chmod(strDir.c_str(), 01777), 0);
    std::ofstream(strLog) << "their lines\n";
    ASSERT_EQ(chmod(strLog.c_str(), 0666), 0);
    ASSERT_EQ(chown(strLog.c_str(), UnusedUid(), UnusedUid()), 0);
    testing::internal::CaptureStderr();
    WriteLog(Wide(strLog).c_str(), 1, u"# STARTED...\n");
    WriteLog(Wide(strLog).c_str(), 1, u"# the user data folder is \"%s\"\n", u"/home/player/.local/share");
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll(strLog), "their lines\n");
    EXPECT_EQ(strErr, "# STARTED...\n# WriteLog: the log \"" + strLog +
                          "\" is another user's file: nothing is written to it\n# the user data folder is "
                          "\"/home/player/.local/share\"\n");
    std::system(("rm -rf '" + strDir + "'").c_str());
}
