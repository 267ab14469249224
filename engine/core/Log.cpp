// The log writer.
#include "engine/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Format.h"
#include "platform/win32/Utf.h"
#include "platform/win32/Win32.h"

namespace
{
// BRANNOC_LOG_ALL=1 (tests): the lines passed with the enable flag clear are written too.
bool LogAllLines()
{
    const char* psz = std::getenv("BRANNOC_LOG_ALL");
    return psz && psz[0] == '1' && psz[1] == 0;
}
} // namespace

void WriteLog(const WCHAR* pszLogPath, BYTE bEnable, const WCHAR* pszFormat, ...)
{
    if (!bEnable && !LogAllLines())
        return;
    WCHAR szMessage[4096];
    va_list args;
    va_start(args, pszFormat);
    FormatStringV(szMessage, 4096, pszFormat, args);
    va_end(args);
    OutputDebugStringW(szMessage);
    const std::string text = Utf16ToUtf8(szMessage);
    std::fputs(text.c_str(), stderr);
    if (!pszLogPath || !pszLogPath[0])
        return;
    // Appended to a regular file of that exact name, never through a link there; a new log is its owner's alone,
    // and a log that another user made first (where others may make files) is not written for them.
    const int fd = _wsopen(pszLogPath, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
    {
        static std::atomic<bool> s_bForeignTold{false};
        if (GetLastError() == ERROR_LAYER_FOREIGN_FILE && !s_bForeignTold.exchange(true))
            std::fprintf(stderr, "# WriteLog: the log \"%s\" is another user's file: nothing is written to it\n",
                         Utf16ToUtf8(pszLogPath).c_str());
        return;
    }
    if (FILE* pFile = _wfdopen(fd, u"a"))
    {
        std::fputs(text.c_str(), pFile);
        std::fflush(pFile);
        std::fclose(pFile);
    }
    else
        _close(fd);
}
