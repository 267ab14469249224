// Tests that need root: files of another user (chown), a process of another user, a process held to spare threads
// (RLIMIT_NPROC counts a user's processes: such a process runs as a user of no account). Where the test runs as
// root it goes on; elsewhere it runs again as root through sudo, asking no password ("sudo -n": a rule without
// one, or a sudo that scripts/test.sh asked at its start), and that run's result is the test's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

// In a test's body: where this process is not root, ends the test with the result of its run as root. The
// reason names what needs root; the failure or skip for want of sudo gives it.
#define RUN_AS_ROOT(reason)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (geteuid() != 0)                                                                                            \
            return RunThisTestAsRoot(reason);                                                                          \
    } while (0)

// The current test run again, alone, by this test program as root through "sudo -n": its failure (with its
// output) or skip (with its reason) is this test's. A sudo that cannot run it goes through CANNOT_RUN_TEST.
void RunThisTestAsRoot(const std::string& strReason);
