/*
 * Tests CAudioDisplaySettings: the time format chosen for a unit, the default units shared by the
 * process and kept in CPreferences, and the dictionary form of a settings object.
 * sChangedSettings() makes an object with its members away from their defaults, and
 * sExpectChanged() checks what is left of it after a copy or a trip through a dictionary.
 * sExpectDefaults() does the same for fresh objects. Tests that store preferences do so in a child
 * process, so the units cached in this one stay as they were.
 */
#include "CAudioDisplaySettings.h"
#include "CArray.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CPreferences.h"

#include <gtest/gtest.h>

TEST(CAudioDisplaySettingsTests, MapsHorizontalUnitsToTimeFormats)
{
    struct SCase {
        UInt32 mUnits;
        UInt8 mShowUnits;
        UInt32 mFormat;
    };
    // Showing units adds 0x1000 for units 0 and 2 only: unit 0 goes from 0x106 to 0x1106, while
    // unit 1 gives 0x10A either way. Numbers past the known units, 9 and 1000 here, fall back to
    // 0x006, and 9 gets no 0x1000 even when units are asked for.
    const SCase cases[] = {
            {0, 0, 0x106}, {0, 1, 0x1106}, {1, 0, 0x10A}, {1, 1, 0x10A}, {2, 0, 0x006}, {2, 1, 0x1006},
            {3, 1, 0x00A}, {4, 1, 0x010}, {5, 0, 0x030}, {6, 0, 0x031}, {7, 0, 0x032}, {8, 1, 0x033},
            {9, 1, 0x006}, {1000, 0, 0x006},
    };
    // The cast in the message prints the flag as a number; a UInt8 would come out as a character.
    for (const SCase& testCase : cases)
        EXPECT_EQ(CAudioDisplaySettings::getTimeInfoFlagsForHUnits(testCase.mUnits, testCase.mShowUnits),
                testCase.mFormat) << testCase.mUnits << " " << (int) testCase.mShowUnits;
}

// In a child process of its own, so that the units are first read here.
TEST(CAudioDisplaySettingsTests, ReadsTheUnitsOnceAndStoresChanges)
{
    // The preferences are set to 4 and 2 before the first read, which must find them. Writing 7
    // past the class must not show, as the 4 is cached by then. The setters change both the cache
    // and the preference. The last reads use 9 as the fallback, so a key that was not stored
    // cannot pass for 3 or 1. The exit code has a bit for each failed step: 2, for example, means
    // that only the caching failed.
    EXPECT_EXIT({
        CPreferences::set(SUInt32Pref("timeReferenceUnits", 0), 4u);
        CPreferences::set(SUInt32Pref("audioVerticalUnits", 0), 2u);
        bool firstRead = (CAudioDisplaySettings::getDefaultHUnits() == 4) &&
                (CAudioDisplaySettings::getDefaultVUnits() == 2);
        CPreferences::set(SUInt32Pref("timeReferenceUnits", 0), 7u);
        bool cached = CAudioDisplaySettings::getDefaultHUnits() == 4;
        CAudioDisplaySettings::setDefaultHUnits(3);
        CAudioDisplaySettings::setDefaultVUnits(1);
        bool stored = (CAudioDisplaySettings::getDefaultHUnits() == 3) &&
                (CPreferences::getUInt32(SUInt32Pref("timeReferenceUnits", 9), CString::mEmpty) == 3) &&
                (CPreferences::getUInt32(SUInt32Pref("audioVerticalUnits", 9), CString::mEmpty) == 1);
        _exit((firstRead ? 0 : 1) | (cached ? 0 : 2) | (stored ? 0 : 4));
    }, testing::ExitedWithCode(0), "");
}

