// Counts this process's open descriptors from inside it: a helper program that listed them would see the pipe
// it was started through, and any other program started meanwhile, and its count would vary with them.

#pragma once

#include <cstring>
#include <dirent.h>

// The open descriptors, less the one that reads the list; -1 when the list cannot be read.
inline int sCountOpenDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    int count = 0;
    for (const dirent* entry; (entry = readdir(folder)) != nullptr;)
        if ((std::strcmp(entry->d_name, ".") != 0) && (std::strcmp(entry->d_name, "..") != 0))
            count++;
    closedir(folder);

    return count - 1;
}
