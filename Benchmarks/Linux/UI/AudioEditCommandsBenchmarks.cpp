// The editor's edit commands on a long take: a 48 kHz stereo 24-bit WAVE of pink noise (two hours, ten seconds in a
// smoke run) imported to its end before timing, once into a headless session and once into a shown editor window
// over the session, offscreen, both on the same plain main loop with Qt's events handled after every pass. Timed to
// the action's end: Invert Entire Content, and the delete of the middle half (a quarter to three quarters of the
// file, on all channels), its undo beside it as a counter (the undo and the one pass after it, which repaints). The
// window's runs count the longest pass and the refreshes of the progress sheet as the import benchmark does. Also
// 1,000 presses of the Right arrow key (50 in a smoke run) delivered to the shown window at whole-file zoom, each
// with one pass after it: their time and the longest step.
//
// The input, the start-up and the loop are those of every editor benchmark (AudioEditBenchmarkSupport.h).

#include "Audio Edit/AudioEditWindowController.h"
#include "AudioEditBenchmarkSupport.h"
#include "BenchmarkSupport.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CEditMediaFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Support = CAudioEditBenchmarkSupport;

// A command as the window runs it, and as a headless session does.
struct SCommand {
    void (AudioEditWindowController::*mShown)();
    std::function<void(CAudioEditSession&)> mHeadless;
};

const SCommand kInvertEntireContent{&AudioEditWindowController::actionInvertEntireContent,
                                    [](CAudioEditSession& session) { session.startInvert(false); }};
const SCommand kDelete{&AudioEditWindowController::deleteAudioSamples,
                       [](CAudioEditSession& session) { session.startDelete(); }};
const SCommand kUndo{&AudioEditWindowController::editUndo,
                     [](CAudioEditSession& session) { session.undo(false); }};

// The session a command runs on: headless, or behind a shown window. Closed before timing resumes; by its end only
// on a way out.
struct SEditor {
    ~SEditor() { close(); }

    CAudioEditSession& getSession() const
    {
        return (mController != nullptr) ? mController->getAudioEditSession() : *mHeadless;
    }
    void run(const SCommand& command)
    {
        if (mController != nullptr)
            (mController.get()->*command.mShown)();
        else
            command.mHeadless(*mHeadless);
    }
    void close()
    {
        if (mController != nullptr)
            Support::closeWindow(mController);
        mHeadless.reset();
    }

    std::unique_ptr<CAudioEditSession> mHeadless;
    std::shared_ptr<AudioEditWindowController> mController;
};

// An editor over the input, its import run to its end; false (the state told) when the window was not made or the
// import gave no audio.
bool sOpen(benchmark::State& state, Host::CRunLoop& loop, bool isShown, SEditor& editor)
{
    if (isShown)
        editor.mController = Support::shownWindow(state);
    else
        editor.mHeadless = Support::importingSession();
    if (isShown && (editor.mController == nullptr))
        return false;
    Support::runAction(loop, editor.getSession());
    if (Support::frames(editor.getSession()) > 0)
        return true;
    state.SkipWithError("the import gave no audio");
    return false;
}

// The middle half of the file on every channel.
void sSelectMiddleHalf(CAudioEditSession& session)
{
    CEditMediaFile* file = session.getAudioEditActionContext()->mEditMediaFile;
    UInt64 frames = Support::frames(session);
    Float32 rate = file->getSampleRate();
    session.setSelection(CTimeInfo::samples(frames / 4, rate), CTimeInfo::samples(frames / 2, rate), 0xFFFF, 0);
}

// One iteration's work on an editor imported before it with the timer paused: it resumes and pauses the timer around
// what it measures, and answers false (the state told) when something went wrong.
using FIteration = std::function<bool(SEditor& editor)>;

// Each iteration on an editor of its own, closed before the timer resumes.
void sOnEachEditor(benchmark::State& state, Host::CRunLoop& loop, bool isShown, const FIteration& iteration)
{
    for (auto _ : state) {
        state.PauseTiming();
        SEditor editor;
        if (!sOpen(state, loop, isShown, editor) || !iteration(editor))
            return;
        editor.close();
        state.ResumeTiming();
    }
    if (isShown)
        Support::endShownWindows();
}

// What a timed command leaves to look at after its end, untimed: false (the state told) when it went wrong.
using FCheck = std::function<bool(benchmark::State& state, SEditor& editor, Host::CRunLoop& loop, UInt64 frames)>;

