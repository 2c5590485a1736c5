// Two requests the application delegate carries out, each beside the bare work it comes down to, offscreen on a
// Qt-bodied main loop:
//   - files dropped on a shown convert window (the WAVE files of the tree SONARIUM_SESSION_COMMANDS_BENCH_FOLDER,
//     made by the script, dropped as files): the delegate's drop handling to the import's start, beside the same
//     paths made into files, added to a bare convert session and its import started. The import is stopped after
//     either, outside the time;
//   - the quit of a run whose database of 100,000 assets (SBenchmarkDatabase) is modified, with no window open and
//     the database's progress panels set up as the launch sets them: from the request to the counted end of the
//     main loop, the loop running meanwhile and its longest pass watched by a 1 ms timer, beside the headless
//     write of the same database (the write thread's body on the calling thread). The quit's run also counts the
//     showings of the write's modal progress panel.

#include "Audio Convert/AudioConvertWindowController.h"
#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CAudioConvertSession.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CFileX.h"
#include "CMediaAssetLibrary.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "Database/CDatabaseUI.h"
#include "Database/DatabaseProgressPanel.h"
#include "Database/DatabaseUIController.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFAppDelegate.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "SBenchmarkDatabase.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A delegate whose end of the run is counted, the time it came noted and the benchmark's loop quit, instead of
// the toolkit's loop.
class SCountingDelegate : public QFAppDelegate {
public:
    int mQuits = 0;
    qint64 mQuitNanoseconds = -1;
    const QElapsedTimer* mClock = nullptr;

protected:
    void quitMainLoop() override
    {
        mQuits++;
        if (mClock != nullptr)
            mQuitNanoseconds = mClock->nsecsElapsed();
        Host::CRunLoop::getMain().quit();
    }
};

// The engine and the interface's registries, once; the main loop replaced by the Qt-bodied one while it lives.
// The panels' colours stay installed and are never destroyed: the database's progress panels, made once for the
// process, draw with them whenever a later write shows them.
struct SScope {
    SScope()
    {
        CMediaFileBenchmarkSupport::useOwnHome("session-commands-home");
        SUIBenchmarkApplication::start();
        static CColorRegistry* sColors = [] {
            CMediaFileBenchmarkSupport::startUp("Session Commands Benchmark Log.txt");
            sSetupMetadata();
            CAudioConvertSession::setSessionFileExtension(CString("sncf"));
            auto* colors = new CColorRegistry();
            colors->addFactoryColorSet('Pre1');
            return colors;
        }();
        QFWindow::setColorRegistry(sColors);
        QFPanel::setColorRegistry(sColors);
        Host::CRunLoop::setMainStandIn(&SUIBenchmarkApplication::qtLoop());
        // Only the requests' own work is measured: no analysis after an import, no question at a window's close.
        CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 0U);
        CPreferences::set(CAudioConvertSession::kDisplaySaveAlertPref, 0U);
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0U);
    }
    ~SScope()
    {
        SUIBenchmarkApplication::qtLoop().runOnePass();
        for (const SUInt32Pref* pref : {&CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref,
                                        &CAudioConvertSession::kDisplaySaveAlertPref, &CDatabase::kAnalyzeInBackgroundPref})
            CPreferences::set(*pref, pref->mDefaultValue);
        Host::CRunLoop::setMainStandIn(nullptr);
        QFWindow::setColorRegistry(nullptr);
    }
};

// The tree's files, folder by folder, as a file manager drops them.
const std::vector<std::string>* sDroppedPaths(benchmark::State& state)
{
    const char* folder = std::getenv("SONARIUM_SESSION_COMMANDS_BENCH_FOLDER");
    if (folder == nullptr) {
        state.SkipWithError("the folder is made by the benchmark script");
        return nullptr;
    }
    static const std::vector<std::string> sPaths = [folder] {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }();
    return &sPaths;
}

// The session's import stopped and its end delivered.
void sStopImport(CAudioConvertSession& session)
{
    session.stopImport();
    do
        QApplication::processEvents();
    while (session.isImporting());
    SUIBenchmarkApplication::qtLoop().runOnePass();
}

void sSetImportCounters(benchmark::State& state, bool wasImporting, size_t files)
{
    state.counters["files"] = (double) files;
    if (!wasImporting)
        state.SkipWithError("the import did not start");
}

