// Files, folders, errors, environment and the program's module, with the layer's path rules.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
thread_local DWORD g_dwLastError = ERROR_SUCCESS;

DWORD ErrorFromErrno(int iErrno)
{
    switch (iErrno)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    // A write past the process's file size limit (SIGXFSZ is ignored, so the write fails instead).
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EMFILE:
    case ENFILE:
        LayerNoteStartFailure(LAYER_START_FILES, iErrno == EMFILE ? "" : "the system's limit is reached");
        return ERROR_TOO_MANY_OPEN_FILES;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0;
}

std::vector<std::string>* g_pFileCalls = nullptr;

void RecordFileCall(const std::string& strCall)
{
    if (g_pFileCalls)
        g_pFileCalls->push_back(strCall);
}

// Forces a file's or a folder's contents (a folder's: its entries) to the disk.
bool SyncPath(const std::string& strPath, bool bFolder)
{
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | (bFolder ? O_DIRECTORY : O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0)
        return false;
    RecordFileCall("fsync " + strPath);
    bool bSynced = fsync(fd) == 0;
    // Some file systems cannot sync a folder; the entry is then as safe as they make it.
    if (!bSynced && bFolder && (errno == EINVAL || errno == ENOTSUP))
        bSynced = true;
    const int iErrno = errno;
    close(fd);
    errno = iErrno;
    return bSynced;
}

// Flushes a folder's entries after a move into strTarget. The file is in its place by then, so a folder that
// cannot be flushed does not undo the move: it is reported with the reason the system gave.
void SyncFolderOfMove(const std::string& strFolder, const std::string& strTarget)
{
    if (SyncPath(strFolder, true))
        return;
    const int iErrno = errno;
    std::fprintf(stderr, "MoveFileExW: \"%s\" is in place, but its folder \"%s\" was not flushed: %s (errno %d)\n",
                 strTarget.c_str(), strFolder.c_str(), std::strerror(iErrno), iErrno);
}

std::string FolderOf(const std::string& strPath)
{
    const size_t iSlash = strPath.rfind('/');
    if (iSlash == std::string::npos)
        return ".";
    return iSlash == 0 ? "/" : strPath.substr(0, iSlash);
}

// Creates a folder and the folders above it that are missing, each for its owner alone.
bool MakeFolders(const std::string& strPath)
{
    struct stat st;
    if (strPath.empty() || stat(strPath.c_str(), &st) == 0)
        return !strPath.empty() && S_ISDIR(st.st_mode);
    const std::string strParent = FolderOf(strPath);
    if (strParent != strPath && !MakeFolders(strParent))
        return false;
    RecordFileCall("mkdir " + strPath);
    return mkdir(strPath.c_str(), 0700) == 0 || errno == EEXIST;
}
} // namespace

void LayerRecordFileCalls(std::vector<std::string>* pCalls)
{
    g_pFileCalls = pCalls;
}

std::u16string LayerFoldCase(const std::u16string& s)
{
    std::u16string out(s);
    for (char16_t& c : out)
    {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 0x20);
    }
    return out;
}

std::string LayerNormalizePath(const WCHAR* pszPath)
{
    std::string strIn = Utf16ToUtf8(pszPath);
    for (char& c : strIn)
    {
        if (c == '\\')
            c = '/';
    }
    const bool bAbsolute = !strIn.empty() && strIn[0] == '/';
    const bool bTrailing = strIn.size() > 1 && strIn.back() == '/';
    // Split into parts; "." and empty parts vanish, ".." removes the part before it when there is one.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= strIn.size())
    {
        size_t j = strIn.find('/', i);
        if (j == std::string::npos)
            j = strIn.size();
        std::string part = strIn.substr(i, j - i);
        if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!bAbsolute)
                parts.push_back(part);
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        i = j + 1;
    }
    std::string out = bAbsolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k)
    {
        if (k)
            out += '/';
        out += parts[k];
    }
    if (bTrailing && !parts.empty())
        out += '/';
    if (out.empty())
        out = bAbsolute ? "/" : ".";
    return out;
}

