// The launch splash on the main loop's clock, which the tests step: its actions run one after the other on real
// threads, the bar follows their progress, and the modal run ends only when both the actions and the minimum
// time are over.

#include "CEvent.h"
#include "CRunLoop.h"
#include "CThreadX.h"
#include "SAlertClicks.h"
#include "SPictureTest.h"
#include "Application/SplashScreenWindow.h"
#include "Application/SplashScreenWindowController.h"
#include "TransferEvents.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The stepped clock starts here and the tests write their moments as offsets from it: a minimum
// time of 3.0 is over at 5003.0.
constexpr double kStart = 5000.0;

// A real thread that posts the progress it is told to and ends when released.
class SScriptedAction : public CThreadX {
public:
    explicit SScriptedAction(const char* name) : CThreadX(CString(name), kFlagPostEvents, nullptr) {}
    ~SScriptedAction() override
    {
        // The worker waits until it is released, so it is let go before it is stopped. Both happen
        // in this destructor because the lock and the condition are destroyed right after it,
        // before the base class destructor runs.
        release();
        stop();
    }

    UInt64 doWork() override
    {
        // Set before the wait, so a step that sees it knows the thread has started but not that it
        // is waiting already. A release that comes in between is not lost, because the wait checks
        // the flag under the lock first.
        mIsRunning = true;
        std::unique_lock lock(mLock);
        mCondition.wait(lock, [this] { return mIsReleased; });
        return 0;
    }

    // Can be called early or more than once, since the flag stays set; a test releases the action
    // and the destructor does it again.
    void release()
    {
        std::lock_guard lock(mLock);
        mIsReleased = true;
        mCondition.notify_all();
    }

    // Written by the worker and polled by the steps on the main thread, hence atomic. It stays
    // true after the work has ended.
    std::atomic<bool> mIsRunning = false;

private:
    std::mutex mLock;
    std::condition_variable mCondition;
    // Guarded by the lock on both threads; it also keeps a spurious wakeup from ending the work.
    bool mIsReleased = false;
};

// One that cannot start: it says so with its end event at once, as a thread that could not be made does.
class SFailingAction : public CThreadX {
public:
    SFailingAction() : CThreadX(CString("Failing"), kFlagPostEvents, nullptr) {}
    // The end event is posted before the error is returned, so the splash hears of one failure in
    // two ways. The base start is not called, so no work is begun.
    SError start() override
    {
        CEvent ended(kEndedKind);
        postEvent(ended);
        return makeError('Test', 1);
    }
    UInt64 doWork() override { return 0; }
};

// Holds the clock still for each test and supplies the splash, its scripted actions and the
// stepped modal run.
class SplashScreenWindowControllerTests : public testing::Test {
protected:
    // From here time passes only when a test sets it, so a minimum time cannot run out just
    // because the machine is slow.
    void SetUp() override { Host::CRunLoop::setCurrentTime(kStart); }
    // The clock is shared by the whole process, so the running one is put back for the tests that
    // follow.
    void TearDown() override { Host::CRunLoop::useMonotonicClock(); }

    std::shared_ptr<SplashScreenWindowController> makeSplash(double minimumTime)
    {
        auto splash = SplashScreenWindowController::splashScreenWindowControllerWithWindowNibName("SplashScreenWindow");
        splash->setMinimumDisplayTime(minimumTime);
        return splash;
    }

    // The splash takes ownership. The returned pointer is for steering the action and must not be
    // used once the splash has let go of it.
    SScriptedAction* addScripted(SplashScreenWindowController& splash, const char* name)
    {
        auto action = std::make_unique<SScriptedAction>(name);
        // Taken before the move, which leaves the unique pointer empty.
        SScriptedAction* kept = action.get();
        splash.addAction(std::move(action));
        return kept;
    }

