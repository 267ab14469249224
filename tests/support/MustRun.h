// Tests that cannot run here: under the project's scripts, which promise a display, GL and the demo data
// (BRANNOC_TESTS_MUST_RUN=1, set by scripts/builds.sh), such a test fails with its reason; in a developer's own run
// without them it skips, since ctest would count a skip as a pass.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The scripts' settings are in force.
bool TestsMustRun();
// Why the layer's video or window could not start: "no display (SDL's error)".
std::string NoDisplayReason();

// Ends the test (from its body or its SetUp) as failed or skipped, with the reason.
#define CANNOT_RUN_TEST(reason)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        const std::string strCannotRun_ = (reason);                                                                    \
        if (TestsMustRun())                                                                                            \
            GTEST_FAIL() << "cannot run where the scripts promise it can: " << strCannotRun_;                          \
        else                                                                                                           \
            GTEST_SKIP() << strCannotRun_;                                                                             \
    } while (0)
