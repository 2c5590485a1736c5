/*
 * Tests the pane that edits copier settings: destination folder, naming option, open-with
 * application and the check boxes. SCopyPane owns the settings and the pane; a test prepares the
 * preferences and registries, calls setup, works the controls and compares them with the settings.
 * Changes to the controls reach the settings and notify the listener, while a new destination is
 * stored as a bookmark without notifying. The application and naming registries are static and
 * outlive a test, so the tests either reset them or count from what is already there.
 */
#include "MediaAssetCopierSettingsViewController.h"

#include "CData.h"
#include "CEvent.h"
#include "CMediaAssetCopierSettings.h"
#include "COpenWithApplicationsRegistry.h"
#include "CPreferences.h"
#include "LayoutViews.h"
#include "NamingOptionSettingsWindow.h"
#include "NamingOptionsViewController.h"
#include "QFTableView.h"
#include "SNamingOptionsFixture.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace {

// Keys used by these tests alone. SCopyPane removes both when it is built, so a destination stored
// by an earlier test does not leak into the next.
const SPref kLastDestinationPref("testCopyDestinationBookmarkData");
const SPref kLegacyLastDestinationPref("testCopyDestination");

CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The bytes are copied into the returned string before the temporary path and C string are
// destroyed.
std::string sPath(const CFolderX& folder)
{
    return folder.getPath().getCString().getBytes();
}

struct SListener : MediaAssetCopierSettingsViewControllerListener {
    void mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController&) override { mCount++; }
    int mCount = 0;
};

// The pane in a window over settings that the test owns, as the search window holds its session's.
struct SCopyPane {
    // Each pane starts with no stored destination and with the folder "Own" in its settings, so a
    // path ending in "Own" later shows that nothing replaced it. The naming option counts from 1.
    explicit SCopyPane(SInt32 namingOption = 1)
    {
        CPreferences::remove(kLastDestinationPref);
        CPreferences::remove(kLegacyLastDestinationPref);
        mSettings.mDestFolder = sFolder(mFolder.make("Own"));
        mSettings.mNamingOption = namingOption;
        mWindow.resize(520, 240);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mPane.getView());
        mPane.setListener(&mListener);
    }
    // Kept apart from the constructor so that a test can store preferences first: the constructor
    // removes them, and setup reads them.
    void setup() { mPane.setup(&mSettings, kLastDestinationPref, kLegacyLastDestinationPref); }
    QStringList namingTitles() const
    {
        QStringList titles;
        for (int index = 0; index < mPane.getNamingOptionPopUpButton()->count(); index++)
            titles << mPane.getNamingOptionPopUpButton()->itemText(index);
        return titles;
    }

    SInstalledColorRegistry mColors;
    STemporaryFolder mFolder{"CopyPane"};
    // Declared before the pane, so the settings are destroyed after it; the pane is given a
    // pointer to them.
    CMediaAssetCopierSettings mSettings;
    QFWindow mWindow{nullptr, Qt::Window};
    MediaAssetCopierSettingsViewController mPane;
    SListener mListener;
};

// A desktop entry in the test's folder, added to the open-with registry.
CFolderX* sAddApplication(const STemporaryFolder& folder, const std::string& fileName)
{
    std::string path = folder.make("Applications") + "/" + fileName;
    // The unnamed stream is closed at the end of this statement, so the entry is fully written
    // before the registry gets its path.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Test\nExec=true %f\n";
    COpenWithApplicationsRegistry::addOpenWithApplication(sFolder(path));
    // The entry just added is taken to be the last, at count - 1.
    return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(
            COpenWithApplicationsRegistry::getOpenWithApplicationsCount() - 1);
}

} // namespace

TEST(MediaAssetCopierSettingsViewControllerTests, AnEmptyRegistryThenAnAddedApplication)
{
    // The tests here only add to the registry, which lives as long as the program. The empty state
    // can therefore be checked only if no earlier test has added an application.
    if (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() > 0)
        GTEST_SKIP() << "the open-with registry of this program run is no longer empty";
    SCopyPane pane;
    pane.setup();
    EXPECT_FALSE(pane.mPane.getOpenWithCheckBox()->isChecked());
    EXPECT_FALSE(pane.mPane.getOpenWithCheckBox()->isEnabled());
    ASSERT_EQ(pane.mPane.getOpenWithPopUpButton()->count(), 1);
    EXPECT_EQ(pane.mPane.getOpenWithPopUpButton()->itemText(0), "No applications available");
    EXPECT_FALSE(pane.mPane.getOpenWithPopUpButton()->isEnabled());

    // Adding one elsewhere fills the pop-up and enables both controls.
    sAddApplication(pane.mFolder, "gimp.desktop");
    sAddApplication(pane.mFolder, "My.apple.app");
    // Two items and not three: the placeholder gives way to the first real application.
    ASSERT_EQ(pane.mPane.getOpenWithPopUpButton()->count(), 2);
    EXPECT_EQ(pane.mPane.getOpenWithPopUpButton()->itemText(0), "gimp");
    EXPECT_EQ(pane.mPane.getOpenWithPopUpButton()->itemText(1), "My.apple");
    EXPECT_TRUE(pane.mPane.getOpenWithCheckBox()->isEnabled());
    EXPECT_TRUE(pane.mPane.getOpenWithPopUpButton()->isEnabled());
}

