// The plain body: passes run only inside run(), which blocks its thread between them.

#include "CRunLoopInternals.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace Host {

namespace {

// A wait for a far timer wakes now and then and waits again, so that no duration overflows.
constexpr double kLongestWait = 3600.0;

class CPlainRunLoopBody : public CRunLoopBody {
public:
    explicit CPlainRunLoopBody(CRunLoopInternals& loop) : mLoop(loop) {}

    void wake() override { mCondition.notify_all(); }
    void scheduleChanged() override {}

    bool run(double untilTime) override
    {
        for (;;) {
            mLoop.runPass();
            if (mLoop.takeQuitRequest())
                return true;
            if (CRunLoop::getCurrentTime() >= untilTime)
                return false;
            waitUntil(std::min(mLoop.getNextFireTime(), untilTime));
        }
    }

private:
    void waitUntil(double time)
    {
        std::unique_lock lock(mLoop.mPostLock);
        auto isWoken = [this] { return mLoop.mWakePending; };
        double delay = time - CRunLoop::getCurrentTime();
        if (delay > 0.0) {
            // A set clock moves only through setCurrentTime, which wakes the loop.
            if (CRunLoopInternals::isClockSet() || (delay == std::numeric_limits<double>::infinity()))
                mCondition.wait(lock, isWoken);
            else
                mCondition.wait_for(lock, std::chrono::duration<double>(std::min(delay, kLongestWait)), isWoken);
        }
        mLoop.mWakePending = false;
    }

    CRunLoopInternals& mLoop;
    std::condition_variable mCondition;     // with the loop's post lock
};

} // namespace

std::unique_ptr<CRunLoopBody> CRunLoopBody::makePlain(CRunLoopInternals& internals)
{
    return std::make_unique<CPlainRunLoopBody>(internals);
}

}
