// The settings sheets of the format and scan edit actions on an editor's sheet host: the channel stepper and its
// texts, the sample-rate chooser of changing the rate and of resampling, and the automatic region and trim
// settings with their Reset; what OK and Cancel write and answer, and descriptions a damaged document may hold.

#include "Audio Edit/AudioEditActionAddRemoveChannelsWindow.h"
#include "Audio Edit/AudioEditActionAutoRegionWindow.h"
#include "Audio Edit/AudioEditActionAutoTrimWindow.h"
#include "Audio Edit/AudioEditActionChangeSampleRateWindow.h"
#include "SSheetHostFixture.h"

#include "CAudioEditActionUI.h"
#include "CAutoRegionSettings.h"
#include "CAutoTrimSettings.h"
#include "../../UI Helpers/SChooserHost.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// The settings requests carry this rate, and the defaults compared after Reset are set to it as
// well. The rate chooser test expects it back as the menu tag 48000.
constexpr Float32 kRate = 48000.0F;
constexpr UInt32 kSamplesFormat = 0;

// A std::string compares directly with the literals in the case tables and prints readably when an
// expectation fails.
std::string sText(const QString& text)
{
    return text.toStdString();
}

// A speaker arrangement in the high byte over the count in the low one.
constexpr UInt16 kArrangedStereo = 0x0302;

class AudioEditActionFormatSettingsWindowsTests : public SSheetHostTest {
protected:
    // The request holds the address of the caller's settings, so the tests can read from their own
    // object what the sheet wrote. That object must live until the sheet has ended.
    AudioEditActionAutoRegionWindow& showAutoRegion(CAutoRegionSettings& settings)
    {
        const SAudioEditActionAutoRegionSettingsUIInfo request{SHeard::sAnswer, &settings, kRate, kSamplesFormat,
                                                               &mHeard};
        return show<AudioEditActionAutoRegionWindow>(request);
    }
    AudioEditActionAutoTrimWindow& showAutoTrim(CAutoTrimSettings& settings)
    {
        const SAudioEditActionAutoTrimSettingsUIInfo request{SHeard::sAnswer, &settings, kRate, kSamplesFormat,
                                                             &mHeard};
        return show<AudioEditActionAutoTrimWindow>(request);
    }
};

// What the sample-rate sheets have in common, shown for one of the two.
using FShowRate = std::function<AudioEditActionChangeSampleRateWindow&(CFileMediaInfo&)>;

// One row per rate sheet. mShow hands back the type the two sheets share, so a single loop body
// can drive both.
struct SRateSheet {
    const char* mName;
    const char* mTitle;
    FShowRate mShow;
};

} // namespace

