/*
 * Tests the reading and writing of MP4 'ilst' metadata by comparing exact bytes. Small builders
 * put together big-endian atoms; SReadBack writes them to a file, parses that file and reads the
 * items into a CFileMediaInfo, while sWritten goes the other way and returns the bytes produced
 * from a metadata provider. sFindValue then picks one item out of those bytes. Tests that write
 * need an SApplicationScope alive first, because the written encoder item takes its text from the
 * application's name and version.
 */
#include "CMetadataAtomContainer.h"

#include "CApplicationInfo.h"
#include "CAtom.h"
#include "CAudioCodec.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMacOSApplication.h"
#include "MP4Atoms.h"
#include "SCodecStreamFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using SFixtures = SCodecStreamFixtures;

// Takes the left side by value, so a chain such as a + b + c keeps appending to one temporary.
SBytes operator+(SBytes first, const SBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void sPut32(SBytes& bytes, UInt32 value)
{
    // Most significant byte first: the shifts are 24, 16, 8 and 0, so 300 becomes 0, 0, 1, 44.
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (value >> (24 - (8 * index))));
}

// An atom of the type around the payload.
SBytes sAtom(UInt32 type, const SBytes& payload)
{
    SBytes bytes;
    // An atom's size counts its own 8 header bytes, so a 4-byte payload gives 12.
    sPut32(bytes, 8 + (UInt32) payload.size());
    sPut32(bytes, type);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// An item atom with one 'data' child of the type and value.
SBytes sItem(UInt32 type, UInt32 dataType, const SBytes& value)
{
    SBytes data;
    sPut32(data, dataType);
    // The second word, kept at zero here. With it an item is 24 bytes longer than its value: 8 for
    // the item header, 8 for the 'data' header and 8 for the two words.
    sPut32(data, 0);
    data.insert(data.end(), value.begin(), value.end());
    return sAtom(type, sAtom('data', data));
}

SBytes sText(const std::string& text)
{
    return SBytes(text.begin(), text.end());
}

std::string sUTF8(const CString& text)
{
    return text.getCString().getBytes();
}

// The 'ilst' of the items, written to a file and read back into metadata.
struct SReadBack {
    explicit SReadBack(const SBytes& items) : mFile(SFixtures::sTestFile("ilst.bin"))
    {
        // The 'ilst' is the file's top atom, so offsets found in it count from the start of the
        // file, its own header included.
        SFixtures::sWriteBytes(mFile, sAtom('ilst', items));
        CAtomTree tree;
        sAddMP4ContainerInfos(tree, true);
        EXPECT_EQ(tree.parse(&mFile, CAtom::kByteOrderBigEndian), kNoError);
        CAtom* ilst = tree.findAtom('ilst');
        EXPECT_TRUE((ilst != nullptr) && ilst->isContainer());
        // Repeated as a real condition because EXPECT_TRUE lets the constructor go on, and the
        // cast below holds for a container only.
        if ((ilst != nullptr) && ilst->isContainer())
            sReadMP4Metadata(*static_cast<CAtomContainer*>(ilst), mInfo);
        mFile.close();
    }
    // The file stays on disk as long as the object, so a test can follow a cover reference into
    // its bytes.
    ~SReadBack() { mFile.remove(); }

    std::string get(UInt32 itemID) const { return sUTF8(mInfo.getString(itemID)); }

    CFileX mFile;
    CFileMediaInfo mInfo{nullptr};
    // Members are constructed before the constructor body runs, so the recorder already exists
    // while the file is parsed and read.
    SLogRecorder mRecorder;
};

// The bytes of the 'ilst' written from the metadata.
SBytes sWritten(const CMetadataValueProvider& metadata)
{
    CMetadataAtomContainer ilst;
    sWriteMP4Metadata(metadata, ilst);
    CFileX file = SFixtures::sTestFile("ilst-written.bin");
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function has to return the bytes.
    EXPECT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(ilst.write(&file, CAtom::kByteOrderBigEndian), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    SBytes bytes = SFixtures::sReadBytes(file);
    file.remove();
    return bytes;
}

// The value of the first item atom of the type in written 'ilst' bytes, or nothing.
std::optional<SBytes> sFindValue(const SBytes& ilst, UInt32 type)
{
    // Starts past the 'ilst' header and walks from item to item by their sizes. The 24 bytes asked
    // for are both atom headers and the two words before the value.
    for (size_t offset = 8; offset + 24 <= ilst.size();) {
        UInt32 size = (ilst[offset] << 24) | (ilst[offset + 1] << 16) | (ilst[offset + 2] << 8) | ilst[offset + 3];
        UInt32 itemType = (ilst[offset + 4] << 24) | (ilst[offset + 5] << 16) | (ilst[offset + 6] << 8) | ilst[offset + 7];
        // The result starts after both atom headers, so it still holds the data type and the zero
        // word; expected values in the tests begin with those 8 bytes too.
        if (itemType == type)
            return SBytes(ilst.begin() + (long) offset + 16, ilst.begin() + (long) (offset + size));
        offset += size;
    }
    return std::nullopt;
}

// The application object is constructed before the body sets the name and version. Fixed values
// make the expected encoder text known.
struct SApplicationScope {
    SApplicationScope()
    {
        Host::CApplicationInfo::setValueForTesting("CFBundleDisplayName", "Sonarium");
        Host::CApplicationInfo::setValueForTesting("CFBundleShortVersionString", "1.0");
    }
    CMacOSApplication mApplication;
};

} // namespace

TEST(CMetadataAtomContainerTests, ItemsReadAsTheirTableSays)
{
    // Numbers are two bytes each: in 0, 0, 1, 44, 2, 0, 0, 0 the track is 1 * 256 + 44 = 300 and
    // the total 2 * 256 = 512. A zero total drops the "of" part; disc 1 of 1 and a flag of 0 read
    // as empty. Two artist atom types give the same item, and a title of data type 0 is not taken
    // as text.
    const struct {
        SBytes mItem;
        UInt32 mItemID;
        const char* mExpected;
    } kCases[] = {
            {sItem('trkn', 0, {0, 0, 0, 5, 0, 12, 0, 0}), 'M4Tr', "5 of 12"},
            {sItem('trkn', 0, {0, 0, 0, 5, 0, 0, 0, 0}), 'M4Tr', "5"},
            {sItem('trkn', 0, {0, 0, 1, 44, 2, 0, 0, 0}), 'M4Tr', "300 of 512"},
            {sItem('disk', 0, {0, 0, 0, 1, 0, 1}), 'M4Di', ""},
            {sItem('disk', 0, {0, 0, 0, 1, 0, 2}), 'M4Di', "1 of 2"},
            {sItem('disk', 0, {0, 0, 0, 2, 0, 3, 0, 0}), 'M4Di', "2 of 3"},
            {sItem('gnre', 0, {0, 18}), 'M4Ge', "Rock"},
            {sItem('cpil', 21, {0}), 'M4Cp', ""},
            {sItem('cpil', 21, {1}), 'M4Cp', "Yes"},
            {sItem('pgap', 21, {1}), 'M4Ga', "Yes"},
            {sItem('pcst', 21, {1}), 'M4Po', "Yes"},
            {sItem(0xA96E616D, 1, sText("Blue")), 'M4Ti', "Blue"},
            {sItem(0xA9415254, 1, sText("Band")), 'M4Ar', "Band"},
            {sItem(0xA9617274, 1, sText("Band")), 'M4Ar', "Band"},
            {sItem(0xA9746F6F, 1, sText("Tool 2")), 'M4En', "Tool 2"},
            {sItem('purl', 0, sText("http://a")), 'M4PU', "http://a"},
            {sItem('purl', 1, sText("http://b")), 'M4PU', "http://b"},
            {sItem('egid', 0, sText("id-1")), 'M4Ep', "id-1"},
            {sItem(0xA96E616D, 0, sText("Raw")), 'M4Ti', ""},
    };
    for (const auto& entry : kCases) {
        SReadBack readBack(entry.mItem);
        EXPECT_EQ(readBack.get(entry.mItemID), entry.mExpected) << entry.mExpected;
    }
}

TEST(CMetadataAtomContainerTests, UnusableItemsAreLoggedAndSkipped)
{
    {
        SReadBack readBack(sItem('stik', 21, {1}));
        EXPECT_NE(SFixtures::sLoggedLine("MP4 Media File - Don't know what to do with metadata 'stik' with flags 21 and size 1"), "");
    }
    {
        // These atoms go by without the message; an empty result from sLoggedLine means that no
        // such line was found.
        SReadBack readBack(sItem('tmpo', 21, {0, 0}) + sItem('soal', 1, sText("x")) +
                           sAtom('----', sAtom('mean', sText("com.x")) + sAtom('name', sText("n"))));
        EXPECT_EQ(SFixtures::sLoggedLine("Don't know"), "");
    }
    {
        // A 'data' payload too short for its header stores nothing and reads nothing past it.
        SReadBack readBack(sAtom(0xA96E616D, sAtom('data', {0, 0, 0, 1})));
        EXPECT_EQ(readBack.get('M4Ti'), "");
        // The payload ends after the data type, hence flags 1 with size 0. The type's first byte
        // 0xA9 is logged as the two UTF-8 bytes C2 A9.
        EXPECT_NE(SFixtures::sLoggedLine("MP4 Media File - Don't know what to do with metadata '\xC2\xA9nam' with flags 1 and size 0"), "");
    }
}

TEST(CMetadataAtomContainerTests, CoverIsAReferenceToThePictureBytes)
{
    SBytes picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
    SBytes items = sItem(0xA96E616D, 1, sText("T")) + sItem('covr', 14, picture);
    SReadBack readBack(items);
    // Reading keeps where the picture lies, not the picture itself. The start is 57 here: 8, then
    // a title item of 24 bytes plus one letter, then 24 more.
    CDictionaryX reference = readBack.mInfo.getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType"), 0), (UInt32) 'PNG ');
    // 'ilst' header, the title item, then the cover item's three headers.
    EXPECT_EQ(reference.getUInt64(CString("start"), 0), (UInt64) (8 + 25 + 8 + 8 + 8));
    EXPECT_EQ(reference.getUInt32(CString("count"), 0), (UInt32) picture.size());
}

TEST(CMetadataAtomContainerTests, WrittenItemsHaveTheirBytesAndOrder)
{
    SApplicationScope application;
    CFileMediaInfo metadata(nullptr);
    // Set in another order than they are written in; the expected order agrees with ascending item
    // IDs, the encoder's 'M4En' included.
    metadata.setString('M4Tr', CString("3 of 12"));
    metadata.setString('M4Di', CString("2 of 3"));
    metadata.setString('M4Cp', CString("Yes"));
    metadata.setString('M4Ti', CString("Blue"));
    SBytes ilst = sWritten(metadata);

    // The track number goes out twice, as text and as binary 'trkn'. The binary value closes with
    // two zero bytes that 'disk' lacks, so they are 8 and 6 bytes long.
    SBytes expected = sAtom('ilst', sItem('cpil', 21, {1}) + sItem('disk', 0, {0, 0, 0, 2, 0, 3}) +
                                            sItem(0xA9746F6F, 1, sText("Sonarium 1.0")) +
                                            sItem(0xA96E616D, 1, sText("Blue")) +
                                            sItem(0xA974726B, 1, sText("3 of 12")) +
                                            sItem('trkn', 0, {0, 0, 0, 3, 0, 12, 0, 0}));
    EXPECT_EQ(ilst, expected);
}

TEST(CMetadataAtomContainerTests, NumbersAndFlagsFollowTheirRules)
{
    SApplicationScope application;
    // A track without a total is written with total 0, while a disc without one is left out. A
    // flag needs the exact "Yes", and an encoder set in the metadata gives way to the
    // application's own text.
    const struct {
        UInt32 mItemID;
        const char* mValue;
        UInt32 mAtomType;
        std::optional<SBytes> mExpected;
    } kCases[] = {
            {'M4Tr', "7", 'trkn', SBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
            {'M4Tr', "300 of 512", 'trkn', SBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 44, 2, 0, 0, 0}},
            {'M4Di', "1", 'disk', std::nullopt},
            {'M4Di', "1 of 2", 'disk', SBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2}},
            {'M4Cp', "yes", 'cpil', std::nullopt},
            {'M4Po', "Yes", 'pcst', SBytes{0, 0, 0, 21, 0, 0, 0, 0, 1}},
            {'M4En', "Other", 0xA9746F6F, SBytes{0, 0, 0, 1, 0, 0, 0, 0, 'S', 'o', 'n', 'a', 'r', 'i', 'u', 'm', ' ', '1', '.', '0'}},
    };
    for (const auto& entry : kCases) {
        CFileMediaInfo metadata(nullptr);
        metadata.setString(entry.mItemID, CString(entry.mValue));
        EXPECT_EQ(sFindValue(sWritten(metadata), entry.mAtomType), entry.mExpected) << entry.mValue;
    }
}

