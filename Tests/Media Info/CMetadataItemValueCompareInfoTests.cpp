/*
 * Checks how metadata criteria are built, stored, matched and used for sorting. A criterion starts
 * as a dictionary with an item ID, an operation and a value. The item or a registry turns it into
 * a CMetadataItemValueCompareInfo, and matching applies that to a list of value providers. The
 * tests run from single comparisons through stored dictionaries to matching with several criteria
 * at once, on short and long lists and from several threads. Lists of providers hold plain
 * pointers, so the objects behind them are kept alive separately, and results are checked as
 * positions in the original list.
 */
#include "CMetadataItemValueCompareInfo.h"

#include "CArrayX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "CStringSpecialFormattingMetadataItem.h"
#include "CTimeInfo.h"
#include "CUniversalTimeIntervalMetadataItem.h"
#include "CUniversalTimeMetadataItem.h"
#include "MetadataItemFixtures.h"
#include "TNumericMetadataItem.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using CProviders = TPtrArray<const CMetadataValueProvider*>;

const CString sName("Item");

// The bytes are copied within this one expression, so the result does not depend on how long the
// object from getCString() lives.
std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The item belongs to the shared registry, and the returned reference points into it. The ID must
// be a registered one, because the result of the lookup is dereferenced without a check.
const CMetadataItem& sID3Item(UInt32 itemID)
{
    return *CQFMetadataRegistry::sGetShared()->getItem(itemID);
}

// The providers of the list that pass the criterion, as indexes into the list.
std::vector<UInt32> sIndexesOf(const CProviders& matching, const CProviders& providers)
{
    // Providers are recognised by address and not by their values. The result keeps the order of
    // the matching list, so the tests can check order as well as membership. A provider that is
    // not in the list makes at() throw, which fails the test.
    std::unordered_map<const CMetadataValueProvider*, UInt32> indexOf;
    for (UInt32 i = 0; i < providers.getCount(); i++)
        indexOf[providers[i]] = i;
    std::vector<UInt32> indexes;
    for (const CMetadataValueProvider* provider : matching)
        indexes.push_back(indexOf.at(provider));

    return indexes;
}

bool sMatches(const CMetadataItem& item, const CDictionaryX& dictionary, const CMetadataValueProvider& provider)
{
    // Takes the same path as a real search, with a list of one provider: the dictionary becomes a
    // compare info, and the provider matches if it comes back. The compare info belongs to the
    // caller and is deleted on return.
    std::unique_ptr<CMetadataItemValueCompareInfo> compareInfo(item.newValueCompareInfo(dictionary));
    return item.getMatchingValueProviders(CProviders(&provider), *compareInfo).getCount() == 1;
}

} // namespace

TEST(CMetadataItemValueCompareInfoTests, TextOperationsOnDisplayTexts)
{
    CStringMetadataItem title('TIT2', sName, sName, 6);
    // mItem is a reference, so the items must outlive the table. They are a local declared before
    // it or belong to the shared registry.
    struct SCase {
        const CMetadataItem& mItem;
        UInt32 mOperation;
        const char* mValue;
        // Null: the provider has no value.
        const char* mStored;
        bool mMatches;
    };
    // Operations come in pairs, a test and its opposite: 0 and 1 is, 2 and 3 contains, 4 and 5
    // begins with, 6 and 7 ends with, while 8 matches nothing. The cases show 0 to 3 ignoring case
    // and 4 to 6 respecting it. Equality also folds "ß" to "SS" and treats a letter with a
    // combining accent like the composed one. A missing value equals the empty text, but nothing
    // contains the empty text. The text compared is the displayed one: genre "(17)" matches "rock"
    // and not "(17)".
    const SCase cases[] = {
        {title, 4, "abc", "abcdef", true}, {title, 4, "abc", "ABCDEF", false},
        {title, 2, "abc", "abcdef", true}, {title, 2, "abc", "ABCDEF", true},
        {title, 0, "STRASSE", "Straße", true}, {title, 0, "e\xCC\x81", "\xC3\xA9", true},
        {title, 1, "ABC", "abc", false}, {title, 1, "abd", "abc", true},
        {title, 3, "abc", "xABCx", false}, {title, 3, "zzz", "abc", true},
        {title, 5, "abc", "abcdef", false}, {title, 5, "ABC", "abcdef", true},
        {title, 6, "def", "abcdef", true}, {title, 6, "DEF", "abcdef", false},
        {title, 7, "def", "abcdef", false}, {title, 7, "xyz", "abcdef", true},
        {title, 0, "", nullptr, true}, {title, 0, "", "x", false},
        {title, 2, "", "abc", false}, {title, 2, "", nullptr, false}, {title, 3, "", "abc", true},
        {title, 8, "abc", "abc", false},
        {sID3Item('TCON'), 0, "rock", "(17)", true}, {sID3Item('TCON'), 0, "(17)", "(17)", false},
        {sID3Item('TCOP'), 4, "Copyright (c) ", "2010 Example", true},
        {sID3Item('TMED'), 2, "PAL", "(VID/PAL/VHS)", true},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.mValue) + " " + std::to_string(testCase.mOperation) + " " +
                ((testCase.mStored != nullptr) ? testCase.mStored : "(none)"));
        CMetadataObject provider;
        // A null skips the call, so the provider has no value at all, which is not the same as
        // holding an empty text.
        if (testCase.mStored != nullptr)
            provider.setString(testCase.mItem.getItemID(), CString(testCase.mStored));
        CDictionaryX dictionary =
                testCase.mItem.makeCompareInfoDictionary((UInt8) testCase.mOperation, CString(testCase.mValue));
        EXPECT_EQ(sMatches(testCase.mItem, dictionary, provider), testCase.mMatches);
    }
}

