/*
 * Builds a process settings pane through the SProcessPane fixture, drives it with settings, events
 * and presets, and reads its Qt widgets back. The usual path is to change pane.mSettings, call
 * setup() or, once set up, updateUI(), and compare what the widgets show. The settings object is
 * shared both ways: the pane displays it, and choosing a preset overwrites it. Reports from the
 * pane collect in mListener.mItems, which takeItems() drains, so a test empties it before the step
 * it measures. Naming options, applications and presets live in registries outside the pane, so
 * tests that depend on their contents fill or clear them first.
 */
#include "MediaAssetProcessSettingsViewController.h"

#include "CDictionaryX.h"
#include "CEvent.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "COpenWithApplicationsRegistry.h"
#include "CQFGainAudioPlugin.h"
#include "QFMetadataOutlineView.h"
#include "QFSplitView.h"
#include "SNamingOptionsFixture.h"
#include "SProcessPaneFixture.h"
#include "STemporaryFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>

namespace {

// Qt gives -1 when no button is checked, so the result can be compared directly with a row number
// or with "no row".
int sCheckedRow(const QButtonGroup& matrix)
{
    return matrix.checkedId();
}

} // namespace

// Covers the state after construction alone: setup() is deliberately not called here, so every
// value comes from loading the pane and not from the settings.
TEST(MediaAssetProcessSettingsViewControllerTests, LoadingSelectsTheAudioTabAndSetsTheListsUp)
{
    SProcessPane pane;
    QTabWidget& tabs = *pane.mPane.getMainTabView();
    // This has to stop the test on failure, because the loop below dereferences widget(index),
    // which is null past the last tab.
    ASSERT_EQ(tabs.count(), 5);
    const char* identifiers[] = {"general", "portion", "audioPro", "plugins", "metadata"};
    for (int index = 0; index < 5; index++)
        EXPECT_EQ(tabs.widget(index)->objectName(), identifiers[index]);
    EXPECT_EQ(tabs.currentWidget()->objectName(), "audioPro");
    QFSplitView& split = *pane.mPane.getPluginsSplitView();
    EXPECT_FALSE(split.isHorizontal());
    ASSERT_EQ(split.getSubviewCount(), 2);
    for (int position = 0; position < 2; position++) {
        EXPECT_EQ(split.getSubviewAtPosition(position)->getMinDimension(), 200.0);
        EXPECT_EQ(split.getSubviewAtPosition(position)->getMaxDimension(), 0.0);
    }
    EXPECT_FALSE(pane.mPane.getPluginsPluginsOutlineView()->isShowingPipeline());
    EXPECT_FALSE(pane.mPane.getMetadataCopyFromSelectionButton()->isEnabled());
    EXPECT_TRUE(pane.mPane.getMetadataMetadataOutlineView()->showContextualMenu());
    // Nothing is read before set-up: the controls' own events change nothing.
    pane.mPane.updateUI();
    // The result 0 means the event counts as handled even this early, while the empty listener
    // shows that handling it reported nothing.
    EXPECT_EQ(pane.mPane.handleEvent(CEvent(CNamingOptionsRegistry::kOptionsChangedEventKind)), 0);
    EXPECT_TRUE(pane.mListener.mItems.empty());
}

