// Tests that need root, run again as root through sudo where the test program is not root.
#include "support/AsRoot.h"

#include "support/MustRun.h"
#include "support/ReadToEnd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <vector>

extern char** environ;

namespace
{
// What the run as root takes of this process's environment: all but the user's own places and names (root's
// would write there) and what sudo sets or refuses itself.
bool IsPassedOn(const std::string& strName)
{
    static const char* const kNames[] = {"HOME", "USER", "LOGNAME", "SHELL",       "MAIL",
                                         "PATH", "PWD",  "OLDPWD",  "GTEST_OUTPUT"};
    static const char* const kPrefixes[] = {"SUDO_", "XDG_", "LD_", "BASH_FUNC_"};
    if (strName.empty() || strName.find_first_not_of(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        return false;
    for (const char* psz : kNames)
        if (strName == psz)
            return false;
    for (const char* psz : kPrefixes)
        if (strName.rfind(psz, 0) == 0)
            return false;
    return true;
}

// The program's output and wait status; false when it cannot be started (errno then says why).
bool Run(std::vector<std::string> vArguments, std::vector<std::string> vEnv, std::string* pstrOutput, int* piStatus)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv, envp;
    for (std::string& str : vArguments)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    for (std::string& str : vEnv)
        envp.push_back(str.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (r != 0)
    {
        close(fds[0]);
        errno = r;
        return false;
    }
    ReadToEnd(fds[0], pstrOutput);
    while (waitpid(pid, piStatus, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

bool Has(const std::string& strText, const char* pszPart)
{
    return strText.find(pszPart) != std::string::npos;
}
} // namespace

void RunThisTestAsRoot(const std::string& strReason)
{
    const testing::TestInfo* pTest = testing::UnitTest::GetInstance()->current_test_info();
    const std::string strName = std::string(pTest->test_suite_name()) + "." + pTest->name();
    std::error_code error;
    const std::string strProgram = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error) << error.message();
    // The run's temporary files go to a folder of its own, out of the build: what root leaves there is no file of
    // the build's that its user could not remove.
    char szTemp[] = "/tmp/brannoc-as-root-XXXXXX";
    ASSERT_NE(mkdtemp(szTemp), nullptr) << std::strerror(errno);
    std::vector<std::string> vEnv;
    std::string strNames;
    for (char** p = environ; *p; ++p)
    {
        const std::string strSetting = *p;
        const std::string strVariable = strSetting.substr(0, strSetting.find('='));
        if (strVariable == "TMPDIR" || strVariable == "TEST_TMPDIR" || !IsPassedOn(strVariable))
            continue;
        vEnv.push_back(strSetting);
        strNames += (strNames.empty() ? "" : ",") + strVariable;
    }
    for (const char* pszName : {"TMPDIR", "TEST_TMPDIR"})
    {
        vEnv.push_back(std::string(pszName) + "=" + szTemp);
        strNames += std::string(",") + pszName;
    }
    std::string strOutput;
    int iStatus = -1;
    const bool bStarted = Run(
        {"sudo", "-n", "--preserve-env=" + strNames, "--", strProgram, "--gtest_filter=" + strName, "--gtest_color=no"},
        vEnv, &strOutput, &iStatus);
    const int iError = errno;
    std::filesystem::remove_all(szTemp, error);
    while (!strOutput.empty() && std::isspace(static_cast<unsigned char>(strOutput.back())))
        strOutput.pop_back();
    const std::string strNeeds = strReason + " (the test needs root; this process is not root, and ";
    if (!bStarted)
        CANNOT_RUN_TEST(strNeeds + "sudo cannot be started: " + std::strerror(iError) + ")");
    // The test program's first line: sudo ran it.
    if (!Has(strOutput, "[==========] Running "))
        CANNOT_RUN_TEST(strNeeds + "sudo -n cannot run it as root: " + strOutput + ")");
    if (Has(strOutput, "[  SKIPPED ] 1 test") && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0)
        GTEST_SKIP() << "as root: " << strOutput;
    const bool bPassed = Has(strOutput, "[  PASSED  ] 1 test.") && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
    EXPECT_TRUE(bPassed) << "as root, through sudo (status " << iStatus << "):\n" << strOutput;
    if (bPassed)
        std::printf("%s passed as root, run through sudo\n", strName.c_str());
}
