// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one;
// and a folder of that user's for what such a process runs and reads.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// A user id (and the group id of the same number) that no account has and that runs nothing, made of this
// process's id (so concurrent tests never share one), for files of another user and for a process that must count
// its threads alone.
uid_t UnusedUid();

// A folder for what a process of the unused user runs and reads (a program, its modules, data) and writes: the
// build's own folders may be closed to that user (a clone in a home folder of mode 0700, as root's and most users'
// are). Made in /tmp, which every user can enter, mode 0700, and given to UnusedUid() where this process is root;
// this process's own elsewhere (where its processes stay this user's). Removed with all it holds when it goes.
class CUnusedUsersFolder
{
public:
    CUnusedUsersFolder();
    ~CUnusedUsersFolder();
    CUnusedUsersFolder(const CUnusedUsersFolder&) = delete;
    CUnusedUsersFolder& operator=(const CUnusedUsersFolder&) = delete;

    // The folder; empty when it could not be made (Error() says why).
    const std::string& Path() const { return m_strPath; }
    const std::string& Error() const { return m_strError; }
    // Copies the file or folder (links followed, modes kept) to NAME in the folder and gives the copy to the
    // folder's user. The copy's path; empty when a step fails (Error() says why).
    std::string Give(const std::string& strFrom, const std::string& strName);
    // Gives a copy of the program (by its file name) and of the layer's module beside it, which the layer loads
    // from the program's own folder only. The copy's path; empty when a step fails.
    std::string GiveProgram(const std::string& strProgram);
    // Gives all that the folder holds to its user (what the test wrote there since); false when it cannot.
    bool GiveAll();

private:
    bool GiveTree(const std::string& strPath);

    std::string m_strPath;
    std::string m_strError;
};

// Runs f in a child process that has become UnusedUid() (its group too, and no other group): what a process of
// another user could do, as it would do it. f runs after a fork of a process that may have threads, so it may only
// make system calls on what it captured (nothing that allocates). True when the child became that user and f
// returned true. Only root can start such a process.
bool RunAsUnusedUser(const std::function<bool()>& f);
