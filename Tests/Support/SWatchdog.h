// Ends a run of a loop that should have ended by itself, so that a fault fails the test instead of hanging it.

#pragma once

#include "CRunLoop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

class SWatchdog {
public:
    explicit SWatchdog(Host::CRunLoop& loop) :
            mThread([this, &loop](std::stop_token stop) {
                std::unique_lock lock(mLock);
                if (!mCondition.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; }))
                    if (!stop.stop_requested())
                        loop.quit();
            }) {}

private:
    std::mutex mLock;
    std::condition_variable_any mCondition;
    std::jthread mThread;
};