// Times the command to its action's end on an editor imported before timing, after the untimed set-up.
void sTimeCommand(benchmark::State& state, bool isShown, const SCommand& command,
                  const std::function<void(CAudioEditSession&)>& setUp, const FCheck& check)
{
    if (!Support::start(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    std::optional<SProgressWatch> watch;
    sOnEachEditor(state, main.mLoop, isShown, [&](SEditor& editor) {
        CAudioEditSession& session = editor.getSession();
        UInt64 frames = Support::frames(session);
        setUp(session);
        watch.reset();
        if (isShown)
            watch.emplace(editor.mController->getAudioEditActionUIInfo());
        state.ResumeTiming();
        editor.run(command);
        longest = std::max(longest, Support::runAction(main.mLoop, session, watch ? &*watch : nullptr));
        state.PauseTiming();
        return check(state, editor, main.mLoop, frames);
    });
    state.counters["longest_pass_ms"] = longest * 1000.0;
    if (!watch)
        return;
    state.counters["progress_refreshes"] = watch->getRefreshes();
    state.counters["progress_refreshes_per_s"] = watch->ratePerSecond();
    state.counters["longest_refresh_gap_ms"] = watch->getLongestGap() * 1000.0;
}

void sNoSetUp(CAudioEditSession&) {}

bool sCheckInverted(benchmark::State& state, SEditor& editor, Host::CRunLoop&, UInt64)
{
    if (editor.getSession().getUndoName() != nullptr)
        return true;
    state.SkipWithError("the invert did not run");
    return false;
}

// The delete took the middle half out; its undo, timed here with the pass that repaints, puts it back.
bool sCheckDeletedAndUndo(benchmark::State& state, SEditor& editor, Host::CRunLoop& loop, UInt64 frames)
{
    CAudioEditSession& session = editor.getSession();
    if (Support::frames(session) != frames - frames / 2) {
        state.SkipWithError("the delete did not take the middle half out");
        return false;
    }
    auto start = SClock::now();
    editor.run(kUndo);
    Support::runAction(loop, session);
    Support::runOnePass(loop);
    state.counters["undo_ms"] = Support::secondsSince(start) * 1000.0;
    if (Support::frames(session) == frames)
        return true;
    state.SkipWithError("the undo did not put the middle half back");
    return false;
}

void sInvertEntireContent(benchmark::State& state, bool isShown)
{
    sTimeCommand(state, isShown, kInvertEntireContent, sNoSetUp, sCheckInverted);
}

void sDeleteMiddleHalf(benchmark::State& state, bool isShown)
{
    sTimeCommand(state, isShown, kDelete, sSelectMiddleHalf, sCheckDeletedAndUndo);
}

void sPress(QWidget& widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

UInt64 sPlayHeadSample(CAudioEditSession& session)
{
    return session.getAudioDisplaySettings()->mPlayHeadCurrentTime.getSampleCount();
}

// Presses of the Right arrow key in the shown window, sent to its waveform view (where the user's click leaves the
// keys) and reaching the window's keys as Qt passes them on; each moves the play head one sample and repaints.
void sArrowKeySteps(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    const int steps = (int) CBenchmarkSupport::size(1000, 50);
    SPlainMainLoop main;
    double longest = 0.0;
    sOnEachEditor(state, main.mLoop, true, [&](SEditor& editor) {
        CAudioEditSession& session = editor.getSession();
        if (session.getAudioDisplaySettings()->mViewWindowDuration.getSampleCount() != Support::frames(session)) {
            state.SkipWithError("the window does not show the whole file");
            return false;
        }
        // The level measurement the import started would share the passes: the steps alone are measured.
        session.stopPeakAndRMSAnalysis();
        UInt64 first = sPlayHeadSample(session);
        QWidget& view = *editor.mController->getAudioWaveformView();
        state.ResumeTiming();
        for (int step = 0; step < steps; step++) {
            auto start = SClock::now();
            sPress(view, Qt::Key_Right);
            Support::runOnePass(main.mLoop);
            longest = std::max(longest, Support::secondsSince(start));
        }
        state.PauseTiming();
        if (sPlayHeadSample(session) == first + (UInt64) steps)
            return true;
        state.SkipWithError("the arrow key did not reach the window's keys");
        return false;
    });
    state.counters["steps"] = steps;
    state.counters["longest_step_ms"] = longest * 1000.0;
}

} // namespace

BENCHMARK_CAPTURE(sInvertEntireContent, Headless, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sInvertEntireContent, ShownWindow, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sDeleteMiddleHalf, Headless, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(sDeleteMiddleHalf, ShownWindow, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sArrowKeySteps)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
