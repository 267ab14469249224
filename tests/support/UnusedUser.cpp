// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one.
#include "support/UnusedUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// Gives files and processes to a user id that is made from the process id. CUnusedUsersFolder
// makes its folder in the constructor, and Give copies into it; GiveProgram goes through Give. The
// constructor, Give and GiveAll hand ownership over through GiveTree, which changes nothing unless
// the process is root. An empty m_strPath marks a folder that could not be made, and Give, GiveAll
// and the destructor test it first. RunAsUnusedUser forks a child that takes the same id, so it
// owns what was given.
uid_t UnusedUid()
{
    // Far above the ids that accounts and the usual container mappings take.
    return static_cast<uid_t>(0x50000000u + static_cast<unsigned>(getpid()));
}

CUnusedUsersFolder::CUnusedUsersFolder()
{
    // Not $TMPDIR: the tests' own lies in the build.
    char szTemplate[] = "/tmp/brannoc-unused-user-XXXXXX";
    if (!mkdtemp(szTemplate))
    {
        m_strError = std::string("mkdtemp in /tmp: ") + std::strerror(errno);
        return;
    }
    // mkdtemp has replaced the X's in place, so the array now holds the real path.
    m_strPath = szTemplate;
    if (!GiveTree(m_strPath))
    {
        std::error_code error;
        fs::remove_all(m_strPath, error);
        m_strPath.clear();
    }
}

CUnusedUsersFolder::~CUnusedUsersFolder()
{
    if (m_strPath.empty())
        return;
    std::error_code error;
    fs::remove_all(m_strPath, error);
}

std::string CUnusedUsersFolder::Give(const std::string& strFrom, const std::string& strName)
{
    if (m_strPath.empty())
        return "";
    const std::string strTo = m_strPath + "/" + strName;
    std::error_code error;
    // Without an overwrite option, a file already at strTo is an error.
    fs::copy(strFrom, strTo, fs::copy_options::recursive, error);
    if (error)
    {
        m_strError = "cannot copy " + strFrom + " to " + strTo + ": " + error.message();
        return "";
    }
    return GiveTree(strTo) ? strTo : "";
}

std::string CUnusedUsersFolder::GiveProgram(const std::string& strProgram)
{
    const fs::path program(strProgram);
    if (Give((program.parent_path() / BRANNOC_DIALOG_MODULE_FILE).string(), BRANNOC_DIALOG_MODULE_FILE).empty())
        return "";
    return Give(strProgram, program.filename().string());
}

bool CUnusedUsersFolder::GiveAll()
{
    return !m_strPath.empty() && GiveTree(m_strPath);
}

bool CUnusedUsersFolder::GiveTree(const std::string& strPath)
{
    if (geteuid() != 0)
        return true;
    const uid_t uid = UnusedUid();
    auto GiveOne = [&](const std::string& str)
    {
        // lchown changes a link itself, not the file it points to.
        if (lchown(str.c_str(), uid, uid) == 0)
            return true;
        m_strError = "cannot give " + str + " to user " + std::to_string(uid) + ": " + std::strerror(errno);
        return false;
    };
    if (!GiveOne(strPath))
        return false;
    std::error_code error;
    // symlink_status keeps a link to a folder from being walked as one.
    if (!fs::is_directory(fs::symlink_status(strPath, error)))
        return true;
    for (fs::recursive_directory_iterator it(strPath, error), end; !error && it != end; it.increment(error))
        if (!GiveOne(it->path().string()))
            return false;
    if (error)
        m_strError = "cannot read " + strPath + ": " + error.message();
    return !error;
}

bool RunAsUnusedUser(const std::function<bool()>& f)
{
    // Taken before the fork: in the child getpid() differs, and so would the id.
    const uid_t uid = UnusedUid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        // The user id goes last, since without root the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(2);
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(f() ? 0 : 1);
    }
    int iStatus = 0;
    pid_t iWaited;
    do
        iWaited = waitpid(pid, &iStatus, 0);
    while (iWaited < 0 && errno == EINTR);
    return iWaited == pid && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}
