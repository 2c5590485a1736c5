/*
 * Exercises a dictionary through its handle: typed setters and getters, key order, copying and
 * sharing, equality, and the property lists it writes and reads. The list tests turn a dictionary
 * into bytes and compare these with hand-built ones, parse them back, damage them, or pass them
 * through a file to Python's plistlib. Handles share what is stored in them but copy what is taken
 * out, so some tests compare object addresses rather than values. Log recorders are created before
 * the call they watch and count the error lines it leaves.
 */
#include "CDictionaryX.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CNumber.h"
#include "CPropertyListDictionary.h"
#include "DocumentStorageTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <random>

using namespace DocumentStorageTestSupport;

namespace {

const CString kName("name"), kVersion("version"), kEnabled("enabled");

// The worked example: keys listed as "name", "version", "enabled".
CDictionaryX sExample()
{
    CDictionaryX dictionary;
    dictionary.setString(kName, CString("Untitled"));
    dictionary.setUInt32(kVersion, 3);
    dictionary.setBool(kEnabled, true);

    return dictionary;
}

// Gives the address of the object held under the key, so that a test can tell a shared object from
// an equal copy, which operator== cannot.
const Host::CPropertyListObject* sStoredObject(const CDictionaryX& dictionary, const CString& key)
{
    return CDictionaryX::getCFDictionaryRef(dictionary)->getObject(*key.getOSString());
}

// A binary property list ends in a 32-byte trailer whose byte 7 holds the width of object
// references, and size - 32 + 7 is size - 25. The list must be a complete one.
UInt8 sReferenceWidth(const CData& list)
{
    return static_cast<const UInt8*>(list.getBytePtr())[list.getSize() - 25];
}

} // namespace

TEST(CDictionaryXTests, TypedGettersFollowTheStoredNumber)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(CString("large"), 4000000000u);
    dictionary.setSInt32(CString("wide"), 300);
    dictionary.setFloat32(CString("real"), 2.5f);
    dictionary.setUInt64(CString("all"), 0xFFFFFFFFFFFFFFFF);

    UInt8 byteSize = 0;
    // 4000000000 is above the SInt32 maximum of 2147483647, so it is held as an 8-byte integer; in
    // four signed bytes it would come back negative from getSInt64.
    EXPECT_FALSE(dictionary.getNumber(CString("large"), CNumber::getZero()).isFloatType(byteSize));
    EXPECT_EQ(byteSize, 8);
    EXPECT_EQ(dictionary.getUInt32(CString("large"), 0), 4000000000u);
    EXPECT_EQ(dictionary.getSInt64(CString("large"), 0), 4000000000);
    // 300 is 256 + 44, and the narrow getter keeps the low eight bits rather than clamping to 255
    // or giving the default.
    EXPECT_EQ(dictionary.getUInt8(CString("wide"), 0), 44);
    EXPECT_EQ(dictionary.getSInt16(CString("wide"), 0), 300);
    EXPECT_EQ(dictionary.getSInt32(CString("real"), 0), 2);
    EXPECT_EQ(dictionary.getFloat64(CString("real"), 0.0), 2.5);
    // All 64 bits survive storage; the 8-bit getter then sees the low byte 0xFF, which is -1 when
    // signed.
    EXPECT_EQ(dictionary.getUInt64(CString("all"), 0), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(dictionary.getSInt8(CString("all"), 0), -1);

    // Absent keys give the default, unchanged by the getter's width rules.
    EXPECT_EQ(dictionary.getUInt8(CString("absent"), 200), 200);
    // A trip through a double would round this default to 2^64, and a narrower integer would cut
    // it, so it shows that the default is handed back untouched.
    EXPECT_EQ(dictionary.getUInt64(CString("absent"), 0xFFFFFFFFFFFFFFF0), 0xFFFFFFFFFFFFFFF0u);
    EXPECT_EQ(dictionary.getFloat32(CString("absent"), 1.25f), 1.25f);
    EXPECT_EQ(dictionary.getNumber(CString("absent"), CNumber((SInt8) 7)).getSInt64(), 7);

    SInt32 value = 0;
    // This overload answers through the pointer. For an absent key it writes the default instead
    // of leaving the old value, so the 300 becomes 5.
    dictionary.getSInt32(CString("wide"), &value, 5);
    EXPECT_EQ(value, 300);
    dictionary.getSInt32(CString("absent"), &value, 5);
    EXPECT_EQ(value, 5);
}

