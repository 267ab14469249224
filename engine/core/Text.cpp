// Small helpers on UTF-16 and narrow strings.
#include "engine/core/Text.h"

#include <string>

// Measures, searches, edits and converts zero-terminated strings, and reads a picture size out of
// a file name. Most helpers accept a null string and treat it as empty or return null, but the two
// converters between narrow and wide text need valid pointers and a large enough destination. The
// in-place editors change the caller's buffer and never lengthen the text.
size_t GetNarrowStringLength(const char* psz)
{
    size_t n = 0;
    if (psz)
        while (psz[n])
            ++n;
    return n;
}

size_t GetWideStringLength(const WCHAR* psz)
{
    size_t n = 0;
    if (psz)
        while (psz[n])
            ++n;
    return n;
}

WCHAR* TruncateAtLastChar(WCHAR* psz, WCHAR c)
{
    if (!psz)
        return nullptr;
    WCHAR* pLast = nullptr;
    for (WCHAR* p = psz; *p; ++p)
        if (*p == c)
            pLast = p;
    // The text after the cut stays in the buffer behind the new terminator.
    if (pLast)
        *pLast = 0;
    return pLast;
}

const WCHAR* GetFileNamePart(const WCHAR* pszPath)
{
    if (!pszPath)
        return nullptr;
    const WCHAR* pBackslash = nullptr;
    const WCHAR* pSlash = nullptr;
    for (const WCHAR* p = pszPath; *p; ++p)
    {
        if (*p == u'\\')
            pBackslash = p;
        else if (*p == u'/')
            pSlash = p;
    }
    // A backslash wins even when a slash follows it: "a\b/c" gives "b/c".
    if (pBackslash)
        return pBackslash + 1;
    if (pSlash)
        return pSlash + 1;
    return pszPath;
}

WCHAR* GetFileNamePart(WCHAR* pszPath)
{
    return const_cast<WCHAR*>(GetFileNamePart(static_cast<const WCHAR*>(pszPath)));
}

WCHAR* InvertString(WCHAR* psz)
{
    if (!psz)
        return nullptr;
    WCHAR* p = psz;
    for (; *p; ++p)
        *p = static_cast<WCHAR>(~*p);
    return p;
}

int ReplaceChar(WCHAR* psz, WCHAR a, WCHAR b)
{
    int n = 0;
    if (psz)
        for (WCHAR* p = psz; *p; ++p)
            if (*p == a)
            {
                *p = b;
                ++n;
            }
    return n;
}

int CountChar(const WCHAR* psz, WCHAR c)
{
    int n = 0;
    if (psz)
        for (const WCHAR* p = psz; *p; ++p)
            if (*p == c)
                ++n;
    return n;
}

void WideToNarrow(const WCHAR* pszSource, char* pszDest)
{
    size_t i = 0;
    // The high byte is lost, so a unit such as 0x0100 becomes a 0 byte and ends the narrow string
    // early.
    for (; pszSource[i]; ++i)
        pszDest[i] = static_cast<char>(pszSource[i] & 0xFF);
    pszDest[i] = 0;
}

void NarrowToWide(const char* pszSource, WCHAR* pszDest)
{
    size_t i = 0;
    for (; pszSource[i]; ++i)
        pszDest[i] = static_cast<WCHAR>(static_cast<int16_t>(static_cast<signed char>(pszSource[i])));
    pszDest[i] = 0;
}

bool CopyString(WCHAR* pszDest, size_t nCapacity, const WCHAR* pszSource)
{
    if (!pszDest || nCapacity == 0)
        return false;
    size_t i = 0;
    // The bound keeps one unit free for the terminator. With capacity 4, "abc" fits and returns
    // true, while "abcd" leaves "abc" and returns false.
    if (pszSource)
        for (; pszSource[i] && i + 1 < nCapacity; ++i)
            pszDest[i] = pszSource[i];
    pszDest[i] = 0;
    // A null source gives an empty string and counts as complete.
    return !pszSource || pszSource[i] == 0;
}

namespace
{
// A decimal number as "%d" reads it: blanks, an optional sign, then digits (at most nine, so no overflow).
bool ScanDecimal(const char** pp, INT* pOut)
{
    const char* p = *pp;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    INT n = 0, nDigits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++nDigits)
    {
        // A tenth digit fails the scan, leading zeros included; 999999999 still fits an INT. On
        // failure neither the caller's pointer nor the output changes.
        if (nDigits == 9)
            return false;
        n = n * 10 + (*p - '0');
    }
    if (nDigits == 0)
        return false;
    *pOut = bNegative ? -n : n;
    *pp = p;
    return true;
}
} // namespace

void ParseTextureSizeFromName(const WCHAR* pszName, INT* piWidth, INT* piHeight)
{
    *piWidth = *piHeight = -1;
    if (!pszName)
        return;
    std::string strName(GetWideStringLength(pszName), '\0');
    for (size_t i = 0; i < strName.size(); ++i)
        strName[i] = static_cast<char>(pszName[i] & 0xFF);
    // For "a.64x32.png" this cut leaves "a.64x32", and the next search finds the dot before
    // "64x32". That dot may also belong to a folder: "textures.Desktop/menubar.png" scans
    // "Desktop/menubar", finds no digit and keeps -1 and -1.
    const size_t iExtension = strName.rfind('.');
    if (iExtension == std::string::npos)
        return;
    strName.resize(iExtension);
    const size_t iSize = strName.rfind('.');
    if (iSize == std::string::npos)
        return;
    const char* p = strName.c_str() + iSize + 1;
    INT iWidth = 0, iHeight = 0;
    // The scans go into locals, so a failure after the width does not leave half a size in the
    // outputs. Text after the height is ignored: "a.64x32b.png" still gives 64 and 32.
    if (!ScanDecimal(&p, &iWidth) || *p++ != 'x' || !ScanDecimal(&p, &iHeight))
        return;
    *piWidth = iWidth;
    *piHeight = iHeight;
}
