// What each control of the processing pane writes into the settings and what it tells the listener.

#include "MediaAssetProcessSettingsViewController.h"

#include "COpenWithApplicationsRegistry.h"
#include "ExportLoopsSettingsWindow.h"
#include "ExportRegionsSettingsWindow.h"
#include "ExportSpecifiedPortionSettingsWindow.h"
#include "ExtendAudioToKeepTailsSettingsWindow.h"
#include "ForceSampleRateSettingsWindow.h"
#include "CQFGainAudioPlugin.h"
#include "LayoutViews.h"
#include "NormalizeSettingsWindow.h"
#include "OutlineViewItem.h"
#include "ProgramRunner.h"
#include "QFMetadataOutlineView.h"
#include "SNamingOptionsFixture.h"
#include "SProcessPaneFixture.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>

namespace {

std::string sPath(const CFolderX& folder)
{
    return folder.getPath().getCString().getBytes();
}

CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// As the user's choice arrives at a plain pop-up.
void sChoose(QComboBox& popUp, int index)
{
    // Setting the index does not emit activated, which Qt keeps for the user's choice, so the
    // signal is sent by hand. It goes out even if the index was already current.
    popUp.setCurrentIndex(index);
    emit popUp.activated(index);
}

// The format chooser's file type by its title, then the loop's next pass that runs its action.
void sChooseFileType(SProcessPane& pane, const char* title)
{
    PopUpButton& popUp = *pane.mPane.getAudioProMediaFileFormatUIHelper().getFileTypePopUpButton();
    QAction* item = SChooserHost::sFindTitle(popUp, QString::fromLatin1(title));
    // A fatal failure leaves only this helper and not the test that called it, so the test goes on
    // with the old type and fails at its own checks too.
    ASSERT_NE(item, nullptr) << title;
    SChooserHost::sChoose(popUp, *item);
}

size_t sChainRowCount(SProcessPane& pane)
{
    // Counts what the list shows, by way of the outline's data source, and not the settings'
    // array. A test can thus see whether the list followed a change of the chain.
    OutlineViewDataSource& chain = *pane.mPane.getPluginsPipelineOutlineView()->getDataSource();
    return chain.numberOfChildrenOfItem(chain.getRootItem());
}

// An application in the open-with registry, so that its controls are enabled; its index.
UInt32 sAddApplication(const STemporaryFolder& folder, const char* fileName)
{
    std::string path = folder.make("Applications") + "/" + fileName;
    // The stream is a temporary and closes at the end of the statement, so the entry is complete
    // on disk before the registry is given its path.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Test\nExec=true %f\n";
    COpenWithApplicationsRegistry::addOpenWithApplication(sFolder(path));
    // The application just added is the last one: with a count of 1 its index is 0. The registry
    // belongs to the process, so applications from earlier tests can come before it.
    return COpenWithApplicationsRegistry::getOpenWithApplicationsCount() - 1;
}

// One action on a fresh pane. mPrepare changes the settings before setup, mAct works a control
// after the window is shown, and mCheck looks at the settings and the controls. mItems holds the
// codes the listener must have been given, in order; an empty vector means that it must not have
// been told.
struct SActionCase {
    const char* mName;
    UInt32 mFileTypeID;
    UInt32 mCodecID;
    std::function<void(SProcessPane&)> mPrepare;
    std::function<void(SProcessPane&)> mAct;
    std::function<void(SProcessPane&)> mCheck;
    std::vector<UInt32> mItems;
};

} // namespace

