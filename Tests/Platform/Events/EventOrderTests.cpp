// One script of sends, posts from the main thread and from other threads, jobs of both modes and a one-shot timer;
// the plain main loop and the Qt one deliver it in the same order.

#include "CEvent.h"

#include "../Events/EventTestSupport.h"
#include "COneShotTimer.h"
#include "CThreadX.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>

using namespace EventTestSupport;

namespace {

// The handler of the script: it logs every kind, and some events lead to more.
class SScriptHandler : public CEventHandler {
public:
    explicit SScriptHandler(Host::CRunLoop& loop) : mLoop(loop) {}

    SError handleEvent(const CEvent& event) override
    {
        add(sCodeText(event.getKind()));
        switch (event.getKind()) {
            case 'PstA': CEvent('Next').post(this); break;      // made during a pass: delivered in the next
            case 'JEnd': CEvent('Quit').post(this); break;
            case 'Quit': mLoop.quit(); break;
        }
        return kNoError;
    }

    void add(const std::string& entry) { mLog += (mLog.empty() ? "" : " ") + entry; }

    Host::CRunLoop& mLoop;
    std::string mLog;
};

// Three slices, then it posts its own end and stops.
class SScriptJob : public CThreadX {
public:
    SScriptJob(SScriptHandler& handler) :
            CThreadX(CString("Script Job"), kFlagCooperative | kFlagPostEvents, &handler), mHandler(handler) {}

    UInt64 doWork() override
    {
        mHandler.add("J" + std::to_string(++mSlices));
        if (mSlices == 3) {
            CEvent event('JEnd');
            postEvent(event);
            stop();
        }
        return 0;
    }

    SScriptHandler& mHandler;
    int mSlices = 0;
};

class SRealJob : public CThreadX {
public:
    SRealJob(CEventHandler& handler) : CThreadX(CString("Script Thread"), kFlagPostEvents, &handler) {}
    ~SRealJob() override { stop(); }

    UInt64 doWork() override
    {
        postProgress(CString("working"), 0.5f);
        return 0;
    }
};

class EventOrderTests : public testing::TestWithParam<Host::CRunLoop::EBody> {};

std::string sBodyName(const testing::TestParamInfo<Host::CRunLoop::EBody>& info)
{
    return (info.param == Host::CRunLoop::EBody::kQt) ? "Qt" : "Plain";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Bodies, EventOrderTests,
        testing::Values(Host::CRunLoop::EBody::kPlain, Host::CRunLoop::EBody::kQt), sBodyName);

TEST_P(EventOrderTests, DeliversTheScriptInTheSameOrder)
{
    SMainLoopScope main(GetParam());
    SScriptHandler handler(main.getLoop());

    CEvent('PstA').post(&handler);
    std::thread([&handler] { CEvent('PstB').post(&handler); }).join();
    {
        SRecordingHandler gone;
        CEvent('Gone').post(&gone);
    }
    SRealJob realJob(handler);
    realJob.start();
    while (realJob.isRunning())
        std::this_thread::yield();
    CEvent('Send').send(&handler);

    SScriptJob job(handler);
    job.start();
    COneShotTimer timer(&handler, 0, true, 0.0, std::numeric_limits<Float64>::infinity());

    SWatchdog watchdog(main.getLoop());
    EXPECT_TRUE(main.getLoop().run());
    EXPECT_EQ(handler.mLog, "Send PstA PstB Thr1 Thr2 J1 Tim1 Next J2 J3 JEnd Quit");
}