// Each case is tested with operations 0 to 5 (and 6, which matches nothing).
TEST(CMetadataItemValueCompareInfoTests, NumericOperationsPerClass)
{
    TIntegerMetadataItem<UInt8> uInt8('UI08', sName, sName, 6);
    TIntegerMetadataItem<UInt16> uInt16('UI16', sName, sName, 6);
    TIntegerMetadataItem<UInt32> uInt32('UI32', sName, sName, 6);
    TIntegerMetadataItem<UInt64> uInt64('UI64', sName, sName, 6);
    TIntegerMetadataItem<SInt32> sInt32('SI32', sName, sName, 6);
    TFloatMetadataItem<Float32> float32('Fl32', sName, sName, 6, 0, 3);
    CStringSpecialFormattingMetadataItem byteCount('FIda', sName, sName, 3, 96);
    CTestTimeInfoMetadataItem timeInfo('TInf', sName, sName, 3);
    CUniversalTimeMetadataItem date('DATE', sName, sName, 6, 2, 2);
    CUniversalTimeIntervalMetadataItem interval('UnTI', sName, sName, 6, 6);
    CQFUniversalTimeIntervalMetadataItem intervalPair('BETS', 'BETR', sName, sName, 6);
    // 0.1 has no exact binary form, and its Float32 and Float64 values differ. That makes this
    // text a good probe for the precision in which intervals are compared.
    CString tenthText = CTimeInfo(0.1f).getTimeString(6);

    using SStore = std::function<void(CMetadataObject&)>;
    // mStore puts the value into a fresh object, or does nothing to leave it missing. mCriterion
    // is built with operation 0, which the loop below replaces, so one entry serves every
    // operation.
    struct SCase {
        const char* mName;
        const CMetadataItem& mItem;
        SStore mStore;
        CDictionaryX mCriterion;
        // is, is not, is greater than, is at least, is less than, is at most
        std::vector<bool> mMatches;
    };
    // The three outcomes describe the stored value against the criterion. A stored 200 against 200
    // passes is, is at least and is at most, hence true at positions 0, 3 and 5.
    const std::vector<bool> equal{true, false, false, true, false, true};
    const std::vector<bool> greater{false, true, true, true, false, false};
    const std::vector<bool> less{false, true, false, false, true, true};
    // Several values sit where a detour through another type would show. 2^60 + 1 and 2^60 become
    // the same Float64, so UInt64 must be compared as integers. 1.0e8 - 1 and 1.0e8 become the
    // same Float32, so dates need Float64. Intervals go the other way: a stored Float64 of 0.1
    // must equal the Float32 read from the text, which requires comparing in Float32. Missing
    // numbers and intervals count as 0 and therefore come out as less.
    const SCase cases[] = {
        {"UInt8", uInt8, [](CMetadataObject& object) { object.setUInt8('UI08', 200); },
                uInt8.makeCompareInfoDictionaryFromString(0, CString("200")), equal},
        {"UInt16", uInt16, [](CMetadataObject& object) { object.setUInt16('UI16', 65535); },
                uInt16.makeCompareInfoDictionaryFromString(0, CString("65534")), greater},
        {"UInt32 missing reads 0", uInt32, [](CMetadataObject&) {},
                uInt32.makeCompareInfoDictionaryFromString(0, CString("5")), less},
        {"UInt64 above 2^32", uInt64, [](CMetadataObject& object) { object.setUInt64('UI64', (1ULL << 33) + 1); },
                uInt64.makeCompareInfoDictionaryFromString(0, CString("8589934592")), greater},
        {"UInt64 above 2^53", uInt64, [](CMetadataObject& object) { object.setUInt64('UI64', (1ULL << 60) + 1); },
                uInt64.makeCompareInfoDictionaryFromString(0, CString("1152921504606846976")), greater},
        {"SInt32 below 0", sInt32, [](CMetadataObject& object) { object.setSInt32('SI32', -5); },
                sInt32.makeCompareInfoDictionaryFromString(0, CString("-3")), less},
        {"Float32 exact", float32, [](CMetadataObject& object) { object.setFloat32('Fl32', 0.1f); },
                float32.makeCompareInfoDictionaryFromString(0, CString("0.1")), equal},
        {"byte count", byteCount, [](CMetadataObject& object) { object.setUInt64('FIda', 1536); },
                byteCount.makeCompareInfoDictionaryFromString(0, CString("1536")), equal},
        {"time info", timeInfo, [](CMetadataObject& object) { object.setFloat32('DURA', 2.5f); },
                timeInfo.makeCompareInfoDictionaryFromString(0, CTimeInfo(2.0f).getTimeString(6)), greater},
        {"date", date, [](CMetadataObject& object) { object.setFloat64('DATE', 1.0e8); },
                date.makeCompareInfoDictionaryFromFloat64(0, 1.0e8), equal},
        {"date before", date, [](CMetadataObject& object) { object.setFloat64('DATE', 1.0e8 - 1.0); },
                date.makeCompareInfoDictionaryFromFloat64(0, 1.0e8), less},
        {"interval of 0.1 s stored as Float64", interval,
                [](CMetadataObject& object) { object.setFloat64('UnTI', 0.1); },
                interval.makeCompareInfoDictionaryFromString(0, tenthText), equal},
        {"interval parsed", interval,
                [&](CMetadataObject& object) { interval.setValueFromString(tenthText, object); },
                interval.makeCompareInfoDictionaryFromString(0, tenthText), equal},
        {"interval pair", intervalPair, [](CMetadataObject& object) { object.setFloat64('BETS', 0.1); },
                intervalPair.makeCompareInfoDictionaryFromString(0, tenthText), equal},
        {"interval missing is at most", interval, [](CMetadataObject&) {},
                interval.makeCompareInfoDictionaryFromString(0, tenthText), less},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        CMetadataObject provider;
        testCase.mStore(provider);
        for (UInt32 operation = 0; operation <= 6; operation++) {
            SCOPED_TRACE(operation);
            // The criterion is copied because the case is const and its dictionary is needed again
            // for the next operation.
            CDictionaryX criterion = testCase.mCriterion;
            criterion.setUInt8(CMetadataItemValueCompareInfo::getOperationKey(), (UInt8) operation);
            // Operation 6 means "ends with" for texts but nothing for numbers. It is also past the
            // end of the six expected results, so it is tested before the index is used.
            EXPECT_EQ(sMatches(testCase.mItem, criterion, provider),
                    (operation < 6) ? (bool) testCase.mMatches[operation] : false);
        }
    }
    // The interval's value is kept as the Float32 seconds of its text.
    EXPECT_EQ(interval.makeCompareInfoDictionaryFromString(0, tenthText).getFloat32(
            CMetadataItemValueCompareInfo::getValueKey(), 0.0f), 0.1f);
}

