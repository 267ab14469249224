// CParamFile: parameter reads over a whole disk file loaded into memory.
#include "engine/core/ParamFile.h"

#include <cstdio>
#include <new>

#include "platform/win32/Win32.h"

// Loads a file into an owned buffer, which the inherited readers then search through m_pText and
// m_nSize.
CParamFile::CParamFile(const WCHAR* pszPath)
{
    FILE* pFile = _wfopen(pszPath, u"rb");
    if (!pFile)
        return;
    long nLength = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        nLength = std::ftell(pFile);
    if (nLength > 0 && static_cast<unsigned long>(nLength) <= 0xFFFFFFFFul && std::fseek(pFile, 0, SEEK_SET) == 0)
    {
        const DWORD nSize = static_cast<DWORD>(nLength);
        m_pOwned = new (std::nothrow) BYTE[nSize];
        if (m_pOwned)
        {
            m_pText = m_pOwned;
            // The size is set only after a full read; until then it stays 0 and the look-ups give
            // their defaults.
            if (std::fread(m_pOwned, 1, nSize, pFile) == nSize)
                m_nSize = nSize;
        }
    }
    std::fclose(pFile);
}

CParamFile::~CParamFile()
{
    // Null when nothing was loaded, which delete[] accepts.
    delete[] m_pOwned;
}
