// The product's delegate: its tables for opened files and commands, the requests it stores while launching, the
// steps of its launch (colours, session documents, texts) and what it does with the first-run prompt's answer.

#include "CAudioConvertSession.h"
#include "ChildProcess.h"
#include "ProgramEntry.h"
#include "CAudioEditSession.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMetadataRegistry.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CMacOSApplication.h"
#include "KeyMap.h"
#include "MenuAdditions.h"
#include "Database/EmptyDatabaseWindowController.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFWindow.h"
#include "SLogRecorder.h"
#include "SRNAppDelegate.h"
#include "Application/ColorWindowController.h"
#include "Application/LogWindowController.h"
#include "Search/SearchWindowController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Records the launch's calls instead of running the splash, the prompt and the import commands.
class SRecordingAppDelegate : public SRNAppDelegate {
public:
    void databaseImportFoldersFiles() override { mCalls.push_back("databaseImportFoldersFiles"); }
    void databaseImportFromCD() override { mCalls.push_back("databaseImportFromCD"); }
    void databaseImportDatabase() override { mCalls.push_back("databaseImportDatabase"); }
    void databaseImportITunesLibrary() override { mCalls.push_back("databaseImportITunesLibrary"); }

    // The names in the order of the calls. Tests compare the whole list, so an extra, repeated or
    // misplaced call fails as surely as a missing one.
    std::vector<std::string> mCalls;
    // The answer showLicenseAgreement gives; it has to be set before the launch asks for it.
    bool mIsLicenseAccepted = true;
    bool mHasQuit = false;

protected:
    void startupCompletion() override { mCalls.push_back("startupCompletion"); }
    bool showLicenseAgreement() override
    {
        mCalls.push_back("showLicenseAgreement");
        return mIsLicenseAccepted;
    }
    // Only noted, so that the test goes on to its checks after the delegate has asked for the end.
    void quitMainLoop() override { mHasQuit = true; }
};

// Copies the bytes into a standard string, which compares by content and prints readably when a
// check fails.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

TEST(SRNAppDelegateTests, OpenedFilesActionsFollowOptionAndCommandOnly)
{
    struct SCase {
        UInt32 mFlags;
        UInt32 mAction;
    };
    // Option and Command each choose an action, and both together choose a third, 8, not one of
    // the two. Shift and Control give the same 4 as no key at all, so they are ignored.
    const SCase cases[] = {
            {0, 4},
            {KeyMap::kOptionKeyMask, 3},
            {KeyMap::kCommandKeyMask, 5},
            {KeyMap::kCommandKeyMask | KeyMap::kOptionKeyMask, 8},
            {KeyMap::kShiftKeyMask | KeyMap::kControlKeyMask, 4},
    };
    SRNAppDelegate delegate;
    // The base class has no table of its own and answers 0 for each of these flags; the numbers
    // come from the product's override.
    QFAppDelegate base;
    for (const SCase& testCase : cases) {
        EXPECT_EQ(delegate.filesActionForOpenFilesModifierFlags(testCase.mFlags), testCase.mAction);
        EXPECT_EQ(base.filesActionForOpenFilesModifierFlags(testCase.mFlags), 0U);
    }
}