TEST(MediaAssetProcessSettingsViewControllerActionsTests, EachControlWritesItsMembersAndReportsItsCode)
{
    STemporaryFolder folder("ProcessPaneActions");
    std::string kept = folder.make("Kept");
    std::string chosen = folder.make("Chosen");
    UInt32 application = sAddApplication(folder, "player.desktop");
    // One user option gives the naming pop-up its fourth item. The stored options count from 1, so
    // choosing index 3 below must write 4.
    sSetRegistryNamingOptions({sMakeNamingOption("Scene", {{1, ""}})});
    // Answers the folder panels from a script and keeps the requests, so that the cases can check
    // how a panel was asked for.
    SScriptedFilePanels panels;
    auto none = [](SProcessPane&) {};
    const SActionCase cases[] = {
            {"destination next to the sources", 'WAVE', 'NONE',
             [&](SProcessPane& pane) {
                 // Starts on the other row, so that the click on row 0 is a real change.
                 pane.mSettings.mDestFolderOption = 1;
                 pane.mSettings.mDestFolder = sFolder(kept);
             },
             [](SProcessPane& pane) { pane.mPane.getGeneralProDestinationMatrix()->button(0)->click(); },
             [&](SProcessPane& pane) {
                 EXPECT_EQ(pane.mSettings.mDestFolderOption, 0);
                 // The chosen folder is kept although it is not in use now. The next case relies
                 // on that: going back to row 1 finds the same folder without a new choice.
                 EXPECT_EQ(sPath(pane.mSettings.mDestFolder), kept);
                 // The button and the retain check box only make sense with a chosen folder, so
                 // they are disabled together with it.
                 EXPECT_FALSE(pane.mPane.getGeneralProDestinationSetPathButton()->isEnabled());
                 EXPECT_FALSE(pane.mPane.getGeneralProRetainOriginalFolderStructureCheckBox()->isEnabled());
             },
             {1}},
            {"the chosen folder again", 'WAVE', 'NONE',
             [&](SProcessPane& pane) {
                 pane.mSettings.mDestFolderOption = 0;
                 pane.mSettings.mDestFolder = sFolder(kept);
             },
             [](SProcessPane& pane) { pane.mPane.getGeneralProDestinationMatrix()->button(1)->click(); },
             [&](SProcessPane& pane) {
                 EXPECT_EQ(pane.mSettings.mDestFolderOption, 1);
                 EXPECT_EQ(sPath(pane.mSettings.mDestFolder), kept);
                 EXPECT_TRUE(pane.mPane.getGeneralProDestinationSetPathButton()->isEnabled());
             },
             {1}},
            {"retain structure", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getGeneralProRetainOriginalFolderStructureCheckBox()->click(); },
             [](SProcessPane& pane) { EXPECT_TRUE(pane.mSettings.mRetainStructure); }, {1}},
            {"open with", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getGeneralProOpenWithCheckBox()->click(); },
             [](SProcessPane& pane) { EXPECT_TRUE(pane.mSettings.mOpenWithEnabled); }, {1}},
            {"open-with application", 'WAVE', 'NONE', none,
             [&](SProcessPane& pane) { sChoose(*pane.mPane.getGeneralProOpenWithPopUpButton(), (int) application); },
             [&](SProcessPane& pane) {
                 EXPECT_EQ(pane.mSettings.mOpenWithApp,
                           COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(application));
             },
             {1}},
            {"set destination, OK", 'WAVE', 'NONE', none,
             [&](SProcessPane& pane) {
                 // The answer has to be in place before the click that asks for the panel. The
                 // events are processed afterwards so that a result still waiting in the loop gets
                 // delivered.
                 panels.scriptOK(chosen);
                 pane.mPane.getGeneralProDestinationSetPathButton()->click();
                 QCoreApplication::processEvents();
             },
             [&](SProcessPane& pane) {
                 EXPECT_EQ(sPath(pane.mSettings.mDestFolder), chosen);
                 EXPECT_EQ(pane.mPane.getGeneralProDestinationPathControl()->getPath(), chosen);
                 // Guards the calls of back(), which must not be made on an empty vector.
                 ASSERT_FALSE(panels.mRequests.empty());
                 EXPECT_TRUE(panels.mRequests.back().mCanChooseFolders);
                 EXPECT_TRUE(panels.mRequests.back().mCanCreateFolders);
                 EXPECT_FALSE(panels.mRequests.back().mAllowsMultipleSelection);
                 EXPECT_EQ(panels.mRequests.back().mTitle, "Choose the Destination Folder");
             },
             {1}},
            {"set destination, Cancel", 'WAVE', 'NONE',
             [&](SProcessPane& pane) { pane.mSettings.mDestFolder = sFolder(kept); },
             [&](SProcessPane& pane) {
                 // A cancelled panel must leave the folder as it was and send no message, hence
                 // the empty list of codes for this case.
                 panels.scriptCancel();
                 pane.mPane.getGeneralProDestinationSetPathButton()->click();
                 QCoreApplication::processEvents();
             },
             [&](SProcessPane& pane) { EXPECT_EQ(sPath(pane.mSettings.mDestFolder), kept); }, {}},
            {"a folder in the path control while next to the sources", 'WAVE', 'NONE',
             [](SProcessPane& pane) { pane.mSettings.mDestFolderOption = 0; },
             [&](SProcessPane& pane) { pane.mPane.getGeneralProDestinationPathControl()->urlUpdatedProc(chosen); },
             [&](SProcessPane& pane) {
                 // A folder given to the path control counts as choosing one: the option goes from
                 // 0 to 1, and the matrix has to follow so that it does not contradict the
                 // settings.
                 EXPECT_EQ(pane.mSettings.mDestFolderOption, 1);
                 EXPECT_EQ(sPath(pane.mSettings.mDestFolder), chosen);
                 EXPECT_EQ(pane.mPane.getGeneralProDestinationMatrix()->checkedId(), 1);
             },
             {1}},
            {"export regions", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getPortionExportSelectionMatrix()->button(2)->click(); },
             [](SProcessPane& pane) {
                 EXPECT_EQ(pane.mSettings.mExportPortionOption, 2);
                 // With regions exported the naming pop-up is out of use, but the option it stands
                 // for stays in the settings and reads 1.
                 EXPECT_FALSE(pane.mPane.getPortionNamingOptionPopUpButton()->isEnabled());
                 EXPECT_TRUE(pane.mPane.getPortionExportRegionsSettingsButton()->isEnabled());
                 EXPECT_EQ(pane.mSettings.mNamingOption, 1);
             },
             {1}},
            {"a user's naming option", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { sChoose(*pane.mPane.getPortionNamingOptionPopUpButton(), 3); },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mNamingOption, 4); }, {1}},
            {"limited names", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getPortionLimitFilenameLengthCheckBox()->click(); },
             [](SProcessPane& pane) { EXPECT_TRUE(pane.mSettings.mLimitFilenameLength); }, {1}},
            {"one file per channel", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { sChoose(*pane.mPane.getAudioProFormatPopUpButton(), 1); },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mSplitAudioFileOption, 1); }, {1}},
            {"normalize", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getAudioProNormalizeCheckBox()->click(); },
             [](SProcessPane& pane) {
                 EXPECT_TRUE(pane.mSettings.mNormalizeEnabled);
                 EXPECT_TRUE(pane.mPane.getAudioProNormalizeSettingsButton()->isEnabled());
             },
             {1}},
            {"keep video", SVideoTestType::kFileTypeID, 'TFK1', none,
             [](SProcessPane& pane) { pane.mPane.getAudioProRetainVideoTracksCheckBox()->click(); },
             [](SProcessPane& pane) {
                 EXPECT_TRUE(pane.mSettings.mRetainVideoTracks);
                 // The stored choice and the shown one part here: while video is kept the pop-up
                 // is disabled at index 0, but the settings hold on to 2. The next case shows why
                 // this matters, as turning video off brings index 2 back.
                 EXPECT_EQ(pane.mSettings.mSplitAudioFileOption, 2);
                 EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->currentIndex(), 0);
                 EXPECT_FALSE(pane.mPane.getAudioProFormatPopUpButton()->isEnabled());
             },
             {1}},
            {"keep video no more", SVideoTestType::kFileTypeID, 'TFK1',
             [](SProcessPane& pane) { pane.mSettings.mRetainVideoTracks = true; },
             [](SProcessPane& pane) { pane.mPane.getAudioProRetainVideoTracksCheckBox()->click(); },
             [](SProcessPane& pane) {
                 EXPECT_FALSE(pane.mSettings.mRetainVideoTracks);
                 // Nothing had to be restored in the settings; the pop-up shows the stored 2 again
                 // as soon as video is no longer kept.
                 EXPECT_EQ(pane.mSettings.mSplitAudioFileOption, 2);
                 EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->currentIndex(), 2);
             },
             {1}},
            {"force a sample rate", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { pane.mPane.getAudioProForceSampleRateCheckBox()->click(); },
             [](SProcessPane& pane) {
                 EXPECT_TRUE(pane.mSettings.mForceSampleRateEnabled);
                 EXPECT_TRUE(pane.mPane.getAudioProForceSampleRateSettingsButton()->isEnabled());
             },
             {1}},
            {"dithering", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) { sChoose(*pane.mPane.getAudioProDitheringPopUpButton(), 2); },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mDitheringOption, (UInt32) 'POW2'); }, {1}},
            {"an added dithering item", 'WAVE', 'NONE',
             [](SProcessPane& pane) { pane.mSettings.mDitheringOption = 'POW1'; },
             [](SProcessPane& pane) {
                 // The item is appended after setup, so the pane has no dithering option for index
                 // 4. Choosing it must leave 'POW1' in place and not write an unrelated value,
                 // though the listener is still told.
                 pane.mPane.getAudioProDitheringPopUpButton()->addItem("Added");
                 sChoose(*pane.mPane.getAudioProDitheringPopUpButton(), 4);
             },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mDitheringOption, (UInt32) 'POW1'); }, {1}},
            {"extend for tails off", 'WAVE', 'NONE',
             [](SProcessPane& pane) { pane.mSettings.mExtendAudioForTails = true; },
             [](SProcessPane& pane) { pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->click(); },
             [](SProcessPane& pane) {
                 // The settings button follows its check box, so the option window cannot be
                 // opened for an option that is off.
                 EXPECT_FALSE(pane.mSettings.mExtendAudioForTails);
                 EXPECT_FALSE(pane.mPane.getPluginsExtendAudioToKeepTailsSettingsButton()->isEnabled());
             },
             {2}},
            {"clearing a chain of three", 'WAVE', 'NONE',
             [](SProcessPane& pane) {
                 // Three plug-ins, so that clearing only the first or the last one would show.
                 for (int count = 0; count < 3; count++)
                     pane.mSettings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CDictionaryX()));
             },
             [](SProcessPane& pane) {
                 // Checked before the click, since the zero rows found afterwards would prove
                 // little if the list had never shown the chain.
                 EXPECT_EQ(sChainRowCount(pane), 3U);
                 pane.mPane.getPluginsClearPipelineButton()->click();
             },
             [](SProcessPane& pane) {
                 // The settings' array and the list are looked at separately, because either could
                 // be cleared without the other.
                 EXPECT_TRUE(pane.mSettings.mAudioPipeline.mArray.isEmpty());
                 EXPECT_EQ(sChainRowCount(pane), 0U);
                 EXPECT_FALSE(pane.mPane.getPluginsClearPipelineButton()->isEnabled());
             },
             {2}},
            {"no metadata", 'WAVE', 'NONE', [](SProcessPane& pane) { pane.mSettings.mMetadataOptions = 3; },
             [](SProcessPane& pane) { pane.mPane.getMetadataProduceMetadataCheckBox()->click(); },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mMetadataOptions, 0U); }, {1}},
            {"metadata again", 'WAVE', 'NONE', [](SProcessPane& pane) { pane.mSettings.mMetadataOptions = 0; },
             [](SProcessPane& pane) { pane.mPane.getMetadataProduceMetadataCheckBox()->click(); },
             [](SProcessPane& pane) { EXPECT_EQ(pane.mSettings.mMetadataOptions, 3U); }, {1}},
            {"another output type", 'WAVE', 'NONE',
             [](SProcessPane& pane) { pane.mSettings.mForceSampleRateEnabled = true; },
             [](SProcessPane& pane) { sChooseFileType(pane, "MP3"); },
             [](SProcessPane& pane) {
                 // The new type cannot force a sample rate, so the pane clears the option besides
                 // disabling its check box; otherwise a disabled control would leave a setting in
                 // force. The change is reported as one message with code 2.
                 EXPECT_EQ(pane.mSettings.mFileMediaInfo.getFileTypeID(), (UInt32) 'MP3 ');
                 EXPECT_FALSE(pane.mSettings.mForceSampleRateEnabled);
                 EXPECT_FALSE(pane.mPane.getAudioProForceSampleRateCheckBox()->isEnabled());
             },
             {2}},
            {"the chain list changed the chain", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) {
                 // The chain is changed directly, as the list would do it, and the pane learns of
                 // it only through the call after it. The clear button must then be enabled
                 // although the pane was set up with an empty chain.
                 pane.mSettings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CDictionaryX()));
                 pane.mPane.QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(
                         *pane.mPane.getPluginsPipelineOutlineView());
             },
             [](SProcessPane& pane) { EXPECT_TRUE(pane.mPane.getPluginsClearPipelineButton()->isEnabled()); }, {2}},
            {"the outline edited the metadata", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) {
                 // Calls the pane as the outline does after an edit. There is nothing to check in
                 // the settings, only that the edit is passed on with code 1.
                 pane.mPane.QFMetadataOutlineViewMetadataUpdated(*pane.mPane.getMetadataMetadataOutlineView());
             },
             none, {1}},
            {"the outline was sorted", 'WAVE', 'NONE', none,
             [](SProcessPane& pane) {
                 // Sorting changes the view and no setting, so it is reported with code 0, the
                 // same code as a switch of tabs.
                 pane.mPane.QFMetadataOutlineViewUIUpdated(*pane.mPane.getMetadataMetadataOutlineView());
             },
             none, {0}},
    };
    for (const SActionCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        // A pane for each case keeps the settings and the recorded codes of one case out of the
        // next. The registries and the script of the panels are shared.
        SProcessPane pane(entry.mFileTypeID, entry.mCodecID);
        // Comes before mPrepare, so that a case can still put its own folder in place of this one.
        pane.mSettings.mDestFolder = sFolder(kept);
        entry.mPrepare(pane);
        // The preparation had to be done by now, since setup is what brings the settings into the
        // controls.
        pane.setup();
        pane.mWindow.show();
        entry.mAct(pane);
        entry.mCheck(pane);
        // Compares all codes since the pane was made. The cancelled panel expects none, so setting
        // up and showing the pane must not report anything either.
        EXPECT_EQ(pane.takeItems(), entry.mItems);
    }
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, ATypeThatCannotForceARateClearsItAndGoingBackDoesNotSetIt)
{
    SProcessPane pane;
    pane.mSettings.mForceSampleRateEnabled = true;
    pane.setup();
    sChooseFileType(pane, "MP3");
    // The option is cleared in the settings themselves and not just hidden, so the way back to
    // WAVE has nothing to bring back: the check box is enabled again but stays off.
    EXPECT_FALSE(pane.mSettings.mForceSampleRateEnabled);
    sChooseFileType(pane, "WAVE");
    EXPECT_EQ(pane.mSettings.mFileMediaInfo.getFileTypeID(), (UInt32) 'WAVE');
    EXPECT_FALSE(pane.mSettings.mForceSampleRateEnabled);
    EXPECT_FALSE(pane.mPane.getAudioProForceSampleRateCheckBox()->isChecked());
    EXPECT_TRUE(pane.mPane.getAudioProForceSampleRateCheckBox()->isEnabled());
    // One message for each of the two type changes; clearing the sample rate option does not add
    // one of its own.
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{2, 2}));
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, ANamingOptionPastTheListStaysThroughAPortionChange)
{
    sSetRegistryNamingOptions({sMakeNamingOption("Only", {{1, ""}})});
    SProcessPane pane;
    // With one user option the pop-up ends at index 3, which is option 4. Option 7 would need
    // index 6, so the pop-up shows no selection, index -1.
    pane.mSettings.mNamingOption = 7;
    pane.setup();
    EXPECT_EQ(pane.mPane.getPortionNamingOptionPopUpButton()->currentIndex(), -1);
    // The portion change and the check box below make the pane write and show settings again while
    // the pop-up is at -1. Taking that index for a choice would store -1 + 1 = 0 in place of 7.
    pane.mPane.getPortionExportSelectionMatrix()->button(1)->click();
    EXPECT_EQ(pane.mSettings.mExportPortionOption, 1);
    EXPECT_EQ(pane.mSettings.mNamingOption, 7);
    pane.mPane.getPortionLimitFilenameLengthCheckBox()->click();
    EXPECT_EQ(pane.mSettings.mNamingOption, 7);
    EXPECT_TRUE(pane.mSettings.mLimitFilenameLength);
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{1, 1}));
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, ProducedMetadataIsToldBeforeTheControlsAreShownAgain)
{
    // The listener looks at a control the redisplay changes: at the message it still shows the old value.
    struct SProbe : MediaAssetProcessSettingsViewControllerListener {
        void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController& pane,
                                                                UInt32 item) override
        {
            mItems.push_back(item);
            // Notes what the check box shows at the moment of the message, which tells whether the
            // redisplay has run yet.
            mExtendShown.push_back(pane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
        }
        std::vector<UInt32> mItems;
        std::vector<bool> mExtendShown;
    } probe;
    SProcessPane pane;
    pane.mSettings.mExtendAudioForTails = true;
    pane.setup();
    pane.mPane.setListener(&probe);
    // Changed without the pane's knowledge, so the check box stays on until the next redisplay.
    pane.mSettings.mExtendAudioForTails = false;
    pane.mPane.getMetadataProduceMetadataCheckBox()->click();
    EXPECT_EQ(probe.mItems, (std::vector<UInt32>{1}));
    // The probe saw the check box still on, although the setting was already off: the message came
    // first. The line after the next one finds it off, so the redisplay did follow.
    EXPECT_EQ(probe.mExtendShown, (std::vector<bool>{true}));
    EXPECT_FALSE(pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
    // Other actions show the settings first.
    pane.mSettings.mExtendAudioForTails = true;
    // Here the order is the other way round. The check box was off and the setting is on again, so
    // the second true can only come from a redisplay before the message; a message sent first
    // would have recorded false.
    pane.mPane.getPortionLimitFilenameLengthCheckBox()->click();
    EXPECT_EQ(probe.mExtendShown, (std::vector<bool>{true, true}));
    pane.mPane.setListener(&pane.mListener);
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, AnEmptyOpenWithListKeepsTheApplication)
{
    // Other tests of this run have added applications: the test runs again in a program of its own.
    if (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() > 0) {
        // The filter is put together from the running test's own names, so it still selects just
        // this test if the suite or the test is renamed.
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
        std::string output;
        // /proc/self/exe names the running test binary, whatever path it was started from. The new
        // process has a registry of its own that no other test has filled, so it passes this
        // branch by and runs the checks below.
        EXPECT_EQ(sRunProgram({"/proc/self/exe", filter}, &output), 0) << output;
        // An exit status of 0 is not enough, as a run whose filter matches no test can end with it
        // too. The text shows that one test really ran and passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    CFolderX elsewhere = sFolder("/usr/share/applications/elsewhere.desktop");
    SProcessPane pane;
    // The settings take the address of elsewhere, which is declared before the pane and so
    // outlives it.
    pane.mSettings.mOpenWithApp = &elsewhere;
    pane.setup();
    QComboBox& popUp = *pane.mPane.getGeneralProOpenWithPopUpButton();
    // The one item is a message and not an application. It must never be taken for a choice, which
    // is what the rest of the test is about.
    ASSERT_EQ(popUp.count(), 1);
    EXPECT_EQ(popUp.itemText(0), "No applications available");
    EXPECT_FALSE(popUp.isEnabled());
    EXPECT_FALSE(pane.mPane.getGeneralProOpenWithCheckBox()->isEnabled());
    // An unrelated action that makes the pane write its settings. The application must come
    // through it unchanged even though the pop-up has no item for it.
    pane.mPane.getGeneralProDestinationMatrix()->button(0)->click();
    EXPECT_EQ(pane.mSettings.mOpenWithApp, &elsewhere);
    EXPECT_FALSE(pane.mSettings.mOpenWithEnabled);
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{1}));
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, NothingRunsBeforeSetUp)
{
    SProcessPane pane;
    // setup has not been called, so the pane has no settings to write to. A check box, the path
    // control's procedure and the metadata check box each have to return without touching settings
    // or telling the listener.
    pane.mPane.getPortionLimitFilenameLengthCheckBox()->click();
    pane.mPane.getGeneralProDestinationPathControl()->urlUpdatedProc("/tmp");
    pane.mPane.getMetadataProduceMetadataCheckBox()->click();
    EXPECT_TRUE(pane.mListener.mItems.empty());
}