TEST(MediaAssetCopierSettingsViewControllerTests, ApplicationTitlesLoseOnlyTheirSuffix)
{
    // Only one suffix at the very end is cut. "My.apple.app" loses ".app" but keeps ".apple", and
    // ".app.tool" stays whole because its ".app" is not at the end.
    const std::pair<const char*, const char*> cases[] = {
            {"My.apple.app", "My.apple"}, {"Tool.app", "Tool"}, {"Tool", "Tool"},
            {"gimp.desktop", "gimp"}, {"org.gnome.Music.desktop", "org.gnome.Music"}, {".app.tool", ".app.tool"}};
    for (const auto& [name, title] : cases) {
        CFolderX application = sFolder(std::string("/usr/share/applications/") + name);
        EXPECT_EQ(std::string(MediaAssetCopierSettingsViewController::getOpenWithApplicationTitle(application)
                                      .getCString().getBytes()), title) << name;
    }
}

TEST(MediaAssetCopierSettingsViewControllerTests, TheDestinationComesFromTheBookmarkElseTheSettings)
{
    // The states of the stored bookmark: absent, pointing to an existing folder, pointing to one
    // that was removed, and bytes that are no bookmark. Only the second may replace the
    // destination in the settings.
    enum EStored { kNothing, kBookmark, kDeletedBookmark, kGarbage };
    struct SCase {
        EStored mBookmark;
        bool mWithAlias;
        bool mExpectRemembered;
    };
    const SCase cases[] = {{kBookmark, true, true},      {kDeletedBookmark, true, false},
                           {kGarbage, true, false},      {kNothing, false, false},
                           {kDeletedBookmark, false, false}};
    for (const SCase& entry : cases) {
        SCopyPane pane;
        std::string remembered = pane.mFolder.make("Remembered");
        std::string deleted = pane.mFolder.make("Deleted");
        // The bookmark is made while the folder still exists, and the folder is removed
        // afterwards; this gives well-formed data that leads nowhere.
        CData deletedBookmark = sFolder(deleted).getURL().getFilesystemBookmarkData();
        std::filesystem::remove(deleted);
        switch (entry.mBookmark) {
            case kNothing: break;
            case kBookmark:
                CPreferences::set(kLastDestinationPref, sFolder(remembered).getURL().getFilesystemBookmarkData());
                break;
            case kDeletedBookmark: CPreferences::set(kLastDestinationPref, deletedBookmark); break;
            // The length is passed along because this is raw data: 1 byte, the 7 letters and 1
            // more byte make 9.
            case kGarbage: CPreferences::set(kLastDestinationPref, CData("\x01garbage\xff", 9)); break;
        }
        // Alias data of the older form never resolves on this desktop.
        if (entry.mWithAlias)
            CPreferences::set(kLegacyLastDestinationPref, CData("alis\x00\x02", 6));
        pane.setup();
        std::string expected = entry.mExpectRemembered ? remembered : pane.mFolder.mPath + "/Own";
        EXPECT_EQ(sPath(pane.mSettings.mDestFolder), expected) << entry.mBookmark;
        EXPECT_EQ(pane.mPane.getDestinationPathControl()->getPath(), expected) << entry.mBookmark;
        // The two sides must differ: with an alias stored the data is not empty, without one it
        // is. So setup leaves the older preference as it found it, even when it could not be used.
        EXPECT_TRUE(CPreferences::getData(kLegacyLastDestinationPref, CString::mEmpty).isEmpty() != entry.mWithAlias);
        // Filling the controls in setup is not a change by the user, so the listener hears
        // nothing.
        EXPECT_EQ(pane.mListener.mCount, 0);
    }
}

