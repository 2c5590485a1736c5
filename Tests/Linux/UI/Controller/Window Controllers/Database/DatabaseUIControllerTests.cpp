// The database's interface controller and entry functions on a real database: the progress panels around real
// reads and writes (damaged files included), the analysis panel, the file and folder panels through the scripted
// panel service, the import-action alert and the new-set window.

#include "SDatabaseWindowsFixture.h"
#include "SPictureTest.h"
#include "SScriptedPanels.h"

#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CThreadX.h"
#include "Database/CDatabaseUI.h"
#include "Database/DatabaseNewMediaAssetSetWindow.h"
#include "Database/DatabaseProgressPanel.h"
#include "Database/DatabaseUIController.h"
#include "StringsTable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Expected wording is looked up rather than spelled out, so a test fails on a wrong key and not on
// a reworded entry.
std::string sTable(const std::string& key)
{
    return StringsTable::get(CDatabaseUI::kStringsTable).getString(key);
}

std::string sUTF8(const CString& text)
{
    // The result is a string of its own, copied before the return ends, so it does not depend on
    // how long the C string's bytes live.
    return text.getCString().getBytes();
}

// Replaces only the first occurrence, and returns a text without the placeholder unchanged.
std::string sReplacedPlaceholder(std::string text, const std::string& placeholder, const std::string& name)
{
    size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), name);
    return text;
}

// Packs the event class into the upper 32 bits and the kind into the lower 32, the key under which
// handlers register. The cast comes before the shift because shifting a 32-bit value by 32 is
// undefined. A class of 1 and a kind of 2 would give 0x0000000100000002.
UInt64 sCustom(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

// What the panel of a read or a write showed at each of its progress events and at its end.
class SPanelWatcher : public CEventHandler {
public:
    // The checks in handleEvent compare the panel with the event just sent, so they hold only if
    // the controller has dealt with that event first. The caller passes in the controller's own
    // panel, so the controller exists before the watcher registers.
    SPanelWatcher(DatabaseProgressPanel& panel, OSType progressKind, OSType endKind) :
            mPanel(panel),
            mProgressKind(progressKind),
            mEndKind(endKind)
    {
        CEvent::registerHandler(sCustom(progressKind), this);
        CEvent::registerHandler(sCustom(endKind), this);
    }
    // Watchers are locals of a test, so they must leave the event system before they go, or a
    // later event would reach a dead object.
    ~SPanelWatcher() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == mProgressKind) {
            mProgressCount++;
            // A negative fraction, and this starting value is one, skips the comparison with the
            // bar.
            Float32 fraction = -1.0F;
            event.getParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
            // The bar has to hold the fraction scaled to its steps and rounded to the nearest
            // whole one. With 1000 steps, for instance, 0.2506 would have to show 251, not 250.
            bool barFollows = (fraction < 0.0F) || (mPanel.getProgressIndicator()->value() ==
                    (int) std::lround(fraction * DatabaseProgressPanel::kProgressSteps));
            // Both flags only ever go from true to false, so one bad event marks the whole run.
            // They also stay true if no progress event came at all.
            mAlwaysModal = mAlwaysModal && mPanel.isVisible() && (QApplication::activeModalWidget() == &mPanel);
            mBarFollowed = mBarFollowed && barFollows;
        } else if (event.getKind() == mEndKind) {
            mEndCount++;
            // Read while the end event is being delivered, so the panel must be hidden by then and
            // not merely some time after the command.
            mHiddenAtEnd = !mPanel.isVisible();
        }
        // Answers as not handled, so that watching an event does not claim it.
        return CEvent::kNotHandledError;
    }

    DatabaseProgressPanel& mPanel;
    OSType mProgressKind;
    OSType mEndKind;
    int mProgressCount = 0;
    int mEndCount = 0;
    bool mAlwaysModal = true;
    bool mBarFollowed = true;
    bool mHiddenAtEnd = false;
};

// The scripted panels, with the accessory check box set to a scripted state as the user leaves it.
struct SCheckBoxPanels : SScriptedFilePanels {
    // The offered state is noted first and then overwritten, both before the base class runs the
    // panel, because the completion may read the value inside that call. The request is const, but
    // the bool it points to is the caller's and can be written. Panels without a check box add
    // nothing to the list.
    void beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override
    {
        if (request.mCheckBoxValue != nullptr) {
            mCheckBoxStates.push_back(*request.mCheckBoxValue);
            *request.mCheckBoxValue = mLeaveCheckBoxTicked;
        }
        SScriptedFilePanels::beginOpenPanel(request, window, std::move(completion));
    }