    // Runs the splash modally while the script steps through its moments, each once the one before it held; the
    // answer is whether the run ended by itself with every step done.
    bool runWithSteps(SplashScreenWindowController& splash, std::vector<std::function<bool()>> steps)
    {
        // Counts the steps that have held; it is also the index of the step to try next.
        auto done = std::make_shared<size_t>(0);
        QTimer stepper;
        stepper.setInterval(2);
        // Runs on the main thread from inside the modal loop. Steps that hold follow each other
        // within one tick, and one that answers false is tried again on the next tick. A step that
        // changes something should therefore answer true, or its change is repeated.
        QObject::connect(&stepper, &QTimer::timeout, [&steps, done] {
            while ((*done < steps.size()) && steps[*done]())
                (*done)++;
        });
        stepper.start();
        bool isTimedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Brings a stuck run to an end so that the test fails instead of hanging: the clock jumps
        // far beyond the minimum times used here and all top level windows are closed.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            isTimedOut = true;
            ADD_FAILURE() << "the splash did not end; steps done: " << *done;
            Host::CRunLoop::setCurrentTime(kStart + 1000.0);
            for (QWidget* widget : QApplication::topLevelWidgets())
                widget->close();
        });
        // Twenty seconds of real time, as Qt timers do not follow the clock that the tests set.
        watchdog.start(20000);
        splash.show();
        splash.runModal();
        // A run that ends early with steps left over counts as a failure too, even without the
        // watchdog.
        return !isTimedOut && (*done == steps.size());
    }

    // Compares with a small tolerance: 1.251 passes for 1.25, while 1.252 does not.
    static bool isAt(const SplashScreenWindowController& splash, double value)
    {
        return std::abs(splash.getProgressValue() - value) < 0.0015;
    }
};

TEST_F(SplashScreenWindowControllerTests, TwoShortActionsStayUpUntilTheMinimumTimeWithTheBarFull)
{
    // Both actions are over at 0.5, which fills the bar to 2.0, yet the splash is still shown at
    // 2.999 and ends at 3.0.
    auto splash = makeSplash(3.0);
    SScriptedAction* first = addScripted(*splash, "First");
    SScriptedAction* second = addScripted(*splash, "Second");
    bool stillUpAtTheEnd = false;
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return first->mIsRunning.load(); },
            [&] { Host::CRunLoop::setCurrentTime(kStart + 0.5); first->release(); return true; },
            [&] { return second->mIsRunning.load(); },
            [&] { second->release(); return true; },
            [&] { return isAt(*splash, 2.0); },
            [&] { Host::CRunLoop::setCurrentTime(kStart + 2.999); return true; },
            [&] { stillUpAtTheEnd = splash->isShown(); Host::CRunLoop::setCurrentTime(kStart + 3.0); return true; },
    }));
    EXPECT_TRUE(stillUpAtTheEnd);
    EXPECT_FALSE(splash->isShown());
    // Each action is worth 1.0 on the bar, so two of them make a maximum of 2.0.
    EXPECT_DOUBLE_EQ(splash->getProgressMaximum(), 2.0);
    EXPECT_TRUE(isAt(*splash, 2.0));
    EXPECT_FALSE(splash->getWindow().isVisible());
}

TEST_F(SplashScreenWindowControllerTests, ALongActionEndsTheSplashWithItsEnd)
{
    // The clock passes the minimum of 3.0 while the action still runs. Nothing moves the clock
    // after 5.0, so it is the release that lets the run end.
    auto splash = makeSplash(3.0);
    SScriptedAction* action = addScripted(*splash, "Long");
    bool upAfterTheMinimum = false;
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return action->mIsRunning.load(); },
            [&] { Host::CRunLoop::setCurrentTime(kStart + 3.5); return true; },
            [&] { Host::CRunLoop::setCurrentTime(kStart + 5.0); return true; },
            [&] { upAfterTheMinimum = splash->isShown(); action->release(); return true; },
    }));
    EXPECT_TRUE(upAfterTheMinimum);
    EXPECT_FALSE(splash->isShown());
}

