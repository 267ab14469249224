// A fuzz target for the test of scripts/fuzz.sh whose run depends only on its input: a few branches on its bytes.
#include <cstddef>
#include <cstdint>

namespace
{
volatile int g_iSink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 0 && pData[0] == 'F')
    {
        g_iSink = 1;
        if (nSize > 1 && pData[1] == 'Z')
            g_iSink = 2;
    }
    else if (nSize > 3)
        g_iSink = 3;
    return 0;
}
