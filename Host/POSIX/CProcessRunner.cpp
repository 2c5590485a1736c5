#include "CProcessRunner.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Host {

namespace {

// The child's process, or the errno that kept it from starting.
int sSpawn(const std::string& program, const std::vector<std::string>& arguments, pid_t& process)
{
    std::vector<char*> vector{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);

    return ::posix_spawnp(&process, program.c_str(), nullptr, nullptr, vector.data(), environ);
}

SProcessOutcome sStartFailure(int error)
{
    SProcessOutcome outcome;
    outcome.mStartError = error;
    return outcome;
}

} // namespace

SProcessOutcome CProcessRunner::runAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t process = 0;
    if (int error = sSpawn(program, arguments, process); error != 0)
        return sStartFailure(error);
    int status = 0;
    while (::waitpid(process, &status, 0) == -1)
        if (errno != EINTR)
            return sStartFailure(errno);
    SProcessOutcome outcome;
    outcome.mExited = WIFEXITED(status);
    outcome.mStatus = outcome.mExited ? WEXITSTATUS(status) : 0;
    outcome.mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

    return outcome;
}

int CProcessRunner::start(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t process = 0;
    if (int error = sSpawn(program, arguments, process); error != 0)
        return error;
    std::thread([process]() {
        int status = 0;
        while ((::waitpid(process, &status, 0) == -1) && (errno == EINTR)) {
        }
    }).detach();

    return 0;
}

SProcessOutcome CProcessRunner::runAndWait(const std::vector<std::string>& commandLine)
{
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