TEST(MediaAssetCopierSettingsViewControllerTests, AChosenDestinationIsRememberedAndTellsNobody)
{
    SScriptedFilePanels panels;
    SCopyPane pane;
    pane.mWindow.show();
    pane.setup();
    std::string chosen = pane.mFolder.make("Chosen");
    // The answers are used in the order given: the first setDestination is cancelled, the second
    // gets the chosen folder.
    panels.scriptCancel();
    panels.scriptOK(chosen);
    pane.mPane.setDestination();
    // Events are processed before the checks, so that an answer delivered through the event loop
    // has arrived.
    QCoreApplication::processEvents();
    EXPECT_EQ(sPath(pane.mSettings.mDestFolder), pane.mFolder.mPath + "/Own");
    ASSERT_EQ(panels.mRequests.size(), 1U);
    EXPECT_TRUE(panels.mRequests[0].mCanChooseFolders);
    EXPECT_FALSE(panels.mRequests[0].mAllowsMultipleSelection);
    // The panel opens at the current destination, which the cancel left at "Own".
    EXPECT_EQ(panels.mRequests[0].mDirectory, pane.mFolder.mPath + "/Own");
    EXPECT_EQ(panels.mRequests[0].mTitle, "Choose the Copy Destination");

    pane.mPane.setDestination();
    QCoreApplication::processEvents();
    EXPECT_EQ(sPath(pane.mSettings.mDestFolder), chosen);
    EXPECT_EQ(pane.mPane.getDestinationPathControl()->getPath(), chosen);
    CData stored = CPreferences::getData(kLastDestinationPref, CString::mEmpty);
    // The stored data is resolved back to a path, so the check does not depend on the form of the
    // bookmark.
    EXPECT_EQ(sPath(CFolderX(CURLCFImplementation::getFilesystemURLFromBookmarkData(stored, false))), chosen);

    // A folder given to the path control.
    std::string dropped = pane.mFolder.make("Dropped");
    // Calls the path control's own callback, the way a folder reaches the pane without the panel.
    pane.mPane.getDestinationPathControl()->urlUpdatedProc(dropped);
    EXPECT_EQ(sPath(pane.mSettings.mDestFolder), dropped);
    stored = CPreferences::getData(kLastDestinationPref, CString::mEmpty);
    EXPECT_EQ(sPath(CFolderX(CURLCFImplementation::getFilesystemURLFromBookmarkData(stored, false))), dropped);
    EXPECT_EQ(pane.mListener.mCount, 0);
}

TEST(MediaAssetCopierSettingsViewControllerTests, ControlsAreReadIntoTheSettingsAndEachChangeNotifies)
{
    sSetRegistryNamingOptions({sMakeNamingOption("First", {{1, ""}}), sMakeNamingOption("Second", {{3, ""}})});
    SCopyPane pane;
    // Earlier tests may have left applications in the registry. The count taken here is the index
    // of first.desktop, and second.desktop follows at first + 1.
    UInt32 first = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    sAddApplication(pane.mFolder, "first.desktop");
    CFolderX* second = sAddApplication(pane.mFolder, "second.desktop");
    pane.setup();
    pane.mWindow.show();
    pane.mPane.getRetainOriginalFolderStructureCheckBox()->click();
    EXPECT_TRUE(pane.mSettings.mRetainStructure);
    EXPECT_EQ(pane.mListener.mCount, 1);
    pane.mPane.getLimitFilenameLengthCheckBox()->click();
    EXPECT_TRUE(pane.mSettings.mLimitFilenameLength);
    pane.mPane.getOpenWithCheckBox()->click();
    EXPECT_TRUE(pane.mSettings.mOpenWithEnabled);
    EXPECT_EQ(pane.mListener.mCount, 3);

    pane.mPane.getOpenWithPopUpButton()->setCurrentIndex((int) first + 1);
    pane.mPane.getNamingOptionPopUpButton()->setCurrentIndex(4);
    // Setting the two pop-ups by program did not notify; this one call reads all controls
    // together, so the count goes from 3 to 4 and not to 5.
    pane.mPane.settingChanged();
    EXPECT_EQ(pane.mSettings.mOpenWithApp, second);
    // The pop-up counts from 0 and the setting from 1: index 4 is option 5, the second custom name
    // after the three fixed items.
    EXPECT_EQ(pane.mSettings.mNamingOption, 5);
    EXPECT_EQ(pane.mListener.mCount, 4);
    EXPECT_EQ(pane.mPane.getOpenWithPopUpButton()->currentIndex(), (int) first + 1);
}

