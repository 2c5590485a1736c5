// The ways in that start work without a window of their own: rapid conversions by the router (stored, given and
// preset settings, settings shown first, requests that give no settings), a run started for one that ends with it,
// the program's services (stored while launching, opened files first), the open panels' filter, and the Open
// Recent menu.

#include "Audio Convert/AudioConvertWindowController.h"
#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CDocumentContext.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CPropertyList.h"
#include "CPropertyListDictionary.h"
#include "COpenWithApplicationsRegistry.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "QFAppDelegate.h"
#include "../SQuitRecordingDelegate.h"
#include "../SRecordingAlerts.h"
#include "../Window Controllers/Rapid Convert/SRapidConvertFixture.h"
#include "SRNAppDelegate.h"
#include "Rapid Convert/AudioRapidConvertSettingsWindow.h"
#include "SAlertClicks.h"
#include "SLogRecorder.h"
#include "SScriptedPanels.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using D = QFAppDelegate;

// The length comes from the string, so an embedded zero byte would be kept, but a literal passed
// in is cut at its first zero byte while it becomes a std::string.
CData sBytes(const std::string& text)
{
    return CData(text.data(), (UInt32) text.size());
}

// Encodes the dictionary as XML so that the same settings can be handed over in both property list
// formats. A failed encoding is recorded without ending the test, which then goes on with whatever
// bytes there are.
CData sXMLPropertyList(const CDictionaryX& dictionary)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Host::CPropertyList::createData(*CDictionaryX::getCFDictionaryRef(dictionary),
                                                Host::CPropertyList::kFormatXML, bytes));
    return CData(bytes.data(), (UInt32) bytes.size());
}

// Rapid conversions run on the job harness's main loop.
class QFAppDelegateRapidConvertTests : public SRapidConvertFixture {
protected:
    void SetUp() override
    {
        // Skipping here returns from SetUp, and the test framework then leaves out the test body,
        // so no test of this fixture runs without its input take.
        if (!sHasProgram("sox"))
            GTEST_SKIP() << "sox is not installed";
        SRNAppDelegate::registerSessionFileExtensions();
        makeWAV("in/take.wav");
    }

    // Settings that write into a folder of the test named for them.
    CMediaAssetProcessSettings settingsInto(const std::string& name)
    {
        // The folder's name is what ties a result to its settings: a take converted with
        // settingsInto("given") is looked for as given/take.aif. An existing folder is kept, so
        // the call can be repeated for the same name.
        fs::create_directories(path(name));
        CMediaAssetProcessSettings settings = requestSettings();
        settings.mDestFolderOption = 1;
        settings.mDestFolder = folderAt(path(name));
        return settings;
    }

    // Until every rapid conversion of the delegate has ended.
    bool conversionsEnd()
    {
        // True at once when nothing was started, so a caller that expects a conversion has to
        // check the number of controllers before waiting. A false result means that the wait ran
        // out.
        return mStage.pumpUntil([this] { return mDelegate->getRapidConvertWindowControllers().empty(); });
    }

    std::shared_ptr<SQuitRecordingDelegate> mDelegate = std::make_shared<SQuitRecordingDelegate>();
};

// The commands' panels and alerts run on the toolkit's loop.
class QFAppDelegateSessionCommandsTests : public testing::Test {
protected:
    static void SetUpTestSuite() { CMediaStartUp::run(); }
    void SetUp() override { SRNAppDelegate::registerSessionFileExtensions(); }

    void TearDown() override
    {
        // The loop walks a copy of the list, because closing a window can take its controller out
        // of the delegate's own list. The copy also keeps the controllers alive until the loop is
        // over.
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers()))
            controller->getWindow().close();
        // Controllers may leave the list only once the loop runs, so it is run before the members
        // are destroyed. The result is ignored: a timeout here does not fail the test.
        sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }, 5000);
    }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    // Members are destroyed in reverse order, so the delegate, declared last, lets go of its
    // controllers while the colors, the folder and the alert recorder still exist. Keep it last.
    SInstalledColorRegistry mColors;
    STemporaryFolder mFolder{"SessionCommands"};
    SRecordingAlerts mAlerts;
    std::shared_ptr<SQuitRecordingDelegate> mDelegate = std::make_shared<SQuitRecordingDelegate>();
};

