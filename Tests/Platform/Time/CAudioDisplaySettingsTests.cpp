#include "CAudioDisplaySettings.h"
#include "CPreferences.h"

#include <gtest/gtest.h>

TEST(CAudioDisplaySettingsTests, MapsHorizontalUnitsToTimeFormats)
{
    struct SCase {
        UInt32 mUnits;
        UInt8 mShowUnits;
        UInt32 mFormat;
    };
    const SCase cases[] = {
            {0, 0, 0x106}, {0, 1, 0x1106}, {1, 0, 0x10A}, {1, 1, 0x10A}, {2, 0, 0x006}, {2, 1, 0x1006},
            {3, 1, 0x00A}, {4, 1, 0x010}, {5, 0, 0x030}, {6, 0, 0x031}, {7, 0, 0x032}, {8, 1, 0x033},
            {9, 1, 0x006}, {1000, 0, 0x006},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CAudioDisplaySettings::getTimeInfoFlagsForHUnits(testCase.mUnits, testCase.mShowUnits),
                testCase.mFormat) << testCase.mUnits << " " << (int) testCase.mShowUnits;
}

// In a child process of its own, so that the units are first read here.
TEST(CAudioDisplaySettingsTests, ReadsTheUnitsOnceAndStoresChanges)
{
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
