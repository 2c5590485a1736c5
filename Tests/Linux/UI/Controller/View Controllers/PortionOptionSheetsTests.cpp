/*
 * Takes the portion, regions and loops windows through a round trip: set-up fills the widgets from
 * a settings object, the test clicks or types, and collecting writes the widgets back for
 * comparison. Set-up has to come before collecting, and it also writes to the settings it is
 * given, converting their times to the settings' sample rate. Several tests therefore compare with
 * the settings as set-up left them, and blank a field in a copy first so that a matching value
 * must have come from the window. The last tests run windows modally or with real key events,
 * where focus and the event loop matter too.
 */
#include "CMediaAssetProcessSettings.h"
#include "CRunLoop.h"
#include "ExportLoopsSettingsWindow.h"
#include "ExportRegionsSettingsWindow.h"
#include "ExportSpecifiedPortionSettingsWindow.h"
#include "SLogRecorder.h"
#include "SOptionSheetsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PortionOptionSheetsTests, ThePortionRowIsTheChoiceLessOne)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    // The stored choice counts from 1 and the matrix from 0, so choice 2 checks row 1. That is the
    // one row that enables the start field and its title.
    for (UInt32 choice : {1U, 2U, 3U}) {
        CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
        settings.mExportSpecifiedPortionSettings.mOptions = choice;
        window.setupUIWithSettings(&settings);
        EXPECT_EQ(window.getPortionMatrix()->checkedId(), static_cast<int>(choice) - 1);
        bool isFromStart = choice == 2;
        EXPECT_EQ(window.getPortionMiddleStartTextField()->isEnabled(), isFromStart) << choice;
        EXPECT_EQ(window.getPortionMiddleStartTitleTextField()->isEnabled(), isFromStart) << choice;
        CMediaAssetProcessSettings collected = settings;
        // Zero is none of the choices under test, so the value found afterwards can only have been
        // written by the collect call.
        collected.mExportSpecifiedPortionSettings.mOptions = 0;
        window.collectUIToSettings(&collected);
        EXPECT_EQ(collected.mExportSpecifiedPortionSettings.mOptions, choice);
    }
    // A choice without a row selects none and stays.
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    settings.mExportSpecifiedPortionSettings.mOptions = 0;
    // The window still shows row 2 from the last pass of the loop. Set-up therefore has to clear a
    // checked row, not merely leave an empty matrix alone; -1 is the id reported when no row is
    // checked.
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getPortionMatrix()->checkedId(), -1);
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportSpecifiedPortionSettings.mOptions, 0U);
}

TEST(PortionOptionSheetsTests, TheStartIsCollectedInEveryRow)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    STimeFormat format = SOptionSheets::sFormat(settings);
    // Row 1 comes first because it enables the start field for typing. Moving on to row 2 disables
    // the field again, yet its 42 seconds must still be collected, next to choice 3 for the row.
    window.getPortionMatrix()->button(1)->click();
    EXPECT_TRUE(window.getPortionMiddleStartTextField()->isEnabled());
    SOptionSheets::sType(window.getPortionMiddleStartTextField(), format.getText(42.0));
    SOptionSheets::sType(window.getDurationTextField(), format.getText(7.0));
    window.getPortionMatrix()->button(2)->click();
    EXPECT_FALSE(window.getPortionMiddleStartTextField()->isEnabled());
    window.collectUIToSettings(&settings);
    // The times went through text and back, so they are compared to within a millisecond instead
    // of exactly.
    EXPECT_NEAR(settings.mExportSpecifiedPortionSettings.mStart.getSecondCount(), 42.0, 1e-3);
    EXPECT_NEAR(settings.mExportSpecifiedPortionSettings.mDuration.getSecondCount(), 7.0, 1e-3);
    EXPECT_EQ(settings.mExportSpecifiedPortionSettings.mOptions, 3U);
}

