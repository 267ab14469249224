// Fuzz target: the PNG reader through C3DTextureRaw::DecodeFromAddress, with device fitting on.
#include <cstddef>
#include <cstdint>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static SSharedInfos* s_pInfos = new SSharedInfos();
    // A small device maximum makes larger pictures go through the reduction too.
    s_pInfos->m_dwMaxTextureWidth = 64;
    s_pInfos->m_dwMaxTextureHeight = 64;
    C3DTextureRaw image(s_pInfos);
    image.DecodeFromAddress(pData, static_cast<DWORD>(nSize), u"fuzz.png");
    image.Release();
    return 0;
}
