// What the registry and scan tests share: the registry never forgets a family, so each test runs its body in a
// child process with the two preference keys cleared, and reads back what the body printed.

#pragma once

#include "CPreferences.h"
#include "../Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>

inline void sClearPluginPreferences()
{
    CPreferences::remove(SPref("audioPluginFactorySettings64"));
    CPreferences::remove(SPref("audioPluginFactoryValidationKey"));
}

// What the body printed after the last marker (the log may share standard output).
inline std::string sInRegistryChild(const std::function<void()>& body)
{
    sClearPluginPreferences();
    SChildResult result = sRunInChild([&body] {
        fflush(stdout);
        printf("@@");
        body();
        fflush(stdout);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    size_t marker = result.mOutput.rfind("@@");
    return (marker == std::string::npos) ? result.mOutput : result.mOutput.substr(marker + 2);
}
