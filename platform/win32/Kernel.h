// Kernel services: clocks, sleeping, debugger output, files and folders with UTF-16 paths, errors, environment.
#pragma once

#include <cstdio>
#include <sys/types.h>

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
#define ERROR_INVALID_DATA 13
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
// user's (LayerTakeOwnFolder).
#define ERROR_LAYER_FOREIGN_FOLDER 0x20000001
// A file opened for writing (_wsopen, LayerOpenInFolder) is another user's.
#define ERROR_LAYER_FOREIGN_FILE 0x20000002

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
// on it), which, opened for writing, must be the caller's own (else ERROR_LAYER_FOREIGN_FILE, and nothing is written
// or emptied); with _O_CREAT | _O_EXCL it fails where anything at all stands at the name, and the file it makes is
// held locked (flock) for as long as it is open.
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
// The layer's own check of a folder of the caller's own, before files go into it or sockets are bound there: true
// when the folder at the path is the caller's and closed to others (group and others have no access). What stood at
// the name is looked at without following a link; a link of the caller's to a folder of the caller's counts as the
// folder unless OWN_FOLDER_NO_LINK says otherwise. A folder of the caller's with a wider mode is tightened to 0700
// unless OWN_FOLDER_AS_IT_IS says otherwise. What is checked and tightened is the folder opened, whatever takes
// the name's place meanwhile. GetLastError: ERROR_SUCCESS when taken; ERROR_PATH_NOT_FOUND when it (without
// OWN_FOLDER_MAKE) or a folder above it is missing; ERROR_DIRECTORY when something other than a folder stands at
// its name or at a folder's above it (also a link refused); ERROR_LAYER_FOREIGN_FOLDER when it, the link at its
// name or the folder that link leads to is another user's; ERROR_ACCESS_DENIED when it cannot be made, entered or
// tightened, or is open to others and kept as it is.
#define OWN_FOLDER_MAKE 0x1      // made, for the caller alone, when nothing stands at the name
#define OWN_FOLDER_NO_LINK 0x2   // a link at the name is refused, even the caller's own to a folder of the caller's
#define OWN_FOLDER_AS_IT_IS 0x4  // a wider mode is refused, not tightened (a folder that is not the caller's to change)
#define OWN_FOLDER_KEEP_OPEN 0x8 // SOwnFolder::fd holds the folder taken, opened O_DIRECTORY, for the caller to close

enum class EOwnFolder
{
    Taken,     // the caller's own, closed to others (made or tightened where the flags allow)
    Missing,   // nothing at the name (without OWN_FOLDER_MAKE), or a folder above it is missing
    NotFolder, // a file, FIFO, socket or device; a link that leads nowhere or not to a folder; a file above it
    Link,      // a link, refused by OWN_FOLDER_NO_LINK (whoever's it is)
    Foreign,   // another user's folder, link at the name, or folder a link of the caller's leads to
    Open,      // the caller's, open to others, kept as it is (OWN_FOLDER_AS_IT_IS)
    Failed,    // cannot be made, entered or tightened (permissions, a read-only disk)
};

// What LayerTakeOwnFolder found and did.
struct SOwnFolder
{
    EOwnFolder eResult = EOwnFolder::Failed;
    mode_t modeFound = 0;    // type and mode of what stood at the name (lstat), 0 when nothing did
    uid_t uidFound = 0;      // its owner, or the owner of the folder a link leads to when that is another user's
    bool bMade = false;      // made by this call
    bool bTightened = false; // its mode was wider and is now 0700
    int fd = -1;             // with OWN_FOLDER_KEEP_OPEN and Taken: the folder, opened; else -1
};

BOOL LayerTakeOwnFolder(LPCWSTR pszPath, DWORD dwFlags, SOwnFolder* pOut = nullptr);

