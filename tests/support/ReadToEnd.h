// What a pipe from a child process gives, read whole.
#pragma once

#include <cerrno>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// Reads what the descriptor gives until its end (or an error other than an interruption) into the string, then
// closes the descriptor.
inline void ReadToEnd(int fd, std::string* pstr)
{
    pstr->clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) != 0)
    {
        if (n > 0)
            pstr->append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fd);
}
