// Runs a program as a child process with an argument vector (never through a shell) and waits for its end. The
// child gets this process's environment; descriptors marked close-on-exec stay behind.

#pragma once

#include <string>
#include <vector>

namespace Host {

struct SProcessOutcome {
    // 0, or the errno that kept the program from starting (then nothing else is set).
    int mStartError = 0;
    // The exit status when the program exited; the signal when one ended it.
    bool mExited = false;
    int mStatus = 0;
    int mSignal = 0;

    // Exited by itself with status 0.
    bool hasSucceeded() const { return (mStartError == 0) && mExited && (mStatus == 0); }
};

class CProcessRunner {
public:
    // The program is an absolute path (no search of PATH); it receives it as its argument 0, then the arguments.
    static SProcessOutcome runAndWait(const std::string& program, const std::vector<std::string>& arguments);
};

}
