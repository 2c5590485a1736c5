// Importing into a convert window: a tree of small WAVE files (made by the script, SONARIUM_CONVERT_BENCH_FOLDER)
// imported into a bare convert session to 'Imp6', and the same tree dropped on a shown convert window sorted by
// name, offscreen, Qt's events handled after every pass of the main loop. The window's run counts the model resets
// of its list (there should be none), the flushes (the passes that inserted rows), rows per flush and paints of the
// list, and the longest pass.

#include "Audio Convert/AudioConvertWindowController.h"
#include "BenchmarkSupport.h"
#include "CAudioConvertSession.h"
#include "CColorRegistry.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "CMediaAssetImporter.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QPointingDevice>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

const char* sStart(benchmark::State& state)
{
    const char* folder = std::getenv("SONARIUM_CONVERT_BENCH_FOLDER");
    if (folder == nullptr) {
        state.SkipWithError("the folder is made by the benchmark script");
        return nullptr;
    }
    SUIBenchmarkApplication::start();
    static CColorRegistry* sColors = [] {
        CMediaFileBenchmarkSupport::startUp("AudioConvertWindowBenchmarks.log");
        CMediaStartUp::run();
        sSetupMetadata();
        CAudioConvertSession::setSessionFileExtension(CString("sncf"));
        auto* colors = new CColorRegistry();
        colors->addFactoryColorSet('Pre1');
        QFWindow::setColorRegistry(colors);
        return colors;
    }();
    benchmark::DoNotOptimize(sColors);
    // The import's own work is measured, not the background analysis after it.
    CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 0U);
    return folder;
}

TPtrArray<CFolderX*> sFolders(const char* path)
{
    TPtrArray<CFolderX*> folders(true);
    folders.add(new CFolderX(CURLCFImplementation(CString(path), true, 0)));
    return folders;
}

// Counts the paints of a widget.
struct SPaintCounter : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            mPaints++;
        return QObject::eventFilter(watched, event);
    }

    int mPaints = 0;
};

// Passes until the session's import is over, Qt's events after each when asked; the longest pass in seconds. The
// pass count goes up before each pass.
double sRunImport(Host::CRunLoop& loop, CAudioConvertSession& session, bool withWindow, int* passes = nullptr)
{
    double longest = 0.0;
    do {
        auto start = std::chrono::steady_clock::now();
        if (passes != nullptr)
            (*passes)++;
        loop.runOnePass();
        if (withWindow)
            QApplication::processEvents();
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } while (session.isImporting());
    // The last flush of the window comes on the pass after the end.
    loop.runOnePass();
    return longest;
}

void sImportBareSession(benchmark::State& state)
{
    const char* folder = sStart(state);
    if (folder == nullptr)
        return;
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    double longest = 0.0;
    UInt32 assets = 0;
    for (auto _ : state) {
        CAudioConvertSession session;
        session.addFolders(sFolders(folder));
        session.startImport();
        longest = std::max(longest, sRunImport(loop, session, false));
        assets = session.getMediaAssets().getCount();
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    state.counters["assets"] = assets;
    state.counters["longest_pass_ms"] = longest * 1000.0;
}

void sImportDroppedOnWindow(benchmark::State& state)
{
    const char* folder = sStart(state);
    if (folder == nullptr)
        return;
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    CPreferences::set(AudioConvertWindowController::kSortTypePref, 'FlNm');
    double longest = 0.0;
    int resets = 0;
    int layoutChanges = 0;
    int flushes = 0;
    int insertions = 0;
    int listPaints = 0;
    UInt32 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = AudioConvertWindowController::audioConvertWindowController(
                AudioConvertWindowController::kNibName, std::make_unique<CAudioConvertSession>(), nullptr);
        controller->showWindow();
        QApplication::processEvents();
        QAbstractItemModel* model = controller->getMediaAssetsOutlineView()->model();
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { resets++; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { layoutChanges++; });
        // A flush inserts its rows as one run or several: the passes with insertions are the flushes.
        int pass = 0;
        int lastInsertionPass = -1;
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
            insertions++;
            if (pass != lastInsertionPass)
                flushes++;
            lastInsertionPass = pass;
        });
        SPaintCounter paints;
        controller->getMediaAssetsOutlineView()->viewport()->installEventFilter(&paints);
        state.ResumeTiming();
        CAudioConvertSession& session = controller->getAudioConvertSession();
        session.addFolders(sFolders(folder));
        session.startImport();
        longest = std::max(longest, sRunImport(loop, session, true, &pass));
        rows = (UInt32) model->rowCount();
        state.PauseTiming();
        listPaints = paints.mPaints;
        controller->getMediaAssetsOutlineView()->viewport()->removeEventFilter(&paints);
        controller->getWindow().hide();
        QApplication::processEvents();
        controller.reset();
        // The window goes once its deletion is delivered: outside an event loop, only on request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    loop.runOnePass();
    // The pointer device the shown window's Enter event made goes now: left to the static application's end, it
    // is destroyed after the platform it belongs to.
    delete QPointingDevice::primaryPointingDevice();
    CPreferences::remove(AudioConvertWindowController::kSortTypePref);
    Host::CRunLoop::setMainStandIn(nullptr);
    state.counters["assets"] = rows;
    state.counters["model_resets"] = resets;
    state.counters["layout_changes"] = layoutChanges;
    state.counters["row_insertions"] = insertions;
    state.counters["flushes"] = flushes;
    state.counters["rows_per_flush"] = (flushes > 0) ? (double) rows / flushes : 0.0;
    state.counters["list_paints"] = listPaints;
    state.counters["longest_pass_ms"] = longest * 1000.0;
}

} // namespace

BENCHMARK(sImportBareSession)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sImportDroppedOnWindow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
