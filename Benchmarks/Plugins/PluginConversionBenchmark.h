// One conversion of a file through a chain of one plug-in, as the plug-in benchmarks time it: a 44.1 kHz 16-bit
// WAVE file (SONARIUM_PLUGIN_BENCH_INPUT, which the comparison scripts make with sox; else a short one made here)
// through the processor on the plain main loop, to 16-bit WAVE without dithering and without tails. Counters: the
// longest run step in milliseconds, and on request the peak memory (the most the heap grew during the run, and the
// process's largest resident size).

#pragma once

#include "BenchmarkSupport.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorConversion.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::string sMadeFile(const char* variable, const char* name, const std::vector<std::string>& synth)
{
    if (const char* given = std::getenv(variable))
        return given;
    std::string path = CMediaFileBenchmarkSupport::temporaryPath(name);
    std::vector<std::string> arguments{"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", path};
    arguments.insert(arguments.end(), synth.begin(), synth.end());
    sRunProgram(arguments);
    return path;
}

inline const std::string& sInput()
{
    static const std::string sPath = sMadeFile(
            "SONARIUM_PLUGIN_BENCH_INPUT", "plugin-input.wav",
            {"synth", std::to_string(CBenchmarkSupport::size(600, 1)), "sine", "440", "noise", "vol", "0.5"});
    return sPath;
}

inline void sConvertThrough(benchmark::State& state, const char* logName, const std::string& input,
                            const std::function<CAudioPlugin*()>& makePlugin, bool reportMemory,
                            const SOutputFormat& format = {'WAVE', 'NONE', 16, 2, 44100.0f})
{
    CMediaFileBenchmarkSupport::startUp(logName);
    std::string folder = input.substr(0, input.rfind('/'));
    std::string name = input.substr(input.rfind('/') + 1);
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
    CBenchmarkSupport::readFileInBlocks(input.c_str(), 1 << 20);
    CMediaAsset* asset = library.addAsset({name});
    if (asset == nullptr) {
        state.SkipWithError("the input is not a readable WAVE file");
        return;
    }
    CMediaAssetArray assets;
    assets.add(asset);
    CFolderX output = CMediaFileBenchmarkSupport::outputFolder("plugin-outputs");
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
    settings.mFileMediaInfo = *info;
    settings.mDestFolder = output;
    settings.mDitheringOption = 0;
    settings.mExtendAudioForTails = false;
    if (CAudioPlugin* plugin = makePlugin())
        settings.mAudioPipeline.mArray.add(plugin);

    SProcessorConversionMeasures measures;
    sTimeConversions(state, settings, assets, measures);
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
    if (reportMemory) {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_heap_growth_mb"] = (double) measures.mPeakHeapGrowth / 1048576.0;
        state.counters["max_resident_mb"] = (double) usage.ru_maxrss / 1024.0;
    }
}