TEST_F(SplashScreenWindowControllerTests, TheBarMovesByTheProgressOfEachActionInTurn)
{
    // The bar shows the finished actions plus the fraction of the running one: 0.5 in the first,
    // 1.0 once it has ended, 1 + 0.25 = 1.25 in the second and 2.0 at the end. The status text is
    // empty again when the second action runs.
    auto splash = makeSplash(0.0);
    SScriptedAction* first = addScripted(*splash, "First");
    SScriptedAction* second = addScripted(*splash, "Second");
    // Keeps the value from before any progress was posted, which has to be 0.0.
    std::vector<double> seen;
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return first->mIsRunning.load(); },
            [&] { seen.push_back(splash->getProgressValue()); first->postProgress(CString("Scanning"), 0.5f);
                  return true; },
            [&] { return isAt(*splash, 0.5); },
            [&] { EXPECT_EQ(splash->getWindow().mProgressTextField->text().toStdString(), "Scanning");
                  first->release(); return true; },
            [&] { return second->mIsRunning.load() && isAt(*splash, 1.0); },
            [&] { EXPECT_TRUE(splash->getWindow().mProgressTextField->text().isEmpty());
                  second->postProgress(CString("Loading"), 0.25f); return true; },
            [&] { return isAt(*splash, 1.25); },
            [&] { second->release(); return true; },
    }));
    EXPECT_EQ(seen, std::vector<double>{0.0});
    EXPECT_TRUE(isAt(*splash, 2.0));
    EXPECT_DOUBLE_EQ(splash->getProgressMaximum(), 2.0);
}

TEST_F(SplashScreenWindowControllerTests, TransferProgressMovesTheBarOnlyWhenItAsksToShowIt)
{
    struct SCase {
        UInt32 mShowsProgress;
        double mExpected;
    };
    // The same event is sent with the flag off and on. The status text changes both times, but the
    // bar stays at 0.0 in the first case and goes to 0.75 in the second.
    for (const SCase& testCase : {SCase{0, 0.0}, SCase{1, 0.75}}) {
        auto splash = makeSplash(0.0);
        SScriptedAction* action = addScripted(*splash, "Transfer");
        EXPECT_TRUE(runWithSteps(*splash, {
                [&] { return action->mIsRunning.load(); },
                [&] {
                    // Handed straight to the splash instead of being posted, so its result and
                    // effect can be checked on the next lines without polling.
                    CEvent event(kTransferProgressKind);
                    event.setStringParameter(CThreadX::kStatusParameter, CString("Receiving"));
                    UInt32 shows = testCase.mShowsProgress;
                    event.setParameter(kShowProgressParameter, 'magn', sizeof(shows), &shows);
                    Float32 fraction = 0.75f;
                    event.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
                    // Names the splash's own running action as the sender; events that carry
                    // another job are not handled.
                    event.setObjectParameter(CThreadX::kJobParameter, action);
                    EXPECT_EQ(splash->handleEvent(&event), kNoError);
                    EXPECT_TRUE(isAt(*splash, testCase.mExpected)) << splash->getProgressValue();
                    EXPECT_EQ(splash->getWindow().mProgressTextField->text().toStdString(), "Receiving");
                    // Released last, because the end of the only action would end the splash and
                    // move the bar to full.
                    action->release();
                    return true;
                },
        }));
    }
}

