// Runs outside programs (the witnesses that read what we write, the tools that make fixtures) with an argument
// vector, never through a shell.

#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The program is found on PATH. Its exit status, or -1 when it could not be started or did not exit. With output,
// its standard output is collected there.
inline int sRunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    // Close-on-exec: neither this child nor one another thread starts meanwhile keeps an end of the pipe, so the
    // reader sees the end of the output when this child exits. The copy on standard output stays open.
    int fds[2] = {-1, -1};
    if ((output != nullptr) && (pipe2(fds, O_CLOEXEC) != 0))
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    bool isSpawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        close(fds[1]);
        char buffer[1024];
        for (ssize_t count; (count = read(fds[0], buffer, sizeof(buffer))) > 0;)
            output->append(buffer, (size_t) count);
        close(fds[0]);
    }
    int status = 0;
    if (!isSpawned || (waitpid(pid, &status, 0) != pid))
        return -1;

    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs python3 -c script with the arguments.
inline int sRunPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"python3", "-c", script};
    words.insert(words.end(), arguments.begin(), arguments.end());

    return sRunProgram(words);
}
