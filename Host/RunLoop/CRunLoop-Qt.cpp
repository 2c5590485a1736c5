// The Qt body: a QTimer on the loop's thread runs the passes that timers ask for, and a queued call runs the pass
// that a post or a wake asks for, so passes also run inside any Qt event loop of the thread (modal dialogs too).

#include "CRunLoopInternals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Host {

namespace {

// Longer QTimer intervals are cut to this; the pass that ends the wait arms the timer again.
constexpr double kLongestWait = 3600.0;

class CQtRunLoopBody : public CRunLoopBody {
public:
    explicit CQtRunLoopBody(CRunLoopInternals& loop) : mLoop(loop)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if ((application == nullptr) || (application->thread() != QThread::currentThread()))
            CRunLoopInternals::fail("the Qt run loop needs the QCoreApplication of its thread");

        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, &mContext, [this] { runPass(); });
    }

    void wake() override
    {
        QMetaObject::invokeMethod(&mContext, [this] {
            mLoop.takeWake();
            runPass();
        }, Qt::QueuedConnection);
    }

    void scheduleChanged() override { reschedule(); }

    bool run(double untilTime) override
    {
        QEventLoop eventLoop;
        SRun run{&eventLoop, untilTime};
        SRun* outer = std::exchange(mRun, &run);
        // A pass first, as the plain body does; it may already end the run, and a QEventLoop forgets a quit()
        // that comes before exec().
        runPass();
        if (!run.mIsDone)
            eventLoop.exec();
        mRun = outer;
        reschedule();

        return run.mIsQuit;
    }

private:
    struct SRun {
        QEventLoop* mEventLoop;
        double mUntilTime;
        bool mIsDone = false;
        bool mIsQuit = false;
    };

    void runPass()
    {
        mLoop.runPass();
        if (mRun != nullptr)
            endRunIfDue(*mRun);
        reschedule();
    }

    void endRunIfDue(SRun& run)
    {
        if (run.mIsDone)
            return;
        if (mLoop.takeQuitRequest())
            run.mIsQuit = true;
        else if (CRunLoop::getCurrentTime() < run.mUntilTime)
            return;
        run.mIsDone = true;
        run.mEventLoop->quit();
    }

    void reschedule()
    {
        double wakeTime = mLoop.getNextFireTime();
        if ((mRun != nullptr) && !mRun->mIsDone)
            wakeTime = std::min(wakeTime, mRun->mUntilTime);
        double delay = wakeTime - CRunLoop::getCurrentTime();
        // A set clock moves only through setCurrentTime, which wakes the loop.
        if ((wakeTime == std::numeric_limits<double>::infinity()) ||
                ((delay > 0.0) && CRunLoopInternals::isClockSet())) {
            mTimer.stop();
            return;
        }

        int milliseconds = (delay > 0.0) ? (int) std::ceil(std::min(delay, kLongestWait) * 1000.0) : 0;
        // A running zero timer already fires at every turn of the Qt loop; restarting it would only cost.
        if (!mTimer.isActive() || (milliseconds != 0) || (mTimer.interval() != 0))
            mTimer.start(milliseconds);
    }

    CRunLoopInternals& mLoop;
    QObject mContext;       // the queued calls and the timer's slot die with it
    QTimer mTimer;
    SRun* mRun = nullptr;   // the innermost run()
};

} // namespace

std::unique_ptr<CRunLoopBody> CRunLoopBody::makeQt(CRunLoopInternals& internals)
{
    return std::make_unique<CQtRunLoopBody>(internals);
}

}
