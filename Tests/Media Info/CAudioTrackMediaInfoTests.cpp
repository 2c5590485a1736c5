/*
 * Checks the audio track record through its public calls: default values, the texts it writes and
 * parses, channel map codes, format matching, assignment, and storage in a dictionary form. Most
 * tests set fields on a track and compare what the getters, the static converters or the stored
 * form then give back. The stored-form tests write a track with sFormOf and build a second one
 * from the result, so writer and reader are tested against each other. Small helpers turn strings,
 * keys and overview data into standard containers that gtest can compare and print.
 */
#include "CArray.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CNumber.h"
#include "CString.h"
#include "StoredForms.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// Sorting makes the comparison independent of the order in which the dictionary hands out its
// keys, so a test can name the whole key set as one literal list.
std::vector<std::string> sSortedKeys(const CDictionaryX& dictionary)
{
    std::vector<std::string> keys;
    for (const CString& key : dictionary.getKeys())
        keys.push_back(sUTF8(key));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Copies the overview's bytes out of the track, so that two tracks can be compared by value. In
// the tests below one closed block shows up as two bytes, the minimum first and then the maximum,
// both signed numbers kept in UInt8.
std::vector<UInt8> sOverviewBytes(CAudioTrackMediaInfo& track)
{
    const CData& data = track.getWaveformOverview()->getData();
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getSize());
}

// A track with every field away from its default.
std::unique_ptr<CAudioTrackMediaInfo> sFilledTrack()
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    // The format has to be complete before updateWaveformOverview runs at the end, because the
    // samples are interpreted by the codec, depth, channels and byte order set at that moment.
    track->setCodecTypeID('NONE');
    track->setBitDepth(24);
    track->setSampleRate(96000.0f);
    // The low byte 6 is the channel count and the high byte 1 selects the layout "5.1 - L R C LFE
    // Ls Rs".
    track->setChannels(0x0106);
    track->setBigEndian(true);
    track->setInterleaved(false);
    track->setPeakValue(0.75f);
    track->setRMSValue(0.25f);
    const UInt8 settings[] = {1, 2, 3};
    track->setCodecSettings(CData(settings, 3));
    // The rate agrees with the other fields: 96000 frames * 24 bits * 6 channels = 13824000 bits
    // per second.
    track->setBitRate(13824000);
    track->getDuration().setSampleRate(96000.0f);
    // 192000 samples at the 96000 Hz set just before are a duration of two seconds.
    track->getDuration().setSampleCount(192000);

    // Six channels of three bytes for 300 frames give 5400 bytes. The size must go with the
    // track's channels and depth, since a block too small for its frame count is fatal in
    // updateWaveformOverview.
    std::vector<UInt8> samples(6 * 3 * 300);
    // The cast keeps the low eight bits, so the pattern wraps: index 36 gives 252 and index 37
    // gives 259 - 256 = 3. Varied bytes let a shifted or swapped overview show up in a comparison.
    for (UInt32 index = 0; index < samples.size(); index++)
        samples[index] = (UInt8) (index * 7);
    CAudioData block(samples.data(), (UInt32) samples.size(), (UInt32) samples.size(), 300, 300);
    track->updateWaveformOverview(block);
    return track;
}

} // namespace

TEST(CAudioTrackMediaInfoTests, StartsAsStereoFloatAt44100)
{
    CAudioTrackMediaInfo track(nullptr);
    EXPECT_EQ(track.getTypeID(), 'CAMI');
    EXPECT_EQ(track.getCodecTypeID(), 'fPCM');
    EXPECT_EQ(track.getSampleRate(false), 44100.0f);
    EXPECT_EQ(track.getBitDepth(), 32u);
    EXPECT_EQ(track.getChannels(), 2u);
    EXPECT_TRUE(track.isInterleaved());
    EXPECT_FALSE(track.isBigEndian());
    EXPECT_EQ(track.getPeakValue(), -1.0f);
    EXPECT_EQ(track.getRMSValue(), -1.0f);
    EXPECT_EQ(track.getParentFileMediaInfo(), nullptr);
    // With all flags set, the text still leaves out what is ordinary: interleaved data and missing
    // codec settings are not mentioned for this track.
    EXPECT_EQ(sUTF8(track.getFormatDescription(true, true, true, true, true, true)),
              "'fPCM', 32 bits, 44.100 kHz, Stereo, little-endian");
    // Clearing the first flag drops the word "bits" from the depth but leaves the "kHz" of the
    // rate, so the two units are switched separately.
    EXPECT_EQ(sUTF8(track.getFormatDescription(false, true, true, true, true, true)),
              "'fPCM', 32, 44.100 kHz, Stereo, little-endian");
    // A track made from scratch writes no overview key, unlike a track read from a form, as the
    // next test shows.
    EXPECT_FALSE(sFormOf(track).containsKey("audioWaveformOverview"));
}

