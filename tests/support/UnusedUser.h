// A user of no account, to own the files of "another user" in tests that run as root.
#pragma once

#include <sys/types.h>

// A user id and a group id that no account or group of this system has; false when none was found.
bool FindUnusedUser(uid_t* pUid, gid_t* pGid);
