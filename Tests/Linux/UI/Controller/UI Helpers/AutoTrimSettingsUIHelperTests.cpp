/*
 * Drives the auto-trim settings panel through real Qt widgets and checks what the helper shows,
 * enables, bounds, reports and collects. Apart from the test on absent controls, the tests go
 * through SHost, which owns a window with the controls, the helper and the settings, and counts
 * the listener calls. A test edits the settings first, calls setUp() to fill the controls, then
 * reads the outlets or works the widgets. Values travel from the settings to sliders and texts,
 * and come back through collectUIToSettings(). The change count is a running total, so the order
 * of the steps within a test matters.
 */
#include "AutoTrimSettingsUIHelper.h"
#include "CAutoTrimSettings.h"
#include "CTimeInfo.h"
#include "SSettingsControlsFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Both the set-up and sTime() use this rate and these flags, so the expected time texts follow the
// formatter rather than fixed strings.
constexpr Float32 kRate = 48000.0F;
constexpr UInt32 kFlags = CTimeInfo::kFormatSeconds;

// Listener and owner in one. The window is declared ahead of the helper, so it is built first and
// destroyed last, and the helper never outlives the window its controls were built in. The
// constructor leaves out the set-up so that a test can change mSettings beforehand.
struct SHost : AutoTrimSettingsUIHelperListener, SSettingsControls {
    SHost()
    {
        mHelper.setOutlets(AutoTrimSettingsUIHelper::buildControls(mWindow));
        mHelper.setListener(this);
        mWindow.show();
    }
    void setUp() { mHelper.setupUIWithSettings(&mSettings, kRate, kFlags); }
    const AutoTrimSettingsUIHelper::SOutlets& outlets() const { return mHelper.getOutlets(); }
    static QString sTime(double seconds) { return STimeFormat{kRate, kFlags}.getText(seconds); }
    void autoTrimSettingsUIHelperSettingsUIChanged(AutoTrimSettingsUIHelper& helper) override
    {
        // A plain expectation rather than an assertion, so a wrong sender is reported and the
        // change is still counted.
        EXPECT_EQ(&helper, &mHelper);
        mChanges++;
    }

    QWidget mWindow;
    AutoTrimSettingsUIHelper mHelper;
    CAutoTrimSettings mSettings;
    int mChanges = 0;
};

} // namespace

