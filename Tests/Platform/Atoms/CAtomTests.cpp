/*
 * Checks how MP4 atom trees are parsed, repaired, loaded and written by CAtomTree, CAtom and
 * CAtomContainer. The helpers build atom bytes by hand, so a test can put a false size in a
 * header, and SAtomFile places the bytes in a file. Containers have to be registered before
 * parse(), which then gives atoms whose data is loaded through the still open file on the first
 * getData(). The writing tests go the other way and compare the bytes of the file. The swap
 * function records its calls in one shared list, which a test clears before counting.
 */
#include "CAtom.h"

#include "../Files/FilesTestSupport.h"
#include "CArray.h"
#include "CByteSource.h"
#include "CData.h"
#include "CFileX.h"
#include "FatalPathExpectations.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

using namespace FilesTestSupport;

namespace {

// 2^32, one more than the largest size the 32-bit size field of an atom can hold.
constexpr UInt64 k4GiB = 0x100000000ULL;

// Fills the string from its last byte backwards, lowest byte first, so sBigEndian(26, 8) gives
// seven zero bytes and 0x1A. Bytes of the value beyond the count are dropped. The count may be at
// most 8, since a larger one would shift a 64-bit value by 64 bits or more.
std::string sBigEndian(UInt64 value, UInt32 count)
{
    std::string bytes(count, '\0');
    for (UInt32 index = 0; index < count; index++)
        bytes[count - 1 - index] = (char) (value >> (8 * index));
    return bytes;
}

// Writes the size as given, without comparing it with what follows, which lets tests claim sizes
// such as 7 or 1000. A valid size counts these 8 header bytes too. The values 0 and 1 are special:
// 0 runs to the end of the parent or file, and 1 announces an 8-byte extended size after the type.
std::string sHeader(UInt32 size, OSType type)
{
    return sBigEndian(size, 4) + sBigEndian(type, 4);
}

// Builds a well-formed atom: four bytes of data give a size field of 12. Nesting the calls builds
// containers, since the inner atoms are simply the data of the outer one.
std::string sAtom(OSType type, const std::string& data)
{
    return sHeader((UInt32) data.size() + 8, type) + data;
}

std::string sBytes(const void* bytes, UInt64 size)
{
    return std::string(static_cast<const char*>(bytes), size);
}

// A file of the given bytes with a closed file object over it.
struct SAtomFile {
    // The members are initialised in the order they are declared, so mPath must stay ahead of
    // mFile, which is built from it. The bytes are written in the body, after the file object
    // exists but before parse() opens it.
    SAtomFile(const char* test, const std::string& bytes) :
            mPath(makeTestFolder(test) + "/atoms.mp4"), mFile(makeFileURL(mPath), 0)
    {
        writeFile(mPath, bytes);
    }

    std::string mPath;
    CFileX mFile;
};

// The containers that MP4 files register.
void sAddMP4Containers(CAtomTree& tree)
{
    // Size 0 for the extra header means the children start right after the container's own header,
    // whatever its parent is.
    for (OSType type : {'moov', 'trak', 'mdia', 'minf', 'dinf', 'stbl'})
        tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, type, 0);
    // Here 8 bytes come between the header and the first child, and the entry applies under 'dinf'
    // alone. A 'dref' anywhere else stays a plain atom.
    tree.addContainerInfo('dinf', 'dref', 8);
}

// Gives null for a missing atom and for a plain one alike, so a findAtom() result can be passed in
// directly and a single null check covers both. The isContainer() test is what makes the
// static_cast valid.
CAtomContainer* sContainer(CAtom* atom)
{
    return (atom != nullptr) && atom->isContainer() ? static_cast<CAtomContainer*>(atom) : nullptr;
}

struct SSwapCall {
    UInt32 mSize;
    UInt32 mTargetByteOrder;
};

// The list lives as long as the program and is shared by the tests, so calls recorded earlier stay
// in it until a test clears it.
std::vector<SSwapCall>& sSwapCalls()
{
    static std::vector<SSwapCall> sCalls;
    return sCalls;
}

// Reverses each 4-byte word, recording the call.
void sSwapWords(void* bytes, UInt32 size, UInt32 targetByteOrder)
{
    sSwapCalls().push_back({size, targetByteOrder});
    UInt8* words = static_cast<UInt8*>(bytes);
    // Turns 01 02 03 04 into 04 03 02 01. One to three bytes left over at the end stay as they
    // are, because the condition asks for a whole word within the size.
    for (UInt32 offset = 0; offset + 4 <= size; offset += 4) {
        std::swap(words[offset], words[offset + 3]);
        std::swap(words[offset + 1], words[offset + 2]);
    }
}

// Loads and reads the data of the atom and every atom below it, as a reader of a damaged file would.
UInt64 sLoadAll(CAtom* atom)
{
    UInt64 sum = 0;
    // Reads every byte up to getDataSize(), so a buffer shorter than the size it reports would be
    // overrun here. Data that cannot be loaded is passed over, and the children are still visited.
    if (const UInt8* bytes = static_cast<const UInt8*>(atom->getData())) {
        for (UInt64 index = 0; index < atom->getDataSize(); index++)
            sum += bytes[index];
    }
    if (CAtomContainer* container = sContainer(atom)) {
        for (UInt32 index = 0; index < container->getAtomCount(); index++)
            sum += sLoadAll(container->getAtomAtIndex(index));
    }
    return sum;
}

