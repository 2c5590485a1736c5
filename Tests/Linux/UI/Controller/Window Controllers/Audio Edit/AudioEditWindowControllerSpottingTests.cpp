// The editor's spotting commands: each goes by its name to the window's spotter, which enables and checks the
// items; the spotter's menu sits in the editor's File menu and in its region contextual menu.

#include "SAudioEditItemsFixture.h"

#include "CRegionSpotter.h"
#include "MenuAdditions.h"
#include "RegionSpotterUIController.h"

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace AudioEditWindowFixture;

namespace fs = std::filesystem;

namespace {

using C = AudioEditWindowController;

// Three destinations, each once for the whole file and once for the selection. The workstation
// decides whether these can be on, unlike the settings commands tested beside them.
const char* const kSpotCommands[] = {
        "spotToLogicMarqueeEditMediaFile",        "spotToLogicMarqueeEditMediaFileSelection",
        "spotToProToolsSingleTrackEditMediaFile", "spotToProToolsSingleTrackEditMediaFileSelection",
        "spotToProToolsMultipleMonoTracksEditMediaFile",
        "spotToProToolsMultipleMonoTracksEditMediaFileSelection"};
// Kept apart from the list above because the editor accepts these by name and yet never has
// anything for them to do.
const char* const kListCommands[] = {"spotToLogicMarqueeMediaAssetList", "spotToProToolsSingleTrackMediaAssetList",
                                     "spotToProToolsMultipleMonoTracksMediaAssetList"};

// The spotter's settings are preferences, which outlast a controller. They are therefore removed
// before and after each test, and so are the desktop entries a test has made.
class AudioEditWindowControllerSpottingTests : public SAudioEditItemsTest {
protected:
    // Clearing at the start as well keeps values left by an earlier run from passing for the
    // result of a command.
    AudioEditWindowControllerSpottingTests() { clearSpottingPreferences(); }
    ~AudioEditWindowControllerSpottingTests() override
    {
        // Only the entries are removed, the folder stays. Removing an entry that is already gone
        // is no error for fs::remove.
        for (const fs::path& entry : mDesktopEntries)
            fs::remove(entry);
        clearSpottingPreferences();
    }
    static void clearSpottingPreferences()
    {
        CPreferences::remove(CRegionSpotter::kLogicBitsPref);
        CPreferences::remove(CRegionSpotter::kProToolsBitsPref);
        CPreferences::remove(CRegionSpotter::kProToolsSampleRatePref);
        CPreferences::remove(CRegionSpotter::kProToolsWillCopyFilesPref);
        CPreferences::remove(CRegionSpotter::getProToolsFileStorageFolderPathPref());
    }
    // Pro Tools is there while its desktop entry is.
    void installProTools()
    {
        // Needs XDG_DATA_HOME to be set, as the path is built straight from it.
        fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
        fs::create_directories(folder);
        fs::path entry = folder / "com.avid.ProTools.desktop";
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the entry is complete before anything looks for it.
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Workstation\nExec=true\n";
        mDesktopEntries.push_back(entry);
    }
    bool enabled(AudioEditWindowController& controller, const char* action)
    {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        return controller.validateMenuItem(item);
    }
    // Takes the controller as an argument so that two open editors can be asked the same question.
    bool checked(AudioEditWindowController& controller, const char* action)
    {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        // Needed because a QAction that is not checkable reports isChecked() as false whatever
        // validation did to it.
        item.setCheckable(true);
        controller.validateMenuItem(item);
        return item.isChecked();
    }