TEST(MediaAssetProcessSettingsViewControllerActionsTests, KeysSwitchTabs)
{
    SProcessPane pane;
    pane.setup();
    pane.mWindow.show();
    QTabWidget& tabs = *pane.mPane.getMainTabView();
    tabs.setCurrentIndex(0);
    // Drops whatever was reported on the way to the first tab, so that the three codes at the end
    // belong to the three keys.
    pane.takeItems();
    tabs.tabBar()->setFocus();
    QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
    EXPECT_EQ(tabs.currentIndex(), 1);
    QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
    // The second Right has to move on from the tab that the first one reached, and Left then goes
    // back by one, to index 1.
    EXPECT_EQ(tabs.currentWidget()->objectName(), "audioPro");
    QTest::keyClick(tabs.tabBar(), Qt::Key_Left);
    EXPECT_EQ(tabs.currentIndex(), 1);
    // A switch of tabs changes no setting, so each of the three is reported with code 0.
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{0, 0, 0}));
}

namespace {

// The option window the pane runs, changed once it shows, then confirmed or cancelled by a click.
void sAnswerNextOptionWindow(const std::function<void(QWidget&)>& change, bool isOK)
{
    // Must be called before the click that opens the window. That click does not return until the
    // modal window closes, so the timer fires inside the window's own event loop. The function is
    // captured by value, because the timer may run after the caller's argument is gone.
    QTimer::singleShot(0, [change, isOK] {
        // Finds the window without knowing which case opened it; the cases convert it to its own
        // type through sWindow.
        auto* window = dynamic_cast<FormatSettingsWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        change(*window);
        QTest::mouseClick(isOK ? window->getOKButton() : window->getCancelButton(), Qt::LeftButton);
    });
}

// The other row of a two-row matrix.
void sClickOtherRow(QButtonGroup& matrix)
{
    // Row 1 leads to row 0, and anything else, even no checked row, leads to row 1. The click
    // therefore always changes the matrix, whatever the default is.
    matrix.button((matrix.checkedId() == 1) ? 0 : 1)->click();
}

template <typename TWindow> TWindow& sWindow(QWidget& window)
{
    // Converting a reference throws std::bad_cast if the window is of another type, so a button
    // that opens the wrong window is noticed.
    return dynamic_cast<TWindow&>(window);
}

// One option window. mPrepare turns on the option whose button is disabled otherwise, mButton
// finds that button and mChange alters something in the open window. mChanged compares the
// settings before and after for just that alteration, and mItem is the code expected on OK.
struct SWindowCase {
    const char* mName;
    std::function<void(CMediaAssetProcessSettings&)> mPrepare;
    std::function<QPushButton*(MediaAssetProcessSettingsViewController&)> mButton;
    std::function<void(QWidget&)> mChange;
    std::function<bool(const CMediaAssetProcessSettings&, const CMediaAssetProcessSettings&)> mChanged;
    UInt32 mItem;
};

} // namespace