// The tree as text: each atom's type, place, size, data and children, then the cut sizes.
std::string sDescribe(CAtom* atom)
{
    // Loads the data, so the description also covers whether loading works. An atom without data
    // shows as (none), which differs from loaded data of no bytes. An 'ftyp' at the start of a
    // file holding four bytes reads as ftyp@0+8:4= followed by those bytes.
    const void* data = atom->getData();
    std::string text = sBigEndian(atom->getType(), 4) + "@" + std::to_string(atom->getStart()) + "+" +
                       std::to_string(atom->getDataOffset()) + ":" + std::to_string(atom->getDataSize()) + "=" +
                       ((data != nullptr) ? sBytes(data, atom->getDataSize()) : "(none)");
    if (CAtomContainer* container = sContainer(atom)) {
        text += "[";
        for (UInt32 index = 0; index < container->getAtomCount(); index++)
            text += sDescribe(container->getAtomAtIndex(index)) + ";";
        text += "]";
    }
    return text;
}

// Begins with the parse result, so two trees with the same atoms but different errors do not
// compare equal. In the case of a size past the file, the cut is shown as: cut mdat@8 1000>18.
std::string sDescribe(const CAtomTree& tree, SError error)
{
    std::string text = std::to_string(error) + ":";
    for (UInt32 index = 0; index < tree.getAtomCount(); index++)
        text += sDescribe(tree.getAtomAtIndex(index)) + ";";
    for (UInt32 index = 0; index < tree.getSizeRepairCount(); index++) {
        const SAtomSizeRepair& repair = tree.getSizeRepairAtIndex(index);
        text += " cut " + sBigEndian(repair.mType, 4) + "@" + std::to_string(repair.mStart) + " " +
                std::to_string(repair.mSizeFound) + ">" + std::to_string(repair.mSizeUsed);
    }
    return text;
}

} // namespace

TEST(CAtomTests, ATreeReadFromMemoryIsTheTreeReadFromTheFileOfTheBytes)
{
    std::string dref = sAtom('dref', std::string(8, '\0') + sAtom('url ', std::string("\0\0\0\1", 4)));
    // Covers both good and damaged input, since the two sources have to agree on errors and cuts
    // as well as on atoms. The extended size of 26 is right: 8 bytes of header, 8 of extended size
    // and 10 of data.
    struct { const char* mName; std::string mBytes; } cases[] = {
        {"plain atoms and a tail", sAtom('ftyp', "M4A ") + sAtom('mdat', std::string(20, 'x')) + "7 bytes"},
        {"containers with an extra header", sAtom('moov', sAtom('dinf', dref) + sAtom('free', "ab"))},
        {"a size past the file", sAtom('ftyp', "") + sHeader(1000, 'mdat') + std::string(10, 'x')},
        {"a child past its parent", sAtom('moov', sHeader(100, 'free') + std::string(8, 't'))},
        {"an extended size", sAtom('ftyp', "") + sHeader(1, 'mdat') + sBigEndian(26, 8) + std::string(10, 'x')},
        {"a top-level size too small", sAtom('ftyp', "isom") + sHeader(7, 'mdat') + "data"},
        {"a header cut short", sAtom('ftyp', "isom") + sHeader(1, 'mdat') + "abc"},
        {"nothing", std::string()},
    };
    for (const auto& test : cases) {
        SAtomFile file("CAtomMemory", test.mBytes);
        CAtomTree fromFile;
        sAddMP4Containers(fromFile);
        SError fileError = fromFile.parse(&file.mFile, 0);
        CAtomTree fromMemory;
        sAddMP4Containers(fromMemory);
        // The CByteSource is a temporary that is gone after this statement, while sDescribe loads
        // data in the next one. The bytes themselves live on in test.mBytes.
        SError memoryError = fromMemory.parse(CByteSource((const UInt8*) test.mBytes.data(), test.mBytes.size()), 0);
        EXPECT_EQ(sDescribe(fromMemory, memoryError), sDescribe(fromFile, fileError)) << test.mName;
    }
}

TEST(CAtomTests, TopLevelAtomsAreReadWithoutTheirData)
{
    std::string bytes = sAtom('ftyp', std::string("M4A \0\0\0\0", 8)) + sAtom('free', "") +
                        sAtom('mdat', std::string(20, 'x'));
    // The 7 bytes at the end are one short of a header, so they give neither an atom nor an error.
    SAtomFile file("CAtomTopLevel", bytes + "7 bytes");
    CAtomTree tree;
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    ASSERT_EQ(tree.getAtomCount(), 3u);
    // The offsets add up from the sizes: 'ftyp' takes bytes 0 to 15, 'free' is a bare header at
    // 16, and 'mdat' starts at 24 with its data at 32.
    struct { OSType mType; UInt64 mDataOffset; UInt64 mDataSize; } expected[] = {
        {'ftyp', 8, 8}, {'free', 24, 0}, {'mdat', 32, 20}};
    for (UInt32 index = 0; index < 3; index++) {
        CAtom* atom = tree.getAtomAtIndex(index);
        EXPECT_EQ(atom->getType(), expected[index].mType) << index;
        EXPECT_EQ(atom->getDataOffset(), expected[index].mDataOffset) << index;
        EXPECT_EQ(atom->getDataSize(), expected[index].mDataSize) << index;
        EXPECT_FALSE(atom->isContainer()) << index;
    }
    EXPECT_EQ(tree.findAtom('mdat'), tree.getAtomAtIndex(2));
    EXPECT_EQ(tree.findAtom('moov'), nullptr);

    // Parsing again, from an open file at any position, gives the same tree.
    ASSERT_EQ(file.mFile.setPos(CFileX::kPositionFromEnd, 0), kNoError);
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    // Three and not six, because a parse replaces the atoms of the one before.
    EXPECT_EQ(tree.getAtomCount(), 3u);
}

