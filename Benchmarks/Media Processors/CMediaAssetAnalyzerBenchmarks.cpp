// What the background analyzer costs the main loop when a whole library comes back measured: 10^5 assets whose
// tracks have levels and an overview are queued, and the analyzer steps until it parks. Each step is timed; the
// longest is the counter "longest_step_s". Beside it the floor: a plain loop over as many assets as one step may
// look at, reading what the step must read of each (availability, levels, overview).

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
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        analyzer.addMediaAssets(library.mAssets);
        int parks = counter.mParks;
        state.ResumeTiming();
        while (counter.mParks == parks) {
            auto start = std::chrono::steady_clock::now();
            analyzer.doWork();
            std::chrono::duration<double> step = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, step.count());
            steps++;
        }
    }
    state.SetItemsProcessed(state.iterations() * library.mAssets.getCount());
    state.counters["longest_step_s"] = longest;
    state.counters["steps"] = benchmark::Counter((double) steps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(sAnalyzerSteps)->Unit(benchmark::kMillisecond);

// Items are assets looked at, as many as one step takes.
void sAnalyzerStepFloor(benchmark::State& state)
{
    const SMeasuredLibrary& library = sLibrary();
    UInt32 count = std::min<UInt32>(CMediaAssetAnalyzer::kAssetsPerStep, library.mAssets.getCount());
    for (auto _ : state)
        for (UInt32 i = 0; i < count; i++) {
            CMediaAsset& asset = *library.mAssets[i];
            CAudioTrackMediaInfo& track = *asset.getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
            benchmark::DoNotOptimize(asset.getAvailability());
            benchmark::DoNotOptimize(track.getPeakValue() + track.getRMSValue());
            benchmark::DoNotOptimize(track.getWaveformOverview()->getBlockCount());
        }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(sAnalyzerStepFloor);

} // namespace
