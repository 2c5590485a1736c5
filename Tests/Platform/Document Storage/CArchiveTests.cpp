/*
 * Writes archives through the root dictionary of a CWriteArchive, reads them back through a
 * CReadArchive, and checks both the exact bytes and the answers of the readers, in memory and in
 * files. A typical test fills a root in a callback of sWriteArchive, which returns an empty string
 * when the open or the close fails, and hands the result to CReadBytes. A refused archive still
 * has a root, an empty one, so tests look at the open's error as well as at values. Lists that the
 * writer would not make are assembled object by object or mutated from seeds. The width codes 0 to
 * 3 given to the writer stand for object references of 1 to 4 bytes.
 */
#include "ArchiveTestSupport.h"
#include "CArchive.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CErrorRegistry.h"
#include "CNumber.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <random>
#include <atomic>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

using namespace ArchiveTestSupport;

namespace {

const CString kName("name"), kVersion("version"), kEnabled("enabled");

// WorkedExampleByteForByte spells out the bytes of these three entries, in this order, and the
// plistlib script of ArchivesReadByPlistlib compares their values, so a change here has to be made
// there too.
void sFillExample(CDictionaryX& root, CWriteArchive&)
{
    root.setString(kName, CString("Untitled"));
    root.setUInt32(kVersion, 3);
    root.setBool(kEnabled, true);
}

// The value object of {"k": value} in a width-1 archive: after the header and the key object 0x51 'k'.
std::string sValueObject(const std::function<void(CDictionaryX&)>& set)
{
    // Width code 0 keeps the root at 3 bytes: the marker 0xD1, one key reference and one value
    // reference. The slice below counts on this, and on the value being one object of its own.
    std::string archive = sWriteArchive(0, [&](CDictionaryX& root, CWriteArchive&) { set(root); });
    UInt64 tableOffset = 0;
    // The last 8 bytes of the trailer hold the table's offset, most significant byte first. For
    // {"k": false} it is 14: 8 header bytes, 2 for the key, 1 for the value, 3 for the root. The
    // slice is then 14 - 3 - 10 = 1 byte long.
    for (size_t i = archive.size() - 8; i < archive.size(); i++)
        tableOffset = (tableOffset << 8) | (UInt8) archive[i];

    // The root dictionary takes the last 3 bytes before the table.
    return archive.substr(10, tableOffset - 3 - 10);
}

using BinaryPropertyListShapes::sAssemble;

UInt8 sOffsetWidth(const std::string& archive)
{
    // The trailer is the last 32 bytes and holds the width of the table's offsets in its byte 6,
    // and 32 - 6 = 26.
    return (UInt8) archive[archive.size() - 26];
}

// Walks everything a reader can ask for, to a fixed depth.
void sWalk(const CDictionaryX& dictionary, int depth)
{
    // Each key is asked for as several types whatever its value is, so the getters also meet
    // values of the wrong kind. The answers are dropped: what counts is that no call crashes or
    // reads outside the bytes.
    for (const CString& key : dictionary.getKeys()) {
        dictionary.getBool(key, false);
        dictionary.getSInt64(key, 0);
        dictionary.getFloat64(key, 0.0);
        dictionary.getString(key, CString::mEmpty);
        dictionary.getData(key);
        dictionary.getNumber(key, CNumber::getZero());
        CArrayX array = dictionary.getArray(key);
        for (UInt32 i = 0; i < array.getCount(); i++)
            switch (array.getItemType()) {
                case CArrayX::kItemTypeString:      array.getStringAtIndex(i);      break;
                case CArrayX::kItemTypeNumber:      array.getNumberAtIndex(i);      break;
                case CArrayX::kItemTypeData:        array.getDataAtIndex(i);        break;
                case CArrayX::kItemTypeDictionary:
                    // Depth starts at 0, so at most five levels of dictionaries are walked. The
                    // limit bounds the work on deeply nested input.
                    if (depth < 4)
                        sWalk(array.getDictionaryAtIndex(i), depth + 1);
                    break;
                default:                                                            break;
            }
        if (depth < 4)
            sWalk(dictionary.getDictionary(key), depth + 1);
    }
}

} // namespace

TEST(CArchiveTests, EmptyRoot)
{
    std::string archive = sWriteArchive(2, [](CDictionaryX&, CWriteArchive&) {});
    // The header takes 8 bytes, the empty dictionary 0xD0 follows at offset 8, and the table at
    // offset 9 holds that single 0x08. With the 32-byte trailer this makes 8 + 1 + 1 + 32 = 42
    // bytes.
    EXPECT_EQ(archive, std::string("bplist00") + '\xD0' + '\x08' + sTrailer(1, 3, 1, 0, 9));
    EXPECT_EQ(archive.size(), 42u);
}

TEST(CArchiveTests, WorkedExampleByteForByte)
{
    // Objects lie in the order they were set, each key before its value, and the root comes last:
    // offsets 8, 13, 22, 30, 32, 40 and 41. The root lists its key references 0, 2, 4 before its
    // value references 1, 3, 5, so it takes 1 + 6 * 3 = 19 bytes and the table starts at 60.
    // "\x57" stands apart from "enabled" because the e would otherwise be read as another hex
    // digit, and strings with zero bytes need their length given.
    std::string expected = std::string("bplist00") + "\x54name" + "\x58Untitled" + "\x57version" + "\x10\x03" +
            "\x57" "enabled" + "\x09" + std::string("\xD3\x00\x00\x00\x00\x00\x02\x00\x00\x04", 10) +
            std::string("\x00\x00\x01\x00\x00\x03\x00\x00\x05", 9) + "\x08\x0D\x16\x1E\x20\x28\x29" +
            sTrailer(1, 3, 7, 6, 60);
    ASSERT_EQ(expected.size(), 99u);
    EXPECT_EQ(sWriteArchive(2, sFillExample), expected);

    // With 4-byte references the root object is 25 bytes long.
    std::string wide = sWriteArchive(3, sFillExample);
    // Only the root grows, by one byte for each of its six references: 99 + 6 = 105.
    EXPECT_EQ(wide.size(), 105u);
    EXPECT_EQ(wide.substr(41, 25), std::string("\xD3\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x04"
            "\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x05", 25));
}

TEST(CArchiveTests, EachTextIsWrittenOnce)
{
    // The texts serve as keys and as values in turn, which shows that both share one object. "A"
    // and "a" differ in case only and stay two objects.
    std::string archive = sWriteArchive(0, [](CDictionaryX& root, CWriteArchive&) {
        root.setString(CString("a"), CString("b"));
        root.setString(CString("b"), CString("a"));
        root.setString(CString("A"), CString("a"));
    });
    // "a" 0, "b" 1, "A" 2, the root 3: keys a, b, A and values b, a, a.
    EXPECT_EQ(archive.substr(8, 6), std::string("\x51" "a" "\x51" "b" "\x51" "A"));
    EXPECT_EQ(archive.substr(14, 7), std::string("\xD3\x00\x01\x02\x01\x00\x00", 7));
}

