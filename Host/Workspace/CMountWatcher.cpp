/*
 * Reports changes of the mount table by comparing successive sets of mount points. A thread sleeps
 * in poll() on the table and on a pipe; the destructor writes to the pipe to end it. The thread
 * and the watcher share the internals, which must therefore outlive the thread.
 */
#include "CMountWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace Host {

namespace {

// The mount points of the table (the second field of each line).
std::set<std::string> sReadMountPoints(int descriptor)
{
    std::string text;
    char buffer[4096];
    ::lseek(descriptor, 0, SEEK_SET);
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, (size_t) count);

    // A set holds each point once, so a second mount stacked on the same point causes no call.
    std::set<std::string> points;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, point;
        if (fields >> device >> point)
            points.insert(point);
    }
    return points;
}

bool sHasMissing(const std::set<std::string>& points, const std::set<std::string>& others)
{
    return std::any_of(points.begin(), points.end(),
            [&](const std::string& point) { return others.count(point) == 0; });
}

} // namespace

struct CMountWatcherInternals {
    CMountWatcherInternals(CMountWatcher::Proc proc, void* userData) : mProc(proc), mUserData(userData) {}

    CMountWatcher::Proc mProc;
    void* mUserData;
    // Stays -1 when no pipe could be made, so the destructor knows not to close it.
    int mStopPipe[2] = {-1, -1};
    std::thread mThread;

    void watch() const
    {
        int table = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
        if (table == -1)
            return;
        // The starting state: what is already mounted is not reported.
        std::set<std::string> points = sReadMountPoints(table);
        for (;;) {
            pollfd descriptors[] = {{table, POLLPRI, 0}, {mStopPipe[0], POLLIN, 0}};
            // The pipe is looked at first, so a change that arrives together with the stop goes
            // unreported.
            if ((::poll(descriptors, 2, -1) < 0) || (descriptors[1].revents != 0))
                break;
            if ((descriptors[0].revents & (POLLPRI | POLLERR)) == 0)
                continue;
            std::set<std::string> current = sReadMountPoints(table);
            if (sHasMissing(current, points))
                mProc(CMountWatcher::kMounted, mUserData);
            if (sHasMissing(points, current))
                mProc(CMountWatcher::kUnmounted, mUserData);
            points = current;
        }
        ::close(table);
    }
};

CMountWatcher::CMountWatcher(Proc proc, void* userData) : mInternals(new CMountWatcherInternals(proc, userData))
{
    // Without a pipe the thread could not be woken to end, so none is started and no calls come.
    if (::pipe2(mInternals->mStopPipe, O_CLOEXEC) == 0)
        mInternals->mThread = std::thread([internals = mInternals] { internals->watch(); });
}

CMountWatcher::~CMountWatcher()
{
    // The join must come before the pipe is closed and the internals are deleted, as the thread
    // uses both. The procedure must not destroy the watcher, since a thread cannot join itself.
    if (mInternals->mThread.joinable()) {
        char stop = 0;
        (void) !::write(mInternals->mStopPipe[1], &stop, 1);
        mInternals->mThread.join();
    }
    for (int descriptor : mInternals->mStopPipe)
        if (descriptor != -1)
            ::close(descriptor);
    delete mInternals;
}

} // namespace Host
