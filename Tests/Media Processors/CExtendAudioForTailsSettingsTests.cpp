/*
 * Checks the defaults of CExtendAudioForTailsSettings, its trip through a dictionary and back, and
 * its comparison.
 */
#include "CExtendAudioForTailsSettings.h"

#include "CDictionaryX.h"

#include <gtest/gtest.h>

TEST(CExtendAudioForTailsSettingsTests, DefaultsAndAnEmptyDictionaryAgree)
{
    CExtendAudioForTailsSettings defaults;
    EXPECT_EQ(defaults.mMode, 0);
    EXPECT_EQ(defaults.mMinSilenceDur.getSecondCount(), 3.0f);
    EXPECT_EQ(defaults.mSilenceThreshold, 0.001f);
    EXPECT_TRUE(CExtendAudioForTailsSettings(CDictionaryX()) == defaults);

    // A time without keys takes the default too.
    CDictionaryX dictionary;
    // The key is present here but its value is an empty dictionary, unlike the missing key above.
    dictionary.setDictionary(CString("minSilenceDuration"), CDictionaryX());
    EXPECT_EQ(CExtendAudioForTailsSettings(dictionary).mMinSilenceDur.getSecondCount(), 3.0f);
}

TEST(CExtendAudioForTailsSettingsTests, EveryMemberRoundTripsAndCounts)
{
    CExtendAudioForTailsSettings settings;
    settings.mMode = 1;
    // 88200 samples at 44100 Hz are 2 seconds, which differs from the default of 3.
    settings.mMinSilenceDur = CTimeInfo(0x10, 88200, 44100.0f);
    settings.mSilenceThreshold = 0.25f;
    CDictionaryX dictionary = settings.getAsDictionary();
    // The fallback of 9 is neither the value set nor the default mode, so a missing key cannot
    // pass unnoticed.
    EXPECT_EQ(dictionary.getUInt8(CString("mode"), 9), 1);
    CExtendAudioForTailsSettings back(dictionary);
    EXPECT_TRUE(back == settings);
    EXPECT_EQ(back.mMinSilenceDur.getSecondCount(), 2.0f);

    CExtendAudioForTailsSettings copy = settings;
    EXPECT_TRUE(copy == settings);
    // The same length in another unit is equal.
    copy.mMinSilenceDur = CTimeInfo(2.0f);
    EXPECT_TRUE(copy == settings);
    // One member is changed at a time, so each comparison depends on that member alone.
    copy.mSilenceThreshold = 0.5f;
    EXPECT_FALSE(copy == settings);
    copy = settings;
    copy.mMode = 0;
    EXPECT_TRUE(copy != settings);
}
