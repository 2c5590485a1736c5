// Dictionary lookups compare keys with operator== on every probe, and the asset lists sort by name.

#include "CArray.h"
#include "CString.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<CString> sMakeNames(size_t count, bool accented)
{
    static const char* sWords[] = {"Door", "Slam", "Wind", "Rain", "Foley", "Crowd", "Engine", "Bird", "Gun", "Step"};
    std::mt19937 random(42);
    std::vector<CString> names;
    names.reserve(count);
    for (size_t i = 0; i < count; i++)
        names.push_back(CString::make("%s %s%s %u.wav", sWords[random() % 10], sWords[random() % 10],
                (accented && (i % 4 == 0)) ? " Caf\xC3\xA9" : "", (unsigned) (random() % 1000)));

    return names;
}

void sEquality(benchmark::State& state)
{
    std::vector<CString> names = sMakeNames(1000, state.range(0) != 0);
    std::vector<CString> probes;
    for (const auto& name : names)
        probes.push_back(CString(name.getCString()));       // equal texts in other objects
    size_t equal = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); i++)
            equal += (names[i] == probes[(i * 7) % probes.size()]) + (names[i] == probes[i]);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * names.size() * 2);
}
BENCHMARK(sEquality)->Arg(0)->Arg(1)->ArgName("accented");

void sSortByName(benchmark::State& state)
{
    std::vector<CString> names = sMakeNames(100000, true);
    TNArray<CString> array;
    for (const auto& name : names)
        array.add(name);
    for (auto _ : state) {
        TArray<CString> sorted(array, [](const CString& a, const CString& b, void*) {
            return a.compareTo(b, CString::kCompareSortByName);
        });
        benchmark::DoNotOptimize(sorted.getCount());
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(sSortByName)->Unit(benchmark::kMillisecond);

} // namespace
