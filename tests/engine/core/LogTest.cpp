// The log writer: the enable flag, formatting, appending and cutting.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
