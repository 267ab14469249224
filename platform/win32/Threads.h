// Threads of the program: the processors it may run on, and whether the system lets it start one more thread.
#pragma once

// The processors this process may run on (its affinity, which a container or taskset narrows), at least 1.
unsigned LayerUsableProcessors();
// Starts a thread that ends at once and waits for it: false when the system refuses a thread now (a process or
// thread limit, a control group's pids limit). Work that would have needed a thread then runs on the caller's.
bool LayerCanStartThread();
// How many of uWanted threads the system lets the process hold at once now (each started, all then let go).
unsigned LayerSpareThreads(unsigned uWanted);
// Writes once per kind of work, to standard error: a thread for it could not start, and what is done instead.
void LayerNoteThreadRefused(const char* pszWork, const char* pszInstead);
