/*
 * Checks the region spotter menu and its S key: which commands are enabled, what each asks of the
 * delegate, and how the preference items store and show their values. Workstations are simulated
 * by desktop entries on disk, assets by short tones made with sox, and a recording delegate takes
 * the requests, so no spotting starts. A test sets assets, file or selection on the controller,
 * validates or triggers an action by its object name, then reads the recorded calls, the check
 * marks or the stored preferences. Preferences outlive the controller, so the fixture removes them
 * after each test.
 */
#include "CMediaAsset.h"
#include "CPreferences.h"
#include "CRegionSpotter.h"
#include "KeyMap.h"
#include "ProgramRunner.h"
#include "RegionSpotterUIController.h"
#include "RegionSpotterUIControllerDelegate.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "../../../../Media Files/SEditMediaFileFixtures.h"
#include "../../../../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the delegate was asked: the message (0 list, 1 file, 2 selection), the application and the tracks.
using SCall = std::tuple<int, int, int>;

// Each request becomes one entry in the order it arrives, with the first number telling which of
// the three methods was called. A duplicate or misrouted request therefore shows up when the whole
// list is compared.
struct SRecordingDelegate : RegionSpotterUIControllerDelegate {
    void regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController&, int app,
                                                                 int track) override
    {
        mCalls.emplace_back(0, app, track);
    }
    void regionSpotterUIControllerStartEditMediaFileRegionSpotter(RegionSpotterUIController&, int app,
                                                                int track) override
    {
        mCalls.emplace_back(1, app, track);
    }
    void regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(RegionSpotterUIController&, int app,
                                                                         int track) override
    {
        mCalls.emplace_back(2, app, track);
    }

    std::vector<SCall> mCalls;
};

// The workstations installed, by their desktop entries, while it lasts.
struct SInstalledWorkstations {
    // `XDG_DATA_HOME` must be set before this runs, as its value goes straight into the path. With
    // both flags false only the folder is made, which is the case of no workstation.
    SInstalledWorkstations(bool logic, bool proTools)
    {
        fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
        fs::create_directories(folder);
        if (logic)
            add(folder / "com.apple.logic10.desktop");
        if (proTools)
            add(folder / "com.avid.ProTools.desktop");
    }
    ~SInstalledWorkstations()
    {
        // Only the entries written here are removed and the folder stays. Without this, the next
        // availability in a loop would still find the workstations of the one before.
        for (const fs::path& entry : mEntries)
            fs::remove(entry);
    }
    void add(const fs::path& entry)
    {
        // The stream is a temporary and closes at the end of the statement, so the entry is
        // complete on disk before a lookup can read it.
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Workstation\nExec=true\n";
        mEntries.push_back(entry);
    }

    std::vector<fs::path> mEntries;
};

struct SAvailability {
    const char* mName;
    bool mLogic, mProTools;
};

const SAvailability kAvailabilities[] = {{"none", false, false}, {"Logic", true, false},
                                         {"Pro Tools", false, true}, {"both", true, true}};

// The three command arrays share one order, which the tests index by: 0 is the Logic marquee, 1
// the Pro Tools single track, 2 the Pro Tools mono tracks. Reordering one array alone would pair
// commands with the wrong expectations.
const char* const kListCommands[] = {"spotToLogicMarqueeMediaAssetList", "spotToProToolsSingleTrackMediaAssetList",
                                     "spotToProToolsMultipleMonoTracksMediaAssetList"};
const char* const kFileCommands[] = {"spotToLogicMarqueeEditMediaFile", "spotToProToolsSingleTrackEditMediaFile",
                                     "spotToProToolsMultipleMonoTracksEditMediaFile"};
const char* const kSelectionCommands[] = {"spotToLogicMarqueeEditMediaFileSelection",
                                          "spotToProToolsSingleTrackEditMediaFileSelection",
                                          "spotToProToolsMultipleMonoTracksEditMediaFileSelection"};

