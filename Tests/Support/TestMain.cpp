// The shared main of every test program.

#include "TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the program for each case, so they do not inherit threads or half-made state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    return runInTemporaryHome([] { return RUN_ALL_TESTS(); });
}
