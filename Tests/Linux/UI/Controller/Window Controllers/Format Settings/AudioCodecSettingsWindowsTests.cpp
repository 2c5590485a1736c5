// The codecs' settings windows: lists by track, titles, presets, the enabling and dragging rules, and read-back.

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "Format Settings/AudioCodecSettingsWindows.h"
#include "SDamagedData.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <random>

#include <QAction>
#include <QMenu>
#include <QRadioButton>

#include <memory>

namespace {

// Serves as the audio track whose sample rate the windows read for their bit rate lists, so a test
// picks a list by its rate alone. The caller owns it. The Vorbis and LAME tests pass *sTrack(...)
// straight to fill(), where the temporary dies at the end of the statement; those windows
// therefore have to take what they need from the track during fill().
std::unique_ptr<CAudioTrackMediaInfo> sTrack(Float32 rate, UInt16 channels = 2)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setSampleRate(rate);
    track->setChannels(channels);
    return track;
}

// Reads the menu's actions in menu order, so front() and back() are the first and last entries and
// the size counts whatever action the menu holds. A separator would count too.
std::vector<QString> sTitles(const PopUpButton& button)
{
    std::vector<QString> titles;
    for (QAction* item : button.getPopUpMenu().actions())
        titles.push_back(item->text());
    return titles;
}

// Counts from 0, in the same numbering that sSelect() takes.
int sIndex(const PopUpButton* button)
{
    return NSPopUpButtonAdditions::indexOfSelectedItem(*button);
}

// Selects from code. Where a test wants the window's rules to run afterwards, it calls the
// matching ...Changed() method itself.
void sSelect(PopUpButton* button, int index)
{
    NSPopUpButtonAdditions::selectItemAtIndex(*button, index);
}

} // namespace

TEST(AudioCodecSettingsWindowsTests, AACTitlesAndLists)
{
    // Declared ahead of the windows because locals are destroyed in reverse order: the registry
    // outlives the windows built after it.
    SInstalledColorRegistry colors;
    for (bool isLowDelay : {false, true}) {
        for (int mode = 0; mode < 4; mode++) {
            SCOPED_TRACE(testing::Message() << isLowDelay << " mode " << mode);
            CAACLCAudioCodecEncodingSettings settings;
            // The mode number doubles as the index in the mode pop-up. Mode 2 is the one titled as
            // a range, and mode 3 leaves a single entry in the list.
            settings.mBitRateControlMode = mode;
            auto track = sTrack(44100.0F);
            AACAudioCodecSettingsWindow window(isLowDelay);
            // setup() takes the settings by pointer, and retrieveSettingsFromUI() later writes to
            // that same object. Settings and track are declared before the window so that they
            // outlive it.
            window.setup(&settings, track.get());
            EXPECT_EQ(window.getBitrateTitleTextField()->text(),
                      (mode == 2) ? "Target Bit Rate Range:" : "Target Bit Rate:");
            std::vector<QString> titles = sTitles(*window.getBitratePopUpButton());
            // Has to stop the test here, since front() on an empty vector is undefined.
            ASSERT_FALSE(titles.empty());
            EXPECT_EQ(titles.front(), "Recommended");
            if (mode == 3)
                EXPECT_EQ(titles.size(), 1U);
            // LC's fixed lists do not change with the rate; LD's and the ranges do.
            auto other = sTrack(22050.0F);
            AACAudioCodecSettingsWindow otherWindow(isLowDelay);
            otherWindow.setup(&settings, other.get());
            // For mode 0 this gives true for low delay and false for LC; for mode 2 it gives true
            // for both. Mode 3 gives false for both, because the two lists then hold just
            // "Recommended" and cannot differ.
            bool byRate = isLowDelay ? (mode != 3) : (mode == 2);
            EXPECT_EQ(sTitles(*otherWindow.getBitratePopUpButton()) != titles, byRate);
        }
    }
    for (Float32 rate : {32000.0F, 44100.0F, 48000.0F}) {
        CAACLCAudioCodecEncodingSettings settings;
        settings.mBitRateControlMode = 0;
        auto track = sTrack(rate);
        AACAudioCodecSettingsWindow window(false);
        window.setup(&settings, track.get());
        // "Recommended" and 13 bit rates, the same count at the three rates.
        EXPECT_EQ(sTitles(*window.getBitratePopUpButton()).size(), 14U) << rate;
    }
}