// The options act as bits. Bit 0 shows the copy button; going from 1 to 3 adds bit 1, which raises
// the categories from 17 (16 + 1) to 145 (128 + 16 + 1).
TEST(MediaAssetProcessSettingsViewControllerTests, OptionsShowCopyFromSelectionAndChooseTheMetadataFamilies)
{
    struct SCase {
        UInt32 mOptions;
        bool mShowsCopy;
        UInt32 mCategories;
    };
    for (const SCase& entry : {SCase{0, false, 17}, SCase{1, true, 17}, SCase{3, true, 145}}) {
        SProcessPane pane;
        pane.setup(entry.mOptions);
        // isHidden() reads the widget's own hidden state. isVisible() would also depend on every
        // parent being on screen, so it could be false for a button that is meant to show.
        EXPECT_EQ(!pane.mPane.getMetadataCopyFromSelectionButton()->isHidden(), entry.mShowsCopy) << entry.mOptions;
        EXPECT_EQ(pane.mPane.getMetadataMetadataOutlineView()->metadataItemsCategories(), entry.mCategories)
                << entry.mOptions;
        // Addresses are compared here and for the file media info below, so the pane must refer to
        // the members of the shared settings; an equal copy would fail.
        EXPECT_EQ(pane.mPane.getMetadataMetadataOutlineView()->metadataSource(), &pane.mSettings.mMetadataSource);
        EXPECT_TRUE(pane.mPane.getPluginsPipelineOutlineView()->isShowingPipeline());
        EXPECT_EQ(pane.mPane.getAudioProMediaFileFormatUIHelper().getFileMediaInfo(), &pane.mSettings.mFileMediaInfo);
    }
}

TEST(MediaAssetProcessSettingsViewControllerTests, OnlyASelectionOfOneAssetCanBeCopiedFrom)
{
    SProcessPane pane;
    // Option 1 makes the copy button visible, so the test looks at the enabled state of a button
    // the user could really see.
    pane.setup(1);
    // The counts rise and then fall, so the button has to be switched off again both by a second
    // asset and by an empty selection.
    for (UInt32 count : {0U, 1U, 2U, 1U, 0U}) {
        CMediaAssetArray selection(true);
        for (UInt32 index = 0; index < count; index++)
            selection.add(new CMediaAsset(nullptr));
        pane.mPane.setSelectedMediaAssets(selection, selection);
        EXPECT_EQ(pane.mPane.getMetadataCopyFromSelectionButton()->isEnabled(), count == 1) << count;
    }
    EXPECT_TRUE(pane.mListener.mItems.empty());
}

// Each control has its own rule, and being checked is separate from being enabled. A checkbox
// shows its setting even when the output type makes it unusable, as the MP3 row does with a forced
// rate that is checked but disabled.
TEST(MediaAssetProcessSettingsViewControllerTests, TheAudioControlsFollowTheSettingsAndTheOutputType)
{
    struct SCase {
        const char* mName;
        UInt32 mFileTypeID;
        UInt32 mCodecID;
        bool mRetainVideo;
        SInt32 mSplit;
        bool mForceRate;
        // Expected.
        int mLayoutIndex;
        bool mLayoutEnabled;
        bool mRetainEnabled;
        bool mForceEnabled;
        bool mForceButtonEnabled;
    };
    // The layout index equals the split option unless video is retained, which gives index 0 and a
    // disabled pop-up: split 2 shows as 0 in the first row and as 2 in the second. For the video
    // type, retaining is offered with split 2 but not with split 1. The rate button needs a type
    // that can force a rate and the setting switched on, so of the two WAVE rows only the first
    // enables it.
    const SCase cases[] = {
            {"retained video shows one file", SVideoTestType::kFileTypeID, 'TFK1', true, 2, false, 0, false, true,
             false, false},
            {"a video type as the source", SVideoTestType::kFileTypeID, 'TFK1', false, 2, false, 2, true, true, false,
             false},
            {"a video type split per channel", SVideoTestType::kFileTypeID, 'TFK1', false, 1, false, 1, true, false,
             false, false},
            {"WAVE forces a rate", 'WAVE', 'NONE', false, 0, true, 0, true, false, true, true},
            {"WAVE not forcing", 'WAVE', 'NONE', false, 0, false, 0, true, false, true, false},
            {"MP3 cannot force", 'MP3 ', 'LAME', false, 2, true, 2, true, false, false, false},
            {"no write info", 'TFMC', 'TFK1', true, 2, true, 0, false, false, false, false},
    };
    for (const SCase& entry : cases) {
        // The output type is a constructor argument of the fixture, so each row needs a fresh
        // pane, with its settings written before setup() reads them.
        SProcessPane pane(entry.mFileTypeID, entry.mCodecID);
        pane.mSettings.mRetainVideoTracks = entry.mRetainVideo;
        pane.mSettings.mSplitAudioFileOption = entry.mSplit;
        pane.mSettings.mForceSampleRateEnabled = entry.mForceRate;
        pane.setup();
        EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->currentIndex(), entry.mLayoutIndex) << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->isEnabled(), entry.mLayoutEnabled) << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProRetainVideoTracksCheckBox()->isChecked(), entry.mRetainVideo) << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProRetainVideoTracksCheckBox()->isEnabled(), entry.mRetainEnabled)
                << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProForceSampleRateCheckBox()->isChecked(), entry.mForceRate) << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProForceSampleRateCheckBox()->isEnabled(), entry.mForceEnabled) << entry.mName;
        EXPECT_EQ(pane.mPane.getAudioProForceSampleRateSettingsButton()->isEnabled(), entry.mForceButtonEnabled)
                << entry.mName;
        // The pane changes no setting while it shows them.
        EXPECT_EQ(pane.mSettings.mSplitAudioFileOption, entry.mSplit) << entry.mName;
    }
}