    bool mLeaveCheckBoxTicked = true;
    std::vector<bool> mCheckBoxStates;
};

// Runs the tests with the real interface procedures installed. Both tables of procedures are
// shared by the whole program, so they are copied before anything is installed and written back at
// the end; otherwise the next test would start with these.
class DatabaseUIControllerTests : public SDatabaseWindowsTest {
protected:
    DatabaseUIControllerTests() :
            mSavedInterface(SDatabaseInterface::sGet()),
            mSavedFolderImport(SFolderImportInterface::sGet())
    {
        // Installs everything, then puts two parts back as they were: the choice of a library name
        // and the whole folder import. Those keep the procedures that were in place before this
        // test.
        CDatabaseUI::installInterfaceProcedures();
        SDatabaseInterface::sGet().mAskLibraryNameChoice = mSavedInterface.mAskLibraryNameChoice;
        SFolderImportInterface::sGet() = mSavedFolderImport;
    }
    ~DatabaseUIControllerTests() override
    {
        SDatabaseInterface::sGet() = mSavedInterface;
        SFolderImportInterface::sGet() = mSavedFolderImport;
    }

    DatabaseUIController& controller() { return DatabaseUIController::sharedDatabaseUIController(); }

    // Only builds the reference; no file is made or needs to exist.
    CFileX file(const std::string& name) const
    {
        return CFileX(CURLCFImplementation(CString((mFolder.mPath + "/" + name).c_str()), false, 0), 0);
    }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    // The database written through the export command, its writing panel watched.
    void exportTo(const std::string& name)
    {
        // The watcher has to be in place before the command, and the panel's answer scripted
        // before it too, since the command asks for the file itself. The write has ended when
        // exportDatabase returns, so the watcher can be read straight away.
        SPanelWatcher watcher(controller().getWritingDatabaseProgressPanel(), CDatabase::kWriteProgressKind,
                              CDatabase::kWriteFinishedKind);
        mPanels.scriptOK(path(name));
        CDatabase::exportDatabase();
        EXPECT_EQ(watcher.mEndCount, 1);
        EXPECT_TRUE(watcher.mAlwaysModal);
        EXPECT_TRUE(watcher.mBarFollowed);
        EXPECT_TRUE(watcher.mHiddenAtEnd);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(std::filesystem::exists(path(name)));
    }

    // Keeps the order in which the database lists its libraries, so comparing the vectors checks
    // number and order as well as names.
    std::vector<std::string> libraryNames() const
    {
        std::vector<std::string> names;
        for (CMediaAssetLibrary* library : CDatabase::getMediaAssetLibraries())
            names.push_back(sUTF8(library->getDisplayName(false, false)));
        return names;
    }

    SCheckBoxPanels mPanels;
    SDatabaseInterface mSavedInterface;
    SFolderImportInterface mSavedFolderImport;
};

} // namespace

// Hands the events straight to the controller with no read, write or analysis running, so it must
// accept progress and end events that had no start.
TEST_F(DatabaseUIControllerTests, TheNineKindsAreHandledAndNoOthers)
{
    for (OSType kind : {CDatabase::kReadProgressKind, CDatabase::kReadFinishedKind, CDatabase::kWriteProgressKind,
                        CDatabase::kWriteFinishedKind, CDatabase::kAnalysisProgressKind,
                        CDatabase::kAnalysisPausedKind, CDatabase::kAnalysisFinishedKind}) {
        CEvent event(kind);
        EXPECT_EQ(controller().handleEvent(&event), kNoError) << kind;
    }
    // An event is refused for a kind outside the list, and also for a foreign class, even when its
    // kind is one of the database's own.
    CEvent other(CDatabase::kLibraryAddedKind);
    EXPECT_EQ(controller().handleEvent(&other), CEvent::kNotHandledError);
    CEvent otherClass('vol ', CDatabase::kReadStartedKind);
    EXPECT_EQ(controller().handleEvent(&otherClass), CEvent::kNotHandledError);
    // The finished event comes last in the list above, so a panel that the analysis progress event
    // brought up must be gone again.
    EXPECT_FALSE(controller().getAnalysisDatabaseProgressPanel().isVisible());
}

