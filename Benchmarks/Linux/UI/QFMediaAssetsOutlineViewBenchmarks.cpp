// The asset list over a database of a million assets (SBenchmarkDatabase, names of their own), shown offscreen
// with the search window's first-run columns: a new asset array until its first screen is drawn, unsorted and
// sorted by name; a sort by name against ICU sort keys of the same names made and sorted; a screen of 50 rows
// drawn; and 1,000 selection records and 1,000 opened containers restored against std::unordered_set lookups of
// the rows' keys, and until the first screen after them is drawn.

#include "BenchmarkSupport.h"
#include "CArrayX.h"
#include "CDatabase.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "SBenchmarkDatabase.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QHeaderView>
#include <QItemSelectionModel>

#include <unicode/ucol.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr SPref kColumnSettingsPref("benchmarkAssetListColumnSettings");
constexpr SPref kDisplayedColumnsPref("benchmarkAssetListDisplayedColumns");
constexpr SUInt32Pref kSortTypePref("benchmarkAssetListSortType", 0);
constexpr SUInt32Pref kSortOrderPref("benchmarkAssetListSortOrder", 1);
constexpr UInt32 kRestoredRecords = 1000;

// The assets, every thousandth a container of two tracks, and the columns of a first run.
struct SAssets {
    explicit SAssets(UInt32 count)
    {
        // The engine's start-up reports into a file, so that the output keeps the results alone.
        std::filesystem::path log = std::filesystem::path(CBenchmarkSupport::temporaryFolder()) / "Asset list.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(log.c_str())))));
        CMediaStartUp::run();
        sSetSharedDefaultColumnWidth(100);
        for (const SPref* pref : {&kColumnSettingsPref, &kDisplayedColumnsPref, (const SPref*) &kSortTypePref,
                                  (const SPref*) &kSortOrderPref})
            CPreferences::remove(*pref);
        mViewInfos = std::make_unique<CMetadataItemViewInfos>(kColumnSettingsPref);
        sAddSearchColumnSettings(*mViewInfos, *CDatabase::getMetadataRegistry());
        mAssets = SBenchmarkDatabase::build(count, true);
        for (UInt32 i = 0; i < count; i += std::max<UInt32>(count / kRestoredRecords, 1))
            mAssets[i]->getFileMediaInfoAtIndex(0)->addAudioTrackMediaInfo()->setCodecTypeID('NONE');
    }
    ~SAssets() { SBenchmarkDatabase::empty(); }

    std::unique_ptr<CMetadataItemViewInfos> mViewInfos;
    CMediaAssetArray mAssets;
};

SAssets& sAssets(int64_t count)
{
    return CBenchmarkSupport::lastMade<SAssets>(count, [count] { return std::make_unique<SAssets>((UInt32) count); });
}

// A shown list of the search window's options; its sort cleared unless asked by name.
struct SShownList {
    SShownList(SAssets& assets, bool sortedByName, int height = 600)
    {
        CPreferences::remove(kDisplayedColumnsPref);
        mList.setOptions(15);
        mList.setSortTypePref(kSortTypePref);
        mList.setSortOrderPref(kSortOrderPref);
        mList.setupWithMetadataItemViewInfos(assets.mViewInfos.get(), CDatabase::getMetadataRegistry(),
                                             kDisplayedColumnsPref, 'FlNm', 1);
        if (!sortedByName)
            mList.getTableColumns().setSortDescriptors({});
        mList.resize(1000, height);
        mList.show();
    }

    // Asking for a row's neighbour runs the delayed layout; the grab draws the screen.
    void drawScreen()
    {
        mList.indexBelow(mList.model()->index(0, 0));
        benchmark::DoNotOptimize(mList.viewport()->grab());
    }

    QFMediaAssetsOutlineView mList;
};

void sSetMediaAssets(benchmark::State& state, bool sortedByName)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sAssets(state.range(0));
    SShownList shown(assets, sortedByName);
    for (auto _ : state) {
        state.PauseTiming();
        shown.mList.setMediaAssets(CMediaAssetArray());
        state.ResumeTiming();
        shown.mList.setMediaAssets(assets.mAssets);
        shown.drawScreen();
    }
}

void sAssetListSetMediaAssets(benchmark::State& state)
{
    sSetMediaAssets(state, false);
}
BENCHMARK(sAssetListSetMediaAssets)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

void sAssetListSetMediaAssetsSortedByName(benchmark::State& state)
{
    sSetMediaAssets(state, true);
}
BENCHMARK(sAssetListSetMediaAssetsSortedByName)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})
        ->ArgNames({"rows"})->Unit(benchmark::kMillisecond);