// Reading does not fall back to the constructor's stereo float defaults. Missing numbers become 0,
// which the texts show as "unchanged", while the levels become -1 for unknown and the interleaved
// flag becomes true.
TEST(CAudioTrackMediaInfoTests, ReadsAKeylessFormAsUnchanged)
{
    CAudioTrackMediaInfo track(nullptr, CDictionaryX(), 0);
    EXPECT_EQ(track.getCodecTypeID(), 0u);
    EXPECT_EQ(track.getSampleRate(false), 0.0f);
    EXPECT_EQ(track.getBitDepth(), 0u);
    EXPECT_EQ(track.getChannels(), 0u);
    EXPECT_TRUE(track.isInterleaved());
    EXPECT_EQ(track.getPeakValue(), -1.0f);
    EXPECT_EQ(track.getRMSValue(), -1.0f);
    EXPECT_EQ(track.getWaveformOverview()->getBlockCount(), 0u);
    EXPECT_EQ(sUTF8(track.getBitDepthAsString(true)), "unchanged bits");
    EXPECT_EQ(sUTF8(track.getSampleRateAsString(true)), "unchanged sample rate");
    EXPECT_EQ(sUTF8(track.getChannelsAsString(true)), "unchanged channels");
    EXPECT_EQ(sUTF8(track.getSampleRateAsString(false)), "unchanged");
    // A read track always has an overview, so it writes one again.
    EXPECT_TRUE(sFormOf(track).containsKey("audioWaveformOverview"));
}

TEST(CAudioTrackMediaInfoTests, AnswersSampleRatesAndLayoutFlags)
{
    CAudioTrackMediaInfo track(nullptr);
    // Zero and negative rates are settings and not real rates. With true the getter puts 44100 in
    // their place, with false it returns the stored number, so code that needs the setting itself
    // must pass false.
    const Float32 rates[] = {0.0f, -2.0f};
    for (Float32 rate : rates) {
        track.setSampleRate(rate);
        EXPECT_EQ(track.getSampleRate(true), 44100.0f);
        EXPECT_EQ(track.getSampleRate(false), rate);
    }

    track.setChannels(1);
    // The flag is set, yet a mono track answers false, because a single channel has nothing to
    // interleave.
    track.setInterleaved(true);
    EXPECT_FALSE(track.isInterleaved());
    track.setBitDepth(16);
    // Offset binary is stored at 16 bits but reported only once the depth is 8. The flag is not
    // set again after the depth changes, which shows that the setter keeps it and the getter
    // applies the condition.
    track.setOffsetBinary(true);
    EXPECT_FALSE(track.isOffsetBinary());
    track.setBitDepth(8);
    EXPECT_TRUE(track.isOffsetBinary());
    track.setChannels(2);
    track.setInterleaved(false);
    // The rate is still -2 from the end of the loop above, and -2 / 1000 prints as -0.002 kHz.
    // Byte order is absent because it means nothing for 8-bit samples.
    EXPECT_EQ(sUTF8(track.getFormatDescription(true, true, true, true, true, true)),
              "'fPCM', 8 bits, -0.002 kHz, Stereo, non-interleaved, offset binary");
    const UInt8 settings[] = {9};
    track.setCodecSettings(CData(settings, 1));
    // The cleared flags remove the kHz unit and the layout details, although the track is still
    // non-interleaved and offset binary. The last flag adds the word for the codec settings.
    EXPECT_EQ(sUTF8(track.getFormatDescription(true, false, false, false, false, true)),
              "'fPCM', 8 bits, -0.002, Stereo, settings");
}

