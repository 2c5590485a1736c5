// The metadata outline over every tag family of the application's registry, every category open and a value
// specified for every item: a sort by value (ascending and descending in turn), against ICU sort keys of the same
// value texts made and sorted with std::sort, in the same program.

#include "CDatabase.h"
#include "CMetadataItem.h"
#include "CQFMetadataRegistry.h"
#include "CMetadataSource.h"
#include "OutlineViewModel.h"
#include "QFMetadataOutlineView.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A value per item of the tag families, with digit runs and accents to compare.
CMetadataSource sSourceWithValues(std::vector<QString>& outTexts)
{
    const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    CMetadataSource source;
    UInt32 count = 0;
    for (const CMetadataItem* item : registry->getItems(CMetadataRegistry::kFamilyMaskFileFormatTags,
                                                        CMetadataRegistry::kQueryFlagDisplayableOrCustomEditor, 0)) {
        // Every third item gets an accented text, and 7919 shares no factor with 1000, so the
        // numbers come scattered and don't repeat within 1000 items: counts 0, 1 and 2 give "été
        // 0", "Value 919" and "Value 838".
        std::string text = ((count % 3) == 0 ? "\xC3\xA9t\xC3\xA9 " : "Value ") + std::to_string((count * 7919U) % 1000U);
        source.setString(item->getItemID(), CString(text.c_str()));
        // Read back through the item, so that the reference sorts the text the item makes of its
        // value and not the raw string set above.
        outTexts.push_back(QString::fromUtf8(item->getValueAsString(source, false).getCString().getBytes()));
        count++;
    }
    return source;
}

void sMetadataOutlineSortByValue(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    std::vector<QString> texts;
    // Declared before the outline, which is handed its address, and so destroyed after it.
    CMetadataSource source = sSourceWithValues(texts);
    QFMetadataOutlineView outline;
    outline.setMetadataRegistry(CDatabase::getMetadataRegistry());
    outline.setMetadataSource(&source);
    outline.expandAll();
    bool ascending = true;
    for (auto _ : state) {
        outline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kValueColumnIdentifier, ascending}});
        // Flipped so that no run asks for the order the last one left.
        ascending = !ascending;
        benchmark::DoNotOptimize(outline.dataSource().getModel()->rowCount());
    }
    state.counters["rows"] = (double) texts.size();
}
BENCHMARK(sMetadataOutlineSortByValue)->Unit(benchmark::kMillisecond);

void sSortKeysOfValueTexts(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    std::vector<QString> texts;
    CMetadataSource source = sSourceWithValues(texts);
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &error);
    // Primary strength leaves accents and case out of the keys; numeric collation orders digit
    // runs by value, so "été 28" comes before "été 271".
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_PRIMARY, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
    for (auto _ : state) {
        std::vector<std::string> keys;
        keys.reserve(texts.size());
        for (const QString& text : texts) {
            std::string key(64, '\0');
            int32_t length = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.utf16()), (int32_t) text.size(),
                                             reinterpret_cast<uint8_t*>(key.data()), (int32_t) key.size());
            // ICU returns the full length needed even when the key doesn't fit, so a second call
            // with exactly that size completes it.
            if ((size_t) length > key.size()) {
                key.resize((size_t) length);
                ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.utf16()), (int32_t) text.size(),
                                reinterpret_cast<uint8_t*>(key.data()), length);
            }
            // The length includes the key's closing zero byte, dropped here: 12 becomes 11. The
            // max keeps a returned 0 from wrapping to a huge size.
            key.resize((size_t) std::max(length, 1) - 1);
            keys.push_back(std::move(key));
        }
        // std::string compares bytes as unsigned, the order sort keys are made for.
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    ucol_close(collator);
}
BENCHMARK(sSortKeysOfValueTexts)->Unit(benchmark::kMillisecond);

} // namespace