namespace {

// Items of every class in one family, as the stored criteria name them.
class CCriteriaTest : public ::testing::Test {
protected:
    CCriteriaTest()
    {
        // The family is registered first, since the items that follow are registered under its ID.
        mRegistry.registerFamily('TEST', CString("Test"), 1);
        mRegistry.registerItem('TEST', CStringMetadataItem('TIT2', CString("Title"), CString("Title"), 6));
        mRegistry.registerItem('TEST', TIntegerMetadataItem<UInt32>('NUMB', CString("Number"), CString("N"), 6));
        mRegistry.registerItem('TEST', CTestDataMetadataItem('APIC', CString("Picture"), CString("Picture"), 8));
        // These three come from the shared registry because their displayed text can differ from
        // the stored one, which plain string items would not show.
        for (UInt32 itemID : {'TCON', 'TCOP', 'TMED'})
            mRegistry.registerItem('TEST', sID3Item(itemID));
        // Provider i holds the number i, so positions in the expected lists can be read as numbers
        // too. The title depends on whether i is even.
        for (UInt32 i = 0; i < 10; i++) {
            auto* provider = new CMetadataObject;
            provider->setUInt32('NUMB', i);
            provider->setString('TIT2', CString((i % 2 == 0) ? "even" : "odd"));
            mObjects.emplace_back(provider);
            mProviders.add(provider);
        }
    }

    // Leaves out the value, which the caller adds when it needs one. The key for the item ID is a
    // parameter because stored criteria may use either "itemID" or "dataTypeID".
    static CDictionaryX sCriterion(const char* idKey, UInt32 itemID, UInt8 operation)
    {
        CDictionaryX dictionary;
        dictionary.setUInt32(CString(idKey), itemID);
        dictionary.setUInt8(CString("operation"), operation);
        return dictionary;
    }