TEST(CDictionaryXTests, BooleansAreTrueOnlyForTheTrueObject)
{
    CDictionaryX dictionary;
    dictionary.setSInt32(CString("one"), 1);
    dictionary.setBool(CString("yes"), true);
    dictionary.setBool(CString("no"), false);

    // The key is present but holds a number, so the answer is false and not the default of true;
    // the default is for absent keys.
    EXPECT_FALSE(dictionary.getBool(CString("one"), true));
    EXPECT_TRUE(dictionary.getBool(CString("yes"), false));
    EXPECT_FALSE(dictionary.getBool(CString("no"), true));
    EXPECT_TRUE(dictionary.getBool(CString("absent"), true));
}

TEST(CDictionaryXTests, ValueTypesAndOtherKinds)
{
    CDictionaryX dictionary;
    dictionary.setBool(CString("bool"), true);
    dictionary.setArray(CString("array"), CArrayX());
    dictionary.setData(CString("data"), CData("\x01\x02", 2));
    dictionary.setDictionary(CString("dictionary"), CDictionaryX());
    dictionary.setFloat64(CString("number"), 1.0);
    dictionary.setString(CString("string"), CString("text"));

    const std::pair<const char*, UInt32> cases[] = {
            {"bool", 0}, {"array", 1}, {"data", 2}, {"dictionary", 3}, {"number", 4}, {"string", 5}, {"absent", 6},
    };
    // The cases pin the numeric values of the kinds, 0 to 5 for stored values and 6 for an absent
    // key, so renumbering them fails here.
    for (const auto& [key, valueType] : cases)
        EXPECT_EQ(dictionary.getValueType(CString(key)), valueType) << key;

    // A getter asked for another kind answers as for an absent key.
    EXPECT_TRUE(dictionary.getString(CString("number"), CString("default")) == CString("default"));
    EXPECT_EQ(dictionary.getSInt32(CString("string"), 9), 9);
    // These getters take no default, so a value of the wrong kind shows as an empty result.
    EXPECT_TRUE(dictionary.getData(CString("string")).isEmpty());
    EXPECT_EQ(dictionary.getDictionary(CString("array")).getCount(), 0u);
    EXPECT_EQ(dictionary.getArray(CString("data")).getCount(), 0u);
    EXPECT_TRUE(dictionary.getData(CString("data")) == CData("\x01\x02", 2));
    EXPECT_TRUE(dictionary.getString(CString("string"), CString::mEmpty) == CString("text"));
}