TEST(CArchiveTests, ObjectLayouts)
{
    // Integers take the smallest of 1, 2, 4 or 8 bytes that holds the value, whatever the type of
    // the setter: 255 set as SInt32 becomes 0x10 0xFF and 256 becomes 0x11 0x01 0x00, while -1
    // takes all 8 bytes. Floats keep their own width. A count up to 14 fits in the low half of the
    // marker; from 15 on that half is 0xF and an integer object with the count follows, as in 0x5F
    // 0x10 0x0F. Text beyond ASCII is written as big-endian UTF-16, its count in 2-byte units.
    const std::pair<std::function<void(CDictionaryX&)>, std::string> cases[] = {
            {[](CDictionaryX& root) { root.setSInt8(CString("k"), -1); }, "\x13" + std::string(8, '\xFF')},
            {[](CDictionaryX& root) { root.setUInt32(CString("k"), 0xFFFFFFFF); }, "\x12\xFF\xFF\xFF\xFF"},
            {[](CDictionaryX& root) { root.setUInt16(CString("k"), 256); }, std::string("\x11\x01\x00", 3)},
            {[](CDictionaryX& root) { root.setSInt32(CString("k"), 255); }, "\x10\xFF"},
            {[](CDictionaryX& root) { root.setNumber(CString("k"), CNumber((UInt64) 0x100000000)); },
                    std::string("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
            {[](CDictionaryX& root) { root.setFloat32(CString("k"), 1.0f); }, std::string("\x22\x3F\x80\x00\x00", 5)},
            {[](CDictionaryX& root) { root.setNumber(CString("k"), CNumber(2.0)); },
                    std::string("\x23\x40\x00\x00\x00\x00\x00\x00\x00", 9)},
            {[](CDictionaryX& root) { root.setBool(CString("k"), false); }, "\x08"},
            {[](CDictionaryX& root) { root.setString(CString("k"), CString("fourteen chars")); }, "\x5E" "fourteen chars"},
            {[](CDictionaryX& root) { root.setString(CString("k"), CString("fifteen chars!!")); },
                    "\x5F\x10\x0F" "fifteen chars!!"},
            {[](CDictionaryX& root) { root.setString(CString("k"), CString::mEmpty); }, "\x50"},
            {[](CDictionaryX& root) { root.setString(CString("k"), CString("\xC3\xA9")); }, std::string("\x61\x00\xE9", 3)},
            {[](CDictionaryX& root) { root.setData(CString("k"), CData("\x01\x02", 2)); }, "\x42\x01\x02"},
            {[](CDictionaryX& root) { root.setData(CString("k"), CData()); }, "\x40"},
    };
    for (const auto& [set, expected] : cases)
        EXPECT_EQ(sValueObject(set), expected);
}

TEST(CArchiveTests, ValuesReadBack)
{
    std::string archive = sWriteArchive(1, [](CDictionaryX& root, CWriteArchive&) {
        root.setSInt8(CString("minus one"), -1);
        root.setUInt32(CString("large"), 4000000000u);
        root.setUInt64(CString("all"), 0xFFFFFFFFFFFFFFFF);
        root.setFloat32(CString("single"), 0.1f);
        root.setSInt32(CString("integer"), 7);
        root.setString(CString("text"), CString("caf\xC3\xA9"));
        root.setData(CString("data"), CData("\x00\x01", 2));
        root.setBool(CString("yes"), true);
        root.setString(CString("twice"), CString("first"));
        // The writer does not look for an earlier entry of the same key: both are written, and the
        // checks below settle what a reader makes of them.
        root.setString(CString("twice"), CString("second"));
    });
    CReadBytes read(archive);
    ASSERT_EQ(read.getError(), kNoError);
    const CDictionaryX& root = read.getRoot();
    EXPECT_EQ(root.getImplementation().getImplementationKind(), (OSType) 'ArDi');
    // Nine different keys, with "twice" counted for both of its entries.
    EXPECT_EQ(root.getCount(), 10u);
    EXPECT_EQ(root.getSInt8(CString("minus one"), 0), -1);
    EXPECT_EQ(root.getSInt64(CString("minus one"), 0), -1);
    EXPECT_EQ(root.getUInt32(CString("large"), 0), 4000000000u);
    EXPECT_EQ(root.getUInt64(CString("all"), 0), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(root.getFloat64(CString("single"), 0.0), (Float64) 0.1f);
    // The default is for absent keys. An integer asked for as a float gives 0.0 and not the 5.0
    // passed in, and a float asked for as an integer gives 0. Strings behave differently: a number
    // asked for as a string does give the default.
    EXPECT_EQ(root.getFloat64(CString("integer"), 5.0), 0.0);
    EXPECT_EQ(root.getSInt32(CString("single"), 5), 0);
    EXPECT_EQ(root.getFloat64(CString("absent"), 5.0), 5.0);
    EXPECT_TRUE(root.getString(CString("text"), CString::mEmpty) == CString("caf\xC3\xA9"));
    EXPECT_TRUE(root.getData(CString("data")) == CData("\x00\x01", 2));
    EXPECT_TRUE(root.getBool(CString("yes"), false));
    EXPECT_FALSE(root.getBool(CString("integer"), true));
    // A lookup finds the first of two entries with equal keys, although the key list still names
    // both, the second at index 9.
    EXPECT_TRUE(root.getString(CString("twice"), CString::mEmpty) == CString("first"));
    EXPECT_TRUE(root.getString(CString("integer"), CString("default")) == CString("default"));
    EXPECT_EQ(root.getNumber(CString("large"), CNumber::getZero()).getUInt32(), 4000000000u);
    UInt8 byteSize = 0;
    // The number keeps the width it was written with, so a Float32 is still 4 bytes and compares
    // equal to 0.1f widened, not to the double 0.1.
    EXPECT_TRUE(root.getNumber(CString("single"), CNumber::getZero()).isFloatType(byteSize));
    EXPECT_EQ(byteSize, 4);
    EXPECT_EQ(root.getValueType(CString("text")), 5u);
    EXPECT_EQ(root.getValueType(CString("absent")), 6u);
    EXPECT_TRUE(root.containsKey(CString("twice")));
    EXPECT_FALSE(root.containsKey(CString("Twice")));
    EXPECT_TRUE(root.getKeys()[9] == CString("twice"));
}

TEST(CArchiveTests, StreamingDictionariesAnswerNoReads)
{
    CData data;
    CWriteArchive archive(data, 0, 1);
    ASSERT_EQ(archive.open(), kNoError);
    CDictionaryX& root = *archive.getRootDictionary();
    root.setSInt32(CString("a"), 1);
    // The entry set just above is not found again: while an archive is being written its root
    // answers as an empty dictionary does, with no keys and the defaults. Code that fills an
    // archive therefore has to keep whatever it needs to look at later.
    EXPECT_EQ(root.getCount(), 0u);
    EXPECT_EQ(root.getKeys().getCount(), 0u);
    EXPECT_EQ(root.getSInt32(CString("a"), 9), 9);
    EXPECT_EQ(root.getValueType(CString("a")), 6u);
    EXPECT_EQ(root.getImplementation().getImplementationKind(), (OSType) 'ArDi');
    EXPECT_TRUE(root.getImplementation().isMutable());
}

TEST(CArchiveTests, OffsetWidthFollowsTheTableOffset)
{
    // Data of 239 bytes takes 1 marker byte, 2 for its count and 239 for itself, so the table
    // starts at 8 + 2 + 242 + 3 = 255, which still fits in one byte. With 240 it starts at 256 and
    // the offsets grow to two bytes, although the last object, the root, lies at 253.
    for (UInt32 size : {239u, 240u}) {
        std::string archive = sWriteArchive(0, [size](CDictionaryX& root, CWriteArchive&) {
            root.setData(CString("k"), CData(size));
        });
        EXPECT_EQ(sOffsetWidth(archive), (size == 239) ? 1 : 2) << size;
        EXPECT_EQ(CReadBytes(archive).getRoot().getData(CString("k")).getSize(), size);
    }
}

TEST(CArchiveTests, ShortAndForeignBytes)
{
    // mLogged is the step named in the log, or null where the refusal is silent.
    struct SCase {
        std::string mBytes;
        SError mError;
        const char* mLogged;
    };
    // Under 8 bytes there is no room for the header, and under 8 + 32 = 40 none for the trailer,
    // so 8 and 39 bytes are the two ends of the second error. The last two cases are long enough
    // but start differently; such bytes belong to another format and are refused without a log
    // entry.
    const SCase cases[] = {
            {"", kArchiveUnknownFormatError, "checking format size"},
            {"bplist0", kArchiveUnknownFormatError, "checking format size"},
            {"bplist00", kArchiveNotBigEnoughError, "getting trailer"},
            {"bplist00" + std::string(31, '\0'), kArchiveNotBigEnoughError, "getting trailer"},
            {"bplist01" + std::string(40, '\0'), kArchiveUnknownFormatError, nullptr},
            {"<?xml version=\"1.0\"?><plist><dict/></plist>", kArchiveUnknownFormatError, nullptr},
    };
    for (const SCase& testCase : cases) {
        SLogRecorder log;
        CReadBytes read(testCase.mBytes);
        EXPECT_EQ(read.getError(), testCase.mError) << testCase.mBytes.size();
        std::vector<std::string> errors = SLogRecorder::getErrors();
        EXPECT_EQ(errors.size(), (testCase.mLogged != nullptr) ? 1u : 0u) << testCase.mBytes.size();
        if ((testCase.mLogged != nullptr) && !errors.empty()) {
            EXPECT_NE(errors.back().find(std::string("when ") + testCase.mLogged + ", in openReadArchive()"),
                    std::string::npos) << errors.back();
            if (testCase.mError == kArchiveNotBigEnoughError) {
                EXPECT_NE(errors.back().find("archive not big enough"), std::string::npos);
            }
        }
        // The root exists even after a failed open, so a caller that asks it for values gets an
        // empty dictionary instead of a null pointer.
        EXPECT_EQ(read.getRoot().getCount(), 0u);
    }
}

TEST(CArchiveTests, ShortFiles)
{
    std::filesystem::path seven = sTemporaryPath("seven.archive"), empty = sTemporaryPath("empty.archive");
    sSave("bplist0", seven);
    sSave("", empty);

    SLogRecorder log;
    CReadArchive sevenBytes(sFile(seven));
    EXPECT_EQ(sevenBytes.open(), kArchiveUnknownFormatError);
    // Counted before the next two opens, which may log errors of their own.
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1u);
    CReadArchive noBytes(sFile(empty));
    // An empty file gives another error than empty bytes do: the open fails with kParameterError,
    // not with the format error of the previous test.
    EXPECT_EQ(noBytes.open(), kParameterError);
    CReadArchive missing(sFile(sTemporaryPath("missing.archive")));
    EXPECT_NE(missing.open(), kNoError);
}

TEST(CArchiveTests, CorruptStructuresAreRefused)
{
    std::string key = "\x51k", value = "\x51v";
    // The cases are small changes of valid lists, and the first one is a control: if it were
    // refused too, the other refusals would prove nothing. The two reference-width cases hold the
    // very objects of the valid one and differ in the trailer's width alone. In the header case
    // the list is put together by hand, because its table must give the root the offset 3, within
    // the 8 header bytes.
    const std::pair<const char*, std::string> cases[] = {
            {"valid", sAssemble({key, value, std::string("\xD1\x00\x01", 3)}, 2)},
            {"reference past the table", sAssemble({key, value, std::string("\xD1\x00\x07", 3)}, 2)},
            {"root refers to itself", sAssemble({key, std::string("\xD1\x00\x01", 3)}, 1)},
            {"container referred to twice", sAssemble({key, std::string("\xA0", 1),
                    std::string("\xD2\x00\x00\x01\x01", 5)}, 2)},
            {"top object is no dictionary", sAssemble({key, std::string("\xA1\x00", 2)}, 1)},
            {"count past the table", sAssemble({key, std::string("\xD5\x00\x00", 3)}, 1)},
            {"string past the table", sAssemble({"\x5Fk", std::string("\xD1\x00\x00", 3)}, 1)},
            {"extended count of no integer", sAssemble({key, std::string("\xDF\x50\x00\x00", 4)}, 1)},
            {"offset inside the header", "bplist00" + key + std::string("\xD0", 1) + std::string("\x08\x03", 2) +
                    sTrailer(1, 1, 2, 1, 11)},
            {"reference width 0", sAssemble({key, value, std::string("\xD1\x00\x01", 3)}, 2, 0)},
            {"reference width 9", sAssemble({key, value, std::string("\xD1\x00\x01", 3)}, 2, 9)},
    };
    for (const auto& [name, bytes] : cases) {
        CReadBytes read(bytes);
        EXPECT_EQ(read.getError(), (std::string(name) == "valid") ? kNoError : kArchiveUnknownFormatError) << name;
    }
}

TEST(CArchiveTests, ForeignObjectsReadAsNothingKnown)
{
    // A key that is no string is left out; an ASCII object holding a byte above 0x7F decodes as ASCII text does;
    // a date and a 16-byte integer have no known kind.
    std::string list = sAssemble({"\x51k", "\x10\x05", "\x51" "\xE9", "\x51" "d", std::string("\x33", 1) +
            std::string(8, '\0'), "\x51i", "\x14" + std::string(16, '\x01'),
            std::string("\xD4\x01\x00\x03\x05\x01\x02\x04\x06", 9)}, 7);
    CReadBytes read(list);
    ASSERT_EQ(read.getError(), kNoError);
    // The root's key references are 1, 0, 3 and 5, and object 1 is the integer 5. That entry is
    // dropped, which leaves "k", "d" and "i".
    const CDictionaryX& root = read.getRoot();
    EXPECT_EQ(root.getCount(), 3u);
    EXPECT_TRUE(root.getString(CString("k"), CString::mEmpty) == CString("\xE9", 1, CString::kEncodingASCII));
    EXPECT_EQ(root.getValueType(CString("d")), 6u);
    EXPECT_EQ(root.getValueType(CString("i")), 6u);
    // The key is present, so the default 3 is not used, although getValueType gives the same 6 as
    // for an absent key.
    EXPECT_EQ(root.getSInt32(CString("i"), 3), 0);
}

TEST(CArchiveTests, ItemTypesOfReadArrays)
{
    std::string archive = sWriteArchive(0, [](CDictionaryX& root, CWriteArchive& writeArchive) {
        CDocumentContext context(writeArchive);
        // Arrays and dictionaries that go into an archive are made by a context of that archive.
        CArrayX reals = context.createArray();
        reals += CNumber(1.5);
        // An integer beside a real keeps the item type at number, and each item is read back with
        // its own value.
        reals += CNumber((SInt32) 2);
        root.setArray(CString("reals"), reals);
        CArrayX strings = context.createArray();
        strings += CString("a");
        root.setArray(CString("strings"), strings);
        root.setArray(CString("empty"), context.createArray());
    });
    // Object 3 is the array of true and "s", and the root maps "k" to it. The writer's helpers
    // above have no such mix, so it is assembled.
    std::string withBoolean = sAssemble({"\x51k", "\x09", "\x51s", std::string("\xA2\x01\x02", 3),
            std::string("\xD1\x00\x03", 3)}, 4);

    CReadBytes read(archive);
    CArrayX reals = read.getRoot().getArray(CString("reals"));
    EXPECT_EQ(reals.getItemType(), CArrayX::kItemTypeNumber);
    EXPECT_EQ(reals.getImplementation()->getImplementationKind(), (OSType) 'ArAr');
    ASSERT_EQ(reals.getCount(), 2u);
    EXPECT_EQ(reals.getNumberAtIndex(0).getFloat64(), 1.5);
    EXPECT_EQ(reals.getNumberAtIndex(1).getSInt32(), 2);
    EXPECT_EQ(read.getRoot().getArray(CString("strings")).getItemType(), CArrayX::kItemTypeString);
    // An array without items has nothing to tell its type from and reads as kItemTypeReference, as
    // does the one that begins with a boolean. An absent key gives an empty array.
    EXPECT_EQ(read.getRoot().getArray(CString("empty")).getItemType(), CArrayX::kItemTypeReference);
    EXPECT_EQ(read.getRoot().getArray(CString("absent")).getCount(), 0u);
    EXPECT_EQ(CReadBytes(withBoolean).getRoot().getArray(CString("k")).getItemType(), CArrayX::kItemTypeReference);

    // Read arrays compare by their objects.
    CArrayX copy(reals);
    // A copy and a second lookup of the same key both have to compare equal to the first array.
    EXPECT_TRUE(copy == reals);
    EXPECT_TRUE(read.getRoot().getArray(CString("reals")) == reals);
}

TEST(CArchiveTests, ReadDictionariesBecomeInMemoryOnChange)
{
    std::string archive = sWriteArchive(1, [](CDictionaryX& root, CWriteArchive& writeArchive) {
        CDocumentContext context(writeArchive);
        CDictionaryX nested = context.createDictionary();
        nested.setString(CString("inner"), CString("value"));
        CArrayX list = context.createArray();
        list += nested;
        root.setDictionary(CString("nested"), nested);
        root.setArray(CString("list"), list);
        root.setSInt32(CString("number"), 5);
    });
    CReadBytes read(archive);
    // A copy of the root, still backed by the archive. The first change moves the copy into memory
    // and leaves the archive's own root alone, which is why the root below still counts 3 entries
    // after another copy was emptied.
    CDictionaryX changed = read.getRoot();
    EXPECT_EQ(changed.getImplementation().getImplementationKind(), (OSType) 'ArDi');
    changed.setBool(CString("added"), true);
    EXPECT_EQ(changed.getImplementation().getImplementationKind(), (OSType) 'CFDi');
    EXPECT_EQ(changed.getCount(), 4u);
    // The conversion goes all the way down: the list, the dictionary in it and the nested
    // dictionary are in memory as well, not just the level that was changed.
    EXPECT_EQ(changed.getArray(CString("list")).getImplementation()->getImplementationKind(), (OSType) 'CFAr');
    EXPECT_TRUE(changed.getArray(CString("list")).getDictionaryAtIndex(0).getString(CString("inner"),
            CString::mEmpty) == CString("value"));
    EXPECT_EQ(changed.getDictionary(CString("nested")).getImplementation().getImplementationKind(), (OSType) 'CFDi');

    CDictionaryX emptied = read.getRoot();
    emptied.removeAllKeys();
    EXPECT_EQ(emptied.getCount(), 0u);
    EXPECT_EQ(read.getRoot().getCount(), 3u);

    CDictionaryX merged = read.getRoot();
    CDictionaryX other;
    other.setSInt32(CString("number"), 6);
    merged.addFrom(other);
    // The entry of the added dictionary wins over the converted one, 6 over 5, and keys that only
    // the target had stay.
    EXPECT_EQ(merged.getSInt32(CString("number"), 0), 6);
    EXPECT_TRUE(merged.containsKey(CString("nested")));

    // Written in memory, the converted dictionary reads the same.
    CDictionaryX inMemory(changed.getBinaryPropertyListData());
    EXPECT_EQ(inMemory.getSInt32(CString("number"), 0), 5);
    // The second list is made from the archive's root directly, without a change that converts it
    // first.
    EXPECT_TRUE(CDictionaryX(read.getRoot().getBinaryPropertyListData()).getDictionary(CString("nested"))
            .getString(CString("inner"), CString::mEmpty) == CString("value"));
}

TEST(CArchiveTests, TooManyObjectsFailTheCloseAndLeaveNoFile)
{
    std::filesystem::path document = sTemporaryPath("document.sncf");
    std::filesystem::path temporary = sTemporaryPath("document.sncf.tempSave");
    sSave("the saved document", document);
    // 150 keys, 150 values and the root are 301 objects, more than the 256 that 1-byte references
    // can tell apart, but few enough for 2 bytes. The failing width goes first, so the file left
    // at the end is the good one that is read back below.
    for (UInt32 widthCode : {0u, 1u}) {
        {
            // The inner block ends the archive's life before the file is looked for, so the check
            // covers what the close and the destructor do together.
            CWriteArchive archive(sFile(temporary), 0, widthCode);
            ASSERT_EQ(archive.open(), kNoError);
            CDictionaryX& root = *archive.getRootDictionary();
            for (UInt32 i = 0; i < 150; i++)
                root.setString(CString("key ") + CString(i), CString("value ") + CString(i));
            EXPECT_EQ(archive.close(), (widthCode == 0) ? kArchiveTooManyObjectsError : kNoError) << widthCode;
        }
        EXPECT_EQ(std::filesystem::exists(temporary), widthCode == 1) << widthCode;
        // The saved document has to survive both outcomes, since the archive goes to a file beside
        // it.
        EXPECT_EQ(sLoad(document), "the saved document");
    }

    CReadArchive readArchive(sFile(temporary));
    ASSERT_EQ(readArchive.open(), kNoError);
    EXPECT_EQ(readArchive.getRootDictionary()->getCount(), 150u);
    EXPECT_TRUE(readArchive.getRootDictionary()->getString(CString("key 149"), CString::mEmpty) ==
            CString("value 149"));
    EXPECT_NE(CErrorRegistry::getMessage(kArchiveTooManyObjectsError).getCString().getBytes(), std::string());
}

TEST(CArchiveTests, SavingReplacesTheDocumentWithTheFileWrittenBesideIt)
{
    std::filesystem::path folder = sTemporaryPath("Sessions");
    std::filesystem::create_directories(folder);
    std::filesystem::path document = folder / "Session.sncf";
    std::filesystem::path temporary = folder / "Session.sncf.tempSave";
    sSave("the older document", document);
    {
        CWriteArchive archive(sFile(temporary), 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        sFillExample(*archive.getRootDictionary(), archive);
        ASSERT_EQ(archive.close(), kNoError);
        // The replacement comes after a successful close; before that, the file beside the
        // document need not be complete.
        EXPECT_EQ(sFile(document).replaceContentsWith(sFile(temporary)), kNoError);
    }
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // The file's bytes equal those of an archive written in memory from the same entries, so both
    // destinations give the same format.
    EXPECT_EQ(sLoad(document), sWriteArchive(2, sFillExample));
}

TEST(CArchiveTests, AnArchiveDestroyedBeforeItsCloseLeavesNoFile)
{
    std::filesystem::path path = sTemporaryPath("abandoned.snsf");
    {
        CWriteArchive archive(sFile(path), 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        archive.getRootDictionary()->setString(CString("a"), CString("b"));
        // Shows that the file is there while the archive is open; without this check, a file that
        // was never made would pass the test too.
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Writes under a file-size limit, which makes the writes fail midway as a full disk does; exits with 0 when the
// close failed with the write's error, the system's own, and no file is left.
void sWriteBeyondTheFileSizeLimit(const std::filesystem::path& path)
{
    // By default this signal ends the process. Ignored, it lets the write return EFBIG, which is
    // the error the close has to pass on.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {65536, 65536};
    // The limit holds for the whole process and the lowered hard limit cannot simply be raised
    // again, so this function may run only in the child process that EXPECT_EXIT makes.
    setrlimit(RLIMIT_FSIZE, &limit);
    SError error;
    {
        CWriteArchive archive(sFile(path), 0, 2);
        archive.open();
        // 40 * 4096 = 163,840 bytes of data against a limit of 65,536, so the writing must fail
        // before the close is done.
        for (UInt32 i = 0; i < 40; i++)
            archive.getRootDictionary()->setData(CString(i), CData((UInt32) 4096));
        // A small entry after the large ones: the error that came first has to last until the
        // close.
        archive.getRootDictionary()->setString(CString("last"), CString("small"));
        error = archive.close();
    }
    // _exit ends the child at once, without the exit handlers and static destructors it inherited
    // from the test program. The archive is already gone here, because the block above ended.
    _exit(((error == makePOSIXError(EFBIG)) && !std::filesystem::exists(path)) ? 0 : 1);
}

TEST(CArchiveTests, AFailedWriteFailsTheClose)
{
    EXPECT_EXIT(sWriteBeyondTheFileSizeLimit(sTemporaryPath("too-large.snsf")), testing::ExitedWithCode(0), "");
}

TEST(CArchiveTests, MutatedArchivesNeverReadOutsideTheirBytes)
{
    // The valid seed holds short and long texts, an array, nested data and a real, so mutations
    // can hit each of these layouts.
    std::string valid = sWriteArchive(1, [](CDictionaryX& root, CWriteArchive& writeArchive) {
        CDocumentContext context(writeArchive);
        sFillExample(root, writeArchive);
        CArrayX list = context.createArray();
        for (const char* text : {"one", "two", "a longer text than fourteen"})
            list += CString(text);
        root.setArray(CString("list"), list);
        CDictionaryX nested = context.createDictionary();
        nested.setData(CString("data"), CData("bytes", 5));
        nested.setFloat64(CString("real"), 0.5);
        root.setDictionary(CString("nested"), nested);
    });

    int opened = 0;
    // The seeds that are hostile from the start are mutated together with the valid archive.
    std::vector<std::string> seeds = BinaryPropertyListShapes::sHostileSeeds();
    seeds.push_back(valid);
    BinaryPropertyListShapes::sMutate(seeds, 1000, 7, [&](const std::string& mutated) -> UInt64 {
        // A fresh copy for each mutation. The decoded byte count goes back to sMutate for refused
        // input as well, since a refusal may also have cost work.
        CReadBytes read(mutated);
        if (read.getError() != kNoError)
            return read.getDecodedByteCount();
        opened++;
        sWalk(read.getRoot(), 0);
        // A change converts the whole tree into memory, and writing it walks it again.
        CDictionaryX converted = read.getRoot();
        converted.setBool(CString("changed"), true);
        converted.getBinaryPropertyListData();

        return read.getDecodedByteCount();
    });
    // If nearly all mutations were refused at the open, the walk and the conversion would hardly
    // run, and the test would pass without testing them.
    EXPECT_GT(opened, 100);
}

// Data is read anew wherever it is named and written back each time: a data object named again costs its bytes
// again, so what opens is written back within the decode limit.
TEST(CArchiveTests, AliasedDataIsWrittenBackWithinTheLimit)
{
    // The cost of aliased data grows with the number of aliases: seven readings of 1,000 bytes
    // still open, twelve do not. Two readings of 100,000 bytes open as well, so the limit goes by
    // the size of the list and not by a fixed number of bytes.
    struct SCase {
        uint32_t mAliasCount;
        uint32_t mLength;
        bool mIsRead;
    } cases[] = {{2, 100000, true}, {7, 1000, true}, {12, 1000, false}, {10000, 100000, false}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.mAliasCount) + " aliases of " + std::to_string(testCase.mLength));
        std::string list = BinaryPropertyListShapes::sAliasedData(testCase.mAliasCount, testCase.mLength);
        CReadBytes read(list);
        EXPECT_EQ(read.getError() == kNoError, testCase.mIsRead);
        if (read.getError() != kNoError)
            continue;
        CDictionaryX converted = read.getRoot();
        converted.setBool(CString("changed"), true);
        // Each alias must still be an item of its own after the conversion to memory.
        EXPECT_EQ(converted.getArray(CString("k")).getCount(), testCase.mAliasCount);
        // What was read from a list may not grow to ten times its size when it is written back,
        // which is the growth that the decode limit is there to bound.
        EXPECT_LT(converted.getBinaryPropertyListData().getSize(), 10 * list.size());
    }
}

TEST(CArchiveTests, ObjectsSharedByOffsetAreDecodedOnceAndContainersReferredToOnce)
{
    // The last field is the most that decoding may cost for each byte of the list. A value of 1
    // means that shared objects are charged once, however many indexes name them.
    struct SCase {
        const char* mName;
        std::string mList;
        SError mError;
        UInt64 mDecodedBytesPerByte;
    } cases[] = {
        // 10,000 indexes of one 100,000-character string: 170 KB, once a gigabyte of text.
        {"aliased string", BinaryPropertyListShapes::sAliasedString(10000, 100000), kNoError, 1},
        {"50,000 keys of one long string", BinaryPropertyListShapes::sAliasedString(50000, 200000), kNoError, 1},
        // 20,000 indexes of one 20,000-item array (200 KB), once 400 million objects.
        {"repeated container", BinaryPropertyListShapes::sRepeatedContainer(20000, 20000), kArchiveUnknownFormatError,
                1},
        {"two overlapping strings", BinaryPropertyListShapes::sOverlappingStrings(2), kNoError,
                CArchive::kDecodedBytesPerByte},
        {"overlapping strings", BinaryPropertyListShapes::sOverlappingStrings(1000), kArchiveUnknownFormatError,
                CArchive::kDecodedBytesPerByte},
        {"self cycle", BinaryPropertyListShapes::sSelfCycle(), kArchiveUnknownFormatError, 1},
        {"huge count", BinaryPropertyListShapes::sHugeCount(), kArchiveUnknownFormatError, 1},
    };
    for (const SCase& testCase : cases) {
        CReadBytes read(testCase.mList);
        EXPECT_EQ(read.getError(), testCase.mError) << testCase.mName;
        // Checked for refused lists too: a refusal that came only after the repeated objects had
        // been decoded would fail here.
        EXPECT_LE(read.getDecodedByteCount(), testCase.mDecodedBytesPerByte * testCase.mList.size()) << testCase.mName;
    }

    // Every key is the one text, read from the shared object.
    CReadBytes read(BinaryPropertyListShapes::sAliasedString(1000, 5000));
    ASSERT_EQ(read.getError(), kNoError);
    TArray<CString> keys = read.getRoot().getKeys();
    ASSERT_EQ(keys.getCount(), 1000U);
    EXPECT_EQ(keys[999].getLength(), 5000U);
    // Pointers are compared, not characters. Equal texts decoded twice would have two addresses,
    // so this shows that one object serves the last key and the first.
    EXPECT_EQ(read.getRoot().getString(keys[999], CString::mEmpty).getOSString(), keys[0].getOSString());

    // Two indexes of one array, each referred to once: the array twice.
    std::string twice = BinaryPropertyListShapes::sAssemble({"\x51k", "\x51l", "\xA0",
            std::string("\xD2\x00\x01\x02\x03", 5)}, {0, 1, 2, 2, 3}, 4, 1);
    // The table has five entries for four objects, and entries 2 and 3 both lead to the empty
    // array. The root names each index once, so counting references by index would miss the
    // repetition; it shows only when the offsets are compared.
    EXPECT_EQ(CReadBytes(twice).getError(), kArchiveUnknownFormatError);
}

// A list large enough that its checks run side by side in several runs: a container referred to twice from far
// apart is still found, a string referred to from the first and the last dictionary is still kept as one text,
// and the dictionaries read on several threads at once give one object for each key and each kept text.
TEST(CArchiveTests, LargeListsAreCheckedAndReadSideBySide)
{
    using BinaryPropertyListShapes::sMarker;
    using BinaryPropertyListShapes::sReferences;
    // Three objects come before the dictionaries, so dictionary i is object 3 + i. With the array,
    // its key and the root there are 150,006 objects, more than 2-byte references can name, hence
    // a width of 3.
    constexpr uint32_t kDictionaries = 150000, kFirstDictionary = 3;
    constexpr uint8_t kWidth = 3;
    auto list = [&](bool isFirstReferredTwice) {
        // "k", "shared", 5, the dictionaries {k: "shared" at both ends, 5 between}, the array, "items", the root.
        std::vector<std::string> objects = {"\x51k", "\x56shared", std::string("\x10\x05", 2)};
        std::vector<uint64_t> items;
        for (uint32_t i = 0; i < kDictionaries; i++) {
            // References into the first three objects: 1 is "shared" and 2 is the number 5.
            uint64_t value = ((i == 0) || (i == kDictionaries - 1)) ? 1 : 2;
            objects.push_back(sMarker(0xD0, 1) + sReferences({0, value}, kWidth));
            items.push_back(kFirstDictionary + i);
        }
        // The last item now names the first dictionary again, with all the other items between the
        // two references.
        if (isFirstReferredTwice)
            items.back() = kFirstDictionary;
        objects.push_back(sMarker(0xA0, items.size()) + sReferences(items, kWidth));
        objects.push_back("\x55items");
        // Taken after the array and "items" were added, so the array is second from the end,
        // object 150,003, its key is 150,004 and the root 150,005.
        uint64_t array = objects.size() - 2;
        objects.push_back(sMarker(0xD0, 1) + sReferences({array + 1, array}, kWidth));
        return sAssemble(objects, objects.size() - 1, kWidth);
    };

    EXPECT_EQ(CReadBytes(list(true)).getError(), kArchiveUnknownFormatError);

    CReadBytes read(list(false));
    ASSERT_EQ(read.getError(), kNoError);
    CArrayX items = read.getRoot().getArray(CString("items"));
    ASSERT_EQ(items.getCount(), kDictionaries);
    const CString key("k");
    // The dictionary is a temporary, yet the pointer is used long after it: the text is kept by
    // the archive, and read lives to the end of the test.
    const Host::CText* sharedText = items.getDictionaryAtIndex(0).getString(key, CString()).getOSString();
    EXPECT_EQ(items.getDictionaryAtIndex(kDictionaries - 1).getString(key, CString()).getOSString(), sharedText);
    const Host::CText* keyText = items.getDictionaryAtIndex(1).getKeys()[0].getOSString();

    // The threads count mismatches here and one check follows the joins, so that no thread reports
    // a failure on its own.
    std::atomic<uint32_t> wrong = 0;
    std::vector<std::thread> readers;
    for (uint32_t reader = 0; reader < 8; reader++)
        readers.emplace_back([&, reader] {
            // Reader r takes items r, r + 8, r + 16 and so on. Neighbouring dictionaries are thus
            // read by different threads, which makes them meet in the same parts of the archive.
            for (uint32_t i = reader; i < kDictionaries; i += 8) {
                CDictionaryX dictionary = items.getDictionaryAtIndex(i);
                bool isShared = (i == 0) || (i == kDictionaries - 1);
                bool isRight = (dictionary.getKeys()[0].getOSString() == keyText) &&
                        (isShared ? (dictionary.getString(key, CString()).getOSString() == sharedText) :
                                    (dictionary.getUInt32(key, 0) == 5));
                wrong += isRight ? 0 : 1;
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
}

// Keys walked without copies are the keys getKeys gives, in its order, in memory and in a read archive.
TEST(CArchiveTests, KeysAreWalkedInTheOrderOfGetKeys)
{
    std::string archive = sWriteArchive(1, [](CDictionaryX& root, CWriteArchive&) {
        // The keys are not in alphabetical order, so a walk that sorted them while getKeys did
        // not, or the reverse, would show.
        for (const char* key : {"b", "a", "caf\xC3\xA9", "c"})
            root.setString(CString(key), CString(key));
    });
    CReadBytes read(archive);
    ASSERT_EQ(read.getError(), kNoError);
    CDictionaryX inMemory(read.getRoot());
    // The change is what moves the copy into memory; without it both passes of the loop would test
    // the archive's dictionary.
    inMemory.setBool(CString("d"), true);
    for (const CDictionaryX* dictionary : {&read.getRoot(), &inMemory}) {
        std::vector<std::string> walked, expected;
        // The callback captures nothing and gets the list to fill through the context pointer.
        dictionary->applyToKeys([](const CString& key, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(key.getCString().getBytes());
        }, &walked);
        for (const CString& key : dictionary->getKeys())
            expected.push_back(key.getCString().getBytes());
        EXPECT_EQ(walked, expected);
        // Two empty lists would be equal as well, so the count is checked too.
        EXPECT_GE(walked.size(), 4U);
    }
}

// FNV-1a over the bytes.
UInt64 sHash(const std::string& bytes)
{
    UInt64 hash = 0xCBF29CE484222325ULL;
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be extended with
    // ones and change the upper bits of the hash. The multiplication wraps modulo 2 to the 64th,
    // as the hash expects.
    for (char byte : bytes)
        hash = (hash ^ (UInt8) byte) * 0x100000001B3ULL;

    return hash;
}

// Records of every kind of value, the texts partly repeated, partly new, partly not ASCII.
void sFillRecords(CDictionaryX& root, CWriteArchive& archive)
{
    CDocumentContext context(archive);
    CArrayX records = context.createArray();
    // WrittenBytesStayTheSame holds hashes of exactly these records, so any change to a key, a
    // value, a type or the order of the calls changes them.
    for (UInt32 i = 0; i < 300; i++) {
        CDictionaryX record = context.createDictionary();
        record.setString(kName, CString::make("Take %u.wav", i));
        record.setString(CString("category"), CString((i % 2 == 0) ? "Foley" : "Caf\xC3\xA9"));
        record.setFloat64(CString("duration"), 0.25 * i);
        record.setFloat32(CString("peak"), -0.5f * (Float32) i);
        // Each of the 64 bits is set in some record, from 1 up to the top bit of the type, which
        // covers all the integer widths.
        record.setUInt64(CString("size"), 1ULL << (i % 64));
        record.setSInt32(CString("offset"), -(SInt32) i);
        record.setBool(kEnabled, i % 3 == 0);
        // Lengths from 0 to 19 fall on both sides of 15, where the count moves out of the marker.
        record.setData(CString("overview"), CData((UInt32) (i % 20)));
        // Each fourth record has an empty array, the others one to three numbers.
        CArrayX markers = context.createArray();
        for (UInt32 j = 0; j < i % 4; j++)
            markers += CNumber((UInt32) (i * j));
        record.setArray(CString("markers"), markers);
        CDictionaryX nested = context.createDictionary();
        nested.setString(CString("tag"), CString::make("tag %u", i % 7));
        record.setDictionary(CString("nested"), nested);
        records += record;
    }
    root.setArray(CString("records"), records);
    root.setUInt32(kVersion, 7);
}

// The writer's bytes are fixed: readers of older builds read what this one writes.
TEST(CArchiveTests, WrittenBytesStayTheSame)
{
    // Code 0 has no row because the 300 records alone are more objects than 1-byte references can
    // name. A hash that differs means that the format of written files has changed, even if this
    // build still reads them.
    const std::pair<UInt32, UInt64> widths[] = {
            {1, 7662886589360960073ULL}, {2, 10450188836654693541ULL}, {3, 10205413228893779561ULL}};
    for (const auto& [widthCode, expected] : widths) {
        std::string archive = sWriteArchive(widthCode, sFillRecords);
        EXPECT_EQ(sHash(archive), expected) << widthCode << " " << archive.size();
    }
}

// Enough distinct texts to grow the writer's table of texts past its first blocks and into large ones, each met
// again after the growth, and long texts every so often, which lie further past the object before them than most.
TEST(CArchiveTests, LargeArchivesWriteEachTextOnceAndFindEveryObject)
{
    // Item i and item i + 150,000 are the same text, so each text comes back only after all the
    // others were added. A text that is lost while the table grows would be written a second time
    // and raise the object count.
    constexpr UInt32 kCount = 300000, kDistinct = 150000;
    auto text = [](UInt32 i) {
        UInt32 n = i % kDistinct;
        // Every thousandth text carries a number padded to 300 digits, 150 such texts in all.
        return (n % 1000 == 999) ? CString::make("long text %u %0300u", n, n) : CString::make("text %u", n);
    };
    std::string archive = sWriteArchive(3, [&](CDictionaryX& root, CWriteArchive& writeArchive) {
        CArrayX texts = CDocumentContext(writeArchive).createArray();
        for (UInt32 i = 0; i < kCount; i++)
            texts += text(i);
        root.setArray(CString("texts"), texts);
    });
    ASSERT_FALSE(archive.empty());

    // The distinct texts, the key, the array and the root.
    UInt64 objectCount = 0;
    // The trailer's bytes 8 to 15, that is 24 to 17 bytes before the end, hold the number of
    // objects, most significant byte first.
    for (size_t i = archive.size() - 24; i < archive.size() - 16; i++)
        objectCount = (objectCount << 8) | (UInt8) archive[i];
    EXPECT_EQ(objectCount, kDistinct + 3);
    CReadBytes read(archive);
    ASSERT_EQ(read.getError(), kNoError);
    CArrayX texts = read.getRoot().getArray(CString("texts"));
    ASSERT_EQ(texts.getCount(), kCount);
    // Stops at the first wrong item, where a check that goes on could report hundreds of
    // thousands.
    for (UInt32 i = 0; i < kCount; i++)
        ASSERT_EQ(texts.getStringAtIndex(i), text(i)) << i;
}

// Another program may cut a file short while archives read it. Readers of mapped bytes then read what was lost as
// nothing; the readers beyond what the guard of mappings takes read copies, whole; none of them stops the process.
TEST(CArchiveTests, FilesCutShortUnderTheirReadersStopNoReader)
{
    std::string archive = sWriteArchive(1, sFillRecords);
    std::vector<std::filesystem::path> paths;
    std::vector<std::unique_ptr<CReadArchive>> readers;
    // 70 archives stay open together, enough to go beyond the number of mappings that are guarded.
    for (int i = 0; i < 70; i++) {
        paths.push_back(sTemporaryPath("cut-short " + std::to_string(i) + ".archive"));
        sSave(archive, paths.back());
        readers.push_back(std::make_unique<CReadArchive>(sFile(paths.back())));
        ASSERT_EQ(readers.back()->open(), kNoError);
    }

    // The sizes only shrink. The first cut takes the trailer and the last 8 bytes of the table,
    // later ones the objects, and the last one everything. The readers were opened before the
    // first cut, so each walk uses offsets checked against the full length.
    for (size_t size : {archive.size() - 40, archive.size() / 2, (size_t) 5000, (size_t) 100, (size_t) 0}) {
        for (size_t i = 0; i < readers.size(); i++) {
            std::filesystem::resize_file(paths[i], size);
            sWalk(*readers[i]->getRootDictionary(), 0);
        }
    }
    CReadBytes whole(archive);
    // The last reader opened is one of those that read a copy. Its file is empty by now, yet it
    // still has to give all the records.
    EXPECT_EQ(sBytes(readers.back()->getRootDictionary()->getBinaryPropertyListData()),
            sBytes(whole.getRoot().getBinaryPropertyListData()));
}

// The resident pages of mapped files, in bytes.
UInt64 sResidentFileBytes()
{
    // This Linux file counts the resident pages of mapped files apart from other memory, so the
    // archive string that the test itself holds is not included.
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
        if (word == "RssFile:") {
            UInt64 kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    // Reached when the status has no such line.
    return 0;
}

// A database of a million assets is a list of over a gigabyte: read through once, it must not stay resident beside
// what was made from it.
TEST(CArchiveTests, MappedListsDoNotStayResidentOnceRead)
{
    constexpr UInt32 kCount = 400000;
    std::string archive = sWriteArchive(3, [&](CDictionaryX& root, CWriteArchive& writeArchive) {
        CDocumentContext context(writeArchive);
        CArrayX records = context.createArray();
        for (UInt32 i = 0; i < kCount; i++) {
            CDictionaryX record = context.createDictionary();
            record.setUInt32(CString("number"), i);
            record.setString(CString("name"), CString::make("Record %u", i));
            records += record;
        }
        root.setArray(CString("records"), records);
    });
    std::filesystem::path path = sTemporaryPath("resident.archive");
    sSave(archive, path);

    // Measured before the open, since the process has other mapped files, such as its own program,
    // that are not to be counted.
    UInt64 before = sResidentFileBytes();
    CReadArchive read(sFile(path));
    ASSERT_EQ(read.open(), kNoError);
    CArrayX records = read.getRootDictionary()->getArray(CString("records"));
    ASSERT_EQ(records.getCount(), kCount);
    for (UInt32 i = 0; i < kCount; i++) {
        CDictionaryX record = records.getDictionaryAtIndex(i);
        ASSERT_EQ(record.getUInt32(CString("number"), 0), i);
        ASSERT_EQ(record.getString(CString("name"), CString::mEmpty), CString::make("Record %u", i));
    }
    // Measured while the archive and its array are still alive. Once they are gone the mapping
    // would be too, and the number would say nothing about pages given back during the reading.
    UInt64 after = sResidentFileBytes();
    // Half the archive leaves room for pages not yet given back and for other mappings, but not
    // for a list that stays resident as a whole.
    EXPECT_LT(after, before + archive.size() / 2) << archive.size();
}

TEST(CArchiveTests, ArchivesReadByPlistlib)
{
    std::filesystem::path path = sTemporaryPath("archive-witness.snsf");
    {
        // The block ends the archive before Python opens the file.
        CWriteArchive archive(sFile(path), 0, 3);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext context(archive);
        CDictionaryX& root = *archive.getRootDictionary();
        sFillExample(root, archive);
        CArrayX records = context.createArray();
        for (UInt32 i = 0; i < 20; i++) {
            CDictionaryX record = context.createDictionary();
            record.setString(kName, CString("record ") + CString(i));
            record.setSInt8(CString("minus"), -1);
            record.setFloat32(CString("gain"), 0.5f);
            record.setData(CString("data"), CData("\xFF", 1));
            records += record;
        }
        root.setArray(CString("records"), records);
        ASSERT_EQ(archive.close(), kNoError);
    }

    // A reader that shares no code with this program checks the file. The raw string leaves \xff
    // for Python to interpret, and the exit status carries the result back.
    const char* script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
r = d['records']
ok = (d['name'] == 'Untitled' and d['version'] == 3 and d['enabled'] is True and len(r) == 20 and
      r[19]['name'] == 'record 19' and r[0]['minus'] == -1 and r[0]['gain'] == 0.5 and r[0]['data'] == b'\xff')
sys.exit(0 if ok else 1)
)";
    EXPECT_EQ(sRunPython(script, {path.string()}), 0);
}

TEST(CArchiveDeathTests, UnsupportedOperationsStopTheProgram)
{
    const auto aborted = testing::KilledBySignal(SIGABRT);
    std::string archive = sWriteArchive(0, [](CDictionaryX& root, CWriteArchive& writeArchive) {
        CDocumentContext context(writeArchive);
        CArrayX list = context.createArray();
        list += CString("a");
        root.setArray(CString("list"), list);
    });
    CReadBytes read(archive);
    CArrayX list = read.getRoot().getArray(CString("list"));
    CData data;
    // Left open on purpose, so that the last check has the root of an archive still being written.
    CWriteArchive writeArchive(data, 0, 0);
    writeArchive.open();

    // Each statement runs in a child process, so the parent's list is unharmed for the next one.
    // The child's standard output is sent to its standard error, because the pattern is matched
    // against the latter alone.
    EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); list.removeAtIndex(0); }, aborted, "!imp.*removeAtIndex");
    // The list has one item, so index 1 is just past its end. The call goes to the implementation
    // itself.
    EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); list.getImplementation()->getStringAtIndex(1); }, aborted,
            "ASRT");
    // An empty pattern accepts any output; here just the abort counts.
    EXPECT_EXIT(list.sort([](const void*, const void*, void*) -> SInt32 { return 0; }, nullptr), aborted, "");
    EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); writeArchive.getRootDictionary()->removeKey(CString("a")); },
            aborted, "!imp.*removeKey");
}

