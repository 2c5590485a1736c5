/*
 * Checks where a CMetadataResolver finds the value of an item and how a CMetadataSource keeps its
 * values and mappings. The fixture fills a small registry with items and equivalences and gives
 * the resolver pointers to a source, that registry and an asset; the tests then change the source
 * and the asset and read through the resolver. Without a mapping, a read tries the item itself in
 * the source, then in the asset, then its equivalences in the order of their registration. The
 * source tests need no resolver: they write a source as a dictionary, read it back and compare.
 */
#include "CMetadataResolver.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CID3TagDescribedValue.h"
#include "CMetadataObject.h"
#include "CMetadataRegistry.h"
#include "CMetadataSource.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "MetadataItemFixtures.h"
#include "TNumericMetadataItem.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Copies the bytes into a std::string while the temporary from getCString() is still alive, so the
// result may be kept after the call.
std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The size comes from strlen, so the terminating zero is not part of the data and a text with a
// zero inside would be cut there.
CData sBytes(const char* text)
{
    return CData(text, (UInt32) strlen(text));
}

// The year as a number from a date text "2004-05-06".
UInt32 sYearOfDate(UInt32 itemID, const CMetadataValueProvider& provider)
{
    // itemID is the item the value is taken from, not the one asked for: a read of 'TYER' arrives
    // here with 'DATE', and the first four characters "2004" become 2004.
    return provider.getString(itemID).getSubString(0, 4).getUInt32();
}

void sUpperCaseData(CData& result, UInt32 itemID, const CMetadataValueProvider& provider)
{
    // The result ignores the input, so a test that sees "CONVERTED" knows that this converter ran
    // and the bytes were not just passed on.
    result = sBytes("CONVERTED");
    (void) itemID;
    (void) provider;
}

void sQuotedText(CString& result, UInt32 itemID, const CMetadataValueProvider& provider)
{
    // The added quotes show that a text came through this converter.
    result = CString("\"") + provider.getString(itemID) + CString("\"");
}

// Titles of three formats, a date converted to a year, data items with a converter, and the ID3 comments.
class CResolverTest : public ::testing::Test {
protected:
    CResolverTest()
    {
        mRegistry.registerFamily('TEST', CString("Test"), 1);
        for (UInt32 itemID : {'TIT2', 'NAM ', 'INAM', 'DATE', 'TCOM'})
            mRegistry.registerItem('TEST', CStringMetadataItem(itemID, CString("Text"), CString("Text"), 6));
        mRegistry.registerItem('TEST', TIntegerMetadataItem<UInt32>('TYER', CString("Year"), CString("Year"), 6));
        for (UInt32 itemID : {'DAT1', 'DAT2', 'DAT3'})
            mRegistry.registerItem('TEST', CTestDataMetadataItem(itemID, CString("Data"), CString("Data"), 0));
        // The item of the shared registry is registered here too, because the mapping test needs
        // comment data built from a plain text.
        mRegistry.registerItem('TEST', *CQFMetadataRegistry::sGetShared()->getItem('COMM'));
        // 'NAM ' must be registered before 'INAM': the precedence test expects "first" from 'NAM '
        // when both hold a title.
        mRegistry.registerEquivalentItems('TIT2', 'NAM ');
        mRegistry.registerEquivalentItems('TIT2', 'INAM');
        // The first ID is the item read and the second the item answered, so 'TYER' can be served
        // from 'DATE'. The string converter below works the same way, from 'NAM ' to 'TCOM'.
        mRegistry.registerEquivalentItemWithUInt32Converter('DATE', 'TYER', sYearOfDate);
        mRegistry.registerEquivalentItemWithStringConverter('NAM ', 'TCOM', sQuotedText);
        mRegistry.registerEquivalentItems('DAT1', 'DAT2');
        // The tests use this one from the second ID to the first: 'DAT2' is read from 'DAT3'. It
        // is registered after the plain equivalence with 'DAT1', which therefore comes first.
        mRegistry.registerEquivalentItemsWithConverter('DAT2', 'DAT3', sUpperCaseData);
    }

    CMetadataRegistry mRegistry;
    CMetadataSource mSource;
    CMetadataObject mAsset;
    // Holds pointers to the three members above, so it must stay declared after them: they are
    // then built before it and destroyed after it. Changes to the source or the asset show in the
    // next read without a new resolver.
    CMetadataResolver mResolver{&mSource, &mRegistry, &mAsset};
};

} // namespace