TEST(CDictionaryXTests, KeysAreExactAndKeepTheirOrder)
{
    CDictionaryX dictionary;
    dictionary.setSInt32(CString("b"), 1);
    dictionary.setSInt32(CString("B"), 2);
    dictionary.setSInt32(CString("a"), 3);
    // Setting "b" again replaces its value and keeps its place: the order stays b, B, a, and with
    // the accented key the count is 4, not 5.
    dictionary.setSInt32(CString("b"), 4);
    dictionary.setString(CString("caf\xC3\xA9"), CString("precomposed"));

    TArray<CString> keys = dictionary.getKeys();
    ASSERT_EQ(keys.getCount(), 4u);
    EXPECT_TRUE(keys[0] == CString("b"));
    EXPECT_TRUE(keys[1] == CString("B"));
    EXPECT_TRUE(keys[2] == CString("a"));
    EXPECT_EQ(dictionary.getSInt32(CString("b"), 0), 4);
    EXPECT_EQ(dictionary.getSInt32(CString("B"), 0), 2);
    // The decomposed form of the same text is another key.
    EXPECT_FALSE(dictionary.containsKey(CString("cafe\xCC\x81")));

    CArray values = dictionary.getValues();
    EXPECT_EQ(values.getCount(), 4u);
    // Values come in key order and as the same pointers getValue gives, so item 0 is the object
    // now stored under "b".
    EXPECT_EQ(values.getItemAt(0), dictionary.getValue(CString("b")));
    EXPECT_EQ(dictionary.getValue(CString("absent")), nullptr);

    // Removal closes the gap without reordering: "a" moves from index 2 to index 1.
    dictionary.removeKey(CString("B"));
    EXPECT_EQ(dictionary.getCount(), 3u);
    EXPECT_TRUE(dictionary.getKeys()[1] == CString("a"));
    dictionary.removeAllKeys();
    EXPECT_EQ(dictionary.getCount(), 0u);
}

TEST(CDictionaryXTests, StoredContainersAreSharedAndGettersCopy)
{
    CDictionaryX dictionary;
    CDictionaryX nested;
    CArrayX list;
    dictionary.setDictionary(CString("nested"), nested);
    dictionary.setArray(CString("list"), list);

    // Changes through the caller's handles show in the dictionary.
    nested.setSInt32(CString("added"), 1);
    list += CString("item");
    EXPECT_EQ(dictionary.getDictionary(CString("nested")).getSInt32(CString("added"), 0), 1);
    EXPECT_EQ(dictionary.getArray(CString("list")).getCount(), 1u);

    // Changes through what the getters hand out do not, until it is stored again.
    CDictionaryX gotten = dictionary.getDictionary(CString("nested"));
    gotten.setSInt32(CString("other"), 2);
    CArrayX gottenList = dictionary.getArray(CString("list"));
    gottenList += CString("second");
    EXPECT_FALSE(dictionary.getDictionary(CString("nested")).containsKey(CString("other")));
    EXPECT_EQ(dictionary.getArray(CString("list")).getCount(), 1u);
    dictionary.setDictionary(CString("nested"), gotten);
    dictionary.setArray(CString("list"), gottenList);
    EXPECT_TRUE(dictionary.getDictionary(CString("nested")).containsKey(CString("other")));
    EXPECT_EQ(dictionary.getArray(CString("list")).getCount(), 2u);
}

TEST(CDictionaryXTests, CopiesCopyOneLevel)
{
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("nested"), CDictionaryX());
    dictionary.setSInt32(CString("top"), 1);

    CDictionaryX copy(dictionary);
    CDictionaryX assigned;
    assigned = dictionary;
    // Self-assignment must leave the entries standing; an assignment that dropped its old content
    // before copying would have nothing left to copy.
    assigned = assigned;
    for (const CDictionaryX* other : {&copy, &assigned}) {
        // The outer dictionaries are separate objects, while the nested one is the same object in
        // all three.
        EXPECT_EQ(sStoredObject(*other, CString("nested")), sStoredObject(dictionary, CString("nested")));
        EXPECT_NE(CDictionaryX::getCFDictionaryRef(*other), CDictionaryX::getCFDictionaryRef(dictionary));
    }
    copy.setSInt32(CString("top"), 2);
    EXPECT_EQ(dictionary.getSInt32(CString("top"), 0), 1);
    EXPECT_EQ(assigned.getSInt32(CString("top"), 0), 1);

    // The platform dictionary is copied rather than adopted, so the new handle has another address
    // but equal entries. A null reference gives an empty dictionary.
    CDictionaryX fromPlatform = CDictionaryX::createWithCFDictionary(CDictionaryX::getCFDictionaryRef(dictionary));
    EXPECT_NE(CDictionaryX::getCFDictionaryRef(fromPlatform), CDictionaryX::getCFDictionaryRef(dictionary));
    EXPECT_TRUE(fromPlatform == dictionary);
    EXPECT_EQ(CDictionaryX::createWithCFDictionary(nullptr).getCount(), 0u);
}