TEST(CAudioTrackMediaInfoTests, NamesEveryChannelMap)
{
    struct SRow {
        UInt16 mCode;
        const char* mName;
        const char* mShortText;
    };
    // Each code holds the channel count in its low byte and a layout number in its high byte, so
    // 0x0305 is layout 3 of the five-channel maps. The rows must stand in the order of the class's
    // own lists, since the names are compared in sequence further down. That order is not purely
    // numeric: 0x0A08 comes before 0x0708.
    const SRow rows[] = {
            {0x0001, "Mono - C", "Mono"},
            {0x0002, "Stereo - L R", "Stereo"},
            {0x0102, "Stereo - C LFE", "1.1"},
            {0x0202, "Stereo - Ls Rs", "Stereo"},
            {0x0302, "Stereo - Lt Rt (Matrix encoded stereo stream)", "Stereo"},
            {0x0003, "3 - Unspecified Order", "3"},
            {0x0103, "2.1 - L R LFE", "2.1"},
            {0x0203, "3 - L R C", "3"},
            {0x0303, "3 - C L R", "3"},
            {0x0403, "3 - L R Cs", "3"},
            {0x0503, "3 - L C R", "3"},
            {0x0004, "4 - Unspecified Order", "4"},
            {0x0104, "3.1 - L R LFE Cs", "3.1"},
            {0x0204, "3.1 - L R C LFE", "3.1"},
            {0x0304, "3.1 - L C R LFE", "3.1"},
            {0x0404, "3.1 - L R Cs LFE", "3.1"},
            {0x0504, "4 - L R Ls Rs (Quadraphonic)", "4"},
            {0x0604, "4 - L R C Cs", "4"},
            {0x0704, "4 - C L R Cs", "4"},
            {0x0804, "4 - L C R Cs", "4"},
            {0x0005, "5 - Unspecified Order", "5"},
            {0x0105, "4.1 - L R LFE Ls Rs", "4.1"},
            {0x0205, "4.1 - L R C LFE Cs", "4.1"},
            {0x0305, "4.1 - L R Ls Rs LFE", "4.1"},
            {0x0405, "4.1 - L C R Cs LFE", "4.1"},
            {0x0505, "5 - L R C Ls Rs", "5"},
            {0x0605, "5 - L R Ls Rs C (Pentagonal)", "5"},
            {0x0705, "5 - L C R Ls Rs", "5"},
            {0x0805, "5 - C L R Ls Rs", "5"},
            {0x0006, "6 - Unspecified Order", "6"},
            {0x0106, "5.1 - L R C LFE Ls Rs", "5.1"},
            {0x0206, "5.1 - L R Ls Rs C LFE", "5.1"},
            {0x0306, "5.1 - L C R Ls Rs LFE", "5.1"},
            {0x0406, "5.1 - C L R Ls Rs LFE", "5.1"},
            {0x0506, "6 - L R Ls Rs C Cs (Hexagonal)", "6"},
            {0x0606, "6 - C L R Ls Rs Cs", "6"},
            {0x0007, "7 - Unspecified Order", "7"},
            {0x0107, "6.1 - L R C LFE Ls Rs Cs", "6.1"},
            {0x0207, "6.1 - C L R Ls Rs Cs LFE", "6.1"},
            {0x0307, "6.1 - L C R Ls Cs Rs LFE", "6.1"},
            {0x0407, "7 - L R Ls Rs C Rls Rrs", "7"},
            {0x0507, "7 - C L R Ls Rs Rls Rrs", "7"},
            {0x0607, "7 - L R Ls Rs C Lc Rc", "7"},
            {0x0008, "8 - Unspecified Order", "8"},
            {0x0108, "7.1 - L R C LFE Ls Rs Lc Rc", "7.1"},
            {0x0208, "7.1 - C Lc Rc L R Ls Rs LFE", "7.1"},
            {0x0308, "7.1 - L R C LFE Ls Rs Rls Rrs", "7.1"},
            {0x0408, "7.1 - L R Ls Rs C LFE Lc Rc", "7.1"},
            {0x0508, "7.1 - L R C LFE Ls Rs Lt Rt (SMPTE DTV)", "7.1"},
            {0x0608, "7.1 - L Lc C Rc R Ls Rs LFE", "7.1"},
            {0x0A08, "7.1 - C L R Ls Rs LFE Lt Rt", "8"},
            {0x0708, "8 - L R Ls Rs C Cs Lw Rw (Octagonal)", "8"},
            {0x0808, "8 - C L R Ls Rs Rls Rrs Cs", "8"},
            {0x0009, "9 - Unspecified Order", "9"},
            {0x000A, "10 - Unspecified Order", "10"},
    };
    // Stops the test when a row is added or lost here, before the longer comparisons produce less
    // readable failures.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 55u);

    std::vector<std::string> namesInOrder;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.mName);
        UInt16 count = row.mCode & 0xFF;
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(row.mCode)), row.mName);
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetChannelsAsString(row.mCode, true)), row.mShortText);
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetChannelsAsString(row.mCode, false)), std::to_string(count));
        // A full name leads back to the exact code, layout included. The short text cannot do so,
        // as "5.1" belongs to several layouts, and therefore it is only parsed for its count.
        EXPECT_EQ(CAudioTrackMediaInfo::sGetChannelMapFromName(CString(row.mName)), row.mCode);
        EXPECT_EQ(CAudioTrackMediaInfo::sParseChannels(CString(row.mName)), count);
        // The figures around the point are added: "5.1" gives 5 + 1 = 6 channels and "1.1" gives
        // 2.
        EXPECT_EQ(CAudioTrackMediaInfo::sParseChannels(CString(row.mShortText)), count);
        namesInOrder.push_back(row.mName);
    }

    // The per-count lists follow the table, unspecified rows only when asked for.
    std::vector<std::string> listed;
    // Joining the lists for one to ten channels must rebuild the whole table, which catches a name
    // filed under the wrong count as well as one out of order.
    for (UInt16 count = 1; count <= 10; count++)
        for (const CString* name : CAudioTrackMediaInfo::sGetChannelMapNames(count, true))
            listed.push_back(sUTF8(*name));
    EXPECT_EQ(listed, namesInOrder);
    // Six channels have seven rows, and passing false leaves out 0x0006, the unspecified order, so
    // six names remain.
    TPtrArray<CString const*> six = CAudioTrackMediaInfo::sGetChannelMapNames(6, false);
    ASSERT_EQ(six.getCount(), 6u);
    EXPECT_EQ(sUTF8(*six[0]), "5.1 - L R C LFE Ls Rs");
    EXPECT_EQ(sUTF8(*six[5]), "6 - C L R Ls Rs Cs");
    // Compares addresses and not texts. The lists point into one array of names in which the
    // unspecified row stands directly before the first specified one, so both calls must return
    // pointers to the same shared strings.
    EXPECT_EQ(CAudioTrackMediaInfo::sGetChannelMapNames(6, true)[0], CAudioTrackMediaInfo::sGetChannelMapNames(6, false)[0] - 1);

    // No layout 1 exists for nine channels. The short text then falls back to the bare count from
    // the low byte, while the full name is empty.
    EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetChannelsAsString(0x0109, true)), "9");
    EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(0x0109)), "");
    // A short text is not a map name, and a failed lookup answers 0.
    EXPECT_EQ(CAudioTrackMediaInfo::sGetChannelMapFromName(CString("7.1")), 0u);
}

