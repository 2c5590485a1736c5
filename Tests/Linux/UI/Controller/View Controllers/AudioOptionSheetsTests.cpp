/*
 * Drives the normalize, forced sample rate and extend-for-tails settings windows without a user:
 * settings go in through setupUIWithSettings, controls are clicked, typed in or left alone, and
 * collectUIToSettings writes the result back. The checks compare what the controls show in between
 * with what comes out at the end. A window keeps its control values between calls, so a fresh
 * setup is what discards an earlier edit. The color registry is constructed before the windows in
 * each test, and CMediaStartUp::run comes before a ForceSampleRateSettingsWindow is built.
 */
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaStartUp.h"
#include "ExtendAudioToKeepTailsSettingsWindow.h"
#include "ForceSampleRateSettingsWindow.h"
#include "NormalizeSettingsWindow.h"
#include "SOptionSheetsFixture.h"

#include <gtest/gtest.h>

// Source 0 is the one that uses the typed level, so its slider and both text fields are enabled
// there and disabled for 1, 2 and 3. A disabled slider still holds its level, which has to survive
// collecting.
TEST(AudioOptionSheetsTests, NormalizeSourcesOtherThanTheLevelDisableTheSlider)
{
    // Locals are destroyed in reverse order, so declaring the registry first makes it outlive the
    // window.
    SInstalledColorRegistry colors;
    NormalizeSettingsWindow window;
    for (SInt32 source : {0, 1, 2, 3}) {
        CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
        settings.mNormalizeSettings.mSource = source;
        settings.mNormalizeSettings.mTargetLevel = 0.75F;
        window.setupUIWithSettings(&settings);
        for (QWidget* widget :
             std::vector<QWidget*>{window.getLevelSpecificValueSlider(), window.getLevelSpecificValueDBTextField(),
                                   window.getLevelSpecificValuePercentTextField()})
            EXPECT_EQ(widget->isEnabled(), source == 0) << source;
        CMediaAssetProcessSettings collected = settings;
        // Cleared so that the 0.75 expected below can come only from the window, not from the
        // copied settings.
        collected.mNormalizeSettings.mTargetLevel = 0.0F;
        window.collectUIToSettings(&collected);
        EXPECT_EQ(collected.mNormalizeSettings.mSource, source);
        EXPECT_EQ(collected.mNormalizeSettings.mTargetLevel, 0.75F);
    }
}

TEST(AudioOptionSheetsTests, NormalizeShowsTheLevelAndKeepsItAcrossMethods)
{
    SInstalledColorRegistry colors;
    NormalizeSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    settings.mNormalizeSettings.mTargetLevel = 0.5F;
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getMethodMatrix()->checkedId(), 0);
    // A level of 0.5 is 20 * log10(0.5) = -6.02 dB, shown with one decimal as -6.0dB, and as
    // 50.0%.
    EXPECT_EQ(window.getLevelSpecificValueDBTextField()->text(), QStringLiteral("-6.0dB"));
    EXPECT_EQ(window.getLevelSpecificValuePercentTextField()->text(), QStringLiteral("50.0%"));
    window.getMethodMatrix()->button(1)->click();
    // Exact comparison works here because 0.5 has an exact binary form, in float as in double.
    EXPECT_EQ(window.getLevelSpecificValueSlider()->getDoubleValue(), 0.5);
    EXPECT_EQ(window.getLevelSpecificValueDBTextField()->text(), QStringLiteral("-6.0dB"));
    window.getLevelRadioButton(2)->click();
    EXPECT_FALSE(window.getLevelSpecificValueSlider()->isEnabled());
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mNormalizeSettings.mMethod, 2);
    EXPECT_EQ(settings.mNormalizeSettings.mSource, 2);
    EXPECT_EQ(settings.mNormalizeSettings.mTargetLevel, 0.5F);
}