// Retaining video only overrides what is displayed. The split option stays 2 in the settings, so
// index 2 returns as soon as retaining is off, without being chosen again.
TEST(MediaAssetProcessSettingsViewControllerTests, RetainedVideoHidesTheFileLayoutUntilItIsOff)
{
    SProcessPane pane(SVideoTestType::kFileTypeID, 'TFK1');
    pane.mSettings.mSplitAudioFileOption = 2;
    pane.mSettings.mRetainVideoTracks = true;
    pane.setup();
    EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->currentIndex(), 0);
    pane.mSettings.mRetainVideoTracks = false;
    pane.mPane.updateUI();
    EXPECT_EQ(pane.mPane.getAudioProFormatPopUpButton()->currentIndex(), 2);
    EXPECT_TRUE(pane.mPane.getAudioProFormatPopUpButton()->isEnabled());
}

TEST(MediaAssetProcessSettingsViewControllerTests, DitheringShowsTheFourCodesAndLeavesOthers)
{
    SProcessPane pane;
    pane.setup();
    // The order matters because one pane serves all rows. 'POW1' selects index 1, and the two
    // unknown values after it must leave that index alone; placed after 'POW3' instead, they would
    // have to expect 3.
    const std::pair<UInt32, int> cases[] = {{'POW2', 2}, {0, 0}, {'POW3', 3}, {'POW1', 1}, {'POW9', 1}, {7, 1}};
    for (const auto& [option, index] : cases) {
        pane.mSettings.mDitheringOption = option;
        pane.mPane.updateUI();
        EXPECT_EQ(pane.mPane.getAudioProDitheringPopUpButton()->currentIndex(), index) << option;
        EXPECT_TRUE(pane.mPane.getAudioProDitheringPopUpButton()->isEnabled());
    }
}

