// What the folder import's windows cost the import: a tree of small WAVE files in 100 folders
// (SONARIUM_FOLDER_IMPORT_WINDOWS_BENCH_FOLDER, made by the comparison script with the importer benchmark's
// generator; a small tree made here otherwise) imported through CDatabase::importFoldersAndFiles on the offscreen
// Qt loop, once with the interface's procedures (status window, library notices, saving at the end) and once
// headless. Each is timed to the import's end; the counter "wholeMs" goes on to the end of what follows (the
// windowed import then saves the database, which the headless one leaves to its caller). The counter
// "longestPassMs" is the longest gap between two ticks of a 1 ms timer on the same loop, which is what a user
// would feel; both runs carry the same timer.

#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDatabase.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "Database/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "DatabaseInterface.h"
#include "FolderImportInterface.h"
#include "HeadlessFolderImport.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// A short 16-bit mono WAVE of silence.
std::string sWave()
{
    const uint32_t dataSize = 882;
    auto le32 = [](uint32_t value) {
        return std::string{(char) (value & 0xFF), (char) ((value >> 8) & 0xFF), (char) ((value >> 16) & 0xFF),
                           (char) (value >> 24)};
    };
    auto le16 = [](uint16_t value) { return std::string{(char) (value & 0xFF), (char) (value >> 8)}; };
    return "RIFF" + le32(36 + dataSize) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) +
            le16(2) + le16(16) + "data" + le32(dataSize) + std::string(dataSize, '\0');
}

std::string sTreeFolder()
{
    if (const char* given = std::getenv("SONARIUM_FOLDER_IMPORT_WINDOWS_BENCH_FOLDER"))
        return given;
    static const std::string sMade = [] {
        std::string root = CMediaFileBenchmarkSupport::temporaryPath("folder-import-windows-tree");
        ::mkdir(root.c_str(), 0700);
        std::string wave = sWave();
        for (int folder = 0; folder < 4; folder++) {
            std::string path = root + "/Folder " + std::to_string(folder);
            ::mkdir(path.c_str(), 0700);
            for (int file = 0; file < 5; file++)
                std::ofstream(path + "/Take " + std::to_string(file) + ".wav", std::ios::binary) << wave;
        }
        return root;
    }();
    return sMade;
}

UInt32 sNewLibraryName(CString*, bool)
{
    return SDatabaseInterface::kLibraryNameNew;
}

struct SImportTimes {
    // Seconds: to the import's end, and to the end of what follows it (the windowed import saves the database).
    double mImport = 0.0;
    double mWhole = 0.0;
    double mLongestPass = 0.0;
};

// One import of the tree on the Qt loop until it and what follows it have ended; its times, and the assets it
// made.
SImportTimes sImportTree(Host::CRunLoop& loop, const std::function<bool()>& hasImportEnded,
                         const std::function<bool()>& hasEnded, UInt32& assets)
{
    TPtrArray<CFolderX*> folders(true);
    folders.add(new CFolderX(CURLCFImplementation(CString(sTreeFolder().c_str()), true, 0)));
    TPtrArray<CFileX*> files;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 importEnd = -1;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if ((importEnd < 0) && hasImportEnded())
            importEnd = now;
        // Once: a second quit would end the next run at its first pass.
        if (hasEnded()) {
            ticker.stop();
            loop.quit();
        }
    });
    clock.start();
    ticker.start(1);
    CDatabase::importFoldersAndFiles(folders, files);
    loop.run();
    qint64 whole = clock.nsecsElapsed();
    // What the end posted (the headless import's 'AsUp') reaches the assets before they go.
    loop.runOnePass();
    loop.runOnePass();
    assets = CDatabase::getMediaAssetCount();
    // A reused headless importer still knows the libraries of its last run: a new one takes the next.
    cancelFolderImport();
    CDatabase::removeAllMediaAssetLibraries();
    return {(double) ((importEnd < 0) ? whole : importEnd) / 1e9, (double) whole / 1e9, (double) longest / 1e9};
}

struct SImportScope {
    SImportScope() : mLoop(SUIBenchmarkApplication::qtLoop())
    {
        CMediaFileBenchmarkSupport::useOwnHome("folder-import-windows-home");
        CMediaFileBenchmarkSupport::startUp("Folder Import Windows Benchmark Log.txt");
        mColors.addFactoryColorSet('Pre1');
        QFWindow::setColorRegistry(&mColors);
        Host::CRunLoop::setMainStandIn(&mLoop);
        SDatabaseInterface::sGet().mAskLibraryNameChoice = sNewLibraryName;
        // The analysis an import restarts is not the import's cost.
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    }
    ~SImportScope()
    {
        mLoop.runOnePass();
        SFolderImportInterface::sGet() = SFolderImportInterface();
        SDatabaseInterface::sGet().mAskLibraryNameChoice = nullptr;
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, CDatabase::kAnalyzeInBackgroundPref.mDefaultValue);
        Host::CRunLoop::setMainStandIn(nullptr);
        QFWindow::setColorRegistry(nullptr);
    }

    CColorRegistry mColors;
    Host::CRunLoop& mLoop;
};

// Each iteration's time is the import's, to its end; the counters keep the longest pass and the time to the end
// of what follows the import.
void sRun(benchmark::State& state, const std::function<bool()>& hasImportEnded, const std::function<bool()>& hasEnded)
{
    SImportScope scope;
    SImportTimes longest;
    UInt32 assets = 0;
    for (auto _ : state) {
        SImportTimes times = sImportTree(scope.mLoop, hasImportEnded, hasEnded, assets);
        state.SetIterationTime(times.mImport);
        longest.mWhole = std::max(longest.mWhole, times.mWhole);
        longest.mLongestPass = std::max(longest.mLongestPass, times.mLongestPass);
    }
    state.counters["longestPassMs"] = longest.mLongestPass * 1000.0;
    state.counters["wholeMs"] = longest.mWhole * 1000.0;
    state.counters["assets"] = assets;
}

void sImportTreeWithWindows(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SFolderImportInterface& folderImport = SFolderImportInterface::sGet();
    folderImport.mCancelFolderImport = ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset;
    folderImport.mAddFolderImport = ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary;
    folderImport.mStartFolderImport = ImportUpdateFoldersFilesToDatabaseUI::start;
    // The import's end releases the shared instance; the save of the database follows.
    sRun(state, [] { return ImportUpdateFoldersFilesToDatabaseUI::getShared() == nullptr; },
         [] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; });
}

void sImportTreeHeadless(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    auto hasEnded = [] { return !isHeadlessFolderImportRunning(); };
    sRun(state, hasEnded, hasEnded);
}

} // namespace

BENCHMARK(sImportTreeWithWindows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sImportTreeHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
