// Kernel services: clocks, sleeping, debugger output, files and folders with UTF-16 paths, errors, environment.
#pragma once

#include <cstdio>

#include "platform/win32/Types.h"

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct SECURITY_ATTRIBUTES;

// Error codes of GetLastError.
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_ALREADY_EXISTS 183
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILE_TOO_LARGE 223
#define ERROR_DIRECTORY 267
#define ERROR_IO_DEVICE 1117
#define ERROR_CANT_ACCESS_FILE 1920
// The layer's own code (bit 29 marks codes that are no system's): a folder, or the link at its name, is another
// user's (LayerMakeOwnFolder).
#define ERROR_LAYER_FOREIGN_FOLDER 0x20000001

// Clocks. With BRANNOC_VIRTUAL_CLOCK=1 they read a virtual clock that only Sleep and the test seams move.
BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency);
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);
void GetLocalTime(LPSYSTEMTIME pTime);

// Debugger output: no debugger is ever attached, so the text is dropped.
void OutputDebugStringW(LPCWSTR pszText);

// The program's own module.
HMODULE GetModuleHandleW(LPCWSTR pszModuleName);
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR pszFileName, DWORD nSize);

// Run-time look-up of the layer's own library "user32.dll" (letter case ignored): its exports are the
// layer's functions of those names. Any other library is not found (ERROR_MOD_NOT_FOUND).
typedef INT_PTR(WINAPI* FARPROC)();
HMODULE LoadLibraryW(LPCWSTR pszFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszProcName);
BOOL FreeLibrary(HMODULE hModule);

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD dwError);

// Files and folders. Paths follow the layer's rules: "\\" becomes "/", "folder/.." collapses in the text; a file
// opened for reading alone is found by its exact name first, then case-insensitively in its folder, while every
// call that creates, writes, moves or deletes takes the name exactly as it is given.
FILE* _wfopen(const WCHAR* pszPath, const WCHAR* pszMode);
// Low-level open of the C runtime: the flags below; a file it creates gets the permission bits of pmode and
// no others (_S_IREAD | _S_IWRITE: its owner alone may read and write it). -1 on failure. It is the layer's open
// for the user's own files and the log: by the exact name, never through a symbolic link at that name, and only
// a regular file (a link, a folder, a FIFO or a device there fails with ERROR_CANT_ACCESS_FILE, without waiting
// on it); with _O_CREAT | _O_EXCL it fails where anything at all stands at the name.
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_BINARY 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
int _wsopen(const WCHAR* pszPath, int iFlags, int iPermissions);
FILE* _wfdopen(int fd, const WCHAR* pszMode);
int _close(int fd);
// The system's error code (as GetLastError gives it) of the C runtime's last failed file call: a write, a flush or
// a close of a FILE stream among them. Returns 0.
int _get_doserrno(DWORD* pValue);
BOOL CreateDirectoryW(LPCWSTR pszPath, SECURITY_ATTRIBUTES* pAttributes);
// Never replaces an existing target.
BOOL MoveFileW(LPCWSTR pszExisting, LPCWSTR pszNew);
// MoveFileW, or with MOVEFILE_REPLACE_EXISTING a rename that replaces the target in one step (files only).
// With MOVEFILE_WRITE_THROUGH the call returns once the move is on the disk: a file's contents are flushed
// before the rename and the folders' entries after it. Once the rename is done the move is done: a folder whose
// entries cannot be flushed then is reported on standard error, and the call still succeeds.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008
BOOL MoveFileExW(LPCWSTR pszExisting, LPCWSTR pszNew, DWORD dwFlags);
BOOL DeleteFileW(LPCWSTR pszPath);
// The layer's own: makes the folder when it is missing (for its owner alone, as CreateDirectoryW does) and makes
// sure it is the caller's own before files go into it. A folder of the caller's that others may enter, read or
// write in is tightened to its owner alone (0700); a link at its name is taken only when the link and the folder
// it leads to are both the caller's. FALSE, with GetLastError: ERROR_PATH_NOT_FOUND when a folder above it is
// missing, ERROR_DIRECTORY when something other than a folder stands at its name or at a folder's above it,
// ERROR_LAYER_FOREIGN_FOLDER when it (or the link at its name) is another user's, ERROR_ACCESS_DENIED when it
// cannot be made, entered or tightened.
BOOL LayerMakeOwnFolder(LPCWSTR pszPath);

// The system's language from the locale (LC_ALL, then LC_MESSAGES, then LANG): a Windows language identifier,
// English (United States) for "C", "POSIX", an unset locale or a language the table does not know.
LANGID GetSystemDefaultLangID();

// Environment. "APPDATA", when unset, falls back to $XDG_DATA_HOME (when absolute), then to ~/.local/share; that
// folder is made (mode 0700, with the missing folders above it) when it does not exist.
DWORD GetEnvironmentVariableW(LPCWSTR pszName, LPWSTR pszBuffer, DWORD nSize);