TEST_F(CResolverTest, ExcludedItemsHaveNoValueAtAll)
{
    mAsset.setString('TIT2', CString("Kick"));
    mAsset.setUInt32('TYER', 2004);
    mAsset.setData('DAT1', sBytes("abc"));
    // The asset keeps its three values; the exclusion in the source alone must hide them from each
    // getter below.
    for (UInt32 itemID : {'TIT2', 'TYER', 'DAT1'})
        mSource.setSourceItemID(itemID, CMetadataSource::kSourceItemIDExcluded);

    EXPECT_EQ(mResolver.getTypeID(), 'MVPr');
    for (UInt32 itemID : {'TIT2', 'TYER', 'DAT1'}) {
        EXPECT_FALSE(mResolver.hasValue(itemID));
        EXPECT_FALSE(mResolver.canProvideValue(itemID));
        EXPECT_TRUE(mResolver.getString(itemID).isEmpty());
        EXPECT_EQ(mResolver.getUInt32(itemID), 0u);
        EXPECT_EQ(mResolver.getSInt32(itemID), 0);
        EXPECT_EQ(mResolver.getFloat64(itemID), 0.0);
        EXPECT_EQ(mResolver.getData(itemID).getSize(), 0u);
        EXPECT_EQ(mResolver.getArray(itemID).getCount(), 0u);
        EXPECT_EQ(mResolver.getDictionary(itemID).getCount(), 0u);
    }
    // An exclusion counts for reads of the excluded item only. 'NAM ' has no value of its own, but
    // the asset's 'TIT2' can still serve as its equivalent.
    EXPECT_TRUE(mResolver.canProvideValue('NAM '));
}

// Where each read of 'TIT2' comes from, by what the source and the asset hold.
TEST_F(CResolverTest, PrecedenceOfSourceAssetAndEquivalences)
{
    struct SCase {
        const char* mName;
        std::function<void(CMetadataSource&, CMetadataObject&)> mSetUp;
        // Null means that no value may be found: hasValue must be false and the text empty.
        const char* mExpected;
    };
    const SCase cases[] = {
        {"the source first", [](CMetadataSource& source, CMetadataObject& asset) {
                    source.setString('TIT2', CString("specified"));
                    asset.setString('TIT2', CString("asset"));
                }, "specified"},
        {"then the asset", [](CMetadataSource& source, CMetadataObject& asset) {
                    // An equivalent in the source loses to the item's own value in the asset,
                    // because equivalences are tried only after both places were asked for the
                    // item itself.
                    source.setString('NAM ', CString("equivalent"));
                    asset.setString('TIT2', CString("asset"));
                }, "asset"},
        {"then equivalences in registration order", [](CMetadataSource&, CMetadataObject& asset) {
                    // 'INAM' is set first on purpose, to show that the order of setting does not
                    // matter.
                    asset.setString('INAM', CString("second"));
                    asset.setString('NAM ', CString("first"));
                }, "first"},
        {"a record in the source before the same in the asset", [](CMetadataSource& source, CMetadataObject& asset) {
                    source.setString('NAM ', CString("source"));
                    asset.setString('NAM ', CString("asset"));
                }, "source"},
        {"an earlier record in the asset before a later in the source",
                [](CMetadataSource& source, CMetadataObject& asset) {
                    // The search takes one equivalence at a time and looks in the source and then
                    // the asset. So 'NAM ' in the asset is reached before 'INAM' in the source.
                    source.setString('INAM', CString("source"));
                    asset.setString('NAM ', CString("asset"));
                }, "asset"},
        {"a mapping reads the other item", [](CMetadataSource& source, CMetadataObject& asset) {
                    asset.setString('TIT2', CString("own"));
                    asset.setString('DATE', CString("other"));
                    // With the mapping, the asset's own 'TIT2' is passed over although it has a
                    // value.
                    source.setSourceItemID('TIT2', 'DATE');
                }, "other"},
        {"a setter removes the mapping", [](CMetadataSource& source, CMetadataObject& asset) {
                    asset.setString('DATE', CString("other"));
                    source.setSourceItemID('TIT2', 'DATE');
                    // The value has to be set after the mapping, since it is the setter that drops
                    // the mapping.
                    source.setString('TIT2', CString("specified"));
                }, "specified"},
        {"an item mapped to itself", [](CMetadataSource& source, CMetadataObject& asset) {
                    asset.setString('TIT2', CString("asset"));
                    // Gives the same result as no mapping at all.
                    source.setSourceItemID('TIT2', 'TIT2');
                }, "asset"},
        {"nothing anywhere", [](CMetadataSource&, CMetadataObject&) {}, nullptr},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // The source is replaced in place and the asset emptied, so the resolver's pointers stay
        // valid and no case sees the values of the one before.
        mSource = CMetadataSource();
        mAsset.removeAllValues();
        testCase.mSetUp(mSource, mAsset);
        EXPECT_EQ(mResolver.hasValue('TIT2'), testCase.mExpected != nullptr);
        EXPECT_EQ(sUTF8(mResolver.getString('TIT2')), (testCase.mExpected != nullptr) ? testCase.mExpected : "");
    }
}

