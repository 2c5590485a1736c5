// Stored property lists read as other writers leave them: flags as numbers or texts, arrays of the wrong items.

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CStoredValues.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One stored value with the result expected under each default. Equal results mean that the value
// itself was read; false and true side by side mean that the default came through.
struct SBoolCase {
    const char* mName;
    std::function<void(CDictionaryX&)> mStore;
    bool mWithFalseDefault;
    bool mWithTrueDefault;
};

const CString kKey("flag");

} // namespace

// Asking with both defaults is what tells a flag read as false from one that was not understood.
// For "0" both answers are false, while "maybe" gives back whichever default was passed.
TEST(CStoredValuesTests, FlagsReadFromBooleansNumbersAndTextsAndOtherKindsGiveTheDefault)
{
    // Nonzero numbers count as true, negative ones included, as -2 shows. The texts mix upper and
    // lower case on purpose, and the data and array rows hold kinds that have no reading as a
    // flag.
    const SBoolCase cases[] = {
            {"absent", [](CDictionaryX&) {}, false, true},
            {"true", [](CDictionaryX& d) { d.setBool(kKey, true); }, true, true},
            {"false", [](CDictionaryX& d) { d.setBool(kKey, false); }, false, false},
            {"1", [](CDictionaryX& d) { d.setSInt32(kKey, 1); }, true, true},
            {"0", [](CDictionaryX& d) { d.setUInt8(kKey, 0); }, false, false},
            {"-2", [](CDictionaryX& d) { d.setSInt64(kKey, -2); }, true, true},
            {"0.0", [](CDictionaryX& d) { d.setFloat64(kKey, 0.0); }, false, false},
            {"YES", [](CDictionaryX& d) { d.setString(kKey, CString("YES")); }, true, true},
            {"no", [](CDictionaryX& d) { d.setString(kKey, CString("no")); }, false, false},
            {"True", [](CDictionaryX& d) { d.setString(kKey, CString("True")); }, true, true},
            {"\"0\"", [](CDictionaryX& d) { d.setString(kKey, CString("0")); }, false, false},
            {"other text", [](CDictionaryX& d) { d.setString(kKey, CString("maybe")); }, false, true},
            {"data", [](CDictionaryX& d) { d.setData(kKey, CData("\x01", 1)); }, false, true},
            {"array", [](CDictionaryX& d) { d.setArray(kKey, CArrayX()); }, false, true},
    };
    for (const SBoolCase& testCase : cases) {
        // A fresh dictionary for each case keeps the absent row empty and stops one value from
        // hiding behind another.
        CDictionaryX dictionary;
        testCase.mStore(dictionary);
        // Through property-list bytes too, as a stored dictionary comes.
        for (const CDictionaryX& stored : {dictionary, CDictionaryX(dictionary.getBinaryPropertyListData())}) {
            EXPECT_EQ(CStoredValues::getBool(stored, kKey, false), testCase.mWithFalseDefault) << testCase.mName;
            EXPECT_EQ(CStoredValues::getBool(stored, kKey, true), testCase.mWithTrueDefault) << testCase.mName;
        }
    }
}

TEST(CStoredValuesTests, ArraysOfOtherItemsOrValuesOfOtherKindsReadAsEmptyArrays)
{
    CArrayX texts;
    texts += CString("a");
    texts += CString("b");
    CDictionaryX dictionary;
    dictionary.setArray(CString("texts"), texts);
    dictionary.setArray(CString("empty"), CArrayX());
    dictionary.setString(CString("text"), CString("a"));
    // Runs the same checks on the dictionary as built and on one read back from its binary form,
    // where the item types have to be recognised from the stored data.
    for (const CDictionaryX& stored : {dictionary, CDictionaryX(dictionary.getBinaryPropertyListData())}) {
        EXPECT_TRUE(CStoredValues::holdsArrayOf(stored, CString("texts"), CArrayX::kItemTypeString));
        EXPECT_EQ(CStoredValues::getArrayOf(stored, CString("texts"), CArrayX::kItemTypeString).getCount(), 2u);
        EXPECT_FALSE(CStoredValues::holdsArrayOf(stored, CString("texts"), CArrayX::kItemTypeDictionary));
        EXPECT_EQ(CStoredValues::getArrayOf(stored, CString("texts"), CArrayX::kItemTypeDictionary).getCount(), 0u);
        // An empty array has no item of a wrong type, so it fits whichever type is asked for. An
        // absent key passes too, whereas a value that is not an array, like the text below, does
        // not.
        EXPECT_TRUE(CStoredValues::holdsArrayOf(stored, CString("empty"), CArrayX::kItemTypeDictionary));
        EXPECT_TRUE(CStoredValues::holdsArrayOf(stored, CString("absent"), CArrayX::kItemTypeDictionary));
        EXPECT_FALSE(CStoredValues::holdsArrayOf(stored, CString("text"), CArrayX::kItemTypeString));
        EXPECT_EQ(CStoredValues::getArrayOf(stored, CString("text"), CArrayX::kItemTypeString).getCount(), 0u);
    }
    // This overload takes the array itself instead of a dictionary and a key. A mismatch yields an
    // empty array, not the two items in some converted form.
    EXPECT_EQ(CStoredValues::getArrayOf(texts, CArrayX::kItemTypeNumber).getCount(), 0u);
    EXPECT_EQ(CStoredValues::getArrayOf(texts, CArrayX::kItemTypeString).getCount(), 2u);
}
