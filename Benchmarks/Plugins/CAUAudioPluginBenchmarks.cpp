// What a hosted LV2 effect costs in a conversion: one 48 kHz 16-bit mono WAVE file (SONARIUM_LV2_BENCH_INPUT, which
// the comparison script makes with sox; else a short one made here) goes through the processor on the plain main
// loop with swh's amplifier at 6 dB in the chain, to 32-bit WAVE without dithering and without tails. The same
// conversion without a plug-in is the floor. Counters: the longest run step in milliseconds.

#include "CAUAudioPlugin.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorConversion.h"
#include "../../Tests/Linux/Core/LV2AmpSettings.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

const std::string& sLV2Input()
{
    static const std::string sPath = [] {
        if (const char* given = std::getenv("SONARIUM_LV2_BENCH_INPUT"))
            return std::string(given);
        std::string path = CMediaFileBenchmarkSupport::temporaryPath("lv2-input.wav");
        sRunProgram({"sox", "-n", "-b", "16", "-r", "48000", "-c", "1", path, "synth",
                     std::to_string(CBenchmarkSupport::size(600, 1)), "sine", "440", "noise", "vol", "0.25"});
        return path;
    }();
    return sPath;
}

void sConvertThroughLV2(benchmark::State& state, bool withAmp)
{
    CMediaFileBenchmarkSupport::startUp("CAUAudioPluginBenchmarks.log");
    const Host::CAudioComponent* amp = sFindLV2Component(kSWHAmpURI);
    if (withAmp && (amp == nullptr)) {
        state.SkipWithError("swh-lv2 is not installed");
        return;
    }
    const std::string& input = sLV2Input();
    std::string folder = input.substr(0, input.rfind('/'));
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
    CBenchmarkSupport::readFileInBlocks(input.c_str(), 1 << 20);
    CMediaAsset* asset = library.addAsset({input.substr(input.rfind('/') + 1)});
    if (asset == nullptr) {
        state.SkipWithError("the input is not a readable WAVE file");
        return;
    }
    CMediaAssetArray assets;
    assets.add(asset);
    CFolderX output = CMediaFileBenchmarkSupport::outputFolder("lv2-outputs");
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 32, 1, 48000.0f});
    settings.mFileMediaInfo = *info;
    settings.mDestFolder = output;
    settings.mDitheringOption = 0;
    settings.mExtendAudioForTails = false;
    if (withAmp)
        settings.mAudioPipeline.mArray.add(
                new CAUAudioPlugin(*amp, CString(amp->getName().c_str()), sLV2AmpSettings(*amp, 6.0)));

    SProcessorConversionMeasures measures;
    for (auto _ : state) {
        state.PauseTiming();
        sRunProgram({"find", std::string(output.getPath().getCString().getBytes()), "-type", "f", "-delete"});
        state.ResumeTiming();
        if (!sConvertWithProcessor(settings, assets, measures))
            state.SkipWithError("the file was not written");
    }
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
}

void sLV2NoPlugin(benchmark::State& state)
{
    sConvertThroughLV2(state, false);
}

void sLV2Amp(benchmark::State& state)
{
    sConvertThroughLV2(state, true);
}

} // namespace

BENCHMARK(sLV2NoPlugin)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sLV2Amp)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
