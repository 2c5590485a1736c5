// Opening a long take in the editor: a 48 kHz stereo 24-bit WAVE of pink noise (two hours, ten seconds in a smoke
// run) imported by a session made from the file as the application makes it, once into a headless session and
// once into a shown editor window over the session, offscreen, to the import's first 'AEA1'. Both run their
// plain main loop the same way, Qt's events handled after every pass. The window's run counts the longest pass and
// the refreshes of its progress sheet (a new bar value or message seen after a pass), their rate from the sheet's
// first showing to the import's end and the longest gap between two of them.
//
// The input is SONARIUM_EDIT_WINDOW_BENCH_INPUT (the comparison script makes it and times sox on it), else a file
// of this run's temporary folder made here by sox.

#include "Audio Edit/AudioEditActionProgressWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CEditMediaFile.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QPointingDevice>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using SClock = std::chrono::steady_clock;

double sSecondsSince(SClock::time_point start)
{
    return std::chrono::duration<double>(SClock::now() - start).count();
}

std::string sMakeInput()
{
    std::string path = CMediaFileBenchmarkSupport::temporaryPath("AudioEditWindowBenchmarks.wav");
    if (!std::filesystem::exists(path))
        sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth",
                     std::to_string(CBenchmarkSupport::size(2 * 3600, 10)), "pinknoise", "vol", "0.5"});
    return path;
}

std::string sInputPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_EDIT_WINDOW_BENCH_INPUT");
        return (given != nullptr) ? std::string(given) : sMakeInput();
    }();
    return sPath;
}

// The engine, the editor's interface and the colours, as the application starts them; false without an input.
bool sStart(benchmark::State& state)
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
    if (!std::filesystem::exists(sInputPath())) {
        state.SkipWithError("no input file (is sox installed?)");
        return false;
    }
    return sIsStarted;
}

std::unique_ptr<CAudioEditSession> sImportingSession()
{
    return std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(sInputPath()), false);
}

UInt64 sFrames(CAudioEditSession& session)
{
    return session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount();
}

// The refreshes of a window's progress sheet, seen after each pass: a shown sheet whose bar or message changed.
class SProgressWatch {
public:
    explicit SProgressWatch(SAudioEditActionUIInfo& info) : mInfo(info) {}

    void look()
    {
        using SheetHost = AudioEditActionUIWindowController;
        SheetHost* host = SheetHost::getFromAudioEditActionUIInfo(&mInfo);
        AudioEditActionProgressWindow* sheet = (host != nullptr) ? host->getAudioEditActionProgressWindow() : nullptr;
        if ((sheet == nullptr) || !sheet->isVisible())
            return;
        int value = sheet->getProgressIndicator()->value();
        QString message = sheet->getMessageTextField()->text();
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
    // Per second from the first refresh to now (the import's end); 0 when the sheet never came up.
    double ratePerSecond() const { return (mRefreshes > 0) ? mRefreshes / sSecondsSince(mFirst) : 0.0; }
    int getRefreshes() const { return mRefreshes; }
    double getLongestGap() const { return mLongestGap; }

private:
    SAudioEditActionUIInfo& mInfo;
    int mRefreshes = 0;
    SClock::time_point mFirst, mLast;
    double mLongestGap = 0.0;
    int mValue = 0;
    QString mMessage;
};

// Passes until the session's import is over, Qt's events handled after each; the longest pass in seconds. The
// watch, when given, looks at the progress sheet after each pass.
double sRunImport(Host::CRunLoop& loop, CAudioEditSession& session, SProgressWatch* watch = nullptr)
{
    double longest = 0.0;
    while (session.hasRunningAction()) {
        auto start = SClock::now();
        loop.runOnePass();
        QApplication::processEvents();
        longest = std::max(longest, sSecondsSince(start));
        if (watch != nullptr)
            watch->look();
    }
    return longest;
}

// The main loop the sessions run on, for one benchmark.
struct SPlainMainLoop {
    SPlainMainLoop() { Host::CRunLoop::setMainStandIn(&mLoop); }
    ~SPlainMainLoop()
    {
        mLoop.runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
    }

    Host::CRunLoop mLoop{Host::CRunLoop::EBody::kPlain};
};

void sImportHeadless(benchmark::State& state)
{
    if (!sStart(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    UInt64 frames = 0;
    for (auto _ : state) {
        std::unique_ptr<CAudioEditSession> session = sImportingSession();
        longest = std::max(longest, sRunImport(main.mLoop, *session));
        state.PauseTiming();
        frames = sFrames(*session);
        session.reset();
        state.ResumeTiming();
    }
    if (frames == 0)
        state.SkipWithError("the import gave no audio");
    state.counters["frames"] = (double) frames;
    state.counters["longest_pass_ms"] = longest * 1000.0;
}

void sImportShownWindow(benchmark::State& state)
{
    if (!sStart(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    UInt64 frames = 0;
    int refreshes = 0;
    double rate = 0.0;
    double longestGap = 0.0;
    for (auto _ : state) {
        SError error = kNoError;
        std::shared_ptr<AudioEditWindowController> controller = AudioEditWindowController::audioEditWindowController(
                AudioEditWindowController::kNibName, sImportingSession(), &error);
        if (controller == nullptr) {
            state.SkipWithError("the window was not made");
            return;
        }
        controller->showWindow();
        SProgressWatch watch(controller->getAudioEditActionUIInfo());
        longest = std::max(longest, sRunImport(main.mLoop, controller->getAudioEditSession(), &watch));
        state.PauseTiming();
        rate = watch.ratePerSecond();
        refreshes = watch.getRefreshes();
        longestGap = watch.getLongestGap();
        frames = sFrames(controller->getAudioEditSession());
        controller->getWindow().hide();
        QApplication::processEvents();
        controller.reset();
        // The window goes once its deletion is delivered: outside an event loop, only on request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The pointer device the shown window's Enter event made goes now: left to the static application's end, it
    // is destroyed after the platform it belongs to.
    delete QPointingDevice::primaryPointingDevice();
    if (frames == 0)
        state.SkipWithError("the import gave no audio");
    state.counters["frames"] = (double) frames;
    state.counters["longest_pass_ms"] = longest * 1000.0;
    state.counters["progress_refreshes"] = refreshes;
    state.counters["progress_refreshes_per_s"] = rate;
    state.counters["longest_refresh_gap_ms"] = longestGap * 1000.0;
}

} // namespace

BENCHMARK(sImportHeadless)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sImportShownWindow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
