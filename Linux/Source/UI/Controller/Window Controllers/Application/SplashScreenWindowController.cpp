/*
 * Runs a queue of jobs behind a modal event loop and leaves the loop once the queue is empty and
 * the minimum time is over. runModal starts the timer and the first job; from then on handleEvent
 * drives the run, as an end event starts the next job and the timer's event marks the time as
 * elapsed. Both then call endModalSessionIfDone, which quits the loop when both flags are set. The
 * current job stays at the front of the queue while it runs, and the progress sums rely on that.
 */
#include "SplashScreenWindowController.h"

#include "COneShotTimer.h"
#include "PaneTexts.h"
#include "CRunLoop.h"
#include "CThreadX.h"
#include "SplashScreenWindow.h"
#include "TransferEvents.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

#include <deque>
#include <limits>

namespace {

// The bar counts in thousandths of an action, so that fractions show.
constexpr double kBarSteps = 1000.0;

} // namespace

struct SplashScreenWindowControllerInternals {
    explicit SplashScreenWindowControllerInternals(const std::weak_ptr<SplashScreenWindowController>& controller) :
            mEventHandlerBridge(std::weak_ptr<CEventHandlerBridge::CInterfaceObject>(controller)) {}
    // The timer first, then the actions still queued, as the members are destroyed in reverse order.
    ~SplashScreenWindowControllerInternals()
    {
        mTimer.reset();
        mActions.clear();
    }

    // True while nothing is queued: addAction clears it, and startNextAction sets it when the
    // queue has run empty.
    bool mActionsDone = true;
    bool mRequiresUserInteraction = false;
    // Starts as true, so a run without a minimum time waits for the actions alone.
    bool mMinimumTimeElapsed = true;
    // Declared before the actions and the timer, which are given its address, so it is destroyed
    // after them.
    CEventHandlerBridge mEventHandlerBridge;
    CThreadX* mCurrentAction = nullptr;
    std::deque<std::unique_ptr<CThreadX>> mActions;
    std::unique_ptr<COneShotTimer> mTimer;
    Float64 mMinimumDisplayTime = 0.0;
    // 0 until show or runModal sets it; runModal takes 0 to mean that the window was not shown
    // before.
    Float64 mShowTime = 0.0;
    // Counts the actions added and does not shrink as they end, unlike the queue.
    UInt32 mActionCount = 0;
    // Borrowed from runModal's stack, and null outside its event loop.
    QEventLoop* mModalLoop = nullptr;
    bool mIsModalSessionEnded = false;
    bool mIsShown = false;
};

std::shared_ptr<SplashScreenWindowController> SplashScreenWindowController::
        splashScreenWindowControllerWithWindowNibName(const std::string& nibName)
{
    // The shared pointer must exist before the init call, since weak_from_this gives an empty
    // pointer inside the constructor and the bridge would have no controller to reach.
    auto controller = std::make_shared<SplashScreenWindowController>();
    controller->initWithWindowNibName(nibName);
    return controller;
}

SplashScreenWindowController::SplashScreenWindowController() = default;

SplashScreenWindowController::~SplashScreenWindowController()
{
    // The jobs and the timer go before the window, as their events write to its widgets.
    delete mInternals;
    delete mWindow;
}

void SplashScreenWindowController::initWithWindowNibName(const std::string& nibName)
{
    mInternals = new SplashScreenWindowControllerInternals(weak_from_this());
    mWindow = new SplashScreenWindow;
    mWindow->setObjectName(QString::fromStdString(nibName));
    mWindow->mProgressIndicator->setMinimum(0);
    // A range of 0 to 0 makes QProgressBar show its busy indicator until startNextAction sets a
    // real maximum.
    setProgress(0.0, 0.0);
}

void SplashScreenWindowController::setCopyrightText(const CString& text)
{
    mWindow->mCopyrightTextField->setText(PaneTexts::toQString(text));
}

void SplashScreenWindowController::setVersionText(const CString& text)
{
    mWindow->mVersionTextField->setText(PaneTexts::toQString(text));
}

void SplashScreenWindowController::setMinimumDisplayTime(Float64 seconds)
{
    mInternals->mMinimumDisplayTime = seconds;
}

void SplashScreenWindowController::setRequiresUserInteraction(bool requiresUserInteraction)
{
    mInternals->mRequiresUserInteraction = requiresUserInteraction;
}

void SplashScreenWindowController::addAction(std::unique_ptr<CThreadX> action)
{
    action->setEventHandler(&mInternals->mEventHandlerBridge);
    mInternals->mActionsDone = false;
    mInternals->mActions.push_back(std::move(action));
    mInternals->mActionCount++;
}

