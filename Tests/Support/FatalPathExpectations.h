// Expects a statement to take the fatal path with a report that names the method. The fatal path writes to
// standard output until a log file is installed, so the child sends that to standard error for the check.

#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

#define EXPECT_FATAL_IN(statement, method)                                                                  \
    EXPECT_EXIT(                                                                                            \
            {                                                                                               \
                dup2(STDERR_FILENO, STDOUT_FILENO);                                                         \
                statement;                                                                                  \
            },                                                                                              \
            testing::KilledBySignal(SIGABRT), std::string("in ") + (method) + "\\(\\)")