TEST(SRNAppDelegateTests, CommandStringsGiveTheirActions)
{
    struct SCase {
        const char* mCommand;
        bool mWithParameter;
        UInt32 mAction;
    };
    // The match is exact: "import" in lower case and "Edit " with a trailing space both give 0.
    // Two of the commands depend on their parameter: "Rapid Convert Use Settings" gives 6 with one
    // and falls back to 8 without.
    const SCase cases[] = {
            {"Edit", false, 2},
            {"Import into Database", false, 1},
            {"Import", false, 4},
            {"Rapid Convert", false, 5},
            {"Rapid Convert Use Preset", true, 7},
            {"Rapid Convert Use Settings", true, 6},
            {"Rapid Convert Use Settings", false, 8},
            {"Rapid Convert With Options", true, 6},
            {"Rapid Convert With Options", false, 8},
            {"import", false, 0},
            {"Edit ", false, 0},
            {"", false, 0},
    };
    SRNAppDelegate delegate;
    QFAppDelegate base;
    for (const SCase& testCase : cases) {
        // A parameter may come as text or as data, and either one must count. A row with a
        // parameter therefore runs twice, with the text "x" in form 0 and one byte of data in form
        // 1; a row without runs once with both empty. The 12 rows make 15 passes.
        for (int form = 0; form < (testCase.mWithParameter ? 2 : 1); form++) {
            TOptional<CString> text = (testCase.mWithParameter && (form == 0)) ? TOptional<CString>(CString("x"))
                                                                                : TOptional<CString>();
            TOptional<CData> data = (testCase.mWithParameter && (form == 1)) ? TOptional<CData>(CData(UInt8(1)))
                                                                              : TOptional<CData>();
            EXPECT_EQ(delegate.filesActionForInitiateProcessingCommandString(CString(testCase.mCommand), text, data),
                    testCase.mAction)
                    << testCase.mCommand << " form " << form;
            EXPECT_EQ(base.filesActionForInitiateProcessingCommandString(CString(testCase.mCommand), text, data),
                    0U);
        }
    }
}

TEST(SRNAppDelegateTests, RequestsWhileLaunchingAreStoredAndEachReplacesItsKind)
{
    SRNAppDelegate delegate;
    EXPECT_FALSE(delegate.hasPendingActions());
    delegate.applicationOpenFiles({"/tmp/a.wav"}, KeyMap::kOptionKeyMask);
    // The second request replaces the first as a whole, paths and flags: a.wav and the Option key
    // are gone afterwards, not merged. The newline in a path must survive the storing.
    delegate.applicationOpenFiles({"/tmp/b.wav", "/tmp/c\nd.wav"}, KeyMap::kCommandKeyMask);
    EXPECT_TRUE(delegate.hasPendingActions());
    EXPECT_TRUE(delegate.getMinimizeSplashScreenDelay());
    EXPECT_EQ(delegate.getOpenFilesPaths(), (std::vector<std::string>{"/tmp/b.wav", "/tmp/c\nd.wav"}));
    EXPECT_EQ(delegate.getOpenFilesModifierFlags(), KeyMap::kCommandKeyMask);

    delegate.handleInitiateProcessing(CString("Rapid Convert Use Settings"), CString("text"), CData(UInt8(7)),
            {"/tmp/e.wav"});
    EXPECT_EQ(delegate.getInitiateProcessingFilesAction(), 6U);
    // A later request without a parameter keeps the one stored before.
    delegate.handleInitiateProcessing(CString("Edit"), TOptional<CString>(), TOptional<CData>(), {"/tmp/f.wav"});
    // The action and the paths are replaced, from 6 to 2 and from e.wav to f.wav, while the text
    // and the single byte of data stay from the request before.
    EXPECT_EQ(delegate.getInitiateProcessingFilesAction(), 2U);
    EXPECT_EQ(sText(*delegate.getInitiateProcessingParameterString()), "text");
    EXPECT_EQ(delegate.getInitiateProcessingParameterData()->getSize(), 1U);
    EXPECT_EQ(delegate.getInitiateProcessingPaths(), std::vector<std::string>{"/tmp/f.wav"});
    // Opened files and processing requests are stored apart, so the two paths from the earlier
    // open request are still there.
    EXPECT_EQ(delegate.getOpenFilesPaths().size(), 2U);
}