std::string LayerResolvePath(const WCHAR* pszPath)
{
    std::string strPath = LayerNormalizePath(pszPath);
    if (Exists(strPath))
        return strPath;
    std::string strFolder, strName;
    const size_t iSlash = strPath.rfind('/');
    if (iSlash == std::string::npos)
        strName = strPath;
    else
    {
        strFolder = strPath.substr(0, iSlash + 1);
        strName = strPath.substr(iSlash + 1);
    }
    if (strName.empty())
        return strPath;
    DIR* pDir = opendir(strFolder.empty() ? "." : strFolder.c_str());
    if (!pDir)
        return strPath;
    const std::u16string strWanted = LayerFoldCase(Utf8ToUtf16(strName));
    std::string strFound;
    while (dirent* pEntry = readdir(pDir))
    {
        if (LayerFoldCase(Utf8ToUtf16(pEntry->d_name)) == strWanted)
        {
            strFound = pEntry->d_name;
            break;
        }
    }
    closedir(pDir);
    return strFound.empty() ? strPath : strFolder + strFound;
}

FILE* _wfopen(const WCHAR* pszPath, const WCHAR* pszMode)
{
    if (!pszPath || !pszMode)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const std::string strMode = Utf16ToUtf8(pszMode);
    // Only a file read alone may be found under another case of its name.
    const bool bWriting = strMode.find_first_of("wa+") != std::string::npos;
    const std::string strPath = bWriting ? LayerNormalizePath(pszPath) : LayerResolvePath(pszPath);
    if (bWriting)
        RecordFileCall("open " + strPath);
    FILE* pFile = std::fopen(strPath.c_str(), strMode.c_str());
    if (!pFile)
        g_dwLastError = ErrorFromErrno(errno);
    return pFile;
}

