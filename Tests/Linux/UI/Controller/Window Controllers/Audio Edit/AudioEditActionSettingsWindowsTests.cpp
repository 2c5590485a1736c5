// The settings sheets of applying gain, normalizing, removing a DC offset and inserting silence on an editor's
// sheet host: the texts of each value, what the slider and the typed texts write at once (and keep unbounded),
// what Reset restores, what OK and Cancel answer, and input that names no number or no finite one.

#include "Audio Edit/AudioEditActionApplyGainWindow.h"
#include "Audio Edit/AudioEditActionInsertSilenceWindow.h"
#include "Audio Edit/AudioEditActionNormalizeWindow.h"
#include "Audio Edit/AudioEditActionRemoveDCOffsetWindow.h"
#include "SSheetHostFixture.h"

#include "CAudioEditActionUI.h"
#include "CTimeInfo.h"
#include "ValueSlider.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Samples per second behind every time in the silence tests, so 44100 samples are one second and
// 22050 half a second.
constexpr Float32 kRate = 44100.0F;

// Yields UTF-8, which lets the "-∞" literals in the tables be compared byte for byte and read
// plainly in a failure message.
std::string sText(const QString& text)
{
    return text.toStdString();
}

// The slider's position for a value, as the user would drag it there.
void sMove(ValueSlider& slider, double value)
{
    // Maps the value linearly onto the slider's whole steps. The gain slider runs from -80 to 20,
    // so -6 dB lies at (-6 + 80) / 100 = 0.74 of kSteps; the offset slider runs from -1 to 1, so
    // -0.25 lies at 0.375. Rounding to the nearest step keeps a tiny floating point error from
    // landing one step short.
    double span = slider.getMaxValue() - slider.getMinValue();
    slider.setValue(static_cast<int>(std::lround((value - slider.getMinValue()) / span * ValueSlider::kSteps)));
}

// The warning is read from the label's WindowText palette role, so only a color set through the
// palette counts as red here.
bool sIsRed(const QLabel& label)
{
    return label.palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Shows one settings sheet at a time on the fixture's host. The sheets get the addresses of the
// test's own variables and of mHeard, so a test has to end its sheet before those variables go out
// of scope. Values can therefore be checked while the sheet is still open, and the answer
// separately once it has ended.
class AudioEditActionSettingsWindowsTests : public SSheetHostTest {
protected:
    // Both gains go in by address: the first is what the sheet edits, the second is what Reset
    // copies into it. The initializer follows the member order of the info struct, with mHeard
    // last as the user data for sAnswer.
    AudioEditActionApplyGainWindow& showGain(Float32& gain, Float32& defaultGain)
    {
        return show<AudioEditActionApplyGainWindow>(
                SAudioEditActionApplyGainSettingsUIInfo{SHeard::sAnswer, &gain, &defaultGain, &mHeard});
    }
    // The measured peak and RMS are passed as plain values, while target and method are written
    // through their addresses. The default method is fixed to peak, which is what the Reset test
    // expects to get back.
    AudioEditActionNormalizeWindow& showNormalize(Float32 peak, Float32 rms, Float32& target, UInt32& method)
    {
        return show<AudioEditActionNormalizeWindow>(SAudioEditActionNormalizeSettingsUIInfo{
                SHeard::sAnswer, peak, rms, &target, &method, AudioEditActionNormalizeWindow::kMethodPeak, &mHeard});
    }
    // The 0.0F is the value Reset gives. It is passed by value, unlike the gain sheet's default.
    AudioEditActionRemoveDCOffsetWindow& showOffset(Float32& offset)
    {
        return show<AudioEditActionRemoveDCOffsetWindow>(
                SAudioEditActionRemoveDCOffsetSettingsUIInfo{SHeard::sAnswer, &offset, 0.0F, &mHeard});
    }
    // The format decides how the duration is written in the field, and the typed text is read back
    // when OK is pressed.
    AudioEditActionInsertSilenceWindow& showSilence(CTimeInfo& duration, const CTimeInfo& defaultDuration,
                                                    UInt32 format)
    {
        return show<AudioEditActionInsertSilenceWindow>(SAudioEditActionInsertSilenceSettingsUIInfo{
                SHeard::sAnswer, &duration, &defaultDuration, format, &mHeard});
    }
    // The field's text typed and its editing ended.
    static void type(QLineEdit& field, const char* text)
    {
        // QLineEdit::setText clears the modified flag and does not emit editingFinished, so both
        // are supplied by hand. The flag has to be set after the text, or setText would wipe it
        // again.
        field.setText(QString::fromUtf8(text));
        field.setModified(true);
        emit field.editingFinished();
    }
    // Used after a button or an edit that must not close the sheet: the same window is still on
    // the host and no answer has gone out.
    void expectOpen(const AudioEditActionPropertiesWindow& window)
    {
        EXPECT_EQ(sheet(), &window);
        EXPECT_TRUE(mHeard.mAnswers.empty());
    }
};

} // namespace