TEST(SRNAppDelegateTests, NoUntitledWindowBeforeTheStartUpIsComplete)
{
    SRNAppDelegate delegate;
    EXPECT_FALSE(delegate.applicationShouldOpenUntitledFile());
    // Asking directly is refused as well: the call returns false and leaves no window behind, even
    // for a caller that skipped the question above.
    EXPECT_FALSE(delegate.applicationOpenUntitledFile());
    EXPECT_TRUE(delegate.getSessionWindowControllers().empty());
    // Nothing else is changed between the two questions, so this flag alone turns the answer
    // round.
    delegate.setApplicationStartupIsComplete(true);
    EXPECT_TRUE(delegate.applicationShouldOpenUntitledFile());
}

TEST(SRNAppDelegateTests, TheEmptyDatabaseAnswersAreLoggedAndCarriedOut)
{
    struct SCase {
        unsigned int mAnswer;
        const char* mLine;
        const char* mCall;
    };
    // The answers 0 to 3 each start one import. 4 is the skip, and 7 stands for any number outside
    // the table, which must be taken as a skip too and start nothing.
    const SCase cases[] = {
            {0, "    User selected Import Folders.", "databaseImportFoldersFiles"},
            {1, "    User selected Import from CD.", "databaseImportFromCD"},
            {2, "    User selected Import Database.", "databaseImportDatabase"},
            {3, "    User selected Import iTunes Library.", "databaseImportITunesLibrary"},
            {4, "    User selected Skip Importing.", nullptr},
            {7, "    User selected Skip Importing.", nullptr},
    };
    for (const SCase& testCase : cases) {
        // A new delegate and a new recorder for each answer, so the one message and the one call
        // counted below belong to this case alone.
        SRecordingAppDelegate delegate;
        SLogRecorder log;
        delegate.actOnEmptyDatabaseAnswer(testCase.mAnswer);
        ASSERT_EQ(log.getMessages().size(), 1U);
        // The logged line has a time before its text, ending in am or pm. The two counts are added
        // so that the check holds at any hour: one of them is 1 and the other 0.
        EXPECT_EQ(log.countMessages(std::string("pm ") + testCase.mLine) + log.countMessages(std::string("am ") +
                testCase.mLine), 1U) << testCase.mAnswer;
        EXPECT_EQ(delegate.mCalls,
                (testCase.mCall != nullptr) ? std::vector<std::string>{testCase.mCall} : std::vector<std::string>{});
    }
}

// The launch changes what the whole process holds (the shared log, the session classes, the colours): it runs
// in a child, whose failures come back as its output.
class SRNAppDelegateLaunchTests : public testing::Test {
protected:
    // Launches a recording delegate in a child process and runs the check there. A failed ASSERT
    // in the check leaves only the check, so the flush and the exit status below still follow.
    // Failures reach the parent only through that status and the output.
    void runLaunched(bool acceptLicense, const std::function<void(SRecordingAppDelegate&)>& check)
    {
        SChildResult result = sRunInChild([&] {
            CProgramEntry::installLogFile(CString("Launch Test"));
            auto delegate = std::make_shared<SRecordingAppDelegate>();
            delegate->mIsLicenseAccepted = acceptLicense;
            delegate->applicationWillFinishLaunching();
            delegate->applicationDidFinishLaunching();
            check(*delegate);
            // _exit does not flush the standard streams, so without this the text of the failures
            // could be lost. _exit is used so that the child ends here, without the exit handlers
            // and static destructors of the process it was copied from.
            fflush(stdout);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        });
        // WIFEXITED is asked first, because the exit status means nothing for a child that was
        // killed by a signal; a crash during the launch fails here too.
        EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mOutput;
    }
};

