// ShellExecuteExW: only "open" of http and https addresses gets through, before anything is logged or
// started; the log seam records what would open; a real start hands the address over as one argument.
#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/win32/Kernel.h"

namespace
{
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/brannoc-shell-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        m_strLog = m_strDir + "/shell.log";
        setenv("BRANNOC_SHELL_LOG", m_strLog.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("BRANNOC_SHELL_LOG");
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    static BOOL Open(const WCHAR* pszVerb, const WCHAR* pszFile, ULONG fMask = 0x440)
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = fMask;
        info.lpVerb = pszVerb;
        info.lpFile = pszFile;
        info.nShow = SW_SHOW;
        return ShellExecuteExW(&info);
    }
    static std::string ReadFile(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string m_strDir, m_strLog;
};
} // namespace

TEST_F(ShellTest, OnlyWebAddressesAreOpenedAndRefusedOnesLeaveNoTrace)
{
    const struct
    {
        const WCHAR* pszVerb;
        const WCHAR* pszFile;
    } refused[] = {{u"open", u"file:///etc/passwd"},
                   {u"open", u"javascript:alert(1)"},
                   {u"open", u"ftp://example.org/"},
                   {u"open", u"/usr/bin/xterm"},
                   {u"open", u"-http://example.org/"},
                   {u"open", u"http:/example.org"},
                   {u"open", u"https://"},
                   {u"open", u"https:///etc/passwd"},
                   {u"open", u"https://example.org/a b"},
                   {u"open", u"https://example.org/\nrm"},
                   {u"open", u""},
                   {u"open", nullptr},
                   {u"runas", u"https://example.org/"},
                   {u"print", u"https://example.org/"}};
    for (const auto& r : refused)
    {
        SetLastError(0);
        EXPECT_FALSE(Open(r.pszVerb, r.pszFile)) << (r.pszFile ? std::u16string(r.pszFile).size() : 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_NE(access(m_strLog.c_str(), F_OK), 0);

    EXPECT_TRUE(Open(u"open", u"https://example.org/game?id=3&lang=en"));
    EXPECT_TRUE(Open(nullptr, u"HTTP://Example.org/"));
    EXPECT_EQ(ReadFile(m_strLog), "open https://example.org/game?id=3&lang=en\nopen HTTP://Example.org/\n");

    // A malformed call fails before the address is looked at.
    EXPECT_FALSE(Open(u"open", u"https://example.org/", 0x1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SHELLEXECUTEINFOW info{};
    info.lpFile = u"https://example.org/";
    EXPECT_FALSE(ShellExecuteExW(&info)); // no cbSize
    EXPECT_FALSE(ShellExecuteExW(nullptr));
}

TEST_F(ShellTest, AStartHandsTheAddressToTheOpenerAsOneArgument)
{
    // A stand-in opener first on the search path records its arguments, one per line.
    const std::string strOut = m_strDir + "/arguments.txt";
    const std::string strOpener = m_strDir + "/xdg-open";
    {
        std::ofstream script(strOpener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << strOut << ".part' && mv '" << strOut << ".part' '"
               << strOut << "'\n";
    }
    ASSERT_EQ(chmod(strOpener.c_str(), 0700), 0);
    const std::string strOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (m_strDir + ":" + strOldPath).c_str(), 1);
    unsetenv("BRANNOC_SHELL_LOG");
    const bool bStarted = Open(u"open", u"https://example.org/?q=$(id)&x=`id`;id");
    setenv("PATH", strOldPath.c_str(), 1);
    ASSERT_TRUE(bStarted);
    // The opener runs on its own: its file is the sign it ran (a minute at most, for an opener that hangs).
    for (int i = 0; i < 2400 && access(strOut.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(ReadFile(strOut), "1\nhttps://example.org/?q=$(id)&x=`id`;id\n");
}