namespace {

void sExpectDefaults(const CAudioDisplaySettings& settings)
{
    EXPECT_TRUE(settings.mDisplayFades);
    EXPECT_TRUE(settings.mDisplayLoops);
    EXPECT_TRUE(settings.mDisplayMarkers);
    EXPECT_TRUE(settings.mDisplayRegions);
    // All five times start as zero seconds, not as a count of samples, since no sample rate is
    // known yet.
    for (const CTimeInfo* time : {&settings.mSelectionStartTime, &settings.mSelectionDuration,
                                  &settings.mViewWindowStartTime, &settings.mViewWindowDuration,
                                  &settings.mPlayHeadCurrentTime}) {
        EXPECT_EQ(time->getType(), CTimeInfo::kTypeSeconds);
        EXPECT_EQ(time->getSecondCount(), 0.0f);
    }
    EXPECT_EQ(settings.mSelectionChannelCount, 0);
    EXPECT_EQ(settings.mSelectionChannelBitmap, 0u);
    EXPECT_EQ(settings.mMuteChannelBitmap, 0u);
    EXPECT_EQ(settings.mSoloChannelBitmap, 0u);
    // Compared with the current process-wide defaults rather than with constants, as these depend
    // on the stored preferences.
    EXPECT_EQ(settings.mHUnits, (SInt32) CAudioDisplaySettings::getDefaultHUnits());
    EXPECT_EQ(settings.mVUnits, (SInt32) CAudioDisplaySettings::getDefaultVUnits());
    EXPECT_TRUE(settings.mSnapToGridEnabled);
    EXPECT_TRUE(settings.mSnapToZeroCrossingEnabled);
}

void sExpectTime(const CTimeInfo& time, const CTimeInfo& expected)
{
    // A failed ASSERT leaves only this helper, so the comparisons below run just for equal types
    // and the caller goes on with its other members.
    ASSERT_EQ(time.getType(), expected.getType());
    EXPECT_EQ(time.getSampleRate(), expected.getSampleRate());
    // Sample counts are compared as integers; going through Float32 seconds would hide small
    // differences in large counts.
    if (time.getType() == CTimeInfo::kTypeSamples)
        EXPECT_EQ(time.getSampleCount(), expected.getSampleCount());
    else
        EXPECT_EQ(time.getSecondCount(), expected.getSecondCount());
}

// Every member set away from its default.
CAudioDisplaySettings sChangedSettings()
{
    CAudioDisplaySettings settings;
    settings.mDisplayFades = false;
    settings.mDisplayLoops = false;
    settings.mDisplayMarkers = false;
    settings.mDisplayRegions = false;
    // Four of the times are sample counts, at two different rates, and one is in seconds, so both
    // forms and their rates have to survive.
    settings.mSelectionStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 44100, 44100.0f);
    settings.mSelectionDuration = CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f);
    settings.mSelectionChannelCount = 3;
    // Bits 0, 2 and 63 are set, three channels as in the count above. The top bit is lost if the
    // map passes through fewer than 64 bits, and makes the value negative where it is stored as
    // signed.
    settings.mSelectionChannelBitmap = 0x8000000000000005ULL;
    settings.mViewWindowStartTime = CTimeInfo(2.5f);
    settings.mViewWindowDuration = CTimeInfo(CTimeInfo::kFormatSamples, 96000, 48000.0f);
    settings.mPlayHeadCurrentTime = CTimeInfo(CTimeInfo::kFormatSamples, 7, 44100.0f);
    settings.mMuteChannelBitmap = 0x6;
    settings.mSoloChannelBitmap = 0x1ULL << 63;
    // Wider than 16 bits on purpose: a copy keeps it whole, the dictionary only its low part.
    settings.mHUnits = 0x12345;
    settings.mVUnits = 5;
    settings.mSnapToGridEnabled = false;
    settings.mSnapToZeroCrossingEnabled = false;
    return settings;
}

// Compared one member after another: the class has no comparison.
void sExpectChanged(const CAudioDisplaySettings& settings, SInt32 hUnits)
{
    // Built again so that the times have something to be compared with. The horizontal units come
    // as a parameter because the expected value depends on the way the settings took.
    CAudioDisplaySettings expected = sChangedSettings();
    EXPECT_FALSE(settings.mDisplayFades);
    EXPECT_FALSE(settings.mDisplayLoops);
    EXPECT_FALSE(settings.mDisplayMarkers);
    EXPECT_FALSE(settings.mDisplayRegions);
    sExpectTime(settings.mSelectionStartTime, expected.mSelectionStartTime);
    sExpectTime(settings.mSelectionDuration, expected.mSelectionDuration);
    EXPECT_EQ(settings.mSelectionChannelCount, 3);
    EXPECT_EQ(settings.mSelectionChannelBitmap, 0x8000000000000005ULL);
    sExpectTime(settings.mViewWindowStartTime, expected.mViewWindowStartTime);
    sExpectTime(settings.mViewWindowDuration, expected.mViewWindowDuration);
    sExpectTime(settings.mPlayHeadCurrentTime, expected.mPlayHeadCurrentTime);
    EXPECT_EQ(settings.mMuteChannelBitmap, 0x6u);
    EXPECT_EQ(settings.mSoloChannelBitmap, 0x1ULL << 63);
    EXPECT_EQ(settings.mHUnits, hUnits);
    EXPECT_EQ(settings.mVUnits, 5);
    EXPECT_FALSE(settings.mSnapToGridEnabled);
    EXPECT_FALSE(settings.mSnapToZeroCrossingEnabled);
}

} // namespace