// Converters serve data, UInt32 and string reads only.
TEST_F(CResolverTest, ConvertersOfEquivalences)
{
    mAsset.setString('DATE', CString("2004-05-06"));
    EXPECT_TRUE(mResolver.hasValue('TYER'));
    EXPECT_EQ(mResolver.getUInt32('TYER'), 2004u);
    // There is no converter for signed reads, so the result is whatever the asset makes of the
    // whole date text.
    EXPECT_EQ(mResolver.getSInt32('TYER'), mAsset.getSInt32('DATE'));
    // The equivalence has a UInt32 converter but none for strings, so the date comes across whole
    // and not as "2004".
    EXPECT_EQ(sUTF8(mResolver.getString('TYER')), "2004-05-06");

    mAsset.setString('NAM ', CString("Kick"));
    EXPECT_EQ(sUTF8(mResolver.getString('TCOM')), "\"Kick\"");

    mAsset.setData('DAT3', sBytes("abc"));
    // 'DAT1' is still empty here, so the search goes on to 'DAT3' and its converter.
    EXPECT_EQ(mResolver.getData('DAT2'), sBytes("CONVERTED"));
    // Once 'DAT1' has data it wins over 'DAT3', and its bytes arrive unconverted.
    mAsset.setData('DAT1', sBytes("first"));
    EXPECT_EQ(mResolver.getData('DAT2'), sBytes("first"));
}

TEST_F(CResolverTest, DataThroughAMappingIsParsedFromText)
{
    mAsset.setString('TIT2', CString("Kick"));
    // The mapped text has to be turned into comment data, which gets the language "eng" and an
    // empty description around "Kick".
    mSource.setSourceItemID('COMM', 'TIT2');
    CID3TagComments comments(mResolver.getData('COMM'));
    EXPECT_EQ(sUTF8(comments.getLanguage()), "eng");
    EXPECT_EQ(sUTF8(comments.getDescription()), "");
    EXPECT_EQ(sUTF8(comments.getText()), "Kick");

    // A data item takes part in no texts: its equivalences are asked instead of its own data.
    mAsset.setData('DAT1', sBytes("own"));
    mAsset.setData('DAT2', sBytes("equivalent"));
    mSource.setSourceItemID('DAT3', 'DAT1');
    // The bytes of 'DAT2' arrive unchanged: neither "own" from the mapped item nor "CONVERTED".
    EXPECT_EQ(mResolver.getData('DAT3'), sBytes("equivalent"));
    // Takes the mapping away, so that the item's own data counts again.
    mSource.setSourceItemID('DAT3', CMetadataSource::kSourceItemIDNone);
    mAsset.setData('DAT3', sBytes("direct"));
    EXPECT_EQ(mResolver.getData('DAT3'), sBytes("direct"));
}

namespace {

// An asset whose file is the ten digits, where each byte shows its own position: position 2 with 3
// bytes gives "234". The range is not checked, so position plus count must stay within the ten
// digits.
class CFileBackedProvider : public CMetadataObject {
public:
    CData readFileData(UInt64 position, UInt32 byteCount) const override
            { return CData("0123456789" + position, byteCount); }
};

} // namespace

TEST_F(CResolverTest, FileBytesAndCopiesReachTheSameObjects)
{
    CFileBackedProvider asset;
    asset.setString('NAM ', CString("Kick"));
    CMetadataResolver resolver(&mSource, &mRegistry, &asset);
    std::unique_ptr<CMetadataResolver> copy(resolver.copy());
    EXPECT_EQ(copy->readFileData(2, 3), sBytes("234"));
    EXPECT_EQ(sUTF8(copy->getString('TIT2')), "Kick");
    // Changed after the copy was made: the copy must see it, because it shares the source and does
    // not hold one of its own.
    mSource.setSourceItemID('TIT2', CMetadataSource::kSourceItemIDExcluded);
    EXPECT_FALSE(copy->canProvideValue('TIT2'));
}

