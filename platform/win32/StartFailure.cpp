// What failed when the program could not start, kept as the layer and the renderers find it, and the words of the
// start-up error box for it.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/Process.h"
#include "platform/win32/Utf.h"

namespace
{
// Limits below this many open files are named in the message as a likely cause: the program with the display, the
// graphics driver, the sound and its files open needs about ten, and a system's usual limit is 1,024.
constexpr rlim_t kFewOpenFiles = 64;

// What is left of an address-space limit when a load that failed is taken for one that found no memory: loads
// ask for a few megabytes at a time (a picture, a sound), and those that fail leave less than that.
constexpr rlim_t kLittleAddressSpace = 64u << 20;

std::mutex g_mutex;
bool g_bNoted = false;
ELayerStartFailure g_eWhat = LAYER_START_DISPLAY;
std::string g_strDetail;

std::string WhatFailed(ELayerStartFailure eWhat, const std::string& strDetail)
{
    const std::string strSaid = strDetail.empty() ? "" : " (" + strDetail + ")";
    switch (eWhat)
    {
    case LAYER_START_DISPLAY:
        return "Brannoc cannot open its window: the display could not be reached" + strSaid + ".";
    case LAYER_START_GRAPHICS:
        return "Brannoc cannot draw its window: the graphics driver (OpenGL) could not start" + strSaid + ".";
    case LAYER_START_SOUND:
        return "Brannoc cannot play its sounds: the sound output could not start" + strSaid + ".";
    case LAYER_START_FILES:
        return "Brannoc cannot open the files it needs: too many files are open at once" + strSaid + ".";
    case LAYER_START_FAULT:
        // The fault as the guard passed it on: "signal:N", "exit:N" or "display".
        if (strDetail.rfind("signal:", 0) == 0)
            return "Brannoc stopped with a fault (signal " + strDetail.substr(7) + ").";
        if (strDetail.rfind("exit:", 0) == 0)
            return "Brannoc stopped: a library it uses ended it (exit code " + strDetail.substr(5) + ").";
        return "Brannoc stopped: the display refused a request of its graphics driver.";
    }
    return "";
}

// The process's address space in use now (bytes), 0 when it cannot be read.
rlim_t UsedAddressSpace()
{
    size_t nPages = 0;
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    const bool bRead = pFile && std::fscanf(pFile, "%zu", &nPages) == 1;
    if (pFile)
        std::fclose(pFile);
    return bRead ? static_cast<rlim_t>(nPages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The limits set for the program that are likely why it failed, each as a paragraph of the message, or "": open
// files when they are few, the address space whenever it is limited.
std::string OpenFilesLimit()
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kFewOpenFiles)
        return "";
    return "\n\nThis program may have only " + std::to_string(limit.rlim_cur) +
           " files open at once, a limit set for it (ulimit -n): that is likely too few for it.";
}

std::string AddressSpaceLimit()
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return "";
    return "\n\nThis program may use only " + std::to_string(limit.rlim_cur >> 20) +
           " MB of memory (address space), a limit set for it (ulimit -v): that is likely too little for it.";
}
} // namespace

void LayerNoteStartFailure(ELayerStartFailure eWhat, const std::string& strDetail)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_bNoted)
        return;
    g_bNoted = true;
    g_eWhat = eWhat;
    g_strDetail = strDetail;
}

std::u16string LayerStartFailureText()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_bNoted)
        return Utf8ToUtf16(WhatFailed(g_eWhat, g_strDetail) + (g_eWhat != LAYER_START_FAULT ? OpenFilesLimit() : "") +
                           (g_eWhat != LAYER_START_FILES ? AddressSpaceLimit() : ""));
    // Nothing the layer watches failed, but a load that cannot have the memory it asks for fails the start as a
    // missing file does: under a limit on the address space that is all but used up, that is the cause.
    struct rlimit limit = {};
    const rlim_t nUsed = UsedAddressSpace();
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || nUsed == 0 ||
        nUsed + kLittleAddressSpace < limit.rlim_cur)
        return u"";
    return Utf8ToUtf16("Brannoc cannot load what it needs: the memory it may use is used up." + AddressSpaceLimit());
}