TEST(CDictionaryXTests, CopyValueAndAddFrom)
{
    CDictionaryX target;
    target.setSInt32(CString("common"), 1);
    target.setSInt32(CString("own"), 2);
    CDictionaryX source;
    source.setString(CString("common"), CString("replaced"));
    source.setBool(CString("new"), true);

    target.copyValue(CString("new"), source);
    // Copying a key the source lacks adds no entry at all.
    target.copyValue(CString("absent"), source);
    EXPECT_TRUE(target.getBool(CString("new"), false));
    EXPECT_FALSE(target.containsKey(CString("absent")));

    // The source wins where keys meet: "common" turns from the number 1 into a string. "own"
    // stays, and common, own and new make 3.
    target.addFrom(source);
    EXPECT_EQ(target.getCount(), 3u);
    EXPECT_TRUE(target.getString(CString("common"), CString::mEmpty) == CString("replaced"));
    EXPECT_EQ(target.getSInt32(CString("own"), 0), 2);
}

TEST(CDictionaryXTests, EqualityByEntries)
{
    CDictionaryX first = sExample();
    CDictionaryX second;
    // The same entries as the example, in reverse order and with a 64-bit setter for the version,
    // so neither key order nor the setter's width may count.
    second.setBool(kEnabled, true);
    second.setSInt64(kVersion, 3);
    second.setString(kName, CString("Untitled"));
    EXPECT_TRUE(first == second);

    second.setSInt32(CString("extra"), 0);
    // Checked in both directions, because a comparison that only walked the left side's keys would
    // miss the extra one when the smaller dictionary stands there.
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(second == first);

    CDictionaryX integer, real;
    integer.setSInt32(CString("n"), 1);
    real.setFloat64(CString("n"), 1.0);
    // Numbers compare by value across integer and real, but the number 1 and the string "1" stay
    // different.
    EXPECT_TRUE(integer == real);
    real.setString(CString("n"), CString("1"));
    EXPECT_FALSE(integer == real);

    // Arrays compare by their items' identity: a copy shares the items, an equal list read apart does not.
    CArrayX list;
    list += CString("a");
    CDictionaryX withList;
    withList.setArray(CString("list"), list);
    CDictionaryX copy(withList);
    EXPECT_TRUE(copy == withList);
    // Writing and reading back makes a new object for "a", so the array has the same count and
    // text and still compares unequal.
    CDictionaryX readBack(withList.getBinaryPropertyListData());
    EXPECT_EQ(readBack.getArray(CString("list")).getCount(), 1u);
    EXPECT_FALSE(readBack == withList);

    // Nested dictionaries by their entries, an array in one still by its items' identity.
    CDictionaryX inner1, inner2, outer1, outer2;
    inner1.setString(kName, CString("a"));
    inner2.setString(kName, CString("a"));
    outer1.setDictionary(CString("inner"), inner1);
    outer2.setDictionary(CString("inner"), inner2);
    EXPECT_TRUE(outer1 == outer2);
    inner2.setBool(kEnabled, false);
    outer2.setDictionary(CString("inner"), inner2);
    EXPECT_FALSE(outer1 == outer2);
    CDictionaryX nestedList, nestedReadBack;
    nestedList.setDictionary(CString("inner"), withList);
    nestedReadBack.setDictionary(CString("inner"), readBack);
    // The copy shares the nested dictionary and through it the array's items; the one read back
    // has items of its own.
    EXPECT_TRUE(nestedList == CDictionaryX(nestedList));
    EXPECT_FALSE(nestedReadBack == nestedList);
}

