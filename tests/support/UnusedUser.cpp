// A user of no account, to own the files of "another user" in tests that run as root.
#include "support/UnusedUser.h"

#include <grp.h>
#include <pwd.h>

bool FindUnusedUser(uid_t* pUid, gid_t* pGid)
{
    // Above the ids that systems hand out to accounts, below nobody's.
    for (uid_t id = 61000; id < 65000; ++id)
    {
        if (!getpwuid(id) && !getgrgid(static_cast<gid_t>(id)))
        {
            *pUid = id;
            *pGid = static_cast<gid_t>(id);
            return true;
        }
    }
    return false;
}
