// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one.
#include "support/UnusedUser.h"

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

uid_t UnusedUid()
{
    // Far above the ids that accounts and the usual container mappings take.
    return static_cast<uid_t>(0x50000000u + static_cast<unsigned>(getpid()));
}

bool RunAsUnusedUser(const std::function<bool()>& f)
{
    const uid_t uid = UnusedUid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(2);
        _exit(f() ? 0 : 1);
    }
    int iStatus = 0;
    pid_t iWaited;
    do
        iWaited = waitpid(pid, &iStatus, 0);
    while (iWaited < 0 && errno == EINTR);
    return iWaited == pid && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}