namespace {

// Every kind of value, empty ones, a container of each kind and a key set twice.
void sFillEveryKind(CDictionaryX& dictionary)
{
    dictionary.setBool(CString("yes"), true);
    dictionary.setBool(CString("no"), false);
    dictionary.setSInt8(CString("minus one"), -1);
    dictionary.setUInt16(CString("short"), 65535);
    dictionary.setUInt32(CString("large"), 4000000000u);
    dictionary.setUInt64(CString("all"), 0xFFFFFFFFFFFFFFFFu);
    dictionary.setFloat32(CString("single"), 0.1f);
    dictionary.setFloat64(CString("double"), -2.5e300);
    dictionary.setString(CString("text"), CString("caf\xC3\xA9"));
    dictionary.setString(CString("empty"), CString());
    dictionary.setData(CString("data"), CData("\x00\x01", 2));
    dictionary.setData(CString("no data"), CData());
    // The array and the nested dictionary are made in memory, without a context, so that one
    // function can fill both kinds of storage.
    CArrayX array;
    array += CString("item");
    array += CString("other");
    dictionary.setArray(CString("array"), array);
    CDictionaryX nested;
    nested.setString(CString("inner"), CString("value"));
    dictionary.setDictionary(CString("nested"), nested);
    dictionary.setString(CString("twice"), CString("first"));
    dictionary.setString(CString("twice"), CString("second"));
}

// What copying did before dictionaries walked their own entries: each key looked up in turn.
template <typename T> void sCopyKeyByKey(const CDictionaryX& source, T& target)
{
    // When an archive is the source, its keys name "twice" two times, and both lookups give the
    // first value. A walk over the entries must come to the same result although it passes the
    // second value on its way.
    for (const CString& key : source.getKeys())
        target.copyValue(key, source);
}

} // namespace