    // Number is at least 5, title is "even".
    CArrayX twoCriteria() const
    {
        // The operation codes depend on the kind of value: 3 is "at least" for a number but "does
        // not contain" for a text. On the fixture's providers the first criterion passes 5 to 9
        // and the second 0, 2, 4, 6 and 8.
        CArrayX dictionaries;
        dictionaries += mRegistry.getItem('NUMB')->makeCompareInfoDictionaryFromString(3, CString("5"));
        dictionaries += mRegistry.getItem('TIT2')->makeCompareInfoDictionary(0, CString("even"));
        return dictionaries;
    }

    CQFMetadataRegistry mRegistry;
    // Owns the providers that mProviders points to. Both are filled together in the constructor,
    // so position i means the same object in each.
    std::vector<std::unique_ptr<CMetadataObject>> mObjects;
    CProviders mProviders;
};

} // namespace

TEST_F(CCriteriaTest, CriteriaFromStoredDictionaries)
{
    CArrayX dictionaries;
    CDictionaryX text = sCriterion("itemID", 'TIT2', 2);
    text.setString(CString("value"), CString("a"));
    dictionaries += text;
    CDictionaryX older = sCriterion("dataTypeID", 'NUMB', 3);
    older.setUInt32(CString("value"), 5);
    dictionaries += older;
    // This and the next two entries must be skipped without an error: an ID that is not
    // registered, an item whose values cannot be compared, and a dictionary without any ID. Five
    // dictionaries therefore give two criteria, in their original order.
    dictionaries += sCriterion("itemID", 'XXXX', 0);
    dictionaries += sCriterion("itemID", 'APIC', 0);
    dictionaries += CDictionaryX();

    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos = mRegistry.createValueCompareInfos(dictionaries);
    ASSERT_EQ(compareInfos.getCount(), 2u);
    EXPECT_EQ(compareInfos[0]->getMetadataItem(), mRegistry.getItem('TIT2'));
    EXPECT_EQ(compareInfos[0]->getValueKind(), CMetadataItemValueCompareInfo::kValueKindText);
    EXPECT_EQ(compareInfos[0]->getOperation(), 2u);
    EXPECT_EQ(sUTF8(compareInfos[0]->getValueString()), "a");
    EXPECT_EQ(compareInfos[1]->getValueKind(), CMetadataItemValueCompareInfo::kValueKindNumber);
    EXPECT_EQ(compareInfos[1]->getOperation(), 3u);
    // The value was stored as a UInt32 and comes back as the text an editor would show.
    EXPECT_EQ(sUTF8(compareInfos[1]->getValueString()), "5");

    CArrayX stored = CMetadataRegistry::getValueCompareInfoDictionaries(compareInfos);
    ASSERT_EQ(stored.getCount(), 2u);
    // Writing the criteria back gives the dictionaries they were read from. The second one keeps
    // its "dataTypeID" key and is not rewritten to the newer form.
    EXPECT_TRUE(stored.getDictionaryAtIndex(0) == text);
    EXPECT_TRUE(stored.getDictionaryAtIndex(1) == older);

    // The copy has to carry the kind and the operation as well as the dictionary, because matching
    // needs these too.
    std::unique_ptr<CMetadataItemValueCompareInfo> copy(compareInfos[1]->copy());
    EXPECT_TRUE(copy->getCompareInfoDictionary() == older);
    EXPECT_EQ(copy->getValueKind(), 1u);
    EXPECT_EQ(copy->getOperation(), 3u);
}