TEST(MediaAssetProcessSettingsViewControllerTests, ThePortionAndDestinationControlsAreEnabledByTheirChoice)
{
    SProcessPane pane;
    pane.setup();
    struct SCase {
        SInt32 mPortion;
        bool mSpecified, mRegions, mLoops, mNaming;
    };
    // Choices 1, 2 and 3 each enable just their own settings button, and naming is available for 0
    // and 1 only. The value 5 matches no row and follows 3, so the pane must clear the earlier row
    // and disable all four controls.
    for (const SCase& entry : {SCase{0, false, false, false, true}, SCase{1, true, false, false, true},
                               SCase{2, false, true, false, false}, SCase{3, false, false, true, false},
                               SCase{5, false, false, false, false}}) {
        pane.mSettings.mExportPortionOption = entry.mPortion;
        pane.mPane.updateUI();
        // Rows and option values coincide from 0 to 3. Anything higher is expected as -1, the
        // value of a group with nothing checked.
        int expectedRow = (entry.mPortion <= 3) ? entry.mPortion : -1;
        EXPECT_EQ(sCheckedRow(*pane.mPane.getPortionExportSelectionMatrix()), expectedRow) << entry.mPortion;
        EXPECT_EQ(pane.mPane.getPortionExportSpecifiedPortionSettingsButton()->isEnabled(), entry.mSpecified);
        EXPECT_EQ(pane.mPane.getPortionExportRegionsSettingsButton()->isEnabled(), entry.mRegions);
        EXPECT_EQ(pane.mPane.getPortionExportLoopsSettingsButton()->isEnabled(), entry.mLoops);
        EXPECT_EQ(pane.mPane.getPortionNamingOptionPopUpButton()->isEnabled(), entry.mNaming) << entry.mPortion;
        EXPECT_TRUE(pane.mPane.getPortionLimitFilenameLengthCheckBox()->isEnabled());
    }
    // Going to 1 and back to 0 checks that the path button and the structure checkbox are disabled
    // again, not just enabled once.
    for (SInt32 destination : {0, 1, 0}) {
        pane.mSettings.mDestFolderOption = destination;
        // The setting is true exactly when the checkbox is disabled, so checked and enabled always
        // differ here and a mix-up of the two would fail.
        pane.mSettings.mRetainStructure = destination == 0;
        pane.mPane.updateUI();
        EXPECT_EQ(sCheckedRow(*pane.mPane.getGeneralProDestinationMatrix()), destination);
        EXPECT_EQ(pane.mPane.getGeneralProDestinationSetPathButton()->isEnabled(), destination == 1);
        EXPECT_EQ(pane.mPane.getGeneralProRetainOriginalFolderStructureCheckBox()->isEnabled(), destination == 1);
        EXPECT_EQ(pane.mPane.getGeneralProRetainOriginalFolderStructureCheckBox()->isChecked(), destination == 0);
    }
}

TEST(MediaAssetProcessSettingsViewControllerTests, ThePlugInsAndMetadataControlsFollowTheSettings)
{
    SProcessPane pane;
    // Starts with everything off and an empty pipeline, so each expectation after updateUI() has
    // to be the opposite of the one before it.
    pane.mSettings.mExtendAudioForTails = false;
    pane.mSettings.mMetadataOptions = 0;
    pane.setup();
    EXPECT_FALSE(pane.mPane.getPluginsClearPipelineButton()->isEnabled());
    EXPECT_FALSE(pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
    EXPECT_FALSE(pane.mPane.getPluginsExtendAudioToKeepTailsSettingsButton()->isEnabled());
    EXPECT_FALSE(pane.mPane.getMetadataProduceMetadataCheckBox()->isChecked());
    // One plug-in is enough to enable the clear button. The settings are changed directly, so the
    // widgets keep their old state until updateUI() runs.
    pane.mSettings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CDictionaryX()));
    pane.mSettings.mExtendAudioForTails = true;
    pane.mSettings.mMetadataOptions = 3;
    pane.mPane.updateUI();
    EXPECT_TRUE(pane.mPane.getPluginsClearPipelineButton()->isEnabled());
    EXPECT_TRUE(pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
    EXPECT_TRUE(pane.mPane.getPluginsExtendAudioToKeepTailsSettingsButton()->isEnabled());
    EXPECT_TRUE(pane.mPane.getMetadataProduceMetadataCheckBox()->isChecked());
}

