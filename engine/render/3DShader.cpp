// C3DShader: base behaviour of shaders (the program's name).
#include "engine/render/3DShader.h"

#include "engine/core/SharedInfos.h"
#include "engine/render/ResourceName.h"

namespace
{
// Backslashes win: forward slashes are searched only when there is no backslash, so "a/b\c" gives
// "c" and "a\b/c" gives "b/c". The result points into pszPath, and is empty when the path ends in
// the separator.
const WCHAR* FileNamePart(const WCHAR* pszPath)
{
    const WCHAR* pszLast = nullptr;
    for (const WCHAR* p = pszPath; *p; ++p)
        if (*p == u'\\')
            pszLast = p;
    if (!pszLast)
        for (const WCHAR* p = pszPath; *p; ++p)
            if (*p == u'/')
                pszLast = p;
    return pszLast ? pszLast + 1 : pszPath;
}

HRESULT KeepName(WCHAR*& pszName, const WCHAR* pszNew)
{
    // The copy comes before the delete, so a failed allocation keeps the old name and pszNew may
    // point into that old name.
    WCHAR* pszCopy = DuplicateString(pszNew);
    if (!pszCopy)
        return RESULT_FAILED;
    delete[] pszName;
    pszName = pszCopy;
    return RESULT_OK;
}
} // namespace

C3DShader::C3DShader(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwFlags(0), m_dwReserved(0), m_pszName(nullptr)
{
}

C3DShader::~C3DShader()
{
    delete[] m_pszName;
}

HRESULT C3DShader::Init()
{
    return RESULT_OK;
}

HRESULT C3DShader::Release()
{
    delete[] m_pszName;
    // Cleared because the destructor deletes this pointer again.
    m_pszName = nullptr;
    return RESULT_OK;
}

HRESULT C3DShader::CopyFrame(C3DTexture*, DWORD)
{
    return RESULT_OK;
}

void C3DShader::Apply(C3DTexture*, C3DTexture*, C3DTexture*) {}

void C3DShader::Stop() {}

HRESULT C3DShader::LoadFromAddress(const void*, DWORD, const WCHAR* pszName)
{
    // A null name counts as success and keeps the name held so far.
    if (!pszName)
        return RESULT_OK;
    return KeepName(m_pszName, FileNamePart(pszName));
}

HRESULT C3DShader::LoadFromPacker(SPackerFile* pPacker)
{
    return KeepName(m_pszName, pPacker->szEntryName);
}

HRESULT C3DShader::LoadFromFile(const WCHAR* pszPath)
{
    return KeepName(m_pszName, GetResourceName(m_pSharedInfos, pszPath));
}
