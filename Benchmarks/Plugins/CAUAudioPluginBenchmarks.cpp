// What a hosted LV2 effect costs in a conversion: one 48 kHz 16-bit mono WAVE file (SONARIUM_LV2_BENCH_INPUT, which
// the comparison script makes with sox; else a short one made here) goes through the processor on the plain main
// loop with swh's amplifier at 6 dB in the chain, to 32-bit WAVE without dithering and without tails. The same
// conversion without a plug-in is the floor. Counters: the longest run step in milliseconds.

#include "CAUAudioPlugin.h"
#include "MediaFileBenchmarkSupport.h"
#include "PluginConversionBenchmark.h"
#include "../../Tests/Plugins/LV2AmpSettings.h"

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
    const char* logName = "CAUAudioPluginBenchmarks.log";
    CMediaFileBenchmarkSupport::startUp(logName);
    const Host::CAudioComponent* amp = sFindLV2Component(kSWHAmpURI);
    if (withAmp && (amp == nullptr)) {
        state.SkipWithError("swh-lv2 is not installed");
        return;
    }
    auto makePlugin = [withAmp, amp]() -> CAudioPlugin* {
        return withAmp ? new CAUAudioPlugin(*amp, CString(amp->getName().c_str()), sLV2AmpSettings(*amp, 6.0)) :
                         nullptr;
    };
    sConvertThrough(state, logName, sLV2Input(), makePlugin, false, {'WAVE', 'NONE', 32, 1, 48000.0f});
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
