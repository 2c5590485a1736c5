/*
 * Opens the preferences window, selects each of its tabs in turn, renders it as a picture and
 * checks that the controls listed for that tab are shown, have a size and lie inside the tab view.
 * One table drives the loop, and its order has to match the order of the tabs because both are
 * read with the same index. After the loop come the layout of the two buttons below the tabs, the
 * closing of the window and a check that no text of its strings table is missing.
 */
#include "Application/PreferencesWindowController.h"

#include "CMediaStartUp.h"
#include "CPreferencesStore.h"
#include "MediaAssetsColumnSettings.h"
#include "QFWindow.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"
#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

TEST(PreferencesWindowPictureTests, EveryTab)
{
    CMediaStartUp::run();
    // The initialiser of a local static runs once per process, so repeating the test does not set
    // the metadata up again.
    static bool sIsSetUp = (sSetupMetadata(), true);
    (void) sIsSetUp;
    Host::CPreferencesStore::forgetDomains();
    SInstalledColorRegistry colors;
    SPictureTest picture("preferences window");
    SRNPreferencesWindowController controller;
    controller.showWindow();
    QFWindow& window = controller.getWindow();
    // Everything below measures or renders the window, so the test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        const char* mPicture;
        std::vector<const char*> mControls;
    } tabs[] = {
            {"general",
             {"generalImportSpotlightCommentsCheckBox", "generalImportErrorReportingPopUpButton",
              "generalDisplayTimeReferencePopUpButton", "generalDisplayHelpInAssetListCheckBox",
              "generalEditingDoubleClickInAssetListPopUpButton", "generalEditingDoubleClickInOtherListsPopUpButton",
              "generalPlaybackReadAheadBufferSizeSlider", "generalPlaybackReadAheadBufferSizeTextField",
              "generalProcessingLogErrorsAndContinueProcessingCheckBox",
              "generalProcessingPutProcessingInfoInSpotlightCommentsCheckBox",
              "generalProcessingAutomaticallyMakeOutputFormatValidCheckBox",
              "generalProcessingSplitFilesNamingPopUpButton", "generalProcessingSampleRatePopUpButton",
              "generalSplitAudioFileExtensionSetsParentView", "generalNamingOptionsParentView"}},
            {"database",
             {"databaseMetadataColumnTitle1TextField", "databaseMetadataColumnTitle15TextField",
              "databaseMetadataColumnTitle16TextField", "databaseMetadataColumnTitle30TextField",
              "databaseAnalyzeAssetsCheckBox"}},
            {"search", {"searchOutlineView"}},
            {"convert",
             {"convertOutlineView", "convertAnalyzeImportedAssetsCheckBox",
              "convertDisplayAlertForUnsavedChangesCheckBox"}},
            {"rapid convert", {"rapidConvertParentView", "MediaAssetProcessSettingsView"}},
    };
    QTabWidget& tabView = *controller.getTabView();
    // Both arrays are indexed up to the tab view's count, so a sixth tab would read past their
    // ends if this did not stop the test first.
    ASSERT_EQ(tabView.count(), (int) std::size(tabs));
    const char* titles[] = {"General", "Database", "Search", "Convert", "Rapid Convert"};
    for (int index = 0; index < tabView.count(); index++) {
        SCOPED_TRACE(tabs[index].mPicture);
        EXPECT_EQ(tabView.tabText(index).toStdString(), titles[index]);
        tabView.setCurrentIndex(index);
        // Lets the pending events run, so that the newly selected page is laid out before it is
        // rendered and measured.
        QTest::qWait(0);
        picture.render(window, tabs[index].mPicture);
        for (const char* name : tabs[index].mControls) {
            // The search covers the whole window and can find a control on another tab; the
            // visibility check below then fails, since pages that are not current are hidden.
            const QWidget* control = sFindNamed(&window, name);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisibleTo(&window)) << name;
            QRect frame = SPictureTest::frameIn(*control, window);
            EXPECT_TRUE(QRect(SPictureTest::frameIn(tabView, window)).contains(frame)) << name;
            EXPECT_FALSE(frame.isEmpty()) << name;
        }
    }

    // The tabs above, Cancel then OK in the bottom right corner below them.
    QRect tabsFrame = SPictureTest::frameIn(tabView, window);
    QRect cancel = SPictureTest::frameIn(*controller.getCancelButton(), window);
    QRect ok = SPictureTest::frameIn(*controller.getOkButton(), window);
    // Vertical positions grow downwards, so a larger top means lower in the window.
    EXPECT_GT(cancel.top(), tabsFrame.bottom());
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_LT(cancel.right(), ok.left());
    // In a window 600 wide, the right edge of OK has to lie beyond 560.
    EXPECT_GT(ok.right(), window.width() - 40);
    EXPECT_EQ(window.objectName(), QStringLiteral("SRNPreferencesWindow"));
    controller.closeWindow();
    // Every text the window asked of its table is there.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_NE(missing.rfind(std::string(PreferencesWindowController::kStringsTable) + ":", 0), 0U) << missing;
}

} // namespace
