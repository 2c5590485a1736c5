/*
 * Checks a store of metadata values addressed by four-character item IDs, both through the object
 * that programs use and through the map that holds the values. Most tests set values with typed
 * setters, then read them back with typed getters or export them as a dictionary under
 * "metadataMapInfo". That dictionary is also sent through archives and a binary property list, and
 * the result is compared with what went in. The helpers build new containers on each call, so two
 * objects under comparison come from separately built contents.
 */
#include "ProgramRunner.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataMap.h"
#include "CMetadataObject.h"
#include "CNumber.h"
#include "CReadArchive.h"
#include "CString.h"
#include "CWriteArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The context lives only during the call, so the returned dictionary has to stay usable without
// it. For an object without values the result has no keys; otherwise the values sit one level
// down, under "metadataMapInfo".
CDictionaryX sFormOf(const CMetadataObject& object)
{
    CDocumentContext context;
    return object.getAsDictionary(context);
}

// Adds one level of nesting. Calling it twice gives paths such as {"specified": {"metaData":
// {...}}}, which the constructor of the object is asked to follow.
CDictionaryX sDictionaryWith(const CString& key, const CDictionaryX& value)
{
    CDictionaryX dictionary;
    dictionary.setDictionary(key, value);
    return dictionary;
}

// The key is the text form of the item ID 'TIT2', so a value placed here as text must come back
// from getString('TIT2') on an object made from it.
CDictionaryX sValues(const CString& text)
{
    CDictionaryX values;
    values.setString(CString("TIT2"), text);
    return values;
}

// An array holding a text and a nested dictionary, built fresh each time.
CArrayX sNestedArray()
{
    // The single element is the dictionary {count: 3}. Tests depend on this exact shape: one
    // expects a count of 1, and the Python script expects [{'count': 3}].
    CDictionaryX inner;
    inner.setUInt32(CString("count"), 3);
    CArrayX array;
    array += inner;
    return array;
}

CDictionaryX sNestedDictionary()
{
    // Goes two levels down, dictionary to array to dictionary, so that comparing or copying only
    // the outer level would show up in the tests.
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("inner"));
    dictionary.setArray(CString("list"), sNestedArray());
    return dictionary;
}

} // namespace

