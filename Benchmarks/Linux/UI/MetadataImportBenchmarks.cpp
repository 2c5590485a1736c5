// The metadata import windows: a chosen table of 200 columns, its saved choices spread over every tag family, to
// the painted identification window, and the first column menu opened; and 100,000 rows matched to 100,000 assets
// by file name from the confirmation's answer on, through the progress window (offscreen, Qt's events handled after
// each pass; the steps before, the stored column choices among them, are made untimed), against the bare job over
// the same table, on the same plain main loop.

#include "BenchmarkSupport.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaStartUp.h"
#include "CMetadataImporter.h"
#include "CMetadataItem.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "AlertService.h"
#include "MediaFileBenchmarkSupport.h"
#include "Metadata Import/MetadataImporterController.h"
#include "Metadata Import/MetadataImporterControllerDelegate.h"
#include "Metadata Import/MetadataImporterIdentifyFieldsWindow.h"
#include "Metadata Import/MetadataImporterSetupWindows.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kColumnCount = 200;

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// The colour registry the windows need, once.
void sStartWindows()
{
    SUIBenchmarkApplication::start();
    // The initialiser of a static runs once per process, so later benchmarks reuse the registry.
    // It is not deleted here, since QFWindow has been given the pointer.
    static CColorRegistry* sColors = [] {
        CMediaFileBenchmarkSupport::startUp("MetadataImportBenchmarks.log");
        CMediaStartUp::run();
        auto* colors = new CColorRegistry();
        colors->addFactoryColorSet('Pre1');
        QFWindow::setColorRegistry(colors);
        return colors;
    }();
    benchmark::DoNotOptimize(sColors);
}

CMetadataRegistry* sRegistry()
{
    return CQFMetadataRegistry::sGetShared();
}

// The editable items of every tag family, as the column menus list them.
std::vector<UInt32> sTagItems()
{
    std::vector<UInt32> items;
    for (const CMetadataItem* item : sRegistry()->getItems(IdentifyFieldsColumnRecord::kFamilyMask,
                                                           CMetadataRegistry::kQueryFlagEditable, 0))
        items.push_back(item->getItemID());
    return items;
}

// Five lines of 200 fields, and saved choices for every column: the library, the file name, then tag items.
struct SWideTable {
    SWideTable()
    {
        mPath = CMediaFileBenchmarkSupport::temporaryPath("metadata-import-200-columns.txt");
        // The stream closes when this constructor returns. SIdentification builds its table member
        // before its own body runs, so the importer is given a file that is completely written.
        std::ofstream table(mPath, std::ios::binary);
        for (int line = 0; line < 5; line++) {
            // The tab goes before every field but the first, so a line has 199 tabs and no empty
            // field at its end: "Field 0.0", tab, "Field 0.1" and so on.
            for (int column = 0; column < kColumnCount; column++)
                table << (column ? "\t" : "") << "Field " << line << "." << column;
            table << "\n";
        }
        std::vector<UInt32> items = sTagItems();
        // The position in the list is the column number, so these two must be added first.
        mSelections.add(CMetadataImporter::kLibraryColumn);
        mSelections.add(CMetadataImporter::kFilenameColumn);
        // Items repeat when there are fewer than columns: with 150 items, column 149 takes the
        // last, column 150 the first again and column 199 item 49. Without any item the column is
        // ignored, which also keeps the remainder from dividing by zero.
        for (int column = 2; column < kColumnCount; column++)
            mSelections.add(items.empty() ? CMetadataImporter::kIgnoredColumn : items[(size_t) column % items.size()]);
    }

    std::string mPath;
    TNumericArray<UInt32> mSelections;
};

struct SIdentification {
    SIdentification() : mImporter(sRegistry(), nullptr, nullptr)
    {
        // Stored before either benchmark hands the importer to the window, so that the saved
        // choices are in place by then.
        CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, mTable.mSelections);
        mImporter.setSourceFile(sFileAt(mTable.mPath), 2);
        mWindow.resize(900, 600);
        mWindow.show();
        // Handles the events of the first show here, outside the timed loops.
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the window goes before the importer it points to.
    SWideTable mTable;
    CMetadataImporter mImporter;
    MetadataImporterIdentifyFieldsWindow mWindow;
};

void sIdentifyFields200Columns(benchmark::State& state)
{
    sStartWindows();
    SIdentification identification;
    for (auto _ : state) {
        identification.mWindow.setMetadataImporter(&identification.mImporter);
        // repaint() draws at once instead of queueing an update; the events handled after it take
        // in whatever the new importer left posted.
        identification.mWindow.repaint();
        QApplication::processEvents();
    }
    state.counters["records"] = (double) identification.mWindow.columnRecords().size();
}
BENCHMARK(sIdentifyFields200Columns)->Unit(benchmark::kMillisecond);

