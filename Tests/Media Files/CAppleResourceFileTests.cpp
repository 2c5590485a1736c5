/*
 * Exercises an in-memory set of Mac resources that is built into, and parsed from, the classic
 * resource fork layout. Most disk tests open a fork through SHandle, fill it with sFill, write it
 * explicitly and compare a reopened copy as text lines from sListing. Others call build and parse
 * directly to check exact bytes and damaged input. A Python script with its own reader and writer
 * checks the format in both directions. A fork that fails to parse must leave the set empty, never
 * half filled.
 */
#include "CAppleResourceFile.h"

#include "ByteLayout.h"
#include "CFolderX.h"
#include "CResourceFork.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using SBytes = std::vector<UInt8>;

// Gives a path to a fresh data file with no resource fork, so that nothing left from an earlier
// run is read back.
std::string sDataFile(const char* name)
{
    std::string path = std::string(CFolderX::getTemporaryFolder()->getURL().getFilesystemPath().getCString().getBytes()) +
                       "/" + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the fork is removed.
    std::ofstream(path, std::ios::binary) << "data";
    Host::CResourceFork::remove(path);
    return path;
}

// Takes the length from strlen, so the terminator is left out and the text cannot contain a zero
// byte.
CData sData(const char* text)
{
    return CData(text, (UInt32) strlen(text));
}

// Opens a fork for the length of a scope and closes it at the end. Do not copy one: both copies
// would close the same handle. Tests that need the resources on disk call writeResourceFork before
// the scope ends.
struct SHandle {
    // Must stay declared before mError. Members are initialised in this order, and the initialiser
    // of mError fills mHandle; the other way round, the null here would overwrite the opened
    // handle.
    CAppleResourceFile* mHandle = nullptr;
    SError mError = kNoError;

    explicit SHandle(const std::string& path) : mError(openResourceFork(mHandle, CString(path.c_str()))) {}
    ~SHandle() { closeResourceFork(mHandle); }
};

// Covers the awkward cases in one set: IDs out of numeric order, a negative ID, a missing name, a
// name outside ASCII and empty data.
void sFill(CAppleResourceFile* handle)
{
    setStringResource(handle, 'STR ', 1001, CString("sample-rate"), CString("48000.000000"));
    setStringResource(handle, 'STR ', 1000, CString("sample-size"), CString("3"));
    setResource(handle, 'umid', 1000, CString(), sData("0123456789abcdefghijklmn"));
    setResource(handle, 'ddRL', -5, CString("Café"), CData());
}

// Each resource as type, ID, name and data, in the handle's order.
std::vector<std::string> sListing(const CAppleResourceFile* handle)
{
    std::vector<std::string> lines;
    for (UInt32 type : handle->getTypes())
        for (const CAppleResource& resource : handle->getResources(type)) {
            // Empty data may have a null pointer, and std::string must not be built from null, so
            // an empty literal takes its place.
            const char* bytes = static_cast<const char*>(resource.mData.getBytePtr());
            lines.push_back(CString(type, CString::EOSTypeForm::kUnquoted).getCString().getBytes() + std::string(" ") +
                            std::to_string(resource.mID) + " " + resource.mName.getCString().getBytes() + " " +
                            std::string(bytes != nullptr ? bytes : "", resource.mData.getSize()));
        }
    return lines;
}

// String resources begin with a length byte: 0x0C for the 12 characters of "48000.000000". The
// literals are split after it because a hex escape would otherwise swallow the digits that follow.
// An empty name shows as two spaces, empty data as a trailing one.
const std::vector<std::string> kFilledListing = {"STR  1001 sample-rate \x0C" "48000.000000", "STR  1000 sample-size \x01" "3",
                                                 "ddRL -5 Café ", "umid 1000  0123456789abcdefghijklmn"};

} // namespace