// The comparison value as the editor shows it (slot 10) from each form of entry (slots 12 to 14).
TEST(CMetadataItemValueCompareInfoTests, ValuesAsTextsAndDictionaries)
{
    TIntegerMetadataItem<UInt32> uInt32('UI32', sName, sName, 6);
    TIntegerMetadataItem<SInt32> sInt32('SI32', sName, sName, 6);
    CStringSpecialFormattingMetadataItem byteCount('FIda', sName, sName, 3, 96);
    TFloatMetadataItem<Float32> float32('Fl32', sName, sName, 6, 0, 2);
    CTestTimeInfoMetadataItem timeInfo('TInf', sName, sName, 3);
    CUniversalTimeIntervalMetadataItem interval('UnTI', sName, sName, 6, 6);
    CUniversalTimeMetadataItem date('DATE', sName, sName, 6, 2, 2);
    CStringMetadataItem title('TIT2', sName, sName, 6);
    CTestDataMetadataItem picture('APIC', sName, sName, 8);
    CString twoSeconds = CTimeInfo(2.0f).getTimeString(6);
    // mText is what an editor should show for the criterion. mKind is 0 for values that cannot be
    // compared, 1 for numbers, 2 for dates and 3 for texts.
    struct SCase {
        const CMetadataItem& mItem;
        CDictionaryX mDictionary;
        CString mText;
        UInt32 mKind;
    };
    // The shown text is made from the parsed value and not kept from the entry: "1.5" returns as
    // "1.50" because the float item has two digits. A date gives its seconds as a plain number,
    // and the picture gives an empty text.
    const SCase cases[] = {
        {uInt32, uInt32.makeCompareInfoDictionaryFromString(3, CString("42")), CString("42"), 1},
        {sInt32, sInt32.makeCompareInfoDictionaryFromString(3, CString("-42")), CString("-42"), 1},
        {byteCount, byteCount.makeCompareInfoDictionaryFromString(3, CString("1536")), CString("1536"), 1},
        {float32, float32.makeCompareInfoDictionaryFromString(3, CString("1.5")), CString("1.50"), 1},
        {timeInfo, timeInfo.makeCompareInfoDictionaryFromString(3, twoSeconds), twoSeconds, 1},
        {interval, interval.makeCompareInfoDictionaryFromString(3, twoSeconds), twoSeconds, 1},
        {date, date.makeCompareInfoDictionaryFromFloat64(3, 12345.0), CString("12345"), 2},
        {title, title.makeCompareInfoDictionary(3, CString("Kick")), CString("Kick"), 3},
        {picture, picture.makeCompareInfoDictionary(3, CString("x")), CString::mEmpty, 0},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(sUTF8(testCase.mText));
        const CMetadataItem& item = testCase.mItem;
        EXPECT_EQ(item.getCompareValueString(testCase.mDictionary), testCase.mText);
        // Only a date keeps a Float64. The other kinds return 0.0 here even when they hold a
        // number such as 42.
        EXPECT_EQ(item.getCompareValueFloat64(testCase.mDictionary), (testCase.mKind == 2) ? 12345.0 : 0.0);
        std::unique_ptr<CMetadataItemValueCompareInfo> compareInfo(item.newValueCompareInfo(testCase.mDictionary));
        EXPECT_EQ(compareInfo->getValueKind(), testCase.mKind);
        // Data yields a compare info of kind 0 with an empty dictionary. It has no operation or
        // item ID to check, so the rest of the loop is skipped.
        if (testCase.mKind == 0) {
            EXPECT_EQ(compareInfo->getCompareInfoDictionary().getCount(), 0u);
            continue;
        }
        EXPECT_EQ(compareInfo->getOperation(), 3u);
        EXPECT_EQ(compareInfo->getCompareInfoDictionary().getUInt32(CString("itemID"), 0), item.getItemID());
        // Each class takes one form of entry; the others give an empty dictionary.
        EXPECT_EQ(item.makeCompareInfoDictionaryFromString(0, CString("1")).getCount() > 0, testCase.mKind == 1 ||
                testCase.mKind == 2);
        // Dates accept a Float64 as well as the parsed text checked above. The Float64 form is
        // theirs alone, and the text form below belongs to string items alone.
        EXPECT_EQ(item.makeCompareInfoDictionaryFromFloat64(0, 1.0).getCount() > 0, testCase.mKind == 2);
        EXPECT_EQ(item.makeCompareInfoDictionary(0, CString("1")).getCount() > 0, testCase.mKind == 3);
    }

    // Starting from an empty dictionary, the setters must fill in both the operation and the
    // value. There is one setter for each form of entry, to be chosen by the kind of the item.
    CMetadataItemValueCompareInfo compareInfo(&uInt32, CDictionaryX());
    compareInfo.setOperationAndValueFromString(4, CString("7"));
    EXPECT_EQ(compareInfo.getOperation(), 4u);
    EXPECT_EQ(sUTF8(compareInfo.getValueString()), "7");
    CMetadataItemValueCompareInfo dateInfo(&date, CDictionaryX(), 2, 0);
    dateInfo.setOperationAndValueFromFloat64(5, 99.0);
    EXPECT_EQ(dateInfo.getValueFloat64(), 99.0);
    EXPECT_EQ(dateInfo.getOperation(), 5u);
    CMetadataItemValueCompareInfo textInfo(&title, CDictionaryX(), 0);
    // The kind follows from the string item, before any operation or value has been set.
    EXPECT_EQ(textInfo.getValueKind(), 3u);
    textInfo.setOperationAndValue(2, CString("ick"));
    EXPECT_EQ(sUTF8(textInfo.getValueString()), "ick");
}

