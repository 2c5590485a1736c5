// The search window's source list over 200,000 assets: 2,000 libraries in three levels (20 top-level libraries of 9
// children of 10 children each, 100 assets in every library) and 40 sets in 8 chains of 5 nested sets, each set
// holding 10,000 assets that overlap its neighbours'. Selecting the top-level libraries and the top-level sets
// (all closed: their whole trees) and gathering the scope of a new search (every row searchable), each against a
// std::vector with a std::unordered_set dedup of the same assets in the same order, in the same run.

#include "BenchmarkSupport.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CSearchMasterListCore.h"
#include "CString.h"

#include "../../Tests/Sessions/CMasterListTestSession.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr UInt32 kTopLibraryCount = 20;
constexpr UInt32 kChildCount = 9;
constexpr UInt32 kGrandchildCount = 10;
constexpr UInt32 kSetChainCount = 8;
constexpr UInt32 kSetChainLength = 5;

// The outline's side: it only notes how many assets it is told to show.
class CQuietOutline : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.hasParameter(CMediaAssetArray::kAssetsParameter))
            mShownCount = static_cast<CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter))
                    ->getCount();
        return kNoError;
    }

    size_t mShownCount = 0;
};

CDictionaryX sLibraryForm(const std::string& name, bool isTopLevel)
{
    CDictionaryX form;
    form.setString(CString("name"), CString(name.c_str()));
    form.setString(CString(isTopLevel ? "locationPath" : "folderName"),
            CString((isTopLevel ? "/nonexistent/" + name : name).c_str()));
    return form;
}

// One collection's assets as the list takes them: all of them, or only those not taken yet.
struct SPart {
    std::vector<CMediaAsset*> mAssets;
    bool mAll;
};

std::vector<CMediaAsset*> sAssetsOf(const CMediaAssetArray& array)
{
    return std::vector<CMediaAsset*>(array.getMediaAssets(), array.getMediaAssets() + array.getCount());
}

void sAddSetTreeParts(const CMediaAssetSet& set, std::vector<SPart>& parts)
{
    parts.push_back({sAssetsOf(set.getMediaAssets()), false});
    for (UInt32 i = 0; i < set.getChildCount(); i++)
        sAddSetTreeParts(*set.getChildAtIndex(i), parts);
}

void sAddLibraryTreeParts(const CMediaAssetLibrary& library, std::vector<SPart>& parts)
{
    parts.push_back({sAssetsOf(library.getMediaAssets()), true});
    for (UInt32 i = 0; i < library.getChildCount(); i++)
        sAddLibraryTreeParts(*library.getChildAtIndex(i), parts);
}

struct SMasterListBench {
    explicit SMasterListBench(UInt32 assetsPerLibrary)
    {
        CMediaAssetArray all;
        for (UInt32 t = 0; t < kTopLibraryCount; t++) {
            CMediaAssetLibrary* top = CDatabase::addMediaAssetLibrary(sLibraryForm("Top " + std::to_string(t), true), 0);
            addAssets(top, assetsPerLibrary, all);
            for (UInt32 c = 0; c < kChildCount; c++) {
                CMediaAssetLibrary* child = top->addChildLibrary(sLibraryForm("Child " + std::to_string(c), false), 0);
                addAssets(child, assetsPerLibrary, all);
                for (UInt32 g = 0; g < kGrandchildCount; g++)
                    addAssets(child->addChildLibrary(sLibraryForm("Leaf " + std::to_string(g), false), 0),
                            assetsPerLibrary, all);
            }
        }
        // Each set takes a twentieth of the assets, starting two fifths of that further on than the last one.
        UInt32 setSize = all.getCount() / 20;
        UInt32 step = setSize * 2 / 5;
        for (UInt32 chain = 0; chain < kSetChainCount; chain++) {
            CMediaAssetSet* parent = nullptr;
            for (UInt32 depth = 0; depth < kSetChainLength; depth++) {
                UInt32 first = ((chain * kSetChainLength + depth) * step) % all.getCount();
                CMediaAssetArray assets;
                for (UInt32 i = 0; i < setSize; i++)
                    assets.add(all[(first + i) % all.getCount()]);
                parent = CDatabase::createMediaAssetSet(CString(("Set " + std::to_string(depth)).c_str()), parent,
                        assets);
            }
        }
        mList = std::make_unique<CSearchMasterListCore>(mOutline, mSession);
        mAssetCount = all.getCount();

        // The selection: the top-level library rows and the top-level set rows, closed.
        const CSMLItem::Items& top = mList->getTopLevelItems();
        for (CSMLItem* item : top[0]->getChildren()) {
            mSelection.add(item);
            sAddLibraryTreeParts(*static_cast<CSMLItemLibrary*>(item)->getLibrary(), mSelectionParts);
        }
        for (CSMLItem* item : top[1]->getChildren()) {
            mSelection.add(item);
            sAddSetTreeParts(*static_cast<CSMLItemSet*>(item)->getSet(), mSelectionParts);
        }
        // The scope of a search: every library's own assets, depth first, then every set's.
        for (UInt32 i = 0; i < CDatabase::getMediaAssetLibraryCount(); i++)
            sAddLibraryTreeParts(*CDatabase::getMediaAssetLibraryAtIndex(i), mSearchableParts);
        for (UInt32 i = 0; i < CDatabase::getMediaAssetSetCount(); i++)
            sAddSetTreeParts(*CDatabase::getMediaAssetSetAtIndex(i), mSearchableParts);
    }