TEST(CAppleResourceFileTests, NoForkOpensEmpty)
{
    SHandle fork(sDataFile("resource none"));
    EXPECT_EQ(fork.mError, kNoError);
    // A file without a fork still gives a usable handle and no error, so callers can add resources
    // to it straight away.
    ASSERT_NE(fork.mHandle, nullptr);
    EXPECT_TRUE(fork.mHandle->getTypes().empty());
    EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1000), CString());
    EXPECT_EQ(getResource(fork.mHandle, 'STR ', 1000), nullptr);
}

TEST(CAppleResourceFileTests, AWrittenForkReadsBackWhole)
{
    std::string path = sDataFile("resource round trip");
    {
        // The inner scope closes this handle before the path is opened again, so the second one
        // has to get its resources from disk.
        SHandle fork(path);
        sFill(fork.mHandle);
        ASSERT_EQ(writeResourceFork(fork.mHandle), kNoError);
    }
    SHandle fork(path);
    ASSERT_EQ(fork.mError, kNoError);
    // Types in ascending code order, each type's resources in list order.
    EXPECT_EQ(sListing(fork.mHandle), kFilledListing);
    EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1001), CString("48000.000000"));
    // A resource with empty data is found and empty, whereas a missing one gives null. Callers can
    // tell the two apart.
    ASSERT_NE(getResource(fork.mHandle, 'ddRL', -5), nullptr);
    EXPECT_TRUE(getResource(fork.mHandle, 'ddRL', -5)->isEmpty());
}

TEST(CAppleResourceFileTests, AReplacementMovesToTheEnd)
{
    SHandle fork(sDataFile("resource replacement"));
    setResource(fork.mHandle, 'abcd', 1, CString("one"), sData("1"));
    setResource(fork.mHandle, 'abcd', 2, CString("two"), sData("2"));
    setResource(fork.mHandle, 'abcd', 1, CString("new"), sData("3"));
    // The second set with ID 1 removes the old entry and appends the new one, leaving the order 2,
    // 1. Name and data both come from the new call.
    const std::vector<CAppleResource>& resources = fork.mHandle->getResources('abcd');
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].mID, 2);
    EXPECT_EQ(resources[1].mID, 1);
    EXPECT_EQ(resources[1].mName, CString("new"));
    EXPECT_EQ(*getResource(fork.mHandle, 'abcd', 1), sData("3"));
}

TEST(CAppleResourceFileTests, TheClassicLayoutByteForByte)
{
    CAppleResourceFile file(CString("unused"));
    setResource(&file, 'abcd', 7, CString(), sData("xy"));
    setResource(&file, 'abcd', 8, CString("n"), sData("z"));
    SBytes fork = file.build();
    // Data at 256 (11 bytes), the map after it: 28 + 10 (type list) + 24 (references) + 2 (names) bytes.
    const SBytes kHeader = {0, 0, 1, 0, 0, 0, 1, 11, 0, 0, 0, 11, 0, 0, 0, 64};
    // The header words are the data offset 256, the map offset 0x010B = 256 + 11 = 267, the data
    // length 11 and the map length 64.
    ASSERT_EQ(fork.size(), 256u + 11u + 64u);
    EXPECT_EQ(SBytes(fork.begin(), fork.begin() + 16), kHeader);
    EXPECT_EQ(SBytes(fork.begin() + 16, fork.begin() + 256), SBytes(240, 0));
    // Each resource's data follows a four-byte big-endian length. The first takes 4 + 2 = 6 bytes,
    // so the second starts at 6, the data offset expected in its reference entry below.
    EXPECT_EQ(SBytes(fork.begin() + 256, fork.begin() + 267), (SBytes{0, 0, 0, 2, 'x', 'y', 0, 0, 0, 1, 'z'}));
    // The map opens with a copy of the fork header.
    SBytes map = kHeader;
    // After eight zero bytes come two offsets from the start of the map: the type list at 28, and
    // the names at 28 + 10 + 24 = 62.
    map.insert(map.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 62});
    // Counts are stored less one: 0 means one type and 1 means two resources. The 10 is where the
    // references start, counted from the type list: 2 bytes of count plus one 8-byte entry.
    map.insert(map.end(), {0, 0, 'a', 'b', 'c', 'd', 0, 1, 0, 10});
    // The unnamed resource's name offset is 0xFFFF.
    map.insert(map.end(), {0, 7, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0});
    // Names are stored with a length byte in front, and only named resources take up room here.
    map.insert(map.end(), {1, 'n'});
    EXPECT_EQ(SBytes(fork.begin() + 267, fork.end()), map);

    CAppleResourceFile empty(CString("unused"));
    SBytes noTypes = empty.build();
    EXPECT_EQ(noTypes.size(), 256u + 30u);
    // With no types, the count less one wraps to 0xFFFF. The map is then its 28 fixed bytes plus
    // this count, 30 in all, and parse must read it as zero types rather than 65536.
    EXPECT_EQ(noTypes[256 + 28], 0xFF);
    EXPECT_EQ(noTypes[256 + 29], 0xFF);
    EXPECT_EQ(empty.parse(noTypes), kNoError);
    EXPECT_TRUE(empty.getTypes().empty());
}

