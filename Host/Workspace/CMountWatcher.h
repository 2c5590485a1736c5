// Watches the process's mount table: the kernel marks /proc/self/mounts with a priority event whenever a file
// system is mounted or unmounted. The procedure runs on the watcher's own thread, with kind 1 when mount points
// appeared and 2 when some went (a change that does both gives both calls).

#pragma once

namespace Host {

struct CMountWatcherInternals;

class CMountWatcher {
public:
    enum { kMounted = 1, kUnmounted = 2 };
    using Proc = void (*)(int kind, void* userData);

    // Starts watching.
    CMountWatcher(Proc proc, void* userData);
    // Stops and waits for the thread.
    ~CMountWatcher();
    CMountWatcher(const CMountWatcher&) = delete;
    CMountWatcher& operator=(const CMountWatcher&) = delete;

private:
    CMountWatcherInternals* mInternals;
};

} // namespace Host