// The preset the table names, stored for the test's length.
struct SNamedPreset {
    SNamedPreset(const char* name, const CMediaAssetProcessSettings& settings)
    {
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
        preset->setName(CString(name));
        preset->setSettings(settings);
    }
    ~SNamedPreset()
    {
        // Removes all presets, not just the one made here, and takes index 0 each time because the
        // rest move down. A test that uses this cannot count on other presets outliving it.
        while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
            CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    }
};

} // namespace

// Each way to settings converts the take into that way's folder; a request that gives none reports one error and
// starts nothing.
TEST_F(QFAppDelegateRapidConvertTests, RapidConversionsRunWithTheSettingsTheirRequestGives)
{
    // Three settings differ in their destination folder, so the folder in which take.aif appears
    // shows which settings were used.
    CMediaAssetProcessSettings stored = settingsInto("stored");
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(&stored);
    CDocumentContext context;
    // The settings travel as a dictionary, which the cases below turn into binary or XML data.
    CDictionaryX given = settingsInto("given").getAsDictionary(context);
    SNamedPreset preset("Archive", settingsInto("preset"));
    // A case either names the folder that must receive the take and has no error, or names the
    // error and has no folder. mError decides which checks run.
    struct SCase {
        const char* mName;
        UInt32 mAction;
        TOptional<CData> mData;
        const char* mFolder;
        const char* mError;
    };
    // Four cases convert and five fail. The failures cover data that is absent, data that cannot
    // be parsed, a valid list whose root is an array, a preset name that is not stored, and a
    // preset request without a name, whose message therefore ends after "preset ".
    const SCase cases[] = {
            {"stored", D::kActionRapidConvertStoredSettings, {}, "stored", nullptr},
            {"binary list", D::kActionRapidConvertGivenSettings, given.getBinaryPropertyListData(), "given", nullptr},
            {"XML list", D::kActionRapidConvertGivenSettings,
             sXMLPropertyList(CDictionaryX::createWithPropertyListData(given.getBinaryPropertyListData())),
             "given", nullptr},
            {"no data", D::kActionRapidConvertGivenSettings, {}, nullptr, "reading rapid-convert settings"},
            {"garbage", D::kActionRapidConvertGivenSettings, sBytes("bplist00\x01\x02garbage"), nullptr,
             "reading rapid-convert settings"},
            {"a list that is no dictionary", D::kActionRapidConvertGivenSettings,
             sBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"), nullptr,
             "reading rapid-convert settings"},
            {"known preset", D::kActionRapidConvertPreset, sBytes("Archive"), "preset", nullptr},
            {"unknown preset", D::kActionRapidConvertPreset, sBytes("Broadcast"), nullptr, "finding preset Broadcast"},
            {"preset without data", D::kActionRapidConvertPreset, {}, nullptr, "finding preset "},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        // Results of earlier cases are removed, since two cases write into "given" and the second
        // would otherwise pass on the file left by the first. Removing a file that does not exist
        // is no error.
        fs::remove_all(path("stored/take.aif"));
        fs::remove_all(path("given/take.aif"));
        fs::remove_all(path("preset/take.aif"));
        // A new recorder for each case, so that the counts below hold nothing from the case
        // before.
        SLogRecorder log;
        // The request counts as handled even when its settings cannot be read: a failure shows in
        // the log and in the missing controller, not in the result.
        EXPECT_TRUE(mDelegate->performAction(entry.mAction, {path("in/take.wav")}, {}, entry.mData));
        // Checked before the loop is pumped, as a controller leaves the list once its conversion
        // has ended.
        EXPECT_EQ(mDelegate->getRapidConvertWindowControllers().size(), (entry.mError == nullptr) ? 1U : 0U);
        ASSERT_TRUE(conversionsEnd());
        if (entry.mError != nullptr) {
            // The two counts together say that the expected error is the one error logged, with no
            // follow-up errors.
            EXPECT_EQ(log.getErrors().size(), 1U);
            EXPECT_EQ(log.countErrors(entry.mError), 1U);
            continue;
        }
        EXPECT_EQ(log.getErrors(), std::vector<std::string>());
        EXPECT_TRUE(fs::exists(path(std::string(entry.mFolder) + "/take.aif")));
    }
    // Neither finished nor failed conversions make this delegate quit, as it was not launched for
    // them. The test of a run started for a conversion covers the other case.
    EXPECT_EQ(mDelegate->mQuitCount, 0);
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
}

