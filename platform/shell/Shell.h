// The Shell: ShellExecuteExW, which opens web addresses in the user's browser.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/User.h"

typedef struct SLayerKey* HKEY;

// fMask bits the layer takes; any other bit makes the call fail with ERROR_INVALID_PARAMETER.
#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_NO_UI 0x00000400

// hInstApp after a failure (above 32 after a success).
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFOW
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union
    {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
};
typedef SHELLEXECUTEINFOW* LPSHELLEXECUTEINFOW;

// Only the verb "open" (or none, which means it) of an http or https address is carried out, and the
// check comes before anything else: any other address fails with ERROR_ACCESS_DENIED and reaches neither
// a program nor the BRANNOC_SHELL_LOG file. The address is handed to xdg-open as one argument, never
// through a shell; the call does not wait for the browser. No process handle is given back.
// With BRANNOC_SHELL_LOG=FILE (tests) the verb and the address are appended to FILE as one line instead.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pInfo);