TEST(AudioCodecSettingsWindowsTests, AACMissingRateOpensOnTheFirstEntry)
{
    SInstalledColorRegistry colors;
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    // Matches no entry of the list, so the window falls back to entry 0, "Recommended". That entry
    // reads back as -1, which means that confirming the window replaces 12345 rather than keeping
    // it.
    settings.mBitRate = 12345;
    settings.mQuality = 64;
    auto track = sTrack(44100.0F);
    AACAudioCodecSettingsWindow window(false);
    window.setup(&settings, track.get());
    EXPECT_EQ(sIndex(window.getBitratePopUpButton()), 0);
    EXPECT_EQ(window.getQualitySlider()->value(), 64);
    window.retrieveSettingsFromUI();
    EXPECT_EQ(settings.mBitRate, -1);
    // Entry 0 is "Recommended", so index 6 is the sixth bit rate, 128000. The read-back takes the
    // pop-up's current entry and needs no change handler before it.
    sSelect(window.getBitratePopUpButton(), 6);
    window.retrieveSettingsFromUI();
    EXPECT_EQ(settings.mBitRate, 128000);
    sSelect(window.getBitrateControlModePopUpButton(), 2);
    // The selection above was made from code, so the handler is called by hand; it is what brings
    // the title in line with the new mode.
    window.bitrateControlModeChanged();
    EXPECT_EQ(window.getBitrateTitleTextField()->text(), "Target Bit Rate Range:");
}