TEST_F(SRNAppDelegateLaunchTests, TheLaunchSetsUpColoursDocumentsAndTexts)
{
    runLaunched(true, [](SRecordingAppDelegate& delegate) {
        // The order counts: the licence is asked about before the start-up goes on.
        // startupCompletion is only recorded here, so the state checked below comes from the
        // launch steps around it.
        EXPECT_EQ(delegate.mCalls, (std::vector<std::string>{"showLicenseAgreement", "startupCompletion"}));
        EXPECT_FALSE(delegate.mHasQuit);
        EXPECT_TRUE(delegate.getExitUponCompletionOfRapidConvert());

        CColorRegistry& registry = *delegate.getColorRegistry();
        TArray<CColorSet> presets = registry.getColorSets(true);
        // Checked before the presets are indexed. More than three sets are allowed, but the first
        // three must be the factory presets in this order.
        ASSERT_GE(presets.getCount(), 3U);
        const UInt32 presetIDs[3] = {'Pre1', 'Pre2', 'Pre3'};
        for (UInt32 index = 0; index < 3; index++) {
            EXPECT_TRUE(presets[index].getInfo().mIsFactoryPreset);
            EXPECT_EQ(presets[index].getInfo().mPresetID, presetIDs[index]);
            const CColor& background = presets[index].getColor('WIND', 'BGCo', CColor());
            EXPECT_EQ(background, CColor(CColor::kKindRGB, 0.5656F, 0.5656F, 0.5656F, 1.0F));
        }
        TArray<CColorGroup> groups = registry.getColorGroups();
        ASSERT_GE(groups.getCount(), 2U);
        EXPECT_EQ(groups[0].getGroupID(), (UInt32) 'WIND');
        EXPECT_EQ(groups[0].getSortOrder(), 0U);
        EXPECT_EQ(groups[1].getSortOrder(), 1U);
        // The addresses are compared: the waveform elements must use the delegate's own registry,
        // so that a colour changed there is the one they draw with.
        EXPECT_EQ(CAudioWaveformChannelGUIElement::getColorRegistry(), &registry);

        // The colour window, made over the registry once the windows have their colours (a window made before
        // them is fatal) and before the log window, hidden, its item in the Window menu.
        ColorWindowController* colours = delegate.getColorWindowController();
        ASSERT_NE(colours, nullptr);
        EXPECT_FALSE(colours->getWindow().isVisible());
        EXPECT_EQ(colours->getColorRegistryColorViews().size(), 19U);
        EXPECT_EQ(LogWindowController::getShared(), delegate.getLogWindowController());
        // Position 4 in the bar is the Window menu, after Sonarium, File, Edit and Database; a
        // menu inserted before it would shift this.
        QMenu* windowMenu = delegate.getMainMenu()->actions().value(4)->menu();
        ASSERT_NE(windowMenu, nullptr);
        // Looked up by its object name, because its title changes with the state of the window.
        QAction* item = windowMenu->findChild<QAction*>(QString::fromLatin1(ColorWindowController::kToggleAction));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().toStdString(), "Show Colour Window");
        item->trigger();
        EXPECT_TRUE(colours->getWindow().isVisible());
        // The title is brought up to date when the menu is about to open. No menu is opened here,
        // so the test sends that signal itself.
        emit windowMenu->aboutToShow();
        EXPECT_EQ(item->text().toStdString(), "Hide Colour Window");

        // Each kind of session accepts several extensions, while a new session of the kind names a
        // single one for itself, such as "sncf" for a convert session.
        for (const char* extension : {"sncf", "tycf", "rbcf", "rkcf"})
            EXPECT_TRUE(CAudioConvertSession::isSessionFileExtension(CString(extension))) << extension;
        for (const char* extension : {"snef", "rbef"})
            EXPECT_TRUE(CAudioEditSession::isSessionFileExtension(CString(extension))) << extension;
        for (const char* extension : {"snsf", "tysf"})
            EXPECT_TRUE(CSearchSession::isSessionFileExtension(CString(extension))) << extension;
        // The kinds must not overlap: a convert session's extension taken for a search session's
        // would open the document in the wrong kind of window.
        EXPECT_FALSE(CSearchSession::isSessionFileExtension(CString("sncf")));
        EXPECT_EQ(sText(CSearchSession().getFileExtension()), "snsf");
        EXPECT_EQ(sText(CAudioConvertSession().getFileExtension()), "sncf");

        // The category may stand at any index, so all of them are searched.
        bool hasDocuments = false;
        for (UInt32 index = 0; index < CRecentItemsRegistry::getCategoryCount(); index++)
            hasDocuments = hasDocuments || (CRecentItemsRegistry::getCategoryIDAtIndex(index) == 'Docs');
        EXPECT_TRUE(hasDocuments);
        EXPECT_EQ(sText(CMetadataRegistry::getMultipleValuesText()), "<multiple values>");
    });
}