TEST(CMetadataAtomContainerTests, EmptyMetadataStillNamesTheEncoder)
{
    SApplicationScope application;
    SBytes ilst = sWritten(CFileMediaInfo(nullptr));
    EXPECT_EQ(ilst, sAtom('ilst', sItem(0xA9746F6F, 1, sText("Sonarium 1.0"))));
}

TEST(CMetadataAtomContainerTests, OwnItemsReadBackUnchanged)
{
    SApplicationScope application;
    // The values are ones that survive the trip: the disc has a total, since "1" alone would not
    // be written, and the track numbers are above 255 so that both bytes of each count.
    const std::pair<UInt32, const char*> kValues[] = {
            {'M4Al', "Album"}, {'M4AA', "Album Artist"}, {'M4Ar', "Artist"}, {'M4Ca', "Category"},
            {'M4Co', "Comment"}, {'M4Cp', "Yes"}, {'M4Cs', "Composer"}, {'M4Cy', "Copyright"},
            {'M4De', "Description"}, {'M4Di', "2 of 3"}, {'M4Ep', "Episode"}, {'M4Ga', "Yes"}, {'M4Ge', "Genre"},
            {'M4Gr', "Grouping"}, {'M4Ky', "Keyword"}, {'M4Ly', "Lyrics"}, {'M4Po', "Yes"}, {'M4PU', "http://p"},
            {'M4Pu', "2024-01-01"}, {'M4Ti', "Title"}, {'M4Tr', "300 of 512"}, {'M4T2', "Episode 2"},
            {'M4T3', "Network"}, {'M4T4', "Season"}, {'M4T5', "Show"}, {'M4Wr', "Writer"}, {'M4Yr', "2024"},
    };
    CFileMediaInfo metadata(nullptr);
    for (const auto& [itemID, value] : kValues)
        metadata.setString(itemID, CString(value));
    SBytes picture = {0xFF, 0xD8, 0xFF, 0xE0, 9, 8, 7};
    metadata.setData('M4Cv', CMP4CoverArt('JPEG', CData(picture.data(), (UInt32) picture.size())).getStoredData());
    SBytes ilst = sWritten(metadata);
    // SReadBack wraps its items in an 'ilst' of its own, so the 8-byte header from sWritten is
    // dropped first.
    SReadBack readBack(SBytes(ilst.begin() + 8, ilst.end()));
    for (const auto& [itemID, value] : kValues)
        EXPECT_EQ(readBack.get(itemID), value) << value;
    EXPECT_EQ(readBack.get('M4En'), "Sonarium 1.0");
    CDictionaryX reference = readBack.mInfo.getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType"), 0), (UInt32) 'JPEG');
    EXPECT_EQ(reference.getUInt32(CString("count"), 0), (UInt32) picture.size());
    SBytes file = SFixtures::sReadBytes(readBack.mFile);
    UInt64 start = reference.getUInt64(CString("start"), 0);
    EXPECT_EQ(SBytes(file.begin() + (long) start, file.begin() + (long) start + (long) picture.size()), picture);
}

TEST(CMetadataAtomContainerTests, UnreadableCoverIsNotWritten)
{
    SApplicationScope application;
    CFileMediaInfo metadata(nullptr);
    CFileX missing = SFixtures::sTestFile("no-such-cover.m4a");
    // The reference points into a file this test does not create. sWritten still expects to finish
    // without an error, with the cover left out.
    metadata.setFilename(CString(SFixtures::sPathOf(missing).c_str()));
    CMP4CoverArtMetadataItem::sSetCoverArtReference('PNG ', 100, 10, metadata);
    EXPECT_EQ(sFindValue(sWritten(metadata), 'covr'), std::nullopt);
}