TEST(AutoTrimSettingsUIHelperTests, SetUpGivesTheSlidersTheirRangesAndLabels)
{
    SHost host;
    // These numbers are exact in binary floating point, which lets the Float32 settings be
    // compared with the sliders' doubles without a tolerance.
    host.mSettings.mPreRollDur = CTimeInfo(0.25F);
    host.mSettings.mPostRollDur = CTimeInfo(2.5F);
    host.mSettings.mFadeInDur = CTimeInfo(4.0F);
    host.mSettings.mFadeOutDur = CTimeInfo(0.0F);
    host.mSettings.mThreshold = 0.5F;
    host.setUp();
    const auto& outlets = host.outlets();
    // One row per duration: the slider's upper end and the value set up. The rolls run to 3
    // seconds and the fades to 5, all from zero.
    struct SRow {
        const STimeSliderControls* mControls;
        double mMaximum;
        double mValue;
    } rows[] = {{&outlets.mPreRoll, 3.0, 0.25}, {&outlets.mPostRoll, 3.0, 2.5}, {&outlets.mFadeIn.mDuration, 5.0, 4.0},
                {&outlets.mFadeOut.mDuration, 5.0, 0.0}};
    for (const SRow& row : rows) {
        const std::string name = row.mControls->mSlider->objectName().toStdString();
        EXPECT_EQ(row.mControls->mSlider->getMinValue(), 0.0) << name;
        EXPECT_EQ(row.mControls->mSlider->getMaxValue(), row.mMaximum) << name;
        EXPECT_EQ(row.mControls->mSlider->getDoubleValue(), row.mValue) << name;
        EXPECT_EQ(row.mControls->mSliderMinTextField->text(), SHost::sTime(0.0)) << name;
        EXPECT_EQ(row.mControls->mSliderMaxTextField->text(), SHost::sTime(row.mMaximum)) << name;
        EXPECT_EQ(row.mControls->mTextField->text(), SHost::sTime(row.mValue)) << name;
    }
    EXPECT_EQ(outlets.mThreshold.mSlider->getMaxValue(), 1.0);
    EXPECT_EQ(outlets.mThreshold.mSlider->getDoubleValue(), 0.5);
    // Zero has no finite level in decibels, hence the infinity sign, which needs fromUtf8 because
    // it is not ASCII.
    EXPECT_EQ(outlets.mThreshold.mSliderMinTextField->text(), QString::fromUtf8("-∞dB / 0.0%"));
    EXPECT_EQ(outlets.mThreshold.mSliderMaxTextField->text(), QStringLiteral("0.0dB / 100.0%"));
    // 20 * log10(0.5) is about -6.02, shown with one decimal.
    EXPECT_EQ(outlets.mThreshold.mDBTextField->text(), QStringLiteral("-6.0dB"));
    EXPECT_EQ(outlets.mThreshold.mPercentTextField->text(), QStringLiteral("50.0%"));
    // The duration was made from seconds alone; after the set-up it has to carry the panel's rate.
    EXPECT_EQ(host.mSettings.mPreRollDur.getSampleRate(), kRate);
    // Filling the controls moves sliders and texts, but must not reach the listener as if a user
    // had done it.
    EXPECT_EQ(host.mChanges, 0);
}

TEST(AutoTrimSettingsUIHelperTests, FadePopUpsHoldTheirShapesAndSelectTheType)
{
    SHost host;
    host.mSettings.mFadeInType = 2;
    // Fade-out types have 0x10000 added to the shape's number, so this is shape 0 of the fade-out
    // menu, tag 'FaO0', while fade-in type 2 has the tag 'FaI2'.
    host.mSettings.mFadeOutType = 0x10000;
    host.setUp();
    const auto& outlets = host.outlets();
    std::vector<QString> names{"Logarithmic 1", "Linear", "Logarithmic 2"};
    EXPECT_EQ(SHost::sTitles(outlets.mFadeIn.mPopUpButton), names);
    EXPECT_EQ(SHost::sTitles(outlets.mFadeOut.mPopUpButton), names);
    EXPECT_EQ(SHost::sSelectedTag(outlets.mFadeIn.mPopUpButton), 'FaI2');
    EXPECT_EQ(outlets.mFadeIn.mPopUpButton->getSelectedItem()->text(), QStringLiteral("Logarithmic 2"));
    EXPECT_EQ(SHost::sSelectedTag(outlets.mFadeOut.mPopUpButton), 'FaO0');
    // A second set-up refills rather than appends.
    host.setUp();
    // Appending would leave six items here.
    EXPECT_EQ(outlets.mFadeIn.mPopUpButton->getPopUpMenu().actions().size(), 3);
}

