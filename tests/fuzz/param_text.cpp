// Fuzz target: CParamStatic reads of a few sections and keys over the input as a parameter text.
#include <cstddef>
#include <cstdint>

#include "engine/core/ParamStatic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CParamStatic param(pData, static_cast<DWORD>(nSize));
    const WCHAR* sections[] = {u"WORLD", u"LIGHT", u"A"};
    const WCHAR* keys[] = {u"SLEEP_TIMER", u"LIGHT_1_TYPE", u"B"};
    WCHAR sz[64];
    for (const WCHAR* s : sections)
        for (const WCHAR* k : keys)
        {
            param.ReadInt(s, k, 0);
            param.ReadFloat(s, k, 0.0f);
            param.ReadString(s, k, u"d", sz, 64);
            param.ReadPath(s, k, u"d", sz, 8, u"prefix/");
        }
    return 0;
}
