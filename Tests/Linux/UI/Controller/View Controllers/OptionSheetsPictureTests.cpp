// The option windows' pictures: the six windows of the processing pane as they open, the auto-trim and
// auto-region control groups in a host, and the window that picks the field of a names file, whose radio buttons
// sit on the rows they stand for.

#include "ARSUIHRegionNamingImportQueryWindow.h"
#include "AutoRegionSettingsUIHelper.h"
#include "AutoTrimSettingsUIHelper.h"
#include "CAutoRegionSettings.h"
#include "CAutoTrimSettings.h"
#include "CMediaStartUp.h"
#include "CTimeInfo.h"
#include "ExportLoopsSettingsWindow.h"
#include "ExportRegionsSettingsWindow.h"
#include "ExportSpecifiedPortionSettingsWindow.h"
#include "ExtendAudioToKeepTailsSettingsWindow.h"
#include "ForceSampleRateSettingsWindow.h"
#include "NormalizeSettingsWindow.h"
#include "SOptionSheetsFixture.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The option windows add these two names to their lists through sWith. The bare hosts in
// ControlGroupsInAHost pass their lists without them.
const std::vector<const char*> kButtons{"okButton", "cancelButton"};

// Takes the list by value, so the insert grows a copy and a list passed in from outside stays as
// it was. The three names given for the names-file window, for example, come back as five, with
// the buttons last.
std::vector<const char*> sWith(std::vector<const char*> names)
{
    names.insert(names.end(), kButtons.begin(), kButtons.end());
    return names;
}

// Shared by two pictures: the export regions window, which contains this control group, and the
// bare host that holds nothing else. A control renamed in the group has to be renamed here once
// for both.
const std::vector<const char*> kAutoRegionControls{
        "createRegionsCheckBox", "replaceCurrentRegionsCheckBox", "thresholdSlider", "thresholdDBTextField",
        "thresholdPercentTextField", "minimumSilenceDurationSlider", "minimumSilenceDurationTextField",
        "preRollSlider", "postRollTextField", "fadeInCheckBox", "fadeInPopUpButton", "fadeOutSliderMaxTextField",
        "regionNamingMatrixRow0", "regionNamingMatrixRow1", "regionNamingImportChooseFileButton",
        "regionNamingImportTextField", "regionNamingAutoNamePrefixMatrixRow1", "regionNamingAutoNameSuffixTextField"};

} // namespace

TEST(OptionSheetsPictureTests, PortionWindows)
{
    // Declared ahead of the picture and the windows. Locals are destroyed in reverse order, so the
    // registry exists before the first widget is built and outlives the last one.
    SInstalledColorRegistry colors;
    SPictureTest picture("option sheets");
    // One settings object passes through all three windows in turn. Set-up may write to it, as it
    // converts times to the settings' sample rate, so each later window gets what the earlier ones
    // left.
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    ExportSpecifiedPortionSettingsWindow portion;
    portion.setupUIWithSettings(&settings);
    picture.renderShown(portion, "export portion",
            sWith({"durationTextField", "portionMatrixRow0", "portionMatrixRow2", "portionMiddleStartTitleTextField",
                   "portionMiddleStartTextField", "fadeInCheckBox", "fadeInSlider", "fadeInSliderMinTextField",
                   "fadeInSliderMaxTextField", "fadeInTextField", "fadeInPopUpButton", "fadeOutCheckBox",
                   "fadeOutPopUpButton"}));
    ExportRegionsSettingsWindow regions;
    regions.setupUIWithSettings(&settings);
    std::vector<const char*> regionsNames{
            "exportOptionsMatrixRow0", "exportOptionsMatrixRow3", "includeOriginalFilenameCheckBox",
            "includeOriginalFilenameDelimiterTextField", "textTextField", "regionNamingMatrixRow1",
            "regionNamingMatrixRow2", "autoRegionSettingsTitleTextField"};
    // The window embeds the auto-region group, so its picture must show the group's names as well
    // as its own. sWith then puts the buttons after both.
    regionsNames.insert(regionsNames.end(), kAutoRegionControls.begin(), kAutoRegionControls.end());
    picture.renderShown(regions, "export regions", sWith(regionsNames));
    ExportLoopsSettingsWindow loops;
    loops.setupUIWithSettings(&settings);
    picture.renderShown(loops, "export loops",
            sWith({"includeOriginalFilenameCheckBox", "includeOriginalFilenameDelimiterTextField", "textTextField",
                   "loopIdentifierMatrixRow1", "loopIdentifierMatrixRow2"}));
}