TEST(CAudioTrackMediaInfoTests, CountsChannels)
{
    struct SCase {
        UInt16 mCode;
        UInt16 mCount;
        UInt16 mLowByte;
    };
    // The two highest codes are special for the track's getter, which returns them whole, whereas
    // the static function masks the low byte in each case. 0xFFFD is already an ordinary code:
    // 0xFFFD & 0xFF = 253 from both. Callers that use the result as a size must handle 0xFFFF and
    // 0xFFFE first.
    const SCase cases[] = {
            {0x0106, 6, 6},
            {0xFFFF, 0xFFFF, 255},
            {0xFFFE, 0xFFFE, 254},
            {0xFFFD, 253, 253},
            {0, 0, 0},
    };
    CAudioTrackMediaInfo track(nullptr);
    for (const SCase& testCase : cases) {
        track.setChannels(testCase.mCode);
        EXPECT_EQ(track.getChannelCount(), testCase.mCount) << testCase.mCode;
        EXPECT_EQ(CAudioTrackMediaInfo::sGetChannelCount(testCase.mCode), testCase.mLowByte) << testCase.mCode;
    }
}

TEST(CAudioTrackMediaInfoTests, WritesAndParsesTheTexts)
{
    struct SLevelCase {
        Float32 mLevel;
        const char* mPercent;
        const char* mDecibels;
    };
    // The decibel text is 20 * log10(level), so 0.5 gives -6.02 and is written as -6.0dB. Level 0
    // has no finite logarithm and gets the infinity sign, and a negative level means that nothing
    // was measured.
    const SLevelCase levels[] = {
            {0.5f, "50.0%", "-6.0dB"},
            {0.0f, "0.0%", "-∞dB"},
            {-1.0f, "Unknown", "Unknown"},
            {1.0f, "100.0%", "0.0dB"},
    };
    CAudioTrackMediaInfo track(nullptr);
    for (const SLevelCase& testCase : levels) {
        track.setPeakValue(testCase.mLevel);
        track.setRMSValue(testCase.mLevel);
        EXPECT_EQ(sUTF8(track.getPeakValueAsPercentString()), testCase.mPercent);
        EXPECT_EQ(sUTF8(track.getPeakValueAsDecibelString()), testCase.mDecibels);
        EXPECT_EQ(sUTF8(track.getRMSValueAsPercentString()), testCase.mPercent);
        EXPECT_EQ(sUTF8(track.getRMSValueAsDecibelString()), testCase.mDecibels);
        EXPECT_NEAR(CAudioTrackMediaInfo::sParseLevel(CString(testCase.mPercent), 1.0f), testCase.mLevel, 0.001f);
        // The tolerance is wider than for percent because of the rounding to one decimal: -6.0 dB
        // parses to about 0.5012, which is 0.0012 away from 0.5.
        EXPECT_NEAR(CAudioTrackMediaInfo::sParseLevel(CString(testCase.mDecibels), 1.0f), testCase.mLevel, 0.005f)
                << testCase.mDecibels;
    }
    // The second argument is the level that counts as full scale. Half of 2.0 is 1.0, and -20 dB
    // is a factor of 0.1, which gives 0.2.
    EXPECT_FLOAT_EQ(CAudioTrackMediaInfo::sParseLevel(CString("50%"), 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(CAudioTrackMediaInfo::sParseLevel(CString("-20 dB"), 2.0f), 0.2f);
    // The same reference works for writing: a level equal to its reference is 0 dB, whatever its
    // own size.
    EXPECT_EQ(sUTF8(CAudioTrackMediaInfo::sGetLevelAsDecibelString(0.5f, 0.5f)), "0.0dB");

    struct SRateCase {
        Float32 mRate;
        const char* mWithUnit;
    };
    // Three decimals of a kHz are whole Hz, so these rates survive the trip through text exactly,
    // the negative setting -1 included. Rate 0 is written in words and must parse back to 0.
    const SRateCase rates[] = {
            {44100.0f, "44.100 kHz"},
            {48000.0f, "48.000 kHz"},
            {22050.0f, "22.050 kHz"},
            {-1.0f, "-0.001 kHz"},
            {0.0f, "unchanged sample rate"},
    };
    for (const SRateCase& testCase : rates) {
        CString text = CAudioTrackMediaInfo::sGetSampleRateAsString(true, testCase.mRate);
        EXPECT_EQ(sUTF8(text), testCase.mWithUnit);
        EXPECT_EQ(CAudioTrackMediaInfo::sParseSampleRate(text), testCase.mRate) << testCase.mWithUnit;
    }
    // A number without a unit is read as Hz and is not multiplied by 1000.
    EXPECT_EQ(CAudioTrackMediaInfo::sParseSampleRate(CString("96000")), 96000.0f);

    struct SDepthCase {
        UInt8 mBits;
        const char* mText;
    };
    const SDepthCase depths[] = {{16, "16 bits"}, {24, "24 bits"}, {0, "unchanged bits"}};
    for (const SDepthCase& testCase : depths) {
        CString text = CAudioTrackMediaInfo::sGetBitDepthAsString(testCase.mBits, true);
        EXPECT_EQ(sUTF8(text), testCase.mText);
        EXPECT_EQ(CAudioTrackMediaInfo::sParseBitDepth(text), testCase.mBits);
    }

    struct SChannelsCase {
        const char* mText;
        UInt16 mCount;
    };
    // Text without a usable count gives 0, the same answer as for "unchanged channels". Lower-case
    // "stereo" is accepted too, although the class itself writes it with a capital.
    const SChannelsCase channelTexts[] = {
            {"16", 16}, {"x", 0}, {"unchanged channels", 0}, {"5.1", 6}, {"stereo", 2}, {"10", 10}, {"3", 3},
    };
    for (const SChannelsCase& testCase : channelTexts)
        EXPECT_EQ(CAudioTrackMediaInfo::sParseChannels(CString(testCase.mText)), testCase.mCount) << testCase.mText;
}

TEST(CAudioTrackMediaInfoTests, ResolvesSampleRateCodes)
{
    struct SCase {
        Float32 mSetting;
        Float64 mExpected;
    };
    // The settings -1 to -4 are factors applied to the second argument, here 48000, and 0 takes
    // that rate as it is. A positive rate wins over it, and -5, which is not one of the codes,
    // passes through untouched.
    const SCase cases[] = {
            {-2.0f, 48000.0 * 1000.0 / 1001.0},
            {0.0f, 48000.0},
            {22050.0f, 22050.0},
            {-5.0f, -5.0},
            {-1.0f, 48000.0 * 1000.0 / 1041.666},
            {-3.0f, 48000.0 * 1041.666 / 1000.0},
            {-4.0f, 48048.0},
    };
    // The expected value is worked out in Float64 and narrowed once at the end. The comparison is
    // exact, so the function must not lose precision in a Float32 step on the way.
    for (const SCase& testCase : cases)
        EXPECT_EQ(CAudioTrackMediaInfo::sResolveSampleRate(testCase.mSetting, 48000.0f), (Float32) testCase.mExpected)
                << testCase.mSetting;
    // Spells out one result as a plain number: 48000 * 1000 / 1001 is about 47952.05.
    EXPECT_NEAR(CAudioTrackMediaInfo::sResolveSampleRate(-2.0f, 48000.0f), 47952.05f, 0.01f);
}

TEST(CAudioTrackMediaInfoTests, TestsFormatCompatibility)
{
    // Shared pointers let the rows be copied from the initializer list into the vector, which
    // unique pointers would not allow. The tracks can still be changed afterwards through the row.
    auto track = [](UInt32 codec, UInt8 bits, Float32 rate, UInt16 channels) {
        auto made = std::make_shared<CAudioTrackMediaInfo>(nullptr);
        made->setCodecTypeID(codec);
        made->setBitDepth(bits);
        made->setSampleRate(rate);
        made->setChannels(channels);
        return made;
    };
    const UInt8 settingsBytes[] = {1};
    const CData settings(settingsBytes, 1);
    struct SCase {
        const char* mRule;
        std::shared_ptr<CAudioTrackMediaInfo> mA;
        std::shared_ptr<CAudioTrackMediaInfo> mB;
        bool mCompatible;
    };
    // A depth of 255, a rate of -10 or -11 and channels 0xFFFF match any value on the other side.
    // Channel layouts may differ as long as the counts agree, and AAC does not even match an equal
    // AAC track. Rows whose two tracks look the same get their difference by index below the
    // table.
    std::vector<SCase> cases = {
            {"same float format", track('fPCM', 32, 44100, 2), track('fPCM', 32, 44100, 2), true},
            {"AAC with itself", track('aac ', 16, 44100, 2), track('aac ', 16, 44100, 2), false},
            {"float with integer", track('fPCM', 32, 44100, 2), track('NONE', 32, 44100, 2), false},
            {"other settings", track('NONE', 16, 44100, 2), track('NONE', 16, 44100, 2), false},
            {"other bits", track('NONE', 16, 44100, 2), track('NONE', 24, 44100, 2), false},
            {"any bits", track('NONE', 255, 44100, 2), track('NONE', 24, 44100, 2), true},
            {"other rates", track('fPCM', 32, 44100, 2), track('fPCM', 32, 48000, 2), false},
            {"placeholder rate", track('fPCM', 32, -10, 2), track('fPCM', 32, 48000, 2), true},
            {"placeholders for all", track('fPCM', 255, -11, 0xFFFF), track('fPCM', 32, 96000, 0x0106), true},
            {"other counts", track('fPCM', 32, 44100, 2), track('fPCM', 32, 44100, 1), false},
            {"same count, other layout", track('fPCM', 32, 44100, 0x0106), track('fPCM', 32, 44100, 0x0006), true},
            {"16 bits, other endianness", track('NONE', 16, 44100, 2), track('NONE', 16, 44100, 2), false},
            {"8 bits, other endianness", track('NONE', 8, 44100, 2), track('NONE', 8, 44100, 2), true},
            {"other interleaving", track('fPCM', 32, 44100, 2), track('fPCM', 32, 44100, 2), false},
            {"mono, other interleaving", track('fPCM', 32, 44100, 1), track('fPCM', 32, 44100, 1), true},
            {"8 bits, other offset", track('NONE', 8, 44100, 2), track('NONE', 8, 44100, 2), false},
    };
    // The indices count the rows from 0, so a row inserted in the table shifts them and the lines
    // here must move along with it. Row 8 gets equal settings on both sides, so that only its
    // placeholders are on trial.
    cases[3].mA->setCodecSettings(settings);
    cases[8].mA->setCodecSettings(settings);
    cases[8].mB->setCodecSettings(settings);
    cases[11].mB->setBigEndian(true);
    cases[12].mB->setBigEndian(true);
    cases[13].mB->setInterleaved(false);
    cases[14].mB->setInterleaved(false);
    cases[15].mB->setOffsetBinary(true);
    for (const SCase& testCase : cases) {
        EXPECT_EQ(testCase.mA->isFormatCompatible(*testCase.mB), testCase.mCompatible) << testCase.mRule;
        // Asking in the other direction as well proves that the answer does not depend on which
        // track holds the placeholder.
        EXPECT_EQ(testCase.mB->isFormatCompatible(*testCase.mA), testCase.mCompatible) << testCase.mRule;
    }
}

TEST(CAudioTrackMediaInfoTests, AssignsAllButParentAndOverview)
{
    const UInt8 bytes[] = {4, 5};
    CAudioTrackMediaInfo withSettings(nullptr);
    withSettings.setCodecSettings(CData(bytes, 2));
    withSettings.setSampleRate(8000.0f);

    // The address belongs to no object and is used purely for comparison. Constructor and
    // assignment must store or keep the pointer without following it.
    auto* parent = reinterpret_cast<CFileMediaInfo*>(0x10);
    CAudioTrackMediaInfo target(parent);
    target.getWaveformOverview()->closeBlock();
    // The overview's address is taken before the assignment, so the later check can tell a kept
    // overview from a new one with equal contents.
    CAudioWaveformOverview* overview = target.getWaveformOverview();
    target = withSettings;
    EXPECT_EQ(target.getCodecSettings(), CData(bytes, 2));
    EXPECT_EQ(target.getSampleRate(false), 8000.0f);
    EXPECT_EQ(target.getParentFileMediaInfo(), parent);
    EXPECT_EQ(target.getWaveformOverview(), overview);
    EXPECT_TRUE(target == withSettings);

    CAudioTrackMediaInfo without(nullptr);
    target = without;
    // Assigning from a track without codec settings has to remove the old ones. Copying just the
    // values that are present would leave bytes 4 and 5 behind.
    EXPECT_FALSE(target.hasValue('Cdec'));
    EXPECT_TRUE(target == without);

    // The copy comes back as a raw pointer owned by the caller, which the unique pointer takes
    // over.
    std::unique_ptr<CAudioTrackMediaInfo> copy(withSettings.copy());
    EXPECT_EQ(copy->getParentFileMediaInfo(), nullptr);
    EXPECT_TRUE(*copy == withSettings);
    copy->setPeakValue(0.5f);
    EXPECT_FALSE(*copy == withSettings);
    // The peak value belongs to the track and not to its metadata, so the comparison of the base
    // class still finds the two equal while the track's own operator does not.
    EXPECT_TRUE(static_cast<const CMetadataObject&>(*copy) == withSettings);
}

TEST(CAudioTrackMediaInfoTests, RoundTripsEveryField)
{
    auto track = sFilledTrack();
    CDictionaryX form = sFormOf(*track);
    // The list is the stored format. A renamed key would still pass a round trip, since writer and
    // reader change together, but could no longer read forms stored earlier. Codec settings have
    // no key here because they travel inside the metadata.
    EXPECT_EQ(sSortedKeys(form),
              std::vector<std::string>({"RMSValue", "audioWaveformOverview", "bitDepth", "bitRate", "channels",
                                        "codecTypeID", "dataIsBigEndian", "dataIsInterleaved", "dataIsOffsetBinary",
                                        "duration", "metadataMapInfo", "peakValue", "sampleRate"}));
    // The three values must be stored as four-byte floats. Widening them to eight bytes would keep
    // the numbers but change the stored form.
    for (const char* key : {"sampleRate", "peakValue", "RMSValue"}) {
        UInt8 byteSize = 0;
        EXPECT_TRUE(form.getNumber(key, CNumber::getZero()).isFloatType(byteSize)) << key;
        EXPECT_EQ(byteSize, 4u) << key;
    }
    for (const char* key : {"dataIsBigEndian", "dataIsInterleaved", "dataIsOffsetBinary"})
        EXPECT_EQ(form.getValueType(key), CDictionaryImplementation::kValueTypeBool) << key;

    CAudioTrackMediaInfo read(nullptr, form, 0);
    EXPECT_TRUE(read == *track);
    EXPECT_EQ(read.getCodecTypeID(), 'NONE');
    EXPECT_EQ(read.getChannels(), 0x0106u);
    EXPECT_FALSE(read.isInterleaved());
    EXPECT_TRUE(read.isBigEndian());
    EXPECT_EQ(read.getDuration().getSampleCount(), 192000u);
    // The 300 frames of the filled track make two overview blocks, so the case covers more than a
    // single block.
    EXPECT_EQ(read.getWaveformOverview()->getBlockCount(), 2u);
    EXPECT_EQ(sOverviewBytes(read), sOverviewBytes(*track));
}

TEST(CAudioTrackMediaInfoTests, ReadsLegacyCodecSettingsUnlessAsked)
{
    const UInt8 bytes[] = {7, 7, 7};
    CDictionaryX form;
    // Builds the older form by hand, with the settings under a key of their own that the writer no
    // longer produces.
    form.setData("codecSettings", CData(bytes, 3));

    EXPECT_EQ(CAudioTrackMediaInfo(nullptr, form, 0).getCodecSettings(), CData(bytes, 3));
    EXPECT_TRUE(CAudioTrackMediaInfo(nullptr, form, CAudioTrackMediaInfo::kLoadFlagSkipLegacyCodecSettings)
                        .getCodecSettings()
                        .isEmpty());
    // Settings read from the old key are not written back to it, so loading and saving moves a
    // form to the newer layout.
    EXPECT_FALSE(sFormOf(CAudioTrackMediaInfo(nullptr, form, 0)).containsKey("codecSettings"));

    // The metadata map's settings are read in any case.
    CAudioTrackMediaInfo withSettings(nullptr);
    withSettings.setCodecSettings(CData(bytes, 2));
    CAudioTrackMediaInfo read(nullptr, sFormOf(withSettings), CAudioTrackMediaInfo::kLoadFlagSkipLegacyCodecSettings);
    EXPECT_EQ(read.getCodecSettings(), CData(bytes, 2));
}

TEST(CAudioTrackMediaInfoTests, ReadsDamagedFormsWithDefaults)
{
    CDictionaryX valid = sFormOf(*sFilledTrack());
    // These forms carry no expected values. The calls in the loop make the track use what it read,
    // and the test passes as long as none of them crashes or stops the process.
    for (const SDamagedForm& damaged : sDamagedForms(valid)) {
        SCOPED_TRACE(damaged.mDescription);
        CAudioTrackMediaInfo track(nullptr, damaged.mForm, 0);
        track.getFormatDescription(true, true, true, true, true, true);
        track.getDuration().getSecondCount();
        sFormOf(track);
        Float32 minimum = 0.0f;
        Float32 maximum = 0.0f;
        // The range of 100000 reaches far beyond the 300 frames that the valid form describes, so
        // the lookup has to cope with a request past its data.
        track.getWaveformOverview()->getMinMaxValues(0, 100000, minimum, maximum);
    }

    CDictionaryX form(valid);
    // Text in place of a flag or number counts as missing: "no" is not taken for false, and the
    // peak falls back to -1.
    form.setString("dataIsInterleaved", CString("no"));
    form.setString("channels", CString("x"));
    form.setString("peakValue", CString("x"));
    CAudioTrackMediaInfo track(nullptr, form, 0);
    // Gives the track two channels first, because a mono track would answer false whatever its
    // flag says.
    track.setChannels(2);
    EXPECT_TRUE(track.isInterleaved());
    EXPECT_EQ(track.getPeakValue(), -1.0f);
}

TEST(CAudioTrackMediaInfoTests, UpdatesTheOverviewByCodec)
{
    const Float32 floats[] = {0.5f, -0.5f, 0.25f, 0.0f};
    // The block holds two stereo frames in 16 bytes. The cast is needed because the block takes a
    // non-const pointer.
    CAudioData floatBlock(const_cast<Float32*>(floats), sizeof(floats), sizeof(floats), 2, 2);
    CAudioTrackMediaInfo floatTrack(nullptr);
    floatTrack.updateWaveformOverview(floatBlock);
    // Two frames do not fill an overview block, so it is closed by hand to make its minimum and
    // maximum appear in the data.
    floatTrack.getWaveformOverview()->closeBlock();
    EXPECT_EQ(sOverviewBytes(floatTrack), std::vector<UInt8>({(UInt8) -63, 63}));

    // As big-endian 16-bit samples these are 0x4000 = 16384 and 0xC000 = -16384, whose high bytes
    // are the expected 64 and -64. Read in the wrong byte order they would come out close to zero.
    UInt8 integers[] = {0x40, 0x00, 0xC0, 0x00};
    CAudioData integerBlock(integers, 4, 4, 2, 2);
    CAudioTrackMediaInfo integerTrack(nullptr);
    integerTrack.setCodecTypeID('NONE');
    integerTrack.setBitDepth(16);
    integerTrack.setChannels(1);
    integerTrack.setBigEndian(true);
    integerTrack.updateWaveformOverview(integerBlock);
    integerTrack.getWaveformOverview()->closeBlock();
    EXPECT_EQ(sOverviewBytes(integerTrack), std::vector<UInt8>({(UInt8) -64, 64}));

    CAudioTrackMediaInfo encoded(nullptr);
    encoded.setCodecTypeID('aac ');
    encoded.updateWaveformOverview(integerBlock);
    encoded.getWaveformOverview()->closeBlock();
    // Encoded bytes are not samples, so the update ignores them, and closing an overview that
    // received nothing adds no block.
    EXPECT_EQ(encoded.getWaveformOverview()->getBlockCount(), 0u);

    CAudioTrackMediaInfo anyLayout(nullptr);
    anyLayout.setChannels(0xFFFF);
    // A count of "any" cannot divide a block into frames, so the update ends in the fatal check
    // and does not guess.
    EXPECT_FATAL_IN(anyLayout.updateWaveformOverview(floatBlock), "sCheckBlock");
    CAudioTrackMediaInfo tooFewSamples(nullptr);
    tooFewSamples.setChannels(0x0106);
    // Two frames of six 32-bit samples need 48 bytes, but the block has 16. The check has to stop
    // this before the overview reads past the end.
    EXPECT_FATAL_IN(tooFewSamples.updateWaveformOverview(floatBlock), "sCheckBlock");
}