// A round trip: a library is exported, the database emptied, and the file imported again, each
// half under its own watcher.
TEST_F(DatabaseUIControllerTests, AReadAndAWriteShowTheirPanelsModallyFromStartToEnd)
{
    addLibrary("Rain");
    exportTo("Exported.qfdb");
    // With the database empty, the "Rain" found at the end can only have come from the file.
    sEmptyDatabase();

    SPanelWatcher watcher(controller().getReadingDatabaseProgressPanel(), CDatabase::kReadProgressKind,
                          CDatabase::kReadFinishedKind);
    mPanels.scriptOK(path("Exported.qfdb"));
    CDatabase::importDatabase();
    EXPECT_EQ(watcher.mEndCount, 1);
    EXPECT_TRUE(watcher.mAlwaysModal);
    EXPECT_TRUE(watcher.mBarFollowed);
    EXPECT_TRUE(watcher.mHiddenAtEnd);
    // A modal panel left behind would go on blocking the other windows, so none may remain after
    // the import.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(libraryNames(), std::vector<std::string>{"Rain"});

    // One panel for each command, in the order they were run: the export's request is first and
    // the import's second.
    ASSERT_EQ(mPanels.mRequests.size(), 2U);
    const SFilePanelRequest& exportRequest = mPanels.mRequests[0];
    EXPECT_EQ(exportRequest.mTitle, sTable("exportDatabaseTitle"));
    EXPECT_EQ(exportRequest.mMessage, sTable("exportDatabaseMessage"));
    EXPECT_EQ(exportRequest.mPrompt, sTable("exportDatabasePrompt"));
    EXPECT_EQ(exportRequest.mNameFieldValue, sTable("exportDatabaseInitialFilename"));
    EXPECT_EQ(exportRequest.mAllowedExtensions, std::vector<std::string>{"qfdb"});
    EXPECT_TRUE(exportRequest.mCanCreateFolders);
    const SFilePanelRequest& importRequest = mPanels.mRequests[1];
    EXPECT_EQ(importRequest.mTitle, sTable("importDatabaseTitle"));
    EXPECT_EQ(importRequest.mMessage, sTable("importDatabaseMessage"));
    EXPECT_EQ(importRequest.mPrompt, sTable("importDatabasePrompt"));
    EXPECT_EQ(importRequest.mAllowedExtensions, std::vector<std::string>{"qfdb"});
    EXPECT_FALSE(importRequest.mAllowsMultipleSelection);
    EXPECT_FALSE(importRequest.mCanChooseFolders);
}

