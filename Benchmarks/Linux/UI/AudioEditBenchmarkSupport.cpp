/*
 * Starts the application once per process, supplies the input and drives sessions and windows pass
 * by pass, with no event loop of its own. A benchmark calls start() first, then opens a session or
 * a shown window and repeats runAction() until the session is idle. Each pass runs the main loop
 * and then Qt's events, so its time includes the repaints. SProgressWatch samples the sheet
 * between passes, so it sees at most one refresh a pass.
 */
#include "AudioEditBenchmarkSupport.h"

#include "Audio Edit/AudioEditActionProgressWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CEditMediaFile.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <QLabel>
#include <QPointingDevice>
#include <QProgressBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// An existing file is reused as it is. The path comes back even when sox fails, and start() finds
// that out by looking for the file.
std::string sMakeInput()
{
    std::string path = CMediaFileBenchmarkSupport::temporaryPath("AudioEditWindowBenchmarks.wav");
    if (!std::filesystem::exists(path))
        sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth",
                     std::to_string(CBenchmarkSupport::size(2 * 3600, 10)), "pinknoise", "vol", "0.5"});
    return path;
}

} // namespace

// With the message unchanged, a bar seen at 10, 10 and 12 on three passes gives two refreshes, and
// the gap runs from the first look to the third.
void SProgressWatch::look()
{
    using SheetHost = AudioEditActionUIWindowController;
    SheetHost* host = SheetHost::getFromAudioEditActionUIInfo(&mInfo);
    AudioEditActionProgressWindow* sheet = (host != nullptr) ? host->getAudioEditActionProgressWindow() : nullptr;
    if ((sheet == nullptr) || !sheet->isVisible())
        return;
    int value = sheet->getProgressIndicator()->value();
    QString message = sheet->getMessageTextField()->text();
    // The first sight of the sheet counts even if its bar is at 0 and its message empty, which
    // equal the fields' initial values.
    if ((mRefreshes > 0) && (value == mValue) && (message == mMessage))
        return;
    auto now = SClock::now();
    if (mRefreshes == 0)
        mFirst = now;
    else
        mLongestGap = std::max(mLongestGap, std::chrono::duration<double>(now - mLast).count());
    mRefreshes++;
    mLast = now;
    mValue = value;
    mMessage = message;
}

// The first sight is in the count: five refreshes read two seconds after it give 2.5. A later call
// gives a lower rate, so read it as soon as the action ends.
double SProgressWatch::ratePerSecond() const
{
    return (mRefreshes > 0) ? mRefreshes / CAudioEditBenchmarkSupport::secondsSince(mFirst) : 0.0;
}

double CAudioEditBenchmarkSupport::secondsSince(SClock::time_point start)
{
    return std::chrono::duration<double>(SClock::now() - start).count();
}

bool CAudioEditBenchmarkSupport::start(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    static const bool sIsStarted = [] {
        CMediaFileBenchmarkSupport::startUp("AudioEditWindowBenchmarks.log");
        CAudioEditSession::sFileExtension = CString("snef");
        installAudioEditActionUI();
        // Kept for the whole run: the other benchmarks of the program hand the views registries of their own.
        static CColorRegistry* colors = new CColorRegistry;
        CColorSet& preset1 = colors->addFactoryColorSet('Pre1');
        CColorSet& preset2 = colors->addFactoryColorSet('Pre2');
        CColorSet& preset3 = colors->addFactoryColorSet('Pre3');
        CAudioWaveformChannelGUIElement::registerColors(colors, 1, preset1, preset2, preset3);
        QFAudioWaveformView::setColorRegistry(colors);
        QFAudioWaveformOverviewView::setColorRegistry(colors);
        QFWindow::setColorRegistry(colors);
        return true;
    }();
    // Checked on every call, outside the one-time start-up, so each benchmark without an input is
    // skipped by itself. The first call may run sox here, before any timing.
    if (!std::filesystem::exists(inputPath())) {
        state.SkipWithError("no input file (is sox installed?)");
        return false;
    }
    return sIsStarted;
}

// Settled on the first call and kept: later changes to the environment variable have no effect. A
// given path is not checked here.
const std::string& CAudioEditBenchmarkSupport::inputPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_EDIT_WINDOW_BENCH_INPUT");
        return (given != nullptr) ? std::string(given) : sMakeInput();
    }();
    return sPath;
}

std::unique_ptr<CAudioEditSession> CAudioEditBenchmarkSupport::importingSession()
{
    return std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(inputPath()), false);
}

// Read afresh from the edited file, so the count changes with a delete or an undo.
UInt64 CAudioEditBenchmarkSupport::frames(CAudioEditSession& session)
{
    return session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount();
}

double CAudioEditBenchmarkSupport::runOnePass(Host::CRunLoop& loop)
{
    auto start = SClock::now();
    loop.runOnePass();
    QApplication::processEvents();
    return secondsSince(start);
}

// Returns 0 without a pass when no action is running. The watch's look falls outside the measured
// pass.
double CAudioEditBenchmarkSupport::runAction(Host::CRunLoop& loop, CAudioEditSession& session, SProgressWatch* watch)
{
    double longest = 0.0;
    while (session.hasRunningAction()) {
        longest = std::max(longest, runOnePass(loop));
        if (watch != nullptr)
            watch->look();
    }
    return longest;
}

std::shared_ptr<AudioEditWindowController> CAudioEditBenchmarkSupport::shownWindow(benchmark::State& state)
{
    return shownWindow(state, importingSession());
}

// Takes the session over. No pass is run here, so the import goes on only once the caller runs the
// loop.
std::shared_ptr<AudioEditWindowController> CAudioEditBenchmarkSupport::shownWindow(
        benchmark::State& state, std::unique_ptr<CAudioEditSession> session)
{
    SError error = kNoError;
    std::shared_ptr<AudioEditWindowController> controller = AudioEditWindowController::audioEditWindowController(
            AudioEditWindowController::kNibName, std::move(session), &error);
    if (controller == nullptr) {
        state.SkipWithError("the window was not made");
        return nullptr;
    }
    controller->showWindow();
    return controller;
}

// The controller must not be null; the caller's pointer is null afterwards.
void CAudioEditBenchmarkSupport::closeWindow(std::shared_ptr<AudioEditWindowController>& controller)
{
    controller->getWindow().hide();
    QApplication::processEvents();
    controller.reset();
    // The window goes once its deletion is delivered: outside an event loop, only on request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void CAudioEditBenchmarkSupport::endShownWindows()
{
    delete QPointingDevice::primaryPointingDevice();
}