// Folders held open (the descriptor of LayerOpenFolder, or of LayerTakeOwnFolder with OWN_FOLDER_KEEP_OPEN; the
// caller closes it with _close): the calls below take a name in that folder (one entry: no "/" and no "..", else
// ERROR_INVALID_PARAMETER) and act in the folder opened, whatever takes its name or the names above it meanwhile,
// so that what was checked is what is written. Each follows the rules of its form by path: LayerTakeOwnFolder,
// _wsopen, MoveFileExW (a write-through move flushes the file, then the folder held open) and DeleteFileW.
BOOL LayerTakeOwnFolderAt(int fdFolder, LPCWSTR pszName, DWORD dwFlags, SOwnFolder* pOut = nullptr);
int LayerOpenInFolder(int fdFolder, LPCWSTR pszName, int iFlags, int iPermissions);
BOOL LayerMoveInFolder(int fdFolder, LPCWSTR pszExisting, LPCWSTR pszNew, DWORD dwFlags);
BOOL LayerDeleteInFolder(int fdFolder, LPCWSTR pszName);
// A folder opened as it is (links followed), for the calls above; -1 with ERROR_PATH_NOT_FOUND when it is missing,
// ERROR_DIRECTORY when something other than a folder stands there.
int LayerOpenFolder(LPCWSTR pszPath);
// The name of a new file in the folder for a writer of pszTarget, to be moved over it once written: "TARGET.PID-N.tmp",
// unique to the writer (its process and a count of the names the process was given), into pszName (nUnits, the
// terminator included). Files of that form that a writer left behind (it ended before its move) are removed first,
// once no open file holds them and they were last written a minute ago or more; a live writer's file stays.
BOOL LayerNameTemporaryFile(int fdFolder, LPCWSTR pszTarget, WCHAR* pszName, DWORD nUnits);

// A folder that another user could change: they could rename, replace or remove what it holds.
struct SFolderOthersCanChange
{
    WCHAR szPath[MAX_PATH] = {}; // the folder as the system names it now; empty when it cannot tell
    uid_t uidOwner = 0;
    mode_t mode = 0;
    bool bOtherOwner = false; // it is another user's (neither the caller's nor root's); else others may write in it
};
// True when another user can change the folder held open, or a folder above it up to the caller's home (up to the
// root when it is not in the home): the folder is another user's than the caller's or root's, or its group (unless
// it is the caller's own private group: named after the caller, with no other member) or others may write in it
// without the sticky bit. The nearest such folder goes into pOut.
BOOL LayerFindFolderOthersCanChange(int fdFolder, SFolderOthersCanChange* pOut);

// The layer's own: finds the program's data folder, a folder below the working folder in the program's form
// ("Data_full_Win32\\"), searched in this order: the working folder, the program's own folder (the program's
// file, links resolved), then the installed data folder of the program's prefix (share/brannoc/ of the prefix
// whose bin/ holds the program). Found elsewhere than in the working folder, every relative path into the data
// folder (such as "Data_full_Win32\\sounds\\click.wav") opens from then on where it was found. Returns where it
// is; a later call searches anew.
#define LAYER_DATA_FOLDER_MISSING 0
#define LAYER_DATA_FOLDER_IN_WORKING_FOLDER 1
#define LAYER_DATA_FOLDER_BESIDE_PROGRAM 2
#define LAYER_DATA_FOLDER_IN_PREFIX 3
DWORD LayerFindDataFolder(LPCWSTR pszFolder);

// The system's language from the locale (LC_ALL, then LC_MESSAGES, then LANG): a Windows language identifier,
// English (United States) for "C", "POSIX", an unset locale or a language the table does not know.
LANGID GetSystemDefaultLangID();

// Environment. "APPDATA", when unset, falls back to $XDG_DATA_HOME (when absolute), then to ~/.local/share, and
// "LOCALAPPDATA" to $XDG_STATE_HOME, then to ~/.local/state; that folder is made (mode 0700, with the missing
// folders above it) when it does not exist.
DWORD GetEnvironmentVariableW(LPCWSTR pszName, LPWSTR pszBuffer, DWORD nSize);