TEST(CAtomTests, FilesTooShortForAHeaderGiveAnEmptyTree)
{
    // The literal is split after \x08 because the f of fre is a hexadecimal digit and would become
    // part of the escape. The length of 7 is given because the text starts with zero bytes, which
    // would otherwise end it at once.
    for (std::string bytes : {std::string(), std::string("\0\0\0\x08" "fre", 7)}) {
        SAtomFile file("CAtomShort", bytes);
        CAtomTree tree;
        EXPECT_EQ(tree.parse(&file.mFile, 0), kNoError) << bytes.size();
        EXPECT_EQ(tree.getAtomCount(), 0u) << bytes.size();
    }

    CAtomTree tree;
    CFileX missing(makeFileURL(makeTestFolder("CAtomMissing") + "/none.mp4"), 0);
    // The error from opening the file is passed on, so a missing file can be told from an empty
    // one, which parses without error.
    EXPECT_EQ(tree.parse(&missing, 0), makePOSIXError(ENOENT));
}

TEST(CAtomTests, TopLevelAtomsSmallerThanTheirHeaderAreRefusedKeepingEarlierAtoms)
{
    // The smallest size is 8 with a plain header and 16 with an extended one, so 7 and 15 are each
    // one too few. Zero means up to the end in the 32-bit field but not in the extended one, where
    // it is simply too small.
    struct { const char* mName; std::string mHeader; } cases[] = {
        {"size 7", sHeader(7, 'mdat') + "data"},
        {"extended size 15", sHeader(1, 'mdat') + sBigEndian(15, 8) + "data"},
        {"extended size 0", sHeader(1, 'mdat') + sBigEndian(0, 8) + "data"},
    };
    for (const auto& test : cases) {
        SAtomFile file("CAtomTooSmall", sAtom('ftyp', "isom") + test.mHeader);
        CAtomTree tree;
        EXPECT_EQ(tree.parse(&file.mFile, 0), kAtomSizeError) << test.mName;
        // The error does not empty the tree: a caller still finds the atoms read before the bad
        // one.
        ASSERT_EQ(tree.getAtomCount(), 1u) << test.mName;
        EXPECT_EQ(tree.getAtomAtIndex(0)->getType(), (OSType) 'ftyp') << test.mName;
    }
}

// The published format's mark of the last atom, as a writer that streams its media data leaves it.
TEST(CAtomTests, ATopLevelAtomOfSizeZeroRunsToTheEndOfTheFileAndIsNoCut)
{
    // 'ftyp' takes 12 bytes, so the header of 'mdat' is at 12, its data at 20, and the 10 bytes up
    // to the end of the file at 30 are its data.
    SAtomFile file("CAtomToEnd", sAtom('ftyp', "isom") + sHeader(0, 'mdat') + std::string(10, 'x'));
    CAtomTree tree;
    EXPECT_EQ(tree.parse(&file.mFile, 0), kNoError);
    ASSERT_EQ(tree.getAtomCount(), 2u);
    EXPECT_EQ(tree.getAtomAtIndex(1)->getType(), (OSType) 'mdat');
    EXPECT_EQ(tree.getAtomAtIndex(1)->getDataOffset(), 20u);
    EXPECT_EQ(tree.getAtomAtIndex(1)->getDataSize(), 10u);
    EXPECT_EQ(tree.getSizeRepairCount(), 0u);
}

TEST(CAtomTests, AtomsClaimingMoreThanTheFileAreCutAtItsEnd)
{
    // The same 10 bytes follow in both cases, but the extended header is 16 bytes long instead of
    // 8 and moves the data from 16 to 24. The extended size would be -16 as a signed number, so
    // the limit has to hold for sizes with the top bit set too.
    struct { const char* mName; std::string mHeader; UInt64 mDataOffset; } cases[] = {
        {"32-bit size", sHeader(1000, 'mdat'), 16},
        {"extended size near 2^64", sHeader(1, 'mdat') + sBigEndian(0xFFFFFFFFFFFFFFF0ULL, 8), 24},
    };
    for (const auto& test : cases) {
        SAtomFile file("CAtomCut", sAtom('ftyp', "") + test.mHeader + std::string(10, 'x'));
        CAtomTree tree;
        EXPECT_EQ(tree.parse(&file.mFile, 0), kNoError) << test.mName;
        ASSERT_EQ(tree.getAtomCount(), 2u) << test.mName;
        EXPECT_EQ(tree.getAtomAtIndex(1)->getDataOffset(), test.mDataOffset) << test.mName;
        EXPECT_EQ(tree.getAtomAtIndex(1)->getDataSize(), 10u) << test.mName;
        EXPECT_EQ(sBytes(tree.getAtomAtIndex(1)->getData(), 10), std::string(10, 'x')) << test.mName;
    }
}

TEST(CAtomTests, EachCutSizeIsNotedWithTheAtomAndBothSizes)
{
    // 'free' claims 100 bytes in a 'moov' of 16, 'mdat' 1000 in a file of 10 after its header; size 0 runs to the
    // end by the format's rule and is no cut.
    std::string moov = sAtom('moov', sHeader(100, 'free') + std::string(8, 't'));
    // 'ftyp' fills 0 to 11, 'moov' 12 to 35 and 'mdat' 36 to 53. That leaves 'free' at 20 with 36
    // - 20 = 16 bytes and 'mdat' with 54 - 36 = 18. Both sizes include the header.
    std::string file = sAtom('ftyp', "isom") + moov + sHeader(1000, 'mdat') + std::string(10, 'x');
    SAtomFile atoms("CAtomRepairs", file);
    CAtomTree tree;
    sAddMP4Containers(tree);
    ASSERT_EQ(tree.parse(&atoms.mFile, 0), kNoError);
    ASSERT_EQ(tree.getSizeRepairCount(), 2u);
    // The child comes first in the list because the contents of 'moov' are walked before the
    // parser reaches 'mdat'.
    const SAtomSizeRepair& inner = tree.getSizeRepairAtIndex(0);
    EXPECT_EQ(inner.mType, (OSType) 'free');
    EXPECT_EQ(inner.mStart, 20u);
    EXPECT_EQ(inner.mSizeFound, 100u);
    EXPECT_EQ(inner.mSizeUsed, 16u);
    const SAtomSizeRepair& mdat = tree.getSizeRepairAtIndex(1);
    EXPECT_EQ(mdat.mType, (OSType) 'mdat');
    EXPECT_EQ(mdat.mStart, 36u);
    EXPECT_EQ(mdat.mSizeFound, 1000u);
    EXPECT_EQ(mdat.mSizeUsed, 18u);
    EXPECT_EQ(tree.getAtomAtIndex(2)->getStart(), 36u);
    EXPECT_EQ(sContainer(tree.findAtom('moov'))->getAtomAtIndex(0)->getStart(), 20u);

    // A parse of a whole file forgets them.
    SAtomFile whole("CAtomRepairs", sAtom('ftyp', "isom") + sAtom('moov', sHeader(0, 'free') + "tt"));
    ASSERT_EQ(tree.parse(&whole.mFile, 0), kNoError);
    EXPECT_EQ(tree.getSizeRepairCount(), 0u);
}

