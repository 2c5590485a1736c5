// Runs a piece of a test in a child process of its own: for what belongs to the whole process (the shared log,
// the clock, the fatal path), and to collect what it writes to standard output and standard error.

#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct SChildResult {
    // As waitpid gives it.
    int mStatus;
    std::string mOutput;
    std::string mErrorOutput;
};

// Reads both pipes to their ends, side by side; false when the deadline passes first.
inline bool sReadAllUntil(int output, int errorOutput, std::chrono::steady_clock::time_point deadline,
                          std::string& text, std::string& errorText)
{
    struct pollfd pipes[] = {{output, POLLIN, 0}, {errorOutput, POLLIN, 0}};
    std::string* texts[] = {&text, &errorText};
    size_t open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if ((left.count() <= 0) || (poll(pipes, 2, (int) left.count()) == 0))
            return false;
        for (size_t i = 0; i < 2; i++) {
            if ((pipes[i].fd < 0) || (pipes[i].revents == 0))
                continue;
            char buffer[4096];
            ssize_t count = read(pipes[i].fd, buffer, sizeof(buffer));
            if (count > 0) {
                texts[i]->append(buffer, (size_t) count);
            } else if ((count == 0) || (errno != EINTR)) {
                pipes[i].fd = -1;
                open--;
            }
        }
    }
    return true;
}

// Small outputs only. Close-on-exec: no program started meanwhile holds the pipes open past the child's end. The
// test process has threads, and a fork copies the memory allocator's locks as they are: when a thread held one at
// that moment, the child waits for it forever. Such a child is ended after the time given and the body is run
// again in a new one; a body that hangs each time gives status -1.
inline SChildResult sRunInChild(const std::function<void()>& body,
                                std::chrono::milliseconds limit = std::chrono::minutes(1))
{
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; attempt++) {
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
        std::string text, errorText;
        bool ended = sReadAllUntil(output[0], errorOutput[0], std::chrono::steady_clock::now() + limit, text,
                                   errorText);
        close(output[0]);
        close(errorOutput[0]);
        if (!ended)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (ended)
            return {status, text, errorText};
        std::fprintf(stderr, "a test's child process hung (attempt %d of %d)\n", attempt + 1, kAttempts);
    }
    return {-1, "", "the child process hung each time"};
}