int _wsopen(const WCHAR* pszPath, int iFlags, int iPermissions)
{
    if (!pszPath || (iFlags & ~(_O_WRONLY | _O_RDWR | _O_APPEND | _O_CREAT | _O_TRUNC | _O_EXCL | _O_BINARY)) ||
        (iFlags & (_O_WRONLY | _O_RDWR)) == (_O_WRONLY | _O_RDWR) || (iPermissions & ~(_S_IREAD | _S_IWRITE)))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    int iOpen = (iFlags & _O_RDWR) ? O_RDWR : (iFlags & _O_WRONLY) ? O_WRONLY : O_RDONLY;
    if (iFlags & _O_APPEND)
        iOpen |= O_APPEND;
    if (iFlags & _O_CREAT)
        iOpen |= O_CREAT;
    if (iFlags & _O_TRUNC)
        iOpen |= O_TRUNC;
    if (iFlags & _O_EXCL)
        iOpen |= O_EXCL;
    mode_t mode = 0;
    if (iPermissions & _S_IREAD)
        mode |= S_IRUSR;
    if (iPermissions & _S_IWRITE)
        mode |= S_IWUSR;
    const std::string strPath = LayerNormalizePath(pszPath);
    if (iFlags & (_O_WRONLY | _O_RDWR | _O_CREAT))
        RecordFileCall("open " + strPath);
    // Never through a link at the name; O_NONBLOCK keeps a FIFO's or a device's open from waiting on a peer, and
    // what is not a regular file is closed again before anything reads or writes it.
    const int fd = open(strPath.c_str(), iOpen | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0)
    {
        const int iErrno = errno;
        g_dwLastError =
            (iErrno == ELOOP || iErrno == ENXIO || iErrno == EISDIR) ? ERROR_CANT_ACCESS_FILE : ErrorFromErrno(iErrno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        close(fd);
        g_dwLastError = ERROR_CANT_ACCESS_FILE;
        return -1;
    }
    return fd;
}

FILE* _wfdopen(int fd, const WCHAR* pszMode)
{
    if (fd < 0 || !pszMode)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    FILE* pFile = fdopen(fd, Utf16ToUtf8(pszMode).c_str());
    if (!pFile)
        g_dwLastError = ErrorFromErrno(errno);
    return pFile;
}

int _close(int fd)
{
    return close(fd) == 0 ? 0 : -1;
}

int _get_doserrno(DWORD* pValue)
{
    if (pValue)
        *pValue = errno ? ErrorFromErrno(errno) : ERROR_SUCCESS;
    return 0;
}

BOOL CreateDirectoryW(LPCWSTR pszPath, SECURITY_ATTRIBUTES*)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const std::string strPath = LayerNormalizePath(pszPath);
    RecordFileCall("mkdir " + strPath);
    // Without security attributes Windows gives a folder the access of the folder it is made in, which in the
    // user's profile is the user's alone: here it is made for its owner alone.
    if (mkdir(strPath.c_str(), 0700) != 0)
    {
        g_dwLastError = (errno == ENOENT) ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR pszExisting, LPCWSTR pszNew)
{
    if (!pszExisting || !pszNew)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const std::string strFrom = LayerNormalizePath(pszExisting);
    const std::string strTo = LayerNormalizePath(pszNew);
    if (!Exists(strFrom))
    {
        g_dwLastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (Exists(strTo))
    {
        g_dwLastError = ERROR_ALREADY_EXISTS;
        return FALSE;
    }
    // A hard link fails when the target appeared meanwhile, so nothing is ever replaced.
    RecordFileCall("link " + strFrom + " " + strTo);
    if (link(strFrom.c_str(), strTo.c_str()) == 0)
    {
        RecordFileCall("unlink " + strFrom);
        unlink(strFrom.c_str());
        return TRUE;
    }
    if (errno == EEXIST)
    {
        g_dwLastError = ERROR_ALREADY_EXISTS;
        return FALSE;
    }
    // Folders and file systems without hard links: a plain rename after the check above.
    RecordFileCall("rename " + strFrom + " " + strTo);
    if (rename(strFrom.c_str(), strTo.c_str()) != 0)
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR pszExisting, LPCWSTR pszNew, DWORD dwFlags)
{
    if (dwFlags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (!pszExisting || !pszNew)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const std::string strFrom = LayerNormalizePath(pszExisting);
    const std::string strTo = LayerNormalizePath(pszNew);
    const bool bWriteThrough = (dwFlags & MOVEFILE_WRITE_THROUGH) != 0;
    struct stat st;
    if (lstat(strFrom.c_str(), &st) != 0)
    {
        g_dwLastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    // Write-through: the file's contents reach the disk before its new name does, so that after a crash or a
    // power cut the target is the old file or the whole new one.
    if (bWriteThrough && S_ISREG(st.st_mode) && !SyncPath(strFrom, false))
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
    {
        if (!MoveFileW(pszExisting, pszNew))
            return FALSE;
    }
    else
    {
        // As on Windows, a folder is never put in the place of another file or folder.
        struct stat target;
        if (S_ISDIR(st.st_mode) || (lstat(strTo.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
        {
            g_dwLastError = ERROR_ACCESS_DENIED;
            return FALSE;
        }
        // rename() replaces the target in one step: a reader sees the old file or the new one, never a part.
        RecordFileCall("rename " + strFrom + " " + strTo);
        if (rename(strFrom.c_str(), strTo.c_str()) != 0)
        {
            g_dwLastError = ErrorFromErrno(errno);
            return FALSE;
        }
    }
    // ... and the folders' entries follow before the call returns.
    if (bWriteThrough)
    {
        const std::string strToFolder = FolderOf(strTo), strFromFolder = FolderOf(strFrom);
        SyncFolderOfMove(strToFolder, strTo);
        if (strFromFolder != strToFolder)
            SyncFolderOfMove(strFromFolder, strTo);
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR pszPath)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const std::string strPath = LayerNormalizePath(pszPath);
    RecordFileCall("unlink " + strPath);
    if (unlink(strPath.c_str()) != 0)
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL LayerMakeOwnFolder(LPCWSTR pszPath)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    std::string strPath = LayerNormalizePath(pszPath);
    // Without its last "/", the name is the folder's own entry (a link at it is not followed by lstat).
    if (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    auto Fail = [](DWORD dwError)
    {
        g_dwLastError = dwError;
        return FALSE;
    };
    auto FolderError = [](int iErrno)
    {
        return iErrno == ENOENT                                         ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND)
               : iErrno == ENOTDIR                                      ? static_cast<DWORD>(ERROR_DIRECTORY)
               : iErrno == EACCES || iErrno == EPERM || iErrno == EROFS ? static_cast<DWORD>(ERROR_ACCESS_DENIED)
                                                                        : ErrorFromErrno(iErrno);
    };
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
            return Fail(FolderError(errno));
        RecordFileCall("mkdir " + strPath);
        if (mkdir(strPath.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(FolderError(errno));
        if (lstat(strPath.c_str(), &st) != 0)
            return Fail(FolderError(errno));
    }
    const uid_t uid = geteuid();
    const bool bLink = S_ISLNK(st.st_mode);
    if (!bLink && !S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (st.st_uid != uid)
        return Fail(ERROR_LAYER_FOREIGN_FOLDER);
    // What is checked and tightened is the folder opened, whatever takes the name's place meanwhile.
    const int fd = open(strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
    {
        // A link that leads nowhere, or not to a folder, stands where the folder should.
        const bool bNoFolder = errno == ELOOP || errno == ENOTDIR || (bLink && errno == ENOENT);
        return Fail(bNoFolder ? static_cast<DWORD>(ERROR_DIRECTORY) : FolderError(errno));
    }
    struct stat folder;
    DWORD dwError = ERROR_SUCCESS;
    if (fstat(fd, &folder) != 0)
        dwError = FolderError(errno);
    else if (folder.st_uid != uid)
        dwError = ERROR_LAYER_FOREIGN_FOLDER;
    else if (folder.st_mode & 077)
    {
        RecordFileCall("chmod " + strPath);
        if (fchmod(fd, 0700) != 0)
            dwError = ERROR_ACCESS_DENIED;
    }
    close(fd);
    return dwError == ERROR_SUCCESS ? TRUE : Fail(dwError);
}

DWORD GetLastError()
{
    return g_dwLastError;
}

void SetLastError(DWORD dwError)
{
    g_dwLastError = dwError;
}

DWORD GetEnvironmentVariableW(LPCWSTR pszName, LPWSTR pszBuffer, DWORD nSize)
{
    if (!pszName)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    const std::string strName = Utf16ToUtf8(pszName);
    std::string strValue;
    const char* psz = std::getenv(strName.c_str());
    if (psz)
        strValue = psz;
    else if (strName == "APPDATA")
    {
        // The user data folder: $XDG_DATA_HOME, else ~/.local/share. A relative XDG_DATA_HOME is not valid and is
        // ignored, as the XDG base directory rules ask (it would name a folder below the working directory).
        const char* pszXdg = std::getenv("XDG_DATA_HOME");
        if (pszXdg && *pszXdg == '/')
            strValue = pszXdg;
        else
        {
            const char* pszHome = std::getenv("HOME");
            if (!pszHome || !*pszHome)
            {
                const passwd* pw = getpwuid(getuid());
                pszHome = pw ? pw->pw_dir : nullptr;
            }
            if (!pszHome)
            {
                g_dwLastError = ERROR_ENVVAR_NOT_FOUND;
                return 0;
            }
            strValue = std::string(pszHome) + "/.local/share";
        }
        // Windows' folder always exists; this one is made when missing, for its owner alone (as the XDG base
        // directory rules ask), so that the user's files can go into it. What cannot be made is left to the
        // caller's own folder creation to report.
        MakeFolders(strValue);
    }
    else
    {
        g_dwLastError = ERROR_ENVVAR_NOT_FOUND;
        return 0;
    }
    const std::u16string strWide = Utf8ToUtf16(strValue);
    const DWORD dwNeeded = static_cast<DWORD>(strWide.size());
    if (!pszBuffer || nSize <= dwNeeded)
        return dwNeeded + 1; // size needed, terminator included
    strWide.copy(pszBuffer, strWide.size());
    pszBuffer[strWide.size()] = 0;
    return dwNeeded;
}

HMODULE GetModuleHandleW(LPCWSTR pszModuleName)
{
    // Only the program's own module is known; its handle is an address inside it.
    static char s_cModule;
    if (pszModuleName)
    {
        g_dwLastError = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&s_cModule);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR pszFileName, DWORD nSize)
{
    if (!pszFileName || nSize == 0)
        return 0;
    char szPath[4096];
    const ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (n <= 0)
    {
        g_dwLastError = ErrorFromErrno(errno);
        return 0;
    }
    szPath[n] = 0;
    const std::u16string strWide = Utf8ToUtf16(szPath);
    // Like Windows: a short buffer receives a truncated, terminated path and the result is its size.
    const size_t nCopy = strWide.size() < nSize ? strWide.size() : nSize - 1;
    strWide.copy(pszFileName, nCopy);
    pszFileName[nCopy] = 0;
    return strWide.size() < nSize ? static_cast<DWORD>(nCopy) : nSize;
}
