// For a test that needs an allocation to fail: a death-test child whose address space can grow only a little
// more, so that a large buffer cannot be had, and whose allocator then answers null as the C library's does
// (the sanitizer's otherwise stops the program).

#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

// Before the death test: its child is a new run of the program and reads the options at its start.
inline void sLetChildAllocatorsAnswerNull()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = ((options != nullptr) && (*options != 0)) ? std::string(options) + ":" : std::string();
    setenv("ASAN_OPTIONS", (value + "allocator_may_return_null=1").c_str(), 1);
}

// In the child: false when the limit cannot be set.
inline bool sLimitAddressSpaceGrowth(unsigned long long bytes)
{
    std::ifstream status("/proc/self/status");
    unsigned long long kilobytes = 0;
    for (std::string word; status >> word;)
        if (word == "VmSize:") {
            status >> kilobytes;
            break;
        }
    rlimit limit = {(rlim_t) (kilobytes * 1024 + bytes), RLIM_INFINITY};

    return (kilobytes > 0) && (setrlimit(RLIMIT_AS, &limit) == 0);
}