// Cancelling does not move the slider back: it stays at 0 after the run. The settings were never
// collected into, so they still hold 0.5, and setting the window up again restores it.
TEST(AudioOptionSheetsTests, ACancelledMoveIsGoneAtReopening)
{
    SInstalledColorRegistry colors;
    NormalizeSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    settings.mNormalizeSettings.mTargetLevel = 0.5F;
    window.setupUIWithSettings(&settings);
    // Home sends the slider to its minimum, 0.0, well away from the 0.5 it was set up with.
    auto move = [&window] { QTest::keyClick(window.getLevelSpecificValueSlider(), Qt::Key_Home); };
    EXPECT_EQ(SOptionSheets::sRun(window, move, false), NSWindowControllerAdditions::kCancelled);
    EXPECT_EQ(window.getLevelSpecificValueSlider()->getDoubleValue(), 0.0);
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getLevelSpecificValueSlider()->getDoubleValue(), 0.5);
    EXPECT_EQ(window.getLevelSpecificValuePercentTextField()->text(), QStringLiteral("50.0%"));
}

// The two media descriptions do not exist until the first setup, and later setups must reuse the
// same objects, which the pointer comparisons further down check.
TEST(AudioOptionSheetsTests, ForceSampleRateMakesItsDescriptionsOnceAndCollectsTheChosenRow)
{
    SInstalledColorRegistry colors;
    CMediaStartUp::run();
    ForceSampleRateSettingsWindow window;
    EXPECT_EQ(window.getPreSRCFileMediaInfo(), nullptr);
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    settings.mForceSampleRateOption = 1;
    settings.mForceSampleRateSampleRate = 48000.0F;
    window.setupUIWithSettings(&settings);
    CFileMediaInfo* pre = window.getPreSRCFileMediaInfo();
    CFileMediaInfo* post = window.getPostSRCFileMediaInfo();
    ASSERT_NE(pre, nullptr);
    ASSERT_NE(post, nullptr);
    // A four-character literal has type int in C++; the cast gives both sides of the comparison
    // the same unsigned type.
    EXPECT_EQ(pre->getFileTypeID(), UInt32('AIFF'));
    EXPECT_EQ(pre->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('NONE'));
    EXPECT_EQ(window.getMatrix()->checkedId(), 1);
    // The rate items carry the rate in hertz as their tag, so 48000.0F selects tag 48000.
    EXPECT_EQ(SOptionSheets::sSelectedTag(window.getPostSRCFileFormatUIHelper().getSampleRatePopUpButton()), 48000);
    PopUpButton* postRates = window.getPostSRCFileFormatUIHelper().getSampleRatePopUpButton();
    for (const QString& title : SOptionSheets::sTitles(postRates))
        EXPECT_NE(title, QStringLiteral("Unchanged"));
    // Changing the description of the source side must not leak into the result: the collected
    // rate stays 48000, not 22050.
    pre->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(22050.0F);
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mForceSampleRateOption, 1);
    EXPECT_EQ(settings.mForceSampleRateSampleRate, 48000.0F);

    // The same window is set up again with option 0 and a negative rate. Both must come back as
    // given, with nothing left of the earlier 48000.
    settings.mForceSampleRateOption = 0;
    settings.mForceSampleRateSampleRate = -2.0F;
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getPreSRCFileMediaInfo(), pre);
    EXPECT_EQ(window.getPostSRCFileMediaInfo(), post);
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mForceSampleRateOption, 0);
    EXPECT_EQ(settings.mForceSampleRateSampleRate, -2.0F);
}

TEST(AudioOptionSheetsTests, ExtendModeZeroDisablesTheSilenceControls)
{
    SInstalledColorRegistry colors;
    ExtendAudioToKeepTailsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    window.setupUIWithSettings(&settings);
    EXPECT_EQ(window.getModeMatrix()->checkedId(), 0);
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(window.getDetectSilenceSilenceThreshold()), false, "mode 0");
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(window.getDetectSilenceMinimumSilenceDuration()), false,
                                  "mode 0");
    // Clicking the mode button has to enable the controls at once, without another setup.
    window.getModeMatrix()->button(1)->click();
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(window.getDetectSilenceSilenceThreshold()), true, "mode 1");
    SOptionSheets::sExpectEnabled(SOptionSheets::sWidgets(window.getDetectSilenceMinimumSilenceDuration()), true,
                                  "mode 1");
    EXPECT_EQ(window.getDetectSilenceSilenceThreshold().mSliderMinTextField->text(), QString::fromUtf8("-∞dB / 0.0%"));
    // -60.0dB corresponds to a level of 10^(-60/20) = 0.001.
    EXPECT_EQ(window.getDetectSilenceSilenceThreshold().mDBTextField->text(), QStringLiteral("-60.0dB"));
}

