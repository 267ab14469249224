// Test code short of threads: processes held to a process limit, as a desktop's or a container's limit holds them.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/UnusedUser.h"

// Holds this process to iSpare threads besides its own. RLIMIT_NPROC counts every process and thread of the real
// user, and a process of root is not held to it: such a process first becomes UnusedUid(). A process of another
// user can be held to no spare thread only, since the user's other processes count too. "" when done, else why not.
std::string LimitThreads(int iSpare);

// The command that runs a program held to no spare thread ("setpriv ... prlimit --nproc=1 --" as root, where the
// program then runs as UnusedUid(); "prlimit --nproc=0 --" otherwise).
std::vector<std::string> NoSpareThreadCommand();

// Runs fn in a forked child of this process, which ends with fn's result (1 after an exception, which it prints);
// its standard output and error are given back in *pstrOutput. The child's wait status.
int RunForked(const std::function<int()>& fn, std::string* pstrOutput);
