// The search reads every asset's values by item ID, and the columns and editors ask the registry for items: the
// key text made from the ID must not dominate a read. The dictionary reads with ready keys are the reference.

#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataMap.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr UInt32 kValueCount = 30;
constexpr UInt32 kItemCount = 300;

// Codes 'Ab00' to 'Ab99': a different key text for every index.
UInt32 sItemID(UInt32 index)
{
    return 'Ab00' + ((index / 10) << 8) + (index % 10);
}

// Codes 'B000' to 'B299'.
UInt32 sRegistryItemID(UInt32 index)
{
    return 'B000' + ((index / 100) << 16) + ((index / 10 % 10) << 8) + (index % 10);
}

// Half texts, half numbers.
CMetadataObject sObject()
{
    CMetadataObject object;
    for (UInt32 i = 0; i < kValueCount; i++) {
        if ((i % 2) == 0)
            object.setString(sItemID(i), CString("value ") + CString(i));
        else
            object.setUInt32(sItemID(i), i);
    }
    return object;
}

std::vector<CString> sKeys()
{
    std::vector<CString> keys;
    for (UInt32 i = 0; i < kValueCount; i++)
        keys.push_back(CMetadataMap::sGetKey(sItemID(i)));
    return keys;
}

CDictionaryX sValues(const CMetadataObject& object)
{
    CDocumentContext context;
    return object.getAsDictionary(context).getDictionary(CString("metadataMapInfo"));
}

void sObjectGetString(benchmark::State& state)
{
    CMetadataObject object = sObject();
    UInt32 index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.getString(sItemID(index)));
        index = (index + 2) % kValueCount;
    }
}
BENCHMARK(sObjectGetString);

void sDictionaryGetString(benchmark::State& state)
{
    CDictionaryX values = sValues(sObject());
    std::vector<CString> keys = sKeys();
    UInt32 index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values.getString(keys[index], CString::mEmpty));
        index = (index + 2) % kValueCount;
    }
}
BENCHMARK(sDictionaryGetString);

void sObjectGetUInt32(benchmark::State& state)
{
    CMetadataObject object = sObject();
    UInt32 index = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.getUInt32(sItemID(index)));
        index = (index + 2) % kValueCount;
    }
}
BENCHMARK(sObjectGetUInt32);

void sDictionaryGetUInt32(benchmark::State& state)
{
    CDictionaryX values = sValues(sObject());
    std::vector<CString> keys = sKeys();
    UInt32 index = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values.getUInt32(keys[index], 0));
        index = (index + 2) % kValueCount;
    }
}
BENCHMARK(sDictionaryGetUInt32);

// The shared registry with one family of 300 items, named out of order.
CQFMetadataRegistry& sRegistry()
{
    static CQFMetadataRegistry* sRegistry = [] {
        CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
        registry->registerFamily('Bnch', CString("Bench Tag"), 1);
        for (UInt32 i = 0; i < kItemCount; i++) {
            CString name = CString("Item ") + CString((kItemCount - i) * 7 % kItemCount);
            registry->registerItem('Bnch',
                    CStringMetadataItem(sRegistryItemID(i), name, name + CString(" (Bench Tag)"), 6));
        }
        return registry;
    }();
    return *sRegistry;
}

void sRegistryGetItem(benchmark::State& state)
{
    const CQFMetadataRegistry& registry = sRegistry();
    UInt32 index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.getItem(sRegistryItemID(index)));
        index = (index + 7) % kItemCount;
    }
}
BENCHMARK(sRegistryGetItem);

void sRegistryGetSortedItems(benchmark::State& state)
{
    const CQFMetadataRegistry& registry = sRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.getItems(1, CMetadataRegistry::kQueryFlagSortByName, 1));
}
BENCHMARK(sRegistryGetSortedItems)->Unit(benchmark::kMicrosecond);

} // namespace
