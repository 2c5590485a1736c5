// What the tests of events, jobs and timers share: a main loop of either body on a stopped clock, handlers that
// record what reaches them.

#pragma once

#include "CEvent.h"
#include "CEventHandler.h"
#include "CRunLoop.h"
#include "CString.h"
#include "SWatchdog.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace EventTestSupport {

constexpr double kStartTime = 1000.0;

inline std::string sCodeText(OSType code)
{
    return {(char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code};
}

// A loop of the given body serves as the main loop for the length of a test; the loops' clock stands still at
// kStartTime until the test moves it.
class SMainLoopScope {
public:
    explicit SMainLoopScope(Host::CRunLoop::EBody body = Host::CRunLoop::EBody::kPlain)
    {
        Host::CRunLoop::setCurrentTime(kStartTime);
        if (body == Host::CRunLoop::EBody::kQt) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            mApplication = std::make_unique<QCoreApplication>(mArgumentCount, mArguments);
        }
        mLoop = std::make_unique<Host::CRunLoop>(body);
        Host::CRunLoop::setMainStandIn(mLoop.get());
    }
    ~SMainLoopScope()
    {
        // Posts left in the queue are freed by their delivery, which finds no target by now.
        mLoop->runOnePass();
        mLoop->runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
        mLoop.reset();
        mApplication.reset();
        Host::CRunLoop::useMonotonicClock();
    }

    Host::CRunLoop& getLoop() { return *mLoop; }
    void runPass() { mLoop->runOnePass(); }
    void runPassAt(double time)
    {
        Host::CRunLoop::setCurrentTime(time);
        mLoop->runOnePass();
    }

private:
    int mArgumentCount = 1;
    char mName[16] = "PlatformTests";
    char* mArguments[2] = {mName, nullptr};
    std::unique_ptr<QCoreApplication> mApplication;
    std::unique_ptr<Host::CRunLoop> mLoop;
};

// Records the kind of every event it gets ("Thr1 Thr2"), and the thread; an action may run on each event.
class SRecordingHandler : public CEventHandler {
public:
    explicit SRecordingHandler(std::string name = "") : mName(std::move(name)) {}

    SError handleEvent(const CEvent& event) override
    {
        mKinds += (mKinds.empty() ? "" : " ") + sCodeText(event.getKind());
        mCount++;
        mOnMainThread = mOnMainThread && Host::CRunLoop::isMainThread();
        if (mAction)
            mAction(event);
        return mResult;
    }

    std::string takeKinds() { return std::exchange(mKinds, std::string()); }

    std::string mName;
    std::string mKinds;
    int mCount = 0;
    bool mOnMainThread = true;
    SError mResult = kNoError;
    std::function<void(const CEvent&)> mAction;
};

} // namespace EventTestSupport
