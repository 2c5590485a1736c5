#include "CProcessRunner.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Host {

SProcessOutcome CProcessRunner::runAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    SProcessOutcome outcome;
    std::vector<char*> vector{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    pid_t process = 0;
    if (int error = ::posix_spawn(&process, program.c_str(), nullptr, nullptr, vector.data(), environ); error != 0) {
        outcome.mStartError = error;
        return outcome;
    }
    int status = 0;
    while (::waitpid(process, &status, 0) == -1) {
        if (errno != EINTR) {
            outcome.mStartError = errno;
            return outcome;
        }
    }
    outcome.mExited = WIFEXITED(status);
    outcome.mStatus = outcome.mExited ? WEXITSTATUS(status) : 0;
    outcome.mSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

    return outcome;
}

}
