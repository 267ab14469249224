// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one.
#pragma once

#include <sys/types.h>

// A user id (and the group id of the same number) that no account has and that runs nothing, made of this
// process's id (so concurrent tests never share one), for files of another user and for a process that must count
// its threads alone.
uid_t UnusedUid();
