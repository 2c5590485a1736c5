// What importing a library file costs, on the file the script writes (SONARIUM_ITUNES_BENCH_FILE): the reading
// thread's work alone (the file read into dictionaries, on this thread), and the whole import to 'iTu7' on a plain
// main loop, as a headless run does. Counters of the import: "ownSeconds", the importer's own run steps and event
// handling (the nested folder import's identification is not in it: the import benchmark has its row), and
// "longestPassMs", the longest pass of the main loop, which is what the interface would feel, and
// "longestOwnStepMs", the longest of the importer's own steps.

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileX.h"
#include "CITunesLibraryImporter.h"
#include "CPropertyListXMLConverter.h"
#include "CRunLoop.h"
#include "CString.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using SClock = std::chrono::steady_clock;

double sSecondsSince(SClock::time_point start)
{
    return std::chrono::duration<double>(SClock::now() - start).count();
}

class CEndListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CITunesLibraryImporter::kEndedKind) {
            mHasEnded = true;
            event.getParameter(CITunesLibraryImporter::kErrorParameter, 'ucom', sizeof(UInt64), &mError);
        }
        mTracks += (event.getKind() == CITunesLibraryImporter::kTrackKind) ? 1 : 0;
        return kNoError;
    }

    bool mHasEnded = false;
    UInt64 mError = 0;
    UInt32 mTracks = 0;
};

// Its own steps and its handling of events, timed; the nested import's steps are not its own.
class CTimedImporter : public CITunesLibraryImporter {
public:
    using CITunesLibraryImporter::CITunesLibraryImporter;

    UInt64 doWork() override
    {
        auto start = SClock::now();
        UInt64 result = CITunesLibraryImporter::doWork();
        mOwnSeconds += sSecondsSince(start);
        mLongestStep = std::max(mLongestStep, sSecondsSince(start));
        return result;
    }
    SError handleEvent(const CEvent& event) override
    {
        auto start = SClock::now();
        SError result = CITunesLibraryImporter::handleEvent(event);
        mOwnSeconds += sSecondsSince(start);
        mEventSeconds += sSecondsSince(start);
        return result;
    }

    double mOwnSeconds = 0.0;
    double mLongestStep = 0.0;
    double mEventSeconds = 0.0;
};

const char* sLibraryPath(benchmark::State& state)
{
    const char* path = std::getenv("SONARIUM_ITUNES_BENCH_FILE");
    if (path == nullptr)
        state.SkipWithError("the library file is written by the benchmark script");
    CMediaFileBenchmarkSupport::startUp("iTunes Import Benchmark Log.txt");
    return path;
}

void sReadLibraryFile(benchmark::State& state)
{
    const char* path = sLibraryPath(state);
    if (path == nullptr)
        return;
    UInt32 tracks = 0;
    for (auto _ : state) {
        CFileX file = CMediaFileBenchmarkSupport::fileAt(path);
        file.open(CFileX::kOpenModeRead);
        CDictionaryX root = CPropertyListXMLConverter::readDictionary(file, nullptr, nullptr);
        tracks = root.getDictionary(CString("Tracks")).getCount();
    }
    state.counters["tracks"] = tracks;
}

void sImportLibraryFile(benchmark::State& state)
{
    const char* path = sLibraryPath(state);
    if (path == nullptr)
        return;
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    double longest = 0.0;
    double own = 0.0;
    double longestStep = 0.0;
    double eventSeconds = 0.0;
    UInt32 tracks = 0;
    UInt32 assets = 0;
    for (auto _ : state) {
        CEndListener listener;
        {
            CTimedImporter importer(CMediaFileBenchmarkSupport::fileAt(path), &listener);
            importer.start();
            while (!listener.mHasEnded) {
                auto start = SClock::now();
                loop.runOnePass();
                longest = std::max(longest, sSecondsSince(start));
            }
            own = importer.mOwnSeconds;
            longestStep = importer.mLongestStep;
            eventSeconds = importer.mEventSeconds;
            tracks = listener.mTracks;
            assets = CDatabase::getMediaAssetCount();
        }
        state.PauseTiming();
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        state.ResumeTiming();
        if (listener.mError != kNoError)
            state.SkipWithError("the import ended with an error");
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    state.counters["tracks"] = tracks;
    state.counters["assets"] = assets;
    state.counters["ownSeconds"] = own;
    state.counters["ownEventSeconds"] = eventSeconds;
    state.counters["longestPassMs"] = longest * 1000.0;
    state.counters["longestOwnStepMs"] = longestStep * 1000.0;
}

} // namespace

BENCHMARK(sReadLibraryFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sImportLibraryFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
