// Files, folders, errors, environment and the program's module, with the layer's path rules.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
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

bool ExistsAt(int fdFolder, const std::string& strPath)
{
    struct stat st;
    return fstatat(fdFolder, strPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Exists(const std::string& strPath)
{
    return ExistsAt(AT_FDCWD, strPath);
}

std::vector<std::string>* g_pFileCalls = nullptr;

void RecordFileCall(const std::string& strCall)
{
    if (g_pFileCalls)
        g_pFileCalls->push_back(strCall);
}

// The path a folder held open has now, as the system names it (a folder renamed since it was opened has its new
// name); "." for the working folder.
std::string FolderPathOf(int fdFolder)
{
    if (fdFolder == AT_FDCWD)
        return ".";
    char szPath[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fdFolder)).c_str(), szPath, sizeof(szPath) - 1);
    return n > 0 ? std::string(szPath, static_cast<size_t>(n)) : "(folder " + std::to_string(fdFolder) + ")";
}

// A call by path is recorded as "VERB ARGS", one relative to a folder held open as "VERBat FOLDER ARGS".
void RecordCallAt(int fdFolder, const char* pszVerb, const std::string& strArgs)
{
    if (!g_pFileCalls)
        return;
    if (fdFolder == AT_FDCWD)
        RecordFileCall(std::string(pszVerb) + " " + strArgs);
    else
        RecordFileCall(std::string(pszVerb) + "at " + FolderPathOf(fdFolder) + " " + strArgs);
}

