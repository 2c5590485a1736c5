// The search window's whole search over the search engine benchmark's 10^6 assets (the same file names, categories
// and descriptions, the two texts searched besides the file name) and its 20 queries: the field's text searched in
// the master list's searchable assets, filed as a recent search, shown by the master list, set in the asset list
// and its first screen drawn. In the same program the bare engine over the same assets and items, and the asset
// list's setting of the engine's matches with its first screen, for the queries that match most. Each query is
// searched once before it is timed; every run is one search, for the script's 95th percentile.

#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetRecentSearch.h"
#include "CMediaAssetSearchEngine.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CSearchMasterListCore.h"
#include "CSearchSession.h"
#include "CSystemInfo.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFPanel.h"
#include "QFSearchField.h"
#include "QFSearchMasterOutlineView.h"
#include "QFWindow.h"
#include "SSearchCorpus.h"
#include "Search/SearchWindowController.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using SearchCorpus::kQueries;
// "Weather" and "wav": the queries whose matches the asset list's set-and-sort is timed for.
constexpr int kListedQueries[] = {2, 3};

struct SSearchWindowBench {
    explicit SSearchWindowBench(UInt32 count)
    {
        SUIBenchmarkApplication::start();
        // Every search logs its keys: into a file, so that the output keeps the results alone.
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(
                CString((CBenchmarkSupport::temporaryFolder() + "/search window.log").c_str())))));
        sSetupMetadata();
        // Windows and panels take their background from the colour registry the launch installs.
        static CColorRegistry* sColors = new CColorRegistry();
        QFWindow::setColorRegistry(sColors);
        QFPanel::setColorRegistry(sColors);
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        CFolderX folder(CFolderX(*CFolderX::getPrivateTemporaryFolder(), CString("Search window")));
        folder.create();
        CDictionaryX form;
        form.setString(CString("name"), CString("Library"));
        form.setString(CString("locationPath"), folder.getPath());
        CMediaAssetLibrary* library = CDatabase::addMediaAssetLibrary(form, 0);
        for (UInt32 i = 0; i < count; i++) {
            auto* asset = new CMediaAsset(library);
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(SearchCorpus::text(i, 0).c_str()));
            file->setFileTypeID('WAVE');
            asset->addFileMediaInfo(file);
            asset->setString('DBu1', CString(SearchCorpus::text(i, 1).c_str()));
            asset->setString('DBu2', CString(SearchCorpus::text(i, 2).c_str()));
        }
        for (UInt32 itemID : {(UInt32) 'FlNm', (UInt32) 'DBu1', (UInt32) 'DBu2'})
            getSearchColumnSettings()->getViewInfoForTypeID(itemID)->setSearched(true);
        for (const CMetadataItem* item : getSearchColumnSettings()->getSearchedItems())
            mItems.add(const_cast<CMetadataItem*>(item));
        SError error = kNoError;
        mController = SearchWindowController::searchWindowControllerWithWindowNibName("SearchWindow",
                new CSearchSession(), &error);
        mController->showWindow();
        QCoreApplication::processEvents();
        mSearchable = mController->getSearchMasterOutlineView().searchedMediaAssets();
    }

    // Asking for a row's neighbour runs the delayed layout; the screen is drawn into a picture kept from one search
    // to the next, as a shown window draws into its backing store (a grab would make a new one each time).
    void drawScreen()
    {
        QFMediaAssetsOutlineView& list = mController->getMediaAssetsOutlineView();
        list.indexBelow(list.model()->index(0, 0));
        QWidget* viewport = list.viewport();
        if (mScreen.size() != viewport->size())
            mScreen = QImage(viewport->size(), QImage::Format_RGB32);
        viewport->render(&mScreen);
    }

    // The whole pass, as Return in the field runs it; the matches' count.
    UInt32 search(const char* query)
    {
        mController->getSearchField().setText(QString::fromUtf8(query));
        mController->newSearch();
        drawScreen();
        return mController->getMediaAssetsOutlineView().allMediaAssets().getCount();
    }

    // The recent searches filed so far go (through the master list, which owns their rows), so that the session
    // holds one at a time.
    void forgetRecentSearches()
    {
        mController->getSearchMasterOutlineView().searchMasterListCore()->removeAllRecentSearches();
        mController->getMediaAssetsOutlineView().setMediaAssets(CMediaAssetArray());
    }

    CMediaAssetArray engine(const char* query) const
    {
        CMediaAssetArray results;
        CMediaAssetSearchEngine().searchMediaAssets(CString(query), mSearchable, mItems, results);
        return results;
    }

    TPtrArray<CMetadataItem*> mItems;
    CMediaAssetArray mSearchable;
    std::shared_ptr<SearchWindowController> mController;
    QImage mScreen;
};

