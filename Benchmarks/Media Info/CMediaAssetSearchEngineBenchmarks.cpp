// The search window's search over 10^5 assets with texts in three items, one worker per processor. The texts
// follow a formula that the comparison script repeats for its sqlite reference, so both search the same rows.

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

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const sWords[] = {"door", "slam", "rain", "thunder", "wind", "glass", "metal", "crash", "car", "pass",
        "bird", "song", "water", "drip", "crowd", "cheer", "engine", "idle", "steps", "gravel"};
const char* const sCategories[] = {"Doors", "Weather", "Vehicles", "Ambience", "Foley", "Impacts"};
constexpr UInt32 kWordCount = sizeof(sWords) / sizeof(sWords[0]);
constexpr UInt32 kCategoryCount = sizeof(sCategories) / sizeof(sCategories[0]);
const char* const sQueries[] = {"door", "zebra", "door slam", "door -metal", "\"slam rain\"", "xyzzy"};

// The rows, as the script makes them: a file name, a category and a description.
std::string sText(UInt32 i, UInt32 field)
{
    switch (field) {
        case 0:
            return std::string(sWords[i % kWordCount]) + "_" + sWords[(i * 7) % kWordCount] + "_" + std::to_string(i) +
                    ".wav";
        case 1:
            return sCategories[(i * 13) % kCategoryCount];
        default:
            return std::string(sWords[(i * 31) % kWordCount]) + " " + sWords[(i * 17 + 3) % kWordCount] + " " +
                    sWords[(i * 3) % kWordCount] + (((i % 997) == 0) ? " Zebra" : "");
    }
}

struct SSearchBench {
    explicit SSearchBench(UInt32 count) : mAssets(true), mItems(true)
    {
        for (UInt32 itemID : {'DBu1', 'DBu2', 'DBu3'})
            mItems.add(new CStringMetadataItem(itemID, CString("Field"), CString("Field"), 6));
        for (UInt32 i = 0; i < count; i++) {
            auto* asset = new CMediaAsset(nullptr);
            for (UInt32 field = 0; field < 3; field++)
                asset->setString(mItems[field]->getItemID(), CString(sText(i, field).c_str()));
            mAssets.add(asset);
        }
    }

    CMediaAssetArray mAssets;
    TPtrArray<CMetadataItem*> mItems;
};

void sSearch(benchmark::State& state)
{
    // Every search logs its keys: into a file, as in the application, so that the output keeps the results alone.
    static const bool sIsLogInstalled = [] {
        std::string path = std::string(CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes()) +
                "/CMediaAssetSearchEngineBenchmarks.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(path.c_str())))));
        return true;
    }();
    (void) sIsLogInstalled;
    static SSearchBench sBench((UInt32) CBenchmarkSupport::size(100000, 1000));
    CString query(sQueries[state.range(0)]);
    UInt32 matches = 0;
    for (auto _ : state) {
        CMediaAssetArray results;
        CMediaAssetSearchEngine().searchMediaAssets(query, sBench.mAssets, sBench.mItems, results);
        matches = results.getCount();
    }
    state.counters["matches"] = matches;
    state.counters["processors"] = CSystemInfo::getCPUCount();
}

} // namespace

BENCHMARK(sSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
