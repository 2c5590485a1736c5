#include "ProgramRunner.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataMap.h"
#include "CMetadataObject.h"
#include "CNumber.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

CDictionaryX sFormOf(const CMetadataObject& object)
{
    CDocumentContext context;
    return object.getAsDictionary(context);
}

CDictionaryX sDictionaryWith(const CString& key, const CDictionaryX& value)
{
    CDictionaryX dictionary;
    dictionary.setDictionary(key, value);
    return dictionary;
}

CDictionaryX sValues(const CString& text)
{
    CDictionaryX values;
    values.setString(CString("TIT2"), text);
    return values;
}

// An array holding a text and a nested dictionary, built fresh each time.
CArrayX sNestedArray()
{
    CDictionaryX inner;
    inner.setUInt32(CString("count"), 3);
    CArrayX array;
    array += inner;
    return array;
}

CDictionaryX sNestedDictionary()
{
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
        CMetadataObject object;
        testCase.mStore(object);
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
    EXPECT_FALSE(object.hasValue('FLCn'));
    EXPECT_EQ(CMetadataMap::sGetKey('FLCn'), CString("FLCn"));
}

TEST(CMetadataObjectTests, TypeCodes)
{
    CMetadataObject object;
    CMetadataMap map{CDictionaryX()};

    EXPECT_EQ(object.getTypeID(), (UInt32) 'MVSt');
    EXPECT_EQ(map.getTypeID(), (UInt32) 'MMap');
    EXPECT_TRUE(object.canProvideValue('TIT2'));
    EXPECT_EQ(object.readFileData(0, 16).getSize(), 0u);
}

TEST(CMetadataObjectTests, DictionaryFormUsesTheItemIDText)
{
    CMetadataObject object;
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
    const std::vector<SCase> cases = {{"metaData", "metaData"}, {"metaData", ""}, {"specified", "metaData"}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.mLegacyKey) + "/" + testCase.mLegacyInnerKey);
        CString legacyKey(testCase.mLegacyKey);
        CString legacyInnerKey(testCase.mLegacyInnerKey);
        CDictionaryX legacy = legacyInnerKey.isEmpty() ? sValues(CString("old")) :
                sDictionaryWith(legacyInnerKey, sValues(CString("old")));

        CDictionaryX missing = sDictionaryWith(legacyKey, legacy);
        EXPECT_EQ(CMetadataObject(missing, legacyKey, legacyInnerKey).getString('TIT2'), CString("old"));

        CDictionaryX empty = missing;
        empty.setDictionary(CString("metadataMapInfo"), CDictionaryX());
        EXPECT_EQ(CMetadataObject(empty, legacyKey, legacyInnerKey).getString('TIT2'), CString("old"));

        CDictionaryX current = missing;
        current.setDictionary(CString("metadataMapInfo"), sValues(CString("new")));
        EXPECT_EQ(CMetadataObject(current, legacyKey, legacyInnerKey).getString('TIT2'), CString("new"));
    }
}

TEST(CMetadataObjectTests, EmptyDictionaryGivesNoValues)
{
    CMetadataObject object(CDictionaryX(), CString("metaData"), CString());

    EXPECT_EQ(sFormOf(object).getCount(), 0u);
    EXPECT_TRUE(object == CMetadataObject());
}

TEST(CMetadataObjectTests, RemovingTheLastValueDropsTheMap)
{
    CMetadataObject object;
    object.setUInt8('TRCK', 3);
    object.removeValue('TRCK');

    EXPECT_EQ(sFormOf(object).getCount(), 0u);
    EXPECT_TRUE(object == CMetadataObject());

    object.setUInt8('TRCK', 3);
    object.setUInt8('TPOS', 1);
    object.removeValue('TRCK');
    EXPECT_TRUE(object.hasValue('TPOS'));
    object.removeAllValues();
    EXPECT_TRUE(object == CMetadataObject());
    object.removeValue('TPOS');
    EXPECT_TRUE(object == CMetadataObject());
}

TEST(CMetadataObjectTests, AnEmptyTextIsAValue)
{
    CMetadataObject object;
    object.setString('TIT2', CString());

    EXPECT_TRUE(object.hasValue('TIT2'));
    EXPECT_TRUE(object != CMetadataObject());
    EXPECT_FALSE(CMetadataObject() == object);
}

TEST(CMetadataObjectTests, AssignmentCopiesAndSelfAssignmentKeeps)
{
    CMetadataObject object;
    object.setString('TIT2', CString("Song"));
    CMetadataObject& same = object;
    object = same;
    EXPECT_EQ(object.getString('TIT2'), CString("Song"));

    CMetadataObject other;
    other.setUInt32('TRCK', 4);
    other = object;
    EXPECT_FALSE(other.hasValue('TRCK'));
    EXPECT_TRUE(other == object);

    object.setString('TIT2', CString("Changed"));
    EXPECT_EQ(other.getString('TIT2'), CString("Song"));

    other = CMetadataObject();
    EXPECT_TRUE(other == CMetadataObject());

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

    CMetadataObject object(sDictionaryWith(CString("metadataMapInfo"), values), CString("metaData"), CString());
    CMetadataObject other(sDictionaryWith(CString("metadataMapInfo"), valuesAgain), CString("metaData"), CString());
    EXPECT_TRUE(object == other);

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

    dictionary.setString(CString("name"), CString("changed"));
    array += sNestedDictionary();
    EXPECT_EQ(object.getDictionary('DICT').getString(CString("name"), CString()), CString("inner"));
    EXPECT_EQ(object.getArray('LIST').getCount(), 1u);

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
    map.setFloat64('TRCK', 2.5);
    EXPECT_EQ(map.getValueCount(), 1u);
    EXPECT_EQ(map.getFloat64('TRCK'), 2.5);
    EXPECT_EQ(map.getUInt32('TRCK'), 2u);
    EXPECT_EQ(map.getDictionary().getValueType(CString("TRCK")), (UInt32) CDictionaryImplementation::kValueTypeNumber);

    map.setDictionary('DICT', sNestedDictionary());
    std::unique_ptr<CMetadataMap> copy(map.copy());
    map.removeAllValues();
    EXPECT_EQ(map.getValueCount(), 0u);
    EXPECT_EQ(copy->getValueCount(), 2u);
    EXPECT_EQ(copy->getDictionary('DICT').getString(CString("name"), CString()), CString("inner"));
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
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes.getBytePtr()), bytes.getSize());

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
