// The log writer.
#pragma once

#include "platform/win32/Types.h"

// With bEnable 0 returns at once (unless BRANNOC_LOG_ALL=1, a test seam, asks for every line). Otherwise formats the
// message (FormatString meanings, at most 4,095 units; longer ones are cut), sends it to the debugger output and
// standard error, and appends it to the file pszLogPath when one is given and can be opened.
void WriteLog(const WCHAR* pszLogPath, BYTE bEnable, const WCHAR* pszFormat, ...);
