// Runs a program as a child process with an argument vector (never through a shell), waiting for its end or leaving
// it to run. The child gets this process's environment; descriptors marked close-on-exec stay behind.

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
    // The deadline passed first: the child was killed (SIGKILL) and reaped.
    bool mTimedOut = false;

    // Exited by itself with status 0.
    bool hasSucceeded() const { return (mStartError == 0) && !mTimedOut && mExited && (mStatus == 0); }
};

class CProcessRunner {
public:
    // The program is a path, or a name without a slash looked up on PATH; it receives it as its argument 0, then
    // the arguments.
    static SProcessOutcome runAndWait(const std::string& program, const std::vector<std::string>& arguments);
    // The same, but a child still running after the seconds given is killed.
    static SProcessOutcome runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                      double timeoutSeconds);
    // The same without waiting: a started program may stay until the user closes it, so a thread of its own reaps
    // it when it ends. 0, or the errno that kept the program from starting.
    static int start(const std::string& program, const std::vector<std::string>& arguments);
    // A command line whose first entry is the program; EINVAL when it is empty.
    static SProcessOutcome runAndWait(const std::vector<std::string>& commandLine);
    static int start(const std::vector<std::string>& commandLine);
};

}