// Every number getter over one stored value: numbers convert, texts are parsed by their leading number.
TEST(CMetadataObjectTests, NumberGettersReadNumbersAndTexts)
{
    struct SCase {
        const char* mName;
        std::function<void(CMetadataObject&)> mStore;
        // Wide enough to be compared with each getter's result. The expected values, 12 and 0,
        // also fit the smallest type read, so no case depends on overflow.
        SInt64 mExpected;
    };
    const std::vector<SCase> cases = {
        {"UInt8 12", [](CMetadataObject& object) { object.setUInt8('TRCK', 12); }, 12},
        {"text 12", [](CMetadataObject& object) { object.setString('TRCK', CString("12")); }, 12},
        {"text 12abc", [](CMetadataObject& object) { object.setString('TRCK', CString("12abc")); }, 12},
        {"text abc", [](CMetadataObject& object) { object.setString('TRCK', CString("abc")); }, 0},
        {"empty text", [](CMetadataObject& object) { object.setString('TRCK', CString()); }, 0},
        {"no value", [](CMetadataObject&) {}, 0},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // A new object for each case keeps the value of one case from reaching the next; "no
        // value" needs an object on which nothing was ever set.
        CMetadataObject object;
        testCase.mStore(object);
        // The expected value is cast to the getter's own type so that both sides are compared in
        // the same type. The UInt64 getter below needs a cast too, since it would otherwise be
        // compared with a signed number.
        EXPECT_EQ(object.getFloat32('TRCK'), (Float32) testCase.mExpected);
        EXPECT_EQ(object.getFloat64('TRCK'), (Float64) testCase.mExpected);
        EXPECT_EQ(object.getSInt8('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getSInt16('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getSInt32('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getSInt64('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getUInt8('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getUInt16('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getUInt32('TRCK'), testCase.mExpected);
        EXPECT_EQ(object.getUInt64('TRCK'), (UInt64) testCase.mExpected);
    }
}

TEST(CMetadataObjectTests, GettersOfAnotherTypeGiveTheDefault)
{
    CMetadataObject object;
    object.setUInt32('TRCK', 7);
    object.setString('TIT2', CString("Title"));

    // Conversion goes one way: a text can be read as a number, but the number 7 is not turned into
    // the text "7". A getter for another kind returns an empty result, so only hasValue() tells a
    // missing value from one of another kind.
    EXPECT_TRUE(object.getString('TRCK').isEmpty());
    EXPECT_EQ(object.getData('TIT2').getSize(), 0u);
    EXPECT_EQ(object.getArray('TIT2').getCount(), 0u);
    EXPECT_EQ(object.getDictionary('TIT2').getCount(), 0u);
    EXPECT_EQ(object.getString('TIT2'), CString("Title"));
    EXPECT_FALSE(object.hasValue('TIT3'));
}

TEST(CMetadataObjectTests, ItemIDsAreCaseSensitive)
{
    CMetadataObject object;
    object.setString('FLCN', CString("upper"));

    EXPECT_TRUE(object.hasValue('FLCN'));
    // The two IDs differ only in their last byte, 'N' against 'n'. The key text has to keep that
    // difference too, or both items would share one entry in the dictionary form.
    EXPECT_FALSE(object.hasValue('FLCn'));
    EXPECT_EQ(CMetadataMap::sGetKey('FLCn'), CString("FLCn"));
}

TEST(CMetadataObjectTests, TypeCodes)
{
    CMetadataObject object;
    // The braces matter: with parentheses, map(CDictionaryX()) would declare a function instead of
    // creating a map.
    CMetadataMap map{CDictionaryX()};

    EXPECT_EQ(object.getTypeID(), (UInt32) 'MVSt');
    EXPECT_EQ(map.getTypeID(), (UInt32) 'MMap');
    // An object without values still answers true here, so this call says nothing about whether a
    // value is present; hasValue() does that.
    EXPECT_TRUE(object.canProvideValue('TIT2'));
    EXPECT_EQ(object.readFileData(0, 16).getSize(), 0u);
}

TEST(CMetadataObjectTests, DictionaryFormUsesTheItemIDText)
{
    CMetadataObject object;
    // Without values even the outer "metadataMapInfo" key is left out, rather than written with an
    // empty dictionary.
    EXPECT_EQ(sFormOf(object).getCount(), 0u);

    object.setString('TIT2', CString("Song"));
    CDictionaryX form = sFormOf(object);
    ASSERT_EQ(form.getCount(), 1u);
    CDictionaryX values = form.getDictionary(CString("metadataMapInfo"));
    ASSERT_EQ(values.getCount(), 1u);
    EXPECT_EQ(values.getString(CString("TIT2"), CString()), CString("Song"));
}

// The three legacy paths: read when "metadataMapInfo" is missing or empty, ignored when it has keys.
TEST(CMetadataObjectTests, LegacyPathsAreReadOnlyWithoutCurrentValues)
{
    struct SCase {
        const char* mLegacyKey;
        const char* mLegacyInnerKey;
    };
    // An empty inner key means that the values lie directly under the legacy key. The second case
    // is therefore {"metaData": {"TIT2": "old"}}, while the third is {"specified": {"metaData":
    // {"TIT2": "old"}}}.
    const std::vector<SCase> cases = {{"metaData", "metaData"}, {"metaData", ""}, {"specified", "metaData"}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.mLegacyKey) + "/" + testCase.mLegacyInnerKey);
        CString legacyKey(testCase.mLegacyKey);
        CString legacyInnerKey(testCase.mLegacyInnerKey);
        CDictionaryX legacy = legacyInnerKey.isEmpty() ? sValues(CString("old")) :
                sDictionaryWith(legacyInnerKey, sValues(CString("old")));

        CDictionaryX missing = sDictionaryWith(legacyKey, legacy);
        EXPECT_EQ(CMetadataObject(missing, legacyKey, legacyInnerKey).getString('TIT2'), CString("old"));

        // The key is present here but holds no values, which must count the same as a missing key.
        CDictionaryX empty = missing;
        empty.setDictionary(CString("metadataMapInfo"), CDictionaryX());
        EXPECT_EQ(CMetadataObject(empty, legacyKey, legacyInnerKey).getString('TIT2'), CString("old"));

        // Both places now hold TIT2, "old" in the legacy one and "new" in the current one, so the
        // text that comes back shows which place was read.
        CDictionaryX current = missing;
        current.setDictionary(CString("metadataMapInfo"), sValues(CString("new")));
        EXPECT_EQ(CMetadataObject(current, legacyKey, legacyInnerKey).getString('TIT2'), CString("new"));
    }
}

TEST(CMetadataObjectTests, EmptyDictionaryGivesNoValues)
{
    CMetadataObject object(CDictionaryX(), CString("metaData"), CString());

    EXPECT_EQ(sFormOf(object).getCount(), 0u);
    // Being made from an empty dictionary must leave no trace: the object equals one made by the
    // default constructor.
    EXPECT_TRUE(object == CMetadataObject());
}

TEST(CMetadataObjectTests, RemovingTheLastValueDropsTheMap)
{
    CMetadataObject object;
    object.setUInt8('TRCK', 3);
    object.removeValue('TRCK');

    // An object whose last value was removed must not differ from one that never had a value,
    // neither in its form nor in equality.
    EXPECT_EQ(sFormOf(object).getCount(), 0u);
    EXPECT_TRUE(object == CMetadataObject());

    object.setUInt8('TRCK', 3);
    object.setUInt8('TPOS', 1);
    object.removeValue('TRCK');
    EXPECT_TRUE(object.hasValue('TPOS'));
    object.removeAllValues();
    EXPECT_TRUE(object == CMetadataObject());
    // Removing an item from an object that is already empty is allowed and changes nothing.
    object.removeValue('TPOS');
    EXPECT_TRUE(object == CMetadataObject());
}

TEST(CMetadataObjectTests, AnEmptyTextIsAValue)
{
    CMetadataObject object;
    object.setString('TIT2', CString());

    // getString() gives an empty text both for this item and for a missing one, so presence has to
    // be recorded apart from the content. Equality follows presence, and it is checked with the
    // empty object on either side.
    EXPECT_TRUE(object.hasValue('TIT2'));
    EXPECT_TRUE(object != CMetadataObject());
    EXPECT_FALSE(CMetadataObject() == object);
}

TEST(CMetadataObjectTests, AssignmentCopiesAndSelfAssignmentKeeps)
{
    CMetadataObject object;
    object.setString('TIT2', CString("Song"));
    // Going through a reference makes this a self-assignment without the warning some compilers
    // give for object = object. An assignment that cleared its target before reading the source
    // would lose the text here.
    CMetadataObject& same = object;
    object = same;
    EXPECT_EQ(object.getString('TIT2'), CString("Song"));

    CMetadataObject other;
    other.setUInt32('TRCK', 4);
    // Assignment replaces the whole content and does not merge: TRCK, which only the target had,
    // is gone afterwards.
    other = object;
    EXPECT_FALSE(other.hasValue('TRCK'));
    EXPECT_TRUE(other == object);

    // Changing the source after the assignment must not reach the target, so the two cannot share
    // values that are modified in place.
    object.setString('TIT2', CString("Changed"));
    EXPECT_EQ(other.getString('TIT2'), CString("Song"));

    other = CMetadataObject();
    EXPECT_TRUE(other == CMetadataObject());

    // The caller owns what copy() returns, so it goes straight into a unique_ptr.
    std::unique_ptr<CMetadataObject> copy(object.copy());
    EXPECT_TRUE(*copy == object);
    EXPECT_EQ(copy->getTypeID(), (UInt32) 'MVSt');
}

// Separately built containers are different objects with the same contents.
TEST(CMetadataObjectTests, ObjectsWithEqualContainersAreEqual)
{
    CDictionaryX values;
    values.setArray(CString("LIST"), sNestedArray());
    values.setDictionary(CString("DICT"), sNestedDictionary());
    CDictionaryX valuesAgain;
    valuesAgain.setArray(CString("LIST"), sNestedArray());
    valuesAgain.setDictionary(CString("DICT"), sNestedDictionary());

    // "metadataMapInfo" has keys here, so the legacy key passed along with it plays no part.
    CMetadataObject object(sDictionaryWith(CString("metadataMapInfo"), values), CString("metaData"), CString());
    CMetadataObject other(sDictionaryWith(CString("metadataMapInfo"), valuesAgain), CString("metaData"), CString());
    EXPECT_TRUE(object == other);

    // Only a text inside the nested dictionary changes, from "inner" to "other". The item IDs and
    // the kinds stay the same, so the difference is found only by comparing the contents of the
    // containers.
    CDictionaryX changed = sNestedDictionary();
    changed.setString(CString("name"), CString("other"));
    other.setDictionary('DICT', changed);
    EXPECT_TRUE(object != other);
}

TEST(CMetadataObjectTests, StoredValuesBelongToTheObject)
{
    CMetadataObject object;
    CDictionaryX dictionary = sNestedDictionary();
    CArrayX array = sNestedArray();
    object.setDictionary('DICT', dictionary);
    object.setArray('LIST', array);

    // The caller's containers are changed after they were stored. The object must still give
    // "inner" and one element, as they were at the time of the setter calls.
    dictionary.setString(CString("name"), CString("changed"));
    array += sNestedDictionary();
    EXPECT_EQ(object.getDictionary('DICT').getString(CString("name"), CString()), CString("inner"));
    EXPECT_EQ(object.getArray('LIST').getCount(), 1u);

    // The form is taken before the object changes again. It keeps its two items and the old
    // dictionary under DICT, although the object now has a text there and a third item, TRCK.
    CDictionaryX form = sFormOf(object);
    object.setString('DICT', CString("replaced"));
    object.setUInt32('TRCK', 1);
    CDictionaryX values = form.getDictionary(CString("metadataMapInfo"));
    EXPECT_EQ(values.getCount(), 2u);
    EXPECT_EQ(values.getDictionary(CString("DICT")).getString(CString("name"), CString()), CString("inner"));
}

TEST(CMetadataObjectTests, ReadingNeverCreatesValues)
{
    CMetadataObject object;
    // The results are dropped on purpose; only the state afterwards counts. A getter that stored
    // its default value would add a key to the form and make the object differ from an empty one.
    object.hasValue('TIT2');
    object.getArray('TIT2');
    object.getData('TIT2');
    object.getDictionary('TIT2');
    object.getFloat32('TIT2');
    object.getFloat64('TIT2');
    object.getSInt8('TIT2');
    object.getSInt16('TIT2');
    object.getSInt32('TIT2');
    object.getSInt64('TIT2');
    object.getUInt8('TIT2');
    object.getUInt16('TIT2');
    object.getUInt32('TIT2');
    object.getUInt64('TIT2');
    object.getString('TIT2');

    EXPECT_EQ(sFormOf(object).getCount(), 0u);
    EXPECT_TRUE(object == CMetadataObject());
}

TEST(CMetadataMapTests, SettersReplaceAndCopiesAreDeep)
{
    CMetadataMap map{CDictionaryX()};
    map.setString('TRCK', CString("5"));
    // The second setter changes the kind of the same item from text to number. The count stays 1,
    // so the old text is replaced and not kept beside the number. Read as an integer, 2.5 is cut
    // to 2.
    map.setFloat64('TRCK', 2.5);
    EXPECT_EQ(map.getValueCount(), 1u);
    EXPECT_EQ(map.getFloat64('TRCK'), 2.5);
    EXPECT_EQ(map.getUInt32('TRCK'), 2u);
    EXPECT_EQ(map.getDictionary().getValueType(CString("TRCK")), (UInt32) CDictionaryImplementation::kValueTypeNumber);

    map.setDictionary('DICT', sNestedDictionary());
    // The copy is taken while the map holds TRCK and DICT. It must keep both, including the nested
    // text, after the original has been emptied.
    std::unique_ptr<CMetadataMap> copy(map.copy());
    map.removeAllValues();
    EXPECT_EQ(map.getValueCount(), 0u);
    EXPECT_EQ(copy->getValueCount(), 2u);
    EXPECT_EQ(copy->getDictionary('DICT').getString(CString("name"), CString()), CString("inner"));
}

// Values of every kind, in an order no sort gives, with keys that are no item ID's text among them.
CDictionaryX sValuesOfEveryKind()
{
    CDictionaryX values;
    values.setString(CString("TIT2"), CString("Caf\xC3\xA9 title"));
    values.setSInt8(CString("SIN1"), -3);
    values.setString(CString("name"), CString("kept as it came"));
    values.setSInt16(CString("SIN2"), -300);
    values.setSInt32(CString("SIN4"), -70000);
    // Needs more than 32 bits, and the value after it is beyond the range of SInt64, so a store
    // that passed integers through a narrower or signed type would change one of them. Neither
    // 0.1f nor 0.1 is exact in binary, and they differ from each other, which exposes a change of
    // float width.
    values.setSInt64(CString("SIN8"), -(1LL << 40));
    values.setUInt64(CString("UIN8"), ~0ULL);
    values.setFloat32(CString("FLT4"), 0.1f);
    values.setFloat64(CString("Caf\xC3\xA9"), 0.1);
    // The size is given explicitly because the first byte is zero, which would end the data at
    // once if it were treated as a C string.
    values.setData(CString("DATA"), CData("\x00\xFF", 2));
    values.setArray(CString("LIST"), sNestedArray());
    values.setDictionary(CString("DICT"), sNestedDictionary());
    values.setBool(CString("BOOL"), true);
    values.setString(CString("abc"), CString());
    return values;
}

std::vector<std::string> sKeysOf(const CDictionaryX& dictionary)
{
    // The keys stay in the order getKeys() gives, so comparing two of these lists checks the order
    // as well as the names.
    std::vector<std::string> keys;
    for (const CString& key : dictionary.getKeys())
        keys.emplace_back(key.getCString().getBytes());
    return keys;
}

CData sArchiveBytes(const CDictionaryX& values)
{
    CData bytes;
    CWriteArchive archive(bytes, 0, 3);
    // EXPECT is used since GoogleTest's ASSERT macros work only in functions returning void. The
    // order is fixed: open, fill the root dictionary, close, and only then use the bytes.
    EXPECT_EQ(archive.open(), kNoError);
    archive.getRootDictionary()->setDictionary(CString("metadataMapInfo"), values);
    EXPECT_EQ(archive.close(), kNoError);
    return bytes;
}

// The map's forms are the dictionary it was made from: in memory the same list bytes, into an archive the same
// archive bytes, and read back from that archive the same values.
TEST(CMetadataMapTests, EveryKindKeepsItsFormInMemoryAndThroughArchives)
{
    CDictionaryX values = sValuesOfEveryKind();
    CMetadataMap map(values);
    EXPECT_EQ(map.getValueCount(), values.getCount());
    // Comparing the bytes of the property list is stricter than comparing values: it also covers
    // how each number and text is stored.
    EXPECT_EQ(map.getDictionary().getBinaryPropertyListData(), values.getBinaryPropertyListData());
    CData bytes = sArchiveBytes(map.getValuesToWrite());
    EXPECT_EQ(bytes, sArchiveBytes(values));

    CReadArchive archive(bytes);
    // Stops the test on failure, because everything below reads from the opened archive.
    ASSERT_EQ(archive.open(), kNoError);
    CMetadataMap loaded(archive.getRootDictionary()->getDictionary(CString("metadataMapInfo")));
    EXPECT_TRUE(loaded.equals(map));
    EXPECT_EQ(sKeysOf(loaded.getDictionary()), sKeysOf(values));
    EXPECT_EQ(loaded.getString('TIT2'), CString("Caf\xC3\xA9 title"));
    EXPECT_EQ(loaded.getSInt64('SIN8'), -(1LL << 40));
    EXPECT_EQ(loaded.getUInt64('UIN8'), ~0ULL);
    EXPECT_EQ(loaded.getFloat32('FLT4'), 0.1f);
    EXPECT_EQ(loaded.getData('DATA'), CData("\x00\xFF", 2));
    EXPECT_EQ(loaded.getDictionary('DICT').getString(CString("name"), CString()), CString("inner"));
    // Writing the loaded map again must give the same bytes, so repeated loading and saving does
    // not alter a file's values.
    EXPECT_EQ(sArchiveBytes(loaded.getValuesToWrite()), bytes);
}

// Numbers go from the archive into the map without a number object in between: each keeps the kind and value the
// archive's own number gives.
TEST(CMetadataMapTests, NumbersReadFromAnArchiveKeepTheKindOfTheArchivesNumber)
{
    CData bytes = sArchiveBytes(sValuesOfEveryKind());
    CReadArchive archive(bytes);
    ASSERT_EQ(archive.open(), kNoError);
    CDictionaryX record = archive.getRootDictionary()->getDictionary(CString("metadataMapInfo"));
    CDictionaryX loaded = CMetadataMap(record).getDictionary();
    for (const char* key : {"SIN1", "SIN2", "SIN4", "SIN8", "UIN8", "FLT4", "Caf\xC3\xA9"}) {
        SCOPED_TRACE(key);
        CNumber expected = record.getNumber(CString(key), CNumber::getZero());
        CNumber number = loaded.getNumber(CString(key), CNumber::getZero());
        // Filled by isFloatType() through its reference argument, so the sizes can be compared
        // only after both calls.
        UInt8 expectedSize, size;
        EXPECT_EQ(number.isFloatType(size), expected.isFloatType(expectedSize));
        EXPECT_EQ(size, expectedSize);
        // The two readings complement each other: an integer cannot hold the fraction of 0.1, and
        // a Float64, with 53 bits of precision, cannot hold every digit of ~0ULL.
        EXPECT_EQ(number.getSInt64(), expected.getSInt64());
        EXPECT_EQ(number.getFloat64(), expected.getFloat64());
    }
}

// Keys that are no item's text keep their place while the values around them change, in memory and in a save.
TEST(CMetadataMapTests, OtherKeysAreKeptInTheirPlace)
{
    CDictionaryX values;
    values.setString(CString("TIT2"), CString("a"));
    values.setString(CString("Caf\xC3\xA9"), CString("b"));
    values.setString(CString("TRCK"), CString("c"));
    CMetadataMap map(values);
    EXPECT_EQ(map.getValueCount(), 3u);

    // Starting from TIT2, Café, TRCK: setting TIT2 again keeps its place, removing TRCK closes the
    // gap, and the new TALB goes to the end. The order is then TIT2, Café, TALB.
    map.setString('TIT2', CString("d"));
    map.removeValue('TRCK');
    map.setString('TALB', CString("e"));
    CDictionaryX changed = map.getDictionary();
    EXPECT_EQ(sKeysOf(changed), (std::vector<std::string>{"TIT2", "Caf\xC3\xA9", "TALB"}));
    EXPECT_EQ(changed.getString(CString("Caf\xC3\xA9"), CString()), CString("b"));
    EXPECT_EQ(changed.getString(CString("TIT2"), CString()), CString("d"));
    EXPECT_EQ(sArchiveBytes(map.getValuesToWrite()), sArchiveBytes(changed));
}

// Equality as the platform's dictionaries have it: numbers by value across stored types, texts are not numbers,
// containers by content.
TEST(CMetadataMapTests, EqualityComparesValues)
{
    struct SCase {
        const char* mName;
        std::function<void(CMetadataObject&)> mSetFirst;
        std::function<void(CMetadataObject&)> mSetSecond;
        bool mEqual;
    };
    // Some cases rule out simple ways to compare. (1LL << 62) + 1 rounds to 1LL << 62 as a
    // Float64, so comparing both as floats would wrongly call them equal. NaN is unequal to itself
    // under the C++ operator, yet counts as equal here. In "more values" the first object's items
    // are all found in the second, so the counts matter too.
    const SCase cases[] = {
            {"integer and real", [](CMetadataObject& o) { o.setSInt32('TRCK', 5); },
                    [](CMetadataObject& o) { o.setFloat64('TRCK', 5.0); }, true},
            {"widths", [](CMetadataObject& o) { o.setUInt8('TRCK', 200); },
                    [](CMetadataObject& o) { o.setSInt64('TRCK', 200); }, true},
            {"large integers", [](CMetadataObject& o) { o.setSInt64('TRCK', (1LL << 62) + 1); },
                    [](CMetadataObject& o) { o.setFloat64('TRCK', (Float64) (1LL << 62)); }, false},
            {"NaN", [](CMetadataObject& o) { o.setFloat64('TRCK', std::nan("")); },
                    [](CMetadataObject& o) { o.setFloat32('TRCK', std::nanf("")); }, true},
            {"text and number", [](CMetadataObject& o) { o.setString('TRCK', CString("5")); },
                    [](CMetadataObject& o) { o.setUInt32('TRCK', 5); }, false},
            {"texts", [](CMetadataObject& o) { o.setString('TIT2', CString("Caf\xC3\xA9")); },
                    [](CMetadataObject& o) { o.setString('TIT2', CString("Caf\xC3\xA9")); }, true},
            {"containers", [](CMetadataObject& o) { o.setArray('LIST', sNestedArray()); },
                    [](CMetadataObject& o) { o.setArray('LIST', sNestedArray()); }, true},
            {"other item", [](CMetadataObject& o) { o.setUInt32('TRCK', 5); },
                    [](CMetadataObject& o) { o.setUInt32('TPOS', 5); }, false},
            {"more values", [](CMetadataObject& o) { o.setUInt32('TRCK', 5); },
                    [](CMetadataObject& o) { o.setUInt32('TRCK', 5); o.setUInt32('TPOS', 5); }, false},
    };
    for (const SCase& testCase : cases) {
        CMetadataObject first, second;
        testCase.mSetFirst(first);
        testCase.mSetSecond(second);
        // Compared in both directions, since a comparison that walks only the left side's items
        // would miss extra ones on the right.
        EXPECT_EQ(first == second, testCase.mEqual) << testCase.mName;
        EXPECT_EQ(second == first, testCase.mEqual) << testCase.mName;
    }
}

// Python's plistlib reads the form as written to a binary property list, with each value's own type.
TEST(CMetadataObjectTests, BinaryFormReadsInPlistlib)
{
    CMetadataObject object;
    object.setString('TIT2', CString("Title"));
    object.setUInt32('TRCK', 7);
    object.setFloat64('DURA', 1.5);
    object.setData('APIC', CData("\x01\x02", 2));
    object.setArray('LIST', sNestedArray());
    object.setDictionary('DICT', sNestedDictionary());
    CData bytes = sFormOf(object).getBinaryPropertyListData();
    std::filesystem::path path = std::filesystem::temp_directory_path() / "metadata-object.plist";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before Python opens it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes.getBytePtr()), bytes.getSize());

    // The types are checked apart from the values because Python treats 7 and 7.0 as equal. A
    // failed assert ends Python with a nonzero exit code, which is what the test looks at. The
    // doubled backslashes leave the escapes for Python to read.
    const std::string script =
            "import plistlib, sys\n"
            "form = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "values = form['metadataMapInfo']\n"
            "assert list(form) == ['metadataMapInfo'], form\n"
            "types = {key: type(value).__name__ for key, value in values.items()}\n"
            "assert types == {'TIT2': 'str', 'TRCK': 'int', 'DURA': 'float', 'APIC': 'bytes', 'LIST': 'list',\n"
            "        'DICT': 'dict'}, types\n"
            "assert values['TIT2'] == 'Title' and values['TRCK'] == 7 and values['DURA'] == 1.5\n"
            "assert values['APIC'] == b'\\x01\\x02' and values['LIST'] == [{'count': 3}]\n"
            "assert values['DICT'] == {'name': 'inner', 'list': [{'count': 3}]}, values['DICT']\n";
    EXPECT_EQ(sRunPython(script, {path.string()}), 0);
}