// Copies walk the entries of the two storages; each must give what copying key by key gives, into memory and into
// an archive: the same entries in the same order, the same number types, the first of two equal keys.
TEST(CArchiveTests, WalkedCopiesEqualKeyByKeyCopies)
{
    CDictionaryX inMemory;
    sFillEveryKind(inMemory);
    // The same entries as in memory, but held by the other kind of storage.
    std::string archive = sWriteArchive(2, [](CDictionaryX& root, CWriteArchive&) { sFillEveryKind(root); });
    CReadBytes read(archive);
    ASSERT_EQ(read.getError(), kNoError);

    struct SCase {
        const char* mName;
        const CDictionaryX& mSource;
    };
    for (const SCase& source : {SCase{"in memory", inMemory}, SCase{"read from an archive", read.getRoot()}}) {
        SCOPED_TRACE(source.mName);
        // The walked way into memory; keyByKey below is filled from the same source as the measure
        // for it.
        CDictionaryX walked(CDictionaryCFImplementation::createDeepCopy(source.mSource));
        CDictionaryX keyByKey;
        sCopyKeyByKey(source.mSource, keyByKey);
        // The lists hold every key, value and number type in order (equality would compare arrays by identity).
        EXPECT_EQ(walked.getCount(), keyByKey.getCount());
        EXPECT_EQ(sBytes(walked.getBinaryPropertyListData()), sBytes(keyByKey.getBinaryPropertyListData()));
        EXPECT_TRUE(walked.getString(CString("twice"), CString()) == keyByKey.getString(CString("twice"), CString()));

        // Copies the source into a dictionary of an archive and returns the bytes. The two ways
        // differ in the branch alone, so any difference in the bytes comes from the copying.
        auto writeCopy = [&](bool walk) {
            return sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& writer) {
                CDocumentContext context(writer);
                CDictionaryX copy = context.createDictionary();
                if (walk)
                    copy.addFrom(source.mSource);
                else
                    sCopyKeyByKey(source.mSource, copy);
                root.setDictionary(CString("copy"), copy);
            });
        };
        std::string walkedArchive = writeCopy(true), keyByKeyArchive = writeCopy(false);
        // A failed write gives an empty string, and two of those would be equal.
        EXPECT_FALSE(walkedArchive.empty());
        EXPECT_EQ(walkedArchive, keyByKeyArchive);
    }
}