TEST(AudioCodecSettingsWindowsTests, FLACPresetsAndExpertControls)
{
    SInstalledColorRegistry colors;
    struct SRow {
        bool mAdaptiveMidSide, mExhaustive, mMidSide;
        int mBlockSize, mLPC, mMaxPartition, mMinPartition;
    };
    // The position in the table is the compression level, 0 to 8. Level 3, for example, is a block
    // size of 4608, a prediction order of 6 and both partition orders at 3, with the three check
    // boxes off.
    const SRow rows[] = {{false, false, false, 1152, 0, 2, 2}, {true, false, false, 1152, 0, 2, 2},
                         {false, false, true, 1152, 0, 3, 0},  {false, false, false, 4608, 6, 3, 3},
                         {true, false, false, 4608, 8, 3, 3},  {false, false, true, 4608, 8, 3, 3},
                         {false, false, true, 4608, 8, 4, 0},  {false, true, true, 4608, 8, 6, 0},
                         {false, true, true, 4608, 12, 6, 0}};
    FLACAudioCodecSettingsWindow window;
    window.fill(CFLACAudioCodecEncodingSettings());
    // Default settings open on level 5, which also makes the first step of the loop, to 0, a real
    // change of the slider's value.
    EXPECT_EQ(window.getPresetSlider()->value(), 5);
    for (int level = 0; level < 9; level++) {
        SCOPED_TRACE(level);
        // No handler is called here: the window has to follow the slider's own change of value and
        // move the expert controls before the next line reads them.
        window.getPresetSlider()->setValue(level);
        const SRow& row = rows[level];
        EXPECT_EQ(window.getDoAdaptiveMidSideCheckBox()->isChecked(), row.mAdaptiveMidSide);
        EXPECT_EQ(window.getDoExhaustiveModelSearchCheckBox()->isChecked(), row.mExhaustive);
        EXPECT_EQ(window.getDoMidSideCheckBox()->isChecked(), row.mMidSide);
        // The block size is held in the item's tag, so the check does not depend on how the title
        // is worded.
        EXPECT_EQ(NSMenuItemAdditions::getTag(*window.getBlockSizePopUpButton()->getSelectedItem()), row.mBlockSize);
        EXPECT_EQ(window.getLinearPredictionConstantOrderSlider()->value(), row.mLPC);
        EXPECT_EQ(window.getMaximumResidualPartionOrderSlider()->value(), row.mMaxPartition);
        EXPECT_EQ(window.getMinimumResidualPartionOrderSlider()->value(), row.mMinPartition);
        // Reads into a fresh record and compares it in stored form with one built by
        // applyCompressionLevel(). This ties three things together: the table above, the window's
        // presets and the settings class. A preset changed in one place has to be changed in the
        // others.
        CFLACAudioCodecEncodingSettings readBack;
        window.readBack(readBack);
        CFLACAudioCodecEncodingSettings expected;
        expected.mCompressionLevel = level;
        expected.applyCompressionLevel(level);
        EXPECT_EQ(sMakeFLACAudioCodecSettingsData(readBack), sMakeFLACAudioCodecSettingsData(expected));
    }
    // An expert change leaves the preset where it is; OK stores both as shown.
    window.getLinearPredictionConstantOrderSlider()->setValue(4);
    // The loop left the slider on level 8, whose prediction order is 12. The order is now 4, yet
    // the level still reads 8, so a stored level does not prove that the other fields match its
    // preset.
    EXPECT_EQ(window.getPresetSlider()->value(), 8);
    CFLACAudioCodecEncodingSettings readBack;
    window.readBack(readBack);
    EXPECT_EQ(readBack.mCompressionLevel, 8);
    EXPECT_EQ(readBack.mMaxLPCOrder, 4U);
    // The partition orders drag each other.
    window.getMinimumResidualPartionOrderSlider()->setValue(7);
    // Level 8 left the orders at 0 and 6. A minimum of 7 passes the maximum and pulls it up to 7;
    // a maximum of 1 then pulls the minimum down to 1. The slider just moved keeps its value and
    // the other gives way, so that minimum <= maximum holds.
    EXPECT_EQ(window.getMaximumResidualPartionOrderSlider()->value(), 7);
    window.getMaximumResidualPartionOrderSlider()->setValue(1);
    EXPECT_EQ(window.getMinimumResidualPartionOrderSlider()->value(), 1);
    // A block size no item carries: none selected, and OK keeps it.
    CFLACAudioCodecEncodingSettings odd;
    odd.mBlockSize = 1000;
    window.fill(odd);
    // Code that asks for the selected item has to allow for a null result, as here.
    EXPECT_EQ(window.getBlockSizePopUpButton()->getSelectedItem(), nullptr);
    // Reads back into the very record the window was filled from. The odd size is shown to survive
    // in that case; a fresh record is not tried.
    window.readBack(odd);
    EXPECT_EQ(odd.mBlockSize, 1000U);
}