void sDropOnBareSession(benchmark::State& state)
{
    const std::vector<std::string>* paths = sDroppedPaths(state);
    if (paths == nullptr)
        return;
    SScope scope;
    bool wasImporting = true;
    for (auto _ : state) {
        CAudioConvertSession session;
        QElapsedTimer clock;
        clock.start();
        TPtrArray<CFileX*> files(true);
        for (const std::string& path : *paths)
            files.add(new CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path));
        session.addFiles(files);
        session.startImport();
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        wasImporting = wasImporting && session.isImporting();
        sStopImport(session);
    }
    sSetImportCounters(state, wasImporting, paths->size());
}

void sDropOnConvertWindow(benchmark::State& state)
{
    const std::vector<std::string>* paths = sDroppedPaths(state);
    if (paths == nullptr)
        return;
    SScope scope;
    std::vector<QUrl> urls;
    for (const std::string& path : *paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    bool wasImporting = true;
    for (auto _ : state) {
        auto delegate = std::make_shared<SCountingDelegate>();
        std::shared_ptr<AudioConvertWindowController> controller =
                delegate->createAudioConvertWindowControllerWithFileOrNil(nullptr);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        delegate->audioConvertWindowControllerReceivedURLs(*controller, urls);
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        CAudioConvertSession& session = controller->getAudioConvertSession();
        wasImporting = wasImporting && session.isImporting() &&
                (delegate->getSessionWindowControllers().size() == 1);
        sStopImport(session);
        controller->getWindow().close();
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    sSetImportCounters(state, wasImporting, paths->size());
}

// The benchmark database, made once for its size.
struct SDatabase {
    explicit SDatabase(UInt32 count) { SBenchmarkDatabase::build(count); }
    ~SDatabase() { SBenchmarkDatabase::empty(); }
};

// The database made once and changed since its last write, as an import leaves it.
void sModifyDatabase(int64_t count)
{
    CBenchmarkSupport::lastMade<SDatabase>(count, [count] { return std::make_unique<SDatabase>((UInt32) count); });
    CDatabase::getMediaAssetLibraryAtIndex(0)->setModified(true);
}

void sSetDatabaseCounters(benchmark::State& state)
{
    state.counters["assets"] = (double) CDatabase::getMediaAssetCount();
    if (CDatabase::isModified())
        state.SkipWithError("the database was not written");
}

void sHeadlessDatabaseWrite(benchmark::State& state)
{
    SScope scope;
    for (auto _ : state) {
        sModifyDatabase(state.range(0));
        CFileX file = CDatabase::findDatabaseFile(true);
        QElapsedTimer clock;
        clock.start();
        CDatabase::writeDatabase(file, true);
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
    }
    sSetDatabaseCounters(state);
}

// Counts the times a widget is shown.
struct SShowCounter : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            mShows++;
        return QObject::eventFilter(watched, event);
    }

    int mShows = 0;
};

void sQuitWithModifiedDatabase(benchmark::State& state)
{
    SScope scope;
    // The launch's: reads and writes of the database run under their modal progress panels.
    CDatabaseUI::setup();
    SShowCounter panelShows;
    DatabaseProgressPanel& panel = DatabaseUIController::sharedDatabaseUIController().getWritingDatabaseProgressPanel();
    panel.installEventFilter(&panelShows);
    qint64 longest = 0;
    int quits = 0;
    for (auto _ : state) {
        sModifyDatabase(state.range(0));
        auto delegate = std::make_shared<SCountingDelegate>();
        delegate->setApplicationStartupIsComplete(true);
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        delegate->mClock = &clock;
        clock.start();
        ticker.start(1);
        delegate->applicationShouldTerminate();
        if (delegate->mQuits == 0)
            SUIBenchmarkApplication::qtLoop().run();
        ticker.stop();
        // The pass that was under way when the end came.
        longest = std::max(longest, delegate->mQuitNanoseconds - last);
        state.SetIterationTime((double) delegate->mQuitNanoseconds / 1e9);
        quits += delegate->mQuits;
    }
    panel.removeEventFilter(&panelShows);
    state.counters["quits"] = quits;
    state.counters["panel_shows"] = panelShows.mShows;
    state.counters["longest_pass_ms"] = (double) longest / 1e6;
    sSetDatabaseCounters(state);
}

} // namespace

BENCHMARK(sDropOnBareSession)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sDropOnConvertWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sHeadlessDatabaseWrite)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond)
        ->UseManualTime()->Iterations(1);
BENCHMARK(sQuitWithModifiedDatabase)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond)
        ->UseManualTime()->Iterations(1);