class RegionSpotterUIControllerTests : public testing::Test {
protected:
    // Without sox the test is skipped before an asset is made, so the asset pointers stay null and
    // the test body does not run.
    void SetUp() override
    {
        if (!sHasProgram("sox"))
            GTEST_SKIP() << "sox is not installed";
        mMonoA = addTone("a.wav", "1");
        mMonoB = addTone("b.wav", "1");
        mStereo = addTone("c.wav", "2");
        // The file has to exist while the asset is added and is deleted afterwards. The second
        // availability update is what lets the asset notice that its file has gone.
        mMissing = addTone("d.wav", "1");
        fs::remove(mLibrary.getPath("d.wav"));
        mMissing->updateAvailability();
        mController.setDelegate(&mDelegate);
    }
    void TearDown() override
    {
        // A value left in the preferences would reach the next test, and the one that expects the
        // defaults to be marked at first would then depend on the order of the tests.
        CPreferences::remove(CRegionSpotter::kLogicBitsPref);
        CPreferences::remove(CRegionSpotter::kProToolsBitsPref);
        CPreferences::remove(CRegionSpotter::kProToolsSampleRatePref);
        CPreferences::remove(CRegionSpotter::kProToolsWillCopyFilesPref);
        CPreferences::remove(CRegionSpotter::getProToolsFileStorageFolderPathPref());
    }
    CMediaAsset* addTone(const std::string& name, const char* channels)
    {
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "8000", "-b", "16", "-c", channels, mLibrary.getPath(name), "synth",
                               "0.1", "sine", "440"}),
                  0);
        CMediaAsset* asset = mLibrary.addAsset({name});
        EXPECT_NE(asset, nullptr);
        if (asset != nullptr)
            asset->updateAvailability();
        return asset;
    }
    QAction& action(const char* name)
    {
        // `findChild` finds only actions that are owned by the menu or its descendants. An action
        // can also be listed in a menu while something else owns it, so the menu's own list is
        // searched next.
        QAction* found = mController.getMenu().findChild<QAction*>(QLatin1String(name));
        if (found == nullptr)
            for (QAction* item : mController.getMenu().actions())
                if (item->objectName() == QLatin1String(name))
                    found = item;
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Validation is expected to bring the item's check mark up to date as well as to answer, which
    // is why the preference test calls this before it reads `isChecked`.
    bool isEnabled(const char* name) { return mController.validateMenuItem(action(name)); }

    SPipelineLibrary mLibrary;
    CMediaAsset* mMonoA = nullptr;
    CMediaAsset* mMonoB = nullptr;
    CMediaAsset* mStereo = nullptr;
    CMediaAsset* mMissing = nullptr;
    // Declared before the controller, which is given its address: the window is constructed first
    // and destroyed last.
    QWidget mWindow;
    RegionSpotterUIController mController{&mWindow};
    SRecordingDelegate mDelegate;
};

} // namespace

TEST_F(RegionSpotterUIControllerTests, ListCommandsFollowTheWorkstationsAndTheSelectedAssets)
{
    struct SSelection {
        const char* mName;
        std::vector<CMediaAsset*> mAssets;
        // Logic marquee, Pro Tools single track, Pro Tools mono tracks, with the workstation there.
        bool mLogic, mSingle, mMono;
    };
    // Logic takes exactly one asset, so two present ones turn its command off. Mono tracks need
    // more than one channel in total: one stereo asset or two mono assets will do, one mono asset
    // will not. A single missing file turns off all three, even beside a present one.
    const std::vector<SSelection> selections = {
        {"none", {}, false, false, false},
        {"one stereo", {mStereo}, true, true, true},
        {"two present", {mMonoA, mStereo}, false, true, true},
        {"one missing", {mMonoA, mMissing}, false, false, false},
        {"two mono", {mMonoA, mMonoB}, false, true, true},
        {"one mono", {mMonoA}, true, true, false},
    };
    for (const SAvailability& availability : kAvailabilities) {
        // The controller already exists when the entries are written, and they change with each
        // round, so it has to look for the workstations anew and not keep an early answer.
        SInstalledWorkstations installed(availability.mLogic, availability.mProTools);
        for (const SSelection& selection : selections) {
            SCOPED_TRACE(std::string(availability.mName) + ", " + selection.mName);
            CMediaAssetArray assets;
            for (CMediaAsset* asset : selection.mAssets)
                assets.add(asset);
            mController.setMediaAssets(assets);
            // Both conditions must hold. With only Logic installed and one mono asset the three
            // results are true, false, false; with only Pro Tools they are false, true, false.
            EXPECT_EQ(isEnabled(kListCommands[0]), availability.mLogic && selection.mLogic);
            EXPECT_EQ(isEnabled(kListCommands[1]), availability.mProTools && selection.mSingle);
            EXPECT_EQ(isEnabled(kListCommands[2]), availability.mProTools && selection.mMono);
        }
    }
}