TEST(PortionOptionSheetsTests, FadesAreBoundedAndCollectedWhenOff)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    STimeFormat format = SOptionSheets::sFormat(settings);
    const SFadeControls& fadeIn = window.getFadeIn();
    EXPECT_EQ(fadeIn.mDuration.mSlider->getMaxValue(), 5.0);
    EXPECT_EQ(fadeIn.mDuration.mSliderMaxTextField->text(), format.getText(5.0));
    // Twelve seconds is beyond the slider's maximum of 5. Both the slider and the text must come
    // back to 5, so the text never shows a length that the slider can't hold.
    SOptionSheets::sType(fadeIn.mDuration.mTextField, format.getText(12.0));
    EXPECT_EQ(fadeIn.mDuration.mSlider->getDoubleValue(), 5.0);
    EXPECT_EQ(fadeIn.mDuration.mTextField->text(), format.getText(5.0));
    // Chosen before the click on the check box, because that click disables the pop-up button
    // along with the other fade-in controls. The item with this tag is collected below as type 2.
    SOptionSheets::sChoose(fadeIn.mPopUpButton, 'FaI2');
    fadeIn.mCheckBox->click();
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(fadeIn), false, "fade-in off");
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(window.getFadeOut()), true, "fade-out on");
    // A fade that is switched off keeps its values: the flag comes back false, but the bounded 5
    // seconds and the new type are written all the same. Nothing here touches the fade-out, which
    // must come back switched on.
    window.collectUIToSettings(&settings);
    const CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    EXPECT_FALSE(portion.mDoFadeIn);
    EXPECT_EQ(portion.mFadeInDur.getSecondCount(), 5.0F);
    EXPECT_EQ(portion.mFadeInType, 2U);
    EXPECT_TRUE(portion.mDoFadeOut);
    EXPECT_EQ(portion.mFadeOutType, 0x10001U);
}

TEST(PortionOptionSheetsTests, UntouchedControlsCollectTheSetUpExactly)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    // Values with more digits than a time text is likely to carry: 1234567 samples at 48000 Hz,
    // for instance, are about 25.720146 seconds. A window that read its own text back would lose
    // the rest, so untouched controls have to return the value they were set up with.
    portion.mDuration = CTimeInfo(12.345678F);
    portion.mStart = CTimeInfo::samples(1234567, 48000.0F);
    portion.mFadeInDur = CTimeInfo(0.333333F);
    window.setupUIWithSettings(&settings);
    CMediaAssetProcessSettings collected = settings;
    // Blanked in the copy, so that equality below shows the window wrote both times.
    collected.mExportSpecifiedPortionSettings.mDuration = CTimeInfo();
    collected.mExportSpecifiedPortionSettings.mStart = CTimeInfo();
    window.collectUIToSettings(&collected);
    // portion refers into settings, so the comparison is with the times as set-up left them and
    // not with the literals above.
    EXPECT_EQ(collected.mExportSpecifiedPortionSettings.mDuration, portion.mDuration);
    EXPECT_EQ(collected.mExportSpecifiedPortionSettings.mStart, portion.mStart);
    EXPECT_EQ(collected.mExportSpecifiedPortionSettings.mFadeInDur.getSecondCount(), 0.333333F);
}

TEST(PortionOptionSheetsTests, ARateThatIsNotPositiveShowsTimesAt44100)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    // A rate of zero can't turn a sample count into seconds. Set-up falls back to 44100 Hz for its
    // time format and gives the stored duration that rate too, so the settings themselves change.
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings(0.0F);
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getTimeFormat().mSampleRate, 44100.0F);
    EXPECT_EQ(settings.mExportSpecifiedPortionSettings.mDuration.getSampleRate(), 44100.0F);
}

TEST(PortionOptionSheetsTests, SetUpReratesTheTimesEvenWhenCancelled)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings(48000.0F);
    CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    // 44101 samples at 44100 Hz are about 48001.09 samples at 48000 Hz. The time falls between two
    // samples of the new rate and can't be kept exactly, hence the tolerance of one new sample
    // below.
    portion.mStart = CTimeInfo::samples(44101, 44100.0F);
    Float32 seconds = portion.mStart.getSecondCount();
    window.setupUIWithSettings(&settings);
    // Copied after set-up and before the modal run, so the last check isolates what the run does.
    // The click on row 2 would be collected as choice 3, but the cancelled run must leave the
    // choice as it was.
    CMediaAssetProcessSettings before = settings;
    EXPECT_EQ(SOptionSheets::sRun(window, [&window] { window.getPortionMatrix()->button(2)->click(); }, false),
              NSWindowControllerAdditions::kCancelled);
    EXPECT_EQ(portion.mStart.getSampleRate(), 48000.0F);
    EXPECT_NEAR(portion.mStart.getSecondCount(), seconds, 1.0 / 48000.0);
    EXPECT_EQ(portion.mOptions, before.mExportSpecifiedPortionSettings.mOptions);
}

