// The launch's plug-in scan alone, as the program runs it under its splash: the scan's thread over the families
// the program registers, the VST validations on the main loop through the validator that
// $SONARIUM_LAUNCH_BENCH_VALIDATOR names (the program's own, beside it), with the plug-ins and stored results that
// a launch in the same home finds. ApplicationStart.bench.py adds it to the database benchmark's load to make the
// launch's floor. One scan a process: the registry keeps what a scan found.

#include "BenchmarkSupport.h"
#include "CAudioPluginRegistry.h"
#include "CAudioPluginRegistryFindPluginsThread.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CString.h"
#include "CVSTAudioPlugin.h"
#include "CVSTAudioPluginFamily.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void sSetUpScan()
{
    static const bool sIsSetUp = [] {
        // The scan logs every plug-in: into a file, so that the output keeps the results alone.
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(
                CString((CBenchmarkSupport::temporaryFolder() + "/plug-in scan.log").c_str())))));
        CVSTAudioPluginFamily::setUpForApplication();
        if (const char* validator = std::getenv("SONARIUM_LAUNCH_BENCH_VALIDATOR"))
            CVSTAudioPlugin::sValidatorPath = CString(validator);
        return true;
    }();
    (void) sIsSetUp;
}

void sLaunchPluginScan(benchmark::State& state)
{
    sSetUpScan();
    for (auto _ : state)
        CAudioPluginRegistryFindPluginsThread::runOnMainLoop();
    UInt32 plugins = 0;
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
        plugins += CAudioPluginRegistry::getAudioPluginInfoCount(CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(index));
    state.counters["families"] = (double) CAudioPluginRegistry::getAudioPluginFamilyCount();
    state.counters["plug-ins"] = (double) plugins;
}

} // namespace

BENCHMARK(sLaunchPluginScan)->Iterations(1)->Unit(benchmark::kMillisecond);
