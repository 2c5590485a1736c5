// Runs a piece of a test in a child process of its own: for what belongs to the whole process (the shared log,
// the clock, the fatal path), and to collect what it writes to standard output and standard error.

#pragma once

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct SChildResult {
    // As waitpid gives it.
    int mStatus;
    std::string mOutput;
    std::string mErrorOutput;
};

inline std::string sReadAll(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, (size_t) count);
    close(descriptor);

    return text;
}

// Small outputs only: the pipes hold all of them while the child runs. Close-on-exec: no program started meanwhile
// holds the pipes open past the child's end.
inline SChildResult sRunInChild(const std::function<void()>& body)
{
    int output[2], errorOutput[2];
    if ((pipe2(output, O_CLOEXEC) != 0) || (pipe2(errorOutput, O_CLOEXEC) != 0))
        return {-1, "", ""};
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(errorOutput[1], STDERR_FILENO);
        close(output[0]);
        close(errorOutput[0]);
        body();
        _exit(0);
    }
    close(output[1]);
    close(errorOutput[1]);
    std::string text = sReadAll(output[0]), errorText = sReadAll(errorOutput[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    return {status, text, errorText};
}
