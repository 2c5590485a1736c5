/*
 * Tests writing and reading binary property lists through CPropertyList. Writer tests compare the
 * output with hand-built bytes; reader tests assemble lists from raw objects, many of them
 * malformed, and check the value or error that comes back. Later tests damage sound lists and feed
 * in shapes whose references fan out, to show that decoding stays within a multiple of the input
 * size. A list consists of the header, the objects, a table of their offsets and a 32-byte
 * trailer, and objects name one another by their index in that table.
 */
#include "BinaryPropertyListShapes.h"
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

using namespace PropertyListTestSupport;
using BinaryPropertyListShapes::sBigEndian;
using BinaryPropertyListShapes::sTrailer;

namespace {

// A list made of the given objects in order (references inside them already in referenceWidth bytes).
SBytes sAssemble(const std::vector<std::string>& objects, uint64_t top, uint8_t referenceWidth = 1)
{
    // References are indexes into the given objects, so their order matters; top names the root in
    // the same way.
    return sBytes(BinaryPropertyListShapes::sAssemble(objects, top, referenceWidth));
}

// What reading the bytes decoded; the object itself is dropped.
uint64_t sDecodedByteCount(const SBytes& data, bool* isRead = nullptr)
{
    // Starts at the largest value, so a count that the read never reported fails the upper bounds
    // tested with it.
    uint64_t decodedByteCount = ~0ULL;
    TOwned<CPropertyListObject> object(
            CPropertyList::createWithData(data.data(), data.size(), nullptr, nullptr, &decodedByteCount));
    if (isRead != nullptr)
        *isRead = object != nullptr;

    return decodedByteCount;
}

SBytes sBinary(const CPropertyListObject& root)
{
    return sWrite(root, CPropertyList::kFormatBinary);
}

// The bytes of the one value object of a dictionary {"k": value}: after the header and the key object "k".
std::string sValueObject(const CPropertyListObject* value)
{
    // Works for a value that is a single object, such as a leaf or an empty array; the items of a
    // filled container would be further objects in the same stretch.
    SBytes data = sBinary(*sDictionary({{"k", value}}));
    // The value runs from offset 10 to the dictionary object, which takes the last 3 bytes before the table.
    uint64_t tableOffset = 0;
    // The trailer's last 8 bytes give the table's offset, high byte first. For an empty string the
    // value is byte 10, the dictionary takes 11 to 13 and the table starts at 14, so the slice is
    // the single byte 50.
    for (size_t i = data.size() - 8; i < data.size(); i++)
        tableOffset = (tableOffset << 8) | data[i];

    return std::string(data.begin() + 10, data.begin() + (long) tableOffset - 3);
}

int64_t sReadInteger(const std::string& valueObject)
{
    // The key is object 0, the value 1 and the dictionary 2, which is the top. The dictionary's
    // literal states its length because it contains a zero byte.
    TOwned<CPropertyListObject> root = sRead(sAssemble({"\x51k", valueObject, std::string("\xD1\x00\x01", 3)}, 2));
    // A refused list gives a fixed number, which table rows use to say that nothing may be read.
    if (root == nullptr)
        return 0x7EADBEEF;

    return root->getAs<CPropertyListDictionary>()->getObject(*sText("k"))->getAs<CPropertyListNumber>()->getSInt64();
}

} // namespace

TEST(CPropertyListBinaryTests, WritesTheEmptyDictionaryIn42Bytes)
{
    // Header 8, object 1, offset 1 and trailer 32 make 42 bytes. The only offset is 8, just past
    // the header, and the table follows at 9.
    SBytes expected = sBytes("bplist00\xD0\x08" + sTrailer(1, 1, 1, 0, 9));
    SBytes data = sBinary(*sDictionary({}));
    EXPECT_EQ(data.size(), 42U);
    EXPECT_EQ(data, expected);
}