TEST(CAudioDisplaySettingsTests, DefaultsShowEverythingAndSelectNothing)
{
    sExpectDefaults(CAudioDisplaySettings());
    // An empty dictionary has none of the keys, so each member has to fall back to its default by
    // itself.
    sExpectDefaults(CAudioDisplaySettings(CDictionaryX()));
}

TEST(CAudioDisplaySettingsTests, DictionaryRoundTripsEveryMemberUpToTheLowUnitBits)
{
    CDictionaryX dictionary = sChangedSettings().getDictionary();
    // One key for each member that the helpers above check: four display switches, five times,
    // four channel values, two units and two snap switches.
    EXPECT_EQ(dictionary.getCount(), 17u);
    // Only the low 16 bits of the horizontal units are written: 0x12345 & 0xFFFF is 0x2345.
    EXPECT_EQ(dictionary.getUInt32(CString("hUnits"), 0), 0x2345u);
    sExpectChanged(CAudioDisplaySettings(dictionary), 0x2345);
    // Through the stored bytes as well.
    sExpectChanged(CAudioDisplaySettings(CDictionaryX(dictionary.getBinaryPropertyListData())), 0x2345);
}

TEST(CAudioDisplaySettingsTests, WritesTheKeysInTheirOrder)
{
    // The list fixes both names and order. A renamed key would leave stored settings unread, as
    // missing keys silently give defaults.
    const char* expected[] = {"displayFades", "displayLoops", "displayMarkers", "displayRegions",
            "selectionStartTime", "selectionDuration", "selectionChannelCount", "selectionChannelBitmap",
            "viewWindowStartTime", "viewWindowDuration", "playHeadCurrentTime", "muteChannelBitmap",
            "soloChannelBitmap", "hUnits", "vUnits", "snapToGrid", "snapToZeroCrossing"};
    TArray<CString> keys = CAudioDisplaySettings().getDictionary().getKeys();
    // Must stop the test on a mismatch, because the loop below indexes 17 keys.
    ASSERT_EQ(keys.getCount(), 17u);
    for (UInt32 index = 0; index < 17; index++)
        EXPECT_EQ(std::string(keys[index].getCString().getBytes()), expected[index]) << index;
}

TEST(CAudioDisplaySettingsTests, AssignmentCopiesEveryMember)
{
    CAudioDisplaySettings settings;
    // The right side is a temporary that is gone before the check, so the copy has to own its
    // times. All bits of 0x12345 remain, unlike in the dictionary.
    settings = sChangedSettings();
    sExpectChanged(settings, 0x12345);
}

// In a child process of its own: it stores the preference.
TEST(CAudioDisplaySettingsTests, NewDefaultVerticalUnitsReachLaterSettingsOnly)
{
    // The new default is taken relative to the old one, so the test works with any stored
    // preference: if that is 0, "before" keeps 0 while "after" and the empty dictionary give 3.
    // Both ways of making an object must take the default at the moment of construction.
    EXPECT_EXIT({
        CAudioDisplaySettings before;
        CAudioDisplaySettings::setDefaultVUnits(before.mVUnits + 3);
        CAudioDisplaySettings after;
        bool ok = (after.mVUnits == before.mVUnits + 3) && (before.mVUnits + 3 == (SInt32)
                CAudioDisplaySettings::getDefaultVUnits()) && (CAudioDisplaySettings(CDictionaryX()).mVUnits ==
                after.mVUnits);
        _exit(ok ? 0 : 1);
    }, testing::ExitedWithCode(0), "");
}
