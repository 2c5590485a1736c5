// Opening a long take in the editor: a 48 kHz stereo 24-bit WAVE of pink noise (two hours, ten seconds in a smoke
// run) imported by a session made from the file as the application makes it, once into a headless session and
// once into a shown editor window over the session, offscreen, to the import's first 'AEA1'. Both run their
// plain main loop the same way, Qt's events handled after every pass. The window's run counts the longest pass and
// the refreshes of its progress sheet (a new bar value or message seen after a pass), their rate from the sheet's
// first showing to the import's end and the longest gap between two of them. The input, the start-up and the
// loop are those of every editor benchmark (AudioEditBenchmarkSupport.h).

#include "Audio Edit/AudioEditWindowController.h"
#include "AudioEditBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using Support = CAudioEditBenchmarkSupport;

void sImportHeadless(benchmark::State& state)
{
    if (!Support::start(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    UInt64 frames = 0;
    for (auto _ : state) {
        std::unique_ptr<CAudioEditSession> session = Support::importingSession();
        longest = std::max(longest, Support::runAction(main.mLoop, *session));
        state.PauseTiming();
        frames = Support::frames(*session);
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
    if (!Support::start(state))
        return;
    SPlainMainLoop main;
    double longest = 0.0;
    UInt64 frames = 0;
    int refreshes = 0;
    double rate = 0.0;
    double longestGap = 0.0;
    for (auto _ : state) {
        std::shared_ptr<AudioEditWindowController> controller = Support::shownWindow(state);
        if (controller == nullptr)
            return;
        SProgressWatch watch(controller->getAudioEditActionUIInfo());
        longest = std::max(longest, Support::runAction(main.mLoop, controller->getAudioEditSession(), &watch));
        state.PauseTiming();
        rate = watch.ratePerSecond();
        refreshes = watch.getRefreshes();
        longestGap = watch.getLongestGap();
        frames = Support::frames(controller->getAudioEditSession());
        Support::closeWindow(controller);
        state.ResumeTiming();
    }
    Support::endShownWindows();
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
