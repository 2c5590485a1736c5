/*
 * Checks that binary property lists are read into the right dictionaries, and that damaged or
 * hostile ones are refused or read as absent values. The bytes come from the platform writer, from
 * sList, which lays out hand-made objects, or from BinaryPropertyListShapes. The local sRead puts
 * them in a file and opens a dictionary over it, whose values are decoded as they are asked for. A
 * test therefore looks at two stages: the error of opening, which covers header, trailer and top
 * object, and then the lookups, where a bad object shows as a missing key. Decoded bytes are
 * counted across both stages, so a count is compared only after the lookups.
 */
#include "CArray.h"
#include "CBinaryPropertyList.h"
#include "CByteParceller.h"
#include "CDataSource.h"
#include "CFile.h"
#include "CData.h"
#include "CDictionary.h"
#include "CString.h"
#include "SLogRecorder.h"

#include "../../Host/PropertyList/PropertyListTestSupport.h"
#include "BinaryPropertyListShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace PropertyListTestSupport;

// Googletest makes a new fixture for each test, so each body runs with a log recorder of its own
// in place; the tests read the recorded errors through the recorder's static functions.
class CBinaryPropertyListTest : public testing::Test {
protected:
    SLogRecorder mLog;
};

void sAppendBigEndian(SBytes& bytes, UInt64 value, UInt32 width)
{
    // The highest byte goes first: 0x0102 with width 2 appends 01 then 02. Bytes of the value
    // above the width are dropped.
    for (UInt32 i = width; i > 0; i--)
        bytes.push_back((UInt8) (value >> (8 * (i - 1))));
}

// A list of the given objects (their bytes), with 1-byte offsets and references unless told otherwise.
// With the table first, the last object ends where the trailer begins.
SBytes sList(const std::vector<SBytes>& objects, bool isTableFirst = false)
{
    // The layout is an 8-byte header, the objects and the offset table in either order, and a
    // 32-byte trailer. For the single object 0xD0 the object is at 8, the table at 9 holds the
    // byte 8, and the whole is 42 bytes long.
    SBytes bytes = sBytes("bplist00");
    UInt64 tablePosition = isTableFirst ? bytes.size() : 0;
    // Positions count from the start of the data, so a table in front moves the objects back by
    // one byte for each of them: with three objects the first is at 8 + 3 = 11 instead of 8.
    UInt64 position = bytes.size() + (isTableFirst ? objects.size() : 0);
    SBytes table, objectBytes;
    for (const SBytes& object : objects) {
        // An offset has one byte, so each object must start below position 256; a longer list
        // would need wider offsets here and in the trailer.
        sAppendBigEndian(table, position, 1);
        objectBytes.insert(objectBytes.end(), object.begin(), object.end());
        position += object.size();
    }
    // With the objects in front, the table's place is known only once all of them have been
    // gathered.
    if (!isTableFirst)
        tablePosition = bytes.size() + objectBytes.size();
    bytes.insert(bytes.end(), isTableFirst ? table.begin() : objectBytes.begin(),
            isTableFirst ? table.end() : objectBytes.end());
    bytes.insert(bytes.end(), isTableFirst ? objectBytes.begin() : table.begin(),
            isTableFirst ? objectBytes.end() : table.end());
    UInt8 offsetSize = 1, referenceSize = 1;
    UInt64 topObject = 0;
    // The trailer starts with 6 bytes left at 0, then come the two sizes of one byte each and
    // three numbers of 8 bytes: 6 + 2 + 24 = 32. The first object in the list is the top one.
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(offsetSize);
    bytes.push_back(referenceSize);
    sAppendBigEndian(bytes, objects.size(), 8);
    sAppendBigEndian(bytes, topObject, 8);
    sAppendBigEndian(bytes, tablePosition, 8);

    return bytes;
}