TEST(PortionOptionSheetsTests, ATimeWithTooManyFieldsReadsAsZeroAndIsLogged)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    // Created after set-up, so the one error counted below comes from the typed text.
    SLogRecorder log;
    SOptionSheets::sType(window.getDurationTextField(), QStringLiteral("1:2:3:4:5"));
    EXPECT_EQ(log.getErrors().size(), 1U);
    // The field is rewritten with the text for zero, so what the user sees agrees with the zero
    // that is collected.
    EXPECT_EQ(window.getDurationTextField()->text(), SOptionSheets::sFormat(settings).getText(0.0));
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportSpecifiedPortionSettings.mDuration.getSecondCount(), 0.0F);
}

TEST(PortionOptionSheetsTests, RegionsShowTheirRowsAndCollectThemUnchanged)
{
    SInstalledColorRegistry colors;
    ExportRegionsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    // The low hexadecimal digit is the row of the export matrix and the next digit the row of the
    // naming matrix: 0x21 is export row 1 with naming row 2. The assertion stops the test if the
    // fixture's value changes, since the rows expected below follow from it.
    ASSERT_EQ(settings.mExportRegionsSettings.mOptions, 0x21U);
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getExportOptionsMatrix()->checkedId(), 1);
    EXPECT_EQ(window.getRegionNamingMatrix()->checkedId(), 2);
    EXPECT_TRUE(window.getAutoRegionSettingsUIHelper().isEnabled());
    CMediaAssetProcessSettings collected = settings;
    collected.mExportRegionsSettings.mOptions = 0;
    window.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mExportRegionsSettings.mOptions, 0x21U);
    EXPECT_EQ(collected.mExportRegionsSettings.mAutoRegionSettings,
              settings.mExportRegionsSettings.mAutoRegionSettings);

    // Both digits change at once: export row 3 and naming row 1 are collected as 0x13.
    window.getExportOptionsMatrix()->button(3)->click();
    window.getRegionNamingMatrix()->button(1)->click();
    window.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mExportRegionsSettings.mOptions, 0x13U);
}

TEST(PortionOptionSheetsTests, RegionsRowZeroDisablesTheAutomaticRegions)
{
    SInstalledColorRegistry colors;
    ExportRegionsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    const auto& outlets = window.getAutoRegionSettingsUIHelper().getOutlets();
    // The order matters. Row 0 comes both first and last, so the controls are seen going from
    // enabled to disabled again after the other rows, not just starting out disabled.
    for (int row : {0, 2, 3, 1, 0}) {
        window.getExportOptionsMatrix()->button(row)->click();
        EXPECT_EQ(window.getAutoRegionSettingsUIHelper().isEnabled(), row != 0) << row;
        EXPECT_EQ(window.getAutoRegionSettingsTitleTextField()->isEnabled(), row != 0) << row;
        EXPECT_EQ(outlets.mCreateRegionsCheckBox->isEnabled(), row != 0) << row;
    }
    // A stored source the matrix lacks selects none, keeps the controls enabled, and stays.
    settings.mExportRegionsSettings.mOptions = 0x17;
    // The loop ended on row 0 with the group disabled, so this set-up has to enable it again. In
    // 0x17 the low digit 7 matches no export row while the 1 above it is a naming row; collecting
    // must keep the 7 beside the naming digit.
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getExportOptionsMatrix()->checkedId(), -1);
    EXPECT_TRUE(window.getAutoRegionSettingsUIHelper().isEnabled());
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportRegionsSettings.mOptions, 0x17U);
}

TEST(PortionOptionSheetsTests, IncludeOffDisablesTheDelimiterWhichIsCollectedAnyway)
{
    SInstalledColorRegistry colors;
    ExportRegionsSettingsWindow regions;
    ExportLoopsSettingsWindow loops;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    regions.setupUIWithSettings(&settings);
    loops.setupUIWithSettings(&settings);
    // Both windows go through the same steps, so each tuple holds one window's check box,
    // delimiter field and text field.
    for (auto [checkBox, delimiter, text] :
         {std::tuple{regions.getIncludeOriginalFilenameCheckBox(),
                     regions.getIncludeOriginalFilenameDelimiterTextField(), regions.getTextTextField()},
          std::tuple{loops.getIncludeOriginalFilenameCheckBox(), loops.getIncludeOriginalFilenameDelimiterTextField(),
                     loops.getTextTextField()}}) {
        EXPECT_TRUE(checkBox->isChecked());
        EXPECT_EQ(delimiter->text(), QStringLiteral("_"));
        EXPECT_TRUE(delimiter->isEnabled());
        checkBox->click();
        EXPECT_FALSE(delimiter->isEnabled());
        // Setting the text from code works on a disabled field, where a user couldn't type. That
        // is how the test gives the delimiter a new value that must still be collected.
        delimiter->setText(QStringLiteral(" - "));
        text->setText(QStringLiteral("Take"));
    }
    // Both windows collect into the same settings object, each into its own part, so neither call
    // may disturb what the other wrote.
    regions.collectUIToSettings(&settings);
    loops.collectUIToSettings(&settings);
    for (auto [include, delimiter, text] :
         {std::tuple{settings.mExportRegionsSettings.mIncludeOriginalFilename,
                     settings.mExportRegionsSettings.mOriginalFilenameDelimiter, settings.mExportRegionsSettings.mText},
          std::tuple{settings.mExportLoopsSettings.mIncludeOriginalFilename,
                     settings.mExportLoopsSettings.mOriginalFilenameDelimiter, settings.mExportLoopsSettings.mText}}) {
        EXPECT_FALSE(include);
        EXPECT_EQ(delimiter, CString(" - "));
        EXPECT_EQ(text, CString("Take"));
    }
}

