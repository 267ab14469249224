// Fuzz target: the ps.1.x assembler of D3DX8 over the input as shader text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/d3d8/D3DX8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    ID3DXBuffer* pCode = nullptr;
    ID3DXBuffer* pErrors = nullptr;
    HRESULT hr = D3DXAssembleShader(pData, static_cast<UINT>(nSize), 0, nullptr, &pCode, &pErrors);
    if (SUCCEEDED(hr))
    {
        // The code is self-delimiting: version, text length, text, end token.
        const BYTE* p = static_cast<const BYTE*>(pCode->GetBufferPointer());
        DWORD length = 0, end = 0;
        std::memcpy(&length, p + 4, 4);
        std::memcpy(&end, p + 8 + (length + 3) / 4 * 4, 4);
        if (end != 0x0000FFFFu || pCode->GetBufferSize() != 12 + (length + 3) / 4 * 4)
            __builtin_trap();
        pCode->Release();
    }
    else if (!pErrors || static_cast<const char*>(pErrors->GetBufferPointer())[pErrors->GetBufferSize() - 1] != 0)
        __builtin_trap();
    if (pErrors)
        pErrors->Release();
    return 0;
}