TEST(CDictionaryXTests, ObjectCountBoundsWhatAListTakes)
{
    CArrayX strings;
    strings += CString("a");
    strings += CString("b");
    CDictionaryX nested;
    nested.setSInt32(CString("x"), 1);
    nested.setArray(CString("strings"), strings);
    CDictionaryX dictionary;
    // Two entries give 4 in the outer dictionary and 4 in the nested one, and the strings add 2,
    // which makes 10. The root is left out, and "x" counts at both levels although a list writes a
    // key once, so the result is an upper bound.
    dictionary.setDictionary(CString("nested"), nested);
    dictionary.setBool(CString("x"), true);

    // 2 per entry at both levels, plus the two strings.
    EXPECT_EQ(dictionary.getObjectCount(), 2u + 2u + 4u + 2u);
    EXPECT_EQ(CDictionaryX().getObjectCount(), 0u);
}

TEST(CDictionaryXTests, BinaryListOfTheEmptyDictionary)
{
    // The empty dictionary is the single byte 0xD0 at offset 8, right after the header, and the
    // one-byte offset table follows at 9: 8 + 1 + 1 + 32 bytes of trailer make 42.
    std::string expected = std::string("bplist00") + '\xD0' + '\x08' + sTrailer(1, 1, 1, 0, 9);
    EXPECT_EQ(sBytes(CDictionaryX().getBinaryPropertyListData()), expected);
    EXPECT_EQ(expected.size(), 42u);
    EXPECT_EQ(sBytes(CDictionaryX::mEmpty.getBinaryPropertyListData()), expected);
    EXPECT_TRUE(sExample().getBinaryPropertyListData(true).isEmpty());
}

TEST(CDictionaryXTests, BinaryListOfTheWorkedExample)
{
    // Objects start at 8, 13, 21, 29, 38, 40 and 41, which are the bytes 0x08 to 0x29 of the
    // offset table. The seven-byte root ends at 48, where the table begins, and 48 + 7 + 32 = 87.
    // "enabled" is a literal of its own because its e would otherwise count as another hex digit
    // of the escape before it. The explicit length 7 keeps the zero byte inside the root.
    std::string expected = std::string("bplist00") + "\x54name" + "\x57version" + "\x57" "enabled" +
            "\x58Untitled" + "\x10\x03" + "\x09" + std::string("\xD3\x00\x01\x02\x03\x04\x05", 7) +
            std::string("\x08\x0D\x15\x1D\x26\x28\x29", 7) + sTrailer(1, 1, 7, 6, 48);
    ASSERT_EQ(expected.size(), 87u);
    EXPECT_EQ(sBytes(sExample().getBinaryPropertyListData()), expected);
}

TEST(CDictionaryXTests, BinaryListsWriteEachKeyOnce)
{
    CDictionaryX nested;
    nested.setString(kName, CString("inner"));
    CDictionaryX dictionary;
    dictionary.setString(kName, CString("outer"));
    dictionary.setDictionary(CString("child"), nested);

    // "name" 0, "child" 1, "outer" 2, "inner" 3, the nested dictionary 4, the root 5.
    std::string list = sBytes(dictionary.getBinaryPropertyListData());
    // Equal first and last positions mean that the text occurs once, though both dictionaries use
    // the key.
    EXPECT_EQ(list.find("name"), list.rfind("name"));
    // 0xD1 marks a dictionary of one entry, followed by key reference 0 and value reference 3. In
    // the root, 0xD2 is followed by both keys, 0 and 1, and then by the values 2 and 4.
    EXPECT_NE(list.find(std::string("\xD1\x00\x03", 3)), std::string::npos);
    EXPECT_NE(list.find(std::string("\xD2\x00\x01\x02\x04", 5)), std::string::npos);
}