TEST(CAtomTests, ContainersAreWhatTheTableSaysUnderTheirParent)
{
    std::string url = sAtom('url ', std::string("\0\0\0\1", 4));
    std::string dref = sAtom('dref', std::string(8, '\0') + url);
    // Holds 'dref' twice, once inside 'dinf' and once directly in 'moov', and the file adds a
    // third at the top level. The bytes are the same in each place, so the parent alone decides
    // how they are read.
    std::string moov = sAtom('moov', sAtom('dinf', dref) + dref + sAtom('udta', sAtom('name', "x")));
    SAtomFile file("CAtomTable", sAtom('ftyp', "") + moov + dref);
    CAtomTree tree;
    sAddMP4Containers(tree);
    // Only the first of two matching entries counts.
    tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'udta', 0);
    // If this entry won, 4 bytes of 'udta' would be its own data and the scan for children would
    // start in the middle of 'name'. The checks at the end expect size 0 and one child.
    tree.addContainerInfo('moov', 'udta', 4);
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    ASSERT_EQ(tree.getAtomCount(), 3u);

    CAtomContainer* moovAtom = sContainer(tree.findAtom('moov'));
    ASSERT_NE(moovAtom, nullptr);
    ASSERT_EQ(moovAtom->getAtomCount(), 3u);
    // The data size of a container read from a file counts its own extra bytes and not its
    // children, and 'moov' has none.
    EXPECT_EQ(moovAtom->getDataSize(), 0u);

    // Under 'dinf', 'dref' holds children after 8 bytes of its own.
    CAtomContainer* dinfAtom = sContainer(moovAtom->findAtom('dinf'));
    ASSERT_NE(dinfAtom, nullptr);
    CAtomContainer* nestedDref = sContainer(dinfAtom->findAtom('dref'));
    ASSERT_NE(nestedDref, nullptr);
    EXPECT_EQ(nestedDref->getDataSize(), 8u);
    ASSERT_EQ(nestedDref->getAtomCount(), 1u);
    EXPECT_EQ(nestedDref->getAtomAtIndex(0)->getType(), (OSType) 'url ');
    EXPECT_EQ(nestedDref->getAtomAtIndex(0)->getDataSize(), 4u);

    // Elsewhere it is a plain atom.
    EXPECT_FALSE(moovAtom->getAtomAtIndex(1)->isContainer());
    // As a plain atom it keeps everything after its header as data: 8 bytes of its own and the 12
    // of 'url ', 20 in all.
    EXPECT_EQ(moovAtom->getAtomAtIndex(1)->getDataSize(), 8u + url.size());
    EXPECT_FALSE(tree.getAtomAtIndex(2)->isContainer());

    CAtomContainer* udta = sContainer(moovAtom->findAtom('udta'));
    ASSERT_NE(udta, nullptr);
    EXPECT_EQ(udta->getDataSize(), 0u);
    ASSERT_EQ(udta->getAtomCount(), 1u);
    // A search stays within the container it is called on: 'dinf' is in the tree, but as a sibling
    // of 'udta'.
    EXPECT_EQ(udta->findAtom('dinf'), nullptr);
}

TEST(CAtomTests, ExtraHeaderBytesAreTheContainersOwnData)
{
    std::string hdlr = sAtom('hdlr', "mdir");
    std::string ilst = sAtom('ilst', sAtom('\xA9nam', "song"));
    // The second 'meta' holds 2 bytes although its entry asks for 4, so skipping the extra header
    // blindly would run past the end of the atom.
    SAtomFile file("CAtomMeta", sAtom('meta', std::string("\1\0\0\0", 4) + hdlr + ilst) +
                   sAtom('meta', std::string("\1\0", 2)));
    CAtomTree tree;
    tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'meta', 4);
    tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'ilst', 0);
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    ASSERT_EQ(tree.getAtomCount(), 2u);

    CAtomContainer* meta = sContainer(tree.getAtomAtIndex(0));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getDataSize(), 4u);
    EXPECT_EQ(sBytes(meta->getData(), 4), std::string("\1\0\0\0", 4));
    ASSERT_EQ(meta->getAtomCount(), 2u);
    // The header of 'meta', its 4 extra bytes and the header of 'hdlr' come before this data,
    // which puts it at 20.
    EXPECT_EQ(meta->getAtomAtIndex(0)->getDataOffset(), 8u + 4u + 8u);
    CAtomContainer* items = sContainer(meta->findAtom('ilst'));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(sBytes(items->getAtomAtIndex(0)->getData(), 4), "song");

    // An extra header longer than the atom leaves the atom's bytes as its data and no children.
    CAtomContainer* shortMeta = sContainer(tree.getAtomAtIndex(1));
    ASSERT_NE(shortMeta, nullptr);
    EXPECT_EQ(shortMeta->getDataSize(), 2u);
    EXPECT_EQ(shortMeta->getAtomCount(), 0u);
}

