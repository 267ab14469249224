// The resource log seam: the pictures the program decodes, and what it holds when its resident size is highest.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
// -1 not looked at yet, 0 off, 1 on.
int g_iLog = -1;
const char* g_pszPath = nullptr;
std::map<const void*, SLayerHeld> g_held; // what each owner holds now
std::map<const void*, SLayerHeld> g_heldAtPeak;
int64_t g_iPeakResident = 0;

void WritePeak()
{
    FILE* f = std::fopen(g_pszPath, "a");
    if (!f)
        return;
    int64_t iCpuCopies = 0, iSound = 0;
    for (const auto& entry : g_heldAtPeak)
    {
        const SLayerHeld& held = entry.second;
        if (held.eKind == LAYER_HELD_CPU_COPY)
            iCpuCopies += held.iBytes;
        else if (held.eKind == LAYER_HELD_SOUND)
        {
            iSound += held.iBytes;
            std::fprintf(f, "peak-sound-buffer %lld %d %d %d\n", static_cast<long long>(held.iSampleBytes),
                         held.iChannels, held.iBits, held.iRate);
        }
        else
            std::fprintf(f, "peak-texture %d %d %d %d\n", held.iWidth, held.iHeight, held.iFormat, held.iLevels);
    }
    std::fprintf(f, "peak-rss %lld\npeak-cpu-copies %lld\npeak-sound %lld\n", static_cast<long long>(g_iPeakResident),
                 static_cast<long long>(iCpuCopies), static_cast<long long>(iSound));
    std::fclose(f);
}

bool LogOn()
{
    if (g_iLog < 0)
    {
        g_pszPath = std::getenv("BRANNOC_RESOURCE_LOG");
        g_iLog = g_pszPath && *g_pszPath ? 1 : 0;
        if (g_iLog)
            std::atexit(WritePeak);
    }
    return g_iLog == 1;
}

// The resident size in bytes (the second field of /proc/self/statm, in pages); 0 when it cannot be read.
int64_t ResidentBytes()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char szText[128];
    const ssize_t n = read(fd, szText, sizeof(szText) - 1);
    close(fd);
    if (n <= 0)
        return 0;
    szText[n] = 0;
    long long iSize = 0, iResident = 0;
    if (std::sscanf(szText, "%lld %lld", &iSize, &iResident) != 2)
        return 0;
    return iResident * sysconf(_SC_PAGESIZE);
}

// A new highest resident size keeps what is held now.
void Sample()
{
    const int64_t iResident = ResidentBytes();
    if (iResident <= g_iPeakResident)
        return;
    g_iPeakResident = iResident;
    g_heldAtPeak = g_held;
}
} // namespace

void LayerNoteDecodedPicture(const char* pszSource, const WCHAR* pszName)
{
    if (!LogOn())
        return;
    if (FILE* f = std::fopen(g_pszPath, "a"))
    {
        std::fprintf(f, "picture %u %s %s\n", static_cast<unsigned>(LayerFrameCount()), pszSource,
                     pszName ? Utf16ToUtf8(pszName).c_str() : "");
        std::fclose(f);
    }
}

void LayerNoteHeld(const void* pKey, const SLayerHeld& held)
{
    if (!LogOn())
        return;
    g_held[pKey] = held;
    Sample();
}

void LayerNoteReleased(const void* pKey)
{
    if (!LogOn())
        return;
    Sample();
    g_held.erase(pKey);
}

void LayerSampleHeldMemory()
{
    if (LogOn())
        Sample();
}
