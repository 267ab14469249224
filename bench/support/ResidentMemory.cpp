// ResidentBytes and MappedCodeResidentBytes: /proc read as text.
#include "support/ResidentMemory.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

// Turns the kernel's text accounts into byte counts: the running process's whole resident size,
// and the resident part of a process's mapped files split between GL driver libraries and the
// rest. The split walks the file line by line, remembering the path of the latest mapping header
// so that the Rss line below it is counted to that file. A file that cannot be opened gives zeros.
int64_t ResidentBytes()
{
    long long iSize = 0, iResident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    const bool bRead = std::fscanf(f, "%lld %lld", &iSize, &iResident) == 2;
    std::fclose(f);
    return bRead ? iResident * sysconf(_SC_PAGESIZE) : 0;
}

namespace
{
bool IsGLDriver(const std::string& strPath)
{
    static const char* const kParts[] = {"/dri/",         "libLLVM",  "libgallium", "libGLX_mesa", "libglapi",
                                         "libGLdispatch", "libGL.so", "libGLX.so",  "libOpenGL",   "libEGL",
                                         "libgbm",        "libdrm",   "libz3",      "libxcb-glx",  "libxshmfence"};
    for (const char* pszPart : kParts)
        if (strPath.find(pszPart) != std::string::npos)
            return true;
    return false;
}
} // namespace

SMappedCode MappedCodeResidentBytes(const std::string& strSmaps)
{
    SMappedCode code;
    std::ifstream smaps(strSmaps);
    std::string strLine, strPath;
    while (std::getline(smaps, strLine))
    {
        // A mapping's first line: "START-END PERMS OFFSET DEVICE INODE [PATH]"; a file's path starts with '/'.
        const size_t nSlash = strLine.find(" /");
        // The header's device, as in 08:01, puts a colon after the first space; "Rss:" has its
        // colon before it and falls to the next branch.
        if (!strLine.empty() && strLine.find('-') < strLine.find(' ') && strLine.find(':') > strLine.find(' '))
            strPath = nSlash == std::string::npos ? std::string() : strLine.substr(nSlash + 1);
        else if (strLine.rfind("Rss:", 0) == 0 && !strPath.empty() && strPath.rfind("/SYSV", 0) != 0)
        {
            // "Rss: 12 kB" gives 12 * 1024 = 12288.
            const int64_t iBytes = std::stoll(strLine.substr(4)) * 1024;
            (IsGLDriver(strPath) ? code.iGLDriver : code.iOther) += iBytes;
        }
    }
    return code;
}