TEST_F(QFAppDelegateRapidConvertTests, ShowSettingsAsksFirstAndCancelConvertsNothing)
{
    CMediaAssetProcessSettings stored = settingsInto("stored");
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(&stored);
    EXPECT_TRUE(mDelegate->performAction(D::kActionRapidConvertShowSettings, {path("in/take.wav")}, {}, {}));
    ASSERT_EQ(mDelegate->getRapidConvertWindowControllers().size(), 1U);
    AudioRapidConvertWindowController& controller = *mDelegate->getRapidConvertWindowControllers()[0];
    // Compares addresses: while the settings are being asked for, the controller's window is the
    // settings window itself.
    EXPECT_EQ(&controller.getWindow(), &controller.getSettingsWindow());
    EXPECT_TRUE(controller.getSettingsWindow().isVisible());
    // Cancelling ends the controller, and the wait below lets it leave the delegate's list. The
    // reference must not be used after this call.
    controller.settingsCancel();
    ASSERT_TRUE(conversionsEnd());
    EXPECT_FALSE(fs::exists(path("stored/take.aif")));
}

// A run started for a rapid conversion ends once it is done, a failed request too; once a session window was made,
// it stays.
TEST_F(QFAppDelegateRapidConvertTests, ARunStartedForARapidConversionEndsWithIt)
{
    // The stored settings serve the first and third cases. The second asks for a preset that does
    // not exist and so never reaches them.
    CMediaAssetProcessSettings stored = settingsInto("stored");
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(&stored);
    struct SCase {
        const char* mName;
        bool mMakesASearchWindow;
        TOptional<CData> mPresetName;
        int mQuitCount;
    };
    // The last number is how often the delegate must have asked to quit: once after a conversion
    // or a failed request, and not at all when a search window was made first.
    const SCase cases[] = {
            {"converted", false, {}, 1},
            {"a preset that is none", false, sBytes("Nothing"), 1},
            {"after a search window", true, {}, 0},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        fs::remove_all(path("stored/take.aif"));
        // Each case needs a delegate of its own, since both the quit count and the state set by
        // launching would carry over into the next one.
        auto delegate = std::make_shared<SQuitRecordingDelegate>();
        delegate->finishLaunchingWithColorRegistry(&mColors.mRegistry);
        delegate->setApplicationStartupIsComplete(true);
        // Holds right after launching, before a session window is made. Without it, a quit count
        // of 0 or 1 would say nothing about the search window.
        ASSERT_TRUE(delegate->getExitUponCompletionOfRapidConvert());
        if (entry.mMakesASearchWindow)
            delegate->createNewSearchSession();
        // A preset name in the case selects the preset action, and its absence the stored
        // settings. The same test decides below whether take.aif must exist.
        UInt32 action = entry.mPresetName.hasValue() ? D::kActionRapidConvertPreset
                                                     : D::kActionRapidConvertStoredSettings;
        delegate->performAction(action, {path("in/take.wav")}, {}, entry.mPresetName);
        ASSERT_TRUE(mStage.pumpUntil([&delegate] { return delegate->getRapidConvertWindowControllers().empty(); }));
        // The quit may come a little after the last controller has gone. The result is ignored on
        // purpose: in the search window case no quit is expected, so this wait runs to its limit
        // and gives a wrong quit time to show up.
        mStage.pumpUntil([&delegate] { return delegate->mQuitCount > 0; }, 50);
        EXPECT_EQ(delegate->mQuitCount, entry.mQuitCount);
        EXPECT_EQ(fs::exists(path("stored/take.aif")), !entry.mPresetName.hasValue());
        // Closes the search window of the third case. The other cases have no session window to
        // close.
        for (const auto& controller : std::vector(delegate->getSessionWindowControllers()))
            controller->getWindow().close();
    }
}

