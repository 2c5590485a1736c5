// What the background analyzer costs the main loop when a whole library comes back measured: 10^5 assets whose
// tracks have levels and an overview are queued, and the analyzer steps until it parks. Each step is timed; the
// longest is the counter "longest_step_s", in thread CPU time "longest_step_cpu_s" (with the median and the
// 99.9th percentile of the steps' CPU times). Beside it the floor: a plain loop over as many assets as one step may
// look at, reading what the step must read of each (availability, levels, overview), taken from memory.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// The assets, all of one small file that is present, each track measured.
struct SMeasuredLibrary {
    explicit SMeasuredLibrary(int64_t count)
    {
        CMediaFileBenchmarkSupport::startUp("CMediaAssetAnalyzerBenchmarks.log");
        std::string folder(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes());
        std::ofstream(folder + "/measured.wav") << "RIFF";
        CDictionaryX form;
        form.setString(CString("name"), CString("Measured"));
        form.setString(CString("locationPath"), CString(folder.c_str()));
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, form, 0);
        std::vector<SInt16> samples(1024, 1000);
        CAudioData block(samples.data(), 2048, 2048, 1024, 1024);
        for (int64_t i = 0; i < count; i++) {
            auto* asset = new CMediaAsset(mLibrary.get());
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString("measured.wav"));
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setCodecTypeID('NONE');
            track->setBitDepth(16);
            track->setChannels(1);
            track->setPeakValue(0.03f);
            track->setRMSValue(0.03f);
            track->updateWaveformOverview(block);
            asset->addFileMediaInfo(file);
            asset->updateAvailability();
            mAssets.add(asset);
        }
    }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
};

const SMeasuredLibrary& sLibrary()
{
    static const SMeasuredLibrary* sMeasured = new SMeasuredLibrary(CBenchmarkSupport::size(100000, 1000));
    return *sMeasured;
}

// A step's own time: on a loaded machine the wall clock also counts the waits for a core.
double sThreadCPUSeconds()
{
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return (double) time.tv_sec + (double) time.tv_nsec * 1e-9;
}

class SParkCounter : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mParks += (event.getKind() == CMediaAssetAnalyzer::kFinishedKind) ? 1 : 0;
        return kNoError;
    }

    int mParks = 0;
};

// Items are assets looked at.
void sAnalyzerSteps(benchmark::State& state)
{
    const SMeasuredLibrary& library = sLibrary();
    CMediaAssetAnalyzer analyzer;
    SParkCounter counter;
    analyzer.setEventHandler(&counter);
    double longest = 0.0;
    std::vector<double> stepCPUs;
    for (auto _ : state) {
        state.PauseTiming();
        analyzer.addMediaAssets(library.mAssets);
        int parks = counter.mParks;
        state.ResumeTiming();
        while (counter.mParks == parks) {
            auto start = std::chrono::steady_clock::now();
            double cpuStart = sThreadCPUSeconds();
            analyzer.doWork();
            std::chrono::duration<double> step = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, step.count());
            stepCPUs.push_back(sThreadCPUSeconds() - cpuStart);
        }
    }
    state.SetItemsProcessed(state.iterations() * library.mAssets.getCount());
    std::sort(stepCPUs.begin(), stepCPUs.end());
    state.counters["longest_step_s"] = longest;
    state.counters["longest_step_cpu_s"] = stepCPUs.back();
    // A loaded machine's rare stalls apart: the step that 999 in 1000 stay within.
    state.counters["step_cpu_p999_s"] = stepCPUs[stepCPUs.size() * 999 / 1000];
    state.counters["step_cpu_median_s"] = stepCPUs[stepCPUs.size() / 2];
    state.counters["steps"] = benchmark::Counter((double) stepCPUs.size(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(sAnalyzerSteps)->Unit(benchmark::kMillisecond);

// Items are assets looked at, as many as one step takes, the next ones each time, so that they come from memory
// as the step's do.
void sAnalyzerStepFloor(benchmark::State& state)
{
    const SMeasuredLibrary& library = sLibrary();
    UInt32 total = library.mAssets.getCount();
    UInt32 count = std::min<UInt32>(CMediaAssetAnalyzer::kAssetsPerStep, total);
    UInt32 first = 0;
    for (auto _ : state) {
        first = (first + count <= total) ? first : 0;
        for (UInt32 i = first; i < first + count; i++) {
            CMediaAsset& asset = *library.mAssets[i];
            CAudioTrackMediaInfo& track = *asset.getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
            benchmark::DoNotOptimize(asset.getAvailability());
            benchmark::DoNotOptimize(track.getPeakValue() + track.getRMSValue());
            benchmark::DoNotOptimize(track.getWaveformOverview()->getBlockCount());
        }
        first += count;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(sAnalyzerStepFloor);

} // namespace