TEST_F(RegionSpotterUIControllerTests, FileAndSelectionCommandsFollowTheirLengthAndChannels)
{
    struct SEdit {
        const char* mName;
        UInt16 mFileChannels;
        UInt64 mFileFrames;
        float mSelectionSeconds;
        UInt16 mSelectionChannels;
    };
    // Lengths and channels of file and selection are given separately, because the file commands
    // must follow the first pair and the selection commands the second. In the last case the
    // stereo file enables its own commands while the zero selection keeps the others off.
    const SEdit edits[] = {{"empty file, no selection", 1, 0, 0.0f, 1}, {"mono file, mono selection", 1, 4410, 0.05f, 1},
                           {"stereo file, stereo selection", 2, 4410, 0.05f, 2},
                           {"stereo file, no selection", 2, 4410, 0.0f, 2}};
    for (const SAvailability& availability : kAvailabilities) {
        SInstalledWorkstations installed(availability.mLogic, availability.mProTools);
        for (const SEdit& edit : edits) {
            SCOPED_TRACE(std::string(availability.mName) + ", " + edit.mName);
            auto file = sMakeEditMediaFile(edit.mFileChannels);
            if (edit.mFileFrames > 0) {
                // The buffer holds one value per frame and channel, so the stereo file of 4410
                // frames takes 8820 values. An empty file skips the insertion and keeps its length
                // of zero.
                ASSERT_EQ(sInsertFrames(*file, std::vector<Float32>(edit.mFileFrames * edit.mFileChannels, 0.1f), 0),
                          kNoError);
            }
            mController.setEditMediaFile(file.get());
            mController.setEditMediaFileSelectionDuration(CTimeInfo(edit.mSelectionSeconds), edit.mSelectionChannels);
            bool fileLong = edit.mFileFrames > 0;
            bool selectionLong = edit.mSelectionSeconds > 0.0f;
            EXPECT_EQ(isEnabled(kFileCommands[0]), availability.mLogic && fileLong);
            EXPECT_EQ(isEnabled(kFileCommands[1]), availability.mProTools && fileLong);
            EXPECT_EQ(isEnabled(kFileCommands[2]), availability.mProTools && fileLong && (edit.mFileChannels > 1));
            EXPECT_EQ(isEnabled(kSelectionCommands[0]), availability.mLogic && selectionLong);
            EXPECT_EQ(isEnabled(kSelectionCommands[1]), availability.mProTools && selectionLong);
            EXPECT_EQ(isEnabled(kSelectionCommands[2]),
                      availability.mProTools && selectionLong && (edit.mSelectionChannels > 1));
            // The controller was given a bare pointer and the file is destroyed at the end of this
            // round, so the pointer is withdrawn first.
            mController.setEditMediaFile(nullptr);
        }
    }
    mController.setEditMediaFile(nullptr);
    EXPECT_FALSE(isEnabled(kFileCommands[1]));
}

TEST_F(RegionSpotterUIControllerTests, EachCommandAsksTheDelegateWithItsApplicationAndTracks)
{
    // Each call reads as source, application, tracks. Logic is application 1 and is always paired
    // with tracks 3 here; Pro Tools is 2, with tracks 0 for a single track and 1 for mono tracks.
    // `{2, 2, 1}` is thus the edit selection sent to Pro Tools as mono tracks.
    const std::pair<const char*, SCall> commands[] = {
        {kListCommands[0], {0, 1, 3}},      {kFileCommands[0], {1, 1, 3}}, {kSelectionCommands[0], {2, 1, 3}},
        {kListCommands[1], {0, 2, 0}},      {kFileCommands[1], {1, 2, 0}}, {kSelectionCommands[1], {2, 2, 0}},
        {kListCommands[2], {0, 2, 1}},      {kFileCommands[2], {1, 2, 1}}, {kSelectionCommands[2], {2, 2, 1}},
    };
    for (const auto& [name, call] : commands) {
        mDelegate.mCalls.clear();
        action(name).trigger();
        // The comparison is with a list of exactly one call, so a command that asked twice would
        // fail too.
        EXPECT_EQ(mDelegate.mCalls, std::vector<SCall>{call}) << name;
    }
}

TEST_F(RegionSpotterUIControllerTests, TheSKeySpotsTheListToTheFirstWorkstationThere)
{
    struct SKeyCase {
        const char* mName;
        bool mLogic, mProTools;
        const char* mCharacters;
        UInt32 mModifiers;
        std::vector<SCall> mCalls;
    };
    // Logic wins when both are installed, and Option changes nothing for it. With Pro Tools alone,
    // Option turns tracks 0 into 1. The capital S with Shift must work like the small one.
    const SKeyCase cases[] = {
        {"Logic", true, false, "s", 0, {{0, 1, 3}}},
        {"Logic with Option", true, true, "s", KeyMap::kOptionKeyMask, {{0, 1, 3}}},
        {"Pro Tools", false, true, "S", KeyMap::kShiftKeyMask, {{0, 2, 0}}},
        {"Pro Tools with Option", false, true, "s", KeyMap::kOptionKeyMask, {{0, 2, 1}}},
        {"neither", false, false, "s", 0, {}},
    };
    for (const SKeyCase& test : cases) {
        SCOPED_TRACE(test.mName);
        SInstalledWorkstations installed(test.mLogic, test.mProTools);
        mDelegate.mCalls.clear();
        // The key counts as handled even when no workstation is there and the delegate is not
        // asked. No assets are set in this test, so the request must not depend on them.
        EXPECT_TRUE(mController.didHandleKeyDown({1, test.mCharacters, test.mModifiers, false}));
        EXPECT_EQ(mDelegate.mCalls, test.mCalls);
    }
    // Another key must be refused, so that it remains free for other handlers.
    EXPECT_FALSE(mController.didHandleKeyDown({0, "a", 0, false}));
}

