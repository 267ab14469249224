// Opening a confirmed link: only web addresses reach the shell, and the quit message follows when asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Result.h"
#include "frontend/OpenUrl.h"
#include "platform/win32/User.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    // A file that does not exist reads as an empty string, which is how the refused addresses
    // below show that nothing reached the log.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TakeQuit()
{
    MSG msg;
    bool bQuit = false;
    // The loop drains the whole queue even after finding WM_QUIT, so no message is carried over
    // into the next case.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        bQuit = bQuit || msg.message == WM_QUIT;
    return bQuit;
}

TEST(OpenUrl, OnlyWebAddressesLeaveAndQuitFollowsWhenAsked)
{
    const char* pszTmp = std::getenv("TMPDIR");
    const std::string log = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/open-url-shell.log";
    std::remove(log.c_str());
    setenv("BRANNOC_SHELL_LOG", log.c_str(), 1);
    // Discards messages already waiting, so that the first case cannot count an older quit.
    TakeQuit();
    struct
    {
        const WCHAR* pszUrl;
        BYTE bQuit;
        HRESULT hr;
        const char* pszLogged;
    } kCases[] = {
        {u"https://example.org/game?id=3", 0, RESULT_OK, "open https://example.org/game?id=3\n"},
        {u"http://example.org/", 1, RESULT_OK, "open http://example.org/\n"},
        {u"file:///etc/passwd", 0, RESULT_FAILED, ""},
        {u"javascript:alert(1)", 1, RESULT_FAILED, ""},
        {u"", 0, RESULT_FAILED, ""},
        {nullptr, 0, RESULT_FAILED, ""},
    };
    for (const auto& c : kCases)
    {
        // The log goes before each case, so its content comes from this call alone.
        std::remove(log.c_str());
        EXPECT_EQ(OpenUrl(c.pszUrl, c.bQuit, nullptr), c.hr);
        EXPECT_EQ(ReadAll(log), c.pszLogged);
        // The quit message depends on the flag and not on the result: the javascript address fails
        // with the flag set and still posts it.
        EXPECT_EQ(TakeQuit(), c.bQuit != 0);
    }
    unsetenv("BRANNOC_SHELL_LOG");
    std::remove(log.c_str());
}
} // namespace