TEST_F(SplashScreenWindowControllerTests, AnotherJobsEventsAreLeftUnhandled)
{
    auto splash = makeSplash(0.0);
    SScriptedAction* action = addScripted(*splash, "Mine");
    // Never started; only its address is needed, as the job that the foreign events name.
    SScriptedAction stranger("Stranger");
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return action->mIsRunning.load(); },
            [&] {
                // Had the foreign end event been taken for its own, the splash would have moved on
                // from an action that is still running.
                for (OSType kind : {CThreadX::kEndedKind, CThreadX::kProgressKind}) {
                    CEvent event(kind);
                    Float32 fraction = 0.9f;
                    event.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
                    event.setObjectParameter(CThreadX::kJobParameter, &stranger);
                    EXPECT_EQ(splash->handleEvent(&event), CEvent::kNotHandledError);
                }
                // An event of an unknown kind, without any job, is refused in the same way.
                CEvent other('Othr');
                EXPECT_EQ(splash->handleEvent(&other), CEvent::kNotHandledError);
                EXPECT_TRUE(isAt(*splash, 0.0));
                EXPECT_TRUE(splash->isShown());
                action->release();
                return true;
            },
    }));
}

TEST_F(SplashScreenWindowControllerTests, AnActionThatFailsToStartIsPassedOver)
{
    // The failed action counts as finished once, although both its event and its error report it:
    // the bar is at 1.0 while the next action runs and at 2.0 after it.
    auto splash = makeSplash(0.0);
    splash->addAction(std::make_unique<SFailingAction>());
    SScriptedAction* after = addScripted(*splash, "After");
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return after->mIsRunning.load(); },
            [&] { EXPECT_TRUE(isAt(*splash, 1.0)); after->release(); return true; },
    }));
    EXPECT_TRUE(isAt(*splash, 2.0));
}

TEST_F(SplashScreenWindowControllerTests, NoTimeAndNoActionShowNothing)
{
    // The modal run is called without steps or watchdog, so it has to return by itself when
    // nothing was shown.
    auto splash = makeSplash(0.0);
    splash->show();
    EXPECT_FALSE(splash->isShown());
    EXPECT_FALSE(splash->getWindow().isVisible());
    splash->runModal();
    EXPECT_FALSE(splash->isShown());
}

TEST_F(SplashScreenWindowControllerTests, TheMinimumTimeAloneEndsASplashWithoutActions)
{
    // With no action to wait for, moving the clock from 5000.0 to 5003.0 is what ends the run.
    auto splash = makeSplash(3.0);
    EXPECT_TRUE(runWithSteps(*splash, {
            [&] { return splash->isShown(); },
            [&] { Host::CRunLoop::setCurrentTime(kStart + 3.0); return true; },
    }));
    EXPECT_FALSE(splash->isShown());
}

TEST(SplashScreenPictureTests, TheSplashShowsBarStatusCopyrightAndVersion)
{
    // Needs neither the clock nor a modal run: the widgets are filled directly and the window is
    // only shown and rendered.
    auto splash = SplashScreenWindowController::splashScreenWindowControllerWithWindowNibName("SplashScreenWindow");
    splash->setCopyrightText(CString("© 2026 The Sonarium authors"));
    splash->setVersionText(CString("0.1.0"));
    SplashScreenWindow& window = splash->getWindow();
    // A value of 1250 out of 2000 draws the bar 62.5 percent full.
    window.mProgressIndicator->setMaximum(2000);
    window.mProgressIndicator->setValue(1250);
    window.mProgressTextField->setText(QStringLiteral("Validating MVerb-vst"));
    window.show();
    SPictureTest picture("splash");
    picture.render(window, "splash");
    // The frames line up: the bar and the version both end at 456 (24 + 432 and 336 + 120), and
    // the status text starts 4 below the bar, which ends at 188.
    SPictureTest::expectNamedAt(window, "progressIndicator", QRect(24, 172, 432, 16));
    SPictureTest::expectNamedAt(window, "progressText", QRect(24, 192, 432, 18));
    SPictureTest::expectNamedAt(window, "copyright", QRect(24, 244, 300, 18));
    SPictureTest::expectNamedAt(window, "version", QRect(336, 244, 120, 18));
    EXPECT_EQ(window.mVersionTextField->text().toStdString(), "0.1.0");
    window.close();
}

} // namespace