TEST_F(RegionSpotterUIControllerTests, PreferenceItemsStoreTheirValueAndMarkTheStoredOne)
{
    struct SPreferenceCase {
        const char* mAction;
        std::vector<const char*> mSiblings;
    };
    const SPreferenceCase cases[] = {
        {"spotToLogicSessionBits24", {"spotToLogicSessionBits16", "spotToLogicSessionBits32"}},
        {"spotToProToolsSessionBits24", {"spotToProToolsSessionBits16"}},
        {"spotToProToolsSessionSampleRate96000",
         {"spotToProToolsSessionSampleRate44100", "spotToProToolsSessionSampleRate192000"}},
        {"spotToProToolsWillCopyFiles", {"spotToProToolsWillNotCopyFiles"}},
    };
    // The defaults are marked at first.
    isEnabled("spotToLogicSessionBits16");
    EXPECT_TRUE(action("spotToLogicSessionBits16").isChecked());
    isEnabled("spotToProToolsSessionSampleRate44100");
    EXPECT_TRUE(action("spotToProToolsSessionSampleRate44100").isChecked());
    for (const SPreferenceCase& test : cases) {
        SCOPED_TRACE(test.mAction);
        // Triggering stores the value; the marks are then read after a validation of each item.
        // Checking the siblings as well shows that the mark has moved and not merely been added.
        action(test.mAction).trigger();
        EXPECT_TRUE(isEnabled(test.mAction));
        EXPECT_TRUE(action(test.mAction).isChecked());
        for (const char* sibling : test.mSiblings) {
            EXPECT_TRUE(isEnabled(sibling));
            EXPECT_FALSE(action(sibling).isChecked()) << sibling;
        }
    }
    // Reads the stored values directly, so a menu that only moved its marks would not pass: the 24
    // bit item must leave 24 and the 96000 item 96000.
    EXPECT_EQ(CPreferences::getUInt32(CRegionSpotter::kLogicBitsPref, CString::mEmpty), 24u);
    EXPECT_EQ(CPreferences::getFloat32(CRegionSpotter::kProToolsSampleRatePref, CString::mEmpty), 96000.0f);
    // An action whose name the controller does not know is answered with false.
    QAction other(QStringLiteral("Other"));
    other.setObjectName(QStringLiteral("noSuchAction"));
    EXPECT_FALSE(mController.validateMenuItem(other));
}

TEST_F(RegionSpotterUIControllerTests, WillNotCopyMakesTheDefaultFolderAndShowsIt)
{
    // An empty path means that no folder has been chosen yet, which is the condition under which
    // the command has to supply one itself.
    CPreferences::set(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString(""));
    action("spotToProToolsWillNotCopyFiles").trigger();
    // Shown through the menu, as a user opens it.
    mController.getMenu().aboutToShow();
    CString path = CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString::mEmpty);
    std::string folder(path.getCString().getBytes());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(folder).filename(), "Pro Tools Session Files");
    EXPECT_EQ(fs::path(folder).parent_path().filename(), "Quillfen");
    EXPECT_EQ(action("spotToProToolsWillNotCopyFiles").text().toStdString(), "Don't Copy Files: Store in " + folder);
    EXPECT_TRUE(action("spotToProToolsWillNotCopyFiles").isChecked());
    EXPECT_TRUE(action("spotToProToolsWillNotCopyFiles").isEnabled());
}

// The two scripted answers are used in order, first a folder and then a cancel. The path is read
// after both, so it shows at once that the first was stored and that the second left it alone.
TEST_F(RegionSpotterUIControllerTests, ANewStorageFolderIsStoredAndCancelKeepsTheOld)
{
    SScriptedFilePanels panels;
    panels.scriptOK("/tmp/first");
    panels.scriptCancel();
    for (int index = 0; index < 2; index++) {
        action("spotToProToolsChangeFileStorageFolder").trigger();
        // The panel's answer arrives through the event loop after `trigger` has returned. Waiting
        // until nothing is pending keeps the second panel from overlapping the first.
        ASSERT_TRUE(sRunLoopUntil([&] { return panels.mScript.mPending == 0; }));
    }
    EXPECT_EQ(std::string(CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(),
                                                  CString::mEmpty).getCString().getBytes()), "/tmp/first");
    ASSERT_EQ(panels.mRequests.size(), 2u);
    EXPECT_TRUE(panels.mRequests[0].mCanChooseFolders);
    EXPECT_TRUE(panels.mRequests[0].mAllowsMultipleSelection);
    EXPECT_EQ(panels.mRequests[0].mPrompt, "Choose");
}