namespace {

std::string sPattern(UInt64 length)
{
    std::string bytes(length, '\0');
    // Neighbouring bytes differ, so lost, repeated or shifted bytes show: the values start with 0,
    // 16, 32, 49. The Python script of the file test computes the same formula and has to be
    // changed along with it.
    for (UInt64 i = 0; i < length; i++)
        bytes[i] = (char) ((i * 131) >> 3);
    return bytes;
}

// A root of a text, the data and a number, the data given whole or in pieces of the size.
void sFillWithData(CDictionaryX& root, CWriteArchive& archive, const std::string& data, UInt64 pieceSize)
{
    root.setString(kName, CString("Untitled"));
    // A piece size of 0 stands for the data given whole.
    if (pieceSize == 0) {
        root.setData(CString("data"), CData(data.data(), (UInt32) data.size()));
    } else {
        // The full length is given first, as the object's count is written ahead of its bytes, and
        // the pieces must then add up to it. For 300 bytes in pieces of 7 these are 42 full pieces
        // and a last one of 6. Empty data needs no piece at all.
        EXPECT_EQ(archive.beginRootData(CString("data"), data.size()), kNoError);
        for (UInt64 at = 0; at < data.size(); at += pieceSize)
            EXPECT_EQ(archive.getArchive().appendDataBytes(data.data() + at, std::min(pieceSize, data.size() - at)),
                      kNoError);
    }
    // An entry after the data shows that the object was complete and that later offsets are right.
    root.setUInt32(kVersion, 3);
}

} // namespace