TEST(AudioCodecSettingsWindowsTests, VorbisListsAndModes)
{
    SInstalledColorRegistry colors;
    VorbisAudioCodecSettingsWindow window;
    SVorbisAudioCodecSettings settings;
    // Lies below the first entry of the 44100 Hz list, which starts at 45. The window selects
    // entry 0, and the read-back turns 32000 into 45000.
    settings.mAverageBitrate = 32000;
    settings.mEncodeBasedOnQuality = false;
    window.fill(settings, *sTrack(44100.0F));
    std::vector<QString> titles = sTitles(*window.getAverageBitratePopUpButton());
    // Stops the test on a wrong count, which also protects front() and back() below from an empty
    // list.
    ASSERT_EQ(titles.size(), 20U);
    EXPECT_TRUE(titles.front().startsWith("45"));
    EXPECT_TRUE(titles.back().startsWith("250"));
    EXPECT_EQ(sIndex(window.getAverageBitratePopUpButton()), 0);
    // Button 0 is the bit rate mode and button 1 the quality mode.
    EXPECT_EQ(window.getEncodeBasedOnMatrix().checkedId(), 0);
    // The window is not shown in this test, so isVisible() would be false for whatever it
    // contains. isVisibleTo() tells whether the view would appear once the window is shown.
    EXPECT_FALSE(window.getAverageBitrateNotAvailableView()->isVisibleTo(&window));
    SVorbisAudioCodecSettings readBack;
    window.readBack(readBack);
    EXPECT_EQ(readBack.mAverageBitrate, 45000U);
    EXPECT_FALSE(readBack.mEncodeBasedOnQuality);

    // No band at 96000 Hz: quality mode, the average row disabled, the rates kept.
    SVorbisAudioCodecSettings high;
    high.mEncodeBasedOnQuality = false;
    high.mAverageBitrate = 96000;
    // Fills the same window a second time, so fill() also has to undo what the 44100 Hz track set
    // up: list, mode and visible views.
    window.fill(high, *sTrack(96000.0F));
    EXPECT_EQ(window.getEncodeBasedOnMatrix().checkedId(), 1);
    // The window has forced the quality mode, and with button 0 disabled the user cannot go back
    // to a mode that has no list.
    EXPECT_FALSE(window.getEncodeBasedOnMatrix().button(0)->isEnabled());
    EXPECT_TRUE(window.getAverageBitrateNotAvailableView()->isVisibleTo(&window));
    EXPECT_FALSE(window.getAverageBitrateMinMaxView()->isVisibleTo(&window));
    // Starts as a copy of the record. The read-back has no bit rate to offer and leaves 96000 in
    // place, but it does write the mode, which changes from false to true.
    SVorbisAudioCodecSettings highBack = high;
    window.readBack(highBack);
    EXPECT_EQ(highBack.mAverageBitrate, 96000U);
    EXPECT_TRUE(highBack.mEncodeBasedOnQuality);

    // A sample rate of 0 gives a list too, and a longer one: 32 entries against 20 at 44100 Hz. It
    // also has to come back after the fill without a list.
    window.fill(SVorbisAudioCodecSettings(), *sTrack(0.0F));
    EXPECT_EQ(sTitles(*window.getAverageBitratePopUpButton()).size(), 32U);
    // Quality 0.5 shows as 5; 7.3 stores 0.73.
    EXPECT_EQ(window.getQualitySlider()->value(), 5 * VorbisAudioCodecSettingsWindow::kQualitySliderScale);
    window.getQualitySlider()->setValue(73);
    window.readBack(readBack);
    // Compared with a float tolerance, since 0.73 has no exact binary form.
    EXPECT_FLOAT_EQ(readBack.mQuality, 0.73F);
}

