// Smart sets and searches match every asset against their criteria, and the asset lists sort by a metadata
// column. Against a plain loop over the same display texts and numbers, read beforehand and compared with the
// same text comparisons, the items' own matching and sorting pay for reading each provider's value.

#include "BenchmarkSupport.h"
#include "CArrayX.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "TNumericMetadataItem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using CProviders = TPtrArray<const CMetadataValueProvider*>;

constexpr UInt32 kTextOptions =
        CString::kCompareCaseInsensitive | CString::kCompareNonliteral | CString::kCompareLocalized;
const char* const sWords[] = {"Kick", "snare", "Door Slam", "rain", "Crowd"};
const char* const sGenres[] = {"(17)", "(8)", "Field Recording", "(52)"};

// Providers with a title, an ID3 genre and a number; the registry knows the title and number items and finds the
// ID3 genre in the shared one. Without the genre criterion the figures show the cost of matching itself, apart
// from making the genre's display text.
struct SBench {
    explicit SBench(UInt32 count, bool withGenre = true) : mWithGenre(withGenre)
    {
        mRegistry.registerFamily('Bnch', CString("Bench Tag"), 1);
        mRegistry.registerItem('Bnch', CStringMetadataItem('TIT2', CString("Title"), CString("Title"), 6));
        mRegistry.registerItem('Bnch', TIntegerMetadataItem<UInt32>('NUMB', CString("Number"), CString("N"), 6));
        for (UInt32 i = 0; i < count; i++) {
            auto* object = new CMetadataObject;
            object->setString('TIT2', CString(sWords[i % 5]) + CString(" ") + CString(i * 7919 % count));
            object->setString('TCON', CString(sGenres[i % 4]));
            object->setUInt32('NUMB', i);
            mObjects.emplace_back(object);
            mProviders.add(object);
        }

        CArrayX dictionaries;
        dictionaries += mRegistry.getItem('TIT2')->makeCompareInfoDictionary(2, CString("kick"));
        if (withGenre)
            dictionaries += mRegistry.getItem('TCON')->makeCompareInfoDictionary(0, CString("rock"));
        dictionaries += mRegistry.getItem('NUMB')->makeCompareInfoDictionaryFromString(3, CString(count / 2));
        mCompareInfos = mRegistry.createValueCompareInfos(dictionaries);
        mThreshold = count / 2;

        for (const CMetadataValueProvider* provider : mProviders) {
            mTitles.push_back(mRegistry.getItem('TIT2')->getValueAsString(*provider, false));
            mGenres.push_back(mRegistry.getItem('TCON')->getValueAsString(*provider, false));
            mNumbers.push_back(provider->getUInt32('NUMB'));
        }
    }

    // The reference's test of criterion 0, 1 or 2 on record i.
    bool passes(UInt32 criterion, UInt32 i) const
    {
        static const CString sKick("kick");
        static const CString sRock("rock");
        switch (criterion) {
            case 0:     return mTitles[i].contains(sKick, kTextOptions);
            case 1:     return mGenres[i].equals(sRock, kTextOptions);
            default:    return mNumbers[i] >= mThreshold;
        }
    }

    // Mode 1 narrows the list criterion by criterion; mode 0 keeps the unmatched for the next criterion.
    std::vector<UInt32> referenceMatch(UInt32 mode) const
    {
        std::vector<UInt32> current(mTitles.size());
        for (UInt32 i = 0; i < current.size(); i++)
            current[i] = i;
        std::vector<UInt32> matching;
        for (UInt32 criterion = 0; criterion < 3; criterion++) {
            if ((criterion == 1) && !mWithGenre)
                continue;
            std::vector<UInt32> passed;
            std::vector<UInt32> failed;
            for (UInt32 i : current)
                (passes(criterion, i) ? passed : failed).push_back(i);
            if (mode == 1) {
                current.swap(passed);
            } else {
                matching.insert(matching.end(), passed.begin(), passed.end());
                current.swap(failed);
            }
        }

        return (mode == 1) ? current : matching;
    }

    bool mWithGenre;
    CQFMetadataRegistry mRegistry;
    std::vector<std::unique_ptr<CMetadataObject>> mObjects;
    CProviders mProviders;
    TPtrArray<CMetadataItemValueCompareInfo*> mCompareInfos;
    UInt32 mThreshold;
    std::vector<CString> mTitles;
    std::vector<CString> mGenres;
    std::vector<UInt32> mNumbers;
};

// The providers of the size, with or without the genre, made once for the benchmarks that follow each other.
const SBench& sBench(int64_t count, bool withGenre = true)
{
    return CBenchmarkSupport::lastMade<SBench>(std::make_pair(count, withGenre),
                                               [&] { return std::make_unique<SBench>((UInt32) count, withGenre); });
}

void sMatchCriteria(benchmark::State& state)
{
    const SBench& bench = sBench(state.range(0), state.range(2) != 0);
    UInt32 mode = (UInt32) state.range(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CMetadataRegistry::getMatchingValueProviders(bench.mProviders, mode,
                bench.mCompareInfos).getCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sMatchCriteria)->ArgsProduct({{CBenchmarkSupport::size(100000, 1000)}, {0, 1}, {1, 0}})
        ->Unit(benchmark::kMillisecond);

void sMatchCriteriaReference(benchmark::State& state)
{
    const SBench& bench = sBench(state.range(0), state.range(2) != 0);
    UInt32 mode = (UInt32) state.range(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.referenceMatch(mode).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sMatchCriteriaReference)->ArgsProduct({{CBenchmarkSupport::size(100000, 1000)}, {0, 1}, {1, 0}})
        ->Unit(benchmark::kMillisecond);

void sSortByTitle(benchmark::State& state)
{
    const SBench& bench = sBench(state.range(0));
    const CMetadataItem* title = bench.mRegistry.getItem('TIT2');
    for (auto _ : state) {
        CProviders providers = bench.mProviders;
        title->sortValueProviders(providers, true);
        benchmark::DoNotOptimize(providers.getCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sSortByTitle)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);

void sSortByTitleReference(benchmark::State& state)
{
    const SBench& bench = sBench(state.range(0));
    for (auto _ : state) {
        std::vector<CString> titles = bench.mTitles;
        std::sort(titles.begin(), titles.end(), [](const CString& title1, const CString& title2) {
            return title1.compareTo(title2, CString::kCompareDefault) < 0;
        });
        benchmark::DoNotOptimize(titles.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sSortByTitleReference)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);

} // namespace