TEST_F(AudioEditActionSettingsWindowsTests, GainTextsShowTheSignAndTypedLevelsAreWrittenUnbounded)
{
    enum EField { kDB, kPercent };
    struct SCase {
        const char* mName;
        EField mField;
        const char* mText;
        Float32 mGain;
        const char* mDBText;
        const char* mPercentText;
        double mSliderValue;
    };
    // A gain is shown as 20 * log10(gain) and as gain * 100. So 50% is 0.5 or -6.0206 dB, -6 dB is
    // 10^(-6/20) = 0.501187, and 30 dB is 31.62 or 3162.3%. A percent sign typed into the decibel
    // field switches the reading to percent. At 0 dB a blank takes the place of the sign, hence "
    // 0.0".
    const SCase cases[] = {
            {"percent in the decibel field", kDB, "50%", 0.5F, "-6.0", "50.0", -6.0206},
            {"decibels", kDB, "-6", 0.501187F, "-6.0", "50.1", -6.0},
            {"percent field", kPercent, "200", 2.0F, "+6.0", "200.0", 6.0206},
            {"0 dB", kDB, "0", 1.0F, " 0.0", "100.0", 0.0},
            {"above the slider", kDB, "30", 31.622776F, "+30.0", "3162.3", 20.0},
            {"below the slider", kPercent, "0.001", 0.00001F, "-100.0", "0.0", -80.0},
            {"silence", kDB, "-∞dB", 0.0F, "-∞", "0.0", AudioEditActionApplyGainWindow::kMinimumDecibels},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        Float32 gain = 1.0F;
        Float32 defaultGain = 1.0F;
        AudioEditActionApplyGainWindow& window = showGain(gain, defaultGain);
        EXPECT_EQ(sText(window.getDBTextField()->text()), " 0.0");
        EXPECT_EQ(sText(window.getPercentTextField()->text()), "100.0");
        type((test.mField == kDB) ? *window.getDBTextField() : *window.getPercentTextField(), test.mText);
        // The tolerance is relative to the expected gain, which still means something at 0.00001.
        // For the silence case it becomes 0, so that gain has to be exactly 0.
        EXPECT_NEAR(gain, test.mGain, 1e-5 * test.mGain);
        EXPECT_EQ(sText(window.getDBTextField()->text()), test.mDBText);
        EXPECT_EQ(sText(window.getPercentTextField()->text()), test.mPercentText);
        // The slider stops at its ends while the gain does not: 30 dB typed leaves the slider at
        // 20, and 0.001%, which is -100 dB, leaves it at -80.
        EXPECT_NEAR(window.getSlider()->getDoubleValue(), test.mSliderValue, 1e-3);
        end(window.getOKButton());
        expectEnded(0);
        // Checked again because OK must not read the rounded text anew. A gain of 0.5 is shown as
        // "-6.0", and reading that back would turn it into 0.501187.
        EXPECT_NEAR(gain, test.mGain, 1e-5 * test.mGain);
    }
}