// Each typed value moves the slider and rewrites the companion text. The percentage is typed last,
// so it is the one collected.
TEST(AudioOptionSheetsTests, ExtendTypedValuesAreBounded)
{
    SInstalledColorRegistry colors;
    ExtendAudioToKeepTailsSettingsWindow window;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    settings.mExtendAudioForTailsSettings.mMode = 1;
    window.setupUIWithSettings(&settings);
    STimeFormat format = SOptionSheets::sFormat(settings);
    const SLevelSliderControls& threshold = window.getDetectSilenceSilenceThreshold();
    // -20 dB is 10^(-20/20) = 0.1, hence 10.0%.
    SOptionSheets::sType(threshold.mDBTextField, QStringLiteral("-20"));
    EXPECT_NEAR(threshold.mSlider->getDoubleValue(), 0.1, 1e-6);
    EXPECT_EQ(threshold.mPercentTextField->text(), QStringLiteral("10.0%"));
    SOptionSheets::sType(threshold.mPercentTextField, QStringLiteral("25"));
    // 25% is -12.04 dB, shown as -12.0dB. Reading that rounded text back would give about 0.2512,
    // which the 1e-6 tolerance rejects, so the slider must keep the typed value.
    EXPECT_NEAR(threshold.mSlider->getDoubleValue(), 0.25, 1e-6);
    EXPECT_EQ(threshold.mDBTextField->text(), QStringLiteral("-12.0dB"));
    const STimeSliderControls& silence = window.getDetectSilenceMinimumSilenceDuration();
    // Eight seconds lies beyond the slider's end, so the value is held at 5 and the text is
    // rewritten to match. Typed and expected texts use the same format, taken from the settings.
    SOptionSheets::sType(silence.mTextField, format.getText(8.0));
    EXPECT_EQ(silence.mSlider->getDoubleValue(), 5.0);
    EXPECT_EQ(silence.mTextField->text(), format.getText(5.0));
    window.collectUIToSettings(&settings);
    EXPECT_EQ(settings.mExtendAudioForTailsSettings.mMode, 1);
    EXPECT_NEAR(settings.mExtendAudioForTailsSettings.mSilenceThreshold, 0.25F, 1e-6);
    EXPECT_EQ(settings.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 5.0F);
}

TEST(AudioOptionSheetsTests, UntouchedAudioWindowsWriteTheSettingsBackUnchanged)
{
    SInstalledColorRegistry colors;
    CMediaStartUp::run();
    NormalizeSettingsWindow normalize;
    ForceSampleRateSettingsWindow force;
    ExtendAudioToKeepTailsSettingsWindow extend;
    CMediaAssetProcessSettings settings = SOptionSheets::sSettings();
    // These values have more digits than the fields display: 0.123457 would read 12.3%, and
    // parsing that text again would give 0.123. Collecting must therefore not go through the
    // displayed text of untouched controls.
    settings.mNormalizeSettings.mTargetLevel = 0.123457F;
    settings.mExtendAudioForTailsSettings.mSilenceThreshold = 0.0123457F;
    settings.mExtendAudioForTailsSettings.mMinSilenceDur = CTimeInfo(2.718281F);
    settings.mForceSampleRateSampleRate = 96000.0F;
    normalize.setupUIWithSettings(&settings);
    force.setupUIWithSettings(&settings);
    extend.setupUIWithSettings(&settings);
    // All three windows collect into one copy that starts equal to the settings, so a difference
    // found afterwards was written by one of them, even in a field belonging to another window.
    CMediaAssetProcessSettings collected = settings;
    normalize.collectUIToSettings(&collected);
    force.collectUIToSettings(&collected);
    extend.collectUIToSettings(&collected);
    EXPECT_EQ(collected, settings);
    EXPECT_EQ(collected.mNormalizeSettings.mTargetLevel, 0.123457F);
    EXPECT_EQ(collected.mExtendAudioForTailsSettings.mSilenceThreshold, 0.0123457F);
    EXPECT_EQ(collected.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 2.718281F);
}