TEST_F(DatabaseUIControllerTests, DamagedDatabaseFilesStillEndTheirPanelAndLeaveTheLibraries)
{
    addLibrary("Wind");
    exportTo("Whole.qfdb");
    std::ifstream whole(path("Whole.qfdb"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The temporary stream closes at the end of the statement, so the half file is fully on disk
    // before it is read.
    std::ofstream(path("Truncated.qfdb"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // The fixed seed makes this generator give the same 4096 bytes on each run, so a failure can
    // be repeated.
    std::mt19937 generator(7);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = (char) (generator() & 0xFF);
    std::ofstream(path("Random.qfdb"), std::ios::binary) << noise;

    // Merged, so that the read runs (a replacing import refuses a file that does not open before any read).
    for (const char* name : {"Truncated.qfdb", "Random.qfdb"}) {
        // A new watcher for each file, so its counts start from zero and one end event is expected
        // every time.
        SPanelWatcher watcher(controller().getReadingDatabaseProgressPanel(), CDatabase::kReadProgressKind,
                              CDatabase::kReadFinishedKind);
        mPanels.scriptOK(path(name));
        // Button 0 answers the import-action alert with action 0. It is set again for each file
        // because each import asks anew.
        mAlerts.mButtons = {0};
        CDatabase::importDatabase();
        EXPECT_EQ(watcher.mEndCount, 1) << name;
        EXPECT_TRUE(watcher.mHiddenAtEnd) << name;
        EXPECT_FALSE(controller().getReadingDatabaseProgressPanel().isVisible()) << name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name;
        // Neither file may add a library, not even a partly read one, nor remove the one already
        // there.
        EXPECT_EQ(libraryNames(), std::vector<std::string>{"Wind"}) << name;
    }
}

// Sends the events through the registered handlers instead of calling the controller, so its
// registration is tested as well.
TEST_F(DatabaseUIControllerTests, TheAnalysisPanelShowsWithoutModality)
{
    DatabaseProgressPanel& panel = controller().getAnalysisDatabaseProgressPanel();
    // A pause that arrives while the panel is hidden must not bring it up; the same is tried again
    // after the analysis has finished.
    CEvent paused(CDatabase::kAnalysisPausedKind);
    paused.sendToRegisteredHandlers(nullptr);
    EXPECT_FALSE(panel.isVisible());

    CEvent progress(CDatabase::kAnalysisProgressKind);
    progress.setStringParameter(CThreadX::kStatusParameter, CString("Analyzing \"Rain.wav\"\n2 of 8"));
    Float32 fraction = 0.25F;
    progress.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
    progress.sendToRegisteredHandlers(nullptr);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(panel.getInfoTextField()->text(), QStringLiteral("Analyzing \"Rain.wav\"\n2 of 8"));
    // The fraction 0.25 sent above is a quarter of the bar's steps.
    EXPECT_EQ(panel.getProgressIndicator()->value(), DatabaseProgressPanel::kProgressSteps / 4);

    // Damaged fractions stay inside the bar.
    for (auto [value, expected] : {std::pair<Float32, int>{2.0F, DatabaseProgressPanel::kProgressSteps},
                                   {-1.0F, 0}, {std::nanf(""), 0}}) {
        // The same event is used again with a new fraction: 2 must stop at the full bar, and -1
        // and NaN at its start. NaN compares false with every number, so a plain test for too
        // small or too large does not catch it.
        progress.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(value), &value);
        panel.updateUIFromEvent(progress);
        EXPECT_EQ(panel.getProgressIndicator()->value(), expected);
    }
    CEvent finished(CDatabase::kAnalysisFinishedKind);
    finished.sendToRegisteredHandlers(nullptr);
    EXPECT_FALSE(panel.isVisible());
    paused.sendToRegisteredHandlers(nullptr);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(DatabaseUIControllerTests, TheImportActionAnswersByButton)
{
    // Each pair is a button and the action it must give. Escape, scripted as -1, gives the same 2
    // as the third button, which is also the request's escape button.
    const std::pair<int, UInt32> cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 2}};
    for (auto [button, answer] : cases) {
        mAlerts.mButtons = {button};
        EXPECT_EQ(SDatabaseInterface::askImportDatabaseAction(), answer) << button;
    }
    // One alert for each of the four cases; the texts and style are checked on the first.
    ASSERT_EQ(mAlerts.mRequests.size(), 4U);
    EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleCritical);
    EXPECT_EQ(sUTF8(mAlerts.mRequests[0].mMessageText), sTable("importDatabaseActionMessageText"));
    EXPECT_EQ(mAlerts.mRequests[0].mEscapeButtonIndex, 2);
}

// One variable goes through several cancelled panels and is compared afterwards, so a write by any
// of them would show up.
TEST_F(DatabaseUIControllerTests, CancelledPanelsLeaveTheirArguments)
{
    CFileX original = file("Original.qfdb");
    CFileX chosen = original;
    mPanels.scriptCancel();
    EXPECT_FALSE(SDatabaseInterface::runImportDatabasePanel(&chosen));
    mPanels.scriptCancel();
    EXPECT_FALSE(SDatabaseInterface::runExportDatabasePanel(&chosen));
    mPanels.scriptCancel();
    EXPECT_FALSE(CDatabaseUI::askForCDTextFile(chosen));
    EXPECT_TRUE(chosen == original);
    // The this-> is needed: inside its own initialiser the name folder already means the new
    // variable, which hides the fixture's method.
    CFolderX folder = this->folder("");
    CFolderX before = folder;
    mPanels.scriptCancel();
    EXPECT_FALSE(SDatabaseInterface::chooseCDMetadataAssetFolder(CString("Disc"), &folder));
    CMediaAssetLibrary* library = addLibrary("Moved");
    mPanels.scriptCancel();
    EXPECT_FALSE(SDatabaseInterface::chooseReconnectFolder(library, &folder));
    EXPECT_TRUE(folder == before);

    // The same variable is now changed by an accepted panel, which shows that the cancelled ones
    // above had something to leave alone. The file does not exist; only its path is returned.
    mPanels.scriptOK(path("Disc.txt"));
    EXPECT_TRUE(CDatabaseUI::askForCDTextFile(chosen));
    EXPECT_EQ(sUTF8(chosen.getURL().getFilesystemPath()), path("Disc.txt"));
    const SFilePanelRequest& textRequest = mPanels.mRequests.back();
    EXPECT_EQ(textRequest.mTitle, sTable("importCDTextFileChooseFileTitle"));
    EXPECT_EQ(textRequest.mMessage, sTable("importCDTextFileChooseFileMessage"));
    EXPECT_EQ(textRequest.mPrompt, sTable("importCDTextFileChooseFilePrompt"));
    EXPECT_FALSE(textRequest.mCanChooseFolders);
    // An empty list means that the panel was asked for no filter by extension.
    EXPECT_TRUE(textRequest.mAllowedExtensions.empty());
}

// Checks where the files of a disc go: with the box ticked, into a subfolder named after the
// library; without it, into the chosen folder itself.
TEST_F(DatabaseUIControllerTests, TheCDFolderPanelMakesOrReusesTheLibrarysSubfolder)
{
    std::string chosen = mFolder.make("Rips");
    struct SCase {
        const char* mLibraryName;
        bool mTicked;
        std::string mExpected;
    };
    // A slash would split the name into two folders, so "AC/DC" becomes "AC_DC"; the second, equal
    // case finds that folder already there and must reuse it. ".." would name the parent folder
    // and becomes "_". The unticked "Birds" yields the chosen folder as it is.
    const SCase cases[] = {{"AC/DC", true, chosen + "/AC_DC"}, {"AC/DC", true, chosen + "/AC_DC"},
                           {"..", true, chosen + "/_"}, {"Birds", false, chosen}};
    for (const SCase& entry : cases) {
        mPanels.mLeaveCheckBoxTicked = entry.mTicked;
        mPanels.scriptOK(chosen);
        CFolderX folder = this->folder("");
        ASSERT_TRUE(SDatabaseInterface::chooseCDMetadataAssetFolder(CString(entry.mLibraryName), &folder));
        EXPECT_EQ(sUTF8(folder.getPath()), entry.mExpected) << entry.mLibraryName;
        EXPECT_TRUE(std::filesystem::is_directory(entry.mExpected)) << entry.mLibraryName;
        const SFilePanelRequest& request = mPanels.mRequests.back();
        // The check box shows the library's name as the user knows it, "AC/DC", and not the
        // altered folder name "AC_DC".
        EXPECT_EQ(request.mCheckBoxTitle,
                  sReplacedPlaceholder(sTable("importCDTextFileChooseMediaAssetLibraryFolderCreateFolderCheckBox"
                                              "FolderNameTextFormat"),
                                       "<FOLDERNAME>", entry.mLibraryName));
        EXPECT_TRUE(request.mCanChooseFolders);
        EXPECT_FALSE(request.mAllowsMultipleSelection);
        EXPECT_EQ(request.mTitle, "Folder for \"" + std::string(entry.mLibraryName) + "\"");
        EXPECT_EQ(request.mMessage, sTable("importCDTextFileChooseMediaAssetFolderMessage"));
    }
    // The states are noted before the scripted answer replaces them, so four trues mean that the
    // box was offered ticked each time.
    EXPECT_EQ(mPanels.mCheckBoxStates, std::vector<bool>(4, true));
    EXPECT_FALSE(std::filesystem::exists(chosen + "/Birds"));

    // No folder can be made there, whoever runs the test.
    mPanels.mLeaveCheckBoxTicked = true;
    // The box is ticked for this try because only then is a subfolder needed, and so only then can
    // making it fail.
    mPanels.scriptOK("/proc");
    CFolderX folder = this->folder("");
    CFolderX before = folder;
    // A folder that cannot be made counts as a refusal: the answer is no and the caller's folder
    // stays as it was, just as after Cancel.
    EXPECT_FALSE(SDatabaseInterface::chooseCDMetadataAssetFolder(CString("Disc"), &folder));
    EXPECT_TRUE(folder == before);
}

TEST_F(DatabaseUIControllerTests, TheReconnectPanelNamesTheLibraryWithoutItsCount)
{
    CMediaAssetLibrary* library = addLibrary("Moved Sounds");
    std::string target = mFolder.make("New Place");
    mPanels.scriptOK(target);
    CFolderX folder = this->folder("");
    ASSERT_TRUE(SDatabaseInterface::chooseReconnectFolder(library, &folder));
    // The chosen folder comes back unchanged; no subfolder is added here, unlike in the panel for
    // a disc.
    EXPECT_EQ(sUTF8(folder.getPath()), target);
    const SFilePanelRequest& request = mPanels.mRequests.back();
    EXPECT_EQ(request.mTitle, "Reconnect \"Moved Sounds\"");
    EXPECT_EQ(request.mMessage, sTable("reconnectMediaAssetLibraryMessage"));
    EXPECT_EQ(request.mPrompt, sTable("reconnectMediaAssetLibraryPrompt"));
    EXPECT_TRUE(request.mCanChooseFolders);
}

TEST_F(DatabaseUIControllerTests, TheNewSetWindowAsksANameAndAParent)
{
    CMediaAssetSet* parentSet = CDatabase::createMediaAssetSet(CString("Weather"), nullptr, CMediaAssetArray());
    // The controller hands out the same window for each question, so what one run typed or
    // selected must be cleared before the next. The last part of the test relies on that.
    DatabaseNewMediaAssetSetWindow& window = controller().getDatabaseNewMediaAssetSetWindow();
    EXPECT_FALSE(window.getMediaAssetSetsOutlineView()->displaySmartMediaAssetSets());

    // Inside the modal loop: the empty start, one character typed and deleted, then a name and a parent.
    std::vector<bool> createEnabled;
    // askNewMediaAssetSetName blocks in a modal loop, so these steps are queued first and run once
    // that loop turns. They capture the test's locals by reference, which is sound because the
    // question returns only after the click at their end.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.getNameTextField()->text().isEmpty());
        // The button is sampled three times, for the empty field, for "A" and for the field
        // emptied again, which gives false, true, false. It must therefore follow the text in both
        // directions.
        createEnabled.push_back(window.getCreateButton()->isEnabled());
        QTest::keyClicks(window.getNameTextField(), "A");
        createEnabled.push_back(window.getCreateButton()->isEnabled());
        QTest::keyClick(window.getNameTextField(), Qt::Key_Backspace);
        createEnabled.push_back(window.getCreateButton()->isEnabled());
        QTest::keyClicks(window.getNameTextField(), "Storms");
        window.getMediaAssetSetsOutlineView()->setSelectedMediaAssetSet(parentSet);
        QTest::mouseClick(window.getCreateButton(), Qt::LeftButton);
    });
    CString name;
    // Starts as null, so the parent found after the call was written by the window's answer.
    CMediaAssetSet* parent = nullptr;
    EXPECT_TRUE(SDatabaseInterface::askNewMediaAssetSetName(&name, &parent));
    EXPECT_EQ(createEnabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(sUTF8(name), "Storms");
    EXPECT_EQ(parent, parentSet);
    EXPECT_FALSE(window.isVisible());

    // The second time starts empty again; Cancel answers no, and so does Escape.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.getNameTextField()->text().isEmpty());
        EXPECT_FALSE(window.getCreateButton()->isEnabled());
        EXPECT_EQ(window.currentParentMediaAssetSet(), nullptr);
        QTest::mouseClick(window.getCancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(SDatabaseInterface::askNewMediaAssetSetName(&name, &parent));
    // The parent still held "Weather" from the first question, so the call clears it even though
    // the answer is no.
    EXPECT_EQ(parent, nullptr);
    QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_FALSE(SDatabaseInterface::askNewMediaAssetSetName(&name, &parent));
}

TEST_F(DatabaseUIControllerTests, ThePictures)
{
    // Renders both windows filled with sample contents, without a read or a modal question
    // running.
    SPictureTest picture("database progress");
    DatabaseProgressPanel& panel = controller().getReadingDatabaseProgressPanel();
    CEvent progress(CDatabase::kReadProgressKind);
    progress.setStringParameter(CThreadX::kStatusParameter, CString("Reading library \"Weather\"…"));
    Float32 fraction = 0.4F;
    progress.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
    // The event goes directly to the panel, so no handler shows it modally as a real read would.
    panel.updateUIFromEvent(progress);
    picture.renderShown(panel, "progress panel", {"infoTextField", "progressIndicator"});

    CDatabase::createMediaAssetSet(CString("Weather"), nullptr, CMediaAssetArray());
    DatabaseNewMediaAssetSetWindow& window = controller().getDatabaseNewMediaAssetSetWindow();
    // The window is shared and may hold an earlier test's name or selection; the reset gives the
    // picture a known start.
    window.reset();
    window.getNameTextField()->setText(QStringLiteral("Storms"));
    picture.renderShown(window, "new-set window",
                        {"nameTextField", "mediaAssetSetsOutlineView", "createButton", "cancelButton"});
}