// A gain of 0.25 is -12.04 dB, shown as "-12.0". The test then goes through one open sheet by
// slider, Reset, typing and Cancel, each step starting from the value the step before left.
TEST_F(AudioEditActionSettingsWindowsTests, GainSliderWorksInDecibelsResetRestoresAndCancelKeepsTheEdit)
{
    Float32 gain = 0.25F;
    Float32 defaultGain = 1.0F;
    AudioEditActionApplyGainWindow& window = showGain(gain, defaultGain);
    ASSERT_EQ(sheet(), &window);
    EXPECT_EQ(window.getAudioEditActionUIInfo(), &mInfo);
    EXPECT_EQ(sText(window.windowTitle()), "Apply Gain");
    // isVisibleTo asks whether the button would show along with its window, so the check does not
    // depend on the window being on screen.
    EXPECT_FALSE(window.getRemoveButton()->isVisibleTo(&window));
    EXPECT_EQ(sText(window.getDBTextField()->text()), "-12.0");

    sMove(*window.getSlider(), -6.0);
    EXPECT_NEAR(gain, 0.501187, 1e-6);
    EXPECT_EQ(sText(window.getDBTextField()->text()), "-6.0");
    EXPECT_EQ(sText(window.getPercentTextField()->text()), "50.1");

    // The helper that presses OK and Cancel serves for Reset too, but here the sheet has to stay
    // up, which expectOpen confirms.
    end(window.getResetButton());
    expectOpen(window);
    EXPECT_EQ(gain, 1.0F);
    EXPECT_EQ(sText(window.getDBTextField()->text()), " 0.0");
    EXPECT_EQ(window.getSlider()->getDoubleValue(), 0.0);

    type(*window.getPercentTextField(), "50");
    end(window.getCancelButton());
    expectEnded(1);
    // Cancel answers 1 but does not put back the gain from before the sheet. The variable alone
    // does not tell whether the user agreed; only the answer does.
    EXPECT_EQ(gain, 0.5F);
}

TEST_F(AudioEditActionSettingsWindowsTests, TypedTextsThatAreNoFiniteNumberStoreTheParsersNoNumber)
{
    enum EField { kGainDB, kGainPercent, kOffset };
    struct SCase {
        const char* mText;
        EField mField;
        Float32 mValue;
    };
    // The gain's decibel field reads no number as 0 dB, its percent field as 0%; the offset reads it as 0.
    const SCase cases[] = {
            {"abc", kGainDB, 1.0F},       {"1e999", kGainDB, 1.0F},       {"nan", kGainDB, 1.0F},
            {"-∞", kGainDB, 0.0F},        {"1e38", kGainDB, 1.0F},        {"-1e999", kGainDB, 0.0F},
            {"nan%", kGainDB, 0.0F},      {"1e999%", kGainDB, 0.0F},      {"abc", kGainPercent, 0.0F},
            {"1e999", kGainPercent, 0.0F}, {"nan", kGainPercent, 0.0F},   {"-∞", kGainPercent, 0.0F},
            {"abc", kOffset, 0.0F},       {"1e999", kOffset, 0.0F},       {"nan", kOffset, 0.0F},
            {"-∞", kOffset, 0.0F},        {"1e39", kOffset, 0.0F},        {"-1e999", kOffset, 0.0F},
    };
    // 1e38 dB fits a Float32, but 10^(1e38/20) does not, so it falls back to 0 dB, a gain of 1.
    // -1e999 reads as minus infinity, which in decibels is a gain of 0. For the offset, 1e39 is
    // beyond the largest Float32, about 3.4e38, and gives 0.
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::string(test.mText) + " in field " + std::to_string(test.mField));
        // 0.75 is none of the expected results, so a field that wrote nothing at all would fail.
        Float32 value = 0.75F;
        // Declared outside the branch below because the gain sheet is given its address and stays
        // up until the Cancel at the end of the pass.
        Float32 defaultGain = 1.0F;
        // Both sheets share this base class, so the checks after the typing can be written once
        // for all three fields.
        AudioEditActionPropertiesWindow* window = nullptr;
        QLineEdit* field = nullptr;
        if (test.mField == kOffset) {
            AudioEditActionRemoveDCOffsetWindow& offsetWindow = showOffset(value);
            window = &offsetWindow;
            field = offsetWindow.getTextField();
        } else {
            AudioEditActionApplyGainWindow& gainWindow = showGain(value, defaultGain);
            window = &gainWindow;
            field = (test.mField == kGainDB) ? gainWindow.getDBTextField() : gainWindow.getPercentTextField();
        }
        type(*field, test.mText);
        // A NaN would fail the comparison below as well, being equal to nothing, but this check
        // names the cause.
        EXPECT_FALSE(std::isnan(value));
        EXPECT_EQ(value, test.mValue);
        // The field is rewritten from the stored value after the edit, so a typed "nan" must not
        // remain on view.
        EXPECT_FALSE(field->text().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        expectOpen(*window);
        end(window->getCancelButton());
        expectEnded(1);
    }
}

