// Settings, the error registry and the property-list reader fill dictionaries of thousands of keys; the time per
// key must stay flat as the count grows, although iteration keeps its 16 chains.

#include "BenchmarkSupport.h"
#include "CDictionary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The keys are distinct but share their first 25 characters: index 12 gives
// "/Volumes/Library/Effects 12.wav". Callers build them ahead of their timed loops, so formatting
// is not measured.
std::vector<CString> sMakeKeys(size_t count)
{
    std::vector<CString> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; i++)
        keys.push_back(CString::make("/Volumes/Library/Effects %zu.wav", i));

    return keys;
}

// The dictionary is born and destroyed inside the timed loop, so its growth from empty and its
// teardown count towards the time per key.
void sFill(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys((size_t) state.range(0));
    for (auto _ : state) {
        CDictionary dictionary;
        for (UInt32 i = 0; i < keys.size(); i++)
            dictionary.set(keys[i], i);
        benchmark::DoNotOptimize(dictionary.getKeyCount());
    }
    // Counting keys rather than passes makes the rates of the three sizes comparable: a constant
    // cost per key shows as an equal rate.
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(sFill)->ArgsProduct({CBenchmarkSupport::sizes({100, 1000, 10000})});

// Every lookup is a hit, in the order of insertion, so the default of 0 is never what comes back.
// With 100 keys each pass adds 0 + 1 + ... + 99 = 4950 to the sum.
void sLookUp(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys((size_t) state.range(0));
    CDictionary dictionary;
    for (UInt32 i = 0; i < keys.size(); i++)
        dictionary.set(keys[i], i);
    UInt64 sum = 0;
    for (auto _ : state) {
        for (const CString& key : keys)
            sum += dictionary.getUInt32(key, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(sLookUp)->ArgsProduct({CBenchmarkSupport::sizes({100, 1000, 10000})});

// The same keys and values in the standard library's hash map of UTF-8 strings.
void sLookUpReference(benchmark::State& state)
{
    std::vector<std::string> keys;
    // The conversion to UTF-8 happens here, before timing, so the loop below measures only hashing
    // and finding.
    for (const CString& key : sMakeKeys((size_t) state.range(0)))
        keys.emplace_back(key.getCString());
    std::unordered_map<std::string, UInt32> map;
    for (UInt32 i = 0; i < keys.size(); i++)
        map.emplace(keys[i], i);
    UInt64 sum = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            auto entry = map.find(key);
            sum += (entry != map.end()) ? entry->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(sLookUpReference)->ArgsProduct({CBenchmarkSupport::sizes({100, 1000, 10000})});

void sIterate(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys((size_t) state.range(0));
    CDictionary dictionary;
    for (UInt32 i = 0; i < keys.size(); i++)
        dictionary.set(keys[i], i);
    for (auto _ : state) {
        UInt32 count = 0;
        // Neither key nor value is read, which leaves the cost of advancing alone; the count ends
        // equal to the number of keys.
        for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance())
            count++;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(sIterate)->ArgsProduct({CBenchmarkSupport::sizes({100, 1000, 10000})});

// Cloning a shared table copies every entry once.
void sCopyOnWrite(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys((size_t) state.range(0));
    CDictionary dictionary;
    for (UInt32 i = 0; i < keys.size(); i++)
        dictionary.set(keys[i], i);
    for (auto _ : state) {
        CDictionary copy(dictionary);
        // This write is what forces the clone. The key is already present with the value 0, so
        // neither the contents nor the key count change. The copy dies at the end of the pass, so
        // the next one starts again from the untouched original.
        copy.set(keys[0], (UInt32) 0);
        benchmark::DoNotOptimize(copy.getKeyCount());
    }
    // One key is set per pass, but all are counted, because the clone's work grows with the whole
    // table.
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(sCopyOnWrite)->ArgsProduct({CBenchmarkSupport::sizes({100, 1000, 10000})});

} // namespace
