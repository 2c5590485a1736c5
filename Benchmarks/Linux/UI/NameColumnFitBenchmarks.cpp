// The master list and the asset list over a database of 100,000 assets (SBenchmarkDatabase, names of their own),
// first shown offscreen with their name columns fitted to the names (no width stored) and with a stored width, the
// width the fit gives (so that both draw the same columns): the list made or given its assets, shown, the queued
// fit run and the first screen drawn.

#include "BenchmarkSupport.h"
#include "CDatabase.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "CSearchSession.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFSearchMasterOutlineView.h"
#include "SBenchmarkDatabase.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>

#include <filesystem>
#include <memory>

namespace {

constexpr SPref kColumnSettingsPref("benchmarkNameFitColumnSettings");
constexpr SPref kDisplayedColumnsPref("benchmarkNameFitDisplayedColumns");
constexpr SUInt32Pref kSortTypePref("benchmarkNameFitSortType", 0);
constexpr SUInt32Pref kSortOrderPref("benchmarkNameFitSortOrder", 1);

struct SAssets {
    explicit SAssets(UInt32 count)
    {
        // The engine's start-up reports into a file, so that the output keeps the results alone.
        std::filesystem::path log = std::filesystem::path(CBenchmarkSupport::temporaryFolder()) / "Name fit.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(log.c_str())))));
        CMediaStartUp::run();
        sSetSharedDefaultColumnWidth(100);
        for (const SPref* pref : {&kColumnSettingsPref, &kDisplayedColumnsPref, (const SPref*) &kSortTypePref,
                                  (const SPref*) &kSortOrderPref})
            CPreferences::remove(*pref);
        CPreferences::remove(SPref(QFSearchMasterOutlineView::kVisualStatePreference));
        mViewInfos = std::make_unique<CMetadataItemViewInfos>(kColumnSettingsPref);
        sAddSearchColumnSettings(*mViewInfos, *CDatabase::getMetadataRegistry());
        mAssets = SBenchmarkDatabase::build(count, true);
    }
    ~SAssets() { SBenchmarkDatabase::empty(); }

    std::unique_ptr<CMetadataItemViewInfos> mViewInfos;
    CMediaAssetArray mAssets;
};

SAssets& sAssets(int64_t count)
{
    return CBenchmarkSupport::lastMade<SAssets>(count, [count] { return std::make_unique<SAssets>((UInt32) count); });
}

// The queued fit, and then the screen: asking for a row's neighbour runs the delayed layout, the grab draws.
void sShowFirstScreen(QTreeView& view)
{
    QCoreApplication::processEvents();
    if (view.model()->rowCount() > 0)
        view.indexBelow(view.model()->index(0, 0));
    benchmark::DoNotOptimize(view.viewport()->grab());
}

// A master list made, set up, shown and drawn; its name column's width.
int sShowMasterList(CSearchSession& session, const CDictionaryX& settings)
{
    // A list stores its state when its sort is set: each list starts from none stored.
    CPreferences::remove(SPref(QFSearchMasterOutlineView::kVisualStatePreference));
    QFSearchMasterOutlineView list;
    list.setupWithSearchSession(&session, settings);
    list.resize(400, 600);
    list.show();
    sShowFirstScreen(list);
    return list.header()->sectionSize(0);
}

void sMasterList(benchmark::State& state, bool isWidthStored)
{
    SUIBenchmarkApplication::start();
    sAssets(state.range(0));
    CSearchSession session;
    // Both lists restore the same settings, but for the name column's width; the stored width is the one the fit
    // gives, so that both draw the same rows and columns.
    CDictionaryX visualState;
    visualState.setUInt32(CString("sortType"), 'NAME');
    CDictionaryX settings;
    settings.setDictionary(CString("visualState"), visualState);
    int fitted = sShowMasterList(session, settings);
    if (fitted <= 103)
        state.SkipWithError("the name column was not fitted");
    if (isWidthStored) {
        visualState.setUInt16(CString("nameColumnWidth"), (UInt16) fitted);
        settings.setDictionary(CString("visualState"), visualState);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sShowMasterList(session, settings));
}

void sMasterListFitted(benchmark::State& state)
{
    sMasterList(state, false);
}
BENCHMARK(sMasterListFitted)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"assets"})
        ->Unit(benchmark::kMillisecond);

void sMasterListStoredWidth(benchmark::State& state)
{
    sMasterList(state, true);
}
BENCHMARK(sMasterListStoredWidth)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"assets"})
        ->Unit(benchmark::kMillisecond);

// The asset list of the search window's first-run columns, its file name column without a stored width (0) or
// with that one, shown with the assets and drawn; the file name column's width.
struct SShownAssetList {
    SShownAssetList(SAssets& assets, UInt16 storedWidth)
    {
        assets.mViewInfos->getViewInfoForTypeID('FlNm')->setWidth(storedWidth);
        CPreferences::remove(kDisplayedColumnsPref);
        mList.setOptions(15);
        mList.setSortTypePref(kSortTypePref);
        mList.setSortOrderPref(kSortOrderPref);
        mList.setupWithMetadataItemViewInfos(assets.mViewInfos.get(), CDatabase::getMetadataRegistry(),
                                             kDisplayedColumnsPref, 'FlNm', 1);
        mList.getTableColumns().setSortDescriptors({});
        mList.resize(1000, 600);
        mList.show();
    }

    int show(const CMediaAssetArray& assets)
    {
        mList.setMediaAssets(assets);
        sShowFirstScreen(mList);
        return mList.header()->sectionSize(mList.getTableColumns().getIndexOfColumn(
                QFMediaAssetsOutlineViewTableColumn::identifierForItemID('FlNm')));
    }

    QFMediaAssetsOutlineView mList;
};

void sAssetList(benchmark::State& state, bool isWidthStored)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sAssets(state.range(0));
    // The stored width is the one the fit gives, so that both lists draw the same columns.
    int fitted = SShownAssetList(assets, 0).show(assets.mAssets);
    if (fitted <= 30)
        state.SkipWithError("the file name column was not fitted");
    SShownAssetList shown(assets, isWidthStored ? (UInt16) fitted : 0);
    for (auto _ : state) {
        state.PauseTiming();
        shown.mList.setMediaAssets(CMediaAssetArray());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(shown.show(assets.mAssets));
    }
}

void sAssetListFitted(benchmark::State& state)
{
    sAssetList(state, false);
}
BENCHMARK(sAssetListFitted)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"assets"})
        ->Unit(benchmark::kMillisecond);

void sAssetListStoredWidth(benchmark::State& state)
{
    sAssetList(state, true);
}
BENCHMARK(sAssetListStoredWidth)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"assets"})
        ->Unit(benchmark::kMillisecond);

} // namespace
