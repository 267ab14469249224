// Every test executable starts with the layer's non-interactive mode and OpenAL's null device, unless the
// caller chose otherwise.
#include <cstdlib>

namespace
{
struct STestEnvironment
{
    STestEnvironment()
    {
        setenv("BRANNOC_NONINTERACTIVE", "1", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
} g_testEnvironment;
} // namespace