TEST(CAppleResourceFileTests, ForksThatDoNotHoldTogetherGiveNoResources)
{
    CAppleResourceFile file(CString("unused"));
    sFill(&file);
    SBytes good = file.build();
    // The second header word, which lets the cases below address fields inside the map without a
    // fixed position.
    UInt64 map = Host::getBigEndian32(good.data() + 4);
    // Overwrites count bytes with the value, high byte first. It works on its own copy, so each
    // damaged fork differs from the good one in a single place.
    auto put = [](SBytes bytes, size_t position, UInt32 value, UInt32 count) {
        for (UInt32 index = 0; index < count; index++)
            bytes[position + index] = (UInt8) (value >> (8 * (count - 1 - index)));
        return bytes;
    };
    const SBytes kDamaged[] = {
        SBytes(good.begin(), good.end() - 1),        // a name cut short
        SBytes(good.begin(), good.begin() + 10),     // the header cut short
        put(good, 4, 0xFFFFFFF0, 4),                 // the map outside the fork
        put(good, 0, 0x7FFFFFFF, 4),                 // the data area outside the fork
        put(good, map + 24, 0xFFF0, 2),              // the type list outside the fork
        put(good, map + 28, 0x0100, 2),              // more types than there are
        put(good, 256, 0x00FFFFFF, 4),               // a length past the fork
    };
    for (const SBytes& bytes : kDamaged) {
        CAppleResourceFile damaged(CString("unused"));
        // Filled first, so the emptiness check shows that a failed parse also drops what the set
        // held before.
        sFill(&damaged);
        EXPECT_EQ(damaged.parse(bytes), kEndOfDataError);
        EXPECT_TRUE(damaged.getTypes().empty());
    }
    // Through the companion: the error comes back with an empty set.
    std::string path = sDataFile("resource damaged");
    // Stores the broken bytes as the file's real fork, so that the error has to travel through
    // openResourceFork.
    ASSERT_EQ(Host::CResourceFork::replace(path, kDamaged[0]), 0);
    SHandle fork(path);
    EXPECT_EQ(fork.mError, kEndOfDataError);
    // The handle exists despite the error and still has to be closed, which SHandle does.
    ASSERT_NE(fork.mHandle, nullptr);
    EXPECT_TRUE(fork.mHandle->getTypes().empty());
}

// MARK: Witness

