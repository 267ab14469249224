// A fuzz target for the test of scripts/fuzz.sh that keeps a count across its inputs: only the first input of a
// replay (libFuzzer runs an empty one before the corpus) goes past the count, and it reaches as many of the switch's
// cases as its first byte modulo 8, so that the code a replay covers follows which input comes first.
#include <cstddef>
#include <cstdint>

namespace
{
unsigned g_nRuns;
volatile unsigned g_uSink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (++g_nRuns != 2 || nSize == 0)
        return 0;
    for (unsigned i = 0; i < pData[0] % 8u; ++i)
    {
        switch (i)
        {
        case 0:
            g_uSink = 10;
            break;
        case 1:
            g_uSink = 11;
            break;
        case 2:
            g_uSink = 12;
            break;
        case 3:
            g_uSink = 13;
            break;
        case 4:
            g_uSink = 14;
            break;
        case 5:
            g_uSink = 15;
            break;
        default:
            g_uSink = 16;
            break;
        }
    }
    return 0;
}