TEST(OptionSheetsPictureTests, AudioWindows)
{
    SInstalledColorRegistry colors;
    CMediaStartUp::run();
    SPictureTest picture("option sheets");
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    // Replaces the fixture's mode before any set-up reads it, so the tails window opens on mode 1
    // whatever the fixture holds.
    settings.mExtendAudioForTailsSettings.mMode = 1;
    NormalizeSettingsWindow normalize;
    normalize.setupUIWithSettings(&settings);
    picture.renderShown(normalize, "normalize",
            sWith({"methodMatrixRow0", "methodMatrixRow1", "levelRadioButton0", "levelRadioButton3",
                   "levelSpecificValueSlider", "levelSpecificValueDBTextField", "levelSpecificValuePercentTextField"}));
    ForceSampleRateSettingsWindow force;
    force.setupUIWithSettings(&settings);
    picture.renderShown(force, "force sample rate",
            sWith({"matrixRow0", "matrixRow1", "preSRCSampleRatePopUpButton", "postSRCSampleRatePopUpButton"}));
    ExtendAudioToKeepTailsSettingsWindow extend;
    extend.setupUIWithSettings(&settings);
    picture.renderShown(extend, "extend audio for tails",
            sWith({"modeMatrixRow0", "modeMatrixRow1", "detectSilenceSilenceThresholdTitleTextField",
                   "detectSilenceSilenceThresholdSlider", "detectSilenceSilenceThresholdSliderMinTextField",
                   "detectSilenceSilenceThresholdSliderMaxTextField", "detectSilenceSilenceThresholdDBTextField",
                   "detectSilenceSilenceThresholdPercentTextField", "detectSilenceMinimumSilenceDurationSlider",
                   "detectSilenceMinimumSilenceDurationTextField"}));
}

TEST(OptionSheetsPictureTests, ControlGroupsInAHost)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("option sheets");
    // A plain window stands in for the dialog. The helper builds its controls into it and gets
    // them back as outlets, and the host is awakened before the helper fills the controls from the
    // settings. Set-up works through the outlets, so setOutlets has to come first.
    QFWindow trimHost;
    trimHost.setObjectName(QStringLiteral("autoTrimHost"));
    AutoTrimSettingsUIHelper trim;
    trim.setOutlets(AutoTrimSettingsUIHelper::buildControls(trimHost));
    trimHost.awakeFromNib();
    CAutoTrimSettings trimSettings;
    // The rate and time format are passed by hand here, since the host is a plain window and has
    // no export settings to take them from.
    trim.setupUIWithSettings(&trimSettings, 44100.0F, CTimeInfo::kFormatHoursMinutesSeconds);
    picture.renderShown(trimHost, "auto-trim controls",
            {"trimBeginningBox", "trimBeginningCheckBox", "preRollTitleTextField", "preRollSlider",
             "preRollSliderMinTextField", "preRollSliderMaxTextField", "preRollTextField", "fadeInCheckBox",
             "fadeInSlider", "fadeInPopUpButton", "thresholdBox", "thresholdSlider", "thresholdDBTextField",
             "thresholdPercentTextField", "trimEndingBox", "trimEndingCheckBox", "postRollSlider", "fadeOutTextField",
             "fadeOutPopUpButton"});

    // The second host goes through the same steps in the same order. Its own object name keeps it
    // apart from the trim host, which is still alive.
    QFWindow regionHost;
    regionHost.setObjectName(QStringLiteral("autoRegionHost"));
    AutoRegionSettingsUIHelper region;
    region.setOutlets(AutoRegionSettingsUIHelper::buildControls(regionHost));
    regionHost.awakeFromNib();
    CAutoRegionSettings regionSettings;
    region.setupUIWithSettings(&regionSettings, 44100.0F, CTimeInfo::kFormatHoursMinutesSeconds);
    picture.renderShown(regionHost, "auto-region controls", kAutoRegionControls);
}

TEST(OptionSheetsPictureTests, TheQueryWindowPutsEachRadioOnItsRow)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("option sheets");
    TNArray<TArray<CString>> items;
    // Six records of three fields each, such as a number, "Region" with that number, and "take".
    // The window still has to offer twenty rows, far more than a record has fields.
    for (UInt32 line = 0; line < 6; line++) {
        TNArray<CString> fields;
        fields.add(CString(line + 1)).add(CString("Region ") + CString(line + 1)).add(CString("take"));
        items.add(fields);
    }
    ARSUIHRegionNamingImportQueryWindow window;
    window.setupWithItemsArray(items);
    picture.renderShown(window, "names file fields", sWith({"messageTextField", "tableView", "matrix"}));
    window.show();
    // One pass of the event loop after show() lets pending layout work finish. Without it the
    // positions read below could be those from before the layout.
    QTest::qWait(0);
    QTableView& table = *window.getTableView();
    // An assertion, not an expectation: the loop dereferences button(row) for ids 0 to 19 and must
    // not start if some are lacking.
    ASSERT_EQ(window.getMatrix()->buttons().size(), 20);
    for (int row = 0; row < 20; row++) {
        QAbstractButton* button = window.getMatrix()->button(row);
        EXPECT_TRUE(button->isVisibleTo(&window)) << row;
        // The button and the table cell have different parents, so both centres are mapped to
        // window coordinates before they are compared.
        int buttonCentre = button->mapTo(&window, QPoint(0, button->height() / 2)).y();
        QRect cell = table.visualRect(table.model()->index(row, 0));
        // visualRect answers in the viewport's coordinates, so the mapping starts from the
        // viewport. Starting from the table would leave out the height of a header above the rows.
        int rowCentre = table.viewport()->mapTo(&window, cell.center()).y();
        // One pixel of slack covers integer halving. For a button and a cell that both span 16
        // pixels from 0, height() / 2 gives 8 while QRect::center() gives (0 + 15) / 2 = 7.
        EXPECT_LE(std::abs(buttonCentre - rowCentre), 1) << row;
        // Checks the button's whole rectangle, since a centre can lie on its row while the
        // window's edge cuts the button off.
        EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size()))) << row;
    }
    window.hide();
}
