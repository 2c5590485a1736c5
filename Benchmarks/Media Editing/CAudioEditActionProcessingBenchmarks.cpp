// What the processing actions cost on a long take: a 48 kHz stereo 32-bit float WAVE (SONARIUM_PROCESSING_BENCH_INPUT,
// made by the comparison script with sox; without one sox makes 10 s of it) imported into a fresh headless session
// for every iteration, outside the timing, then run from the factory to its "AEA1" on a plain main loop: gain 0.5 on
// the entire content ("sApplyGain") and normalize by peak to 1.0 with levels not yet known, so that the action
// measures first ("sNormalize"). An interface that confirms every sheet at once stands in for the window. The
// longest main-loop pass of the action is the counter "longest_pass_s". A session goes with its working file, so
// the disk holds one processed copy at a time.

#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CDictionary.h"
#include "CEditMediaFile.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "SConfirmingEditUI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using SClock = std::chrono::steady_clock;

struct SProcessingBench {
    SProcessingBench() : mLoop(Host::CRunLoop::EBody::kPlain)
    {
        CMediaFileBenchmarkSupport::startUp("CAudioEditActionProcessingBenchmarks.log");
        Host::CRunLoop::setMainStandIn(&mLoop);
        const char* given = std::getenv("SONARIUM_PROCESSING_BENCH_INPUT");
        mInput = (given != nullptr) ? given : CMediaFileBenchmarkSupport::temporaryPath("processing-in.wav");
        if (given == nullptr)
            sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", mInput,
                         "synth", "10", "whitenoise", "vol", "0.5"});
        CAudioEditActionUI::setInterface(&mUI);
    }

    // A session over the imported input; its analysis has not finished.
    std::unique_ptr<CAudioEditSession> importSession()
    {
        auto session = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(mInput), false);
        while (session->hasRunningAction())
            mLoop.runOnePass();
        return session;
    }

    // The action the factory starts, to its end; the longest pass so far grows.
    void runAction(CAudioEditSession& session, const std::function<void(CAudioEditSession&)>& start)
    {
        start(session);
        while (session.hasRunningAction()) {
            auto passStart = SClock::now();
            mLoop.runOnePass();
            mLongestPass = std::max(mLongestPass, std::chrono::duration<double>(SClock::now() - passStart).count());
        }
    }

    Host::CRunLoop mLoop;
    SConfirmingEditUI mUI;
    std::string mInput;
    double mLongestPass = 0.0;
};

SProcessingBench& sBench()
{
    static SProcessingBench* sInstance = new SProcessingBench;
    return *sInstance;
}

void sSetPreference(const char* pref, const char* key, Float32 value, const char* key2 = nullptr, UInt32 value2 = 0)
{
    CDictionary settings;
    settings.set(CString(key), value);
    if (key2 != nullptr)
        settings.set(CString(key2), value2);
    CPreferences::set(SPref(pref), settings);
}

void sRunProcessing(benchmark::State& state, const std::function<void(CAudioEditSession&)>& start)
{
    SProcessingBench& bench = sBench();
    bench.mLongestPass = 0.0;
    UInt64 frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CAudioEditSession> session = bench.importSession();
        frames = session->getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount();
        if (frames == 0) {
            state.SkipWithError("the import gave no audio");
            break;
        }
        state.ResumeTiming();
        bench.runAction(*session, start);
        state.PauseTiming();
        bool changed = session->getUndoName() != nullptr;
        session.reset();
        state.ResumeTiming();
        if (!changed) {
            state.SkipWithError("the action did not finish");
            break;
        }
    }
    state.counters["longest_pass_s"] = bench.mLongestPass;
    state.counters["frames"] = (double) frames;
}

void sApplyGain(benchmark::State& state)
{
    sSetPreference("applyGainSettings", "gain", 0.5f);
    sRunProcessing(state, [](CAudioEditSession& session) { session.startApplyGain(false); });
}
BENCHMARK(sApplyGain)->Unit(benchmark::kMillisecond);

void sNormalize(benchmark::State& state)
{
    sSetPreference("normalizeSettings", "value", 1.0f, "method", 1);
    sRunProcessing(state, [](CAudioEditSession& session) { session.startNormalize(false); });
}
BENCHMARK(sNormalize)->Unit(benchmark::kMillisecond);

} // namespace