void sAssetListSortByName(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sAssets(state.range(0));
    SShownList shown(assets, false);
    shown.mList.setMediaAssets(assets.mAssets);
    bool ascending = true;
    for (auto _ : state) {
        shown.mList.getTableColumns().setSortDescriptors({{"FlNm", ascending}});
        shown.drawScreen();
        ascending = !ascending;
    }
}
BENCHMARK(sAssetListSortByName)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

// The reference: ICU sort keys of the same file names, made and sorted.
void sSortKeysOfAssetNames(benchmark::State& state)
{
    SAssets& assets = sAssets(state.range(0));
    std::vector<std::u16string> names;
    names.reserve(assets.mAssets.getCount());
    for (CMediaAsset* asset : assets.mAssets) {
        const CString& name = asset->getFileMediaInfoAtIndex(0)->getFilename();
        QString text = QString::fromUtf8(name.getCString().getBytes());
        names.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()), (size_t) text.size());
    }
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open("", &error), ucol_close);
    for (auto _ : state) {
        std::vector<std::pair<std::string, size_t>> keys;
        keys.reserve(names.size());
        for (size_t i = 0; i < names.size(); i++) {
            uint8_t buffer[256];
            int32_t length = ucol_getSortKey(collator.get(), reinterpret_cast<const UChar*>(names[i].data()),
                    (int32_t) names[i].size(), buffer, (int32_t) sizeof(buffer));
            keys.emplace_back(std::string(reinterpret_cast<const char*>(buffer),
                    (size_t) std::min<int32_t>(length, (int32_t) sizeof(buffer))), i);
        }
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(sSortKeysOfAssetNames)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

void sAssetListScreenOfCells(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sAssets(state.range(0));
    SShownList shown(assets, false);
    shown.mList.setMediaAssets(assets.mAssets);
    shown.drawScreen();
    shown.mList.resize(1000, 50 * shown.mList.sizeHintForRow(0) + shown.mList.header()->height() + 2);
    shown.drawScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(shown.mList.viewport()->grab());
    state.counters["rows shown"] = (double) (shown.mList.viewport()->height() /
                                             std::max(shown.mList.sizeHintForRow(0), 1));
}
BENCHMARK(sAssetListScreenOfCells)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

// Drawn: until the first screen after the restore is drawn, the rows' layout included.
void sRestore(benchmark::State& state, bool drawn)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sAssets(state.range(0));
    SShownList shown(assets, false);
    QFMediaAssetsOutlineView& list = shown.mList;
    list.setMediaAssets(assets.mAssets);
    // The containers opened and a row of each selected, besides as many asset rows.
    int step = std::max(list.model()->rowCount() / (int) kRestoredRecords, 1);
    for (int row = 0; row < list.model()->rowCount(); row += step) {
        QModelIndex index = list.model()->index(row, 0);
        list.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    CArrayX containers;
    CArrayX selection;
    for (CMediaAsset* asset : assets.mAssets) {
        if ((asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoCount() > 1) &&
            (containers.getCount() < kRestoredRecords))
            containers += asset->getMediaAssetReference();
    }
    list.selectedMediaInfosOutArray(selection);
    for (auto _ : state) {
        state.PauseTiming();
        list.collapseAll();
        list.clearSelection();
        state.ResumeTiming();
        list.setMediaAssetsOpenedAsContainersArray(containers);
        list.setSelectedMediaInfosArray(selection);
        if (drawn)
            shown.drawScreen();
    }
    state.counters["selected"] = (double) list.selectionModel()->selection().size();
    state.counters["containers"] = (double) containers.getCount();
}

void sAssetListRestore(benchmark::State& state)
{
    sRestore(state, false);
}
BENCHMARK(sAssetListRestore)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

void sAssetListRestoreDrawn(benchmark::State& state)
{
    sRestore(state, true);
}
BENCHMARK(sAssetListRestoreDrawn)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

// The reference: every row's key looked up among 1,000 stored keys.
void sUnorderedSetLookups(benchmark::State& state)
{
    size_t count = (size_t) state.range(0);
    std::unordered_set<UInt64> stored;
    for (size_t i = 0; i < count; i += std::max<size_t>(count / kRestoredRecords, 1))
        stored.insert(i * 0x9E3779B97F4A7C15ULL);
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = 0; i < count; i++)
            found += stored.count(i * 0x9E3779B97F4A7C15ULL);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(sUnorderedSetLookups)->ArgsProduct({CBenchmarkSupport::sizes({1000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

} // namespace
