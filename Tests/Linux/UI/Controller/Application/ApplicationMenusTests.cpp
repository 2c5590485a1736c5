// The application's menus over a launched delegate: the delegate's enabling table, the menus the key window
// fills just before they open, the responder order of a shared item (a focused text field, the key window, the
// delegate), the file manager's extension that has nothing to install, and the pages and feedback of Help.

#include "../Window Controllers/Database/SDatabaseWindowsFixture.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CClipboard.h"
#include "CEditMediaFile.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMacOSApplication.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CTimeInfo.h"
#include "MenuAdditions.h"
#include "QFWindow.h"
#include "SLogRecorder.h"
#include "SPictureTest.h"
#include "SRNAppDelegate.h"
#include "SRecordingOpener.h"
#include "Search/SearchWindowController.h"
#include "ApplicationConstants.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

namespace {

// Counts the end of the run instead of ending the test's loop.
class SMenusDelegate : public SRNAppDelegate {
protected:
    void quitMainLoop() override {}
};

class ApplicationMenusTests : public SDatabaseWindowsTest {
protected:
    ApplicationMenusTests()
    {
        SRNAppDelegate::registerSessionFileExtensions();
        mDelegate->finishLaunchingWithColorRegistry(&mColors.mRegistry);
        mDelegate->setApplicationStartupIsComplete(true);
    }
    ~ApplicationMenusTests() override
    {
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers()))
            controller->getWindow().closeWithoutAsking();
        sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }, 5000);
    }

    bool enabled(const char* action)
    {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        return mDelegate->validateMenuItem(item);
    }

    // The shared item of that action, in any menu of the bar.
    QAction* sharedItem(const char* action) const
    {
        for (QAction* top : mDelegate->getMainMenu()->actions())
            if (QAction* item = NSMenuAdditions::submenuItemWithAction(*top->menu(), QString::fromLatin1(action)))
                return item;
        return nullptr;
    }

    std::shared_ptr<AudioEditWindowController> openEditorOnWave()
    {
        wave("take.wav");
        std::string path = mFolder.mPath + "/take.wav";
        CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), path);
        std::shared_ptr<AudioEditWindowController> editor =
                mDelegate->createAudioEditWindowControllerWithFileOrNil(&file, false);
        if (editor != nullptr)
            activate(editor->getWindow());
        return editor;
    }

    static void activate(QWidget& window)
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    std::shared_ptr<SMenusDelegate> mDelegate = std::make_shared<SMenusDelegate>();
};

// The delegate's table: each action's rule, before and after what it depends on.
TEST_F(ApplicationMenusTests, TheDelegateEnablesItemsByTheirRules)
{
    CRecentItemsRegistry::clearCategory(QFAppDelegate::kRecentSessionsCategory);
    ASSERT_EQ(CClipboard::putDataOnClipboard(CData("garbage", 7), CAudioEditAction::mEditInfoTypeIdentifier,
                                             CClipboard::mClipboardName), kNoError);
    struct SRule {
        const char* mAction;
        bool mIsEnabledAtFirst;
    };
    const SRule rules[] = {
            {"databaseImportFoldersFiles:", true},  {"databaseImportDatabase:", true},
            {"databaseImportITunesLibrary:", true}, {"databaseImportMetadata:", false},
            {"databaseExportDatabase:", false},     {"clearOpenRecentSessions:", false},
            {"createNewAudioEditSessionFromPasteboard:", false}, {"databaseContinueRippingFromCD:", false},
            {"someOtherAction:", true},
    };
    for (const SRule& rule : rules)
        EXPECT_EQ(enabled(rule.mAction), rule.mIsEnabledAtFirst) << rule.mAction;

    // A library, still without assets.
    CMediaAssetLibrary* library = addLibrary("Foley");
    EXPECT_TRUE(enabled("databaseImportMetadata:"));
    EXPECT_TRUE(enabled("databaseExportDatabase:"));
    EXPECT_FALSE(enabled("databaseContinueRippingFromCD:"));

    std::string document = mFolder.mPath + "/Recent.snsf";
    CFileX file(CURLCFImplementation(CString(document.c_str()), false, 0), document);
    ASSERT_EQ(CSearchSession(file).writeToFile(), kNoError);
    CRecentItemsRegistry::addItem(QFAppDelegate::kRecentSessionsCategory, file);
    EXPECT_TRUE(enabled("clearOpenRecentSessions:"));
    mDelegate->clearOpenRecentSessions();
    EXPECT_FALSE(enabled("clearOpenRecentSessions:"));

    // An editor's copy puts its audio on the clipboard.
    std::shared_ptr<AudioEditWindowController> editor = openEditorOnWave();
    ASSERT_NE(editor, nullptr);
    CAudioEditSession& session = editor->getAudioEditSession();
    // The import of the file into the editor is an action of its own.
    ASSERT_TRUE(sRunLoopUntil([&session] {
        const CEditMediaFile* file = session.getAudioEditActionContext()->mEditMediaFile;
        return !session.hasRunningAction() && (file != nullptr) && (file->getDuration().getSecondCount() > 0.1F);
    }));
    session.setSelection(CTimeInfo::samples(0, 44100.0F), CTimeInfo::samples(1000, 44100.0F), 0xFFFF, 0);
    session.startCopy();
    EXPECT_TRUE(sRunLoopUntil([] { return AudioEditWindowController::doesPasteboardContainAudioEditData(); }));
    EXPECT_TRUE(enabled("createNewAudioEditSessionFromPasteboard:"));
    // A disc's track read from its text file, not ripped yet: an asset without a file.
    auto* track = new CMediaAsset(library);
    library->addMediaAsset(track);
    CDatabase::getMediaAssets().add(track);
    EXPECT_TRUE(enabled("databaseContinueRippingFromCD:"));
    CDatabase::removeMediaAsset(track);
}

