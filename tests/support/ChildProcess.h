// Helper processes for tests that need a second program: the test executable starts itself again in a role.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

struct SChildProcess
{
    pid_t pid = -1;
    int fdOut = -1; // the child's standard output
};

// Starts this test executable again with BRANNOC_TEST_CHILD set to the role (or, given a program, that copy of it).
bool StartChildProcess(const char* pszRole, SChildProcess* pChild, const std::string& strProgram = "/proc/self/exe");
// Reads the child's next line (true), or finds that the child ended (false). The time-out only ends the wait on a
// child that hangs, long after any loaded machine would have printed the line. With a task, the wait runs it every
// few milliseconds meanwhile (a test that serves the child's requests from its own message loop).
bool ReadChildLine(SChildProcess* pChild, std::string* pstrLine, int iTimeoutMs = 120000,
                   const std::function<void()>& meanwhile = {});
// Reads the child's lines until it prints this one (true) or ends (false).
bool WaitForChildLine(SChildProcess* pChild, const std::string& strLine, int iTimeoutMs = 120000,
                      const std::function<void()>& meanwhile = {});
// Ends the child (SIGTERM to its id) and reaps it.
void StopChildProcess(SChildProcess* pChild);

// For a static initializer of a test file: when BRANNOC_TEST_CHILD names the role, runs the role and exits
// with its result before any test starts. Returns 0 otherwise.
int RunChildRole(const char* pszRole, int (*pfnRole)());

// Role "window-owner": owns a hidden window of class "Kivlander" titled "Kivlander - Owner" through the layer,
// prints "ready", then "foreground" once it is brought to the front and "shown" once it is shown; it serves until
// it is stopped (SIGTERM) or its parent ends, and then destroys its window. With OWNER_BOX_TITLE set it shows a
// GTK box of that title after "ready" and serves only once the box is answered.
int RunWindowOwnerRole();

// Role "start-holder": a start of the program between its look for another window and its own. Holds the start of
// the class "Kivlander", prints "held", and on SIGUSR1 goes on as the role "window-owner".
int RunStartHolderRole();