// The titles of the bar's menus, or of the menu's items, without their accelerator marks.
std::vector<std::string> sTitles(const QList<QAction*>& actions)
{
    std::vector<std::string> titles;
    // Separators have no title to compare, so a change in the grouping of a menu does not show in
    // these lists. The mark is removed from a copy of the text: "&File" gives "File" and the
    // action keeps its accelerator.
    for (const QAction* action : actions)
        if (!action->isSeparator())
            titles.push_back(action->text().remove(QLatin1Char('&')).toStdString());
    return titles;
}

TEST_F(SRNAppDelegateLaunchTests, EverySearchWindowShowsTheSharedMenusAndQuitEndsTheRun)
{
    runLaunched(true, [](SRecordingAppDelegate& delegate) {
        std::vector<std::shared_ptr<SearchWindowController>> windows;
        // Two windows are made and both stay open, so the second pass shows that a further window
        // gets the full set of menus as well.
        for (int index = 0; index < 2; index++) {
            windows.push_back(delegate.createSearchWindowControllerWithFileOrNil(nullptr));
            ASSERT_NE(windows.back(), nullptr);
            auto* bar = windows.back()->getWindow().findChild<QMenuBar*>(QStringLiteral("mainMenu"));
            ASSERT_NE(bar, nullptr) << index;
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(sTitles(bar->actions()),
                    (std::vector<std::string>{"Sonarium", "File", "Edit", "Database", "Window", "Help"}));
            // Stops here if the number of menus is wrong, since the loop below indexes the bar
            // once for each of the six lists.
            ASSERT_EQ(bar->actions().size(), 6);
            // One list for each menu, in the order of the bar. Titles are compared in order and in
            // full, so an added, renamed or moved item has to be changed here too.
            const std::vector<std::vector<std::string>> items = {
                    {"About Sonarium", "Preferences…", "Check for Updates…", "Check for Updates Automatically",
                     "Install File Manager Menu…", "Quit Sonarium"},
                    {"New Search Window", "New Convert Window", "New Editor", "New Editor from Clipboard",
                     "Open Session…", "Open Recent", "Add Open-With Application…", "Close", "Save", "Save As…"},
                    {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"},
                    {"Import Folders and Files…", "Import Database…", "Import iTunes Library…", "Import from CD…",
                     "Continue Ripping from CD", "Import Metadata…", "Export Database…"},
                    {"Show Log Window", "Show Colour Window", "Plug-ins…"},
                    {"Sonarium User's Guide", "What's New in Sonarium", "Help Center", "Quillfen Online",
                     "Send Feedback to Quillfen…"}};
            for (size_t menu = 0; menu < items.size(); menu++)
                EXPECT_EQ(sTitles(bar->actions()[(qsizetype) menu]->menu()->actions()), items[menu]) << menu;
        }
        // Taken from the first window after the second was made, so its menus must still work
        // then.
        QMenu* applicationMenu = windows[0]->getWindow().findChild<QMenuBar*>(QStringLiteral("mainMenu"))
                ->actions()[0]->menu();
        QAction* quit = applicationMenu->findChild<QAction*>(QStringLiteral("terminate:"));
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->text().toStdString(), "Quit Sonarium");
        EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // With the application as its context the shortcut works whichever of the program's
        // windows is active.
        EXPECT_EQ(quit->shortcutContext(), Qt::ApplicationShortcut);
        // Checked just before the trigger, so that the end seen afterwards can only come from the
        // Quit item. Both windows are still open at that point.
        EXPECT_FALSE(delegate.mHasQuit);
        quit->trigger();
        EXPECT_TRUE(delegate.mHasQuit);
        EXPECT_TRUE(delegate.isTerminating());
    });
}

