// The search window's search over 10^6 assets with a file name ('FlNm'), a category ('DBu1') and a description
// ('DBu2'), about 78 MB of text, one worker per processor. The texts follow a formula that the comparison script
// repeats for its sqlite reference, so both search the same rows. Each query is searched once before it is timed,
// as a user searches a library the application has searched before; the cold search, in which every asset folds
// its texts, is timed apart. Every run of a benchmark is one search, so that the script can take the 95th
// percentile over the runs.

#include "BenchmarkSupport.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetSearchEngine.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "CSystemInfo.h"
#include "SSearchCorpus.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using SearchCorpus::kQueries;
using SearchCorpus::kItemIDs;

struct SSearchBench {
    explicit SSearchBench(UInt32 count) : mAssets(true), mItems(true)
    {
        // Every search logs its keys: into a file, as in the application, so that the output keeps the results.
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(
                CString((CBenchmarkSupport::temporaryFolder() + "/search.log").c_str())))));
        // Plain text items: the file name is the asset's own text here, not read from files on disk.
        for (UInt32 itemID : kItemIDs)
            mItems.add(new CStringMetadataItem(itemID, CString("Field"), CString("Field"), 6));
        for (UInt32 i = 0; i < count; i++) {
            auto* asset = new CMediaAsset(nullptr);
            for (UInt32 field = 0; field < 3; field++)
                asset->setString(kItemIDs[field], CString(SearchCorpus::text(i, field).c_str()));
            mAssets.add(asset);
        }
    }

    UInt32 search(const char* query)
    {
        CMediaAssetArray results;
        CMediaAssetSearchEngine().searchMediaAssets(CString(query), mAssets, mItems, results);
        return results.getCount();
    }

    CMediaAssetArray mAssets;
    TPtrArray<CMetadataItem*> mItems;
};

SSearchBench& sBench()
{
    static SSearchBench sBench((UInt32) CBenchmarkSupport::size(1000000, 1000));
    return sBench;
}

void sSetCounters(benchmark::State& state, UInt32 matches)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["matches"] = matches;
    state.counters["processors"] = CSystemInfo::getCPUCount();
    state.counters["assets"] = sBench().mAssets.getCount();
    state.counters["peak_rss_mb"] = (double) usage.ru_maxrss / 1024.0;
}

// Nearest rank: the least run time that at least 95 of every 100 runs do not exceed.
double sP95(const std::vector<double>& times)
{
    std::vector<double> sorted(times);
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[(size_t) std::ceil(0.95 * (double) sorted.size()) - 1];
}

void sColdSearch(benchmark::State& state)
{
    SSearchBench& bench = sBench();
    UInt32 matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (CMediaAsset* asset : bench.mAssets)
            asset->setSearchTexts(nullptr);
        state.ResumeTiming();
        matches = bench.search(kQueries[0]);
    }
    sSetCounters(state, matches);
}

void sSearch(benchmark::State& state)
{
    static std::vector<bool> sWarmedUp(std::size(kQueries));
    SSearchBench& bench = sBench();
    const char* query = kQueries[state.range(0)];
    if (!sWarmedUp[(size_t) state.range(0)]) {
        bench.search(query);
        sWarmedUp[(size_t) state.range(0)] = true;
    }
    UInt32 matches = 0;
    for (auto _ : state)
        matches = bench.search(query);
    sSetCounters(state, matches);
}

} // namespace

// Cold first, so that its first run finds no kept texts even without the dropping; a few runs, each seconds long.
BENCHMARK(sColdSearch)->Iterations(1)->Repetitions(5)->ComputeStatistics("p95", sP95)->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sSearch)->DenseRange(0, (int) std::size(kQueries) - 1)->Iterations(1)->ComputeStatistics("p95", sP95)
        ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