SBytes sASCII(const std::string& text)
{
    // The low half of the marker is the length, so "k" becomes 0x51 and the letter. The text may
    // have at most 14 characters, because 15 there means that the length follows as an integer
    // object.
    SBytes bytes{(UInt8) (0x50 | text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A dictionary of one key whose value is object 1, the key being object 2.
SBytes sOneEntryDictionary()
{
    // The references to the keys come before those to the values, hence 2 and then 1. In a list,
    // this dictionary has to be object 0, followed by the value and then the key.
    return SBytes{0xD1, 2, 1};
}

// Through a file of its own, read whole into memory by a mapping or piece by piece; what the views decode goes to
// *decodedByteCount, which must outlive them.
CDictionary sRead(const SBytes& bytes, SError& error, bool isMapped = true, UInt64* decodedByteCount = nullptr)
{
    // A new number for each call gives each list its own file, so dictionaries from earlier calls
    // never have their bytes replaced while still in use.
    static int sCount = 0;
    std::string path = std::string(std::getenv("TMPDIR")) + "/list " + std::to_string(sCount++) + ".bplist";
    // The stream is a temporary that closes at the end of this statement, so all bytes are in the
    // file before a source is opened on it.
    std::ofstream(path, std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
    CFile file(CFilesystemPath(CString(path.c_str())));
    // The parceller ends with this call, while the dictionary returned is still asked for values
    // afterwards, so the views can't rely on this object being alive.
    CByteParceller parceller(isMapped ? (CDataSource*) new CMappedFileDataSource(file) :
            (CDataSource*) new CFileDataSource(file));

    return CBinaryPropertyList::dictionaryFrom(parceller, error, decodedByteCount);
}

// Asks for every value under the keys, into nested dictionaries and arrays of them, to a fixed depth.
void sWalk(const CDictionary& dictionary, const std::vector<CString>& keys, UInt32 depth)
{
    // The same keys are tried at each level. Starting from depth 0, dictionaries down to depth 4
    // are visited and nothing below them, which keeps the walk finite even for a list that
    // contains itself.
    for (const CString& key : keys) {
        if (!dictionary.contains(key))
            continue;
        const SDictionaryValue& value = dictionary.getValue(key);
        if ((value.mType == SDictionaryValue::kDictionary) && (depth < 4))
            sWalk(dictionary.getDictionary(key), keys, depth + 1);
        else if ((value.mType == SDictionaryValue::kArrayOfDictionaries) && (depth < 4))
            for (const CDictionary& item : dictionary.getArrayOfDictionaries(key, TNArray<CDictionary>()))
                sWalk(item, keys, depth + 1);
        else if (value.mType == SDictionaryValue::kArrayOfStrings)
            (void) dictionary.getArrayOfStrings(key, TNArray<CString>()).getCount();
    }
}

// Every value our reader makes must be the value the platform reader makes of the same bytes.
void sExpectSameValues(const CDictionary& dictionary, const CPropertyListDictionary& expected, const std::string& path)
{
    for (uint32_t i = 0; i < expected.getCount(); i++) {
        // A key without units is turned into an empty string, so the constructor that takes units
        // and a length is never given a null pointer.
        CString key(expected.getKeyAtIndex(i).getUnits() == nullptr ? CString() :
                CString((const UInt16*) expected.getKeyAtIndex(i).getUnits(), expected.getKeyAtIndex(i).getLength(),
                        CString::kEncodingUTF16Native));
        std::string where = path + "/" + key.getCString().getBytes();
        const CPropertyListObject& object = *expected.getObjectAtIndex(i);
        switch (object.getType()) {
            case CPropertyListObject::kTypeString: {
                const CText& text = object.getAs<CPropertyListString>()->getText();
                CString string = (text.getLength() == 0) ? CString() :
                        CString((const UInt16*) text.getUnits(), text.getLength(), CString::kEncodingUTF16Native);
                // The default differs from an expected empty string, so a missing key can't pass
                // for an empty value.
                EXPECT_TRUE(dictionary.getString(key, CString("absent")) == string) << where;
                break;
            }
            case CPropertyListObject::kTypeNumber: {
                const CPropertyListNumber& number = *object.getAs<CPropertyListNumber>();
                if (number.isFloatType()) {
                    EXPECT_EQ(dictionary.getFloat64(key, -1.0), number.getFloat64()) << where;
                    break;
                }
                // Only 1-byte integers come out signed where the platform reads them unsigned.
                SInt64 value = number.getSInt64();
                // A byte of 0xFF is 255 for the platform and -1 here. The cast maps 128 to -128
                // and 255 to -1, while 127 and 256 stay as they are.
                EXPECT_EQ(dictionary.getSInt64(key, 12345), ((value >= 128) && (value <= 255)) ? (SInt8) value : value)
                        << where;
                break;
            }
            case CPropertyListObject::kTypeBoolean:
                // True is recognised by the address of the one shared true object. The default is
                // the opposite of the expected value, so a missing key fails as well.
                EXPECT_EQ(dictionary.getBool(key, !(&object == &CPropertyListBoolean::getTrue())),
                        &object == &CPropertyListBoolean::getTrue()) << where;
                break;
            case CPropertyListObject::kTypeDictionary:
                ASSERT_TRUE(dictionary.contains(key)) << where;
                // The counts must match in full, so an entry whose value this reader leaves absent
                // still counts as a key.
                EXPECT_EQ(dictionary.getDictionary(key).getKeyCount(),
                        object.getAs<CPropertyListDictionary>()->getCount()) << where;
                sExpectSameValues(dictionary.getDictionary(key), *object.getAs<CPropertyListDictionary>(), where);
                break;
            default:
                // Data, dates, empty and mixed arrays are kinds this reader makes no value of.
                EXPECT_FALSE(dictionary.contains(key)) << where;
        }
    }
}

TEST_F(CBinaryPropertyListTest, ReadsWhatThePlatformWriterWritesAsThePlatformReaderDoes)
{
    TOwned<CPropertyListDictionary> sample = sRichSample();
    SBytes bytes = sWrite(*sample, CPropertyList::kFormatBinary);
    ASSERT_FALSE(bytes.empty());
    // The qualified name is needed because the sRead of this unnamed namespace hides the one that
    // the using directive brings in.
    TOwned<CPropertyListObject> platform = PropertyListTestSupport::sRead(bytes);
    ASSERT_NE(platform, nullptr);

    for (bool isMapped : {true, false}) {
        // The error starts as something other than kNoError, so the check below passes only if the
        // reader really writes its success. Tests of refused lists start from kNoError for the
        // same reason.
        SError error = 1;
        CDictionary dictionary = sRead(bytes, error, isMapped);
        EXPECT_EQ(error, kNoError);
        EXPECT_EQ(dictionary.getKeyCount(), sample->getCount());
        sExpectSameValues(dictionary, *platform->getAs<CPropertyListDictionary>(), "");
        EXPECT_EQ(dictionary.getSInt64(CString("byte"), 0), -1);
    }
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
}

TEST_F(CBinaryPropertyListTest, ReadsArraysOfStringsAndOfDictionariesFromThePlatformWriter)
{
    // The string "one" occurs twice and must come back at both places, in order. The second name
    // has a letter outside ASCII, so one array mixes both kinds of characters.
    TOwned<CPropertyListDictionary> root = sDictionary({
            {"names", sArray({sNewString("one"), sNewString("tw\xC3\xB6"), sNewString("one")}).release()},
            {"items", sArray({sDictionary({{"name", sNewString("a")}, {"size", CPropertyListNumber::createSInt64(7)}})
                    .release(), sDictionary({{"name", sNewString("b")}}).release()}).release()},
            {"numbers", sArray({CPropertyListNumber::createSInt64(1)}).release()},
    });
    SError error = 1;
    CDictionary dictionary = sRead(sWrite(*root, CPropertyList::kFormatBinary), error);
    ASSERT_EQ(error, kNoError);

    const TArray<CString>& names = dictionary.getArrayOfStrings(CString("names"), TNArray<CString>());
    ASSERT_EQ(names.getCount(), 3u);
    EXPECT_TRUE(names[0] == CString("one"));
    EXPECT_TRUE(names[1] == CString("tw\xC3\xB6"));
    EXPECT_TRUE(names[2] == CString("one"));

    const TArray<CDictionary>& items = dictionary.getArrayOfDictionaries(CString("items"), TNArray<CDictionary>());
    ASSERT_EQ(items.getCount(), 2u);
    EXPECT_TRUE(items[0].getString(CString("name"), CString()) == CString("a"));
    EXPECT_EQ(items[0].getUInt32(CString("size"), 0), 7u);
    EXPECT_TRUE(items[1].getString(CString("name"), CString()) == CString("b"));

    // An array of numbers is a kind this reader makes no value of.
    EXPECT_FALSE(dictionary.contains(CString("numbers")));
}

TEST_F(CBinaryPropertyListTest, OneByteIntegerIsSigned)
{
    SError error = 1;
    CDictionary dictionary = sRead(sList({sOneEntryDictionary(), {0x10, 0xFF}, sASCII("value")}), error);
    ASSERT_EQ(error, kNoError);
    EXPECT_EQ(dictionary.getSInt8(CString("value"), 0), -1);
    // The byte is widened with its sign before it is converted, so the unsigned result is
    // 4294967295 and not 255.
    EXPECT_EQ(dictionary.getUInt32(CString("value"), 0), std::numeric_limits<UInt32>::max());
    EXPECT_EQ(dictionary.getSInt32(CString("value"), 0), -1);
}

TEST_F(CBinaryPropertyListTest, ValuesOfEachMarker)
{
    // The low half of an integer or float marker is the power of two of its size: 0x11 has 2
    // bytes, 0x13 has 8, 0x22 is a float of 4. An mFloat64 of 0 marks an integer case, and only
    // then is mSInt64 compared, so a float case can't expect 0.
    struct SCase {
        const char* mName;
        SBytes mObject;
        SInt64 mSInt64;
        Float64 mFloat64;
    } cases[] = {
            {"2 bytes", {0x11, 0x01, 0x02}, 0x0102, 0},
            {"4 bytes", {0x12, 0xFF, 0xFF, 0xFF, 0xFE}, -2, 0},
            {"8 bytes", {0x13, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<SInt64>::min(), 0},
            {"float32", {0x22, 0x3F, 0xC0, 0x00, 0x00}, 0, 1.5},
            {"float64", {0x23, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 0, 3.141592653589793},
    };
    for (const SCase& testCase : cases) {
        SError error = 1;
        CDictionary dictionary = sRead(sList({sOneEntryDictionary(), testCase.mObject, sASCII("v")}), error);
        ASSERT_EQ(error, kNoError) << testCase.mName;
        if (testCase.mFloat64 != 0)
            EXPECT_EQ(dictionary.getFloat64(CString("v"), 0), testCase.mFloat64) << testCase.mName;
        else
            EXPECT_EQ(dictionary.getSInt64(CString("v"), 0), testCase.mSInt64) << testCase.mName;
    }

    SError error = 1;
    // Two entries are stored as both key references and then both value references: keys 3 and 4,
    // values 1 and 2. So "t" gets 0x09, which is true, and "f" gets 0x08, false. Each default
    // below is the opposite value.
    CDictionary dictionary = sRead(sList({SBytes{0xD2, 3, 4, 1, 2}, {0x09}, {0x08}, sASCII("t"), sASCII("f")}), error);
    EXPECT_TRUE(dictionary.getBool(CString("t"), false));
    EXPECT_FALSE(dictionary.getBool(CString("f"), true));
}

TEST_F(CBinaryPropertyListTest, StringsOfBothForms)
{
    // "aé€" as 3 UTF-16 units, read as 6 bytes.
    SBytes utf16{0x63, 0x00, 0x61, 0x00, 0xE9, 0x20, 0xAC};
    // A count nibble of 15 takes the length from the integer after the marker: 0x10 then 20.
    SBytes twentyBytes{0x5F, 0x10, 20};
    // The text must have exactly the 20 characters given in the length above, or the next object
    // would not start where the table says.
    std::string twenty = "twenty bytes of text";
    twentyBytes.insert(twentyBytes.end(), twenty.begin(), twenty.end());
    SError error = 1;
    CDictionary dictionary = sRead(sList({SBytes{0xD2, 3, 4, 1, 2}, utf16, twentyBytes, sASCII("u"), sASCII("l")}),
            error);
    ASSERT_EQ(error, kNoError);
    const CString& text = dictionary.getString(CString("u"), CString());
    EXPECT_EQ(text.getLength(), 3u);
    EXPECT_TRUE(text == CString("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_TRUE(dictionary.getString(CString("l"), CString()) == CString(twenty.c_str()));
}

TEST_F(CBinaryPropertyListTest, EmptyArrayReadsAsAbsent)
{
    SError error = 1;
    CDictionary dictionary = sRead(sList({sOneEntryDictionary(), {0xA0}, sASCII("list")}), error);
    ASSERT_EQ(error, kNoError);
    TNArray<CString> defaultValue(CString("default"));
    // The addresses are compared, not the contents: an absent key returns the caller's own
    // default, and an array of no items, 0xA0, is treated in just that way.
    EXPECT_EQ(&dictionary.getArrayOfStrings(CString("list"), defaultValue), &defaultValue);
}

TEST_F(CBinaryPropertyListTest, AValueAskedTwiceIsParsedOnce)
{
    SError error = 1;
    // Object 3, "text", serves three times: as a key of the outer dictionary, as the value under
    // that key, and as the key of the inner dictionary, where it leads to object 4, the integer 7.
    CDictionary dictionary = sRead(sList({SBytes{0xD2, 2, 3, 1, 3}, SBytes{0xD1, 3, 4}, sASCII("inner"),
            sASCII("text"), {0x10, 7}}), error);
    ASSERT_EQ(error, kNoError);
    const CDictionary& inner = dictionary.getDictionary(CString("inner"));
    // Equal addresses show that the second request returns the stored value. References handed out
    // earlier thus stay good when the same key is asked for again.
    EXPECT_EQ(&inner, &dictionary.getDictionary(CString("inner")));
    EXPECT_EQ(inner.getSInt32(CString("text"), 0), 7);
    const CString& text = dictionary.getString(CString("text"), CString());
    EXPECT_EQ(&text, &dictionary.getString(CString("text"), CString()));
    EXPECT_TRUE(text == CString("text"));
}

TEST_F(CBinaryPropertyListTest, DataThatIsNotAListIsRefused)
{
    SBytes valid = sList({SBytes{0xD0}});
    ASSERT_EQ(valid.size(), 8u + 1 + 1 + 32);
    SBytes wrongHeader = valid;
    wrongHeader[7] = '1';
    SBytes topArray = sList({SBytes{0xA0}});
    SBytes fortyBytes = sBytes("bplist00");
    // Header and trailer alone need 8 + 32 = 40 bytes. This is the shortest data that passes the
    // size check, and the 39 bytes below are the longest that fail it.
    fortyBytes.resize(40, 0);
    SBytes thirtyNine(valid.begin(), valid.begin() + 39);

    struct SCase {
        const char* mName;
        SBytes mBytes;
        const char* mLogText;
    } cases[] = {
            {"39 bytes", thirtyNine, "when checking data source size, in dictionaryFrom()"},
            // Reaches the trailer, whose sizes of 0 are refused.
            {"40 bytes", fortyBytes, "when validating trailer, in dictionaryFrom()"},
            {"header", wrongHeader, "when validating header, in dictionaryFrom()"},
            {"top array", topArray, "when top object is not a dictionary, in dictionaryFrom()"},
    };
    for (const SCase& testCase : cases) {
        // The log is emptied for each case, so that the single error counted below belongs to this
        // one; together with the search for its text, that shows which check refused the data.
        SLogRecorder::clear();
        SError error = kNoError;
        CDictionary dictionary = sRead(testCase.mBytes, error);
        EXPECT_EQ(error, kBinaryPropertyListUnknownFormatError) << testCase.mName;
        EXPECT_EQ(dictionary.getKeyCount(), 0u) << testCase.mName;
        EXPECT_EQ(SLogRecorder::getErrors().size(), 1u) << testCase.mName;
        EXPECT_GT(SLogRecorder::countErrors(std::string("CBinaryPropertyList.cpp - error \"binary property list has "
                "unknown format\" ") + testCase.mLogText), 0u) << testCase.mName;
    }

    // The counterpart to the refusals: a valid empty dictionary has 0 keys too, so only the error
    // tells it from refused data.
    SError error = 1;
    EXPECT_EQ(sRead(valid, error).getKeyCount(), 0u);
    EXPECT_EQ(error, kNoError);
}

// The trailer's fields, at their offsets from the end of the data.
void sSetTrailerField(SBytes& bytes, UInt32 offsetFromEnd, UInt64 value, UInt32 width)
{
    // The bytes go in highest first, like those of sAppendBigEndian, but over existing ones. The
    // width must not exceed the offset from the end: the table position, at 8 with width 8, fills
    // the last 8 bytes exactly.
    for (UInt32 i = 0; i < width; i++)
        bytes[bytes.size() - offsetFromEnd + i] = (UInt8) (value >> (8 * (width - 1 - i)));
}

TEST_F(CBinaryPropertyListTest, CorruptTrailersAreRefused)
{
    // The objects take 3 + 2 + 2 = 7 bytes from position 8, so the table is at 15, the trailer at
    // 18 and the end at 50. The cases below depend on these numbers.
    SBytes valid = sList({sOneEntryDictionary(), {0x10, 1}, sASCII("k")});
    // Each case spoils one field. Four objects would need table bytes 15 to 18, and 18 is already
    // the trailer. The largest count is there for overflow: 15 + (2^64 - 1) wraps to 14, which
    // would seem to lie inside the data. Top object 3 is one past the last, 2.
    struct SCase {
        const char* mName;
        UInt32 mOffsetFromEnd;
        UInt64 mValue;
        UInt32 mWidth;
    } cases[] = {
            {"offset size 0", 26, 0, 1},
            {"offset size 9", 26, 9, 1},
            {"reference size 0", 25, 0, 1},
            {"reference size 9", 25, 9, 1},
            {"no objects", 24, 0, 8},
            {"more objects than the table holds", 24, 4, 8},
            {"huge object count", 24, 0xFFFFFFFFFFFFFFFF, 8},
            {"top object beyond the table", 16, 3, 8},
            {"table inside the header", 8, 2, 8},
            {"table beyond the data", 8, 0x7FFFFFFFFFFFFFFF, 8},
            {"table inside the trailer", 8, valid.size() - 20, 8},
    };
    for (const SCase& testCase : cases) {
        SBytes bytes = valid;
        sSetTrailerField(bytes, testCase.mOffsetFromEnd, testCase.mValue, testCase.mWidth);
        SError error = kNoError;
        CDictionary dictionary = sRead(bytes, error);
        EXPECT_EQ(error, kBinaryPropertyListUnknownFormatError) << testCase.mName;
        EXPECT_EQ(dictionary.getKeyCount(), 0u) << testCase.mName;
    }
}

TEST_F(CBinaryPropertyListTest, CorruptObjectsReadAsAbsentWithoutReadingOutside)
{
    // These lists open without error, and the damage shows only on lookup. Where the key object is
    // the bad one, no key matches; otherwise the value is dropped. The cut integer needs 8 bytes
    // and has 2, with the trailer right behind them. The long string claims 2^63 - 1 characters,
    // the array 2^62 items with one reference byte. An array with one item of the wrong kind is
    // dropped as a whole.
    struct SCase {
        const char* mName;
        std::vector<SBytes> mObjects;
        bool mIsTableFirst = false;
    } cases[] = {
            {"value reference beyond the table", {SBytes{0xD1, 2, 9}, {0x10, 1}, sASCII("k")}},
            {"key reference beyond the table", {SBytes{0xD1, 9, 1}, {0x10, 1}, sASCII("k")}},
            {"integer cut by the trailer", {SBytes{0xD1, 1, 2}, sASCII("k"), {0x13, 1, 2}}, true},
            {"string longer than the data", {sOneEntryDictionary(), {0x10, 1}, {0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF, 'k'}}},
            {"array count beyond the data", {sOneEntryDictionary(), {0xAF, 0x13, 0x40, 0, 0, 0, 0, 0, 0, 0, 2},
                    sASCII("k")}},
            {"array of strings with a number", {sOneEntryDictionary(), {0xA2, 2, 3}, sASCII("k"), {0x10, 1}}},
            {"array of dictionaries with a string", {sOneEntryDictionary(), {0xA2, 3, 2}, sASCII("k"), {0xD0}}},
            {"data", {sOneEntryDictionary(), {0x42, 1, 2}, sASCII("k")}},
            {"date", {sOneEntryDictionary(), {0x33, 0, 0, 0, 0, 0, 0, 0, 0}, sASCII("k")}},
            {"null", {sOneEntryDictionary(), {0x00}, sASCII("k")}},
            {"16-byte integer", {sOneEntryDictionary(), {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                    sASCII("k")}},
            {"unknown marker", {sOneEntryDictionary(), {0xF0}, sASCII("k")}},
    };
    for (const SCase& testCase : cases) {
        SError error = 1;
        CDictionary dictionary = sRead(sList(testCase.mObjects, testCase.mIsTableFirst), error);
        EXPECT_EQ(error, kNoError) << testCase.mName;
        EXPECT_FALSE(dictionary.contains(CString("k"))) << testCase.mName;
        EXPECT_EQ(dictionary.getSInt32(CString("k"), 42), 42) << testCase.mName;
    }

    // An object position outside the data: the key object cannot be read, so no key matches.
    SBytes outside = sList({sOneEntryDictionary(), {0x10, 1}, sASCII("k")});
    // The last byte before the 32-byte trailer is the table's entry for object 2, the key. It now
    // says 240, in data of only 50 bytes.
    outside[outside.size() - 32 - 1] = 0xF0;
    SError error = 1;
    EXPECT_FALSE(sRead(outside, error).contains(CString("k")));
}

// Every single-byte change of a list that the platform writer made is read without reading outside the data, and
// every key can be asked for.
TEST_F(CBinaryPropertyListTest, ChangedBytesNeverReadOutsideTheData)
{
    SBytes valid = sWrite(*sRichSample(), CPropertyList::kFormatBinary);
    const UInt8 replacements[] = {0x00, 0x0F, 0x7F, 0x80, 0xFF};
    for (size_t position = 0; position < valid.size(); position++) {
        for (UInt8 replacement : replacements) {
            SBytes bytes = valid;
            bytes[position] = replacement;
            // The error isn't looked at, since a changed byte may leave the list valid or not. The
            // test has no expectations of its own: it passes if every variant can be opened and
            // asked without a crash.
            SError error;
            CDictionary dictionary = sRead(bytes, error);
            for (const char* key : {"ascii", "unicode", "sint8", "byte", "float32", "true", "data", "empty array",
                    "mixed array", "nested", "empty dictionary"}) {
                (void) dictionary.contains(CString(key));
                if (dictionary.contains(CString(key)) &&
                        (dictionary.getValue(CString(key)).mType == SDictionaryValue::kDictionary))
                    (void) dictionary.getDictionary(CString(key)).contains(CString("deeper"));
            }
        }
    }
}

TEST_F(CBinaryPropertyListTest, ObjectsSharedByOffsetAreDecodedOnceAndContainersViewedOnce)
{
    // The decoded bytes may be at most mDecodedBytesPerByte times the size of the list. Decoding
    // the aliased string anew for each key would take 50,000 x 200,000 = 10^10 characters. The
    // overlapping strings can't be shared in this way, so they are refused with an error and get
    // the wider bound.
    struct SCase {
        const char* mName;
        std::string mList;
        SError mError;
        UInt64 mDecodedBytesPerByte;
    } cases[] = {
        // 50,000 keys of one 200,000-character string, once 518 s to open.
        {"aliased string", BinaryPropertyListShapes::sAliasedString(50000, 200000), kNoError, 1},
        {"repeated container", BinaryPropertyListShapes::sRepeatedContainer(20000, 20000), kNoError, 1},
        {"overlapping strings", BinaryPropertyListShapes::sOverlappingStrings(1000),
                kBinaryPropertyListUnknownFormatError, CBinaryPropertyList::kDecodedBytesPerByte},
        {"self cycle", BinaryPropertyListShapes::sSelfCycle(), kNoError, 1},
        {"huge count", BinaryPropertyListShapes::sHugeCount(), kNoError, 1},
    };
    // The lookups of a view go entry by entry: a few keys show the repeated containers.
    std::vector<CString> keys = {CString("k"), CString(std::string(200000, 'a').c_str()), CString("k0"),
            CString("k1"), CString("k19999")};
    for (const SCase& testCase : cases) {
        // Declared before the dictionary, so it is destroyed after it: the views go on adding to
        // it for as long as they decode.
        UInt64 decodedByteCount = 0;
        SError error = 1;
        CDictionary dictionary = sRead(sBytes(testCase.mList), error, true, &decodedByteCount);
        EXPECT_EQ(error, testCase.mError) << testCase.mName;
        // The walk must come before the comparison, because opening the list decodes only a part
        // of what the count has to cover.
        sWalk(dictionary, keys, 0);
        EXPECT_LE(decodedByteCount, testCase.mDecodedBytesPerByte * testCase.mList.size()) << testCase.mName;
    }

    SError error = 1;
    CDictionary aliased = sRead(sBytes(BinaryPropertyListShapes::sAliasedString(1000, 5000)), error);
    EXPECT_EQ(aliased.getString(CString(std::string(5000, 'a').c_str()), CString()).getLength(), 5000U);
    // The array under "k0" is viewed; under "k1", the same array again, it is absent.
    CDictionary repeated = sRead(sBytes(BinaryPropertyListShapes::sRepeatedContainer(3, 4)), error);
    EXPECT_EQ(repeated.getArrayOfStrings(CString("k0"), TNArray<CString>()).getCount(), 4U);
    EXPECT_FALSE(repeated.contains(CString("k1")));
    // The dictionary inside itself is not viewed again.
    EXPECT_FALSE(sRead(sBytes(BinaryPropertyListShapes::sSelfCycle()), error).contains(CString("k")));
    // 2^63 entries claimed: the count is refused before it is doubled, and the view is empty.
    EXPECT_EQ(sRead(sBytes(BinaryPropertyListShapes::sHugeCount()), error).getKeyCount(), 0U);
    // In 64 bits, 2^63 doubled wraps to 0, which would look like a dictionary that fits into any
    // data; that is why the count has to be refused first. The refusal leaves this text in the
    // log.
    EXPECT_GT(SLogRecorder::countErrors("reading index"), 0u);
}

TEST_F(CBinaryPropertyListTest, MutatedListsStayWithinTheDecodeBound)
{
    SBytes sample = sWrite(*sRichSample(), CPropertyList::kFormatBinary);
    std::vector<std::string> seeds = BinaryPropertyListShapes::sHostileSeeds();
    seeds.emplace_back(sample.begin(), sample.end());
    // Only values under these keys are reached by the walk, so a new seed with other key names
    // needs them added here.
    std::vector<CString> keys = {CString("k"), CString(std::string(300, 'a').c_str()), CString("n")};
    for (const char* key : {"ascii", "unicode", "sint8", "byte", "float32", "true", "data", "empty array",
            "mixed array", "nested", "deeper", "empty dictionary"})
        keys.push_back(CString(key));
    for (UInt32 i = 0; i < 12; i++)
        keys.push_back(CString("k") + CString(i));

    BinaryPropertyListShapes::sMutate(seeds, 600, 47, [&](const std::string& list) {
        // Each list gets a count of its own. The dictionary is a temporary that lasts until the
        // walk returns, so the count is final when it is handed back. Nothing here compares it
        // with a bound; that is left to sMutate.
        UInt64 decodedByteCount = 0;
        SError error;
        sWalk(sRead(sBytes(list), error, true, &decodedByteCount), keys, 0);

        return decodedByteCount;
    });
}

TEST_F(CBinaryPropertyListTest, ChangingAViewStops)
{
    SError error;
    CDictionary dictionary = sRead(sList({sOneEntryDictionary(), {0x10, 1}, sASCII("k")}), error);
    // Views are read-only, and a change has to end the program rather than return. Googletest runs
    // the call in a child process, so this one goes on; the empty pattern accepts any message.
    EXPECT_DEATH(dictionary.set(CString("k"), (SInt32) 2), "");
}

} // namespace