TEST_F(AudioEditActionFormatSettingsWindowsTests, ChannelCountsAreDescribedByWordsThenByNumbers)
{
    auto info = SChooserHost::sMakeInfo('TFMA', 'TFK1');
    AudioEditActionAddRemoveChannelsWindow& window = show<AudioEditActionAddRemoveChannelsWindow>(*info);
    struct SCase {
        int mChannels;
        const char* mText;
    };
    // Only 0, 1 and 2 have words. 3 is the first count shown as digits, and 64 is the highest
    // value the stepper is seen to hold in the range test below.
    const SCase cases[] = {{0, "unchanged channels"}, {1, "Mono"}, {2, "Stereo"}, {3, "3"},
                           {8, "8"},                  {9, "9"},    {64, "64"}};
    for (const SCase& test : cases)
        EXPECT_EQ(sText(window.getChannelsDescription(test.mChannels)), test.mText) << test.mChannels;
    // The sheet was shown for info, a local of this test, so it is ended before info goes out of
    // scope.
    end(window.getCancelButton());
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, SteppingShowsTheCountAndOnlyOKWritesItPlain)
{
    // mChannelsAfter is the raw stored value with its high byte, not the count shown in the
    // stepper.
    struct SCase {
        const char* mName;
        bool mOK;
        UInt16 mChannelsAfter;
    };
    // OK stores 9, which is 0x0009, so the arrangement byte 0x03 is gone. Cancel must leave the
    // whole 0x0302, not just its count of 2.
    const SCase cases[] = {{"OK", true, 9}, {"Cancel", false, kArrangedStereo}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto info = SChooserHost::sMakeInfo('TFMA', 'TFK1', kRate, 16, kArrangedStereo);
        AudioEditActionAddRemoveChannelsWindow& window = show<AudioEditActionAddRemoveChannelsWindow>(*info);
        ASSERT_EQ(sheet(), &window);
        EXPECT_EQ(window.getAudioEditActionUIInfo(), &mInfo);
        // The arrangement byte is no count.
        EXPECT_EQ(window.getStepper()->value(), 2);
        EXPECT_EQ(sText(window.getChannelsTextField()->text()), "Stereo");
        // From 2 down to 1 crosses from one word to another, so the text has to follow the stepper
        // and not the stored description.
        window.getStepper()->stepDown();
        EXPECT_EQ(sText(window.getChannelsTextField()->text()), "Mono");
        // Setting 8 and stepping once gives 9, a count without a word, so the field changes from
        // words to digits.
        window.getStepper()->setValue(8);
        window.getStepper()->stepUp();
        EXPECT_EQ(sText(window.getChannelsTextField()->text()), "9");
        // Stepping alone writes nothing: the description still holds 0x0302 while the stepper
        // stands at 9. Only the button pressed next decides.
        EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getChannels(), kArrangedStereo);
        end(test.mOK ? window.getOKButton() : window.getCancelButton());
        // The answer is 0 for OK and 1 for Cancel, here and in the other tests.
        expectEnded(test.mOK ? 0 : 1);
        EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getChannels(), test.mChannelsAfter);
    }
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, TheStepperKeepsToItsRangeAndATracklessDescriptionGetsNothing)
{
    struct SCase {
        const char* mName;
        UInt16 mChannels;
        int mShown;
    };
    // Any (0xFFFF) and unknown (0xFFFD) lie above the bitmaps' 64 channels.
    const SCase cases[] = {{"unchanged", 0, 0}, {"64", 64, 64}, {"any", 0xFFFF, 64}, {"unknown", 0xFFFD, 64}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto info = SChooserHost::sMakeInfo('TFMA', 'TFK1', kRate, 16, test.mChannels);
        AudioEditActionAddRemoveChannelsWindow& window = show<AudioEditActionAddRemoveChannelsWindow>(*info);
        // 0xFFFF is 65535 and 0xFFFD is 65533. Both are far above the range, so the stepper shows
        // its upper end, 64, instead of the stored number.
        EXPECT_EQ(window.getStepper()->value(), test.mShown);
        window.getStepper()->stepUp();
        // The bound is an upper limit and not an exact value because the rows differ: a stepper at
        // 64 has nowhere to go, while the one at 0 moves up to 1.
        EXPECT_LE(window.getStepper()->value(), AudioEditActionAddRemoveChannelsWindow::kMaximumChannels);
        end(window.getCancelButton());
        expectEnded(1);
    }

    // Without an audio track there is no count to read, so the sheet must open as if the count
    // were 0.
    CFileMediaInfo trackless(nullptr);
    AudioEditActionAddRemoveChannelsWindow& window = show<AudioEditActionAddRemoveChannelsWindow>(trackless);
    EXPECT_EQ(window.getStepper()->value(), 0);
    EXPECT_EQ(sText(window.getChannelsTextField()->text()), "unchanged channels");
    // A real count is chosen so that OK has something to write. It still answers 0, and the track
    // count stays 0 because no track is created to hold the 4.
    window.getStepper()->setValue(4);
    end(window.getOKButton());
    expectEnded(0);
    EXPECT_EQ(trackless.getAudioTrackMediaInfoCount(), 0U);
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, RateSheetsOfferPulledRatesNoUnchangedOneAndWriteAtOnce)
{
    // The lambdas spell out their reference return type. Deduction would drop the reference and
    // try to return the window by value, which a QWidget does not allow.
    const SRateSheet sheets[] = {
            {"change sample rate", "Change Sample Rate",
             [this](CFileMediaInfo& info) -> AudioEditActionChangeSampleRateWindow& {
                 return show<AudioEditActionChangeSampleRateWindow>(info);
             }},
            {"resample", "Resample", [this](CFileMediaInfo& info) -> AudioEditActionChangeSampleRateWindow& {
                 return show<AudioEditActionResampleWindow>(info);
             }},
    };
    for (const SRateSheet& kind : sheets) {
        // Each sheet is run once with OK and once with Cancel, each time on a fresh description,
        // so a rate written in one pass cannot reach the next.
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(kind.mName) + (ok ? " OK" : " Cancel"));
            // The codec offers every special item: the sheet's own choice leaves the unchanged ones out.
            auto info = SChooserHost::sMakeInfo('TFMA', 'TFK1', kRate, 16, 2);
            AudioEditActionChangeSampleRateWindow& window = kind.mShow(*info);
            EXPECT_EQ(sText(window.windowTitle()), kind.mTitle);
            // isVisibleTo asks whether the button would show if the window did, so the result does
            // not depend on the window being on screen.
            EXPECT_FALSE(window.getRemoveButton()->isVisibleTo(&window));
            PopUpButton& rates = *window.getSampleRatePopUpButton();
            const QMenu& menu = rates.getPopUpMenu();
            EXPECT_TRUE(rates.isEnabled());
            // sFindTag gives nullptr when no item has the tag. The lookups that follow must find
            // theirs, since the choices below dereference the result.
            EXPECT_EQ(SChooserHost::sFindTag(menu, MediaFileFormatUIHelper::kUnchangedTag), nullptr);
            EXPECT_NE(SChooserHost::sFindTag(menu, -1), nullptr);
            EXPECT_NE(SChooserHost::sFindTag(menu, 44056), nullptr);
            EXPECT_EQ(SChooserHost::sSelectedTag(rates), 48000);

            // A pulled rate is in the description, and named beside the pop-up, before the sheet ends.
            SChooserHost::sChoose(rates, *SChooserHost::sFindTag(menu, 44056));
            EXPECT_FLOAT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false), 44056.0F);
            EXPECT_FALSE(window.getSampleRateTextField()->text().isEmpty());
            // The second choice replaces the first. 44100 differs from the starting 48000 too, so
            // the check after the sheet ends would notice a Cancel that restored the old rate.
            SChooserHost::sChoose(rates, *SChooserHost::sFindTag(menu, 44100));
            EXPECT_FLOAT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false), 44100.0F);
            end(ok ? window.getOKButton() : window.getCancelButton());
            expectEnded(ok ? 0 : 1);
            // Cancel takes nothing back: the action decides by the answer.
            EXPECT_FLOAT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false), 44100.0F);
            // Changing the rate must leave the other fields of the track alone; the count of 2
            // stands for them here.
            EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getChannels(), 2);
        }
    }
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, DamagedDescriptionsGetALegalRateOrNoChoice)
{
    // mTracks is how many audio tracks the description gets before the sheet opens. mRateAfter is
    // read from the first track, so it has no effect in the row without one.
    struct SCase {
        const char* mName;
        UInt32 mTracks;
        UInt32 mCodecID;
        Float32 mRate;
        bool mChoosable;
        Float32 mRateAfter;
    };
    // 'TFK2' takes neither an unchanged rate nor another one: its first listed rate replaces a rate of 0.
    const SCase cases[] = {
            {"rate 0", 1, 'TFK2', 0.0F, true, 44100.0F},
            {"negative rate", 1, 'TFK2', -7.0F, true, 44100.0F},
            {"no audio track", 0, 'TFK1', kRate, false, 0.0F},
            {"two audio tracks", 2, 'TFK1', 22050.0F, false, 22050.0F},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto info = SChooserHost::sMakeInfo('TFMA', test.mCodecID, test.mRate);
        // The helper's description comes with one track, so the row with none removes it and the
        // row with two adds another at the same rate.
        if (test.mTracks == 0)
            info->removeAllAudioTrackMediaInfos();
        if (test.mTracks == 2)
            info->addAudioTrackMediaInfo()->setSampleRate(test.mRate);
        AudioEditActionResampleWindow& window = show<AudioEditActionResampleWindow>(*info);
        PopUpButton& rates = *window.getSampleRatePopUpButton();
        EXPECT_EQ(rates.isEnabled(), test.mChoosable);
        // The pop-up is enabled exactly when its menu has items: a description without a single
        // audio track gives an empty, disabled one.
        EXPECT_EQ(rates.getPopUpMenu().actions().isEmpty(), !test.mChoosable);
        // No rate is chosen before OK, so the 44100 expected for the rates 0 and -7 comes from the
        // sheet itself. With two tracks, 22050 stays as it was.
        end(window.getOKButton());
        expectEnded(0);
        // This has to stop the test on a mismatch, because the next check indexes the first track.
        ASSERT_EQ(info->getAudioTrackMediaInfoCount(), test.mTracks);
        if (test.mTracks > 0) {
            EXPECT_FLOAT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false), test.mRateAfter);
        }
    }
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, AutoRegionResetGivesDefaultsAndOnlyOKTakesTheResultsBox)
{
    struct SCase {
        const char* mName;
        bool mOK;
        bool mStoredDisplayResults;
        bool mBoxOn;
        bool mDisplayResultsAfter;
        bool mCreateRegionsAfter;
    };
    // The stored flag and the box are opposite in each row, so the value afterwards shows which
    // one won: the box after OK, the stored flag after Cancel.
    const SCase cases[] = {
            {"OK, box off", true, true, false, false, false},
            {"OK, box on", true, false, true, true, false},
            {"Cancel", false, false, true, false, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CAutoRegionSettings settings;
        settings.mDisplayResults = test.mStoredDisplayResults;
        AudioEditActionAutoRegionWindow& window = showAutoRegion(settings);
        ASSERT_EQ(sheet(), &window);
        // The box starts as the layout has it, whatever the settings hold.
        EXPECT_FALSE(window.getDisplayResultsCheckBox()->isChecked());
        window.getDisplayResultsCheckBox()->setChecked(test.mBoxOn);
        // The click turns the box off, since new settings create regions. The settings keep true
        // until OK collects the box as false; after Cancel they stay true.
        window.getAutoRegionSettingsUIHelper().getOutlets().mCreateRegionsCheckBox->click();
        EXPECT_TRUE(settings.mCreateRegions);
        EXPECT_EQ(settings.mDisplayResults, test.mStoredDisplayResults);
        end(test.mOK ? window.getOKButton() : window.getCancelButton());
        expectEnded(test.mOK ? 0 : 1);
        EXPECT_EQ(settings.mDisplayResults, test.mDisplayResultsAfter);
        EXPECT_EQ(settings.mCreateRegions, test.mCreateRegionsAfter);
    }

    CAutoRegionSettings settings;
    // Several fields are moved away from their defaults first, so that the comparison after Reset
    // cannot pass by chance.
    settings.mThreshold = 0.5F;
    settings.mCreateRegions = false;
    settings.mPrefixString = CString("Take ");
    settings.mPreRollDur = CTimeInfo(2.0F);
    AudioEditActionAutoRegionWindow& window = showAutoRegion(settings);
    const AutoRegionSettingsUIHelper::SOutlets& outlets = window.getAutoRegionSettingsUIHelper().getOutlets();
    EXPECT_FALSE(outlets.mCreateRegionsCheckBox->isChecked());
    // Reset is pressed through the same helper as the ending buttons, but the sheet must stay up
    // and no answer may be heard.
    end(window.getResetButton());
    CAutoRegionSettings defaults;
    // Default settings match what Reset leaves only once they carry the sample rate given in the
    // request.
    defaults.setSampleRate(kRate);
    EXPECT_TRUE(settings == defaults);
    EXPECT_EQ(sheet(), &window);
    // Three sheets have already answered in this test, so this also relies on their answers having
    // been cleared by now.
    EXPECT_TRUE(mHeard.mAnswers.empty());
    EXPECT_TRUE(outlets.mCreateRegionsCheckBox->isChecked());
    // What the controls show after Reset is what OK collects.
    window.getDisplayResultsCheckBox()->setChecked(true);
    // The results box starts off, so without ticking it first OK would write false to
    // mDisplayResults.
    end(window.getOKButton());
    expectEnded(0);
    EXPECT_TRUE(settings == defaults);
}

TEST_F(AudioEditActionFormatSettingsWindowsTests, AutoTrimResetTurnsTheFourSwitchesOnAtThresholdOneTenth)
{
    CAutoTrimSettings settings;
    settings.mDoTrimBeginning = false;
    settings.mDoTrimEnding = false;
    settings.mDoFadeIn = false;
    settings.mDoFadeOut = false;
    settings.mThreshold = 0.5F;
    AudioEditActionAutoTrimWindow& window = showAutoTrim(settings);
    ASSERT_EQ(sheet(), &window);
    const AutoTrimSettingsUIHelper::SOutlets& outlets = window.getAutoTrimSettingsUIHelper().getOutlets();
    EXPECT_FALSE(outlets.mTrimBeginningCheckBox->isChecked());
    // Reset writes to the settings at once, without waiting for OK: the checks below read them
    // while the sheet is still up.
    end(window.getResetButton());
    EXPECT_EQ(sheet(), &window);
    EXPECT_TRUE(mHeard.mAnswers.empty());
    EXPECT_TRUE(settings.mDoTrimBeginning && settings.mDoTrimEnding && settings.mDoFadeIn && settings.mDoFadeOut);
    EXPECT_FLOAT_EQ(settings.mThreshold, 0.1F);
    CAutoTrimSettings defaults;
    defaults.setSampleRate(kRate);
    EXPECT_EQ(settings, defaults);
    // The settings were checked above; this checks that the controls were refreshed as well.
    // Otherwise OK would collect the old, unticked boxes and undo the Reset.
    for (QCheckBox* box : {outlets.mTrimBeginningCheckBox.data(), outlets.mTrimEndingCheckBox.data(),
                           outlets.mFadeIn.mCheckBox.data(), outlets.mFadeOut.mCheckBox.data()}) {
        EXPECT_TRUE(box->isChecked()) << sText(box->objectName());
    }

    // OK collects the controls; Cancel leaves the settings as the controls never reached them.
    outlets.mTrimEndingCheckBox->click();
    // Only the trim ending box was clicked off after Reset, so OK must store that one as false and
    // bring the others and the threshold of 0.1 back unchanged.
    end(window.getOKButton());
    expectEnded(0);
    EXPECT_FALSE(settings.mDoTrimEnding);
    EXPECT_TRUE(settings.mDoTrimBeginning);
    EXPECT_FLOAT_EQ(settings.mThreshold, 0.1F);

    // The second sheet starts from what the first one stored. Trim beginning is on, the click
    // turns its box off, and after Cancel the setting must still be true.
    AudioEditActionAutoTrimWindow& again = showAutoTrim(settings);
    again.getAutoTrimSettingsUIHelper().getOutlets().mTrimBeginningCheckBox->click();
    end(again.getCancelButton());
    expectEnded(1);
    EXPECT_TRUE(settings.mDoTrimBeginning);
}
