// One conversion job of the batch processor on a plain main loop of its own, as the plug-in benchmarks time it, with
// the longest run step and the most the heap grew meanwhile.

#pragma once

#include "BenchmarkSupport.h"
#include "ProgramRunner.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "SProcessorFinishListener.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

struct SProcessorConversionMeasures {
    double mLongestStep = 0.0;
    size_t mPeakHeapGrowth = 0;
};

// A window that shows the job: its interface record, the listener of its events, and what it does after each pass
// of the main loop (its own toolkit's events). None for a job run headless.
struct SProcessorConversionWindow {
    const SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    CEventHandler* mListener = nullptr;
    std::function<void()> mAfterPass;
};

// False when not every asset's file was written.
inline bool sConvertWithProcessor(CMediaAssetProcessSettings& settings, const CMediaAssetArray& assets,
                                  SProcessorConversionMeasures& measures,
                                  const SProcessorConversionWindow& window = SProcessorConversionWindow())
{
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    SProcessorFinishListener listener;
    listener.mForward = window.mListener;
    size_t baseline = CBenchmarkSupport::heapBytes();
    {
        CMediaAssetProcessor job;
        job.setup(window.mUIInfo, &listener, &settings, assets, CQFMetadataRegistry::sGetShared());
        job.start();
        while (!listener.mIsFinished) {
            auto start = std::chrono::steady_clock::now();
            loop.runOnePass();
            measures.mLongestStep = std::max(
                    measures.mLongestStep,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            size_t heap = CBenchmarkSupport::heapBytes();
            measures.mPeakHeapGrowth = std::max(measures.mPeakHeapGrowth, (heap > baseline) ? heap - baseline : 0);
            if (window.mAfterPass)
                window.mAfterPass();
            // The loop rests between passes as an idle event loop does, which leaves the cores to the workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    return listener.mWritten == (int) assets.getCount();
}

// The benchmark's iterations, each a conversion into the settings' destination folder emptied first (untimed).
inline void sTimeConversions(benchmark::State& state, CMediaAssetProcessSettings& settings,
                             const CMediaAssetArray& assets, SProcessorConversionMeasures& measures,
                             const SProcessorConversionWindow& window = SProcessorConversionWindow())
{
    std::string output(settings.mDestFolder.getPath().getCString().getBytes());
    for (auto _ : state) {
        state.PauseTiming();
        sRunProgram({"find", output, "-type", "f", "-delete"});
        state.ResumeTiming();
        if (!sConvertWithProcessor(settings, assets, measures, window))
            state.SkipWithError("not every file was written");
    }
}