TEST(AudioCodecSettingsWindowsTests, VorbisEnablingAndDragging)
{
    SInstalledColorRegistry colors;
    for (int row = 0; row < 2; row++) {
        // Two bits stand for the two check boxes: 1 is the minimum and 2 the maximum, so 3 ticks
        // both and 0 neither.
        for (int boxes = 0; boxes < 4; boxes++) {
            SCOPED_TRACE(testing::Message() << row << " " << boxes);
            VorbisAudioCodecSettingsWindow window;
            SVorbisAudioCodecSettings settings;
            settings.mEncodeBasedOnQuality = row == 1;
            settings.mAverageBitrateMinimumEnabled = (boxes & 1) != 0;
            settings.mAverageBitrateMaximumEnabled = (boxes & 2) != 0;
            window.fill(settings, *sTrack(44100.0F));
            bool average = row == 0;
            EXPECT_EQ(window.getAverageBitratePopUpButton()->isEnabled(), average);
            EXPECT_EQ(window.getAverageBitrateMinimumEnabledCheckBox()->isEnabled(), average);
            EXPECT_EQ(window.getAverageBitrateMaximumEnabledCheckBox()->isEnabled(), average);
            // The two limit pop-ups follow their own boxes whatever the mode. With row 1 and boxes
            // 1, the minimum's check box is disabled while its pop-up stays enabled. The LAME
            // window differs: there the method counts as well.
            EXPECT_EQ(window.getAverageBitrateMinimumPopUpButton()->isEnabled(), (boxes & 1) != 0);
            EXPECT_EQ(window.getAverageBitrateMaximumPopUpButton()->isEnabled(), (boxes & 2) != 0);
            EXPECT_EQ(window.getQualitySlider()->isEnabled(), !average);
            EXPECT_EQ(window.getQualitySliderLowestTextField()->isEnabled(), !average);
        }
    }
    // (changed pop-up, its new index) from average 5, minimum 3, maximum 8 → average, minimum, maximum.
    struct SCase {
        int mWhich, mIndex, mAverage, mMinimum, mMaximum;
    };
    // The rule is minimum <= average <= maximum, with the changed pop-up keeping its entry. In {0,
    // 9, 9, 3, 9} the average goes to 9, past the maximum of 8, which follows to 9, while the
    // minimum stays at 3. In {2, 1, 1, 1, 1} a maximum of 1 pulls both others down.
    const SCase cases[] = {{0, 2, 2, 2, 8}, {0, 9, 9, 3, 9}, {1, 6, 6, 6, 8},
                           {1, 9, 9, 9, 9}, {2, 4, 4, 3, 4}, {2, 1, 1, 1, 1}};
    for (const SCase& testCase : cases) {
        VorbisAudioCodecSettingsWindow window;
        window.fill(SVorbisAudioCodecSettings(), *sTrack(44100.0F));
        // Sets the starting point 5, 3, 8 by index after fill(), so the cases do not depend on the
        // default bit rates.
        sSelect(window.getAverageBitratePopUpButton(), 5);
        sSelect(window.getAverageBitrateMinimumPopUpButton(), 3);
        sSelect(window.getAverageBitrateMaximumPopUpButton(), 8);
        // In the order of mWhich and of the expected columns.
        PopUpButton* buttons[] = {window.getAverageBitratePopUpButton(), window.getAverageBitrateMinimumPopUpButton(),
                                  window.getAverageBitrateMaximumPopUpButton()};
        sSelect(buttons[testCase.mWhich], testCase.mIndex);
        // The handler has to belong to the pop-up that was changed, because it decides which entry
        // stands and which ones yield.
        if (testCase.mWhich == 0)
            window.averageBitrateChanged();
        else if (testCase.mWhich == 1)
            window.averageBitrateMinimumChanged();
        else
            window.averageBitrateMaximumChanged();
        EXPECT_EQ(sIndex(buttons[0]), testCase.mAverage);
        EXPECT_EQ(sIndex(buttons[1]), testCase.mMinimum);
        EXPECT_EQ(sIndex(buttons[2]), testCase.mMaximum);
    }
}

