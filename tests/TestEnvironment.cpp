// What every test program runs with, also when it is started by hand rather than by CTest: OpenAL Soft's null
// device, so that a machine without a sound card plays the tests' sounds, and message boxes that do not wait for a
// click. A value set in the environment is kept.
#include <cstdlib>

namespace
{
struct STestEnvironment
{
    STestEnvironment()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("BRANNOC_NONINTERACTIVE", "1", 0);
    }
} g_testEnvironment;
} // namespace