namespace {

// Written from the public description of the AppleDouble and classic resource-fork layouts.
const char* kPythonForks = R"(
import struct, sys

def resources_of(fork):
    data_offset, map_offset = struct.unpack('>II', fork[0:8])
    type_list_offset, name_list_offset = struct.unpack('>HH', fork[map_offset + 24:map_offset + 28])
    type_list = map_offset + type_list_offset
    names = map_offset + name_list_offset
    (count,) = struct.unpack('>H', fork[type_list:type_list + 2])
    result = []
    if count == 0xFFFF:
        return result
    for t in range(count + 1):
        code, n, ref_offset = struct.unpack('>4sHH', fork[type_list + 2 + 8 * t:type_list + 10 + 8 * t])
        for r in range(n + 1):
            ref = type_list + ref_offset + 12 * r
            rid, name_offset, attributes = struct.unpack('>hHI', fork[ref:ref + 8])
            at = data_offset + (attributes & 0xFFFFFF)
            (length,) = struct.unpack('>I', fork[at:at + 4])
            name = b''
            if name_offset != 0xFFFF:
                name = fork[names + name_offset + 1:names + name_offset + 1 + fork[names + name_offset]]
            result.append((code, rid, name, fork[at + 4:at + 4 + length]))
    return result

def fork_of(resources):
    data = b''
    names = b''
    types = {}
    for code, rid, name, payload in resources:
        types.setdefault(code, []).append((rid, name, payload))
    type_list = struct.pack('>H', len(types) - 1)
    refs = b''
    for code, items in types.items():
        type_list += struct.pack('>4sHH', code, len(items) - 1, 2 + 8 * len(types) + len(refs))
        for rid, name, payload in items:
            name_offset = 0xFFFF
            if name:
                name_offset = len(names)
                names += bytes([len(name)]) + name
            refs += struct.pack('>hHII', rid, name_offset, len(data), 0)
            data += struct.pack('>I', len(payload)) + payload
    header = struct.pack('>IIII', 256, 256 + len(data), len(data), 28 + len(type_list) + len(refs) + len(names))
    map_ = header + struct.pack('>IHHHH', 0, 0, 0, 28, 28 + len(type_list) + len(refs)) + type_list + refs + names
    return header + bytes(240) + data + map_

def companion_entries(blob):
    magic, version = struct.unpack('>II', blob[0:8])
    assert magic == 0x00051607 and version == 0x00020000
    (count,) = struct.unpack('>H', blob[24:26])
    entries = {}
    for i in range(count):
        eid, offset, length = struct.unpack('>III', blob[26 + 12 * i:38 + 12 * i])
        entries[eid] = blob[offset:offset + length]
    return entries

mode, path = sys.argv[1], sys.argv[2]
if mode == 'write':
    fork = fork_of([(b'STR ', 1000, b'sample-size', b'\x013'), (b'STR ', 1002, b'channels', b'\x012'),
                    (b'umid', 0, b'', bytes(range(24))), (b'mTDs', 999, b'Caf\x8e', b'')])
    finder = bytes(32)
    blob = struct.pack('>II16sH', 0x00051607, 0x00020000, bytes(16), 2)
    blob += struct.pack('>III', 9, 50, 32) + struct.pack('>III', 2, 82, len(fork)) + finder + fork
    open(path, 'wb').write(blob)
else:
    for code, rid, name, payload in resources_of(companion_entries(open(path, 'rb').read())[2]):
        line = ' '.join([code.decode('latin-1'), str(rid), name.decode('mac_roman'), payload.hex()]) + '\n'
        sys.stdout.buffer.write(line.encode('utf-8'))
)";

// The file in which the fork is kept beside the data file. The Python script reads and writes this
// file directly, as AppleDouble.
std::string sCompanion(const std::string& path)
{
    return Host::CResourceFork::getCompanionPath(path);
}

}

