// The resource log seam: the pictures the program decodes and the largest total of its textures' bytes.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
// -1 not looked at yet, 0 off, 1 on.
int g_iLog = -1;
const char* g_pszPath = nullptr;
int64_t g_iTextureBytes = 0;
int64_t g_iTextureBytesPeak = 0;

void WritePeak()
{
    if (FILE* f = std::fopen(g_pszPath, "a"))
    {
        std::fprintf(f, "texture-bytes-peak %lld\n", static_cast<long long>(g_iTextureBytesPeak));
        std::fclose(f);
    }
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

void LayerCountTextureBytes(int64_t iDelta)
{
    if (!LogOn())
        return;
    g_iTextureBytes += iDelta;
    if (g_iTextureBytes > g_iTextureBytesPeak)
        g_iTextureBytesPeak = g_iTextureBytes;
}
