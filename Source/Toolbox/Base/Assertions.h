// Broken preconditions are programming errors: they take the fatal path, which logs and stops the program.

#pragma once

#include "CLogServices.h"

// The loop that runs once makes the macro a single statement, so it also works in an unbraced if
// with an else. File, function and line are those of the place of use, because the macro expands
// there.
#define AssertFailIf(condition)                                                                             \
    do {                                                                                                    \
        if (condition)                                                                                      \
            CLogServices::logFatalError(kAssertFailedError, __FILE__, __func__, __LINE__);                  \
    } while (false)

// The parentheses negate the whole condition: a || b becomes !(a || b).
#define AssertFailUnless(condition)     AssertFailIf(!(condition))

#define AssertNotNil(pointer)                                                                               \
    do {                                                                                                    \
        if ((pointer) == nullptr)                                                                           \
            CLogServices::logFatalError(kNilValueError, __FILE__, __func__, __LINE__);                      \
    } while (false)

// A plain expression, unlike the others, as there is no condition to test.
#define AssertFailUnimplemented()       CLogServices::logFatalError(kUnimplementedError, __FILE__, __func__, __LINE__)