TEST(CArchiveTests, DataGivenInPiecesIsWrittenAsDataGivenWhole)
{
    struct SCase {
        UInt64 mLength;
        UInt64 mPieceSize;
    };
    // The lengths lie on both sides of 15, where the count leaves the marker, and go on to several
    // megabytes. The pieces range from single bytes to 1.5 MiB; the last case gives 1,572,864
    // bytes and then the remaining 524,289.
    const SCase cases[] = {
            {0, 1}, {1, 1}, {14, 3}, {15, 15}, {300, 7}, {65536, 65536}, {(1 << 20) + 3, 1000},
            {(3 << 20) + 5, 1 << 20}, {(2 << 20) + 1, 3 << 19},
    };
    for (const SCase& testCase : cases) {
        std::string data = sPattern(testCase.mLength);
        std::string whole = sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& archive) {
            sFillWithData(root, archive, data, 0);
        });
        std::string pieces = sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& archive) {
            sFillWithData(root, archive, data, testCase.mPieceSize);
        });
        ASSERT_FALSE(whole.empty());
        // Compared as a truth value, so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(whole == pieces) << testCase.mLength << " in pieces of " << testCase.mPieceSize;
    }
}

TEST(CArchiveTests, DataWrittenInPiecesToAFileIsReadByPlistlib)
{
    std::filesystem::path path = sTemporaryPath("pieces-witness.snsf");
    // 5,242,891 bytes, given as 67 pieces of 77,777 and a last one of 31,832.
    std::string data = sPattern((5 << 20) + 11);
    {
        CWriteArchive archive(sFile(path), 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        sFillWithData(*archive.getRootDictionary(), archive, data, 77777);
        ASSERT_EQ(archive.close(), kNoError);
    }
    EXPECT_TRUE(sLoad(path) == sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& archive) {
        sFillWithData(root, archive, data, 0);
    }));
    // Looks at every 4,099th byte to keep the Python loop short. The length comes in as the second
    // argument.
    const char* script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
