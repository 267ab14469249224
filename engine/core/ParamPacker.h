// CParamPacker: parameter reads over a whole pack entry loaded into memory.
#pragma once

#include "engine/core/ParamStatic.h"
#include "engine/core/SharedInfos.h"

class CParamPacker : public CParamStatic
{
public:
    // Looks the entry up with pfGetResPacker and reads it; the reader stays empty when the entry is
    // missing, empty, larger than what is left of the pack, or cannot be read in full.
    CParamPacker(const WCHAR* pszName, PFGETRESPACKER pfGetResPacker, SPackerFile* pPacker);
    ~CParamPacker() override;

private:
    BYTE* m_pOwned = nullptr;
};