// The start-up itself, under its splash: then the updater is made, the file manager's extension item hidden, and the
// About window made after the first-run prompt and before the start-up is complete; the first window follows.
class SStartingAppDelegate : public SRNAppDelegate {
public:
    // Starts as true so that the test also fails if the prompt is never reached; only
    // runEmptyDatabasePrompt can turn it false.
    bool mHadAboutAtPrompt = true;

protected:
    bool showLicenseAgreement() override { return true; }
    unsigned int runEmptyDatabasePrompt() override
    {
        // Becomes false only if, at the time of the prompt, there is no About window and the
        // start-up is not yet complete. Both are then checked to be there after the launch, which
        // fixes the order.
        mHadAboutAtPrompt = (getAboutWindowController() != nullptr) || applicationStartupIsComplete();
        return EmptyDatabaseWindowController::kSkipImport;
    }
    // Left empty so that a request to end the run could not stop the launch before the checks.
    void quitMainLoop() override {}
};

TEST(SRNAppDelegateStartUpTests, TheStartUpMakesTheUpdaterHidesTheExtensionAndMakesAboutLast)
{
    SChildResult result = sRunInChild([] {
        // No plug-ins to validate: the start-up's order is what is looked at.
        std::string none = std::string(std::getenv("HOME")) + "/no plug-ins";
        mkdir(none.c_str(), 0700);
        // Both search paths must be set before the launch scans for plug-ins. They are set in the
        // child, so the tests that follow in the parent keep their environment.
        setenv("VST_PATH", none.c_str(), 1);
        setenv("LV2_PATH", none.c_str(), 1);
        CProgramEntry::installLogFile(CString("Start-up Test"));
        CMacOSApplication program;
        // The plug-in manager that the first scan's newly validated built-in effects bring up, closed as a user does.
        QTimer closer;
        // A modal window holds up the launch until it is closed, and the timer still fires while
        // it is open. The object name is compared so that no other modal window is closed by
        // mistake.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget();
                (modal != nullptr) && (modal->objectName() == QLatin1String("PluginManagerWindow")))
                modal->close();
        });
        closer.start(20);
        auto delegate = std::make_shared<SStartingAppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        EXPECT_NE(delegate->getUpdater(), nullptr);
        // The item must be in the menu and hidden; a missing item fails as well, so the test
        // cannot pass just because the name was not found.
        QAction* install = NSMenuAdditions::submenuItemWithAction(*delegate->getApplicationMenu(),
                QStringLiteral("installFinderContextualMenuPlugin:"));
        EXPECT_TRUE((install != nullptr) && !install->isVisible());
        EXPECT_FALSE(delegate->mHadAboutAtPrompt);
        EXPECT_NE(delegate->getAboutWindowController(), nullptr);
        EXPECT_TRUE(delegate->applicationStartupIsComplete());
        // The start-up opens one window by itself, since no file or command was handed to the
        // delegate.
        EXPECT_EQ(delegate->getSessionWindowControllers().size(), 1U);
        fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mOutput << result.mErrorOutput;
}

TEST_F(SRNAppDelegateLaunchTests, ADeclinedLicenceEndsTheRunBeforeTheStartUp)
{
    runLaunched(false, [](SRecordingAppDelegate& delegate) {
        // startupCompletion is missing from the list: a refusal stops the launch right after the
        // question, and the end of the run is asked for instead.
        EXPECT_EQ(delegate.mCalls, std::vector<std::string>{"showLicenseAgreement"});
        EXPECT_TRUE(delegate.mHasQuit);
    });
}

} // namespace