    ~SMasterListBench()
    {
        mList.reset();
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    static void addAssets(CMediaAssetLibrary* library, UInt32 count, CMediaAssetArray& all)
    {
        for (UInt32 i = 0; i < count; i++)
            all.add(new CMediaAsset(library));
    }

    CQuietOutline mOutline;
    CMasterListTestSession mSession;
    std::unique_ptr<CSearchMasterListCore> mList;
    CSMLItem::Items mSelection;
    std::vector<SPart> mSelectionParts;
    std::vector<SPart> mSearchableParts;
    UInt32 mAssetCount = 0;
};

SMasterListBench& sBench()
{
    static SMasterListBench sBench((UInt32) CBenchmarkSupport::size(100, 1));
    return sBench;
}

// The reference: the same assets in the same order into a vector, deduplicated through a hash set.
size_t sReferenceGathering(const std::vector<SPart>& parts)
{
    size_t total = 0;
    for (const SPart& part : parts)
        total += part.mAssets.size();
    std::vector<CMediaAsset*> assets;
    std::unordered_set<const CMediaAsset*> seen;
    assets.reserve(total);
    seen.reserve(total);
    for (const SPart& part : parts)
        for (CMediaAsset* asset : part.mAssets)
            if (seen.insert(asset).second || part.mAll)
                assets.push_back(asset);
    benchmark::DoNotOptimize(assets.data());
    return assets.size();
}

void sSetCounters(benchmark::State& state, size_t gathered)
{
    state.counters["assets"] = sBench().mAssetCount;
    state.counters["gathered"] = (double) gathered;
}

void sSetSelectedItems(benchmark::State& state)
{
    SMasterListBench& bench = sBench();
    for (auto _ : state)
        bench.mList->setSelectedItems(bench.mSelection);
    sSetCounters(state, bench.mOutline.mShownCount);
}

void sReferenceSelection(benchmark::State& state)
{
    size_t gathered = 0;
    for (auto _ : state)
        gathered = sReferenceGathering(sBench().mSelectionParts);
    sSetCounters(state, gathered);
}

void sGetSearchableMediaAssets(benchmark::State& state)
{
    auto& bench = sBench();
    size_t gathered = 0;
    for (auto _ : state) {
        // The list keeps the scope until the database announces a change: each run gathers it anew.
        state.PauseTiming();
        CDatabase::postLibraryUpdated(CDatabase::getMediaAssetLibraryAtIndex(0));
        state.ResumeTiming();
        gathered = bench.mList->getSearchableMediaAssets().getCount();
    }
    sSetCounters(state, gathered);
}

void sReferenceSearchable(benchmark::State& state)
{
    size_t gathered = 0;
    for (auto _ : state)
        gathered = sReferenceGathering(sBench().mSearchableParts);
    sSetCounters(state, gathered);
}

} // namespace

BENCHMARK(sSetSelectedItems)->Unit(benchmark::kMillisecond);
BENCHMARK(sReferenceSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(sGetSearchableMediaAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(sReferenceSearchable)->Unit(benchmark::kMillisecond);