void SplashScreenWindowController::show()
{
    if ((mInternals->mMinimumDisplayTime <= 0.0) && mInternals->mActions.empty() &&
            !mInternals->mRequiresUserInteraction)
        return;

    mInternals->mShowTime = Host::CRunLoop::getCurrentTime();
    mInternals->mIsShown = true;
    QRect screen = mWindow->screen()->availableGeometry();
    mWindow->move(screen.center() - mWindow->rect().center());
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

void SplashScreenWindowController::runModal()
{
    if ((mInternals->mMinimumDisplayTime == 0.0) && mInternals->mActions.empty() &&
            !mInternals->mRequiresUserInteraction)
        return;

    if (mInternals->mMinimumDisplayTime > 0.0) {
        mInternals->mMinimumTimeElapsed = false;
        Float64 now = Host::CRunLoop::getCurrentTime();
        if (mInternals->mShowTime == 0.0)
            mInternals->mShowTime = now;
        // Time already spent on screen counts: with a minimum of 3 s and a window shown 1 s ago
        // the timer waits 2 s, and after 4 s it waits 0 s rather than a negative time.
        Float64 delay = std::max(0.0, mInternals->mMinimumDisplayTime - (now - mInternals->mShowTime));
        mInternals->mTimer = std::make_unique<COneShotTimer>(&mInternals->mEventHandlerBridge, 0, true, delay,
                std::numeric_limits<Float64>::infinity());
    }
    startNextAction();

    QEventLoop loop;
    mInternals->mModalLoop = &loop;
    mWindow->setWindowModality(Qt::ApplicationModal);
    // Jobs that fail to start can end inside startNextAction, before there is a loop to quit. The
    // flag records that end; without the test exec would wait for an event that has already come.
    if (!mInternals->mIsModalSessionEnded)
        loop.exec();
    mInternals->mModalLoop = nullptr;
    mWindow->close();
    mInternals->mIsShown = false;
}

void SplashScreenWindowController::startNextAction()
{
    // The ended action is still at the front; popping it destroys the job, so its pointer is
    // cleared with it.
    if (mInternals->mCurrentAction != nullptr) {
        mInternals->mActions.pop_front();
        mInternals->mCurrentAction = nullptr;
    }

    double count = mInternals->mActionCount;
    mWindow->mProgressTextField->clear();
    if (mInternals->mActions.empty()) {
        mInternals->mActionsDone = true;
        setProgress(count, count);
        return;
    }

    // Set before start, because an end event sent from within start is matched against this
    // pointer.
    mInternals->mCurrentAction = mInternals->mActions.front().get();
    setProgress(count - (double) mInternals->mActions.size(), count);
    mInternals->mCurrentAction->start();
}

void SplashScreenWindowController::setProgress(double value, double maximum)
{
    // The maximum goes first: QProgressBar ignores a value outside its range, so a value beyond
    // the old maximum would be dropped.
    mWindow->mProgressIndicator->setMaximum((int) (maximum * kBarSteps));
    mWindow->mProgressIndicator->setValue((int) (value * kBarSteps));
}

void SplashScreenWindowController::endModalSessionIfDone()
{
    if (!mInternals->mActionsDone || !mInternals->mMinimumTimeElapsed)
        return;

    mInternals->mIsModalSessionEnded = true;
    if (mInternals->mModalLoop != nullptr)
        mInternals->mModalLoop->quit();
}

SError SplashScreenWindowController::handleEvent(const CEvent* event)
{
    UInt32 kind = event->getKind();
    if (kind == COneShotTimer::kFireKind) {
        mInternals->mMinimumTimeElapsed = true;
        endModalSessionIfDone();
        return kNoError;
    }

    bool isProgress = (kind == CThreadX::kProgressKind) || (kind == kTransferProgressKind);
    // An event without a job, or from a job other than the current one, must not move the bar or
    // start the next action.
    if ((!isProgress && (kind != CThreadX::kEndedKind)) || (mInternals->mCurrentAction == nullptr) ||
            !event->hasParameter(CThreadX::kJobParameter) ||
            (event->getObjectParameter(CThreadX::kJobParameter) != mInternals->mCurrentAction))
        return CEvent::kNotHandledError;

    if (kind == CThreadX::kEndedKind) {
        startNextAction();
        endModalSessionIfDone();
        return kNoError;
    }

    Float32 fraction = 0.0f;
    UInt32 showsProgress = 1;
    if (kind == kTransferProgressKind)
        event->getParameter(kShowProgressParameter, 'magn', sizeof(showsProgress), &showsProgress);
    if (showsProgress == 1)
        event->getParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
    // The running action is still queued and so not counted: with 3 added and 2 queued, 1 is
    // finished, and a fraction of 0.5 sets the bar to 1.5 actions, 1500 of 3000 steps.
    double finished = (double) mInternals->mActionCount - (double) mInternals->mActions.size();
    setProgress(finished + fraction, mInternals->mActionCount);
    if (event->hasParameter(CThreadX::kStatusParameter))
        mWindow->mProgressTextField->setText(PaneTexts::toQString(
                *static_cast<const CString*>(event->getObjectParameter(CThreadX::kStatusParameter))));
    return kNoError;
}

SplashScreenWindow& SplashScreenWindowController::getWindow() const
{
    return *mWindow;
}

bool SplashScreenWindowController::isShown() const
{
    return mInternals->mIsShown;
}

double SplashScreenWindowController::getProgressValue() const
{
    return mWindow->mProgressIndicator->value() / kBarSteps;
}

double SplashScreenWindowController::getProgressMaximum() const
{
    return mWindow->mProgressIndicator->maximum() / kBarSteps;
}
