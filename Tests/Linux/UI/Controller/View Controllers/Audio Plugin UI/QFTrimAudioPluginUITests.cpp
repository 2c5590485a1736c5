/*
 * Checks the trim plug-in's interface, whose three modes (specified times, automatic trim, maximum
 * time) are stored as 1, 2 and 3 in the low bits of mOptions. Tests open an editor on prepared
 * settings, click or type as a user would, and read back what the plug-in was handed; the
 * sample-rate test reads the controller's copy instead. The automatic-trim controls sit behind a
 * helper with its own enabled state, and their changes reach the plug-in without the rest of the
 * interface being redrawn.
 */
#include "Audio Plugin UI/QFTrimAudioPluginUIViewController.h"

#include "SBuiltInPluginUIFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

namespace {

using TrimUITest = TBuiltInPluginUIFixture<CQFTrimAudioPlugin, QFTrimAudioPluginUIViewController>;

// Only the options are set here; the times and the automatic-trim settings keep the defaults of
// the settings type.
CQFTrimAudioPluginSettings sSettings(UInt32 options)
{
    CQFTrimAudioPluginSettings settings;
    settings.mOptions = options;
    return settings;
}

// Each title is listed with its field, because the two are enabled and disabled together.
std::vector<QWidget*> sSpecifiedTimesControls(const QFTrimAudioPluginUIViewController& viewController)
{
    return {viewController.getStRemoveFromBeginningTitleTextField(),
            viewController.getStRemoveFromBeginningTextField(), viewController.getStRemoveFromEndTitleTextField(),
            viewController.getStRemoveFromEndTextField()};
}

// Kept apart from the specified-times controls, since these belong to mode 3 and those to mode 1.
std::vector<QWidget*> sMaximumTimeControls(const QFTrimAudioPluginUIViewController& viewController)
{
    return {viewController.getLtmtMaximumTimeTitleTextField(), viewController.getLtmtMaximumTimeTextField()};
}

// Each radio button sets its mode in the low bits and keeps the others; only its own controls are enabled.
TEST_F(TrimUITest, RadioButtonsChooseTheModeAndEnableItsControls)
{
    struct SCase {
        // A pointer to the getter and not to a button, so that the table can be built before an
        // editor exists; it is applied to the controller in the loop.
        QAbstractButton* (QFTrimAudioPluginUIViewController::*mButton)() const;
        UInt32 mMode;
    };
    const SCase cases[] = {
            {&QFTrimAudioPluginUIViewController::getSpecifiedTimesRadioButton, 1},
            {&QFTrimAudioPluginUIViewController::getAutoTrimRadioButton, 2},
            {&QFTrimAudioPluginUIViewController::getLimitToMaximumTimeRadioButton, 3},
    };
    // The value is 0x53: mode 3 plus two higher bits that have to survive. Starting in mode 3
    // makes each click a real change, 3 to 1, 1 to 2 and 2 to 3, giving 0x51, 0x52 and 0x53; a
    // click on a radio button already checked would switch nothing.
    QFTrimAudioPluginUIViewController& viewController = openEditor(sSettings(0x50 | 3));
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mMode);
        sClick((viewController.*testCase.mButton)());
        EXPECT_EQ(viewController.plugin().getPluginSettings().mOptions, 0x50 | testCase.mMode);
        // The radio buttons must exclude one another, so after each click all three are looked at,
        // not just the one clicked.
        for (const SCase& other : cases)
            EXPECT_EQ((viewController.*other.mButton)()->isChecked(), other.mMode == testCase.mMode);
        for (QWidget* control : sSpecifiedTimesControls(viewController))
            EXPECT_EQ(control->isEnabled(), testCase.mMode == 1) << control->objectName().toStdString();
        for (QWidget* control : sMaximumTimeControls(viewController))
            EXPECT_EQ(control->isEnabled(), testCase.mMode == 3) << control->objectName().toStdString();
        EXPECT_EQ(viewController.getAutoTrimSettingsUIHelper().isEnabled(), testCase.mMode == 2);
        // The helper's flag alone would not show that its widgets follow, so one real check box is
        // tested as well.
        EXPECT_EQ(viewController.getAutoTrimSettingsUIHelper().getOutlets().mTrimBeginningCheckBox->isEnabled(),
                  testCase.mMode == 2);
    }
}

// The three times are read in the window's format into their own fields of the settings.
TEST_F(TrimUITest, TypedTimesAreHandedToThePlugin)
{
    QFTrimAudioPluginUIViewController& viewController = openEditor(sSettings(1));
    sEnter(*viewController.getStRemoveFromBeginningTextField(), "0:00:03");
    sEnter(*viewController.getStRemoveFromEndTextField(), "0:00:04");
    // The maximum-time field is disabled in mode 1, so its mode has to be chosen before anything
    // is typed there.
    sClick(viewController.getLimitToMaximumTimeRadioButton());
    sEnter(*viewController.getLtmtMaximumTimeTextField(), "0:01:00");
    const CQFTrimAudioPluginSettings handed = viewController.plugin().getPluginSettings();
    // These two were typed before the mode changed, so they also show that switching modes keeps
    // the times of the mode left behind.
    EXPECT_FLOAT_EQ(handed.mBeginningTrimTime.getSecondCount(), 3.0f);
    EXPECT_FLOAT_EQ(handed.mEndTrimTime.getSecondCount(), 4.0f);
    EXPECT_FLOAT_EQ(handed.mMaximumTime.getSecondCount(), 60.0f);
    EXPECT_EQ(viewController.getStRemoveFromEndTextField()->text(), getTimeText(CTimeInfo(4.0f)));
}