TEST(CAtomTests, ContainerScansEndOnChildrenSmallerThanTheirHeader)
{
    std::string first = sAtom('free', "ab");
    // Here a child with an impossible size ends the scan without an error, unlike at the top
    // level, and the children before it are kept. The 'skip' atoms must not turn up, since a bad
    // size leaves no way to tell where the next child starts. A child that claims too much but has
    // a whole header is cut and kept: 'free' with size 100 and 3 bytes left has 3 bytes of data.
    struct { const char* mName; std::string mChildren; UInt32 mCount; UInt64 mLastDataSize; } cases[] = {
        {"size 4", first + sHeader(4, 'free') + sAtom('skip', ""), 1, 2},
        {"size 7", first + sHeader(7, 'free') + sAtom('skip', ""), 1, 2},
        {"extended size 8", first + sHeader(1, 'free') + sBigEndian(8, 8) + sAtom('skip', ""), 1, 2},
        {"size 0 runs to the end of the parent", first + sHeader(0, 'free') + std::string(12, 'z'), 2, 12},
        {"extended size 0", first + sHeader(1, 'free') + sBigEndian(0, 8) + "tail", 1, 2},
        {"past the end of the parent", first + sHeader(100, 'free') + "abc", 2, 3},
        {"extended header past the end of the parent", first + sHeader(1, 'free') + "abcd", 1, 2},
        {"7 bytes left", first + "1234567", 1, 2},
    };
    for (const auto& test : cases) {
        SAtomFile file("CAtomChildren", sAtom('moov', test.mChildren) + sAtom('free', "after"));
        CAtomTree tree;
        sAddMP4Containers(tree);
        EXPECT_EQ(tree.parse(&file.mFile, 0), kNoError) << test.mName;
        ASSERT_EQ(tree.getAtomCount(), 2u) << test.mName;
        // The atom after 'moov' is found in every case, because the next top-level atom is placed
        // by the size of 'moov' and not by where the scan of its children ended.
        EXPECT_EQ(tree.getAtomAtIndex(1)->getDataSize(), 5u) << test.mName;
        CAtomContainer* moov = sContainer(tree.getAtomAtIndex(0));
        ASSERT_NE(moov, nullptr) << test.mName;
        ASSERT_EQ(moov->getAtomCount(), test.mCount) << test.mName;
        // The last child is the one the damage affects. The index cannot wrap below zero, since
        // each case expects at least one child.
        EXPECT_EQ(moov->getAtomAtIndex(test.mCount - 1)->getDataSize(), test.mLastDataSize) << test.mName;
    }
}

TEST(CAtomTests, DeeplyNestedContainersStopAtTheDepthLimit)
{
    constexpr UInt32 kLevelCount = 100000;
    std::string bytes;
    // Each header claims itself and all that are nested in it: the outermost 800000 bytes, the
    // innermost 8. The sizes are valid, so the depth is the one thing wrong. A parser that called
    // itself for each level without a limit would go 100000 calls deep here.
    for (UInt32 level = 0; level < kLevelCount; level++)
        bytes += sHeader((kLevelCount - level) * 8, 'moov');
    SAtomFile file("CAtomDepth", bytes + sAtom('free', ""));
    CAtomTree tree;
    sAddMP4Containers(tree);
    EXPECT_EQ(tree.parse(&file.mFile, 0), kAtomSizeError);
    // The 'free' after the nest is missing: going past the depth limit is an error that ends the
    // parse at the top level, unlike a bad child size. The nest itself is kept down to the limit.
    ASSERT_EQ(tree.getAtomCount(), 1u);

    // 33 levels of containers, the top one included; below them the next 'moov' is a plain atom.
    CAtom* atom = tree.getAtomAtIndex(0);
    for (UInt32 level = 0; level <= 32; level++) {
        CAtomContainer* container = sContainer(atom);
        ASSERT_NE(container, nullptr) << level;
        ASSERT_EQ(container->getAtomCount(), 1u) << level;
        atom = container->getAtomAtIndex(0);
    }
    EXPECT_FALSE(atom->isContainer());
    // This is level 33, whose size is (100000 - 33) * 8. Taking off its 8-byte header gives
    // (100000 - 34) * 8, so the deeper levels are now its plain data.
    EXPECT_EQ(atom->getDataSize(), (kLevelCount - 34) * 8);
}

TEST(CAtomTests, DataIsLoadedOnceAndSwappedIntoLittleEndianOrder)
{
    std::string words = sBigEndian(0x01020304, 4) + sBigEndian(5, 4);
    for (UInt32 byteOrder : {(UInt32) CAtom::kByteOrderBigEndian, (UInt32) CAtom::kByteOrderLittleEndian, 2u}) {
        // In a little-endian file the size and the type are both reversed, so 16 is stored as 10
        // 00 00 00 and 'stsz' as zsts. The byte order 2 is neither constant and reads like
        // big-endian.
        SAtomFile file("CAtomSwap", byteOrder == CAtom::kByteOrderLittleEndian ?
                       std::string("\x10\0\0\0" "zsts", 8) + words : sAtom('stsz', words));
        CAtomTree tree;
        ASSERT_EQ(tree.parse(&file.mFile, byteOrder), kNoError) << byteOrder;
        ASSERT_EQ(tree.getAtomCount(), 1u) << byteOrder;
        CAtom* atom = tree.findAtom('stsz');
        ASSERT_NE(atom, nullptr) << byteOrder;
        // The swap runs when the data is loaded, so the function has to be set after parse() and
        // before the first getData().
        atom->setSwapProc(sSwapWords);
        sSwapCalls().clear();
        const void* data = atom->getData();
        ASSERT_NE(data, nullptr);
        // The second call returns the same buffer. Loading or swapping again would show up in the
        // count of calls below.
        EXPECT_EQ(atom->getData(), data);
        if (byteOrder == CAtom::kByteOrderLittleEndian) {
            EXPECT_TRUE(sSwapCalls().empty());
            // The file already claims the target order, so the bytes come through untouched.
            EXPECT_EQ(sBytes(data, 8), words);
        } else {
            ASSERT_EQ(sSwapCalls().size(), 1u) << byteOrder;
            EXPECT_EQ(sSwapCalls()[0].mSize, 8u);
            EXPECT_EQ(sSwapCalls()[0].mTargetByteOrder, (UInt32) CAtom::kByteOrderLittleEndian);
            UInt32 values[2];
            // Copies the bytes out because the buffer is a plain void pointer. The values match on
            // a little-endian machine, which is the order the swap aims for.
            std::memcpy(values, data, 8);
            EXPECT_EQ(values[0], 0x01020304u);
            EXPECT_EQ(values[1], 5u);
        }
    }
}