    // Filled by installProTools() and emptied from disk by the destructor, so that the workstation
    // is gone again for the next test.
    std::vector<fs::path> mDesktopEntries;
};

// Each row: a command and what it leaves once it reached the spotter by its name.
TEST_F(AudioEditWindowControllerSpottingTests, EachCommandReachesTheSpotterByItsName)
{
    using R = CRegionSpotter;
    // Reads each whole-number preference, the copy setting with its 0 or 1 included.
    auto bits = [](const SUInt32Pref& pref) { return CPreferences::getUInt32(pref, CString::mEmpty); };
    auto rate = [] { return CPreferences::getFloat32(R::kProToolsSampleRatePref, CString::mEmpty); };
    // Within a group each row finds the value of the row before it, so a command that did nothing
    // is caught: the check for 24 fails while 16 is still stored. The rates can be compared
    // exactly because a float holds whole numbers of this size without rounding.
    const std::pair<const char*, std::function<bool()>> rows[] = {
            {"spotToLogicSessionBits16", [&] { return bits(R::kLogicBitsPref) == 16; }},
            {"spotToLogicSessionBits24", [&] { return bits(R::kLogicBitsPref) == 24; }},
            {"spotToLogicSessionBits32", [&] { return bits(R::kLogicBitsPref) == 32; }},
            {"spotToProToolsSessionBits16", [&] { return bits(R::kProToolsBitsPref) == 16; }},
            {"spotToProToolsSessionBits24", [&] { return bits(R::kProToolsBitsPref) == 24; }},
            {"spotToProToolsSessionSampleRate44100", [&] { return rate() == 44100.0F; }},
            {"spotToProToolsSessionSampleRate48000", [&] { return rate() == 48000.0F; }},
            {"spotToProToolsSessionSampleRate88200", [&] { return rate() == 88200.0F; }},
            {"spotToProToolsSessionSampleRate96000", [&] { return rate() == 96000.0F; }},
            {"spotToProToolsSessionSampleRate176400", [&] { return rate() == 176400.0F; }},
            {"spotToProToolsSessionSampleRate192000", [&] { return rate() == 192000.0F; }},
            {"spotToProToolsWillNotCopyFiles", [&] { return bits(R::kProToolsWillCopyFilesPref) == 0; }},
            {"spotToProToolsWillCopyFiles", [&] { return bits(R::kProToolsWillCopyFilesPref) == 1; }},
    };
    openWithFrames(kTenSeconds);
    for (const auto& [action, done] : rows) {
        // Asked and then done: both answers have to agree for a command sent by name.
        EXPECT_TRUE(mController->respondsToAction(QString::fromLatin1(action))) << action;
        EXPECT_TRUE(mController->performAction(QString::fromLatin1(action))) << action;
        EXPECT_TRUE(done()) << action;
    }
    // The editor has no asset list to spot: those commands reach the spotter and start nothing.
    for (const char* action : kListCommands) {
        // True only means that the name was known and passed on; the line after it shows that
        // nothing was started.
        EXPECT_TRUE(mController->performAction(QString::fromLatin1(action))) << action;
        EXPECT_FALSE(session().hasRunningAction()) << action;
    }
    // The answer for the folder panel has to be lined up before the command opens it. Cancelling
    // leaves the storage folder alone.
    mPanels.scriptCancel();
    EXPECT_TRUE(mController->performAction(QStringLiteral("spotToProToolsChangeFileStorageFolder")));
    // Nothing pending means that the scripted answer was used up, and so that the command did open
    // a panel.
    EXPECT_TRUE(mStage.pumpUntil([this] { return mPanels.mScript.mPending == 0; }, 1000));
    // A made-up name with the usual beginning is refused, so the names are matched in full and the
    // true results above mean something.
    EXPECT_FALSE(mController->performAction(QStringLiteral("spotToNowhere")));
}

TEST_F(AudioEditWindowControllerSpottingTests, WithoutAWorkstationOnlyTheSpotItemsAreOff)
{
    openWithFrames(kTenSeconds);
    // With a real selection of one second, the selection commands cannot be off merely for want of
    // something selected.
    session().setSelection(seconds(1), seconds(1), 0xFFFF, 0);
    for (const char* action : kSpotCommands)
        EXPECT_FALSE(enabled(*mController, action)) << action;
    for (const char* action : kListCommands)
        EXPECT_FALSE(enabled(*mController, action)) << action;
    // These only change preferences, so they stay on with no workstation installed.
    for (const char* action : {"spotToLogicSessionBits16", "spotToLogicSessionBits24", "spotToLogicSessionBits32",
                               "spotToProToolsSessionBits16", "spotToProToolsSessionBits24",
                               "spotToProToolsSessionSampleRate48000", "spotToProToolsWillCopyFiles",
                               "spotToProToolsWillNotCopyFiles", "spotToProToolsChangeFileStorageFolder"})
        EXPECT_TRUE(enabled(*mController, action)) << action;
}

TEST_F(AudioEditWindowControllerSpottingTests, AMonoFileNeverEnablesMonoTracks)
{
    // With the workstation present, an item that is off below is off because of the channels and
    // not because the application is missing.
    installProTools();
    // Stops here if the desktop entry is not recognised, as each expectation below rests on it.
    ASSERT_TRUE(CRegionSpotter::isApplicationAvailable(kRegionSpotterDestinationProTools));
    auto session = std::make_unique<CAudioEditSession>();
    CEditMediaFile& mono = *session->getAudioEditActionContext()->mEditMediaFile;
    // Set before the silence goes in, so that the second of frames is made for one channel.
    mono.setChannels(1);
    ASSERT_EQ(mono.insertSilence(0, 44100), kNoError);
    open(std::move(session));
    mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), samples(100), samples(1000),
                                                   1, 1);
    EXPECT_TRUE(enabled(*mController, "spotToProToolsSingleTrackEditMediaFile"));
    EXPECT_TRUE(enabled(*mController, "spotToProToolsSingleTrackEditMediaFileSelection"));
    // A single track takes a mono file, but there is nothing to split into several mono tracks,
    // neither in the file nor in the selection.
    EXPECT_FALSE(enabled(*mController, "spotToProToolsMultipleMonoTracksEditMediaFile"));
    EXPECT_FALSE(enabled(*mController, "spotToProToolsMultipleMonoTracksEditMediaFileSelection"));

    // A stereo file with one channel selected: mono tracks for the file, not for the selection.
    openWithFrames(kTenSeconds);
    // A bitmap of 1 picks one channel out of two: the file still splits into two mono tracks while
    // the selection holds only one.
    mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), seconds(1), seconds(1), 1, 1);
    EXPECT_TRUE(enabled(*mController, "spotToProToolsMultipleMonoTracksEditMediaFile"));
    EXPECT_FALSE(enabled(*mController, "spotToProToolsMultipleMonoTracksEditMediaFileSelection"));
}

