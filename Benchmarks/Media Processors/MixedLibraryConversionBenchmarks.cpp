// A mixed library converted to MP3 as a user converts it: every file below the folder that
// SONARIUM_MIXED_LIBRARY_BENCH_INPUTS names (WAVE, Broadcast WAVE, AIFF, FLAC, MP3, M4A and Ogg files of several
// depths, rates and channel counts, which MixedLibraryConversion.bench.py makes), each folder a library of its own
// as an import makes them, through one job with eight workers on the plain main loop, to MP3 by the job's LAME
// encoder with the settings a user's choice of MP3 gives (its defaults, rate and channels as the source's). The
// inputs are read once before timing. Counters: the files, the workers and the longest pass of the main loop.

#include "BenchmarkSupport.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CPreferences.h"
#include "CURLCFImplementation.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorConversion.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kWorkers = 8;

const SUInt32Pref kThreadsPref("processorMaxThreads", 0);

// Every file below the folder, in path order, read once and each an asset of the library of its folder; false
// when one is not identified.
bool sAddAssets(SPipelineLibrary& library, const std::string& top, CMediaAssetArray& assets)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(top));
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        CBenchmarkSupport::readFileInBlocks((top + "/" + file.string()).c_str(), 1 << 20);
        CMediaAsset* asset = library.addAsset({file.string()});
        if (asset == nullptr)
            return false;
        assets.add(asset);
    }
    return true;
}

void sMixedLibraryToMP3EightWorkers(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("MixedLibraryConversionBenchmarks.log");
    const char* top = std::getenv("SONARIUM_MIXED_LIBRARY_BENCH_INPUTS");
    if ((top == nullptr) || !std::filesystem::is_directory(top)) {
        state.SkipWithError("no library: SONARIUM_MIXED_LIBRARY_BENCH_INPUTS names none");
        return;
    }
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(top), true, 0)));
    CMediaAssetArray assets;
    if (!sAddAssets(library, top, assets)) {
        state.SkipWithError("a file of the library is not identified");
        return;
    }
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'MP3 ', 'LAME', 16, 0, 0.0f});
    settings.mDestFolder = CMediaFileBenchmarkSupport::outputFolder("mixed-library-mp3");

    CPreferences::set(kThreadsPref, kWorkers);
    SProcessorConversionMeasures measures;
    sTimeConversions(state, settings, assets, measures);
    CPreferences::remove(kThreadsPref);
    state.counters["files"] = (double) assets.getCount();
    state.counters["workers"] = kWorkers;
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
}

} // namespace

BENCHMARK(sMixedLibraryToMP3EightWorkers)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()
        ->UseRealTime();
