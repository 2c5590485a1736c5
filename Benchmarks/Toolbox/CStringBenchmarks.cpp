// Dictionary lookups hash their keys and compare them with operator== on every probe, and the asset lists sort by
// name. Each measure has its reference beside it, over the same texts, so that the ratio comes from one run.

#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CString.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// CString.bench.py makes the same names for its Python reference: keep the two in step.
std::vector<CString> sMakeNames(size_t count, bool accented)
{
    static const char* sWords[] = {"Door", "Slam", "Wind", "Rain", "Foley", "Crowd", "Engine", "Bird", "Gun", "Step"};
    std::mt19937 random(42);
    std::vector<CString> names;
    names.reserve(count);
    for (size_t i = 0; i < count; i++) {
        const char* first = sWords[random() % 10];
        const char* second = sWords[random() % 10];
        unsigned number = (unsigned) (random() % 1000);
        names.push_back(CString::make("%s %s%s %u.wav", first, second, (accented && (i % 4 == 0)) ? " Caf\xC3\xA9" : "",
                number));
    }

    return names;
}

// Keys of 30 characters, as metadata and file names are: all distinct, all of one length (CString.bench.py makes
// the accented ones too).
std::vector<CString> sMakeKeys(size_t count, bool accented)
{
    std::vector<CString> keys;
    for (size_t i = 0; i < count; i++)
        keys.push_back(CString::make(accented ? "Caf\xC3\xA9 Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9" "e %011zu.wav" :
                "Cafe Creme Brulee %08zu.aiff", i));

    return keys;
}

std::vector<std::string> sUTF8(const std::vector<CString>& strings)
{
    std::vector<std::string> bytes;
    for (const CString& string : strings)
        bytes.emplace_back(string.getCString());

    return bytes;
}

// Root collation, with the strength, normalization and numeric rule of sorting by name.
std::unique_ptr<UCollator, void (*)(UCollator*)> sOpenNameCollator()
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &error);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &error);

    return {collator, ucol_close};
}

std::vector<std::u16string> sUnits(const std::vector<CString>& strings)
{
    std::vector<std::u16string> units;
    for (const CString& string : strings) {
        std::u16string text(string.getLength(), 0);
        if (!text.empty())
            string.get((UInt16*) text.data(), string.getLength(), CString::kEncodingUTF16LE);
        units.push_back(text);
    }

    return units;
}

// Sums what the measure gives for every item, or for every pair of neighbours.
template <typename T, typename F> void sMeasureItems(benchmark::State& state, const std::vector<T>& items, F measure)
{
    UInt64 sum = 0;
    for (auto _ : state) {
        for (const T& item : items)
            sum += (UInt64) measure(item);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * items.size());
}

template <typename T, typename F> void sMeasurePairs(benchmark::State& state, const std::vector<T>& items, F measure)
{
    UInt64 sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < items.size(); i++)
            sum += (UInt64) measure(items[i], items[i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (items.size() - 1));
}

// A key that was hashed before: dictionaries hash the same keys again and again.
void sHash(benchmark::State& state)
{
    sMeasureItems(state, sMakeKeys(1000, state.range(0) != 0), [](const CString& key) { return getHashValue(key); });
}
BENCHMARK(sHash)->ArgsProduct({CBenchmarkSupport::sizes({0, 1})})->ArgNames({"accented"});

// Into a hasher that already holds other bytes, so the bytes of the text are worked through every time.
void sHashWorkedThrough(benchmark::State& state)
{
    sMeasureItems(state, sMakeKeys(1000, state.range(0) != 0), [](const CString& key) {
        CHasher hasher;
        hasher.add('/');
        key.hashInto(hasher);
        return hasher.getValue();
    });
}
BENCHMARK(sHashWorkedThrough)->ArgsProduct({CBenchmarkSupport::sizes({0, 1})})->ArgNames({"accented"});

// The formula alone over the same UTF-8 bytes, after the same '/': each byte's multiply-xor waits for the last, so
// no fresh hash of these texts can take less.
void sHashFormula(benchmark::State& state)
{
    sMeasureItems(state, sUTF8(sMakeKeys(1000, state.range(0) != 0)), [](const std::string& key) {
        CHasher hasher;
        hasher.add('/');
        for (char byte : key)
            hasher.add(byte);
        return hasher.getValue();
    });
}
BENCHMARK(sHashFormula)->ArgsProduct({CBenchmarkSupport::sizes({0, 1})})->ArgNames({"accented"});