TEST(MediaAssetProcessSettingsViewControllerTests, UISettingsKeepTheTabAndIgnoreWhatIsNoTab)
{
    SProcessPane pane;
    pane.setup();
    CDictionaryX stored = pane.mPane.getUISettings();
    // The stored tab counts from 1: audioPro is at index 2 and is saved as 3. The default of 0 is
    // no valid tab, so a missing key would fail the comparison.
    EXPECT_EQ(stored.getSInt32(CString("tabSelected"), 0), 3);
    EXPECT_EQ(stored.getValueType(CString("fileFormatUIHelper")), CDictionaryImplementation::kValueTypeDictionary);
    EXPECT_EQ(stored.getValueType(CString("metadataOutlineView")), CDictionaryImplementation::kValueTypeDictionary);

    struct SCase {
        const char* mName;
        std::function<void(CDictionaryX&)> mFill;
        int mExpectedIndex;
    };
    // Only integers from 1 to 5 select a tab. A missing key, the text "2", 0 and 6 all leave the
    // current tab, index 4, as it was; the text is not converted to a number.
    const SCase cases[] = {
            {"the third tab", [](CDictionaryX& settings) { settings.setSInt32(CString("tabSelected"), 3); }, 2},
            {"the first tab", [](CDictionaryX& settings) { settings.setSInt32(CString("tabSelected"), 1); }, 0},
            {"no key", [](CDictionaryX&) {}, 4},
            {"text", [](CDictionaryX& settings) { settings.setString(CString("tabSelected"), CString("2")); }, 4},
            {"zero", [](CDictionaryX& settings) { settings.setSInt32(CString("tabSelected"), 0); }, 4},
            {"past the tabs", [](CDictionaryX& settings) { settings.setSInt32(CString("tabSelected"), 6); }, 4},
            {"a wrongly typed chooser entry",
             [](CDictionaryX& settings) {
                 settings.setSInt32(CString("tabSelected"), 2);
                 // Wrong types for the two nested entries must not keep the valid tab from being
                 // restored: 2 still selects index 1.
                 settings.setString(CString("fileFormatUIHelper"), CString("x"));
                 settings.setSInt32(CString("metadataOutlineView"), 4);
             },
             1},
    };
    for (const SCase& entry : cases) {
        // Starting each row on the last tab makes an ignored value visible, as no row that selects
        // a tab expects index 4.
        pane.mPane.getMainTabView()->setCurrentIndex(4);
        CDictionaryX settings;
        entry.mFill(settings);
        pane.mPane.setUISettings(settings);
        EXPECT_EQ(pane.mPane.getMainTabView()->currentIndex(), entry.mExpectedIndex) << entry.mName;
        // Reading the settings back closes the round trip: index 2 must be saved as 3 again.
        EXPECT_EQ(pane.mPane.getUISettings().getSInt32(CString("tabSelected"), 0), entry.mExpectedIndex + 1);
    }
}

TEST(MediaAssetProcessSettingsViewControllerTests, ATabChangeTellsOfTheDisplayOnly)
{
    SProcessPane pane;
    pane.setup();
    // This is a copy by value, so the later comparison can reveal a change that the pane made to
    // the shared settings.
    CMediaAssetProcessSettings before = pane.mSettings;
    // Set-up leaves index 2 selected, and Qt signals only real changes of tab. Moving to 0 and
    // then to 4 is therefore two changes, giving two reports of item 0.
    pane.mPane.getMainTabView()->setCurrentIndex(0);
    pane.mPane.getMainTabView()->setCurrentIndex(4);
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{0, 0}));
    EXPECT_TRUE(pane.mSettings == before);
}