TEST(AutoTrimSettingsUIHelperTests, EnablingFollowsTheCheckBoxes)
{
    // The five bits cover all 32 combinations. Bits 0 to 3 switch trim beginning, trim ending,
    // fade-in and fade-out on; bit 4 works the other way and disables the whole panel. Case 5
    // therefore has the beginning trimmed with a fade-in, and the post-roll and the fade-out box
    // are off. Case 21 is the same choice with everything disabled.
    for (int bits = 0; bits < 32; bits++) {
        SHost host;
        host.mSettings.mDoTrimBeginning = (bits & 1) != 0;
        host.mSettings.mDoTrimEnding = (bits & 2) != 0;
        host.mSettings.mDoFadeIn = (bits & 4) != 0;
        host.mSettings.mDoFadeOut = (bits & 8) != 0;
        bool enabled = (bits & 16) == 0;
        host.setUp();
        host.mHelper.setEnabled(enabled);
        const auto& outlets = host.outlets();
        bool B = host.mSettings.mDoTrimBeginning, E = host.mSettings.mDoTrimEnding;
        bool I = host.mSettings.mDoFadeIn, O = host.mSettings.mDoFadeOut;
        std::string what = "case " + std::to_string(bits);
        SHost::sExpectEnabled({outlets.mTrimBeginningCheckBox, outlets.mTrimEndingCheckBox}, enabled, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mThreshold), enabled, what);
        // Enabling is a chain: the pre-roll and the fade-in box depend on trimming the beginning,
        // and the fade-in's own controls depend on that box as well. The ending, post-roll and
        // fade-out follow the same pattern below.
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mPreRoll), enabled && B, what);
        SHost::sExpectEnabled({outlets.mFadeIn.mCheckBox}, enabled && B, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mFadeIn), enabled && B && I, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mPostRoll), enabled && E, what);
        SHost::sExpectEnabled({outlets.mFadeOut.mCheckBox}, enabled && E, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mFadeOut), enabled && E && O, what);
    }
}

TEST(AutoTrimSettingsUIHelperTests, AbsentCheckBoxesCountAsOnAndAbsentControlsAreSkipped)
{
    QWidget window;
    AutoTrimSettingsUIHelper::SOutlets outlets = AutoTrimSettingsUIHelper::buildControls(window);
    // The widgets stay in the window; just the helper's copy of the outlets lacks them, so it has
    // to cope with null pointers and with an empty group of slider controls.
    outlets.mTrimBeginningCheckBox = nullptr;
    outlets.mFadeIn.mCheckBox = nullptr;
    outlets.mPostRoll = STimeSliderControls();
    AutoTrimSettingsUIHelper helper;
    helper.setOutlets(outlets);
    CAutoTrimSettings settings;
    // Both flags are false on purpose: the pre-roll and fade-in controls must still come out
    // enabled, because a missing box cannot be what holds them back.
    settings.mDoTrimBeginning = false;
    settings.mDoFadeIn = false;
    settings.mPostRollDur = CTimeInfo(1.25F);
    helper.setupUIWithSettings(&settings, kRate, kFlags);
    SSettingsControls::sExpectEnabled(SSettingsControls::sWidgets(outlets.mPreRoll), true, "pre-roll");
    SSettingsControls::sExpectEnabled(SSettingsControls::sWidgets(outlets.mFadeIn), true, "fade-in");
    // Starts as a copy, so fields without a control must come back as they were. An absent box
    // counts as on for enabling, yet collecting must not turn its flag to true.
    CAutoTrimSettings collected = settings;
    helper.collectUIToSettings(&collected);
    EXPECT_FALSE(collected.mDoTrimBeginning);
    EXPECT_FALSE(collected.mDoFadeIn);
    EXPECT_EQ(collected.mPostRollDur.getSecondCount(), 1.25F);
}