b = d['data']
ok = d['name'] == 'Untitled' and d['version'] == 3 and len(b) == int(sys.argv[2]) and \
     all(b[i] == ((i * 131) >> 3) & 255 for i in range(0, len(b), 4099))
sys.exit(0 if ok else 1)
)";
    EXPECT_EQ(sRunPython(script, {path.string(), std::to_string(data.size())}), 0);
}

TEST(CArchiveTests, AListWrittenInsideAnotherIsTheListGivenWholeAndMeasuredExactly)
{
    std::string samples = sPattern(100003);
    // The inner list: two entries and its own data in pieces.
    auto writeInner = [&](CArchive& inner, bool givesPieces) {
        EXPECT_EQ(inner.openWriteArchive(), kNoError);
        // The pointer is kept beside the dictionary because beginData is called on the
        // implementation; it is used only while root lives.
        auto* implementation = new CDictionaryArchiveImplementation(inner);
        CDictionaryX root(implementation);
        root.setFloat32(CString("rate"), 48000.0f);
        root.setString(CString("kind"), CString("inner"));
        EXPECT_EQ(implementation->beginData(CString("samples"), samples.size()), kNoError);
        // Without the pieces only the length of the data is announced. The archive that just
        // measures accepts this and closes without an error, so a size can be found before the
        // samples are at hand.
        for (UInt64 at = 0; givesPieces && (at < samples.size()); at += 4096)
            EXPECT_EQ(inner.appendDataBytes(samples.data() + at, std::min<UInt64>(4096, samples.size() - at)),
                      kNoError);
        EXPECT_EQ(inner.closeWriteArchive(root), kNoError);
    };
    CData innerData;
    {
        CArchive alone(innerData, 0, 0);
        writeInner(alone, true);
    }
    // An archive made from a width code alone has no place to write to and counts the bytes
    // instead.
    CArchive measured(0u);
    writeInner(measured, false);
    EXPECT_EQ(measured.getWrittenLength(), innerData.getSize());

    std::string expected = sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive&) {
        root.setData(CString("list"), innerData);
        root.setBool(kEnabled, true);
    });
    std::string nested = sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& archive) {
        // The outer list has to know the length of the data before its first byte, and the
        // measured length must be exact: a byte more or less would make the outer close fail.
        EXPECT_EQ(archive.beginRootData(CString("list"), measured.getWrittenLength()), kNoError);
        // The inner archive writes its bytes into the data object that was just begun in the outer
        // one. Nothing else may be added to the outer root until the inner one is closed.
        CArchive inner(archive.getArchive(), 0);
        writeInner(inner, true);
        root.setBool(kEnabled, true);
    });
    EXPECT_TRUE(nested == expected);
    CReadBytes read(nested);
    ASSERT_EQ(read.getError(), kNoError);
    // The data taken out of the outer list is a complete archive by itself, with offsets that
    // count from its own start.
    CReadBytes innerRead(sBytes(read.getRoot().getData(CString("list"))));
    ASSERT_EQ(innerRead.getError(), kNoError);
    EXPECT_TRUE(innerRead.getRoot().getString(CString("kind"), CString::mEmpty) == CString("inner"));
    EXPECT_TRUE(sBytes(innerRead.getRoot().getData(CString("samples"))) == samples);
}