// A menu under a tagged item is filled by the key window, and left empty without one; a tagged item is updated
// by it, or disabled; untagged items stay as they are.
TEST_F(ApplicationMenusTests, TheKeyWindowFillsTaggedMenusJustBeforeTheyOpen)
{
    QMenu parent;
    QMenu* fades = parent.addMenu(QStringLiteral("Make Fade"));
    NSMenuItemAdditions::setTag(*fades->menuAction(), AudioEditWindowController::kMakeFadeMenuTag);
    fades->addAction(QStringLiteral("stale"));
    QMenu plain;
    QAction* tagged = plain.addAction(QStringLiteral("Fades"));
    NSMenuItemAdditions::setTag(*tagged, AudioEditWindowController::kMakeFadeMenuTag);
    QAction* untagged = plain.addAction(QStringLiteral("Untouched"));
    untagged->setEnabled(false);

    mDelegate->menuNeedsUpdate(*fades);
    EXPECT_TRUE(fades->actions().isEmpty());
    tagged->setEnabled(true);
    mDelegate->menuNeedsUpdate(plain);
    EXPECT_FALSE(tagged->isEnabled());
    EXPECT_FALSE(untagged->isEnabled());

    std::shared_ptr<AudioEditWindowController> editor = openEditorOnWave();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(mDelegate->keySessionWindowController(), editor);
    mDelegate->menuNeedsUpdate(*fades);
    QMenu filled;
    editor->updateMenu(filled, AudioEditWindowController::kMakeFadeMenuTag);
    ASSERT_FALSE(filled.actions().isEmpty());
    EXPECT_EQ(fades->actions().size(), filled.actions().size());
    mDelegate->menuNeedsUpdate(plain);
    EXPECT_FALSE(untagged->isEnabled());
}

// A shared item asks the focused text field first, then the key window, then the delegate; no one answers
// for a window action without a key window.
TEST_F(ApplicationMenusTests, ASharedItemGoesToTheFieldTheKeyWindowOrTheDelegate)
{
    QAction* copy = sharedItem("copy");
    QAction* close = sharedItem("closeWindow");
    QAction* save = sharedItem("saveSession");
    ASSERT_TRUE((copy != nullptr) && (close != nullptr) && (save != nullptr));
    EXPECT_FALSE(mDelegate->validateSharedMenuItem(*close));
    EXPECT_FALSE(mDelegate->validateSharedMenuItem(*copy));

    std::shared_ptr<SearchWindowController> search = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    ASSERT_NE(search, nullptr);
    activate(search->getWindow());
    EXPECT_TRUE(mDelegate->validateSharedMenuItem(*close));
    EXPECT_FALSE(mDelegate->validateSharedMenuItem(*save));

    auto* field = new QLineEdit(QStringLiteral("wind gust"), &search->getWindow());
    field->show();
    field->setFocus();
    field->selectAll();
    ASSERT_TRUE(sRunLoopUntil([field] { return QApplication::focusWidget() == field; }));
    EXPECT_TRUE(mDelegate->validateSharedMenuItem(*copy));
    mDelegate->performMenuItem(*copy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "wind gust");

    mDelegate->performMenuItem(*close);
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }));
}