// Forces a file's or a folder's contents (a folder's: its entries) to the disk.
bool SyncAt(int fdFolder, const std::string& strPath, bool bFolder)
{
    const int fd =
        openat(fdFolder, strPath.c_str(), O_RDONLY | O_CLOEXEC | (bFolder ? O_DIRECTORY : O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0)
        return false;
    RecordCallAt(fdFolder, "fsync", strPath);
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
void SyncFolderOfMove(int fdFolder, const std::string& strFolder, const std::string& strTarget)
{
    if (SyncAt(fdFolder, strFolder, true))
        return;
    const int iErrno = errno;
    const std::string strWhere = fdFolder == AT_FDCWD ? "" : FolderPathOf(fdFolder) + "/";
    std::fprintf(stderr, "MoveFileExW: \"%s%s\" is in place, but its folder \"%s%s\" was not flushed: %s (errno %d)\n",
                 strWhere.c_str(), strTarget.c_str(), strWhere.c_str(), strFolder.c_str(), std::strerror(iErrno),
                 iErrno);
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

bool IsFolder(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Windows folders of the user's that the environment names, and their XDG counterparts: the roaming
// application data (the saves) is the user's data folder, the local one (logs) the user's state folder.
struct SUserFolder
{
    const char* pszWindowsName;
    const char* pszXdgName;
    const char* pszBelowHome;
};
const SUserFolder* FindUserFolder(const std::string& strName)
{
    static const SUserFolder kFolders[] = {
        {"APPDATA", "XDG_DATA_HOME", "/.local/share"},
        {"LOCALAPPDATA", "XDG_STATE_HOME", "/.local/state"},
    };
    for (const SUserFolder& folder : kFolders)
    {
        if (strName == folder.pszWindowsName)
            return &folder;
    }
    return nullptr;
}

// Where LayerFindDataFolder found the data folder: the folder's name as the program writes it, and the folder
// that holds it, empty while that is the working folder. (Made at its first use: paths are opened during the
// static initialization of other files too.)
struct SDataFolder
{
    std::string strName, strBase;
};
SDataFolder& FoundDataFolder()
{
    static SDataFolder s_folder;
    return s_folder;
}

// The user's home folder: $HOME, else the account's; empty when neither is known.
std::string HomeFolder()
{
    const char* pszHome = std::getenv("HOME");
    if (!pszHome || !*pszHome)
    {
        const passwd* pw = getpwuid(getuid());
        pszHome = pw ? pw->pw_dir : nullptr;
    }
    return pszHome ? pszHome : "";
}

// A name in a folder held open: one entry of that folder, never a path that leads out of it.
bool NameInFolder(int fdFolder, LPCWSTR pszName, std::string* pstrName)
{
    if (fdFolder < 0 || !pszName)
        return false;
    *pstrName = Utf16ToUtf8(pszName);
    return !pstrName->empty() && *pstrName != "." && *pstrName != ".." &&
           pstrName->find_first_of("/\\") == std::string::npos;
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
    // A relative path into the data folder opens where LayerFindDataFolder found it.
    const SDataFolder& found = FoundDataFolder();
    if (!found.strBase.empty() && out.compare(0, found.strName.size(), found.strName) == 0 &&
        (out.size() == found.strName.size() || out[found.strName.size()] == '/'))
        out = found.strBase + "/" + out;
    return out;
}

std::string LayerProgramPath()
{
    char szPath[4096];
    const ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    return std::string(szPath, n > 0 ? size_t(n) : 0);
}

DWORD LayerFindDataFolder(LPCWSTR pszFolder)
{
    SDataFolder& found = FoundDataFolder();
    found = {};
    std::string strName = LayerNormalizePath(pszFolder ? pszFolder : u"");
    if (strName.size() > 1 && strName.back() == '/')
        strName.pop_back();
    // Only a folder below the working folder is searched for.
    if (strName.empty() || strName == "." || strName[0] == '/' || strName.compare(0, 2, "..") == 0)
        return LAYER_DATA_FOLDER_MISSING;
    if (IsFolder(strName))
        return LAYER_DATA_FOLDER_IN_WORKING_FOLDER;
    const std::string strProgramFolder = FolderOf(LayerProgramPath());
    if (strProgramFolder.empty() || strProgramFolder[0] != '/')
        return LAYER_DATA_FOLDER_MISSING;
    const struct
    {
        std::string strBase;
        DWORD dwWhere;
    } places[] = {
        {strProgramFolder, LAYER_DATA_FOLDER_BESIDE_PROGRAM},
        {LayerNormalizePath(Utf8ToUtf16(strProgramFolder + "/" + BRANNOC_DATA_FROM_PROGRAM).c_str()),
         LAYER_DATA_FOLDER_IN_PREFIX},
    };
    for (const auto& place : places)
    {
        if (IsFolder(place.strBase + "/" + strName))
        {
            found = {strName, place.strBase};
            return place.dwWhere;
        }
    }
    return LAYER_DATA_FOLDER_MISSING;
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

namespace
{
// _wsopen relative to a folder (AT_FDCWD: by path).
int OpenAt(int fdFolder, const std::string& strPath, int iFlags, int iPermissions)
{
    if ((iFlags & ~(_O_WRONLY | _O_RDWR | _O_APPEND | _O_CREAT | _O_TRUNC | _O_EXCL | _O_BINARY)) ||
        (iFlags & (_O_WRONLY | _O_RDWR)) == (_O_WRONLY | _O_RDWR) || (iPermissions & ~(_S_IREAD | _S_IWRITE)))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    const bool bWriting = (iFlags & (_O_WRONLY | _O_RDWR)) != 0;
    const bool bMaking = (iFlags & _O_CREAT) && (iFlags & _O_EXCL);
    int iOpen = (iFlags & _O_RDWR) ? O_RDWR : (iFlags & _O_WRONLY) ? O_WRONLY : O_RDONLY;
    if (iFlags & _O_APPEND)
        iOpen |= O_APPEND;
    if (iFlags & _O_CREAT)
        iOpen |= O_CREAT;
    if (iFlags & _O_EXCL)
        iOpen |= O_EXCL;
    mode_t mode = 0;
    if (iPermissions & _S_IREAD)
        mode |= S_IRUSR;
    if (iPermissions & _S_IWRITE)
        mode |= S_IWUSR;
    if (iFlags & (_O_WRONLY | _O_RDWR | _O_CREAT))
        RecordCallAt(fdFolder, "open", strPath);
    // Never through a link at the name; O_NONBLOCK keeps a FIFO's or a device's open from waiting on a peer, and
    // what is not a regular file is closed again before anything reads or writes it. A file is emptied only once it
    // is known to be a file of the caller's own.
    const int fd = openat(fdFolder, strPath.c_str(), iOpen | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0)
    {
        const int iErrno = errno;
        g_dwLastError =
            (iErrno == ELOOP || iErrno == ENXIO || iErrno == EISDIR) ? ERROR_CANT_ACCESS_FILE : ErrorFromErrno(iErrno);
        return -1;
    }
    auto Refuse = [fd](DWORD dwError)
    {
        close(fd);
        g_dwLastError = dwError;
        return -1;
    };
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return Refuse(ERROR_CANT_ACCESS_FILE);
    // Another user's file (made first where others may create files) is not written for them.
    if (bWriting && st.st_uid != geteuid())
        return Refuse(ERROR_LAYER_FOREIGN_FILE);
    if ((iFlags & _O_TRUNC) && bWriting && ftruncate(fd, 0) != 0)
        return Refuse(ErrorFromErrno(errno));
    // A file made new is held locked while it is open: LayerNameTemporaryFile leaves the files of live writers alone.
    if (bMaking)
        flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}
} // namespace

int _wsopen(const WCHAR* pszPath, int iFlags, int iPermissions)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    return OpenAt(AT_FDCWD, LayerNormalizePath(pszPath), iFlags, iPermissions);
}

int LayerOpenInFolder(int fdFolder, LPCWSTR pszName, int iFlags, int iPermissions)
{
    std::string strName;
    if (!NameInFolder(fdFolder, pszName, &strName))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    return OpenAt(fdFolder, strName, iFlags, iPermissions);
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

namespace
{
// MoveFileW relative to a folder (AT_FDCWD: by path).
BOOL MoveWithoutReplacingAt(int fdFolder, const std::string& strFrom, const std::string& strTo)
{
    if (!ExistsAt(fdFolder, strFrom))
    {
        g_dwLastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (ExistsAt(fdFolder, strTo))
    {
        g_dwLastError = ERROR_ALREADY_EXISTS;
        return FALSE;
    }
    // A hard link fails when the target appeared meanwhile, so nothing is ever replaced.
    RecordCallAt(fdFolder, "link", strFrom + " " + strTo);
    if (linkat(fdFolder, strFrom.c_str(), fdFolder, strTo.c_str(), 0) == 0)
    {
        RecordCallAt(fdFolder, "unlink", strFrom);
        unlinkat(fdFolder, strFrom.c_str(), 0);
        return TRUE;
    }
    if (errno == EEXIST)
    {
        g_dwLastError = ERROR_ALREADY_EXISTS;
        return FALSE;
    }
    // Folders and file systems without hard links: a plain rename after the check above.
    RecordCallAt(fdFolder, "rename", strFrom + " " + strTo);
    if (renameat(fdFolder, strFrom.c_str(), fdFolder, strTo.c_str()) != 0)
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// MoveFileExW relative to a folder (AT_FDCWD: by path).
BOOL MoveAt(int fdFolder, const std::string& strFrom, const std::string& strTo, DWORD dwFlags)
{
    if (dwFlags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const bool bWriteThrough = (dwFlags & MOVEFILE_WRITE_THROUGH) != 0;
    struct stat st;
    if (fstatat(fdFolder, strFrom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        g_dwLastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    // Write-through: the file's contents reach the disk before its new name does, so that after a crash or a
    // power cut the target is the old file or the whole new one.
    if (bWriteThrough && S_ISREG(st.st_mode) && !SyncAt(fdFolder, strFrom, false))
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
    {
        if (!MoveWithoutReplacingAt(fdFolder, strFrom, strTo))
            return FALSE;
    }
    else
    {
        // As on Windows, a folder is never put in the place of another file or folder.
        struct stat target;
        if (S_ISDIR(st.st_mode) ||
            (fstatat(fdFolder, strTo.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(target.st_mode)))
        {
            g_dwLastError = ERROR_ACCESS_DENIED;
            return FALSE;
        }
        // rename() replaces the target in one step: a reader sees the old file or the new one, never a part.
        RecordCallAt(fdFolder, "rename", strFrom + " " + strTo);
        if (renameat(fdFolder, strFrom.c_str(), fdFolder, strTo.c_str()) != 0)
        {
            g_dwLastError = ErrorFromErrno(errno);
            return FALSE;
        }
    }
    // ... and the folders' entries follow before the call returns.
    if (bWriteThrough)
    {
        const std::string strToFolder = FolderOf(strTo), strFromFolder = FolderOf(strFrom);
        SyncFolderOfMove(fdFolder, strToFolder, strTo);
        if (strFromFolder != strToFolder)
            SyncFolderOfMove(fdFolder, strFromFolder, strTo);
    }
    return TRUE;
}

BOOL DeleteAt(int fdFolder, const std::string& strPath)
{
    RecordCallAt(fdFolder, "unlink", strPath);
    if (unlinkat(fdFolder, strPath.c_str(), 0) != 0)
    {
        g_dwLastError = ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// The two names of a move in a folder held open; false, with the error set, when either leads out of it.
bool NamesInFolder(int fdFolder, LPCWSTR pszFrom, LPCWSTR pszTo, std::string* pstrFrom, std::string* pstrTo)
{
    if (NameInFolder(fdFolder, pszFrom, pstrFrom) && NameInFolder(fdFolder, pszTo, pstrTo))
        return true;
    g_dwLastError = ERROR_INVALID_PARAMETER;
    return false;
}
} // namespace

BOOL MoveFileW(LPCWSTR pszExisting, LPCWSTR pszNew)
{
    if (!pszExisting || !pszNew)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    return MoveWithoutReplacingAt(AT_FDCWD, LayerNormalizePath(pszExisting), LayerNormalizePath(pszNew));
}

BOOL MoveFileExW(LPCWSTR pszExisting, LPCWSTR pszNew, DWORD dwFlags)
{
    if (!pszExisting || !pszNew)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    return MoveAt(AT_FDCWD, LayerNormalizePath(pszExisting), LayerNormalizePath(pszNew), dwFlags);
}

BOOL LayerMoveInFolder(int fdFolder, LPCWSTR pszExisting, LPCWSTR pszNew, DWORD dwFlags)
{
    std::string strFrom, strTo;
    return NamesInFolder(fdFolder, pszExisting, pszNew, &strFrom, &strTo) && MoveAt(fdFolder, strFrom, strTo, dwFlags);
}

BOOL DeleteFileW(LPCWSTR pszPath)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    return DeleteAt(AT_FDCWD, LayerNormalizePath(pszPath));
}

BOOL LayerDeleteInFolder(int fdFolder, LPCWSTR pszName)
{
    std::string strName;
    if (!NameInFolder(fdFolder, pszName, &strName))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    return DeleteAt(fdFolder, strName);
}

namespace
{
// LayerTakeOwnFolder relative to a folder (AT_FDCWD: by path).
BOOL TakeOwnFolderAt(int fdAt, std::string strPath, DWORD dwFlags, SOwnFolder* pOut)
{
    SOwnFolder own;
    auto Done = [&](EOwnFolder eResult, DWORD dwError)
    {
        own.eResult = eResult;
        g_dwLastError = dwError;
        if (pOut)
            *pOut = own;
        else if (own.fd >= 0)
            close(own.fd);
        return eResult == EOwnFolder::Taken ? TRUE : FALSE;
    };
    auto Failed = [&](DWORD dwError)
    {
        if (own.fd >= 0)
            close(own.fd);
        own.fd = -1;
        return Done(EOwnFolder::Failed, dwError);
    };
    // Without its last "/", the name is the folder's own entry (a link at it is not followed by lstat).
    if (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    auto FolderError = [](int iErrno)
    {
        return iErrno == ENOENT                                         ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND)
               : iErrno == ENOTDIR                                      ? static_cast<DWORD>(ERROR_DIRECTORY)
               : iErrno == EACCES || iErrno == EPERM || iErrno == EROFS ? static_cast<DWORD>(ERROR_ACCESS_DENIED)
                                                                        : ErrorFromErrno(iErrno);
    };
    // A folder above that is missing, or is no folder, is told as such whatever the flags.
    auto Unreachable = [&](int iErrno)
    {
        const DWORD dwError = FolderError(iErrno);
        return dwError == ERROR_PATH_NOT_FOUND ? Done(EOwnFolder::Missing, dwError)
               : dwError == ERROR_DIRECTORY    ? Done(EOwnFolder::NotFolder, dwError)
                                               : Failed(dwError);
    };
    const char* pszPath = strPath.c_str();
    struct stat st;
    if (fstatat(fdAt, pszPath, &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (errno != ENOENT)
            return Unreachable(errno);
        if (!(dwFlags & OWN_FOLDER_MAKE))
            return Done(EOwnFolder::Missing, ERROR_PATH_NOT_FOUND);
        RecordCallAt(fdAt, "mkdir", strPath);
        if (mkdirat(fdAt, pszPath, 0700) != 0 && errno != EEXIST)
            return Unreachable(errno);
        if (fstatat(fdAt, pszPath, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Unreachable(errno);
        own.bMade = true;
    }
    own.modeFound = own.bMade ? 0 : st.st_mode;
    own.uidFound = st.st_uid;
    const uid_t uid = geteuid();
    const bool bLink = S_ISLNK(st.st_mode);
    if (bLink && (dwFlags & OWN_FOLDER_NO_LINK))
        return Done(EOwnFolder::Link, ERROR_DIRECTORY);
    if (!bLink && !S_ISDIR(st.st_mode))
        return Done(EOwnFolder::NotFolder, ERROR_DIRECTORY);
    if (st.st_uid != uid)
        return Done(EOwnFolder::Foreign, ERROR_LAYER_FOREIGN_FOLDER);
    // What is checked and tightened is the folder opened, whatever takes the name's place meanwhile.
    own.fd = openat(fdAt, pszPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bLink ? 0 : O_NOFOLLOW));
    if (own.fd < 0)
    {
        // A link that leads nowhere, or not to a folder, stands where the folder should; so does whatever took a
        // folder's place since it was looked at.
        const bool bNoFolder = errno == ELOOP || errno == ENOTDIR || (bLink && errno == ENOENT);
        return bNoFolder ? Done(EOwnFolder::NotFolder, ERROR_DIRECTORY) : Failed(FolderError(errno));
    }
    struct stat folder;
    if (fstat(own.fd, &folder) != 0)
        return Failed(FolderError(errno));
    if (folder.st_uid != uid)
    {
        own.uidFound = folder.st_uid;
        close(own.fd);
        own.fd = -1;
        return Done(EOwnFolder::Foreign, ERROR_LAYER_FOREIGN_FOLDER);
    }
    if (folder.st_mode & 077)
    {
        if (dwFlags & OWN_FOLDER_AS_IT_IS)
        {
            close(own.fd);
            own.fd = -1;
            return Done(EOwnFolder::Open, ERROR_ACCESS_DENIED);
        }
        RecordCallAt(fdAt, "chmod", strPath);
        if (fchmod(own.fd, 0700) != 0)
            return Failed(ERROR_ACCESS_DENIED);
        own.bTightened = true;
    }
    if (!(dwFlags & OWN_FOLDER_KEEP_OPEN))
    {
        close(own.fd);
        own.fd = -1;
    }
    return Done(EOwnFolder::Taken, ERROR_SUCCESS);
}

// Another user could rename, replace or remove what the folder holds: it is neither the caller's nor root's, or
// others may write in it without the sticky bit. The group's write counts unless the group is the caller's own
// private group (named after the caller, no other member), which many systems give each user.
bool OthersCanChange(const struct stat& st, bool* pbOtherOwner)
{
    const uid_t uid = geteuid();
    *pbOtherOwner = st.st_uid != uid && st.st_uid != 0;
    if (*pbOtherOwner)
        return true;
    if (st.st_mode & S_ISVTX)
        return false;
    if (st.st_mode & S_IWOTH)
        return true;
    if (!(st.st_mode & S_IWGRP))
        return false;
    const passwd* pw = getpwuid(uid);
    const std::string strUser = pw ? pw->pw_name : "";
    const gid_t gidUser = pw ? pw->pw_gid : static_cast<gid_t>(-1);
    const group* gr = getgrgid(st.st_gid);
    if (!pw || !gr || st.st_gid != gidUser || strUser != gr->gr_name)
        return true;
    for (char** ppszMember = gr->gr_mem; *ppszMember; ++ppszMember)
    {
        if (strUser != *ppszMember)
            return true;
    }
    return false;
}
} // namespace

BOOL LayerTakeOwnFolder(LPCWSTR pszPath, DWORD dwFlags, SOwnFolder* pOut)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        if (pOut)
            *pOut = SOwnFolder();
        return FALSE;
    }
    return TakeOwnFolderAt(AT_FDCWD, LayerNormalizePath(pszPath), dwFlags, pOut);
}

BOOL LayerTakeOwnFolderAt(int fdFolder, LPCWSTR pszName, DWORD dwFlags, SOwnFolder* pOut)
{
    std::string strName;
    if (!NameInFolder(fdFolder, pszName, &strName))
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        if (pOut)
            *pOut = SOwnFolder();
        return FALSE;
    }
    return TakeOwnFolderAt(fdFolder, strName, dwFlags, pOut);
}

int LayerOpenFolder(LPCWSTR pszPath)
{
    if (!pszPath)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    const int fd = open(LayerNormalizePath(pszPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        const int iErrno = errno;
        g_dwLastError = iErrno == ENOENT    ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND)
                        : iErrno == ENOTDIR ? static_cast<DWORD>(ERROR_DIRECTORY)
                                            : ErrorFromErrno(iErrno);
    }
    return fd;
}

BOOL LayerFindFolderOthersCanChange(int fdFolder, SFolderOthersCanChange* pOut)
{
    if (pOut)
        *pOut = SFolderOthersCanChange();
    struct stat home;
    const std::string strHome = HomeFolder();
    const bool bHome = !strHome.empty() && stat(strHome.c_str(), &home) == 0;
    // Up through the folders' own ".." entries: the folders above the one held open, whatever their names say.
    int fd = fdFolder < 0 ? -1 : openat(fdFolder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int iDepth = 0; fd >= 0 && iDepth < 256; ++iDepth)
    {
        struct stat st;
        if (fstat(fd, &st) != 0)
            break;
        bool bOtherOwner = false;
        if (OthersCanChange(st, &bOtherOwner))
        {
            if (pOut)
            {
                const std::u16string strPath = Utf8ToUtf16(FolderPathOf(fd));
                const size_t n = strPath.size() < MAX_PATH ? strPath.size() : MAX_PATH - 1;
                strPath.copy(pOut->szPath, n);
                pOut->szPath[n] = 0;
                pOut->uidOwner = st.st_uid;
                pOut->mode = st.st_mode;
                pOut->bOtherOwner = bOtherOwner;
            }
            close(fd);
            return TRUE;
        }
        if (bHome && st.st_dev == home.st_dev && st.st_ino == home.st_ino)
            break;
        const int fdAbove = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above;
        const bool bRoot =
            fdAbove < 0 || fstat(fdAbove, &above) != 0 || (above.st_dev == st.st_dev && above.st_ino == st.st_ino);
        close(fd);
        fd = -1;
        if (bRoot)
        {
            if (fdAbove >= 0)
                close(fdAbove);
            break;
        }
        fd = fdAbove;
    }
    if (fd >= 0)
        close(fd);
    return FALSE;
}

BOOL LayerNameTemporaryFile(int fdFolder, LPCWSTR pszTarget, WCHAR* pszName, DWORD nUnits)
{
    std::string strTarget;
    if (!NameInFolder(fdFolder, pszTarget, &strTarget) || !pszName)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // "TARGET.PID-N.tmp": what a writer left there when it ended before its move (a crash, a power cut) goes first,
    // once no open file holds it and it was last written a minute ago or more; a live writer's file is kept.
    const std::string strPrefix = strTarget + ".";
    // A listing of its own (a dup would share the folder's read position with the caller's descriptor).
    const int fdList = openat(fdFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* pDir = fdList >= 0 ? fdopendir(fdList) : nullptr;
    if (!pDir && fdList >= 0)
        close(fdList);
    while (pDir)
    {
        const dirent* pEntry = readdir(pDir);
        if (!pEntry)
            break;
        const std::string strName = pEntry->d_name;
        if (strName.size() <= strPrefix.size() + 4 || strName.compare(0, strPrefix.size(), strPrefix) != 0 ||
            strName.compare(strName.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string strWriter = strName.substr(strPrefix.size(), strName.size() - strPrefix.size() - 4);
        const size_t iDash = strWriter.find('-');
        if (iDash == 0 || iDash == std::string::npos || iDash + 1 == strWriter.size() ||
            strWriter.find_first_not_of("0123456789-") != std::string::npos ||
            strWriter.find('-', iDash + 1) != std::string::npos)
            continue;
        const int fd = openat(fdFolder, strName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            std::time(nullptr) - st.st_mtime >= 60 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            DeleteAt(fdFolder, strName);
        close(fd);
    }
    if (pDir)
        closedir(pDir);
    // A name that something takes already (a link planted while the folder was open to others, say) is passed by.
    static std::atomic<unsigned> s_nNamed{0};
    std::string strUtf8;
    for (int iTry = 0; iTry < 100; ++iTry)
    {
        strUtf8 =
            strPrefix + std::to_string(static_cast<unsigned>(getpid())) + "-" + std::to_string(++s_nNamed) + ".tmp";
        if (!ExistsAt(fdFolder, strUtf8))
            break;
    }
    const std::u16string strName = Utf8ToUtf16(strUtf8);
    if (strName.size() >= nUnits)
    {
        g_dwLastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    strName.copy(pszName, strName.size());
    pszName[strName.size()] = 0;
    return TRUE;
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
    else if (const SUserFolder* pFolder = FindUserFolder(strName))
    {
        // The user's folder of that kind: $XDG_..._HOME, else the folder below the home folder. A relative
        // XDG_..._HOME is not valid and is ignored, as the XDG base directory rules ask (it would name a folder
        // below the working directory).
        const char* pszXdg = std::getenv(pFolder->pszXdgName);
        if (pszXdg && *pszXdg == '/')
            strValue = pszXdg;
        else
        {
            const std::string strHome = HomeFolder();
            if (strHome.empty())
            {
                g_dwLastError = ERROR_ENVVAR_NOT_FOUND;
                return 0;
            }
            strValue = strHome + pFolder->pszBelowHome;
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
    const std::string strPath = LayerProgramPath();
    if (strPath.empty())
    {
        g_dwLastError = ErrorFromErrno(errno);
        return 0;
    }
    const std::u16string strWide = Utf8ToUtf16(strPath);
    // Like Windows: a short buffer receives a truncated, terminated path and the result is its size.
    const size_t nCopy = strWide.size() < nSize ? strWide.size() : nSize - 1;
    strWide.copy(pszFileName, nCopy);
    pszFileName[nCopy] = 0;
    return strWide.size() < nSize ? static_cast<DWORD>(nCopy) : nSize;
}
