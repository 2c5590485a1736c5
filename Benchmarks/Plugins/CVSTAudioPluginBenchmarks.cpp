// What a VST effect costs in a conversion: the plug-in benchmarks' stereo input through the test gain effect
// (Tests/Plugins/VST, built optimized as a third party's effect would be) at x2, against the same conversion
// without a plug-in.

#include "CBundle.h"
#include "CVSTAudioPlugin.h"
#include "PluginConversionBenchmark.h"
#include "VSTTestPaths.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void sVSTGain(benchmark::State& state)
{
    static CVSTInfoRecord sRecord{CString("Gain"),
                                  Host::CBundle::create(std::string(SONARIUM_VST_TEST_EFFECTS) + "/Gain.so")};
    sConvertThrough(state, "CVSTAudioPluginBenchmarks.log", sInput(), []() -> CAudioPlugin* {
        auto* plugin = new CVSTAudioPlugin(&sRecord, sRecord.mBundle, CDictionaryX());
        // Parameter 0 of 0.5: x4 x 0.5.
        if (plugin->open() == kNoError)
            plugin->setParameter(0, 0.5f);
        return plugin;
    }, false);
}

} // namespace

BENCHMARK(sVSTGain)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