TEST(CAtomTests, DataThatCannotBeLoadedStaysNull)
{
    SAtomFile file("CAtomLoad", sAtom('free', "") + sAtom('mdat', "abcd"));
    CAtomTree tree;
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    // Loaded data of no bytes is not a failure.
    EXPECT_NE(tree.findAtom('free')->getData(), nullptr);

    // parse() leaves the file open, and atoms read through it later. Closing it before the first
    // getData() of 'mdat' makes that load fail; data already loaded would still be there.
    ASSERT_EQ(file.mFile.close(), kNoError);
    CAtom* mdat = tree.findAtom('mdat');
    EXPECT_EQ(mdat->getData(), nullptr);
    ASSERT_EQ(file.mFile.open(CFileX::kOpenModeRead), kNoError);
    // The failed load is remembered and not tried again, even with the file open once more. A new
    // parse gives new atoms.
    EXPECT_EQ(mdat->getData(), nullptr);

    // An atom built for writing has no data until some is added.
    CAtom atom('abcd', nullptr);
    EXPECT_EQ(atom.getData(), nullptr);
    // Added pieces are joined in order into one buffer. The null returned just before does not
    // stick for an atom that is built in memory.
    atom.addData(CData("xy", 2));
    atom.addData(CData("z", 1));
    EXPECT_EQ(atom.getDataSize(), 3u);
    EXPECT_EQ(sBytes(atom.getData(), 3), "xyz");
}

TEST(CAtomTests, WrittenAtomsCarryTheirSizeInTheByteOrder)
{
    // The size is 8 + 3 = 11, or 0x0B. The byte order reverses the size and the type but leaves
    // the data alone, and 2 again means big-endian. The literals are split after \x0B because the
    // a that follows is a hexadecimal digit.
    struct { UInt32 mByteOrder; std::string mExpected; } cases[] = {
        {CAtom::kByteOrderBigEndian, std::string("\0\0\0\x0B" "abcd" "xyz", 11)},
        {2, std::string("\0\0\0\x0B" "abcd" "xyz", 11)},
        {CAtom::kByteOrderLittleEndian, std::string("\x0B\0\0\0" "dcba" "xyz", 11)},
    };
    std::string folder = makeTestFolder("CAtomWriteAtom");
    for (const auto& test : cases) {
        // The rounds share one path. Opening for writing drops the earlier contents, so the file
        // holds just the atom of this round.
        std::string path = folder + "/atom";
        CFileX file(makeFileURL(path), 0);
        ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
        EXPECT_EQ(CAtom::writeAtom(&file, test.mByteOrder, 'abcd', CData("xyz", 3)), kNoError);
        ASSERT_EQ(file.close(), kNoError);
        EXPECT_EQ(readFile(path), test.mExpected) << test.mByteOrder;
    }
}

TEST(CAtomTests, ContainersWriteTheSizesOfTheirAddedChildren)
{
    CAtom first('aaaa', nullptr);
    // The temporary string is gone after this statement while the bytes are needed at write(), so
    // they have to be copied by then.
    first.addData(CData(std::string(10, '1').data(), 10));
    CAtom second('bbbb', nullptr);
    second.addData(CData(std::string(20, '2').data(), 20));
    CAtomContainer container('moov', nullptr);
    // The children are local objects declared before the container, so they outlive it. A
    // container that deleted its added children would break here.
    container.addAtom(&first);
    container.addAtom(&second);
    // Added children count with their headers: (8 + 10) + (8 + 20) = 46. The header of 'moov'
    // makes it 54 in the file.
    EXPECT_EQ(container.getDataSize(), 46u);

    std::string path = makeTestFolder("CAtomWriteContainer") + "/tree.mp4";
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(container.write(&file, 0), kNoError);
    ASSERT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), sHeader(54, 'moov') + sAtom('aaaa', std::string(10, '1')) +
              sAtom('bbbb', std::string(20, '2')));

    CAtomTree tree;
    sAddMP4Containers(tree);
    ASSERT_EQ(tree.parse(&file, 0), kNoError);
    CAtomContainer* moov = sContainer(tree.findAtom('moov'));
    ASSERT_NE(moov, nullptr);
    ASSERT_EQ(moov->getAtomCount(), 2u);
    EXPECT_EQ(moov->getAtomAtIndex(1)->getDataSize(), 20u);
    EXPECT_EQ(moov->getAtomAtIndex(0)->getDataOffset(), 16u);
}

