// CParamPacker: parameter reads over a whole pack entry loaded into memory.
#include "engine/core/ParamPacker.h"

#include <new>

#include "engine/core/PackerFile.h"

CParamPacker::CParamPacker(const WCHAR* pszName, PFGETRESPACKER pfGetResPacker, SPackerFile* pPacker)
{
    if (!pfGetResPacker || !pPacker || !pPacker->pFile)
        return;
    if (pfGetResPacker(pszName, pPacker) < 0 || pPacker->dwEntrySize == 0)
        return;
    const DWORD nSize = pPacker->dwEntrySize;
    // The entry size comes from the pack: it must fit in what is left of the file.
    if (GetPackerBytesLeft(pPacker) < nSize)
        return;
    m_pOwned = new (std::nothrow) BYTE[nSize];
    if (!m_pOwned)
        return;
    m_pText = m_pOwned;
    if (std::fread(m_pOwned, 1, nSize, pPacker->pFile) == nSize)
        m_nSize = nSize;
}

CParamPacker::~CParamPacker()
{
    delete[] m_pOwned;
}