TEST(CDictionaryXTests, ReferenceWidthFollowsTheObjectCountBound)
{
    // 127 entries bound the list at 2 * 127 + 1 = 255 objects, whose references fit one byte; 128
    // entries give 257 and take two. The added 1 is the root, which getObjectCount leaves out.
    for (UInt32 count : {127u, 128u}) {
        CDictionaryX dictionary;
        for (UInt32 i = 0; i < count; i++)
            dictionary.setString(CString(i), CString("value"));
        EXPECT_EQ(dictionary.getObjectCount() + 1, 2 * count + 1);
        CData list = dictionary.getBinaryPropertyListData();
        EXPECT_EQ(sReferenceWidth(list), (count == 127) ? 1 : 2) << count;
        EXPECT_TRUE(CDictionaryX(list) == dictionary) << count;
    }
}

TEST(CDictionaryXTests, BinaryListsParseBack)
{
    CDictionaryX nested;
    // The length is passed because the data begins with a zero byte, where a C string would end.
    nested.setData(CString("data"), CData("\x00\xFF", 2));
    nested.setFloat32(CString("single"), 0.1f);
    CDictionaryX dictionary = sExample();
    dictionary.setDictionary(CString("nested"), nested);
    dictionary.setString(CString("unicode"), CString("caf\xC3\xA9 \xE2\x82\xAC"));
    dictionary.setSInt8(CString("negative"), -1);
    dictionary.setUInt64(CString("all"), 0xFFFFFFFFFFFFFFFF);
    dictionary.setFloat64(CString("double"), 0.1);
    // A binary list keeps string lengths up to 14 in the marker byte; a longer string like this
    // one carries its length in an integer after the marker.
    dictionary.setString(CString("long"), CString("a text of more than fourteen characters"));

    CDictionaryX readBack = CDictionaryX::createWithPropertyListData(dictionary.getBinaryPropertyListData());
    EXPECT_TRUE(readBack == dictionary);
    EXPECT_EQ(readBack.getUInt64(CString("all"), 0), 0xFFFFFFFFFFFFFFFFu);
    UInt8 byteSize = 0;
    // Equality would not show a float widened to 8 bytes, since numbers of different types but
    // equal value compare equal, so the stored size is checked on its own.
    EXPECT_TRUE(readBack.getDictionary(CString("nested")).getNumber(CString("single"), CNumber::getZero())
            .isFloatType(byteSize));
    EXPECT_EQ(byteSize, 4);
    // Writing the parsed dictionary again must give the same bytes, which also pins the key order
    // that equality ignores.
    EXPECT_EQ(readBack.getBinaryPropertyListData(), dictionary.getBinaryPropertyListData());
}

TEST(CDictionaryXTests, XMLListsAreReadToo)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>name</key><string>Untitled</string><key>version</key><integer>3</integer>"
            "<key>enabled</key><true/></dict></plist>";
    EXPECT_TRUE(CDictionaryX(sData(xml)) == sExample());
}

TEST(CDictionaryXTests, BytesThatGiveNoDictionaryGiveAnEmptyOneAndOneLogLine)
{
    // The cases fail at different depths: no bytes, no known header, a header alone, a header and
    // one string without a trailer, and a well-formed list whose root is an array.
    const std::string cases[] = {
            "", "garbage bytes", "bplist00", std::string("bplist00\x55hello", 14),
            "<?xml version=\"1.0\"?><plist><array><string>a</string></array></plist>",
    };
    for (const std::string& bytes : cases) {
        SLogRecorder log;
        // The recorder is new in each round, so the exact count covers this constructor alone and
        // also catches a second line for the same failure.
        CDictionaryX dictionary(sData(bytes));
        EXPECT_EQ(dictionary.getCount(), 0u) << bytes;
        EXPECT_EQ(SLogRecorder::getErrors().size(), 1u) << bytes;
        EXPECT_EQ(SLogRecorder::countErrors("when creating CFDictionaryRef from XML data, in "
                "CDictionaryCFImplementation()"), 1u) << bytes;
        EXPECT_EQ(dictionary.getImplementation().getImplementationKind(), (OSType) 'CFDi');
    }
}