TEST(CPropertyListBinaryTests, WritesKeysThenValuesThenTheDictionary)
{
    TOwned<CPropertyListDictionary> dictionary = sDictionary({{"name", sNewString("Untitled")},
            {"version", CPropertyListNumber::createSInt64(3)}, {"enabled", sNewBoolean(true)}});
    // Offsets add up from the object sizes: name starts at 8 and takes 5 bytes, so version starts
    // at 13 (0D), and the others at 21, 29, 38, 40 and 41, with the table at 48. Seven offsets and
    // the trailer bring that to 87. The text enabled is split from its marker because its e would
    // be read as part of the hex escape.
    SBytes expected = sBytes(std::string("bplist00") + "\x54name" + "\x57version" + "\x57" "enabled" +
            "\x58Untitled" + "\x10\x03" + "\x09" + std::string("\xD3\x00\x01\x02\x03\x04\x05", 7) +
            "\x08\x0D\x15\x1D\x26\x28\x29" + sTrailer(1, 1, 7, 6, 48));
    SBytes data = sBinary(*dictionary);
    EXPECT_EQ(data.size(), 87U);
    EXPECT_EQ(data, expected);
}

TEST(CPropertyListBinaryTests, WritesEachKeyTextOncePerList)
{
    // The nested dictionary refers to its parent's "name"; value strings are written every time.
    TOwned<CPropertyListDictionary> dictionary = sDictionary({{"name", sNewString("name")},
            {"child", sDictionary({{"name", sNewString("name")}}).release()}});
    // Objects 0 and 1 are the keys, 2 and 3 the two value strings, 4 the child and 5 the parent.
    // The child's D1 00 03 names key 0 again, so name is written three times and not four.
    std::string expected = std::string("bplist00") + "\x54name" + "\x55" "child" + "\x54name" + "\x54name" +
            std::string("\xD1\x00\x03", 3) + std::string("\xD2\x00\x01\x02\x04", 5);
    SBytes data = sBinary(*dictionary);
    ASSERT_GE(data.size(), expected.size());
    EXPECT_EQ(std::string(data.begin(), data.begin() + (long) expected.size()), expected);
    // The count fills bytes 8 to 15 of the trailer, high byte first, so its low byte lies 17 from
    // the end. The top object is the next field, with its low byte 9 from the end.
    EXPECT_EQ(data[data.size() - 17], 6);  // the object count
    EXPECT_EQ(data[data.size() - 9], 5);   // the top object
}

TEST(CPropertyListBinaryTests, ChoosesTheReferenceWidthFromTheObjectCountBound)
{
    // A dictionary of n strings bounds 2n + 1 objects: 127 gives 255 and keeps to 1 byte, 128
    // gives 257 and needs 2. Likewise 32767 gives 65535, still 2 bytes, and 32768 gives 65537,
    // which takes 3.
    struct SCase {
        uint32_t mEntryCount;
        uint32_t mReferenceWidth;
    } cases[] = {{0, 1}, {127, 1}, {128, 2}, {32767, 2}, {32768, 3}};
    for (const SCase& testCase : cases) {
        TOwned<CPropertyListDictionary> dictionary(CPropertyListDictionary::create());
        for (uint32_t i = 0; i < testCase.mEntryCount; i++)
            dictionary->setObject(*sText("key " + std::to_string(i)), *sString("value " + std::to_string(i)));
        EXPECT_EQ(CPropertyList::getBinaryReferenceWidth(*dictionary), testCase.mReferenceWidth);

        SBytes data = sBinary(*dictionary);
        // The reference width is byte 7 of the trailer, 25 from the end, and must agree with the
        // width computed above before writing.
        EXPECT_EQ(data[data.size() - 25], testCase.mReferenceWidth) << testCase.mEntryCount;
        TOwned<CPropertyListObject> readBack = sRead(data);
        ASSERT_NE(readBack, nullptr);
        EXPECT_TRUE(readBack->equals(*dictionary)) << testCase.mEntryCount;
    }

    // Nested containers count too: an array of two arrays of 3 and 4 strings bounds 9 objects.
    TOwned<CPropertyListArray> array = sArray({sArray({sNewString("a"), sNewString("b"), sNewString("c")}).release(),
            sArray({sNewString("d"), sNewString("e"), sNewString("f"), sNewString("g")}).release()});
    TOwned<CPropertyListDictionary> wide(CPropertyListDictionary::create());
    // The same array counts again under each key. Without its items the bound would be 2 × 122 + 1
    // = 245 and 1 byte would do, so a width of 2 shows that nested items are counted.
    for (uint32_t i = 0; i < 122; i++)
        wide->setObject(*sText(std::to_string(i)), *array);
    // 122 × (2 + 9) + 1 = 1343 objects bounded: 2 bytes.
    EXPECT_EQ(CPropertyList::getBinaryReferenceWidth(*wide), 2U);
}