TEST(AutoTrimSettingsUIHelperTests, TypedValuesAreBoundedByTheirSliders)
{
    // The text typed into a named field and what the matching slider must then hold. mDB and
    // mPercent give the texts expected in the threshold's two fields; null leaves that text
    // unchecked for the row.
    struct SCase {
        const char* mField;
        const char* mText;
        double mValue;
        double mTolerance;
        const char* mDB;
        const char* mPercent;
    } cases[] = {
            {"preRollTextField", "10", 3.0, 0.0, nullptr, nullptr},
            {"postRollTextField", "-4", 0.0, 0.0, nullptr, nullptr},
            {"fadeInTextField", "2.5", 2.5, 1e-6, nullptr, nullptr},
            {"fadeOutTextField", "99", 5.0, 0.0, nullptr, nullptr},
            {"thresholdDBTextField", "-6", 0.501, 0.0005, nullptr, "50.1%"},
            {"thresholdPercentTextField", "25", 0.25, 1e-6, "-12.0dB", nullptr},
            {"thresholdDBTextField", "UNKNOWN", 0.0, 0.0, "-∞dB", "0.0%"},
            {"thresholdDBTextField", "nan", 0.0, 0.0, "-∞dB", "0.0%"},
            {"thresholdPercentTextField", "nan", 0.0, 0.0, "-∞dB", "0.0%"},
            {"thresholdDBTextField", "12", 1.0, 0.0, "0.0dB", "100.0%"},
    };
    // The level rows follow 10^(dB / 20): -6 dB gives 0.5012, shown as 50.1%, and 25% gives -12.04
    // dB, shown as -12.0dB. 12 dB would be nearly 4, so it stops at 1.0. Text that is no number,
    // and "nan", end at zero; a NaN compares false with both bounds and would slip through a plain
    // range check.
    for (const SCase& entry : cases) {
        SHost host;
        host.setUp();
        auto* field = host.mWindow.findChild<QLineEdit*>(QString::fromLatin1(entry.mField));
        SHost::sType(field, QString::fromLatin1(entry.mText));
        // "preRollTextField" becomes "preRoll" and leads to "preRollSlider". The decibel and
        // percent fields share one slider, so their names cannot be derived that way.
        QString base = QString::fromLatin1(entry.mField).remove(QStringLiteral("TextField"));
        bool isLevel = base.startsWith(QStringLiteral("threshold"));
        auto* slider = host.mWindow.findChild<ValueSlider*>(isLevel ? QStringLiteral("thresholdSlider") :
                                                                      base + QStringLiteral("Slider"));
        // Ends the test here, since the next line would go through the null pointer.
        ASSERT_NE(slider, nullptr) << entry.mField;
        // A bounded entry is also written back: typing "10" as pre-roll leaves the field showing
        // the time text of 3 seconds.
        EXPECT_NEAR(slider->getDoubleValue(), entry.mValue, entry.mTolerance) << entry.mField << " " << entry.mText;
        if (!isLevel)
            EXPECT_EQ(field->text(), SHost::sTime(entry.mValue)) << entry.mField;
        if (entry.mDB != nullptr)
            EXPECT_EQ(host.outlets().mThreshold.mDBTextField->text(), QString::fromUtf8(entry.mDB)) << entry.mText;
        if (entry.mPercent != nullptr)
            EXPECT_EQ(host.outlets().mThreshold.mPercentTextField->text(), QString::fromUtf8(entry.mPercent))
                    << entry.mText;
        // An entry counts once, even when it is bounded and other fields are rewritten with it.
        EXPECT_EQ(host.mChanges, 1) << entry.mField;
    }
}

TEST(AutoTrimSettingsUIHelperTests, TextsActOnReturnOrLeavingTheFieldNotPerKeystroke)
{
    SHost host;
    host.setUp();
    QLineEdit* field = host.outlets().mPreRoll.mTextField;
    // With the old text selected, the typed digit replaces it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("2"));
    EXPECT_EQ(host.outlets().mPreRoll.mSlider->getDoubleValue(), 0.5);
    EXPECT_EQ(host.mChanges, 0);
    // Sent straight to the field, so the test does not depend on the window system handing out the
    // keyboard focus.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(host.outlets().mPreRoll.mSlider->getDoubleValue(), 2.0);
    EXPECT_EQ(host.mChanges, 1);
    // Leaving it again without typing changes nothing.
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(host.mChanges, 1);
}