// An editor's bar: each title once, the editor's own File and Edit menus in the shared ones' places, and no
// action twice in them (the editor's items take their keys alone).
TEST_F(ApplicationMenusTests, AnEditorsBarHoldsEachTitleAndActionOnce)
{
    std::shared_ptr<AudioEditWindowController> editor = openEditorOnWave();
    ASSERT_NE(editor, nullptr);
    auto* bar = editor->getWindow().findChild<QMenuBar*>(QStringLiteral("mainMenu"));
    ASSERT_NE(bar, nullptr);
    QSet<QString> titles;
    for (QAction* top : bar->actions()) {
        EXPECT_FALSE(titles.contains(top->text())) << top->text().toStdString();
        titles.insert(top->text());
        QSet<QString> actions;
        for (QAction* item : top->menu()->actions()) {
            if (item->objectName().isEmpty())
                continue;
            EXPECT_FALSE(actions.contains(item->objectName())) << item->objectName().toStdString();
            actions.insert(item->objectName());
        }
    }
    EXPECT_EQ(bar->actions().value(0)->text().toStdString(), "Sonarium");
    for (const char* title : {"File", "Edit", "Selection", "Process", "Database", "Window", "Help"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << title;
    QMenu* file = bar->actions().value(1)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_NE(NSMenuAdditions::submenuItemWithAction(*file, QStringLiteral("createNewSearchSession:")), nullptr);
}

// The application menu: Preferences is on everywhere, the extension's item hides at launch and its installation
// asks nothing; Help's pages reach the desktop's opener with their addresses and feedback is only logged.
TEST_F(ApplicationMenusTests, TheApplicationAndHelpItemsDoWhatTheySay)
{
    QMenu* application = mDelegate->getApplicationMenu();
    ASSERT_NE(application, nullptr);
    QAction* preferences = sharedItem("showPreferencesWindow:");
    ASSERT_NE(preferences, nullptr);
    emit application->aboutToShow();
    EXPECT_TRUE(preferences->isEnabled());
    emit application->aboutToHide();
    EXPECT_EQ(preferences->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(preferences->shortcutContext(), Qt::ApplicationShortcut);

    QAction* install = sharedItem("installFinderContextualMenuPlugin:");
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->isVisible());
    mDelegate->startupInstallFinderContextualMenuPlugin();
    EXPECT_FALSE(install->isVisible());
    {
        SLogRecorder log;
        mDelegate->installFinderContextualMenuPlugin();
        EXPECT_TRUE(mAlerts.mRequests.empty());
        EXPECT_EQ(log.countErrors("installing the file manager's contextual menu extension"), 1U);
    }

    CMacOSApplication program;
    SRecordingOpener opener;
    const std::pair<const char*, const char*> pages[] = {{"viewUsersGuide:", gUsersGuideAddress},
            {"viewWhatsNew:", gWhatsNewAddress}, {"goToHelpCenter:", gMakerSupportSiteAddress},
            {"goToQuillfenOnline:", gMakerWebSiteAddress}};
    std::string expected;
    for (const auto& [action, address] : pages) {
        QAction* item = sharedItem(action);
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
        expected += std::string(address) + "\n";
    }
    EXPECT_EQ(opener.waitForOpened(4), expected);

    SLogRecorder log;
    sharedItem("sendFeedbackToQuillfen:")->trigger();
    EXPECT_EQ(log.countMessages("Unable to send feedback to Quillfen..."), 1U);
}

// Each shared menu open over a search window that is the key window, enabled as it is just before it opens.
TEST_F(ApplicationMenusTests, ThePictureOfEachMenu)
{
    SPictureTest picture("application menus");
    std::shared_ptr<SearchWindowController> search = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    ASSERT_NE(search, nullptr);
    activate(search->getWindow());
    auto* bar = search->getWindow().findChild<QMenuBar*>(QStringLiteral("mainMenu"));
    ASSERT_NE(bar, nullptr);
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        menu->popup(search->getWindow().mapToGlobal(bar->actionGeometry(top).bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << top->text().toStdString();
        int enabled = 0;
        for (const QAction* item : menu->actions())
            enabled += (!item->isSeparator() && item->isEnabled()) ? 1 : 0;
        EXPECT_GT(enabled, 0) << top->text().toStdString();
        picture.render(*menu, top->text().remove(QLatin1Char('&')).toStdString());
        menu->hide();
        QTest::qWait(0);
    }
}

} // namespace
