// Test code short of threads: processes held to a process limit.
#include "support/ThreadLimit.h"

#include "support/ReadToEnd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string LimitThreads(int iSpare)
{
    if (geteuid() == 0)
    {
        const uid_t uid = UnusedUid();
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            return std::string("cannot become an unused user: ") + std::strerror(errno);
    }
    else if (iSpare != 0)
        return "a process of a user who runs other processes can only be held to no spare thread (run as root)";
    // The user's count is this process alone; with no spare thread, a limit below any count.
    const rlim_t n = geteuid() == UnusedUid() ? static_cast<rlim_t>(1 + iSpare) : 0;
    const rlimit limit = {n, n};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        return std::string("setrlimit: ") + std::strerror(errno);
    return "";
}

std::vector<std::string> NoSpareThreadCommand()
{
    if (geteuid() != 0)
        return {"prlimit", "--nproc=0", "--"};
    const std::string strId = std::to_string(UnusedUid());
    return {"setpriv", "--reuid", strId, "--regid", strId, "--clear-groups", "prlimit", "--nproc=1", "--"};
}

int RunForked(const std::function<int()>& fn, std::string* pstrOutput)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // Nothing leaves the child but its result: an exception would run the rest of the tests here.
        int iResult = 1;
        try
        {
            iResult = fn();
        }
        catch (const std::exception& e)
        {
            std::printf("uncaught exception: %s\n", e.what());
        }
        catch (...)
        {
            std::printf("uncaught exception\n");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(iResult);
    }
    close(fds[1]);
    ReadToEnd(fds[0], pstrOutput);
    int iStatus = -1;
    if (pid > 0)
        while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR)
        {
        }
    return iStatus;
}