TEST(CMetadataSourceTests, MappingsAndTheirForms)
{
    CMetadataSource source;
    EXPECT_EQ(source.getTypeID(), 'MSrc');
    // An item without a mapping gives 0 here, while resolveSourceItemID gives the item itself.
    EXPECT_EQ(source.getSourceItemID('TIT2'), 0u);
    EXPECT_EQ(source.resolveSourceItemID('TIT2'), 'TIT2');
    CDocumentContext context;
    // The map is written even when it is empty.
    EXPECT_TRUE(source.getAsDictionary(context).containsKey(CString("sourceMetadataItemIDsMap")));

    source.setSourceItemID('TIT2', 'NAM ');
    source.setSourceItemID('TALB', 1);
    source.setString('TPE1', CString("Band"));
    EXPECT_EQ(source.getSourceItemID('TIT2'), 'NAM ');
    // Setting 0 removes the mapping. It is set again below, so that the written form has two
    // entries.
    source.setSourceItemID('TIT2', 0);
    EXPECT_EQ(source.getSourceItemID('TIT2'), 0u);
    source.setSourceItemID('TIT2', 'NAM ');

    CDictionaryX dictionary = source.getAsDictionary(context);
    // The keys of the written map are the item IDs as four-character texts, the values are
    // numbers.
    EXPECT_EQ(dictionary.getDictionary(CString("sourceMetadataItemIDsMap")).getUInt32(CString("TALB"), 0), 1u);
    CMetadataSource read(dictionary);
    EXPECT_TRUE(read == source);

    std::unique_ptr<CMetadataSource> copy(source.copy());
    EXPECT_TRUE(*copy == source);
    // Changing the copy must not reach the original, or the two would still be equal.
    copy->setSourceItemID('TALB', 'TIT1');
    EXPECT_FALSE(*copy == source);
    CMetadataSource assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // Equality covers the values as well as the mappings.
    assigned.setString('TPE1', CString("Other"));
    EXPECT_FALSE(assigned == source);
    assigned.removeAllSourceItemIDs();
    EXPECT_EQ(assigned.getSourceItemID('TALB'), 0u);
}

// Older documents: values under "specified"/"metaData", mappings as "sources"; a missing or 0 source maps nothing.
TEST(CMetadataSourceTests, OlderDocumentsReadIntoTheSameValuesAndMap)
{
    CDictionaryX values;
    values.setString(CString("TPE1"), CString("Band"));
    CDictionaryX specified;
    specified.setDictionary(CString("metaData"), values);
    CArrayX sources;
    // One entry of the older "sources" array; an mSource without a value leaves the "source" key
    // out altogether.
    struct SEntry { UInt32 mItemID; TOptional<UInt32> mSource; };
    for (SEntry entry : {SEntry{'TIT2', 'NAM '}, SEntry{'TALB', 1}, SEntry{'TCOM', 0}, SEntry{'TCON', {}}}) {
        CDictionaryX mapping;
        mapping.setUInt32(CString("item"), entry.mItemID);
        if (entry.mSource.hasValue())
            mapping.setUInt32(CString("source"), *entry.mSource);
        sources += mapping;
    }
    CDictionaryX document;
    document.setDictionary(CString("specified"), specified);
    document.setArray(CString("sources"), sources);

    CMetadataSource expected;
    expected.setString('TPE1', CString("Band"));
    expected.setSourceItemID('TIT2', 'NAM ');
    expected.setSourceItemID('TALB', 1);
    CMetadataSource read(document);
    // Equality also shows that the entries for 'TCOM' and 'TCON' left nothing behind in the map.
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(read.getSourceItemID('TCOM'), 0u);
    EXPECT_EQ(read.getSourceItemID('TCON'), 0u);

    CDocumentContext context;
    CDictionaryX written = read.getAsDictionary(context);
    // Writing uses the newer key only, with the two real mappings out of the four entries read.
    EXPECT_FALSE(written.containsKey(CString("sources")));
    EXPECT_EQ(written.getDictionary(CString("sourceMetadataItemIDsMap")).getCount(), 2u);
    EXPECT_TRUE(CMetadataSource(written) == expected);
}