TEST(CDictionaryXTests, MutatedBinaryListsNeverReadOutsideTheirBytes)
{
    CDictionaryX dictionary = sExample();
    CArrayX list;
    list += CString("one");
    list += CString("two");
    dictionary.setArray(CString("list"), list);
    dictionary.setData(CString("data"), CData("bytes", 5));
    std::string valid = sBytes(dictionary.getBinaryPropertyListData());

    // The fixed seed and plain remainders repeat the same mutations on every run, so a failing
    // round can be reproduced.
    std::mt19937 random(6);
    for (int round = 0; round < 3000; round++) {
        std::string mutated = valid;
        if (round % 3 == 0)
            mutated.resize(random() % mutated.size());
        // One to four single-bit flips follow, in shortened lists too; the same bit may be picked
        // twice and flip back. The emptiness test in the loop prevents a remainder by zero after a
        // cut to no bytes.
        int flips = 1 + (int) (random() % 4);
        for (int i = 0; (i < flips) && !mutated.empty(); i++)
            mutated[random() % mutated.size()] ^= (char) (1 << (random() % 8));

        // The reader sees exactly these bytes, so AddressSanitizer catches a read past them.
        std::unique_ptr<char[]> bytes(new char[mutated.size() + 1]);
        mutated.copy(bytes.get(), mutated.size());
        CDictionaryX readBack(CData(bytes.get(), (UInt32) mutated.size(), false));
        // Writing the result walks the parsed values as well, so damage that got through parsing
        // can show here. The returned bytes do not matter.
        readBack.getBinaryPropertyListData();
    }
}

TEST(CDictionaryXTests, EmptyConstantAndRawValues)
{
    EXPECT_EQ(CDictionaryX::mEmpty.getCount(), 0u);
    EXPECT_EQ(CDictionaryX::mEmpty.getImplementation().getImplementationKind(), (OSType) 'CFDi');
    CDictionaryX copy(CDictionaryX::mEmpty);
    copy.setBool(CString("changed"), true);
    EXPECT_EQ(CDictionaryX::mEmpty.getCount(), 0u);

    // The first raw value drops the property-list values; raw values have no kind and write no list.
    int plain = 0;
    // Until here the copy holds "changed", so the count of 1 shows that this entry went when the
    // raw pointer came in.
    copy.setValue(CString("raw"), &plain);
    EXPECT_EQ(copy.getCount(), 1u);
    EXPECT_EQ(copy.getValue(CString("raw")), &plain);
    EXPECT_EQ(copy.getValueType(CString("raw")), 6u);
    EXPECT_FALSE(copy.getBool(CString("raw"), false));
    // The recorder starts only now, so the one error it counts belongs to the list that could not
    // be written.
    SLogRecorder log;
    EXPECT_TRUE(copy.getBinaryPropertyListData().isEmpty());
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1u);
}

TEST(CDictionaryXDeathTests, TypedValuesDoNotMixWithRawOnes)
{
    CDictionaryX dictionary;
    int plain = 0;
    dictionary.setValue(CString("raw"), &plain);
    // The statement runs in a child process, which is expected to die of SIGABRT, while the test
    // process itself goes on.
    EXPECT_EXIT(dictionary.setBool(CString("typed"), true), testing::KilledBySignal(SIGABRT), "");
}

TEST(CDictionaryXTests, WrittenListsReadByPlistlib)
{
    CDictionaryX dictionary = sExample();
    CArrayX list;
    list += CNumber((SInt8) -1);
    list += CNumber(2.5);
    dictionary.setArray(CString("list"), list);
    dictionary.setData(CString("data"), CData("\x00\x01", 2));
    dictionary.setString(CString("unicode"), CString("caf\xC3\xA9"));
    // With the six entries above, these 200 make the 206 the script expects. They also take the
    // object count past 255, so plistlib has to follow two-byte references.
    for (UInt32 i = 0; i < 200; i++)
        dictionary.setUInt32(CString("key ") + CString(i), i * 1000);
    std::filesystem::path path = sTemporaryPath("witness.plist");
    sSave(sBytes(dictionary.getBinaryPropertyListData()), path);

    const char* script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
ok = (d['name'] == 'Untitled' and d['version'] == 3 and d['enabled'] is True and d['list'] == [-1, 2.5] and
      d['data'] == b'\x00\x01' and d['unicode'] == 'caf\u00e9' and d['key 199'] == 199000 and len(d) == 206)
sys.exit(0 if ok else 1)
)";
    EXPECT_EQ(sRunPython(script, {path.string()}), 0);
}