TEST(CAtomTests, WritingSwapsDataIntoTheFilesByteOrderOnce)
{
    CAtom atom('stsz', sSwapWords);
    // On a little-endian machine this lies in memory as 04 03 02 01 and has to reach the file as
    // 01 02 03 04.
    UInt32 value = 0x01020304;
    atom.addData(CData(&value, 4));
    std::string path = makeTestFolder("CAtomWriteSwap") + "/atom";
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    sSwapCalls().clear();
    EXPECT_EQ(atom.write(&file, 0), kNoError);
    // The first write swaps the buffer in place, so this one must not swap it again. A second swap
    // would put 04 03 02 01 in the file and the two atoms would differ.
    EXPECT_EQ(atom.write(&file, 0), kNoError);
    ASSERT_EQ(file.close(), kNoError);
    ASSERT_EQ(sSwapCalls().size(), 1u);
    EXPECT_EQ(sSwapCalls()[0].mTargetByteOrder, 0u);
    std::string expected = sAtom('stsz', sBigEndian(0x01020304, 4));
    EXPECT_EQ(readFile(path), expected + expected);
}

TEST(CAtomTests, AtomsReadFromAFileAreWrittenWithTheirOwnData)
{
    std::string meta = sAtom('meta', std::string("\1\0\0\0", 4) + sAtom('hdlr', "mdir"));
    SAtomFile source("CAtomRewrite", sAtom('ftyp', "M4A ") + meta);
    CAtomTree tree;
    tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'meta', 4);
    ASSERT_EQ(tree.parse(&source.mFile, 0), kNoError);

    std::string path = source.mPath + ".copy";
    CFileX copy(makeFileURL(path), 0);
    ASSERT_EQ(copy.open(CFileX::kOpenModeWrite), kNoError);
    // Data not loaded yet is loaded, so the size written is the size that follows.
    EXPECT_EQ(tree.findAtom('ftyp')->write(&copy, 0), kNoError);
    // Read children are not written: only the container's header and own data.
    EXPECT_EQ(tree.findAtom('meta')->write(&copy, 0), kNoError);
    ASSERT_EQ(copy.close(), kNoError);
    EXPECT_EQ(readFile(path), sAtom('ftyp', "M4A ") + sAtom('meta', std::string("\1\0\0\0", 4)));

    // Data that cannot be loaded any more is not announced by a header either.
    ASSERT_EQ(tree.parse(&source.mFile, 0), kNoError);
    ASSERT_EQ(source.mFile.close(), kNoError);
    ASSERT_EQ(copy.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(tree.findAtom('ftyp')->write(&copy, 0), kFileXIsNotOpenError);
    ASSERT_EQ(copy.close(), kNoError);
    // Opening for writing emptied the copy, so an empty file shows that not even a header went out
    // before the error.
    EXPECT_EQ(readFile(path), "");
}