TEST_F(AudioEditActionSettingsWindowsTests, NormalizeShowsTheLevelsAndWarnsOfAnUnreachableRMSTarget)
{
    struct SCase {
        const char* mName;
        int mRow;
        double mTarget;
        UInt32 mMethod;
        bool mRed;
        bool mMessageEnabled;
    };
    // Peak 0.5 and RMS 0.1: an RMS of 0.2 at most keeps the peak at full scale.
    const SCase cases[] = {
            {"RMS above the reachable", 1, 0.25, AudioEditActionNormalizeWindow::kMethodRMS, true, true},
            {"peak at the same target", 0, 0.25, AudioEditActionNormalizeWindow::kMethodPeak, false, false},
            {"RMS at the reachable", 1, 0.2, AudioEditActionNormalizeWindow::kMethodRMS, false, true},
            {"RMS below it", 1, 0.15, AudioEditActionNormalizeWindow::kMethodRMS, false, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        Float32 target = 1.0F;
        UInt32 method = 0;
        AudioEditActionNormalizeWindow& window = showNormalize(0.5F, 0.1F, target, method);
        EXPECT_EQ(sText(window.windowTitle()), "Normalize");
        // The highest RMS is rms / peak: raising the peak from 0.5 to full scale is a gain of 2,
        // which takes the RMS from 0.1 to 0.2, or -14.0 dB.
        EXPECT_FLOAT_EQ(window.getMaximumRMS(), 0.2F);
        EXPECT_EQ(sText(window.getCurrentPeakTextField()->text()), "-6.0dB / 50.0%");
        EXPECT_EQ(sText(window.getCurrentRMSTextField()->text()), "-20.0dB / 10.0%");
        EXPECT_EQ(sText(window.getMethodRMSMessageTextField()->text()),
                  "The highest RMS level reachable without clipping is -14.0dB (20.0%).");
        // A method neither peak nor RMS selects no row.
        EXPECT_EQ(window.getMethodMatrix()->checkedId(), -1);
        EXPECT_EQ(sText(window.getTargetLevelTextField()->text()), "0.0dB / 100.0%");

        // Row 0 is peak and row 1 is RMS. The method is chosen while the target is still 1.0,
        // above the reachable 0.2, so the moves down to 0.2 and 0.15 also test that the red goes
        // away again.
        window.getMethodMatrix()->button(test.mRow)->click();
        sMove(*window.getTargetLevelSlider(), test.mTarget);
        EXPECT_EQ(method, test.mMethod);
        EXPECT_FLOAT_EQ(target, static_cast<Float32>(test.mTarget));
        // An RMS of 0.25 needs a gain of 2.5, which would take the peak to 1.25. A target of
        // exactly 0.2 ends at a peak of 1.0 and still counts as reachable.
        EXPECT_EQ(sIsRed(*window.getTargetLevelTextField()), test.mRed);
        EXPECT_EQ(window.isTargetLevelUnreachable(), test.mRed);
        // The message follows the method alone: it is enabled for RMS even where the target is
        // reachable, and disabled for peak.
        EXPECT_EQ(window.getMethodRMSMessageTextField()->isEnabled(), test.mMessageEnabled);
        end(window.getOKButton());
        expectEnded(0);
        EXPECT_EQ(method, test.mMethod);
    }
}

// With the peak method and the current peak as target, Reset leaves settings that amount to a gain
// of 1. Both are written through the pointers at once, with the sheet still open.
TEST_F(AudioEditActionSettingsWindowsTests, NormalizeResetTakesTheDefaultMethodAndTheCurrentPeak)
{
    Float32 target = 0.9F;
    UInt32 method = AudioEditActionNormalizeWindow::kMethodRMS;
    AudioEditActionNormalizeWindow& window = showNormalize(0.5F, 0.1F, target, method);
    EXPECT_EQ(window.getMethodMatrix()->checkedId(), 1);
    // 0.9F widened to double is not the double 0.9, so the slider has to give back the very value
    // it was handed.
    EXPECT_EQ(window.getTargetLevelSlider()->getDoubleValue(), 0.9F);
    EXPECT_TRUE(sIsRed(*window.getTargetLevelTextField()));

    end(window.getResetButton());
    expectOpen(window);
    EXPECT_EQ(method, AudioEditActionNormalizeWindow::kMethodPeak);
    EXPECT_EQ(window.getMethodMatrix()->checkedId(), 0);
    EXPECT_EQ(target, 0.5F);
    EXPECT_EQ(window.getTargetLevelSlider()->getDoubleValue(), 0.5);
    EXPECT_EQ(sText(window.getTargetLevelTextField()->text()), "-6.0dB / 50.0%");
    EXPECT_FALSE(sIsRed(*window.getTargetLevelTextField()));
    EXPECT_FALSE(window.getMethodRMSMessageTextField()->isEnabled());

    // The edits stay although the answer is cancelled.
    window.getMethodMatrix()->button(1)->click();
    end(window.getCancelButton());
    expectEnded(1);
    EXPECT_EQ(method, AudioEditActionNormalizeWindow::kMethodRMS);
}

// With a peak of 0, rms / peak would be 0 / 0 and so NaN; the highest RMS is expected to be 0
// instead, shown as -∞dB.
TEST_F(AudioEditActionSettingsWindowsTests, NormalizingSilenceReachesNothingAndWarnsOfNothing)
{
    Float32 target = 0.5F;
    UInt32 method = AudioEditActionNormalizeWindow::kMethodRMS;
    AudioEditActionNormalizeWindow& window = showNormalize(0.0F, 0.0F, target, method);
    EXPECT_EQ(window.getMaximumRMS(), 0.0F);
    EXPECT_EQ(sText(window.getCurrentPeakTextField()->text()), "-∞dB / 0.0%");
    EXPECT_EQ(sText(window.getCurrentRMSTextField()->text()), "-∞dB / 0.0%");
    EXPECT_EQ(sText(window.getMethodRMSMessageTextField()->text()),
              "The highest RMS level reachable without clipping is -∞dB (0.0%).");
    // The target of 0.5 lies above the highest RMS of 0, yet silence is left out of the warning,
    // so a plain comparison of the two would not do.
    EXPECT_FALSE(sIsRed(*window.getTargetLevelTextField()));
    end(window.getResetButton());
    // Reset takes the current peak as the target, here 0, and the level text has to cope with that
    // as well.
    EXPECT_EQ(target, 0.0F);
    EXPECT_EQ(sText(window.getTargetLevelTextField()->text()), "-∞dB / 0.0%");
    end(window.getOKButton());
    expectEnded(0);
}

TEST_F(AudioEditActionSettingsWindowsTests, DCOffsetShowsThreeSignedDecimalsAndKeepsTypedValues)
{
    struct SCase {
        const char* mText;
        Float32 mOffset;
        const char* mShown;
        double mSliderValue;
    };
    // Blanks in front and a unit behind the number are passed over, and letters read as 0. Only
    // the text is rounded: 0.0626 shows as "+0.063" but is stored as typed. For "-0" the shown
    // text is the real check, since -0.0 equals 0.0 when compared. Offsets of 3 and -2.5 are kept
    // while the slider stops at 1 and -1.
    const SCase cases[] = {
            {"0.5", 0.5F, "+0.500", 0.5},      {"0", 0.0F, " 0.000", 0.0},   {"-0.25", -0.25F, "-0.250", -0.25},
            {"letters", 0.0F, " 0.000", 0.0}, {"3", 3.0F, "+3.000", 1.0},   {"-2.5", -2.5F, "-2.500", -1.0},
            {" +0.0626 V", 0.0626F, "+0.063", 0.0626}, {"-0", 0.0F, " 0.000", 0.0},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mText);
        Float32 offset = 0.125F;
        AudioEditActionRemoveDCOffsetWindow& window = showOffset(offset);
        EXPECT_EQ(sText(window.getTextField()->text()), "+0.125");
        type(*window.getTextField(), test.mText);
        EXPECT_EQ(offset, test.mOffset);
        EXPECT_EQ(sText(window.getTextField()->text()), test.mShown);
        EXPECT_NEAR(window.getSlider()->getDoubleValue(), test.mSliderValue, 1e-6);
        end(window.getOKButton());
        expectEnded(0);
    }
}

