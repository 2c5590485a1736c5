/*
 * Checks how colours are kept under a pair of group ID and colour ID, and how a colour group lists
 * its colour IDs. Sets are filled with setColor or setColors, read with getColor, and turned into
 * a dictionary and back. Copy construction shares the contents, so some tests change one object
 * and then look at another. A lookup that misses hands back the caller's own fallback, which the
 * tests recognise by its address.
 */
#include "CColorSet.h"

#include "CArray.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CDictionary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const CColor kRed(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f);
const CColor kBlue(CColor::kKindRGB, 0.0f, 0.0f, 1.0f, 0.5f);
// Multi-character literals have type int, so the constants are typed UInt32 to match the IDs they
// are compared with.
constexpr UInt32 kWaveGroup = 'WAVE', kWindowGroup = 'WIND', kBackground = 'BGCo', kForeground = 'FGCo';

} // namespace

TEST(CColorGroupTests, ListsItsColourIDsInTheOrderAdded)
{
    CColorGroup group(kWindowGroup, 3);
    // The copy is taken while the list is still empty, yet it must later show all three IDs,
    // because both objects add to one list. The repeated background ID stays: duplicates are not
    // removed.
    CColorGroup copy(group);
    group.addColorID(kBackground);
    copy.addColorID(kForeground);
    group.addColorID(kBackground);

    EXPECT_EQ(copy.getGroupID(), kWindowGroup);
    EXPECT_EQ(copy.getSortOrder(), 3U);
    std::vector<UInt32> colorIDs;
    for (UInt32 colorID : copy.getColorIDs())
        colorIDs.push_back(colorID);
    EXPECT_EQ(colorIDs, (std::vector<UInt32>{kBackground, kForeground, kBackground}));

    CColorGroup other(kWaveGroup, 1);
    other = group;
    EXPECT_EQ(other.getGroupID(), kWindowGroup);
    EXPECT_EQ(other.getColorIDs().getCount(), 3U);
}

TEST(CColorSetTests, KeepsAColourPerPair)
{
    CColorSet colorSet(CString("Night"));
    // Comparing addresses proves that the fallback itself is returned, not an equal colour. The
    // reference therefore lives only as long as the fallback does.
    EXPECT_EQ(&colorSet.getColor(kWindowGroup, kBackground, CColor::mClear), &CColor::mClear);
    colorSet.setColor(kWindowGroup, kBackground, kRed);
    colorSet.setColor(kWaveGroup, kBackground, kBlue);
    // The second colour for the same pair replaces kRed, while the same colour ID in the other
    // group is a separate entry.
    colorSet.setColor(kWindowGroup, kBackground, kBlue);
    EXPECT_TRUE(colorSet.getColor(kWindowGroup, kBackground, CColor::mClear) == kBlue);
    EXPECT_TRUE(colorSet.getColor(kWaveGroup, kBackground, CColor::mClear) == kBlue);
    EXPECT_EQ(&colorSet.getColor(kWaveGroup, kForeground, kRed), &kRed);

    // Copies share the set; colours taken over from another set stay apart from it.
    CColorSet copy(colorSet);
    copy.setColor(kWaveGroup, kForeground, kRed);
    EXPECT_TRUE(colorSet.getColor(kWaveGroup, kForeground, CColor::mClear) == kRed);
    CColorSet other(CString("Day"));
    other.setColors(colorSet);
    EXPECT_TRUE(other.hasSameColors(colorSet));
    other.setColor(kWaveGroup, kForeground, kBlue);
    EXPECT_FALSE(other.hasSameColors(colorSet));
    EXPECT_TRUE(colorSet.getColor(kWaveGroup, kForeground, CColor::mClear) == kRed);
}

