// Runs a statement in a child process that SIGALRM ends after the given seconds, so that a hang fails the test
// instead of blocking the run. It passes when the statement finishes without adding a failure.

#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#define EXPECT_FINISHES_WITHIN(seconds, ...)                                                                \
    EXPECT_EXIT({ alarm(seconds); __VA_ARGS__; _exit(testing::Test::HasFailure() ? 1 : 0); },               \
            testing::ExitedWithCode(0), "")
