// Xvfb on a display number it chooses itself (-displayfd), so that parallel tests never collide.
#include "support/PrivateDisplay.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

bool CPrivateDisplay::Start(int iWidth, int iHeight)
{
    Stop();
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Nothing of the test's own: a server left behind by a test that died holds no pipe of the test runner's open.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string strFd = std::to_string(fds[1]);
    std::string strScreen = std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x24";
    // -noreset: the server would reset whenever its last client leaves and refuse a client that connects meanwhile.
    std::vector<std::string> args = {"Xvfb",    "-displayfd", strFd, "-screen", "0",
                                     strScreen, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int r = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (r != 0)
    {
        m_pid = -1;
        close(fds[0]);
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string strNumber;
    for (;;)
    {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        strNumber += c;
    }
    close(fds[0]);
    if (strNumber.empty())
    {
        Stop();
        return false;
    }
    m_strName = ":" + strNumber;
    return true;
}

void CPrivateDisplay::Stop()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        int iStatus;
        waitpid(m_pid, &iStatus, 0);
    }
    m_pid = -1;
    m_strName.clear();
}
