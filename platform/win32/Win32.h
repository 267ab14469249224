// Win32 core functions of the platform layer (kernel services, files, debugging).
#pragma once

#include <cstdio>

#include "platform/win32/Types.h"

// High-resolution counter and tick count (a virtual clock under BRANNOC_VIRTUAL_CLOCK=1).
BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency);
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);

// Debugger output.
void OutputDebugStringW(LPCWSTR pszText);

// Opens a file by a UTF-16 path in Windows form ("Data_full_Win32\\a.pak") with a mode such as u"rb".
FILE* _wfopen(const WCHAR* pszPath, const WCHAR* pszMode);
