/*
 * Starts programs with this process's environment and turns their ends into outcomes. The waiting
 * calls spawn, reap and decode the status in turn, the timed one polling instead of blocking. An
 * error from spawning or from waiting comes back as mStartError. Starting without waiting leaves
 * the reaping to a detached thread.
 */
#include "CProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Host {

namespace {

// The child's process, or the errno that kept it from starting.
int sSpawn(const std::string& program, const std::vector<std::string>& arguments, pid_t& process)
{
    // The argument list borrows the strings' own characters, which outlive the spawn call; it
    // begins with the program's name and must end with a null pointer.
    std::vector<char*> vector{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);

    // posix_spawnp returns its error instead of setting errno, and looks a name without a slash up
    // in PATH.
    return ::posix_spawnp(&process, program.c_str(), nullptr, nullptr, vector.data(), environ);
}

SProcessOutcome sStartFailure(int error)
{
    SProcessOutcome outcome;
    outcome.mStartError = error;
    return outcome;
}

// The child's end, once it has come; 0 or the errno of waiting.
int sReap(pid_t process, int options, pid_t& reaped, int& status)
{
    // With WNOHANG a child still running gives 0, which ends the loop as a success; callers tell
    // the two apart by comparing reaped with the process.
    while ((reaped = ::waitpid(process, &status, options)) == -1)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Polls for the child's end, the pauses growing from 1 ms (most children end at once) to a few hundredths; when the
// deadline passes first, kills it and reaps it.
int sReapBefore(pid_t process, std::chrono::steady_clock::time_point deadline, int& status, bool& timedOut)
{
    constexpr auto kLongestPause = std::chrono::milliseconds(20);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        pid_t reaped = 0;
        if (int error = sReap(process, WNOHANG, reaped, status); (error != 0) || (reaped == process))
            return error;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms, cut short so as not to sleep past the
        // deadline.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    // The child is not reaped yet, so its process number cannot have passed to another process
    // when the kill is sent. The blocking wait after it collects the killed child.
    timedOut = true;
    (void) ::kill(process, SIGKILL);
    pid_t reaped = 0;
    return sReap(process, 0, reaped, status);
}

SProcessOutcome sGetOutcome(int status, bool timedOut)
{
    SProcessOutcome outcome;
    // An exit with code 3 gives mExited true and mStatus 3; a child killed at its deadline gives
    // mExited false, mSignal SIGKILL and mTimedOut true.
    outcome.mExited = WIFEXITED(status);
    outcome.mStatus = outcome.mExited ? WEXITSTATUS(status) : 0;
    outcome.mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.mTimedOut = timedOut;
    return outcome;
}

} // namespace

SProcessOutcome CProcessRunner::runAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t process = 0;
    if (int error = sSpawn(program, arguments, process); error != 0)
        return sStartFailure(error);
    int status = 0;
    pid_t reaped = 0;
    if (int error = sReap(process, 0, reaped, status); error != 0)
        return sStartFailure(error);
    return sGetOutcome(status, false);
}

SProcessOutcome CProcessRunner::runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                           double timeoutSeconds)
{
    // Taken before the spawn, so starting the child counts towards the time. A negative timeout
    // becomes 0: the child is polled once, then killed if still running.
    auto deadline = std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
    pid_t process = 0;
    if (int error = sSpawn(program, arguments, process); error != 0)
        return sStartFailure(error);
    int status = 0;
    bool timedOut = false;
    if (int error = sReapBefore(process, deadline, status, timedOut); error != 0)
        return sStartFailure(error);
    return sGetOutcome(status, timedOut);
}

int CProcessRunner::start(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t process = 0;
    if (int error = sSpawn(program, arguments, process); error != 0)
        return error;
    // Without this wait the ended child would stay a zombie for as long as this process runs. The
    // number is captured by value because the thread outlives this call.
    std::thread([process]() {
        int status = 0;
        while ((::waitpid(process, &status, 0) == -1) && (errno == EINTR)) {
        }
    }).detach();

    return 0;
}

SProcessOutcome CProcessRunner::runAndWait(const std::vector<std::string>& commandLine)
{
    // An empty command line has no program to take from its front, so it is refused before the
    // first element is read.
    if (commandLine.empty())
        return sStartFailure(EINVAL);
    return runAndWait(commandLine[0], std::vector<std::string>(commandLine.begin() + 1, commandLine.end()));
}

int CProcessRunner::start(const std::vector<std::string>& commandLine)
{
    if (commandLine.empty())
        return EINVAL;
    return start(commandLine[0], std::vector<std::string>(commandLine.begin() + 1, commandLine.end()));
}

}
