// Resource names of textures, shaders and models.
#include "engine/render/ResourceName.h"

#include <new>

#include "engine/core/SharedInfos.h"

namespace
{
size_t Length(const WCHAR* psz)
{
    size_t n = 0;
    while (psz[n])
        ++n;
    return n;
}

// One pass notes the last separator of both kinds, but a backslash wins wherever it stands:
// "a/b\c" gives "c", while "a\b/c" gives "b/c". A path that ends in the chosen separator gives an
// empty string, not null.
const WCHAR* FileNamePart(const WCHAR* pszPath)
{
    const WCHAR* pszBackslash = nullptr;
    const WCHAR* pszSlash = nullptr;
    for (const WCHAR* p = pszPath; *p; ++p)
    {
        if (*p == u'\\')
            pszBackslash = p;
        else if (*p == u'/')
            pszSlash = p;
    }
    if (pszBackslash)
        return pszBackslash + 1;
    if (pszSlash)
        return pszSlash + 1;
    return pszPath;
}
} // namespace

// The result points into pszPath and lives only as long as that buffer.
const WCHAR* GetResourceName(const SSharedInfos* pSharedInfos, const WCHAR* pszPath)
{
    if (!pszPath)
        return nullptr;
    const int32_t iOffset = pSharedInfos->m_iResNameOffset;
    if (iOffset == -1)
        return FileNamePart(pszPath);
    if (iOffset <= 0)
        return pszPath;
    // An offset longer than the path gives the empty name instead of reading past its end.
    const size_t nLength = Length(pszPath);
    return pszPath + (static_cast<size_t>(iOffset) < nLength ? static_cast<size_t>(iOffset) : nLength);
}

WCHAR* DuplicateString(const WCHAR* psz)
{
    if (!psz)
        return nullptr;
    const size_t n = Length(psz);
    WCHAR* pszCopy = new (std::nothrow) WCHAR[n + 1];
    if (!pszCopy)
        return nullptr;
    // The bound includes n, so the terminator is copied too.
    for (size_t i = 0; i <= n; ++i)
        pszCopy[i] = psz[i];
    return pszCopy;
}

bool StringsEqual(const WCHAR* pszA, const WCHAR* pszB)
{
    while (*pszA && *pszA == *pszB)
    {
        ++pszA;
        ++pszB;
    }
    // The loop stops at a difference or at A's end: "ab" against "abc" compares 0 with 'c' here.
    return *pszA == *pszB;
}