TEST(AutoTrimSettingsUIHelperTests, TheListenerHearsEveryChange)
{
    SHost host;
    host.setUp();
    const auto& outlets = host.outlets();
    outlets.mFadeIn.mCheckBox->click();
    EXPECT_EQ(host.mChanges, 1);
    outlets.mFadeIn.mCheckBox->click();
    outlets.mFadeOut.mCheckBox->click();
    outlets.mFadeOut.mCheckBox->click();
    EXPECT_EQ(host.mChanges, 4);
    // End and Home take the sliders to their limits, 3 seconds and level zero, and the texts have
    // to follow.
    QTest::keyClick(outlets.mPreRoll.mSlider, Qt::Key_End);
    EXPECT_EQ(outlets.mPreRoll.mSlider->getDoubleValue(), 3.0);
    EXPECT_EQ(outlets.mPreRoll.mTextField->text(), SHost::sTime(3.0));
    QTest::keyClick(outlets.mThreshold.mSlider, Qt::Key_Home);
    EXPECT_EQ(outlets.mThreshold.mDBTextField->text(), QString::fromUtf8("-∞dB"));
    EXPECT_EQ(host.mChanges, 6);
    SHost::sChoose(outlets.mFadeIn.mPopUpButton, 'FaI0');
    EXPECT_EQ(SHost::sSelectedTag(outlets.mFadeIn.mPopUpButton), 'FaI0');
    EXPECT_EQ(host.mChanges, 7);
    SHost::sType(outlets.mFadeOut.mDuration.mTextField, QStringLiteral("1"));
    EXPECT_EQ(host.mChanges, 8);
    // The trim boxes come last: they start out on, and switching one off disables its fade
    // controls, where click() would do nothing. Each click adds one to the count although it also
    // changes the state of other controls.
    outlets.mTrimBeginningCheckBox->click();
    outlets.mTrimEndingCheckBox->click();
    EXPECT_EQ(host.mChanges, 10);
}

TEST(AutoTrimSettingsUIHelperTests, UntouchedControlsCollectExactlyWhatWasSetUp)
{
    SHost host;
    // Numbers with more digits than a short text may show: collecting must return the stored
    // values, not ones read back from rounded texts.
    host.mSettings.mPreRollDur = CTimeInfo(0.123457F);
    host.mSettings.mFadeOutDur = CTimeInfo(3.333333F);
    host.mSettings.mThreshold = 0.0123457F;
    host.mSettings.mDoFadeOut = false;
    host.mSettings.mFadeInType = 0;
    host.setUp();
    CAutoTrimSettings collected;
    // Made different from the set-up beforehand, so a field that collecting leaves out shows up in
    // the comparison.
    collected.mThreshold = 0.9F;
    collected.mDoFadeOut = true;
    host.mHelper.collectUIToSettings(&collected);
    EXPECT_EQ(collected, host.mSettings);
    EXPECT_EQ(collected.mThreshold, host.mSettings.mThreshold);
    EXPECT_EQ(collected.mPreRollDur.getSecondCount(), host.mSettings.mPreRollDur.getSecondCount());
}

TEST(AutoTrimSettingsUIHelperTests, WithoutTrimmingTheBeginningFadeInKeepsItsChoiceAndIsCollected)
{
    SHost host;
    host.mSettings.mFadeInType = 2;
    host.setUp();
    const auto& outlets = host.outlets();
    // Trimming is on by default, so this click switches it off. The fade-in is disabled but not
    // cleared, and switching trimming on again can bring back the earlier choice.
    outlets.mTrimBeginningCheckBox->click();
    EXPECT_FALSE(outlets.mFadeIn.mCheckBox->isEnabled());
    EXPECT_FALSE(outlets.mFadeIn.mPopUpButton->isEnabled());
    EXPECT_EQ(SHost::sSelectedTag(outlets.mFadeIn.mPopUpButton), 'FaI2');
    CAutoTrimSettings collected;
    host.mHelper.collectUIToSettings(&collected);
    EXPECT_FALSE(collected.mDoTrimBeginning);
    EXPECT_TRUE(collected.mDoFadeIn);
    EXPECT_EQ(collected.mFadeInType, 2U);
    EXPECT_EQ(collected.mFadeInDur.getSecondCount(), host.mSettings.mFadeInDur.getSecondCount());
    EXPECT_EQ(collected.mPreRollDur.getSecondCount(), host.mSettings.mPreRollDur.getSecondCount());
}