void sFirstColumnMenu(benchmark::State& state)
{
    sStartWindows();
    SIdentification identification;
    identification.mWindow.setMetadataImporter(&identification.mImporter);
    int actions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh records give each pass a menu that has not been opened yet, so every pass times a
        // first opening. The menu must be fetched again after this.
        identification.mWindow.makeColumnRecords();
        // Columns 0 and 1 are the library and the file name; column 2 is the first to hold a tag
        // item.
        QMenu& menu = identification.mWindow.columnRecords()[2]->popUpButton()->getPopUpMenu();
        state.ResumeTiming();
        // popup() returns at once, where exec() would wait for a choice; the events after it are
        // handled before the menu is hidden.
        menu.popup(identification.mWindow.mapToGlobal(QPoint(20, 20)));
        QApplication::processEvents();
        menu.hide();
        // Counts the top level alone; entries inside submenus are not included.
        actions = (int) menu.actions().size();
    }
    state.counters["top_level_items"] = actions;
}
BENCHMARK(sFirstColumnMenu)->Unit(benchmark::kMillisecond);

// 100,000 assets known by file name, and a table naming each with a value for one tag item.
struct SLargeImport {
    explicit SLargeImport(int rows) : mLibrary(nullptr, CDictionaryX(), 2)
    {
        std::string folder = CMediaFileBenchmarkSupport::temporaryPath("metadata-import-library");
        mLibrary.setName(CString("SFX"));
        mLibrary.setLocation(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
        for (int row = 0; row < rows; row++) {
            auto* mediaAsset = new CMediaAsset(&mLibrary);
            auto* info = new CFileMediaInfo(nullptr);
            // Must be spelt as in the table below, since rows find their assets by this name:
            // asset 7 is "take 7.wav", and its row reads "SFX", "take 7.wav", "Value 7".
            info->setFilename(CString(("take " + std::to_string(row) + ".wav").c_str()));
            mediaAsset->addFileMediaInfo(info);
        }
        std::vector<UInt32> items = sTagItems();
        // Without any tag item the third column is ignored, and the table keeps its three columns.
        mItem = items.empty() ? CMetadataImporter::kIgnoredColumn : items.front();
        mPath = CMediaFileBenchmarkSupport::temporaryPath("metadata-import-rows.txt");
        std::ofstream table(mPath, std::ios::binary);
        for (int row = 0; row < rows; row++)
            table << "SFX\ttake " << row << ".wav\tValue " << row << "\n";
        // The same order as the fields of each row written above.
        mSelections.add(CMetadataImporter::kLibraryColumn);
        mSelections.add(CMetadataImporter::kFilenameColumn);
        mSelections.add(mItem);
    }

    CMediaAssetLibrary mLibrary;
    UInt32 mItem;
    std::string mPath;
    TNumericArray<UInt32> mSelections;
};

SLargeImport& sLargeImport()
{
    int rows = (int) CBenchmarkSupport::size(100000, 1000);
    return CBenchmarkSupport::lastMade<SLargeImport>(rows, [rows] { return std::make_unique<SLargeImport>(rows); });
}

// A user who answers at once: the table for the file panel, the first button of every alert. The clock runs
// from the first alert's answer on when asked to.
struct SAnsweringUser : FilePanels, AlertService {
    SAnsweringUser()
    {
        // One object serves as both services, and the destructor takes both registrations back, so
        // that neither points to a destroyed user.
        FilePanels::setCurrent(this);
        AlertService::setCurrent(this);
    }
    ~SAnsweringUser() override
    {
        FilePanels::setCurrent(nullptr);
        AlertService::setCurrent(nullptr);
    }
    // Both bases have a type called Completion, so each use must name its base. This panel answers
    // as cancelled, with no path.
    void beginSavePanel(const SFilePanelRequest&, QWidget*, FilePanels::Completion completion) override
    {
        completion(false, {});
    }
    void beginOpenPanel(const SFilePanelRequest&, QWidget*, FilePanels::Completion completion) override
    {
        // The completion runs inside the call, so the path has been delivered when the panel call
        // returns.
        completion(true, {mPath});
    }
    SAlertAnswer runAppModal(const SAlertRequest&) override
    {
        // The exchange clears the pointer before the clock resumes, so only the first alert after
        // arming starts it; a second ResumeTiming() on a running clock would be an error. Sheets
        // leave the clock alone.
        if (mTimedState != nullptr)
            std::exchange(mTimedState, nullptr)->ResumeTiming();
        return {0, false};
    }
    void beginSheet(const SAlertRequest&, QWidget*, AlertService::Completion completion) override
    {
        completion({0, false});
    }