TEST(CArchiveTests, AnUnfinishedDataObjectRefusesWhatComesNext)
{
    struct SCase {
        const char* mName;
        UInt64 mGiven;
        bool mAddsAfter;
    };
    // All three announce 10 bytes. Giving 4 is accepted at first and turns into an error when the
    // object is left unfinished, while 11 are refused by the append itself.
    const SCase cases[] = {{"short, then a value", 4, true}, {"short, then the close", 4, false},
                           {"too long", 11, false}};
    for (const SCase& testCase : cases) {
        CData data;
        CWriteArchive archive(data, 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        EXPECT_EQ(archive.beginRootData(CString("data"), 10), kNoError);
        std::string bytes = sPattern(testCase.mGiven);
        SError appended = archive.getArchive().appendDataBytes(bytes.data(), bytes.size());
        EXPECT_EQ(appended, (testCase.mGiven > 10) ? kParameterError : kNoError) << testCase.mName;
        // The setter returns nothing, so the error has to be kept and reported by the close.
        if (testCase.mAddsAfter)
            archive.getRootDictionary()->setString(kName, CString("x"));
        EXPECT_EQ(archive.close(), kParameterError) << testCase.mName;
    }
}

TEST(CArchiveTests, ReadDataIsHandedOutWhereItLies)
{
    std::string data = sPattern(5000);
    std::string bytes = sWriteArchive(2, [&](CDictionaryX& root, CWriteArchive& archive) {
        sFillWithData(root, archive, data, 999);
    });
    // Reads the caller's bytes where they are, so the string must outlive the archive and anything
    // found in it.
    CReadArchive archive(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
    ASSERT_EQ(archive.open(), kNoError);
    const CDictionaryX& root = *archive.getRootDictionary();
    const UInt8* found = nullptr;
    UInt64 count = 0;
    ASSERT_TRUE(root.getDataInPlace(CString("data"), found, count));
    EXPECT_EQ(count, data.size());
    // The bounds show that the result points into the original bytes and is no copy. The data was
    // written in pieces of 999, yet it lies in one run.
    EXPECT_GE(found, reinterpret_cast<const UInt8*>(bytes.data()));
    EXPECT_LE(found + count, reinterpret_cast<const UInt8*>(bytes.data() + bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), count), data);
    EXPECT_FALSE(root.getDataInPlace(kName, found, count));
    EXPECT_FALSE(root.getDataInPlace(CString("absent"), found, count));
    CDictionaryX inMemory;
    inMemory.setData(CString("data"), CData("abc", 3));
    // Data held in memory is not handed out this way, so a caller needs getData to fall back on
    // when the answer is false.
    EXPECT_FALSE(inMemory.getDataInPlace(CString("data"), found, count));
}