TEST(CPropertyListBinaryTests, WritesValuesInTheirSmallestForms)
{
    // Integers of 1, 2 and 4 bytes read back as unsigned, so -1 takes all 8 bytes while 0xFFFFFFFF
    // needs 4. Fourteen characters fit the marker 5E; fifteen need 5F with the count 10 0F behind
    // it. The UTF-8 bytes C3 A9 are one character and become one 16-bit unit, 00 E9.
    struct SCase {
        const CPropertyListObject* mValue;
        std::string mBytes;
    } cases[] = {
        {sNewString(""), "\x50"},
        {sNewString("fourteen chars"), "\x5E" "fourteen chars"},
        {sNewString("fifteen chars !"), "\x5F\x10\x0F" "fifteen chars !"},
        {sNewString("\xC3\xA9"), std::string("\x61\x00\xE9", 3)},
        {CPropertyListNumber::createSInt8(-1), "\x13" + std::string(8, '\xFF')},
        {CPropertyListNumber::createSInt64(0xFFFFFFFF), "\x12\xFF\xFF\xFF\xFF"},
        {CPropertyListNumber::createSInt64(256), std::string("\x11\x01\x00", 3)},
        {CPropertyListNumber::createSInt64(255), "\x10\xFF"},
        {CPropertyListNumber::createSInt64(0x100000000), std::string("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
        {CPropertyListNumber::createFloat32(1.5f), std::string("\x22\x3F\xC0\x00\x00", 5)},
        {CPropertyListNumber::createFloat64(1.5), std::string("\x23\x3F\xF8\x00\x00\x00\x00\x00\x00", 9)},
        {CPropertyListDate::create(1.0), std::string("\x33\x3F\xF0\x00\x00\x00\x00\x00\x00", 9)},
        {sNewBoolean(false), "\x08"},
        {sNewData("abc"), "\x43" "abc"},
        {sArray({}).release(), "\xA0"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sValueObject(testCase.mValue), testCase.mBytes);
}

TEST(CPropertyListBinaryTests, OffsetWidthFollowsTheOffsetTableOffset)
{
    // Header 8, key 2, data 3 + n, dictionary 3: the table starts at 16 + n.
    for (auto [size, width] : {std::pair{239U, 1}, std::pair{240U, 2}}) {
        // With 239 bytes the table starts at 255, the last offset that 1 byte can hold; with 240
        // it starts at 256. The data object has 3 bytes before its contents because a count past
        // 14 follows the marker as an integer.
        SBytes data = sBinary(*sDictionary({{"k", sNewData(std::string(size, 'x'))}}));
        EXPECT_EQ(data[data.size() - 26], width) << size;
        // The three offsets belong to the key, the data and the dictionary: 239 gives 255 + 3 + 32
        // = 290 bytes, 240 gives 256 + 6 + 32 = 294.
        EXPECT_EQ(data.size(), 16 + size + 3 * width + 32);
    }
}

TEST(CPropertyListBinaryTests, ReadsIntegersAsThePlatformParserDoes)
{
    // 1, 2 and 4 bytes unsigned, 8 bytes two's complement, 16 bytes when they fit in 64 bits.
    struct SCase {
        // In the 16-byte rows the first 8 bytes are the high half. A high half of zero keeps the
        // low 64 bits as they stand, so eight FF bytes there read as -1. A high half of FF with a
        // low half of zero is -2^64, which 64 bits cannot hold.
        std::string mObject;
        int64_t mValue;
    } cases[] = {
        {"\x10\xFF", 255},
        {"\x11\xFF\xFF", 65535},
        {"\x12\xFF\xFF\xFF\xFF", 4294967295},
        {"\x13" + std::string(8, '\xFF'), -1},
        {"\x14" + std::string(8, '\0') + std::string(8, '\xFF'), -1},
        {"\x14" + std::string(8, '\xFF') + std::string(8, '\xFF'), -1},
        {"\x14" + std::string(15, '\0') + "\x2A", 42},
        {"\x14" + std::string(7, '\0') + "\x01" + std::string(8, '\0'), 0x7EADBEEF},   // too large: no list
        {"\x14" + std::string(8, '\xFF') + std::string(8, '\0'), 0x7EADBEEF},          // too small
        {"\x15" + std::string(32, '\0'), 0x7EADBEEF},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sReadInteger(testCase.mObject), testCase.mValue);
}

TEST(CPropertyListBinaryTests, ReadsWhatTheWritersLeaveOpen)
{
    // The first of two equal keys wins.
    TOwned<CPropertyListObject> duplicate = sRead(sAssemble({"\x51k", "\x10\x01", "\x10\x02",
            std::string("\xD2\x00\x00\x01\x02", 5)}, 3));
    // Both key references name object 0, and the values are 1 and 2, so the entry for 2 is the one
    // dropped.
    ASSERT_NE(duplicate, nullptr);
    const CPropertyListDictionary* dictionary = duplicate->getAs<CPropertyListDictionary>();
    ASSERT_EQ(dictionary->getCount(), 1U);
    EXPECT_EQ(dictionary->getObject(*sText("k"))->getAs<CPropertyListNumber>()->getSInt64(), 1);

    // A top object of another kind; a leaf referred to twice is one object; a long count; UTF-16 text.
    TOwned<CPropertyListObject> array = sRead(sAssemble({"\x5F\x10\x14" + std::string(20, 'x'),
            std::string("\x63\x00\x41\xD8\x3C\xDF\xB5", 7), std::string("\xA3\x00\x00\x01", 4)}, 2));
    ASSERT_NE(array, nullptr);
    const CPropertyListArray* items = array->getAs<CPropertyListArray>();
    ASSERT_EQ(items->getCount(), 3U);
    // Comparing pointers rather than contents shows that the leaf was not decoded into two
    // objects.
    EXPECT_EQ(items->getValueAtIndex(0), items->getValueAtIndex(1));
    EXPECT_EQ(items->getObjectAtIndex(0)->getAs<CPropertyListString>()->getText().getLength(), 20U);
    // The count of 3 in the marker 63 covers the A and the surrogate pair D83C DFB5, which
    // together form two characters.
    EXPECT_EQ(sUnits(items->getObjectAtIndex(2)->getAs<CPropertyListString>()->getText()), u"A\U0001F3B5");
}

TEST(CPropertyListBinaryTests, RefusesMalformedLists)
{
    std::string header = "bplist00";
    std::string emptyDictionary = "bplist00\xD0\x08";
    std::vector<std::string> deepChain;
    // Each array holds one reference, to the object after it. The chain has 601 objects with the
    // empty array at its end, more than 1 byte can number, so references take 2 bytes.
    for (uint32_t i = 0; i < 600; i++)
        deepChain.push_back("\xA1" + sBigEndian(i + 1, 2));
    deepChain.push_back("\xA0");
    // Thirty levels of arrays that each refer twice to the next: 2^30 items if followed naively.
    std::vector<std::string> doubling;
    // Objects 0 to 29 each name the following one twice, and object 30 is an empty string.
    for (uint32_t i = 0; i < 30; i++)
        doubling.push_back("\xA2" + std::string(2, (char) (i + 1)));
    doubling.push_back("\x50");

    // The trailer rows start from the empty dictionary, which is sound with 1, 1, 1, 0, 9, and
    // change one number each. In other rows an object claims more than it has: AF 10 40 announces
    // 64 references and brings none, 5F 10 30 announces 48 characters and brings 3, and A1 05
    // names object 5 in a list of one. Among these rows, only the unknown version has an error of
    // its own.
    struct SCase {
        const char* mName;
        SBytes mData;
        uint32_t mError;
    } cases[] = {
        {"empty", SBytes(), CPropertyList::kReadCorruptError},
        {"header only", sBytes(header), CPropertyList::kReadCorruptError},
        {"other version", sBytes("bplist01\xD0\x08" + sTrailer(1, 1, 1, 0, 9)), CPropertyList::kReadUnknownVersionError},
        {"no trailer", sBytes(emptyDictionary + std::string(31, '\0')), CPropertyList::kReadCorruptError},
        {"offset width 0", sBytes(emptyDictionary + sTrailer(0, 1, 1, 0, 9)), CPropertyList::kReadCorruptError},
        {"offset width 9", sBytes(emptyDictionary + sTrailer(9, 1, 1, 0, 9)), CPropertyList::kReadCorruptError},
        {"reference width 0", sBytes(emptyDictionary + sTrailer(1, 0, 1, 0, 9)), CPropertyList::kReadCorruptError},
        {"no objects", sBytes(emptyDictionary + sTrailer(1, 1, 0, 0, 9)), CPropertyList::kReadCorruptError},
        {"top past count", sBytes(emptyDictionary + sTrailer(1, 1, 1, 1, 9)), CPropertyList::kReadCorruptError},
        {"table in header", sBytes(emptyDictionary + sTrailer(1, 1, 1, 0, 4)), CPropertyList::kReadCorruptError},
        {"table past end", sBytes(emptyDictionary + sTrailer(1, 1, 1, 0, 1000)), CPropertyList::kReadCorruptError},
        {"huge count", sBytes(emptyDictionary + sTrailer(1, 1, ~0ULL, 0, 9)), CPropertyList::kReadCorruptError},
        {"offset past table", sBytes("bplist00\xD0\x40" + sTrailer(1, 1, 1, 0, 9)), CPropertyList::kReadCorruptError},
        {"offset into header", sBytes("bplist00\xD0\x02" + sTrailer(1, 1, 1, 0, 9)), CPropertyList::kReadCorruptError},
        {"container holds itself", sAssemble({std::string("\xA1\x00", 2)}, 0), CPropertyList::kReadCorruptError},
        {"reference past count", sAssemble({"\xA1\x05"}, 0), CPropertyList::kReadCorruptError},
        {"references past table", sAssemble({"\xAF\x10\x40"}, 0), CPropertyList::kReadCorruptError},
        {"key not a string", sAssemble({"\x10\x01", std::string("\xD1\x00\x00", 3)}, 1), CPropertyList::kReadCorruptError},
        {"non-ASCII byte", sAssemble({"\x51\x80"}, 0), CPropertyList::kReadCorruptError},
        {"string past table", sAssemble({"\x5F\x10\x30" "abc"}, 0), CPropertyList::kReadCorruptError},
        {"count not an integer", sAssemble({"\x5F\x51x"}, 0), CPropertyList::kReadCorruptError},
        {"null", sAssemble({std::string(1, '\0')}, 0), CPropertyList::kReadCorruptError},
        {"fill", sAssemble({"\x0F"}, 0), CPropertyList::kReadCorruptError},
        {"unique identifier", sAssemble({std::string("\x80\x01", 2)}, 0), CPropertyList::kReadCorruptError},
        {"set", sAssemble({"\x50", std::string("\xC1\x00", 2)}, 1), CPropertyList::kReadCorruptError},
        {"real of 2 bytes", sAssemble({"\x21\x00\x00"}, 0), CPropertyList::kReadCorruptError},
        {"nesting past the limit", sAssemble(deepChain, 0, 2), CPropertyList::kReadCorruptError},
        {"shared containers over and over", sAssemble(doubling, 0), CPropertyList::kReadCorruptError},
    };
    for (const SCase& testCase : cases) {
        // Set anew for each row, so that an error from the row before cannot pass for this one's.
        uint32_t error = 0;
        EXPECT_EQ(sRead(testCase.mData, &error), nullptr) << testCase.mName;
        EXPECT_EQ(error, testCase.mError) << testCase.mName;
    }

    // Within the limit, deep nesting reads.
    std::vector<std::string> allowedChain(deepChain.end() - 400, deepChain.end());
    // The slice still carries the long chain's references, so they are numbered again from its own
    // start. The last element is the empty array, which has none. These 400 levels are read where
    // 601 were refused.
    for (uint32_t i = 0; i + 1 < allowedChain.size(); i++)
        allowedChain[i] = "\xA1" + sBigEndian(i + 1, 2);
    EXPECT_NE(sRead(sAssemble(allowedChain, 0, 2)), nullptr);
}

TEST(CPropertyListBinaryTests, DamagedListsNeverReadOutsideTheirBytes)
{
    // Every prefix, every single bit flipped, then random damage; AddressSanitizer watches every read.
    std::vector<SBytes> seeds = {
            sBinary(*sDictionary({{"name", sNewString("Untitled")}, {"version", CPropertyListNumber::createSInt64(3)},
                    {"enabled", sNewBoolean(true)}})),
            sBinary(*sRichSample()),
    };
    // Damage can leave a list readable, so both outcomes are accepted here, but whatever is read
    // must also be writable. The decoded count is returned for the mutation run further down.
    auto exercise = [](const SBytes& data) {
        uint64_t decodedByteCount = 0;
        TOwned<CPropertyListObject> object(
                CPropertyList::createWithData(data.data(), data.size(), nullptr, nullptr, &decodedByteCount));
        if (object != nullptr) {
            SBytes again;
            EXPECT_TRUE(CPropertyList::createData(*object, CPropertyList::kFormatBinary, again));
        }

        return decodedByteCount;
    };
    for (const SBytes& seed : seeds) {
        // Damaging a seed that could not be read in the first place would prove little.
        ASSERT_NE(sRead(seed), nullptr);
        // Each copy holds just the kept bytes, so reading further leaves the buffer. The range
        // starts with the empty list and stops one byte short of the whole.
        for (size_t length = 0; length < seed.size(); length++)
            exercise(SBytes(seed.begin(), seed.begin() + (long) length));
        for (size_t bit = 0; bit < seed.size() * 8; bit++) {
            SBytes flipped = seed;
            // Bit 13, for example, is bit 5 of byte 1. Starting from a fresh copy keeps the damage
            // to a single bit.
            flipped[bit / 8] ^= (uint8_t) (1 << (bit % 8));
            exercise(flipped);
        }
    }

    // Random damage to these and to the hostile shapes, each case within the decode bound.
    std::vector<std::string> mutationSeeds = BinaryPropertyListShapes::sHostileSeeds();
    // The iterator pair carries the length, so the zero bytes in a list survive the change to a
    // string.
    for (const SBytes& seed : seeds)
        mutationSeeds.emplace_back(seed.begin(), seed.end());
    BinaryPropertyListShapes::sMutate(mutationSeeds, 4000, 20240601,
            [&](const std::string& list) { return exercise(sBytes(list)); });
}

// A leaf is shared once read, but writing the list back writes it for every item that names it: each such item
// costs the leaf's bytes again, so what is read is written back within the decode limit.
TEST(CPropertyListBinaryTests, AliasedLeavesAreWrittenBackWithinTheLimit)
{
    // What matters is aliases times length against the size of the list. Seven aliases of 1000
    // cost about 7000 bytes for a list of somewhat over 1000 and are read, while nine are refused.
    // A hundred aliases of 10 pass because the references themselves make up much of that list.
    struct SCase {
        uint32_t mAliasCount;
        uint32_t mLength;
        bool mIsRead;
    } cases[] = {{2, 100000, true}, {7, 1000, true}, {9, 1000, false}, {100, 10, true}, {1000, 100, false},
            {10000, 100000, false}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.mAliasCount) + " aliases of " + std::to_string(testCase.mLength));
        SBytes list = sBytes(BinaryPropertyListShapes::sAliasedArray(testCase.mAliasCount, testCase.mLength));
        TOwned<CPropertyListObject> object = sRead(list);
        EXPECT_EQ(object != nullptr, testCase.mIsRead);
        if (object == nullptr)
            continue;
        EXPECT_EQ(object->getAs<CPropertyListArray>()->getCount(), testCase.mAliasCount);
        // Ties the output to the input, so that a small list cannot grow without bound by being
        // read and written again.
        EXPECT_LT(sBinary(*object).size(), 10 * list.size());
    }
}

TEST(CPropertyListBinaryTests, ObjectsSharedByOffsetAreDecodedOnce)
{
    // The bound is stated per row because the shapes differ in what they may cost. The last two
    // allow one decoded byte per byte of the list, so they have to be refused early.
    struct SCase {
        const char* mName;
        std::string mList;
        bool mIsRead;
        // What a sound read decodes at most, per byte of the list.
        uint64_t mDecodedBytesPerByte;
    } cases[] = {
        // 10,000 indexes of one 100,000-character string: 170 KB, once a gigabyte of text. The one entry kept
        // charges its value again.
        {"aliased string", BinaryPropertyListShapes::sAliasedString(10000, 100000), true, 2},
        {"50,000 keys of one long string", BinaryPropertyListShapes::sAliasedString(50000, 200000), true, 2},
        // 20,000 indexes of one 20,000-item array: copied until there are more entries than bytes.
        {"repeated container", BinaryPropertyListShapes::sRepeatedContainer(20000, 20000), false,
                CPropertyList::kDecodedBytesPerByte},
        // Strings that overlap are each decoded: two fit the limit, a thousand (64 MB) do not.
        {"two overlapping strings", BinaryPropertyListShapes::sOverlappingStrings(2), true,
                CPropertyList::kDecodedBytesPerByte},
        {"overlapping strings", BinaryPropertyListShapes::sOverlappingStrings(1000), false,
                CPropertyList::kDecodedBytesPerByte},
        {"self cycle", BinaryPropertyListShapes::sSelfCycle(), false, 1},
        {"huge count", BinaryPropertyListShapes::sHugeCount(), false, 1},
    };
    for (const SCase& testCase : cases) {
        bool isRead = false;
        uint64_t decodedByteCount = sDecodedByteCount(sBytes(testCase.mList), &isRead);
        EXPECT_EQ(isRead, testCase.mIsRead) << testCase.mName;
        // This holds for refused lists too, so a refusal has to come before the costly decoding
        // and not after it.
        EXPECT_LE(decodedByteCount, testCase.mDecodedBytesPerByte * testCase.mList.size()) << testCase.mName;
    }

    // All keys are one key: its first value, one shared text.
    TOwned<CPropertyListObject> object = sRead(sBytes(BinaryPropertyListShapes::sAliasedString(1000, 5000)));
    ASSERT_NE(object, nullptr);
    const CPropertyListDictionary& dictionary = *object->getAs<CPropertyListDictionary>();
    // The thousand references to one key leave a single entry. Stopping here on any other count
    // keeps index 0 below valid.
    ASSERT_EQ(dictionary.getCount(), 1U);
    // Key and value both come from the one string of 5000 characters, so their lengths agree.
    EXPECT_EQ(dictionary.getKeyAtIndex(0).getLength(), 5000U);
    EXPECT_EQ(dictionary.getObjectAtIndex(0)->getAs<CPropertyListString>()->getText().getLength(), 5000U);
}
