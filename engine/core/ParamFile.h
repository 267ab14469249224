// CParamFile: parameter reads over a whole disk file loaded into memory.
#pragma once

#include "engine/core/ParamStatic.h"

class CParamFile : public CParamStatic
{
public:
    // Reads the file ("rb"); the reader stays empty when it cannot be opened or read in full.
    explicit CParamFile(const WCHAR* pszPath);
    ~CParamFile() override;

private:
    BYTE* m_pOwned = nullptr;
};