TEST(CAppleResourceFileTests, AnotherProgramsForksReadBothWays)
{
    if (sRunProgram({"python3", "--version"}) != 0)
        GTEST_SKIP() << "python3 missing";
    std::string theirs = sDataFile("resource theirs");
    // The script puts a 32-byte Finder entry before the fork, so the fork starts at 50 + 32 = 82
    // and has to be found by its entry ID. Its types are not in ascending order either, which the
    // parser must accept.
    ASSERT_EQ(sRunPython(kPythonForks, {"write", sCompanion(theirs)}), 0);
    {
        SHandle fork(theirs);
        ASSERT_EQ(fork.mError, kNoError);
        // The script stores the bytes 01 33; the length byte is taken off and "3" remains.
        EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1000), CString("3"));
        EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1002), CString("2"));
        ASSERT_NE(getResource(fork.mHandle, 'umid', 0), nullptr);
        EXPECT_EQ(getResource(fork.mHandle, 'umid', 0)->getSize(), 24u);
        ASSERT_EQ(fork.mHandle->getResources('mTDs').size(), 1u);
        // The script writes the last letter as the byte 0x8E, which is é in Mac Roman, so names
        // must be converted from that encoding on reading.
        EXPECT_EQ(fork.mHandle->getResources('mTDs')[0].mName, CString("Café"));
        // Resources of one type keep their order in the fork, so the second one written is at
        // index 1.
        EXPECT_EQ(fork.mHandle->getResources('STR ')[1].mName, CString("channels"));
    }

    std::string ours = sDataFile("resource ours");
    {
        SHandle fork(ours);
        sFill(fork.mHandle);
        ASSERT_EQ(writeResourceFork(fork.mHandle), kNoError);
    }
    std::string output;
    // With -c, Python puts the arguments after the script into sys.argv from index 1 on, where the
    // script expects the mode and the path.
    ASSERT_EQ(sRunProgram({"python3", "-c", kPythonForks, "read", sCompanion(ours)}, &output), 0);
    // Data is printed as hex: 0c is the length 12, followed by the characters. The script decodes
    // names from Mac Roman and prints UTF-8, so é must match the literal here.
    EXPECT_EQ(output, "STR  1001 sample-rate 0c34383030302e303030303030\n"
                      "STR  1000 sample-size 0133\n"
                      "ddRL -5 Café \n"
                      "umid 1000  303132333435363738396162636465666768696a6b6c6d6e\n");
}

// MARK: Damaged forks

TEST(CAppleResourceFileTests, MutatedForksParseWithoutHarm)
{
    CAppleResourceFile seed(CString("unused"));
    sFill(&seed);
    const SBytes kSeed = seed.build();
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 generator(37);
    for (UInt32 round = 0; round < 10000; round++) {
        SBytes bytes = kSeed;
        UInt32 kind = generator() % 3;
        if (kind == 0) {
            for (UInt32 flip = 0; flip < 3; flip++)
                bytes[generator() % bytes.size()] ^= (UInt8) (1 << (generator() % 8));
        } else if (kind == 1) {
            // Cuts the fork to between 0 and one less than its full length, so an empty fork is
            // tried too.
            bytes.resize(generator() % bytes.size());
        } else {
            // A count or offset of the map made large.
            size_t position = 256 + (generator() % (bytes.size() - 257));
            // Gives a byte from 0xF0 to 0xFF. The position starts at 256, past the header and its
            // padding, so resource lengths in the data area can be hit as well as the map.
            bytes[position] = (UInt8) (0xF0 | generator());
        }
        CAppleResourceFile file(CString("unused"));
        SError error = file.parse(bytes);
        // Damage may go unnoticed, for instance a flipped bit in a name, but when parse does fail
        // it must be with this one error.
        EXPECT_TRUE((error == kNoError) || (error == kEndOfDataError));
        if (error != kNoError) {
            EXPECT_TRUE(file.getTypes().empty());
            continue;
        }
        // Data is cut out of the fork, so no resource can be larger than the fork, whatever its
        // length field says.
        for (UInt32 type : file.getTypes())
            for (const CAppleResource& resource : file.getResources(type))
                EXPECT_LE(resource.mData.getSize(), bytes.size());
    }
}