TEST(PortionOptionSheetsTests, LoopsKeepOnlyTheRow)
{
    SInstalledColorRegistry colors;
    ExportLoopsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    // The loops window uses the low digit only: 0xF2 opens on row 2 and is collected as plain 2,
    // the F being dropped. The regions window differs, as its second digit holds the naming row.
    settings.mExportLoopsSettings.mOptions = 0xF2;
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getLoopIdentifierMatrix()->checkedId(), 2);
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportLoopsSettings.mOptions, 2U);
    window.getLoopIdentifierMatrix()->button(1)->click();
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportLoopsSettings.mOptions, 1U);
}

TEST(PortionOptionSheetsTests, CancelWritesNothingAndOKWritesTheChanges)
{
    SInstalledColorRegistry colors;
    ExportLoopsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    auto change = [&window] { window.getTextTextField()->setText(QStringLiteral("Changed")); };
    EXPECT_EQ(SOptionSheets::sRun(window, change, false), NSWindowControllerAdditions::kCancelled);
    // Set-up overwrites the text typed during the cancelled run. That the field shows "Loop" again
    // proves the settings never received "Changed", and the second run starts from the stored
    // text.
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getTextTextField()->text(), QStringLiteral("Loop"));
    EXPECT_EQ(SOptionSheets::sRun(window, change, true), NSWindowControllerAdditions::kConfirmed);
    // The run reports which button ended it. The caller collects after kConfirmed and skips that
    // after kCancelled.
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExportLoopsSettings.mText, CString("Changed"));
}

TEST(PortionOptionSheetsTests, RadioRowsFollowTheArrowKeys)
{
    SInstalledColorRegistry colors;
    ExportSpecifiedPortionSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window. The assertion ends the test here if the window system
    // doesn't activate it, as the key checks below would then mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAbstractButton* first = window.getPortionMatrix()->button(0);
    first->setFocus();
    // In a group of radio buttons the Down key moves the focus and the check mark together. Row 1
    // becomes checked without a click, and the start field has to follow just as it does for the
    // mouse.
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(window.getPortionMatrix()->checkedId(), 1);
    EXPECT_TRUE(window.getPortionMiddleStartTextField()->isEnabled());
    // Sent to button 1, which took the focus with the first key press.
    QTest::keyClick(window.getPortionMatrix()->button(1), Qt::Key_Down);
    EXPECT_EQ(window.getPortionMatrix()->checkedId(), 2);
    EXPECT_FALSE(window.getPortionMiddleStartTextField()->isEnabled());
}

TEST(PortionOptionSheetsTests, PostedWorkRunsWhileAWindowIsModal)
{
    SInstalledColorRegistry colors;
    ExportLoopsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    bool ran = false;
    bool ranWhileModal = false;
    // Both timers are set before the modal call, since that call doesn't return until the window
    // closes. This one fires once the modal loop is turning, and it posts from there, so the work
    // can't have run beforehand.
    QTimer::singleShot(0, &window, [&ran] {
        Host::CRunLoop::getMain().post([](void* flag) { *static_cast<bool*>(flag) = true; }, &ran);
    });
    QTimer::singleShot(50, &window, [&window, &ran, &ranWhileModal] {
        // The flag is copied before the click that ends the modal run. Read after the run, it
        // could not tell work done during the run from work done once it was over.
        ranWhileModal = ran;
        QTest::mouseClick(window.getCancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(window),
              NSWindowControllerAdditions::kCancelled);
    EXPECT_TRUE(ranWhileModal);
}