void sHashReference(benchmark::State& state)
{
    sMeasureItems(state, sUTF8(sMakeKeys(1000, state.range(0) != 0)),
            [](const std::string& key) { return std::hash<std::string>()(key); });
}
BENCHMARK(sHashReference)->ArgsProduct({CBenchmarkSupport::sizes({0, 1})})->ArgNames({"accented"});

// Equal texts in other objects and unequal ones, half and half.
void sEquality(benchmark::State& state)
{
    std::vector<CString> names = sMakeNames(1000, state.range(0) != 0);
    std::vector<CString> probes;
    for (const auto& name : names)
        probes.push_back(CString(name.getCString()));
    size_t equal = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); i++)
            equal += (names[i] == probes[(i * 7) % probes.size()]) + (names[i] == probes[i]);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * names.size() * 2);
}
BENCHMARK(sEquality)->ArgsProduct({CBenchmarkSupport::sizes({0, 1})})->ArgNames({"accented"});

// Accented file names of one length that differ, as a lookup's probes of other keys do.
void sEqualityUnequalAccented(benchmark::State& state)
{
    sMeasurePairs(state, sMakeKeys(1000, true), [](const CString& a, const CString& b) { return a == b; });
}
BENCHMARK(sEqualityUnequalAccented);

void sEqualityUnequalAccentedReference(benchmark::State& state)
{
    sMeasurePairs(state, sUTF8(sMakeKeys(1000, true)), [](const std::string& a, const std::string& b) {
        return a == b;
    });
}
BENCHMARK(sEqualityUnequalAccentedReference);

void sCompareByName(benchmark::State& state)
{
    sMeasurePairs(state, sMakeNames(1000, true), [](const CString& a, const CString& b) {
        return a.compareTo(b, CString::kCompareSortByName);
    });
}
BENCHMARK(sCompareByName);

void sCompareByNameReference(benchmark::State& state)
{
    auto collator = sOpenNameCollator();
    sMeasurePairs(state, sUnits(sMakeNames(1000, true)), [&](const std::u16string& a, const std::u16string& b) {
        return ucol_strcoll(collator.get(), (const UChar*) a.data(), (int32_t) a.size(), (const UChar*) b.data(),
                (int32_t) b.size());
    });
}
BENCHMARK(sCompareByNameReference);

TNArray<CString> sMakeNameArray(size_t count)
{
    TNArray<CString> array;
    for (const auto& name : sMakeNames(count, true))
        array.add(name);

    return array;
}

void sSortByName(benchmark::State& state)
{
    TNArray<CString> array = sMakeNameArray((size_t) state.range(0));
    for (auto _ : state) {
        TArray<CString> sorted = CString::sorted(array, CString::kCompareSortByName);
        benchmark::DoNotOptimize(sorted.getCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sSortByName)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->Unit(benchmark::kMillisecond);

// The array sort with compareTo at every comparison, which sorted() stands in for.
void sSortByNameComparing(benchmark::State& state)
{
    TNArray<CString> array = sMakeNameArray((size_t) state.range(0));
    for (auto _ : state) {
        TArray<CString> sorted(array, [](const CString& a, const CString& b, void*) {
            return a.compareTo(b, CString::kCompareSortByName);
        });
        benchmark::DoNotOptimize(sorted.getCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sSortByNameComparing)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

// ICU sort keys made once per name, then the names sorted by them.
void sSortByNameReference(benchmark::State& state)
{
    std::vector<std::u16string> names = sUnits(sMakeNames((size_t) state.range(0), true));
    auto collator = sOpenNameCollator();
    for (auto _ : state) {
        std::vector<std::string> keys(names.size());
        for (size_t i = 0; i < names.size(); i++) {
            const UChar* units = (const UChar*) names[i].data();
            int32_t size = ucol_getSortKey(collator.get(), units, (int32_t) names[i].size(), nullptr, 0);
            keys[i].resize((size_t) size);
            ucol_getSortKey(collator.get(), units, (int32_t) names[i].size(), (uint8_t*) keys[i].data(), size);
        }
        std::vector<const std::u16string*> order(names.size());
        std::vector<size_t> indexes(names.size());
        for (size_t i = 0; i < names.size(); i++)
            indexes[i] = i;
        std::sort(indexes.begin(), indexes.end(),
                [&](size_t a, size_t b) { return std::strcmp(keys[a].c_str(), keys[b].c_str()) < 0; });
        for (size_t i = 0; i < names.size(); i++)
            order[i] = &names[indexes[i]];
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sSortByNameReference)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

} // namespace