// Like the gain sheet, this one writes the offset with every move, so the 0.5 set last outlives
// the Cancel, and Reset returns the 0.0F that showOffset passes.
TEST_F(AudioEditActionSettingsWindowsTests, DCOffsetSliderWritesAtOnceAndResetGivesTheResetValue)
{
    Float32 offset = 0.0F;
    AudioEditActionRemoveDCOffsetWindow& window = showOffset(offset);
    EXPECT_EQ(sText(window.windowTitle()), "Remove DC Offset");
    EXPECT_EQ(sText(window.getTextField()->text()), " 0.000");
    sMove(*window.getSlider(), -0.25);
    EXPECT_EQ(offset, -0.25F);
    EXPECT_EQ(sText(window.getTextField()->text()), "-0.250");
    end(window.getResetButton());
    expectOpen(window);
    EXPECT_EQ(offset, 0.0F);
    EXPECT_EQ(sText(window.getTextField()->text()), " 0.000");
    sMove(*window.getSlider(), 0.5);
    end(window.getCancelButton());
    expectEnded(1);
    EXPECT_EQ(offset, 0.5F);
}

TEST_F(AudioEditActionSettingsWindowsTests, InsertSilenceShowsTheDurationInTheEditorsFormatAndReadsItOnOK)
{
    struct SCase {
        const char* mName;
        UInt32 mFormat;
        const char* mShown;
    };
    const SCase cases[] = {
            {"samples", CTimeInfo::kFormatSamples, "44100"},
            {"clock", CTimeInfo::kFormatHoursMinutesSeconds, "0:00:01.00"},
            {"seconds", CTimeInfo::kFormatSeconds, "01.00"},
    };
    const CTimeInfo oneSecond = CTimeInfo::samples(44100, kRate);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CTimeInfo duration = CTimeInfo::samples(22050, kRate);
        AudioEditActionInsertSilenceWindow& window = showSilence(duration, oneSecond, test.mFormat);
        EXPECT_EQ(sText(window.windowTitle()), "Insert Silence");
        // Reset has to throw this text away. Were it left in the field, OK would read it in place
        // of the one second.
        type(*window.getTextField(), "7");
        end(window.getResetButton());
        expectOpen(window);
        // Reset writes the duration straight away, unlike typing, which waits for OK.
        EXPECT_EQ(duration, oneSecond);
        EXPECT_EQ(sText(window.getTextField()->text()), test.mShown);
        end(window.getOKButton());
        expectEnded(0);
        // OK reads the field's text back into the duration, so each format has to survive being
        // written and parsed again.
        EXPECT_FLOAT_EQ(duration.getSecondCount(), 1.0F);
    }
}