    std::string mPath;
    benchmark::State* mTimedState = nullptr;
};

// Hears the end in either of two ways: as an event from the bare job, or as the delegate call of
// the controller, which also brings the modified assets. The flag is never reset, so each import
// needs a listener of its own.
struct SEndListener : CEventHandler, MetadataImporterControllerDelegate {
    SError handleEvent(const CEvent& event) override
    {
        // Keeps a flag that is already set, so a later event of another kind cannot clear it.
        mHasEnded = mHasEnded || (event.getKind() == CMetadataImporter::kImportEndedKind);
        return kNoError;
    }
    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController&,
                                                                   const CMediaAssetArray& modified) override
    {
        mModified = modified.getCount();
        mHasEnded = true;
    }

    bool mHasEnded = false;
    UInt32 mModified = 0;
};

// Passes of the loop until the end, each followed by Qt's events when asked; the longest pass.
double sRunUntilEnded(Host::CRunLoop& loop, const SEndListener& listener, bool withWindows)
{
    double longest = 0.0;
    // Only the listener's flag ends this loop, so the import must have been started before the
    // call.
    while (!listener.mHasEnded) {
        auto start = std::chrono::steady_clock::now();
        loop.runOnePass();
        // Falls inside the measured span: with windows, the longest pass includes the painting and
        // other events that follow it.
        if (withWindows)
            QApplication::processEvents();
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return longest;
}

void sImport(benchmark::State& state, bool withWindows)
{
    sStartWindows();
    SLargeImport& import = sLargeImport();
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    // Set before the controller or the job is made, so that both find this loop as the main one.
    Host::CRunLoop::setMainStandIn(&loop);
    CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, import.mSelections);
    // Declared outside the block below, so the panels and alerts stay answered until the
    // controller is gone.
    SAnsweringUser user;
    user.mPath = import.mPath;
    double longest = 0.0;
    UInt32 modified = 0;
    {
        MetadataImporterController controller;
        for (auto _ : state) {
            SEndListener listener;
            if (withWindows) {
                // The steps before the confirmation are the user's, not the import's.
                state.PauseTiming();
                controller.setDelegate(&listener);
                controller.beginForDatabaseWithQFMetadataRegistry(sRegistry());
                MetadataImporterSetupForDatabaseWindow& setup = controller.setupForDatabaseWindow();
                setup.qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(*setup.selectLibraryOutlineView(),
                                                                               &import.mLibrary);
                // The open panel is answered with the path of the large table, set on the user
                // above.
                setup.selectFile();
                QApplication::processEvents();
                // Armed only now, so an alert during the setup steps could not start the clock
                // early.
                user.mTimedState = &state;
                controller.identifyFieldsWindow().import();
                longest = std::max(longest, sRunUntilEnded(loop, listener, true));
                modified = listener.mModified;
            } else {
                state.PauseTiming();
                // Declared before the job, which holds its address, and so destroyed after it.
                CMediaAssetArray matched;
                CMetadataImporter job(sRegistry(), &listener, &matched);
                job.setMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>(&import.mLibrary));
                job.setSourceFile(sFileAt(import.mPath), 2);
                // The bare job has no window to take over the stored choices, so each column is
                // set by hand: 0 the library, 1 the file name, 2 the tag item.
                for (UInt32 column = 0; column < import.mSelections.getCount(); column++)
                    job.setColumnMetadataID(column, import.mSelections[column]);
                state.ResumeTiming();
                job.start();
                longest = std::max(longest, sRunUntilEnded(loop, listener, false));
                modified = matched.getCount();
            }
        }
    }
    // Gives work still queued after the controller's end one more pass while the loop stands in.
    // The registration is then withdrawn, since the loop is local to this function.
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    // Measured in seconds, reported in milliseconds: 0.25 becomes 250.
    state.counters["longest_pass_ms"] = longest * 1000.0;
    state.counters["assets_updated"] = modified;
}

void sImportThroughProgressWindow(benchmark::State& state)
{
    sImport(state, true);
}

void sImportBareJob(benchmark::State& state)
{
    sImport(state, false);
}

} // namespace

// With a single iteration, both counters describe one import. Wall-clock time is what gets
// reported, not the CPU time of the thread.
BENCHMARK(sImportThroughProgressWindow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sImportBareJob)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