// Kept to the end of the process, as the application object it was made in is.
SSearchWindowBench& sBench()
{
    static SSearchWindowBench* sBench = new SSearchWindowBench((UInt32) CBenchmarkSupport::size(1000000, 1000));
    return *sBench;
}

// Nearest rank: the least run time that at least 95 of every 100 runs do not exceed.
double sP95(const std::vector<double>& times)
{
    std::vector<double> sorted(times);
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[(size_t) std::ceil(0.95 * (double) sorted.size()) - 1];
}

void sSetCounters(benchmark::State& state, UInt32 matches)
{
    state.counters["matches"] = matches;
    state.counters["processors"] = CSystemInfo::getCPUCount();
    state.counters["assets"] = sBench().mSearchable.getCount();
}

void sSearchWindowNewSearch(benchmark::State& state)
{
    static std::vector<bool> sWarmedUp(std::size(kQueries));
    SSearchWindowBench& bench = sBench();
    const char* query = kQueries[state.range(0)];
    if (!sWarmedUp[(size_t) state.range(0)]) {
        bench.search(query);
        bench.forgetRecentSearches();
        sWarmedUp[(size_t) state.range(0)] = true;
    }
    UInt32 matches = 0;
    for (auto _ : state) {
        matches = bench.search(query);
        state.PauseTiming();
        bench.forgetRecentSearches();
        state.ResumeTiming();
    }
    sSetCounters(state, matches);
}

void sSearchWindowEngine(benchmark::State& state)
{
    SSearchWindowBench& bench = sBench();
    const char* query = kQueries[state.range(0)];
    bench.engine(query);
    UInt32 matches = 0;
    for (auto _ : state)
        matches = bench.engine(query).getCount();
    sSetCounters(state, matches);
}

void sSearchWindowListSetAndSort(benchmark::State& state)
{
    SSearchWindowBench& bench = sBench();
    CMediaAssetArray matches = bench.engine(kQueries[state.range(0)]);
    QFMediaAssetsOutlineView& list = bench.mController->getMediaAssetsOutlineView();
    for (auto _ : state) {
        state.PauseTiming();
        list.setMediaAssets(CMediaAssetArray());
        state.ResumeTiming();
        list.setMediaAssets(matches);
        bench.drawScreen();
    }
    // The window's searches, run among these in any order, start from an empty list.
    list.setMediaAssets(CMediaAssetArray());
    sSetCounters(state, matches.getCount());
}

} // namespace

BENCHMARK(sSearchWindowNewSearch)->DenseRange(0, (int) std::size(kQueries) - 1)->Iterations(1)
        ->ComputeStatistics("p95", sP95)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sSearchWindowEngine)->DenseRange(0, (int) std::size(kQueries) - 1)->Iterations(1)
        ->ComputeStatistics("p95", sP95)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sSearchWindowListSetAndSort)->Arg(kListedQueries[0])->Arg(kListedQueries[1])->Iterations(1)
        ->ComputeStatistics("p95", sP95)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
