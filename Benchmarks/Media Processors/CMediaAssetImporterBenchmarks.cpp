// What importing costs: a folder of small WAVE files (made by the script, SONARIUM_IMPORT_BENCH_FOLDER) imported
// into a new library from listing to 'Imp6', and a larger folder (SONARIUM_IMPORT_BENCH_RESCAN_FOLDER) imported
// once and then scanned again unchanged. Both run the importer on a plain main loop, as a headless run does; the
// counter "longestPassMs" is the longest step of the importer on the main loop, which is what the interface would
// feel.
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
    explicit CFinishListener(Host::CRunLoop& loop) : mLoop(loop) {}

    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CMediaAssetImporter::kFinishedKind)
            mLoop.quit();
        return kNoError;
    }

    Host::CRunLoop& mLoop;
};

// The main loop waits while the importer is parked, so the CPU time is the import's own; a pass is the step.
class CTimedImporter : public CMediaAssetImporter {
public:
    UInt64 doWork() override
    {
        auto start = std::chrono::steady_clock::now();
        UInt64 result = CMediaAssetImporter::doWork();
        mLongest = std::max(mLongest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return result;
    }

    double mLongest = 0.0;
};

std::unique_ptr<CMediaAssetLibrary> sMakeLibrary(const char* path)
{
    auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 2);
    library->setName(CString("Bench"));
    library->setLocation(CFolderX(CURLCFImplementation(CString(path), true, 0)));
    return library;
}

// One import to its end; the longest step in seconds.
double sImport(Host::CRunLoop& loop, CMediaAssetLibrary& library, UInt32 mode)
{
    CFinishListener listener(loop);
    CTimedImporter importer;
    importer.setup(&listener, CMediaAssetImporter::kOptionDecodeFilename);
    importer.addImportRecord(&library, mode, nullptr);
    importer.start();
    loop.run();
    return importer.mLongest;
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