TEST(AudioCodecSettingsWindowsTests, LAMEDefaultsListsAndReadBack)
{
    SInstalledColorRegistry colors;
    LAMEAudioCodecSettingsWindow window;
    window.fill(CLAMEAudioCodecEncodingSettings(), *sTrack(44100.0F));
    // Index 2 is the quality method, the one in which the quality slider is enabled. The bit rate
    // pop-ups still show values even though this method does not use them.
    EXPECT_EQ(sIndex(window.getMethodPopUpButton()), 2);
    EXPECT_EQ(window.getQualitySlider()->value(), 4);
    EXPECT_TRUE(window.getBitratePopUpButton()->text().startsWith("128"));
    EXPECT_EQ(sIndex(window.getBitrateMinimumPopUpButton()), 0);
    EXPECT_TRUE(window.getBitrateMaximumPopUpButton()->text().startsWith("128"));
    EXPECT_TRUE(window.getBitrateAllowSampleRateAdjustmentCheckBox()->isChecked());
    EXPECT_EQ(sIndex(window.getStereoModePopUpButton()), 0);

    struct SList {
        Float32 mRate;
        size_t mCount;
        const char* mFirst;
        const char* mLast;
    };
    // A rate of 0 gives the longest list, 18 entries, which reaches from the low end of the 22050
    // Hz list to the high end of the others. The blank in "8 " keeps a title such as "80" from
    // passing as 8.
    for (const SList& list : {SList{0.0F, 18, "8 ", "320"}, SList{32000.0F, 14, "32", "320"},
                              SList{44100.0F, 14, "32", "320"}, SList{48000.0F, 14, "32", "320"},
                              SList{22050.0F, 14, "8 ", "160"}}) {
        LAMEAudioCodecSettingsWindow lists;
        lists.fill(CLAMEAudioCodecEncodingSettings(), *sTrack(list.mRate));
        std::vector<QString> titles = sTitles(*lists.getBitratePopUpButton());
        EXPECT_EQ(titles.size(), list.mCount) << list.mRate;
        EXPECT_TRUE(titles.front().startsWith(list.mFirst)) << list.mRate;
        EXPECT_TRUE(titles.back().startsWith(list.mLast)) << list.mRate;
    }

    CLAMEAudioCodecEncodingSettings odd;
    odd.mMethod = 0;
    // Is no entry of the 44100 Hz list, so the first one is selected and 32 is read back.
    odd.mBitRate = 144;
    odd.mMinimumBitRate = 64;
    LAMEAudioCodecSettingsWindow oddWindow;
    oddWindow.fill(odd, *sTrack(44100.0F));
    // Unticking the box is enough to store 0, the value for no minimum, although the record was
    // filled with 64.
    oddWindow.getBitrateMinimumEnabledCheckBox()->setChecked(false);
    // The slider runs against the stored number: position 9 is stored as quality 0.
    oddWindow.getQualitySlider()->setValue(9);
    CLAMEAudioCodecEncodingSettings readBack;
    oddWindow.readBack(readBack);
    EXPECT_EQ(readBack.mBitRate, 32U);
    EXPECT_EQ(readBack.mMinimumBitRate, 0U);
    EXPECT_EQ(readBack.mQuality, 0);
    EXPECT_EQ(readBack.mMethod, 0U);
}

TEST(AudioCodecSettingsWindowsTests, LAMEEnablingByMethod)
{
    SInstalledColorRegistry colors;
    for (UInt32 method = 0; method < 3; method++) {
        for (int boxes = 0; boxes < 4; boxes++) {
            SCOPED_TRACE(testing::Message() << method << " " << boxes);
            CLAMEAudioCodecEncodingSettings settings;
            settings.mMethod = method;
            // A bit rate of 0 means that the limit is off, and fill() derives the check box from
            // it. With boxes 1 the minimum is 64 and the maximum 0, so just the minimum's box is
            // ticked.
            settings.mMinimumBitRate = (boxes & 1) ? 64 : 0;
            settings.mMaximumBitRate = (boxes & 2) ? 256 : 0;
            LAMEAudioCodecSettingsWindow window;
            window.fill(settings, *sTrack(44100.0F));
            bool average = method == 1;
            // Methods 0 and 1 work with a bit rate, method 1 alone has limits, and method 2 alone
            // has the quality slider. A limit's pop-up needs both method 1 and its ticked box.
            EXPECT_EQ(window.getBitratePopUpButton()->isEnabled(), method != 2);
            EXPECT_EQ(window.getBitrateAllowSampleRateAdjustmentCheckBox()->isEnabled(), method != 2);
            EXPECT_EQ(window.getBitrateMinimumEnabledCheckBox()->isEnabled(), average);
            EXPECT_EQ(window.getBitrateMaximumEnabledCheckBox()->isEnabled(), average);
            EXPECT_EQ(window.getBitrateMinimumPopUpButton()->isEnabled(), average && (boxes & 1));
            EXPECT_EQ(window.getBitrateMinimumStrictlyEnforcedCheckBox()->isEnabled(), average && (boxes & 1));
            EXPECT_EQ(window.getBitrateMaximumPopUpButton()->isEnabled(), average && (boxes & 2));
            EXPECT_EQ(window.getQualitySlider()->isEnabled(), method == 2);
            EXPECT_TRUE(window.getStereoModePopUpButton()->isEnabled());
            EXPECT_TRUE(window.getAudioIsCopyrightedCheckBox()->isEnabled());
            CLAMEAudioCodecEncodingSettings readBack;
            window.readBack(readBack);
            // Limits survive in methods that disable their controls: method 0 with a minimum of 64
            // still reads back 64. The read-back goes by the check box, not by whether it is
            // enabled.
            EXPECT_EQ(readBack.mMinimumBitRate, settings.mMinimumBitRate);
            EXPECT_EQ(readBack.mMaximumBitRate, settings.mMaximumBitRate);
        }
    }
}