// A change of the automatic-trim controls hands the settings over without redrawing the rest of the interface,
// and the automatic-trim settings stay when another mode is chosen.
TEST_F(TrimUITest, AnAutoTrimChangeIsHandedWithoutARedraw)
{
    QFTrimAudioPluginUIViewController& viewController = openEditor(sSettings(2));
    // The planted text is no valid time and serves as a marker: a redraw would put the formatted
    // time in its place. setText does not emit editingFinished, so it does not count as an entry
    // by the user.
    viewController.getStRemoveFromBeginningTextField()->setText(QStringLiteral("not redrawn"));
    QCheckBox* trimBeginning = viewController.getAutoTrimSettingsUIHelper().getOutlets().mTrimBeginningCheckBox;
    // The box starts checked, as the settings' default has it, so one click turns trimming of the
    // beginning off.
    sClick(trimBeginning);
    EXPECT_FALSE(viewController.plugin().getPluginSettings().mAutoTrimSettings.mDoTrimBeginning);
    EXPECT_EQ(viewController.getStRemoveFromBeginningTextField()->text(), QStringLiteral("not redrawn"));
    // Unlike the check box, this changes the mode from 2 to 1; the flag cleared above has to
    // outlast it.
    sClick(viewController.getSpecifiedTimesRadioButton());
    EXPECT_FALSE(viewController.plugin().getPluginSettings().mAutoTrimSettings.mDoTrimBeginning);
}

// After a preset, one touch of the automatic-trim controls keeps the preset's other values.
TEST_F(TrimUITest, AutoTrimControlsFollowAPreset)
{
    QFTrimAudioPluginUIViewController& viewController = openEditor(sSettings(2));
    CQFTrimAudioPluginSettings preset = sSettings(2);
    // The five values all differ, so a duration that ends up in the wrong field is noticed.
    preset.mAutoTrimSettings.mThreshold = 0.3f;
    preset.mAutoTrimSettings.mFadeInDur = CTimeInfo(2.0f);
    preset.mAutoTrimSettings.mFadeOutDur = CTimeInfo(3.0f);
    preset.mAutoTrimSettings.mPreRollDur = CTimeInfo(1.5f);
    preset.mAutoTrimSettings.mPostRollDur = CTimeInfo(2.5f);
    viewController.plugin().installSettings(preset.getAsDictionary());
    // If the controls still held the values from before the preset, the handover caused by this
    // click would write them back over it.
    sClick(viewController.getAutoTrimSettingsUIHelper().getOutlets().mTrimBeginningCheckBox);
    const CAutoTrimSettings handed = viewController.plugin().getPluginSettings().mAutoTrimSettings;
    EXPECT_FALSE(handed.mDoTrimBeginning);
    EXPECT_FLOAT_EQ(handed.mThreshold, 0.3f);
    EXPECT_FLOAT_EQ(handed.mFadeInDur.getSecondCount(), 2.0f);
    EXPECT_FLOAT_EQ(handed.mFadeOutDur.getSecondCount(), 3.0f);
    EXPECT_FLOAT_EQ(handed.mPreRollDur.getSecondCount(), 1.5f);
    EXPECT_FLOAT_EQ(handed.mPostRollDur.getSecondCount(), 2.5f);
}

// Times in samples take the audio's rate at setup, automatic-trim durations too; at a rate not above 0 every
// time stays as stored.
TEST_F(TrimUITest, SetupGivesTheTimesTheAudiosRateWhenItIsAboveZero)
{
    struct SCase {
        Float32 mRate;
        UInt64 mSamples;
    };
    // One second is 44100 samples at the stored rate and 48000 at the new one, so the count
    // changes while the length stays the same. At -40 no conversion takes place and 44100 remains.
    const SCase cases[] = {{48000.0f, 48000}, {-40.0f, 44100}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mRate);
        CQFTrimAudioPluginSettings settings = sSettings(1);
        settings.mBeginningTrimTime = CTimeInfo::samples(44100, 44100.0f);
        settings.mEndTrimTime = CTimeInfo::samples(44100, 44100.0f);
        settings.mMaximumTime = CTimeInfo::samples(44100, 44100.0f);
        settings.mAutoTrimSettings.mFadeInDur = CTimeInfo::samples(44100, 44100.0f);
        // This is the controller's copy, which takes on the audio's rate at setup. The reference
        // is used only within this pass, before openEditor is called again.
        const CQFTrimAudioPluginSettings& copy = openEditor(settings, testCase.mRate).getPluginSettings();
        // The fade-in duration is nested inside the automatic-trim settings, so it shows that the
        // conversion goes beyond the three top-level times.
        for (const CTimeInfo* time : {&copy.mBeginningTrimTime, &copy.mEndTrimTime, &copy.mMaximumTime,
                                      &copy.mAutoTrimSettings.mFadeInDur})
            EXPECT_EQ(time->getSampleCount(), testCase.mSamples);
    }
}

} // namespace