namespace {

// An atom as large as a long recording's media data, without its bytes.
struct SLargeAtom : CAtom {
    SLargeAtom(UInt64 dataSize) : CAtom('mdat', nullptr), mDataSize(dataSize) {}
    UInt64 getDataSize() const override { return mDataSize; }
    UInt64 mDataSize;
};

// Uses EXPECT and not ASSERT because the fatal googletest checks return without a value and need a
// void function.
std::string sWrite(CAtom& atom)
{
    std::string path = makeTestFolder("CAtomLarge") + "/atom";
    CFileX file(makeFileURL(path), 0);
    EXPECT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(atom.write(&file, 0), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    return readFile(path);
}

} // namespace

TEST(CAtomTests, AtomsTooLargeForTheSizeFieldAreWrittenWithTheExtendedSize)
{
    // The change comes between the first two cases. 4 GiB - 9 plus 8 is 0xFFFFFFFF, the last size
    // that fits. One byte more needs the 16-byte header, which makes the size 4 GiB - 8 + 16 = 4
    // GiB + 8. The last header is spelled out byte by byte, so it does not depend on the helpers.
    struct { UInt64 mDataSize; std::string mHeader; } cases[] = {
        {k4GiB - 9, sHeader(0xFFFFFFFF, 'mdat')},
        {k4GiB - 8, sHeader(1, 'mdat') + sBigEndian(k4GiB + 8, 8)},
        {k4GiB, std::string("\0\0\0\1" "mdat" "\0\0\0\1\0\0\0\x10", 16)},
    };
    for (const auto& test : cases) {
        SLargeAtom atom(test.mDataSize);
        EXPECT_EQ(sWrite(atom), test.mHeader) << test.mDataSize;
    }

    // A container counts the child's 16-byte header.
    SLargeAtom mdat(k4GiB);
    CAtomContainer container('moov', nullptr);
    container.addAtom(&mdat);
    EXPECT_EQ(container.getDataSize(), k4GiB + 16);
    EXPECT_EQ(sWrite(container), sHeader(1, 'moov') + sBigEndian(k4GiB + 32, 8) + sHeader(1, 'mdat') +
              sBigEndian(k4GiB + 16, 8));
}

TEST(CAtomTests, ExtendedSizesOfSparseFilesAreRead)
{
    std::string path = makeTestFolder("CAtomSparse") + "/large.mp4";
    {
        // The inner block closes the stream, and so flushes it, before the file is parsed.
        std::ofstream stream(path, std::ios::binary);
        stream << std::string("\0\0\0\1" "mdat" "\0\0\0\1\0\0\0\x10", 16);
        // Seeking past the end leaves a gap that reads as zeros and takes little space where the
        // file system supports sparse files.
        stream.seekp((std::streamoff) (k4GiB + 16));
        stream << sAtom('moov', "");
    }
    CFileX file(makeFileURL(path), 0);
    CAtomTree tree;
    ASSERT_EQ(tree.parse(&file, 0), kNoError);
    ASSERT_EQ(tree.getAtomCount(), 2u);
    CAtom* mdat = tree.getAtomAtIndex(0);
    EXPECT_EQ(mdat->getType(), (OSType) 'mdat');
    EXPECT_EQ(mdat->getDataOffset(), 16u);
    EXPECT_EQ(mdat->getDataSize(), k4GiB);
    // 'moov' starts at 4 GiB + 16, right after 'mdat', and its data 8 bytes later. An offset kept
    // in 32 bits would come out as 24.
    EXPECT_EQ(tree.getAtomAtIndex(1)->getDataOffset(), k4GiB + 24);
    // More than a buffer holds: the load fails instead of reading 4 GiB.
    EXPECT_EQ(mdat->getData(), nullptr);
    // The file reports more than 4 GiB, so it is removed instead of being left in the test folder.
    // It is closed first because parse() left it open.
    file.close();
    std::filesystem::remove(path);
}

TEST(CAtomTests, AnMP4MadeByFFmpegIsWalkedToItsTracks)
{
    std::string path = makeTestFolder("CAtomFFmpeg") + "/tone.m4a";
    // Makes a tone of 0.2 seconds as AAC, so the test needs an ffmpeg program that it can run and
    // fails here without one. -nostdin keeps it from waiting for input, and -y from asking about a
    // file left by an earlier run.
    ASSERT_EQ(sRunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=0.2", "-c:a", "aac", path}), 0);
    CFileX file(makeFileURL(path), 0);
    CAtomTree tree;
    sAddMP4Containers(tree);
    ASSERT_EQ(tree.parse(&file, 0), kNoError);
    ASSERT_GE(tree.getAtomCount(), 3u);
    CAtom* ftyp = tree.getAtomAtIndex(0);
    ASSERT_EQ(ftyp->getType(), (OSType) 'ftyp');
    EXPECT_EQ(sBytes(ftyp->getData(), 4), "M4A ");
    ASSERT_NE(tree.findAtom('mdat'), nullptr);

    // Goes down one level at a time and checks each for null before using it, since a missing atom
    // and one not read as a container both come back as null.
    CAtomContainer* moov = sContainer(tree.findAtom('moov'));
    ASSERT_NE(moov, nullptr);
    ASSERT_NE(moov->findAtom('mvhd'), nullptr);
    CAtomContainer* trak = sContainer(moov->findAtom('trak'));
    ASSERT_NE(trak, nullptr);
    CAtomContainer* mdia = sContainer(trak->findAtom('mdia'));
    ASSERT_NE(mdia, nullptr);
    CAtomContainer* minf = sContainer(mdia->findAtom('minf'));
    ASSERT_NE(minf, nullptr);
    CAtomContainer* stbl = sContainer(minf->findAtom('stbl'));
    ASSERT_NE(stbl, nullptr);
    EXPECT_NE(stbl->findAtom('stsd'), nullptr);
    CAtomContainer* dinf = sContainer(minf->findAtom('dinf'));
    ASSERT_NE(dinf, nullptr);
    CAtomContainer* dref = sContainer(dinf->findAtom('dref'));
    ASSERT_NE(dref, nullptr);
    // Finding the one entry depends on skipping the 8 bytes of 'dref' first; read from the wrong
    // place, they would be taken for a header.
    EXPECT_EQ(dref->getAtomCount(), 1u);

    // Each child starts where the one before ends.
    UInt64 end = stbl->getDataOffset();
    for (UInt32 index = 0; index < stbl->getAtomCount(); index++) {
        CAtom* child = stbl->getAtomAtIndex(index);
        EXPECT_EQ(child->getDataOffset(), end + 8) << index;
        end = child->getDataOffset() + child->getDataSize();
    }
}

TEST(CAtomTests, DamagedTreesAreReadWithinTheirBytes)
{
    std::string items = sAtom('ilst', sAtom('\xA9nam', std::string(9, 'n')) + sAtom('trkn', std::string(8, 't')));
    std::string good = sAtom('ftyp', "M4A ") +
                       sAtom('moov', sAtom('trak', sAtom('mdia', sAtom('mdhd', std::string(24, 'm')))) +
                                     sAtom('udta', sAtom('meta', std::string(4, '\0') + items)));
    // The fixed seed gives the same damage on every run, so a round number in a failure leads back
    // to the same bytes.
    std::mt19937 random(11);
    for (UInt32 round = 0; round < 300; round++) {
        std::string bytes = good;
        for (UInt32 count = 0; count < 4; count++)
            bytes[random() % bytes.size()] = (char) random();
        // Cuts off 0 to 7 bytes, less than a header, so the last atoms lose their end while the
        // sizes above them still claim it.
        bytes.resize(bytes.size() - random() % 8);
        SAtomFile file("CAtomDamaged", bytes);
        CAtomTree tree;
        sAddMP4Containers(tree);
        tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'udta', 0);
        tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'meta', 4);
        tree.addContainerInfo(SAtomContainerInfo::kAnyParentType, 'ilst', 0);
        // The result is not checked, because some damage hits a size and is an error while other
        // damage just changes data. The rounds take turns between byte orders 0 and 1, so the same
        // kind of bytes is also read with the other order's sizes.
        tree.parse(&file.mFile, (round % 2 == 0) ? 0 : 1);
        for (UInt32 index = 0; index < tree.getAtomCount(); index++) {
            CAtom* atom = tree.getAtomAtIndex(index);
            // Whatever the damage, a top-level atom's data has to end within the file. The atoms
            // below are covered by sLoadAll, which loads and reads them.
            EXPECT_LE(atom->getDataOffset() + atom->getDataSize(), bytes.size()) << round;
            sLoadAll(atom);
        }
    }
}

TEST(CAtomDeathTests, IndexesPastTheAtomsAreFatal)
{
    SAtomFile file("CAtomIndex", sAtom('moov', sAtom('free', "")));
    CAtomTree tree;
    sAddMP4Containers(tree);
    ASSERT_EQ(tree.parse(&file.mFile, 0), kNoError);
    // The tree and the container each hold one atom, so 1 is the first index past the end. Both
    // have to stop the program themselves instead of returning null.
    EXPECT_FATAL_IN(tree.getAtomAtIndex(1), "getAtomAtIndex");
    EXPECT_FATAL_IN(sContainer(tree.getAtomAtIndex(0))->getAtomAtIndex(1), "getAtomAtIndex");
}