TEST(CColorSetTests, SavesItselfAsADictionary)
{
    CColorSet colorSet(CString("Night"));
    colorSet.setColor(kWindowGroup, kBackground, kRed);
    // The largest IDs show that the full unsigned range survives the dictionary, which the kUInt32
    // type checks below back up.
    colorSet.setColor(0xFFFFFFFF, 0xFFFFFFFF, kBlue);

    CDictionary dictionary = colorSet.getDictionary();
    EXPECT_EQ(dictionary.getKeyCount(), 2U);
    EXPECT_EQ(dictionary.getString(CString("name"), CString::mEmpty), CString("Night"));
    const TArray<CDictionary>& colors = dictionary.getArrayOfDictionaries(CString("colors"), TArray<CDictionary>());
    ASSERT_EQ(colors.getCount(), 2U);
    // The order of the entries is not assumed. Without this flag the checks inside the if would
    // pass unnoticed when no entry matched.
    bool foundRed = false;
    for (const CDictionary& entry : colors) {
        EXPECT_EQ(entry.getValue(CString("groupID")).mType, SDictionaryValue::kUInt32);
        EXPECT_EQ(entry.getValue(CString("colorID")).mType, SDictionaryValue::kUInt32);
        if (entry.getUInt32(CString("groupID"), 0) == kWindowGroup) {
            EXPECT_EQ(entry.getUInt32(CString("colorID"), 0), kBackground);
            EXPECT_TRUE(entry.getDictionary(CString("color")) == kRed.getDictionary());
            foundRed = true;
        }
    }
    EXPECT_TRUE(foundRed);

    // Read back, it is a user set with the same name and colours.
    CColorSet readBack(dictionary);
    EXPECT_TRUE(readBack == colorSet);
    EXPECT_TRUE(readBack.getColor(0xFFFFFFFF, 0xFFFFFFFF, CColor::mClear) == kBlue);
    EXPECT_FALSE(readBack.getInfo().mIsFactoryPreset);

    // The dictionary form does not carry the preset identity: a factory set comes back as a user
    // set with an empty name, and just its colours match.
    CColorSet factory('Pre1');
    factory.setColors(colorSet);
    CColorSet factoryReadBack(factory.getDictionary());
    EXPECT_TRUE(factoryReadBack.getName().isEmpty());
    EXPECT_FALSE(factoryReadBack.getInfo().mIsFactoryPreset);
    EXPECT_TRUE(factoryReadBack.hasSameColors(factory));
}

TEST(CColorSetTests, ReadsMissingValuesAsEmptyAndZero)
{
    CDictionary color;
    color.set(CString("r"), 1.0f);
    CDictionary entry;
    entry.set(CString("color"), color);
    CDictionary dictionary;
    dictionary.set(CString("colors"), TArray<CDictionary>(TNArray<CDictionary>(entry)));

    CColorSet colorSet(dictionary);
    EXPECT_TRUE(colorSet.getName().isEmpty());
    // The entry has no IDs, so it is filed under the pair 0, 0. The fallback kBlue has red 0, so
    // reading red 1 proves that the entry was found.
    const CColor& read = colorSet.getColor(0, 0, kBlue);
    EXPECT_EQ(read.getRed(), 1.0f);
    EXPECT_EQ(read.getSaturation(), 0.0f);          // stored components only, nothing recomputed
    EXPECT_EQ(read.getAlpha(), 0.0f);
    EXPECT_TRUE(CColorSet(CDictionary()).hasSameColors(CColorSet(CString("x"))));
}

TEST(CColorSetTests, ComparesNamesKindsAndColours)
{
    CColorSet first(CString("Caf\xC3\xA9")), second(CString("Cafe\xCC\x81"));
    first.setColor(kWindowGroup, kBackground, kRed);
    second.setColor(kWindowGroup, kBackground, kRed);
    EXPECT_TRUE(first == second);           // the same name, composed and decomposed

    // The colours are taken from the first set, so the case of one letter is all that makes the
    // two unequal.
    CColorSet otherCase(CString("caf\xC3\xA9"));
    otherCase.setColors(first);
    EXPECT_FALSE(otherCase == first);

    // A factory preset never equals a user set, and factory presets differ by preset ID.
    CColorSet factory1('Pre1'), alsoFactory1('Pre1'), factory2('Pre2'), user(CString::mEmpty);
    EXPECT_TRUE(factory1 == alsoFactory1);
    EXPECT_FALSE(factory1 == factory2);
    // Neither set holds colours here, so the difference comes from the kind of set, which
    // hasSameColors ignores.
    EXPECT_FALSE(factory1 == user);
    EXPECT_TRUE(factory1.hasSameColors(user));
    EXPECT_EQ(factory2.getInfo().mPresetID, (UInt32) 'Pre2');
    EXPECT_TRUE(factory2.getInfo().mIsFactoryPreset);
}