TEST(MediaAssetProcessSettingsViewControllerActionsTests, OptionWindowsWriteOnlyOnOKAndTellWithoutRedisplay)
{
    using Pane = MediaAssetProcessSettingsViewController;
    using Settings = CMediaAssetProcessSettings;
    const SWindowCase cases[] = {
            {"a portion", [](Settings& settings) { settings.mExportPortionOption = 1; },
             [](Pane& pane) { return pane.getPortionExportSpecifiedPortionSettingsButton(); },
             [](QWidget& window) {
                 // Works on the window's control only. Whether the change reaches the pane's
                 // settings depends on the button that closes the window.
                 sWindow<ExportSpecifiedPortionSettingsWindow>(window).getPortionMatrix()->button(2)->click();
             },
             [](const Settings&, const Settings& after) {
                 // Only the lowest four bits tell the portion, so the other option bits are masked
                 // off. Row 2 is stored as 3, for example 0x13 & 0xF = 3. The default has to be
                 // another value, as the same test must be false after Cancel.
                 return (after.mExportSpecifiedPortionSettings.mOptions & 0xF) == 3;
             },
             1},
            {"regions", [](Settings& settings) { settings.mExportPortionOption = 2; },
             [](Pane& pane) { return pane.getPortionExportRegionsSettingsButton(); },
             [](QWidget& window) {
                 sWindow<ExportRegionsSettingsWindow>(window).getIncludeOriginalFilenameCheckBox()->click();
             },
             [](const Settings& before, const Settings& after) {
                 return after.mExportRegionsSettings.mIncludeOriginalFilename !=
                        before.mExportRegionsSettings.mIncludeOriginalFilename;
             },
             1},
            {"loops", [](Settings& settings) { settings.mExportPortionOption = 3; },
             [](Pane& pane) { return pane.getPortionExportLoopsSettingsButton(); },
             [](QWidget& window) {
                 sWindow<ExportLoopsSettingsWindow>(window).getIncludeOriginalFilenameCheckBox()->click();
             },
             [](const Settings& before, const Settings& after) {
                 return after.mExportLoopsSettings.mIncludeOriginalFilename !=
                        before.mExportLoopsSettings.mIncludeOriginalFilename;
             },
             1},
            {"normalize", [](Settings& settings) { settings.mNormalizeEnabled = true; },
             [](Pane& pane) { return pane.getAudioProNormalizeSettingsButton(); },
             [](QWidget& window) { sClickOtherRow(*sWindow<NormalizeSettingsWindow>(window).getMethodMatrix()); },
             [](const Settings& before, const Settings& after) {
                 // Compares whether the method is 1 on either side, as the matrix has two rows. A
                 // change between two values other than 1 would not count.
                 return (after.mNormalizeSettings.mMethod == 1) != (before.mNormalizeSettings.mMethod == 1);
             },
             2},
            {"force a sample rate", [](Settings& settings) { settings.mForceSampleRateEnabled = true; },
             [](Pane& pane) { return pane.getAudioProForceSampleRateSettingsButton(); },
             [](QWidget& window) { sClickOtherRow(*sWindow<ForceSampleRateSettingsWindow>(window).getMatrix()); },
             [](const Settings& before, const Settings& after) {
                 return after.mForceSampleRateOption != before.mForceSampleRateOption;
             },
             2},
            {"extend for tails", [](Settings& settings) { settings.mExtendAudioForTails = true; },
             [](Pane& pane) { return pane.getPluginsExtendAudioToKeepTailsSettingsButton(); },
             [](QWidget& window) {
                 sClickOtherRow(*sWindow<ExtendAudioToKeepTailsSettingsWindow>(window).getModeMatrix());
             },
             [](const Settings& before, const Settings& after) {
                 return after.mExtendAudioForTailsSettings.mMode != before.mExtendAudioForTailsSettings.mMode;
             },
             2},
    };
    for (const SWindowCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        SProcessPane pane;
        entry.mPrepare(pane.mSettings);
        pane.setup();
        pane.mWindow.show();
        QPushButton* button = entry.mButton(pane.mPane);
        // Fatal, because a click on a disabled button opens nothing, and the timer would then look
        // for a window that never came.
        ASSERT_TRUE(button->isEnabled());

        // A full copy, which serves both rounds: after Cancel the settings must equal it entirely,
        // and after OK they must differ from it in the way the case names.
        CMediaAssetProcessSettings before = pane.mSettings;
        // Cancel goes first, since it leaves the settings as they were and OK can then start from
        // the same state. The window is altered in both rounds, so a window that wrote its changes
        // at once would be caught here.
        sAnswerNextOptionWindow(entry.mChange, false);
        button->click();
        EXPECT_TRUE(pane.mSettings == before);
        EXPECT_FALSE(entry.mChanged(before, pane.mSettings));
        EXPECT_TRUE(pane.takeItems().empty());

        // A setting the pane shows, changed behind its back: only a redisplay would show it.
        bool limitShown = pane.mPane.getPortionLimitFilenameLengthCheckBox()->isChecked();
        // Flips the setting but not the check box. If the check box still shows the old value
        // after OK, the pane has reported the change without showing its settings again.
        pane.mSettings.mLimitFilenameLength = !limitShown;
        sAnswerNextOptionWindow(entry.mChange, true);
        button->click();
        EXPECT_TRUE(entry.mChanged(before, pane.mSettings));
        // One message with the option's own code. The cancelled round had sent none, so this one
        // comes from OK.
        EXPECT_EQ(pane.takeItems(), std::vector<UInt32>{entry.mItem});
        EXPECT_EQ(pane.mPane.getPortionLimitFilenameLengthCheckBox()->isChecked(), limitShown);
    }
}