TEST(CDictionaryXTests, ListsWrittenByPlistlibAreRead)
{
    std::filesystem::path path = sTemporaryPath("from-plistlib.plist");
    // The numbers need different encodings: 70000 does not fit two bytes, and plistlib writes
    // 2**64 - 1 as a 16-byte integer because it lies beyond the signed 64-bit range.
    const char* script = R"(
import plistlib, sys
value = {'name': 'Untitled', 'count': 70000, 'ratio': 0.5, 'flag': False, 'blob': b'\xff',
         'records': [{'title': 'one'}, {'title': 'two'}], 'big': 2**64 - 1}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
)";
    // Fatal, since without the file the checks below would have nothing to read.
    ASSERT_EQ(sRunPython(script, {path.string()}), 0);

    CDictionaryX dictionary(sData(sLoad(path)));
    EXPECT_TRUE(dictionary.getString(CString("name"), CString::mEmpty) == CString("Untitled"));
    EXPECT_EQ(dictionary.getSInt32(CString("count"), 0), 70000);
    EXPECT_EQ(dictionary.getFloat64(CString("ratio"), 0.0), 0.5);
    EXPECT_FALSE(dictionary.getBool(CString("flag"), true));
    EXPECT_TRUE(dictionary.getData(CString("blob")) == CData("\xFF", 1));
    EXPECT_EQ(dictionary.getUInt64(CString("big"), 0), 0xFFFFFFFFFFFFFFFFu);
    CArrayX records = dictionary.getArray(CString("records"));
    // Type and count are asserted first, so index 1 is read as a dictionary only when there is
    // one.
    ASSERT_EQ(records.getItemType(), CArrayX::kItemTypeDictionary);
    ASSERT_EQ(records.getCount(), 2u);
    EXPECT_TRUE(records.getDictionaryAtIndex(1).getString(CString("title"), CString::mEmpty) == CString("two"));
}

// Bytes from anyone: a dictionary in either form is read, everything else is false, and nothing is logged.
TEST(CDictionaryXTests, ReadingADictionaryFromAnyBytesIsQuiet)
{
    CDictionaryX written;
    written.setString(CString("name"), CString("Archive"));
    CData binary = written.getBinaryPropertyListData();
    auto bytes = [](const std::string& text) { return CData(text.data(), (UInt32) text.size()); };
    // Half of the binary list keeps the header but not the whole trailer, so the truncated case
    // looks right only at its start.
    const std::pair<const char*, CData> cases[] = {
            {"binary", binary},
            {"XML", bytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key>"
                          "<string>Archive</string></dict></plist>")},
            {"empty", CData()},
            {"garbage", bytes("bplist00 garbage")},
            {"an array", bytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")},
            {"truncated", CData(binary.getBytePtr(), binary.getSize() / 2)},
    };
    for (const auto& [name, data] : cases) {
        SLogRecorder log;
        CDictionaryX read;
        // The outcome is in the return value, unlike with the constructor, which logs an error and
        // gives an empty dictionary. The content is therefore checked only after true.
        bool isDictionary = CDictionaryX::readPropertyListDictionary(data, read);
        EXPECT_EQ(isDictionary, (std::string(name) == "binary") || (std::string(name) == "XML")) << name;
        if (isDictionary)
            EXPECT_EQ(read.getString(CString("name"), CString()), CString("Archive")) << name;
        EXPECT_TRUE(log.getErrors().empty()) << name;
    }
}