TEST_F(CCriteriaTest, MatchModes)
{
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos = mRegistry.createValueCompareInfos(twoCriteria());
    TPtrArray<CMetadataItemValueCompareInfo*> none;
    struct SCase {
        UInt32 mMode;
        const TPtrArray<CMetadataItemValueCompareInfo*>& mCompareInfos;
        std::vector<UInt32> mExpected;
    };
    // Mode 1 asks for every criterion and mode 0 for at least one. The order in mode 0 is by
    // criterion, not by position: first the matches of the number criterion, 5 to 9, then what the
    // title criterion adds, 0, 2 and 4. 6 and 8 pass both but appear once, at their first place.
    // Without criteria, mode 1 returns the whole list and mode 0 an empty one.
    const SCase cases[] = {
        {1, compareInfos, {6, 8}},
        {0, compareInfos, {5, 6, 7, 8, 9, 0, 2, 4}},
        {1, none, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, none, {}},
    };

    CMediaAssetArray assets(true);
    // The assets carry the same values as the fixture's providers, so one set of expected
    // positions serves both functions.
    for (UInt32 i = 0; i < 10; i++) {
        auto* asset = new CMediaAsset(nullptr);
        asset->setUInt32('NUMB', i);
        asset->setString('TIT2', CString((i % 2 == 0) ? "even" : "odd"));
        assets.add(asset);
    }
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mMode);
        CProviders matching = CMetadataRegistry::getMatchingValueProviders(mProviders, testCase.mMode,
                testCase.mCompareInfos);
        EXPECT_EQ(sIndexesOf(matching, mProviders), testCase.mExpected);

        CMediaAssetArray matchingAssets = CQFMetadataRegistry::getMatchingMediaAssets(assets, testCase.mMode,
                testCase.mCompareInfos);
        std::vector<UInt32> indexes;
        // The lookup goes by pointer, so the result must hold the very assets of the input and not
        // copies. An asset that is not found would leave nothing to dereference.
        for (CMediaAsset* asset : matchingAssets)
            indexes.push_back(*assets.getIndexOf(asset));
        EXPECT_EQ(indexes, testCase.mExpected);
    }
}

// A large library is matched in parts: the order must be that of the whole list, in both modes.
TEST_F(CCriteriaTest, MatchModesOverALargeList)
{
    constexpr UInt32 kCount = 1000;
    std::vector<std::unique_ptr<CMetadataObject>> objects;
    CProviders providers;
    for (UInt32 i = 0; i < kCount; i++) {
        objects.emplace_back(new CMetadataObject);
        objects.back()->setUInt32('NUMB', i);
        // "even" is only a label here and marks every third provider. This way the two criteria
        // overlap without one containing the other.
        objects.back()->setString('TIT2', CString((i % 3 == 0) ? "even" : "odd"));
        providers.add(objects.back().get());
    }
    CArrayX dictionaries;
    dictionaries += mRegistry.getItem('NUMB')->makeCompareInfoDictionaryFromString(3, CString("300"));
    dictionaries += mRegistry.getItem('TIT2')->makeCompareInfoDictionary(0, CString("even"));
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos = mRegistry.createValueCompareInfos(dictionaries);

    std::vector<UInt32> all;
    std::vector<UInt32> any;
    // Builds the expected lists by hand in the order the matching promises. From 300 on, every
    // provider passes the number criterion, and the 234 multiples of 3 among them pass both.
    for (UInt32 i = 300; i < kCount; i++) {
        any.push_back(i);
        if (i % 3 == 0)
            all.push_back(i);
    }
    // The 100 multiples of 3 below 300 pass the title criterion alone. They come after the 700
    // matches of the first criterion, although they stand earlier in the list. If parts of the
    // list were joined one after another without regard to the criterion, these would end up in
    // front.
    for (UInt32 i = 0; i < 300; i += 3)
        any.push_back(i);
    EXPECT_EQ(sIndexesOf(CMetadataRegistry::getMatchingValueProviders(providers, 1, compareInfos), providers), all);
    EXPECT_EQ(sIndexesOf(CMetadataRegistry::getMatchingValueProviders(providers, 0, compareInfos), providers), any);
}

namespace {

std::vector<std::string> sTextsOf(const CProviders& providers, UInt32 itemID)
{
    std::vector<std::string> texts;
    for (const CMetadataValueProvider* provider : providers)
        texts.push_back(sUTF8(provider->getString(itemID)));

    return texts;
}

std::vector<UInt32> sNumbersOf(const CProviders& providers)
{
    std::vector<UInt32> numbers;
    for (const CMetadataValueProvider* provider : providers)
        numbers.push_back(provider->getUInt32('NUMB'));

    return numbers;
}

} // namespace

