// Tests that cannot run here: fail under the project's scripts, skip elsewhere.
#include "support/MustRun.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

bool TestsMustRun()
{
    const char* psz = std::getenv("BRANNOC_TESTS_MUST_RUN");
    return psz && std::strcmp(psz, "1") == 0;
}

std::string NoDisplayReason()
{
    const char* pszError = SDL_GetError();
    return std::string("no display") + (pszError && *pszError ? std::string(" (") + pszError + ")" : std::string());
}
