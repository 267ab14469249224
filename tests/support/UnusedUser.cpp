// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one.
#include "support/UnusedUser.h"

#include <unistd.h>

uid_t UnusedUid()
{
    // Far above the ids that accounts and the usual container mappings take.
    return static_cast<uid_t>(0x50000000u + static_cast<unsigned>(getpid()));
}
