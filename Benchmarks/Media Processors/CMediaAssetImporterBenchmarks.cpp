// What importing costs: a folder of small WAVE files (made by the script, SONARIUM_IMPORT_BENCH_FOLDER) imported
// into a new library from listing to 'Imp6', and a larger folder (SONARIUM_IMPORT_BENCH_RESCAN_FOLDER) imported
// once and then scanned again unchanged. Both run the importer on a plain main loop, as a headless run does; the
// counter "longestPassMs" is the longest main-loop pass of the run, which is what the interface would feel.
// CPU time is the whole process's, the reader thread included.

#include "BenchmarkSupport.h"
#include "MediaFileBenchmarkSupport.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CRunLoop.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

class CFinishListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mIsFinished = mIsFinished || (event.getKind() == CMediaAssetImporter::kFinishedKind);
        return kNoError;
    }

    bool mIsFinished = false;
};

std::unique_ptr<CMediaAssetLibrary> sMakeLibrary(const char* path)
{
    auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 2);
    library->setName(CString("Bench"));
    library->setLocation(CFolderX(CURLCFImplementation(CString(path), true, 0)));
    return library;
}

// One import to its end; the longest pass in seconds.
double sImport(Host::CRunLoop& loop, CMediaAssetLibrary& library, UInt32 mode)
{
    CFinishListener listener;
    CMediaAssetImporter importer;
    importer.setup(&listener, CMediaAssetImporter::kOptionDecodeFilename);
    importer.addImportRecord(&library, mode, nullptr);
    importer.start();
    double longest = 0.0;
    while (!listener.mIsFinished) {
        auto start = std::chrono::steady_clock::now();
        loop.runOnePass();
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return longest;
}

struct SLoopScope {
    SLoopScope() : mLoop(Host::CRunLoop::EBody::kPlain) { Host::CRunLoop::setMainStandIn(&mLoop); }
    ~SLoopScope()
    {
        mLoop.runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
    }

    Host::CRunLoop mLoop;
};

const char* sFolder(benchmark::State& state, const char* variable)
{
    const char* folder = std::getenv(variable);
    if (folder == nullptr)
        state.SkipWithError("the folder is made by the benchmark script");
    CMediaFileBenchmarkSupport::startUp("Import Benchmark Log.txt");
    return folder;
}

void sImportNewLibrary(benchmark::State& state)
{
    const char* folder = sFolder(state, "SONARIUM_IMPORT_BENCH_FOLDER");
    if (folder == nullptr)
        return;
    SLoopScope scope;
    double longest = 0.0;
    UInt32 assets = 0;
    for (auto _ : state) {
        auto library = sMakeLibrary(folder);
        longest = std::max(longest, sImport(scope.mLoop, *library, 6));
        assets = library->getTotalMediaAssetCount();
    }
    state.counters["assets"] = assets;
    state.counters["longestPassMs"] = longest * 1000.0;
}

void sRescanUnchanged(benchmark::State& state)
{
    const char* folder = sFolder(state, "SONARIUM_IMPORT_BENCH_RESCAN_FOLDER");
    if (folder == nullptr)
        return;
    SLoopScope scope;
    auto library = sMakeLibrary(folder);
    sImport(scope.mLoop, *library, 6);
    double longest = 0.0;
    for (auto _ : state)
        longest = std::max(longest, sImport(scope.mLoop, *library, 3));
    state.counters["assets"] = library->getTotalMediaAssetCount();
    state.counters["longestPassMs"] = longest * 1000.0;
}

}

BENCHMARK(sImportNewLibrary)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);
BENCHMARK(sRescanUnchanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);
