// Helper processes for tests that need a second program: the test executable starts itself again in a role.
#pragma once

#include <string>
#include <sys/types.h>

struct SChildProcess
{
    pid_t pid = -1;
    int fdOut = -1; // the child's standard output
};

// Starts this test executable again with BRANNOC_TEST_CHILD set to the role.
bool StartChildProcess(const char* pszRole, SChildProcess* pChild);
// Waits until the child prints the line (true) or the child ends (false); the time-out only ends the wait on a
// child that hangs, long after any loaded machine would have printed the line.
bool WaitForChildLine(SChildProcess* pChild, const std::string& strLine, int iTimeoutMs = 120000);
// Ends the child (SIGTERM to its id) and reaps it.
void StopChildProcess(SChildProcess* pChild);

// For a static initializer of a test file: when BRANNOC_TEST_CHILD names the role, runs the role and exits
// with its result before any test starts. Returns 0 otherwise.
int RunChildRole(const char* pszRole, int (*pfnRole)());

// Role "window-owner": owns a hidden window of class "Kivlander" titled "Kivlander - Owner" through the layer,
// prints "ready", then "foreground" once it is brought to the front and "shown" once it is shown; it serves until
// it is stopped or its parent ends.
int RunWindowOwnerRole();
