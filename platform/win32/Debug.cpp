// Debugger output.
#include "platform/win32/Win32.h"

// No debugger listens here; the log writer sends the same text to standard error itself.
void OutputDebugStringW(LPCWSTR pszText)
{
    (void)pszText;
}