// Each service gives its action; while launching it is stored as the command request, opened files going first.
TEST_F(QFAppDelegateSessionCommandsTests, ServicesGiveTheirActionsAndWaitWhileLaunching)
{
    // The second text is what performAction logs for the service, which shows the action chosen
    // without anything having to be opened.
    const std::pair<const char*, const char*> services[] = {
            {"importToDatabase", "Import to Database"},
            {"edit", "Edit"},
            {"importToConvert", "Import to Existing Convert Session"},
            {"rapidConvert", "Rapid Convert use stored settings"},
            {"rapidConvertShowSettings", "Rapid Convert show settings"},
    };
    // This file is never created, so the services can be routed while no session window results,
    // as checked after the loop.
    std::string gone = path("gone.wav");
    mDelegate->setApplicationStartupIsComplete(true);
    for (const auto& [service, text] : services) {
        SLogRecorder log;
        EXPECT_TRUE(mDelegate->handleServiceRequest(service, {gone}));
        EXPECT_EQ(log.countMessages(std::string("QFAppDelegate - performAction: ") + text), 1U) << service;
    }
    SLogRecorder log;
    EXPECT_FALSE(mDelegate->handleServiceRequest("format", {gone}));
    EXPECT_EQ(log.countMessages("QFAppDelegate - no service format"), 1U);
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());

    // This delegate's startup is not marked complete, so its requests are stored instead of
    // performed.
    auto launching = std::make_shared<SQuitRecordingDelegate>();
    launching->handleInitiateProcessing(CString("Rapid Convert Use Settings"), CString("text"), {}, {});
    // The later request replaces the stored action and paths, but the parameter string "text" of
    // the earlier one stays, as the checks below show.
    launching->handleServiceRequest("edit", {gone});
    EXPECT_EQ(launching->getInitiateProcessingFilesAction(), D::kActionEdit);
    EXPECT_EQ(launching->getInitiateProcessingPaths(), std::vector<std::string>{gone});
    EXPECT_EQ(launching->getInitiateProcessingParameterString().getValue(), CString("text"));
    EXPECT_TRUE(launching->getMinimizeSplashScreenDelay());
    launching->applicationOpenFiles({path("other.wav")}, 0);
    launching->setApplicationStartupIsComplete(true);
    // One call deals with the opened files and leaves the stored command pending with its paths
    // untouched, so a further call is needed for the command.
    EXPECT_TRUE(launching->handlePendingActions());
    EXPECT_TRUE(launching->getOpenFilesPaths().empty());
    EXPECT_TRUE(launching->hasPendingActions());
    EXPECT_EQ(launching->getInitiateProcessingPaths(), std::vector<std::string>{gone});
}

// Mode 0 enables everything, 1 folders and session documents (older kinds too), 2 folders and desktop entries;
// the mode stays as the last panel set it.
TEST_F(QFAppDelegateSessionCommandsTests, ThePanelsEnableWhatTheirCommandOpens)
{
    fs::create_directories(path("panel/folder"));
    const char* names[] = {"a.snef", "a.sncf", "a.snsf", "a.tycf", "a.rbef", "a.wav", "x.desktop"};
    // Each file holds just an "x", so the expected lists cannot depend on readable session
    // contents.
    for (const char* name : names)
        std::ofstream(path(std::string("panel/") + name)) << "x";
    // Collects what the delegate enables in its present mode, the folder first and then the names
    // in their order. The expected lists must keep that order, as the vectors are compared element
    // by element.
    auto enabled = [this, &names] {
        std::vector<std::string> found;
        if (mDelegate->panelShouldEnableURL(path("panel/folder")))
            found.push_back("folder");
        for (const char* name : names)
            if (mDelegate->panelShouldEnableURL(path(std::string("panel/") + name)))
                found.push_back(name);
        return found;
    };
    SScriptedFilePanels panels;
    const std::pair<void (QFAppDelegate::*)(), std::vector<std::string>> commands[] = {
            {&QFAppDelegate::databaseImportFoldersFiles,
             {"folder", "a.snef", "a.sncf", "a.snsf", "a.tycf", "a.rbef", "a.wav", "x.desktop"}},
            {&QFAppDelegate::openSession, {"folder", "a.snef", "a.sncf", "a.snsf", "a.tycf", "a.rbef"}},
            {&QFAppDelegate::addOpenWithApplication, {"folder", "x.desktop"}},
    };
    for (const auto& [command, expected] : commands) {
        // Cancelling opens nothing but still lets the command set its mode, which the delegate is
        // asked about after the panel has gone.
        panels.scriptCancel();
        (mDelegate.get()->*command)();
        EXPECT_EQ(enabled(), expected);
        ASSERT_FALSE(panels.mRequests.empty());
        // The filter handed to the panel must agree with the delegate's own answer. Three names
        // suffice to tell the modes apart: all three pass for the import, a.snef alone for
        // sessions and x.desktop alone for applications.
        for (const char* name : {"a.wav", "a.snef", "x.desktop"})
            EXPECT_EQ(panels.mRequests.back().mShouldEnablePath(path(std::string("panel/") + name)),
                      std::count(expected.begin(), expected.end(), name) == 1) << name;
    }
    EXPECT_EQ(mDelegate->getShouldShowFilenameMode(), D::kShowFilenameModeApplications);
    // The requests are in the order of the table, so index 1 is the session panel and index 2 the
    // application panel. Folders pass the session panel's filter, yet they cannot be its choice.
    EXPECT_EQ(panels.mRequests[1].mTitle, "Open Session");
    EXPECT_FALSE(panels.mRequests[1].mCanChooseFolders);
    EXPECT_TRUE(panels.mRequests[2].mCanChooseFolders);
    EXPECT_FALSE(panels.mRequests[2].mAllowsMultipleSelection);
}