TEST(MediaAssetProcessSettingsViewControllerTests, SavedNamingOptionsRebuildThePopUpAndKeepTheChoice)
{
    sSetRegistryNamingOptions({sMakeNamingOption("Scene", {{1, ""}}), sMakeNamingOption("Take", {{3, ""}})});
    SProcessPane pane;
    // With three built-in entries and two registered ones, setting 5 is shown at index 4, the
    // second registered option, "Take".
    pane.mSettings.mNamingOption = 5;
    pane.setup();
    pane.mPane.getMainTabView()->setCurrentIndex(1);
    // Removes the report caused by the tab change, so the empty listener at the end speaks only
    // for the registry changes.
    pane.takeItems();
    QComboBox& naming = *pane.mPane.getPortionNamingOptionPopUpButton();
    EXPECT_EQ(naming.currentText(), "Take");
    // No updateUI() follows: the change in the registry alone has to reach the pane and rebuild
    // the pop-up, to three built-in entries plus three registered ones.
    sSetRegistryNamingOptions({sMakeNamingOption("Intro", {{1, ""}}), sMakeNamingOption("Scene", {{1, ""}}),
                               sMakeNamingOption("Take 2", {{3, ""}})});
    ASSERT_EQ(naming.count(), 6);
    EXPECT_EQ(naming.itemText(0), "Original filename (change extension)");
    EXPECT_EQ(naming.itemText(5), "Take 2");
    // The choice stays a position.
    EXPECT_EQ(naming.currentIndex(), 4);
    EXPECT_EQ(pane.mSettings.mNamingOption, 5);
    // An option past the list selects nothing.
    sSetRegistryNamingOptions({});
    // Only the built-in entries remain, so index 4 no longer exists. The setting keeps its 5
    // although nothing is selected.
    EXPECT_EQ(naming.count(), 3);
    EXPECT_EQ(naming.currentIndex(), -1);
    EXPECT_EQ(pane.mSettings.mNamingOption, 5);
    EXPECT_TRUE(pane.mListener.mItems.empty());
}

TEST(MediaAssetProcessSettingsViewControllerTests, AnAddedApplicationRefillsEnablesAndReselects)
{
    STemporaryFolder folder("ProcessPaneApplications");
    SProcessPane pane;
    pane.setup();
    QComboBox& popUp = *pane.mPane.getGeneralProOpenWithPopUpButton();
    // Both controls are disabled by hand, so finding them enabled later proves that adding the
    // application did it.
    pane.mPane.getGeneralProOpenWithCheckBox()->setEnabled(false);
    popUp.setEnabled(false);
    // The registry may already hold applications, so the test works from the count it finds; the
    // new entry is then expected at that index, after the existing ones.
    UInt32 before = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    std::string path = folder.make("Applications") + "/sox-player.desktop";
    // The Name inside the entry differs from the file name on purpose: the pop-up is expected to
    // show "sox-player", the file name without its extension, and not "Player".
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Player\nExec=true %f\n";
    COpenWithApplicationsRegistry::addOpenWithApplication(
            CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0)));
    ASSERT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), before + 1);
    ASSERT_EQ(popUp.count(), (int) before + 1);
    EXPECT_EQ(popUp.itemText((int) before), "sox-player");
    EXPECT_TRUE(pane.mPane.getGeneralProOpenWithCheckBox()->isEnabled());
    EXPECT_TRUE(popUp.isEnabled());

    // The settings' application is selected again by its name.
    pane.mSettings.mOpenWithApp = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(before);
    pane.mSettings.mOpenWithEnabled = true;
    // Moves the pop-up to the first entry, so that updateUI() has to find the stored application
    // by itself.
    popUp.setCurrentIndex(0);
    pane.mPane.updateUI();
    EXPECT_EQ(popUp.currentIndex(), (int) before);
    EXPECT_TRUE(pane.mPane.getGeneralProOpenWithCheckBox()->isChecked());

    // The preset pop-up is selected again too.
    while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
        CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
    preset->setName(CString("Same"));
    // The preset is given the pane's current settings, including the application chosen above, and
    // is the entry expected to be selected after the event.
    preset->setSettings(pane.mSettings);
    PopUpButton& presets = *pane.mPane.getPresetsViewController().getPresetPopUpButton();
    // The preset was created after the pane, so the menu must be reloaded before it lists it.
    // Selecting the first item then moves the selection away, which makes the reselection by the
    // event observable.
    pane.mPane.getPresetsViewController().reloadPresetPopUpButton();
    presets.selectItem(presets.getPopUpMenu().actions().front());
    EXPECT_EQ(pane.mPane.handleEvent(CEvent(COpenWithApplicationsRegistry::kAddedEventKind)), 0);
    EXPECT_EQ(presets.getSelectedItem(), presets.getPopUpMenu().actions().back());
    CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    EXPECT_TRUE(pane.mListener.mItems.empty());
}

