// A user of no account, to own the files of "another user" in tests that run as root, or to run a process as one.
#pragma once

#include <functional>
#include <sys/types.h>

// A user id (and the group id of the same number) that no account has and that runs nothing, made of this
// process's id (so concurrent tests never share one), for files of another user and for a process that must count
// its threads alone.
uid_t UnusedUid();

// Runs f in a child process that has become UnusedUid() (its group too, and no other group): what a process of
// another user could do, as it would do it. f runs after a fork of a process that may have threads, so it may only
// make system calls on what it captured (nothing that allocates). True when the child became that user and f
// returned true. Only root can start such a process.
bool RunAsUnusedUser(const std::function<bool()>& f);