// A chosen document opens in its window and, chosen again, raises it; a chosen application is added.
TEST_F(QFAppDelegateSessionCommandsTests, ChosenDocumentsOpenOnceAndAnApplicationIsAdded)
{
    std::string document = path("Batch.sncf");
    ASSERT_EQ(CAudioConvertSession(CFileX(CURLCFImplementation(CString(document.c_str()), false, 0), document))
                      .writeToFile(),
              kNoError);
    SScriptedFilePanels panels;
    // The second round chooses the same document again, so a count of one afterwards shows that no
    // second window was made for it.
    for (int time = 0; time < 2; time++) {
        panels.scriptOK(document);
        mDelegate->openSession();
    }
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_TRUE(mAlerts.getShown().empty());

    std::string entry = path("player.desktop");
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Player\nExec=true\n";
    // The registry may already hold applications, so the checks compare with this count instead of
    // a fixed number.
    UInt32 before = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    panels.scriptOK(entry);
    mDelegate->addOpenWithApplication();
    ASSERT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), before + 1);
    panels.scriptCancel();
    mDelegate->addOpenWithApplication();
    EXPECT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), before + 1);
}

// The menu lists the documents newest first, follows the registry's changes, opens what is chosen, and a damaged
// document or one that is now a folder opens nothing.
TEST_F(QFAppDelegateSessionCommandsTests, TheOpenRecentMenuFollowsTheRecentDocuments)
{
    mDelegate->finishLaunchingWithColorRegistry(&mColors.mRegistry);
    // The registry is shared by the whole process, so documents added by an earlier test would
    // otherwise show up in the titles.
    CRecentItemsRegistry::clearCategory(D::kRecentSessionsCategory);
    // Reads the menu anew at each call, leaving out separators and marking disabled items with
    // "(off)", so that one comparison covers order, text and state.
    auto titles = [this] {
        std::vector<std::string> found;
        for (QAction* item : mDelegate->getOpenRecentMenu()->actions())
            if (!item->isSeparator())
                found.push_back(item->text().toStdString() + (item->isEnabled() ? "" : " (off)"));
        return found;
    };
    EXPECT_EQ(titles(), std::vector<std::string>{"Clear Menu (off)"});
    std::string documents[] = {path("One.sncf"), path("Two & Co.sncf")};
    for (const std::string& document : documents) {
        CFileX file(CURLCFImplementation(CString(document.c_str()), false, 0), document);
        ASSERT_EQ(CAudioConvertSession(file).writeToFile(), kNoError);
        CRecentItemsRegistry::addItem(D::kRecentSessionsCategory, file);
    }
    // A single ampersand in a Qt menu text marks a shortcut letter, so the name's "&" has to be
    // doubled to be shown. The tooltip keeps the plain path.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Two && Co.sncf", "One.sncf", "Clear Menu"}));
    EXPECT_EQ(mDelegate->getOpenRecentMenu()->actions()[0]->toolTip().toStdString(), documents[1]);

    // Opening a document makes it the newest: the items are found by their titles.
    auto choose = [this](const char* title) {
        for (QAction* item : mDelegate->getOpenRecentMenu()->actions())
            if (item->text() == QString::fromUtf8(title)) {
                // Returns right after the trigger, because opening a document changes the menu and
                // the remaining items may no longer be valid.
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << title;
    };
    choose("One.sncf");
    ASSERT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_EQ(mDelegate->getSessionWindowControllers()[0]->getSession().getFile().getName(), CString("One.sncf"));

    // Keeps the first 40 bytes, so the document still exists but cannot be read as a session.
    // Opening it must show one alert and leave those bytes as they are.
    std::string damaged = sReadBytes(documents[1]).substr(0, 40);
    std::ofstream(documents[1], std::ios::binary) << damaged;
    choose("Two && Co.sncf");
    EXPECT_EQ(mAlerts.getShown().size(), 1U);
    EXPECT_EQ(sReadBytes(documents[1]), damaged);
    // The same path now names a folder. The item is still in the menu after the failed opening,
    // and choosing it adds neither a window nor a second alert: both counts stay at 1.
    fs::remove(documents[1]);
    fs::create_directories(documents[1]);
    choose("Two && Co.sncf");
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_EQ(mAlerts.getShown().size(), 1U);

    mDelegate->clearOpenRecentSessions();
    EXPECT_EQ(titles(), std::vector<std::string>{"Clear Menu (off)"});
}

// Ten thousand dropped files whose names a shell or a parser would trip over all reach the window's import, but
// for those that are not UTF-8: one alert for all of them, naming the first ones.
TEST_F(QFAppDelegateSessionCommandsTests, TenThousandHostileNamesDroppedGiveOneImportAndOneAlert)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    std::string source = path("source.wav");
    // A hundredth of a second at 8000 samples per second is 80 samples, which keeps ten thousand
    // imports small.
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", source, "trim", "0", "0.01"}), 0);
    fs::create_directories(path("drop"));
    // Each shape is a format with one %d for the index, which makes the names unique. The shape
    // that is not UTF-8 must stay last, because the count below recognizes it by its position.
    const char* const shapes[] = {"line\nbreak %d.wav", "quote\" and ' %d.wav", "$(touch pwned) %d.wav", "-rf %d.wav",
                                  " leading %d.wav", "semi;colon|pipe %d.wav", "ünïcødé %d.wav", "back\\slash %d.wav",
                                  "not UTF-8 \xff\xfe %d.wav"};
    std::vector<std::string> dropped;
    size_t unnameable = 0;
    for (int index = 0; index < 10000; index++) {
        const char* shape = shapes[index % std::size(shapes)];
        char name[64];
        std::snprintf(name, sizeof(name), shape, index);
        dropped.push_back(path("drop/") + name);
        // Hard links give ten thousand names to one file's data without copying it. They need
        // source and link on the same file system, which the shared temporary folder provides.
        fs::create_hard_link(source, dropped.back());
        // With nine shapes the last one falls on indexes 8, 17 and so on up to 9998, which makes
        // 1111 names.
        unnameable += (shape == shapes[std::size(shapes) - 1]) ? 1 : 0;
    }
    std::shared_ptr<AudioConvertWindowController> window = mDelegate->createAudioConvertWindowControllerWithFileOrNil(
            nullptr);
    ASSERT_NE(window, nullptr);
    // The window is passed along so that the import goes to it. The alert is expected as soon as
    // the call returns, before the loop has run.
    EXPECT_TRUE(mDelegate->performAction(D::kActionImportToExistingConvertSession, dropped, {}, {}, window.get()));
    ASSERT_EQ(mAlerts.getShown().size(), 1U);
    std::string shown(mAlerts.getShown()[0].mMessageText.getCString().getBytes());
    EXPECT_EQ(shown, std::to_string(unnameable) + " items cannot be opened: their names are not valid UTF-8.");
    std::string listed(mAlerts.getShown()[0].mInformativeText.getCString().getBytes());
    // The first bad name has index 8, and its two invalid bytes are shown as \xFF\xFE escapes. Ten
    // names are listed, so for 1111 the text ends with "and 1101 more".
    EXPECT_NE(listed.find("not UTF-8 \\xFF\\xFE 8.wav"), std::string::npos) << listed;
    EXPECT_NE(listed.find("and " + std::to_string(unnameable - 10) + " more"), std::string::npos) << listed;
    CAudioConvertSession& session = window->getAudioConvertSession();
    ASSERT_TRUE(sRunLoopUntil([&session] { return !session.isImporting(); }, 300000));
    // Bad names are left out without stopping the rest: 10000 less 1111 leaves 8889 assets.
    EXPECT_EQ(session.getMediaAssets().getCount(), 10000 - unnameable);
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_FALSE(fs::exists(path("drop/pwned")));
}