TEST_F(AudioEditWindowControllerSpottingTests, LogicBitsCheckInEveryOpenEditor)
{
    openWithFrames(kTenSeconds);
    // A second editor with a session of its own, kept alive by this pointer until the end of the
    // test.
    std::shared_ptr<C> other = C::audioEditWindowController(C::kNibName, std::make_unique<CAudioEditSession>(),
                                                            nullptr);
    ASSERT_NE(other, nullptr);
    // Sent to the first editor only. The second can learn of it only through the stored
    // preference, which both read when they validate their items.
    mController->performAction(QStringLiteral("spotToLogicSessionBits24"));
    for (C* controller : {mController.get(), other.get()}) {
        // Each call validates a new item, so the check mark comes from the present state and not
        // from an earlier validation.
        EXPECT_TRUE(checked(*controller, "spotToLogicSessionBits24"));
        EXPECT_FALSE(checked(*controller, "spotToLogicSessionBits16"));
    }
}

TEST_F(AudioEditWindowControllerSpottingTests, TheStorageFolderIsMadeOnceInTheHome)
{
    openWithFrames(kTenSeconds);
    // The real menu item is needed here, rather than a throwaway one, because its title is checked
    // below.
    QAction* item = NSMenuAdditions::submenuItemWithAction(mController->getRegionSpotterUIController()->getMenu(),
                                                           QStringLiteral("spotToProToolsWillNotCopyFiles"));
    ASSERT_NE(item, nullptr);
    // Validating does more than enable the item: by the time it returns, the storage folder exists
    // and its path is stored, although the fixture had cleared that preference.
    EXPECT_TRUE(mController->validateMenuItem(*item));
    std::string folder = sText(CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(),
                                                       CString::mEmpty));
    ASSERT_FALSE(folder.empty());
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix: the result is 0 if the path begins with the home folder and npos if not.
    EXPECT_EQ(folder.rfind(std::getenv("HOME"), 0), 0U) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(sText(item->text()).find(folder), std::string::npos);
    // Kept to show that a second validation leaves the folder alone. Making it again, or adding
    // anything directly inside it, would change this time.
    fs::file_time_type made = fs::last_write_time(folder);
    EXPECT_TRUE(mController->validateMenuItem(*item));
    // The stored path must stay the same too, or a new folder could have been chosen while the old
    // one kept its time.
    EXPECT_EQ(sText(CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString::mEmpty)),
              folder);
    EXPECT_EQ(fs::last_write_time(folder), made);
}

// The spotter's one menu is in the File menu and in the region contextual menu.
TEST_F(AudioEditWindowControllerSpottingTests, TheSpotMenuIsInTheFileMenuAndTheRegionMenu)
{
    openWithFrames(kTenSeconds);
    // Compared by address below: both menus must open this very QMenu, so that filling it or
    // changing its items serves both places.
    QMenu* spotMenu = &mController->getRegionSpotterUIController()->getMenu();
    bool inFileMenu = false;
    // The File menu is the first of the editor's menus, and the spotter's menu must hang directly
    // in it, as deeper levels are not searched.
    for (QAction* item : mController->getEditorMenus().front()->actions())
        inFileMenu = inFileMenu || (item->menu() == spotMenu);
    EXPECT_TRUE(inFileMenu);
    bool inRegionMenu = false;
    for (QAction* item : mController->getRegionContextualMenu()->actions())
        inRegionMenu = inRegionMenu || (item->menu() == spotMenu);
    EXPECT_TRUE(inRegionMenu);
}

} // namespace