TEST(CMetadataItemValueCompareInfoTests, SortingProviders)
{
    std::vector<std::unique_ptr<CMetadataObject>> objects;
    CProviders providers;
    // The arrays run in parallel: provider i gets entry i of each. Numbers and seconds hold the
    // same values, so sorting by either must give the same sequence of numbers.
    const char* titles[] = {"c", "Track 2", "B", "a", "Track 10"};
    const UInt32 numbers[] = {3, 5, 1, 4, 2};
    const Float32 seconds[] = {3.0f, 5.0f, 1.0f, 4.0f, 2.0f};
    for (UInt32 i = 0; i < 5; i++) {
        objects.emplace_back(new CMetadataObject);
        objects.back()->setString('TIT2', CString(titles[i]));
        objects.back()->setUInt32('NUMB', numbers[i]);
        objects.back()->setFloat32('DURA', seconds[i]);
        providers.add(objects.back().get());
    }

    CStringMetadataItem title('TIT2', sName, sName, 6);
    // Values are sorted without regard to case, which puts "B" between "a" and "c", but character
    // by character, so "Track 10" comes before "Track 2".
    title.sortValueProviders(providers, true);
    EXPECT_EQ(sTextsOf(providers, 'TIT2'), (std::vector<std::string>{"a", "B", "c", "Track 10", "Track 2"}));
    title.sortValueProviders(providers, false);
    EXPECT_EQ(sTextsOf(providers, 'TIT2'), (std::vector<std::string>{"Track 2", "Track 10", "c", "B", "a"}));

    TIntegerMetadataItem<UInt32> number('NUMB', sName, sName, 6);
    CTestTimeInfoMetadataItem timeInfo('TInf', sName, sName, 3);
    // The list is sorted in place, so each sort starts from the result of the one before. The
    // numbers identify the providers whichever item did the sorting.
    for (const CMetadataItem* item : std::initializer_list<const CMetadataItem*>{&number, &timeInfo}) {
        item->sortValueProviders(providers, true);
        EXPECT_EQ(sNumbersOf(providers), (std::vector<UInt32>{1, 2, 3, 4, 5}));
        item->sortValueProviders(providers, false);
        EXPECT_EQ(sNumbersOf(providers), (std::vector<UInt32>{5, 4, 3, 2, 1}));
    }

    CTestDataMetadataItem picture('APIC', sName, sName, 8);
    // Sorting changes the list itself, so the order is copied first to have something to compare
    // with.
    CProviders before = providers;
    picture.sortValueProviders(providers, true);
    EXPECT_EQ(sIndexesOf(providers, before), (std::vector<UInt32>{0, 1, 2, 3, 4}));
    // An item whose values have no order hands out no sort entry, and sorting by it leaves the
    // list as it was.
    EXPECT_EQ(picture.newValueProviderInfo(*providers[0]), nullptr);

    // A NaN equals every number.
    TFloatMetadataItem<Float32> float32('Fl32', sName, sName, 6, 0, 0);
    CMetadataObject nan;
    nan.setFloat32('Fl32', NAN);
    CMetadataObject one;
    one.setFloat32('Fl32', 1.0f);
    // A sort entry holds the provider it was made from, so the provider must outlive it. The entry
    // itself belongs to the caller.
    std::unique_ptr<SMetadataValueProviderInfo> nanInfo(float32.newValueProviderInfo(nan));
    std::unique_ptr<SMetadataValueProviderInfo> oneInfo(float32.newValueProviderInfo(one));
    EXPECT_EQ(nanInfo->mProvider, &nan);
    bool ascending = true;
    // The direction is passed to the procedure through a pointer. Both orders of the arguments are
    // tried, because a plain "less than" on a NaN could give different answers.
    EXPECT_EQ(float32.getValueProviderInfoCompareProc()(nanInfo.get(), oneInfo.get(), &ascending), 0);
    EXPECT_EQ(float32.getValueProviderInfoCompareProc()(oneInfo.get(), nanInfo.get(), &ascending), 0);
}

TEST_F(CCriteriaTest, SortingItems)
{
    TPtrArray<const CMetadataItem*> items;
    // The array to be sorted holds plain pointers, so the items are owned here. Sorting moves the
    // pointers and leaves this vector alone.
    std::vector<std::unique_ptr<CMetadataItem>> owned;
    for (const char* name : {"Track 10", "track 1", "Track 2"}) {
        // Both names get the same text, so getName(0) shows the order whichever of them was used
        // for sorting.
        owned.emplace_back(new CStringMetadataItem('NAME', CString(name), CString(name), 6));
        items.add(owned.back().get());
    }
    auto namesOf = [](const TPtrArray<const CMetadataItem*>& items) {
        std::vector<std::string> names;
        for (const CMetadataItem* item : items)
            names.push_back(sUTF8(item->getName(0)));
        return names;
    };
    CQFMetadataRegistry::sortItemsByName(items, true, 0);
    // Names are compared with their numbers read as numbers, so 2 comes before 10. This differs
    // from sorting providers by value, where "Track 10" comes before "Track 2".
    EXPECT_EQ(namesOf(items), (std::vector<std::string>{"track 1", "Track 2", "Track 10"}));
    CQFMetadataRegistry::sortItemsByName(items, false, 1);
    EXPECT_EQ(namesOf(items), (std::vector<std::string>{"Track 10", "Track 2", "track 1"}));

    // Rows: the same "x", differing texts (the placeholder), no values (empty), the same "b".
    CMetadataObject first;
    CMetadataObject second;
    const struct { UInt32 mItemID; const char* mFirst; const char* mSecond; } rows[] = {
        {'ROWX', "x", "x"}, {'ROWP', "a", "b"}, {'ROWE', nullptr, nullptr}, {'ROWB', "b", "b"}};
    // Empties the list for the second half. The earlier items stay alive in owned.
    items.removeAll();
    for (const auto& row : rows) {
        owned.emplace_back(new CStringMetadataItem(row.mItemID, sName, sName, 6));
        items.add(owned.back().get());
        // Only 'ROWE' skips this, so neither provider has a value for it.
        if (row.mFirst != nullptr) {
            first.setString(row.mItemID, CString(row.mFirst));
            second.setString(row.mItemID, CString(row.mSecond));
        }
    }
    CProviders providers;
    providers.add(&first).add(&second);
    auto idsOf = [](const TPtrArray<const CMetadataItem*>& items) {
        std::vector<UInt32> itemIDs;
        for (const CMetadataItem* item : items)
            itemIDs.push_back(item->getItemID());
        return itemIDs;
    };
    mRegistry.sortItemsByCommonValue(items, providers, true);
    // Rows are ordered by the one text the providers have in common. The row with differing texts
    // sorts as if its placeholder came before "b".
    EXPECT_EQ(idsOf(items), (std::vector<UInt32>{'ROWP', 'ROWB', 'ROWX', 'ROWE'}));
    mRegistry.sortItemsByCommonValue(items, providers, false);
    // Descending order is not the plain reverse: the row without values stays at the end in both
    // directions, while the other three change places.
    EXPECT_EQ(idsOf(items), (std::vector<UInt32>{'ROWX', 'ROWB', 'ROWP', 'ROWE'}));
}

