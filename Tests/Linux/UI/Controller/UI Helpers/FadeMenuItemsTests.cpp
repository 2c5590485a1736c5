/*
 * Checks the mapping between fade types and menu items in both directions against one table, then
 * checks that unknown input is refused. A type leads to a tag, key and modifiers, and the tag has
 * to lead back to the same type.
 */
#include "CString.h"
#include "FadeMenuItems.h"
#include "KeyMap.h"

#include <gtest/gtest.h>

namespace {

struct SCase {
    UInt32 mType;
    UInt32 mTag;
    const char* mKey;
    UInt32 mModifiers;
};

constexpr UInt32 kCommand = KeyMap::kCommandKeyMask;
constexpr UInt32 kShift = KeyMap::kShiftKeyMask;
constexpr UInt32 kOption = KeyMap::kOptionKeyMask;

// The shape is in the low part of the type, and 0x10000 marks a fade-out: 0x10002 is 'FaO2', on
// the same modifiers as 'FaI2' but with the other bracket.
const SCase kCases[] = {
        {0x00000, 'FaI0', "[", kCommand | kShift},  {0x00001, 'FaI1', "[", kCommand},
        {0x00002, 'FaI2', "[", kCommand | kOption | kShift}, {0x10000, 'FaO0', "]", kCommand | kShift},
        {0x10001, 'FaO1', "]", kCommand},           {0x10002, 'FaO2', "]", kCommand | kOption | kShift},
};

} // namespace

TEST(FadeMenuItemsTests, EveryTypeHasItsItemAndBack)
{
    EXPECT_EQ(kCommand | kShift, 0x120000U);
    EXPECT_EQ(kCommand | kOption | kShift, 0x1a0000U);
    for (const SCase& entry : kCases) {
        UInt32 tag = 0;
        CString key;
        UInt32 modifiers = 0;
        ASSERT_EQ(sGetFadeMenuItemInfo(entry.mType, &tag, &key, &modifiers), kNoError) << entry.mType;
        EXPECT_EQ(tag, entry.mTag);
        EXPECT_EQ(key, CString(entry.mKey));
        EXPECT_EQ(modifiers, entry.mModifiers);
        // The key and modifiers may be left out by passing null.
        EXPECT_EQ(sGetFadeMenuItemInfo(entry.mType, &tag, nullptr, nullptr), kNoError);

        bool isFadeIn = false;
        // 99 is no fade type, so a call that succeeds without writing is noticed.
        UInt32 type = 99;
        ASSERT_EQ(sGetFadeTypeForMenuItemTag(entry.mTag, &isFadeIn, &type), kNoError);
        EXPECT_EQ(type, entry.mType);
        EXPECT_EQ(isFadeIn, entry.mType < 0x10000);
        type = 99;
        EXPECT_EQ(sGetFadeTypeForMenuItemTag(entry.mTag, nullptr, &type), kNoError);
        EXPECT_EQ(type, entry.mType);
    }
}

TEST(FadeMenuItemsTests, UnknownTypesAndTagsAreParameterErrorsThatWriteNothing)
{
    // 3 and 0x10003 lie one past the last shape of either group. The outputs start with marker
    // values that must survive the error.
    for (UInt32 type : {3U, 0x10003U, 0x20000U, 0xFFFFFFFFU}) {
        UInt32 tag = 7;
        CString key("unchanged");
        UInt32 modifiers = 9;
        EXPECT_EQ(sGetFadeMenuItemInfo(type, &tag, &key, &modifiers), kParameterError) << type;
        EXPECT_EQ(tag, 7U);
        EXPECT_EQ(key, CString("unchanged"));
        EXPECT_EQ(modifiers, 9U);
    }
    for (UInt32 tag : {UInt32('FaI3'), UInt32('FaO3'), UInt32('Core'), 0U}) {
        bool isFadeIn = true;
        UInt32 type = 42;
        EXPECT_EQ(sGetFadeTypeForMenuItemTag(tag, &isFadeIn, &type), kParameterError) << tag;
        EXPECT_TRUE(isFadeIn);
        EXPECT_EQ(type, 42U);
    }
}
