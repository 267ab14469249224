// Fuzz target: the ".3dx" reader through C3DMeshLoader::LoadFromAddress, then the writer's record walk.
#include <cstddef>
#include <cstdint>

#include "engine/core/3DMath.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"

namespace
{
// A stream that takes every write and keeps nothing.
class CNullStream : public CStream
{
public:
    CNullStream() : CStream(STREAM_WRITE) {}
    HRESULT Open() override { return 0; }
    HRESULT Close() override { return 0; }
    bool Write(const void*, DWORD, DWORD) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static C3DMath s_math;
    static SSharedInfos* s_pInfos = []
    {
        SSharedInfos* p = new SSharedInfos();
        p->m_pMath = &s_math;
        return p;
    }();
    C3DMeshLoader loader(s_pInfos);
    if (loader.LoadFromAddress(pData, static_cast<DWORD>(nSize), u"fuzz.3dx") == 0)
    {
        CNullStream out;
        loader.Write3dx(&out, 0x3FF0000);
    }
    loader.Free();
    return 0;
}