// Matching only reads: threads sharing the providers and criteria get what one thread gets.
TEST_F(CCriteriaTest, ThreadsMatchingTogether)
{
    std::vector<std::unique_ptr<CMetadataObject>> objects;
    CProviders providers;
    const char* genres[] = {"(17)", "(8)", "Field Recording"};
    for (UInt32 i = 0; i < 10000; i++) {
        objects.emplace_back(new CMetadataObject);
        objects.back()->setString('TIT2', CString("Sound ") + CString(i));
        objects.back()->setString('TCON', CString(genres[i % 3]));
        objects.back()->setString('TCOP', CString((i % 5 == 0) ? "2010 Example" : "Other"));
        objects.back()->setString('TMED', CString((i % 7 == 0) ? "(VID/PAL/VHS)" : "(DIG)"));
        objects.back()->setUInt32('NUMB', i);
        providers.add(objects.back().get());
    }
    CArrayX dictionaries;
    // The criteria mix plain texts, texts that are rewritten for display and a number, so the
    // threads go through the different kinds of comparison at the same time.
    dictionaries += mRegistry.getItem('TIT2')->makeCompareInfoDictionary(2, CString("9"));
    dictionaries += mRegistry.getItem('TCON')->makeCompareInfoDictionary(0, CString("rock"));
    dictionaries += mRegistry.getItem('TCOP')->makeCompareInfoDictionary(4, CString("Copyright"));
    dictionaries += mRegistry.getItem('TMED')->makeCompareInfoDictionary(2, CString("PAL"));
    dictionaries += mRegistry.getItem('NUMB')->makeCompareInfoDictionaryFromString(3, CString("5000"));
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos = mRegistry.createValueCompareInfos(dictionaries);
    // A criterion that was skipped while reading would weaken the test unnoticed, so the count is
    // asserted first.
    ASSERT_EQ(compareInfos.getCount(), 5u);

    for (UInt32 mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // The reference result is computed before any thread starts.
        std::vector<UInt32> expected =
                sIndexesOf(CMetadataRegistry::getMatchingValueProviders(providers, mode, compareInfos), providers);
        // Comparing empty lists would prove nothing. Mode 1 does have matches, for example
        // provider 5985: it is a multiple of 3, 5 and 7, its title contains a 9 and its number is
        // at least 5000.
        EXPECT_FALSE(expected.empty());
        // The vector has its full size before the threads start. Each thread writes only its own
        // element and nothing is moved, so no lock is needed.
        std::vector<std::vector<UInt32>> results(8);
        std::vector<std::thread> threads;
        for (UInt32 i = 0; i < 8; i++) {
            // i is captured by value because the loop goes on changing it while the threads run.
            // Everything else is shared by reference and must stay alive and unchanged until the
            // threads are joined.
            threads.emplace_back([&, i] {
                results[i] = sIndexesOf(CMetadataRegistry::getMatchingValueProviders(providers, mode, compareInfos),
                        providers);
            });
        }
        // Joining comes before the results are read, so every write has finished. It also has to
        // come before the thread vector goes out of scope, since destroying a running std::thread
        // ends the program.
        for (std::thread& thread : threads)
            thread.join();
        for (const std::vector<UInt32>& result : results)
            EXPECT_EQ(result, expected);
    }
}