// More IDs than the key-text table has slots, read from several threads at once: every read finds its own value.
TEST(CMetadataObjectTests, ManyItemsReadFromSeveralThreads)
{
    // Puts the four decimal digits of the index into the four bytes, the first digit counted up
    // from 'I'. Index 4321 gives 'I' + 4 = 'M' and then '3', '2', '1', so 'M321'. The IDs are
    // distinct for indexes below 5000.
    auto itemID = [](UInt32 index) { return (UInt32) 'I000' + ((index / 1000) << 24) + ((index / 100 % 10) << 16) +
            ((index / 10 % 10) << 8) + (index % 10); };
    const UInt32 kCount = 5000;
    CMetadataObject object;
    // Writing ends before the first thread starts; from then on the object is only read.
    for (UInt32 i = 0; i < kCount; i++)
        object.setUInt32(itemID(i), i);

    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int& count : mismatches) {
        // Each thread counts in its own element, so no lock is needed. Capturing count by
        // reference refers to the vector's element and not to the loop variable, and the vector is
        // not resized while the threads run.
        threads.emplace_back([&object, &count, itemID, kCount] {
            for (UInt32 round = 0; round < 2; round++) {
                for (UInt32 i = 0; i < kCount; i++) {
                    // 7 and 5000 have no common factor, so each round visits every index exactly
                    // once, in a scattered order. The second round is shifted by one: i = 1 gives
                    // 7 and then 8.
                    UInt32 index = (i * 7 + round) % kCount;
                    if ((object.getUInt32(itemID(index)) != index) ||
                            !(CMetadataMap::sGetKey(itemID(index)) ==
                                    CString(itemID(index), CString::EOSTypeForm::kUnquoted)))
                        count++;
                }
            }
        });
    }
    // The counts may be read only after the joins, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