TEST(MediaAssetProcessSettingsViewControllerTests, OtherEventsAreNotHandled)
{
    SProcessPane pane;
    pane.setup();
    // Results separate the two outcomes: 0 for the two registry events that the pane knows,
    // kNotHandledError for anything else, whether the event is built from one code or from two.
    EXPECT_EQ(pane.mPane.handleEvent(CEvent('Ses1')), CEvent::kNotHandledError);
    EXPECT_EQ(pane.mPane.handleEvent(CEvent('Cust', 'AsUp')), CEvent::kNotHandledError);
    EXPECT_EQ(pane.mPane.handleEvent(CEvent(CNamingOptionsRegistry::kOptionsChangedEventKind)), 0);
    EXPECT_EQ(pane.mPane.handleEvent(CEvent(COpenWithApplicationsRegistry::kAddedEventKind)), 0);
}

TEST(MediaAssetProcessSettingsViewControllerTests, AChosenPresetIsShownAndToldAsSettingsThenChain)
{
    while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
        CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    // Starts from the fixture's settings and changes the tails option, the portion and the
    // pipeline, so that widgets on different tabs have to change when the preset is applied.
    CMediaAssetProcessSettings presetSettings = sPaneSettings();
    presetSettings.mExtendAudioForTails = false;
    presetSettings.mExportPortionOption = 2;
    presetSettings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CDictionaryX()));
    CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
    preset->setName(CString("Regions"));
    preset->setSettings(presetSettings);

    SProcessPane pane;
    // Set to the opposite of the preset's value, so the checkbox must really flip.
    pane.mSettings.mExtendAudioForTails = true;
    pane.setup();
    pane.mPane.getMainTabView()->setCurrentIndex(3);
    // Drops the report of the tab change; otherwise the list compared below would begin with 0.
    pane.takeItems();
    EXPECT_TRUE(pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
    QList<QAction*> items = pane.mPane.getPresetsViewController().getPresetPopUpButton()->getPopUpMenu().actions();
    // One preset gives two menu items, the preset being the second. The check must stop the test
    // on failure, since items[1] is used next.
    ASSERT_EQ(items.size(), 2);
    pane.mPane.getPresetsViewController().mainSelectPreset(items[1]);
    // The order is part of the check: item 1 for the settings comes before item 2 for the plug-in
    // chain.
    EXPECT_EQ(pane.takeItems(), (std::vector<UInt32>{1, 2}));
    // The pane has written the preset into the shared settings itself; the widgets checked next
    // were refreshed without a call to updateUI() from the test.
    EXPECT_TRUE(pane.mSettings == presetSettings);
    EXPECT_FALSE(pane.mPane.getPluginsExtendAudioToKeepTailsCheckBox()->isChecked());
    EXPECT_TRUE(pane.mPane.getPluginsClearPipelineButton()->isEnabled());
    EXPECT_EQ(sCheckedRow(*pane.mPane.getPortionExportSelectionMatrix()), 2);
    // Asks the outline's data source instead of the drawn rows: the root must have one child, the
    // gain plug-in from the preset.
    OutlineViewDataSource& chain = *pane.mPane.getPluginsPipelineOutlineView()->getDataSource();
    EXPECT_EQ(chain.numberOfChildrenOfItem(chain.getRootItem()), 1U);
    EXPECT_EQ(pane.mPane.getPresetsViewController().getPresetPopUpButton()->getSelectedItem(), items[1]);
    CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
}