TEST(MediaAssetCopierSettingsViewControllerTests, NamingPositionsSurviveChangedOptions)
{
    sSetRegistryNamingOptions({sMakeNamingOption("First", {{1, ""}}), sMakeNamingOption("Second", {{3, ""}})});
    {
        // Option 4 is index 3, the first name after the three fixed items.
        SCopyPane pane(4);
        pane.setup();
        EXPECT_EQ(pane.namingTitles(), (QStringList{"Original filename (change extension)",
                                                    "Original filename (add extension)",
                                                    "Original filename (no change)", "First", "Second"}));
        EXPECT_EQ(pane.mPane.getNamingOptionPopUpButton()->currentIndex(), 3);
        sSetRegistryNamingOptions({sMakeNamingOption("New", {{1, ""}}), sMakeNamingOption("First", {{1, ""}})});
        EXPECT_EQ(pane.namingTitles().mid(3), (QStringList{"New", "First"}));
        // The position is kept, not the name: index 3 was "First" and is now "New", and the stored
        // option stays 4.
        EXPECT_EQ(pane.mPane.getNamingOptionPopUpButton()->currentIndex(), 3);
        EXPECT_EQ(pane.mSettings.mNamingOption, 4);
    }
    {
        // An option beyond the list selects nothing and stays as stored through a toggle.
        SCopyPane pane(6);
        // The registry still holds the two options set above, so the list has 3 + 2 = 5 items and
        // option 6 has none.
        pane.setup();
        EXPECT_EQ(pane.mPane.getNamingOptionPopUpButton()->currentIndex(), -1);
        pane.mPane.getLimitFilenameLengthCheckBox()->click();
        // With nothing selected the index is -1, which would count as option 0 if it were read
        // back. The toggle must store the check box alone and leave the 6.
        EXPECT_EQ(pane.mSettings.mNamingOption, 6);
        EXPECT_TRUE(pane.mSettings.mLimitFilenameLength);
        EXPECT_EQ(pane.mListener.mCount, 1);
    }
}

TEST(MediaAssetCopierSettingsViewControllerTests, CommittedNamingOptionsFollowTheThreeFixedItems)
{
    sSetRegistryNamingOptions({sMakeNamingOption("Take", {{1, ""}})});
    SCopyPane pane(4);
    pane.setup();
    NamingOptionsViewController editor;
    QFWindow editorWindow(nullptr, Qt::Window);
    (new QVBoxLayout(&editorWindow))->addWidget(editor.loadView());
    // The option passes through the editor in steps: it is created, named in its window, accepted
    // with ok, and reaches the registry and so the pane's pop-up at commitChanges.
    editor.newNamingOption();
    editor.getNamingOptionSettingsWindow()->findChild<QLineEdit*>("nameTextField")->setText("Added");
    editor.getNamingOptionSettingsWindow()->ok();
    editor.commitChanges();
    EXPECT_EQ(pane.namingTitles().mid(3), (QStringList{"Take", "Added"}));
    // The new name is appended after "Take", so the selected position does not move.
    EXPECT_EQ(pane.mPane.getNamingOptionPopUpButton()->currentIndex(), 3);
}

TEST(MediaAssetCopierSettingsViewControllerTests, OtherEventsAreNotHandled)
{
    SCopyPane pane;
    pane.setup();
    // A foreign event is declined, while the registry's change event below is taken and answered
    // with 0.
    EXPECT_EQ(pane.mPane.handleEvent(CEvent('Ses1')), CEvent::kNotHandledError);
    EXPECT_EQ(pane.mPane.handleEvent(CEvent(CNamingOptionsRegistry::kOptionsChangedEventKind)), 0);
}

TEST(MediaAssetCopierSettingsViewControllerTests, ApplicationIconsAreTheEntrysIconAtTheMenuFontsSize)
{
    // setup is not called here: the pop-up follows the registry from the moment the pane exists.
    SCopyPane pane;
    std::string iconPath = pane.mFolder.mPath + "/icon.png";
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(iconPath)));
    std::string withIcon = pane.mFolder.make("Applications") + "/painted.desktop";
    std::ofstream(withIcon) << "[Desktop Entry]\nType=Application\nExec=paint %f\nIcon=" << iconPath << "\n";
    COpenWithApplicationsRegistry::addOpenWithApplication(sFolder(withIcon));
    sAddApplication(pane.mFolder, "plain.desktop");
    QComboBox& popUp = *pane.mPane.getOpenWithPopUpButton();
    int count = popUp.count();
    ASSERT_GE(count, 2);
    // The two entries added above are the last two items, whatever was there before: count - 2 has
    // the icon, count - 1 names none.
    QIcon icon = popUp.itemIcon(count - 2);
    ASSERT_FALSE(icon.isNull());
    int side = QApplication::font("QMenu").pointSize();
    // The 64 by 64 image must have been scaled to a square whose side is the point size of the
    // menu font.
    EXPECT_EQ(icon.availableSizes().value(0), QSize(side, side));
    EXPECT_TRUE(popUp.itemIcon(count - 1).isNull());
}