// This is the one sheet here whose typed text is not written at once: the duration stays at 22050
// / 44100 = 0.5 seconds until OK is pressed.
TEST_F(AudioEditActionSettingsWindowsTests, InsertSilenceTakesTheTextOnlyOnOKAndUnreadableTextGivesTheParsersZero)
{
    struct SCase {
        const char* mName;
        const char* mText;
        bool mOK;
        Float32 mSeconds;
    };
    // Five fields are more than the clock format has, so the parser gives zero, yet OK still
    // answers 0. A caller may therefore be told OK together with a duration of zero.
    const SCase cases[] = {
            {"typed, OK", "0:00:02.50", true, 2.5F},
            {"too many fields, OK still closes", "1:2:3:4:5", true, 0.0F},
            {"typed, Cancel", "0:00:02.50", false, 0.5F},
    };
    const CTimeInfo oneSecond = CTimeInfo::samples(44100, kRate);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CTimeInfo duration = CTimeInfo::samples(22050, kRate);
        AudioEditActionInsertSilenceWindow& window =
                showSilence(duration, oneSecond, CTimeInfo::kFormatHoursMinutesSeconds);
        EXPECT_EQ(sText(window.getTextField()->text()), "0:00:00.50");
        type(*window.getTextField(), test.mText);
        // The editing has already ended at this point, so this shows that ending it alone does not
        // touch the duration.
        EXPECT_FLOAT_EQ(duration.getSecondCount(), 0.5F);
        end(test.mOK ? window.getOKButton() : window.getCancelButton());
        expectEnded(test.mOK ? 0 : 1);
        EXPECT_FLOAT_EQ(duration.getSecondCount(), test.mSeconds);
    }
}
