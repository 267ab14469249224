// ShellExecuteExW on Linux: "open" of an http or https address through xdg-open, or into the test log.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/shell/Shell.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Utf.h"

extern char** environ;

namespace
{
// Programs started and not reaped yet; each call reaps those that have ended.
std::vector<pid_t> g_vStarted;

bool StartsWithFolded(const std::u16string& s, const char* pszPrefix)
{
    size_t i = 0;
    for (; pszPrefix[i]; ++i)
    {
        if (i >= s.size())
            return false;
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(pszPrefix[i]))
            return false;
    }
    return true;
}

// An http or https address with a host part, and no blank or control unit that could end or split it.
bool IsWebAddress(const WCHAR* pszFile)
{
    if (!pszFile)
        return false;
    const std::u16string s(pszFile);
    size_t nScheme = 0;
    if (StartsWithFolded(s, "http://"))
        nScheme = 7;
    else if (StartsWithFolded(s, "https://"))
        nScheme = 8;
    else
        return false;
    if (s.size() <= nScheme || s[nScheme] == u'/')
        return false;
    for (char16_t c : s)
    {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool IsOpenVerb(const WCHAR* pszVerb)
{
    return !pszVerb || !pszVerb[0] || std::u16string(pszVerb) == u"open";
}

void ReapStarted()
{
    for (size_t i = 0; i < g_vStarted.size();)
    {
        if (waitpid(g_vStarted[i], nullptr, WNOHANG) != 0)
            g_vStarted.erase(g_vStarted.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
}

BOOL Fail(SHELLEXECUTEINFOW* pInfo, DWORD dwError, INT_PTR iInstApp)
{
    if (pInfo)
        pInfo->hInstApp = reinterpret_cast<HINSTANCE>(iInstApp);
    SetLastError(dwError);
    return FALSE;
}
} // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pInfo)
{
    if (!pInfo || pInfo->cbSize != sizeof(SHELLEXECUTEINFOW) ||
        (pInfo->fMask & ~static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI)))
        return Fail(pInfo, ERROR_INVALID_PARAMETER, SE_ERR_FNF);
    pInfo->hProcess = nullptr;
    // The filter comes first: a refused address is neither started nor logged.
    if (!IsOpenVerb(pInfo->lpVerb) || !IsWebAddress(pInfo->lpFile))
        return Fail(pInfo, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
    const std::string strAddress = Utf16ToUtf8(pInfo->lpFile);
    if (const char* pszLog = std::getenv("BRANNOC_SHELL_LOG"); pszLog && *pszLog)
    {
        FILE* pFile = std::fopen(pszLog, "a");
        if (!pFile)
            return Fail(pInfo, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
        std::fprintf(pFile, "open %s\n", strAddress.c_str());
        const bool bWritten = std::fclose(pFile) == 0;
        if (!bWritten)
            return Fail(pInfo, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
        pInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
        return TRUE;
    }
    ReapStarted();
    char szProgram[] = "xdg-open";
    std::string strArgument = strAddress;
    char* argv[] = {szProgram, strArgument.data(), nullptr};
    pid_t pid = 0;
    // The program ignores SIGXFSZ for its own writes; the browser gets the signal's default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int iSpawned = posix_spawnp(&pid, szProgram, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (iSpawned != 0)
        return Fail(pInfo, ERROR_FILE_NOT_FOUND, SE_ERR_NOASSOC);
    g_vStarted.push_back(pid);
    pInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    return TRUE;
}