// Seeded: damaged settings data of every record, filled into its window and read back (ASan and UBSan watch); a
// record read back stores as it reads.
TEST(AudioCodecSettingsWindowsTests, FuzzedRecordsThroughFillAndReadBack)
{
    SInstalledColorRegistry colors;
    // The fixed seed makes a run repeatable, so a failing round comes up again. An extra draw
    // shifts the damage in the rounds after it.
    std::mt19937 random(7401);
    // Captures the generator by reference, so that successive calls draw new damage from one
    // sequence.
    auto fuzzed = [&random](const CData& seed) { return sDamagedData(seed, random); };
    const Float32 rates[] = {0.0F, 8000.0F, 22050.0F, 44100.0F, 96000.0F};
    // These three windows live through the 60 rounds, so a fill also meets whatever the previous
    // damaged record left in the controls.
    FLACAudioCodecSettingsWindow flacWindow;
    VorbisAudioCodecSettingsWindow vorbisWindow;
    LAMEAudioCodecSettingsWindow lameWindow;
    for (int round = 0; round < 60; round++) {
        // The choices include 0 and 96000 Hz, the latter being the rate at which the Vorbis window
        // has no list.
        auto track = sTrack(rates[random() % 5]);
        CFLACAudioCodecEncodingSettings flac(fuzzed(sMakeFLACAudioCodecSettingsData(CFLACAudioCodecEncodingSettings())));
        flacWindow.fill(flac);
        flacWindow.readBack(flac);
        // Storing, reading and storing again has to give the same bytes, so a damaged record
        // settles after one pass through the window. The other three codecs are not compared; they
        // just have to get through.
        EXPECT_EQ(sMakeFLACAudioCodecSettingsData(CFLACAudioCodecEncodingSettings(sMakeFLACAudioCodecSettingsData(flac))),
                  sMakeFLACAudioCodecSettingsData(flac));
        SVorbisAudioCodecSettings vorbis =
                CVorbisAudioCodec::sGetSettings(fuzzed(CVorbisAudioCodec::sMakeSettingsData(SVorbisAudioCodecSettings())));
        vorbisWindow.fill(vorbis, *track);
        vorbisWindow.readBack(vorbis);
        CLAMEAudioCodecEncodingSettings lame;
        sGetLAMEAudioCodecEncodingSettings(lame, fuzzed(sMakeLAMEAudioCodecSettingsData(CLAMEAudioCodecEncodingSettings())));
        lameWindow.fill(lame, *track);
        lameWindow.readBack(lame);
        CAACLCAudioCodecEncodingSettings aac;
        sGetAACLCAudioCodecEncodingSettings(aac, fuzzed(sMakeAACLCAudioCodecSettingsData(CAACLCAudioCodecEncodingSettings())));
        // Built anew in each round: the low delay flag is a constructor argument, and the settings
        // and track it points to last for one round.
        AACAudioCodecSettingsWindow aacWindow((round % 2) == 0);
        aacWindow.setup(&aac, track.get());
        aacWindow.retrieveSettingsFromUI();
    }
}
