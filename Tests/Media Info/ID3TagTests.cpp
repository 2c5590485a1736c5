/*
 * Tests reading and writing ID3 tags held in memory, from single frames up to whole files. Most
 * tests fill a metadata map, let a writer turn it into tag bytes, and compare those with bytes
 * built by hand or parse them back into a second map. The helpers here build ID3v1 tags and ID3v2
 * headers and frames byte by byte, so expected bytes do not come from the writers under test.
 * Pictures take another path: the reader stores a reference into the file, so those tests need
 * metadata that also holds the file's bytes. The last tests feed damaged, flagged and mutated
 * input.
 */
#include "CID3MemoryRegion.h"
#include "CMetadataMap.h"
#include "ID3Tag.h"
#include "ID3TagTestSupport.h"
#include "SLogRecorder.h"

#include <cstring>

namespace {

// The recorder is a member, so it exists from before each test body until after it. Tests read the
// messages through the static functions of SLogRecorder, which is why mLog itself is not used by
// name.
class ID3TagTests : public CID3TagTestsBase {
protected:
    SLogRecorder mLog;
};

// MARK: ID3v1

CData sMakeID3v1Tag(const std::string& title, const std::string& year, const std::string& comment, UInt8 track,
        UInt8 genre)
{
    // Starting from 128 zero bytes leaves unused field space zero. Each replace swaps as many
    // bytes as it inserts, so the length stays 128 and the offsets 3, 33, 63, 93, 97, 126 and 127
    // stay right. Nothing cuts long values: a title over 30 bytes would run into the artist field.
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, 6, "Artist");
    tag.replace(63, 5, "Album");
    tag.replace(93, year.size(), year);
    tag.replace(97, comment.size(), comment);
    // With track 0, byte 126 keeps what the comment put there. A 30-byte comment starting at 97
    // ends exactly on that byte, which the ID3v1.0 case below relies on.
    if (track != 0)
        tag[126] = (char) track;
    tag[127] = (char) genre;

    return sID3Bytes(tag);
}

// One tag and what parsing it must give. A null text means the item must be absent from the
// metadata, which is checked apart from its being empty.
struct SID3v1Case {
    CData mTag;
    const char* mTitle;
    // Without a value, TYER must be absent. The cases reach this with "0000", with four spaces and
    // with no year bytes at all.
    TOptional<UInt32> mYear;
    const char* mComment;
    const char* mTrack;
    const char* mGenre;
};

TEST_F(ID3TagTests, ParsesID3v1Tags)
{
    // Further rules in these rows: blanks and tabs around a comment are trimmed, a track byte of
    // 100 gives no track, and genre 255 gives no genre while 0 and 254 do. The byte E9 is read as
    // Latin-1, but C3 A9 is taken as UTF-8, so both titles come out the same.
    const SID3v1Case cases[] = {
            {sMakeID3v1Tag("Kick", "2004", "hit", 3, 17), "Kick", 2004U, "hit", "3", "(17)"},
            // The 30-byte comment of ID3v1.0: its last byte counts as a track number.
            {sMakeID3v1Tag("Kick", "1999", std::string(29, 'c') + "\x07", 0, 255), "Kick", 1999U,
                    "ccccccccccccccccccccccccccccc", "7", nullptr},
            {sMakeID3v1Tag("Kick", "0000", "  padded \t", 0, 255), "Kick", TOptional<UInt32>(), "padded", nullptr,
                    nullptr},
            {sMakeID3v1Tag("Caf\xE9", "    ", "", 100, 0), "Caf\xC3\xA9", TOptional<UInt32>(), nullptr, nullptr, "(0)"},
            {sMakeID3v1Tag("Caf\xC3\xA9", "", "", 0, 254), "Caf\xC3\xA9", TOptional<UInt32>(), nullptr, nullptr,
                    "(254)"},
    };
    for (const SID3v1Case& testCase : cases) {
        // A new map for each case, so that an item left by the case before cannot pass for one
        // parsed now.
        CMetadataMap metadata{CDictionaryX()};
        sParseID3v1TagData(testCase.mTag, metadata);
        EXPECT_EQ(sID3UTF8(metadata.getString('TIT2')), testCase.mTitle);
        EXPECT_EQ(sID3UTF8(metadata.getString('TPE1')), "Artist");
        EXPECT_EQ(sID3UTF8(metadata.getString('TALB')), "Album");
        EXPECT_EQ(metadata.hasValue('TYER'), testCase.mYear.hasValue()) << testCase.mTitle;
        if (testCase.mYear.hasValue()) {
            EXPECT_EQ(metadata.getUInt32('TYER'), *testCase.mYear);
        }
        EXPECT_EQ(metadata.hasValue('COMM'), testCase.mComment != nullptr);
        if (testCase.mComment != nullptr) {
            // The parser stores the ID3v1 comment as the data of a COMM frame, so it is unpacked
            // like one. Language and description are fixed values, the same for the ID3v1.0 form
            // as for ID3v1.1.
            CID3TagComments comments(metadata.getData('COMM'));
            EXPECT_EQ(sID3UTF8(comments.getLanguage()), "eng");
            EXPECT_EQ(sID3UTF8(comments.getDescription()), "v1.1Comment");
            EXPECT_EQ(sID3UTF8(comments.getText()), testCase.mComment);
        }
        EXPECT_EQ(metadata.hasValue('TRCK'), testCase.mTrack != nullptr);
        if (testCase.mTrack != nullptr) {
            EXPECT_EQ(sID3UTF8(metadata.getString('TRCK')), testCase.mTrack);
        }
        EXPECT_EQ(metadata.hasValue('TCON'), testCase.mGenre != nullptr);
        if (testCase.mGenre != nullptr) {
            EXPECT_EQ(sID3UTF8(metadata.getString('TCON')), testCase.mGenre);
        }
    }

    CMetadataMap metadata{CDictionaryX()};
    // One byte short of a tag, and without the "TAG" mark: nothing may be stored.
    sParseID3v1TagData(sID3Bytes(std::string(127, 'x')), metadata);
    EXPECT_EQ(metadata.getValueCount(), 0U);
}

TEST_F(ID3TagTests, WritesID3v1Tags)
{
    CMetadataMap metadata{CDictionaryX()};
    metadata.setString('TIT2', sID3Text("Caf\xC3\xA9"));
    // Two characters of three UTF-8 bytes each, neither of them in Latin-1. The tag must show one
    // "?" per character, so two and not six.
    metadata.setString('TPE1', sID3Text("\xE6\x97\xA5\xE6\x9C\xAC"));
    // Ten characters longer than the album field, to show that the text is cut at 30 and does not
    // reach the year at byte 93.
    metadata.setString('TALB', sID3Text(std::string(40, 'a').c_str()));
    metadata.setUInt32('TYER', 2004);
    CID3TagComments(sID3Text("eng"), CString::mEmpty, sID3Text(std::string(40, 'c').c_str()))
            .setInMetadataValueStorages(&metadata);
    metadata.setString('TRCK', sID3Text("3/12"));
    metadata.setString('TCON', sID3Text("(17)"));
    CData tag = sCreateID3v1TagData(metadata);
    ASSERT_EQ(tag.getSize(), 128U);
    std::string bytes = sID3String(tag);
    EXPECT_EQ(bytes.substr(0, 3), "TAG");
    // The length is passed because the literal holds a zero byte, where a plain C string would
    // end. That zero shows that the title became four Latin-1 bytes and the rest of the field
    // stayed empty.
    EXPECT_EQ(bytes.substr(3, 5), std::string("Caf\xE9\x00", 5));
    EXPECT_EQ(bytes.substr(33, 3), std::string("??\x00", 3));
    EXPECT_EQ(bytes.substr(63, 30), std::string(30, 'a'));
    EXPECT_EQ(bytes.substr(93, 4), "2004");
    // With a track number the comment leaves byte 125 zero (the ID3v1.1 form).
    EXPECT_EQ(bytes.substr(97, 29), std::string(28, 'c') + '\0');
    // Only the number before the slash of "3/12" fits the single track byte.
    EXPECT_EQ((UInt8) bytes[126], 3);
    EXPECT_EQ((UInt8) bytes[127], 17);

    // Without a track the comment gains one byte, 29 instead of 28, but byte 126 stays zero. A
    // 30th comment character there would be read back as a track number.
    metadata.removeValue('TRCK');
    bytes = sID3String(sCreateID3v1TagData(metadata));
    EXPECT_EQ(bytes.substr(97, 30), std::string(29, 'c') + '\0');

    CMetadataMap empty{CDictionaryX()};
    // 3 + 124 + 1 bytes make 128. An empty map still gives a whole tag, with genre 255 standing
    // for none, since 0 is a genre of its own.
    EXPECT_EQ(sID3Hex(sCreateID3v1TagData(empty)), sID3Hex(sID3Bytes(std::string("TAG") + std::string(124, '\0') +
            "\xFF")));
}

TEST_F(ID3TagTests, WritesTheID3v1GenreOfStoredAndNamedGenres)
{
    // A number in parentheses is taken from 0 to 125 and must be the whole text without leading
    // zeros: "(126)", "(017)" and "(17)(18)" all give 255. A known name such as "Rock" gives its
    // number, and an unknown name or an empty text gives 255.
    struct SCase {
        const char* mContentType;
        UInt8 mGenre;
    } cases[] = {{"(17)", 17}, {"(0)", 0}, {"(125)", 125}, {"Rock", 17}, {"(126)", 255}, {"(200)", 255},
            {"(017)", 255}, {"(17)(18)", 255}, {"Field Recording", 255}, {"", 255}};
    for (const SCase& testCase : cases) {
        CMetadataMap metadata{CDictionaryX()};
        metadata.setString('TCON', sID3Text(testCase.mContentType));
        // The cast matters where char is signed: byte FF would otherwise compare as -1 and never
        // equal 255.
        EXPECT_EQ((UInt8) sID3String(sCreateID3v1TagData(metadata))[127], testCase.mGenre) << testCase.mContentType;
    }
}

TEST_F(ID3TagTests, RoundTripsID3v1Tags)
{
    CMetadataMap metadata{CDictionaryX()};
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be one escape too large for a char. The same split appears in other
    // literals here.
    metadata.setString('TIT2', sID3Text("Gr\xC3\xBC\xC3\x9F" "e"));
    metadata.setString('TPE1', sID3Text("Artist"));
    metadata.setString('TALB', sID3Text("Album"));
    metadata.setUInt32('TYER', 1987);
    CID3TagComments(sID3Text("eng"), CString::mEmpty, sID3Text("Caf\xC3\xA9")).setInMetadataValueStorages(&metadata);
    metadata.setString('TRCK', sID3Text("12"));
    metadata.setString('TCON', sID3Text("(40)"));
    CMetadataMap read{CDictionaryX()};
    sParseID3v1TagData(sCreateID3v1TagData(metadata), read);
    // These values come back exactly because each fits its field and has Latin-1 characters only.
    // Longer or other texts would be cut or replaced on the way, as the test above shows.
    for (UInt32 itemID : {'TIT2', 'TPE1', 'TALB', 'TRCK', 'TCON'})
        EXPECT_EQ(sID3UTF8(read.getString(itemID)), sID3UTF8(metadata.getString(itemID)));
    EXPECT_EQ(read.getUInt32('TYER'), 1987U);
    EXPECT_EQ(sID3UTF8(CID3TagComments(read.getData('COMM')).getText()), "Caf\xC3\xA9");
}

// MARK: Reading regions

TEST_F(ID3TagTests, ReadsTagsFromTheirRegion)
{
    CData v2 = sMakeID3v2Tag(3, {{"TIT2", std::string("\x00Kick", 5)}});
    CData v1 = sMakeID3v1Tag("Kick", "2004", "", 0, 255);
    // CData(v2) makes a copy to append to, so v2 itself stays as the expected value. The ID3v2 tag
    // must be found at the start and the ID3v1 tag in the last 128 bytes, with neither taking in
    // the "audio" between them.
    CData file = CData(v2).appendData(sID3Bytes("audio")).appendData(v1);
    CID3MemoryRegion region(file);
    EXPECT_EQ(sID3Hex(sReadID3v2TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek, CID3MemoryRegion::sRead,
            &region)), sID3Hex(v2));
    EXPECT_EQ(sID3Hex(sReadID3v1TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek, CID3MemoryRegion::sRead,
            &region)), sID3Hex(v1));

    // Only the third region holds a whole ID3v2 tag, and the byte behind it must do no harm. The
    // others include a region shorter than the 10-byte header, a tag cut by its last byte, and a
    // header whose size bytes are all FF.
    const CData regions[] = {sID3Bytes("ID3"), sID3Bytes("XYZ\x03\x00\x00\x00\x00\x00\x00"), v2 + sID3Bytes("x"),
            CData(v2.getBytePtr(), v2.getSize() - 1), sID3Bytes(std::string("ID3\x03\x00\x00\xFF\xFF\xFF\xFF", 10)),
            sID3Bytes(std::string(127, 'T'))};
    for (const CData& bytes : regions) {
        CID3MemoryRegion other(bytes);
        // The whole tag is recognised by its address in the array, so the loop variable must stay
        // a reference. A copy would have another address and the test would expect every region to
        // fail.
        bool isWholeTag = (&bytes == &regions[2]);
        EXPECT_EQ(sReadID3v2TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek, CID3MemoryRegion::sRead,
                &other).isEmpty(), !isWholeTag) << sID3Hex(bytes);
        // Every region is shorter than the 128 bytes of an ID3v1 tag, the last by a single byte.
        EXPECT_TRUE(sReadID3v1TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek, CID3MemoryRegion::sRead,
                &other).isEmpty());
    }
}

// MARK: Reading ID3v2

TEST_F(ID3TagTests, KeepsTheFirstRealComment)
{
    // The ID3v1 comment is parsed first into the same map, so the test also shows that a comment
    // from the ID3v2 tag replaces it.
    CMetadataMap metadata{CDictionaryX()};
    sParseID3v1TagData(sMakeID3v1Tag("Kick", "", "from v1", 0, 255), metadata);
    // The lengths count the zero bytes inside the literals: 1 encoding byte, 3 for the language, 8
    // for the description, its zero and 4 for the text make 17.
    CData tag = sMakeID3v2Tag(3, {{"COMM", std::string("\x00" "engiTunNORM\x00" "0001", 17)},
            {"COMM", std::string("\x00" "eng\x00second", 11)}, {"COMM", std::string("\x00" "eng\x00third", 10)},
            {"TXXX", std::string("\x00k\x00one", 6)}, {"TXXX", std::string("\x00k\x00two", 6)}});
    sParseID3v2TagData(tag, metadata, 0);
    // The iTunNORM comment is passed over, "second" is kept and "third" does not replace it. TXXX
    // frames follow the opposite rule: the last one wins.
    EXPECT_EQ(sID3UTF8(CID3TagComments(metadata.getData('COMM')).getText()), "second");
    EXPECT_EQ(sID3UTF8(CID3TagUserDefinedText(metadata.getData('TXXX')).getText()), "two");
}

TEST_F(ID3TagTests, ReadsVersion22TagsIntoTheSameItems)
{
    CData picture = sMakeID3TestPicture().getFrameData(0);
    // The three-letter IDs must come out as the four-letter items, TT2 as TIT2 and TYE as TYER.
    // XYZ has no counterpart and is dropped without a log message, as the last check of this test
    // shows.
    CData tag = sMakeID3v2Tag(2, {{"TT2", std::string("\x00Kick", 5)}, {"XYZ", "dropped"},
            {"TYE", std::string("\x00" "2004", 5)}, {"PIC", sID3String(picture)}});
    // Two bytes stand before the tag, so positions in the file and in the tag differ by 2. The
    // same 2 goes to the parser as its last argument; with 0 there the picture reference would
    // point two bytes too early.
    CFileBackedMetadata metadata(sID3Bytes("ab").appendData(tag));
    sParseID3v2TagData(tag, metadata, 2);
    EXPECT_EQ(sID3UTF8(metadata.getString('TIT2')), "Kick");
    EXPECT_EQ(metadata.getUInt32('TYER'), 2004U);
    CDictionaryX reference = metadata.getDictionary('APIs');
    EXPECT_EQ(reference.getUInt32(CID3TagAttachedPicture::kImageTypeKey, 0), 'JPEG');
    // The fallback 9 tells a missing key from a stored 0.
    EXPECT_EQ(reference.getUInt32(CID3TagAttachedPicture::kID3TagVersionKey, 9), 0U);
    // The start is the file position of the frame data: header, three frames before, the frame header.
    EXPECT_EQ(reference.getUInt64(CID3TagAttachedPicture::kStartKey, 0), 2U + 10 + 11 + 13 + 11 + 6);
    CID3TagAttachedPicture read = CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);
    EXPECT_EQ(sID3Hex(read.getImageData()), sID3Hex(sMakeID3TestPicture().getImageData()));
    EXPECT_EQ(sID3UTF8(read.getDescription()), "Front");
    EXPECT_TRUE(SLogRecorder::getMessages().empty());
}

TEST_F(ID3TagTests, ReadsVersion24DatesAndLogsOtherVersion24Frames)
{
    CMetadataMap metadata{CDictionaryX()};
    CData tag = sMakeID3v2Tag(4, {{"TDRC", std::string("\x03" "2004-05-06", 11)}, {"TDOR", std::string("\x00" "1999", 5)},
            {"TDEN", std::string("\x00" "2001", 5)}, {"TPE1", std::string("\x03" "One\x00Two", 8)}}, 40);
    sParseID3v2TagData(tag, metadata, 0);
    // TDRC and TDOR are stored under the older items TYER and TORY, and only the year of
    // "2004-05-06" is kept.
    EXPECT_EQ(metadata.getUInt32('TYER'), 2004U);
    EXPECT_EQ(metadata.getSInt32('TORY'), 1999);
    EXPECT_EQ(sID3UTF8(metadata.getString('TPE1')), "One");
    EXPECT_EQ(SLogRecorder::countMessages("'TDRC'"), 0u);
    EXPECT_EQ(SLogRecorder::countMessages("'TDOR'"), 0u);
    // The message quotes the ID, so the two checks above, looking for the quoted IDs alone, would
    // catch this message for TDRC or TDOR too.
    EXPECT_GT(SLogRecorder::countMessages("ID3Tag - Unknown tag: 'TDEN' in sReadID3v2Tag()"), 0u);
    // TYER, TORY and TPE1. TDEN is logged but not stored, and the month and day of TDRC make no
    // item of their own.
    EXPECT_EQ(metadata.getValueCount(), 3U);
}

TEST_F(ID3TagTests, ReadsNumbersAndURLs)
{
    CMetadataMap metadata{CDictionaryX()};
    CData tag = sMakeID3v2Tag(3, {{"TDAT", std::string("\x00" "0512", 5)}, {"TBPM", std::string("\x00", 1)},
            {"WOAR", "https://example.org/\x00junk"}, {"WCOM", ""}, {"TIT2", std::string("\x00", 1)}});
    sParseID3v2TagData(tag, metadata, 0);
    // "0512" is read as decimal although it begins with 0; as octal it would be 330.
    EXPECT_EQ(metadata.getSInt32('TDAT'), 512);
    // A frame holding only its encoding byte has no text and leaves the item absent, not zero. The
    // TIT2 check below asks the same of a string item.
    EXPECT_FALSE(metadata.hasValue('TBPM'));
    EXPECT_EQ(sID3UTF8(metadata.getString('WOAR')), "https://example.org/");
    EXPECT_FALSE(metadata.hasValue('WCOM'));
    EXPECT_FALSE(metadata.hasValue('TIT2'));
}

// MARK: Writing ID3v2

std::string sFrame(const char* id, const std::string& data)
{
    UInt32 size = (UInt32) data.size();
    // The size is big-endian and counts the data only, not the 10 header bytes: 300 is written as
    // 00 00 01 2C. Two zero flag bytes follow. The braces build the string from single chars, so
    // zero bytes are kept.
    return std::string(id) + std::string({(char) (size >> 24), (char) (size >> 16), (char) (size >> 8), (char) size,
            0, 0}) + data;
}

// The version 2.2 form: a three-letter ID, a three-byte size and no flags, so 6 header bytes.
std::string sFrame22(const char* id, const std::string& data)
{
    UInt32 size = (UInt32) data.size();
    return std::string(id) + std::string({(char) (size >> 16), (char) (size >> 8), (char) size}) + data;
}

// The tag size uses seven bits of each byte, unlike the frame sizes above: 300 becomes 00 00 02
// 2C, as 2 * 128 + 44. It leaves out the 10 bytes of this header.
std::string sHeader(char version, UInt32 size)
{
    return std::string({'I', 'D', '3', version, 0, 0, (char) ((size >> 21) & 0x7F), (char) ((size >> 14) & 0x7F),
            (char) ((size >> 7) & 0x7F), (char) (size & 0x7F)});
}

void sFillGoldenMetadata(CMetadataValueStorage& metadata)
{
    metadata.setString('TIT2', sID3Text("Kick"));
    metadata.setString('TRCK', sID3Text("3 of 12"));
    metadata.setUInt32('TYER', 2004);
    CID3TagComments(sID3Text("eng"), CString::mEmpty, sID3Text("hit")).setInMetadataValueStorages(&metadata);
}

TEST_F(ID3TagTests, WritesGoldenTags)
{
    // The expected bytes contain the encoder name, so the test stops here when there is none.
    ASSERT_FALSE(getEncoderName().isEmpty());
    CMetadataMap metadata{CDictionaryX()};
    sFillGoldenMetadata(metadata);
    CMetadataMap empty{CDictionaryX()};
    std::string encoder = std::string("\x00", 1) + sID3UTF8(getEncoderName()) + std::string("\x00", 1);
    // The bytes are compared as a whole, so the frame order is part of what is fixed: COMM, TENC,
    // TIT2, TRCK, TYER in one version, TT2, TRK, TYE, TEN, COM in the other. Texts end in a zero
    // byte, but the year does not. An empty map still gives a tag with the encoder frame.
    struct SCase {
        char mVersion;
        CData (*mWriter)(const CMetadataValueProvider&);
        std::string mFrames;
        std::string mEmptyFrames;
    } cases[] = {
            {3, sCreateID3v23TagData,
                    sFrame("COMM", sID3Literal("\x00" "eng\x00hit\x00")) + sFrame("TENC", encoder) +
                            sFrame("TIT2", sID3Literal("\x00Kick\x00")) +
                            sFrame("TRCK", sID3Literal("\x00" "3/12\x00")) + sFrame("TYER", sID3Literal("\x00" "2004")),
                    sFrame("TENC", encoder)},
            {2, sCreateID3v22TagData,
                    sFrame22("TT2", sID3Literal("\x00Kick\x00")) + sFrame22("TRK", sID3Literal("\x00" "3/12\x00")) +
                            sFrame22("TYE", sID3Literal("\x00" "2004")) + sFrame22("TEN", encoder) +
                            sFrame22("COM", sID3Literal("\x00" "eng\x00hit\x00")),
                    sFrame22("TEN", encoder)},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(sID3Hex(testCase.mWriter(metadata)),
                sID3Hex(sID3Bytes(sHeader(testCase.mVersion, testCase.mFrames.size()) + testCase.mFrames)));
        EXPECT_EQ(sID3Hex(testCase.mWriter(empty)),
                sID3Hex(sID3Bytes(sHeader(testCase.mVersion, testCase.mEmptyFrames.size()) + testCase.mEmptyFrames)));
    }
}

TEST_F(ID3TagTests, WritesTrackTexts)
{
    // "of" becomes a slash without a look at whether numbers stand around it, so "Best of" gives
    // "Best/". What follows a second "of" is dropped.
    struct SCase {
        const char* mTrack;
        const char* mWritten;
    } cases[] = {{"3 of 12", "3/12"}, {"7/9", "7/9"}, {"Best of", "Best/"}, {"1 of 2 of 3", "1/2"}, {"3", "3"}};
    for (const SCase& testCase : cases) {
        CMetadataMap metadata{CDictionaryX()};
        metadata.setString('TRCK', sID3Text(testCase.mTrack));
        // sAddID3v2Tag returns the frame's data without the frame header: encoding byte, text,
        // closing zero.
        EXPECT_EQ(sID3String(sAddID3v2Tag('TRCK', metadata, 1)), std::string(1, '\0') + testCase.mWritten + '\0');
    }
}

TEST_F(ID3TagTests, MarksNoFrameReadOnly)
{
    CMetadataMap metadata{CDictionaryX()};
    sFillWithEveryID3Item(metadata);
    CData tag = sCreateID3v23TagData(metadata);
    const UInt8* bytes = (const UInt8*) tag.getBytePtr();
    UInt32 frameCount = 0;
    // Walks the frames from just behind the 10-byte tag header. The count goes up in the loop
    // head, while the body moves the position by 10 plus the frame's size, so a wrong size throws
    // off the checks that follow.
    for (UInt32 position = 10; position < tag.getSize(); frameCount++) {
        // The cast comes before the shift because a byte of 80 or more moved up by 24 bits does
        // not fit a signed int.
        UInt32 size = ((UInt32) bytes[position + 4] << 24) | (bytes[position + 5] << 16) | (bytes[position + 6] << 8) |
                bytes[position + 7];
        EXPECT_EQ(bytes[position + 8], 0) << position;
        EXPECT_EQ(bytes[position + 9], 0) << position;
        position += 10 + size;
    }
    // One frame for each item: the 63 that version 2.2 can hold and the 13 listed in
    // sExpectSameValues. A new item changes this number and, if it has no version 2.2 ID, that
    // list.
    EXPECT_EQ(frameCount, 76U);
}

TEST_F(ID3TagTests, WritesVersion24FramesInAnEncodingOfTheOlderVersions)
{
    CMetadataMap source{CDictionaryX()};
    // Encodings 3 (UTF-8) and 2 (UTF-16 without a byte order mark) came with version 2.4, so the
    // version 2.3 writer must convert these frames instead of copying them.
    sParseID3v2TagData(sMakeID3v2Tag(4, {{"COMM", sID3Literal("\x03" "eng\x00Gr\xC3\xBC\xC3\x9F" "e\x00")},
            {"TXXX", sID3Literal("\x03k\x00\xE2\x98\x83")}, {"WXXX", sID3Literal("\x02\x00s\x00\x00\x00u")}}), source, 0);
    CMetadataMap read{CDictionaryX()};
    sParseID3v2TagData(sCreateID3v23TagData(source), read, 0);
    // The first data byte is the encoding. Text that fits Latin-1 is written as 0, and the snowman
    // in TXXX needs 1, which is UTF-16 with a byte order mark.
    EXPECT_EQ(*(const UInt8*) read.getData('COMM').getBytePtr(), 0);
    EXPECT_EQ(sID3UTF8(CID3TagComments(read.getData('COMM')).getText()), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(*(const UInt8*) read.getData('TXXX').getBytePtr(), 1);
    EXPECT_EQ(sID3UTF8(CID3TagUserDefinedText(read.getData('TXXX')).getText()), "\xE2\x98\x83");
    EXPECT_EQ(*(const UInt8*) read.getData('WXXX').getBytePtr(), 0);
    EXPECT_EQ(sID3UTF8(CID3TagUserDefinedURL(read.getData('WXXX')).getDescription()), "s");
}

// MARK: Round trips

void sExpectSameValues(const CMetadataValueProvider& written, const CMetadataValueProvider& read,
        const CString& encoderName, bool onlyVersion22)
{
    TPtrArray<const CMetadataItem*> items = sGetID3Items();
    for (UInt32 i = 0; i < items.getCount(); i++) {
        UInt32 itemID = items[i]->getItemID();
        std::string name = CString(itemID, CString::EOSTypeForm::kQuoted).getCString().getBytes();
        static const UInt32 sNotInVersion22[] = {'COMR', 'ENCR', 'TOWN', 'TFLT', 'GRID', 'TRSN', 'TRSO', 'WORS', 'OWNE',
                'WPAY', 'POSS', 'PRIV', 'USER'};
        // For these items version 2.2 has no ID, so the right result is that the value is gone.
        // The rest of the loop body would fail on them.
        if (onlyVersion22 && (std::find(std::begin(sNotInVersion22), std::end(sNotInVersion22), itemID) !=
                                     std::end(sNotInVersion22))) {
            EXPECT_FALSE(items[i]->hasValue(read)) << name;
            continue;
        }
        EXPECT_TRUE(items[i]->hasValue(read)) << name;
        // The value type picks the comparison, since each kind has its own getter. Types without a
        // case are compared as raw frame data.
        switch (items[i]->getValueTypeID()) {
            case 'Strn':
                EXPECT_EQ(sID3UTF8(read.getString(itemID)),
                        sID3UTF8((itemID == 'TENC') ? encoderName : written.getString(itemID))) << name;
                break;
            case 'SI32': EXPECT_EQ(read.getSInt32(itemID), written.getSInt32(itemID)) << name; break;
            case 'UI32': EXPECT_EQ(read.getUInt32(itemID), written.getUInt32(itemID)) << name; break;
            // The two sides hold the picture differently, as frame data in one and as a reference
            // into the file in the other, so it is compared part by part.
            case 'ID3P': {
                CID3TagAttachedPicture before = CID3TagAttachedPicture::sGetFromMetadataValueProvider(written);
                CID3TagAttachedPicture after = CID3TagAttachedPicture::sGetFromMetadataValueProvider(read);
                EXPECT_EQ(after.getImageFormat(), before.getImageFormat());
                EXPECT_EQ(after.getPictureType(), before.getPictureType());
                EXPECT_EQ(sID3UTF8(after.getDescription()), sID3UTF8(before.getDescription()));
                EXPECT_TRUE(after.getImageData() == before.getImageData());
                break;
            }
            default: EXPECT_EQ(sID3Hex(read.getData(itemID)), sID3Hex(written.getData(itemID))) << name; break;
        }
    }
}

// Every item through version 2.3; through version 2.2 the 63 items with a version 2.2 ID.
TEST_F(ID3TagTests, RoundTripsEveryItem)
{
    CMetadataMap metadata{CDictionaryX()};
    sFillWithEveryID3Item(metadata);
    for (bool isVersion22 : {false, true}) {
        CData tag = isVersion22 ? sCreateID3v22TagData(metadata) : sCreateID3v23TagData(metadata);
        // The tag is the whole file here, so its position, the last argument of the parser, is 0.
        CFileBackedMetadata read(tag);
        sParseID3v2TagData(tag, read, 0);
        // Reading leaves only the reference 'APIs'; the image is not copied into the metadata as
        // 'APIC'.
        EXPECT_TRUE(read.hasValue('APIs'));
        EXPECT_FALSE(read.hasValue('APIC'));
        sExpectSameValues(metadata, read, getEncoderName(), isVersion22);
    }
    // No message after both versions means that the reader knew each frame the writers made.
    EXPECT_TRUE(SLogRecorder::getMessages().empty());
}

TEST_F(ID3TagTests, WritesNoPictureFrameWithoutAPicture)
{
    CMetadataMap metadata{CDictionaryX()};
    EXPECT_TRUE(sAddID3v2Tag('APIC', metadata, 1).isEmpty());
    // A reference whose bytes are gone.
    metadata.setDictionary('APIs', CDictionaryX());
    EXPECT_TRUE(sAddID3v2Tag('APIC', metadata, 1).isEmpty());
    // TDRC is understood when reading, but the writer has no such frame: the result is empty and a
    // message is logged.
    EXPECT_TRUE(sAddID3v2Tag('TDRC', metadata, 1).isEmpty());
    EXPECT_GT(SLogRecorder::countMessages("ID3 Tag - Unknown tag 'TDRC' in sAddID3v2Tag()"), 0u);
}

TEST_F(ID3TagTests, LeavesOutVersion22FramesPastTheirSizeField)
{
    CMetadataMap metadata{CDictionaryX()};
    // 0x1000000 is one more than three size bytes can hold. Cut to 24 bits it would be written as
    // 0, and a reader would then take the data for the next frames. The cast makes the argument a
    // size.
    metadata.setData('UFID', CData((UInt32) 0x1000000));
    metadata.setString('TIT2', sID3Text("Kick"));
    CMetadataMap read{CDictionaryX()};
    sParseID3v2TagData(sCreateID3v22TagData(metadata), read, 0);
    EXPECT_FALSE(read.hasValue('UFID'));
    EXPECT_EQ(sID3UTF8(read.getString('TIT2')), "Kick");
}

// MARK: Bad input

TEST_F(ID3TagTests, KeepsTheValuesBeforeABadFrame)
{
    const std::string title = sID3Literal("\x00Kick");
    // Only the first tag has a sound TPE1. The others give it a huge size, 3 bytes where 2 are
    // left, or a header that ends after 6 bytes. In the version 2.4 row the size bytes have their
    // top bits set; ignoring those bits would give 2, which would fit the data exactly.
    const std::vector<CData> tags = {
            sMakeID3v2Tag(3, {{"TIT2", title}, {"TPE1", std::string("\x00" "A", 2)}}),
            sID3Bytes(sID3String(sMakeID3v2Tag(3, {{"TIT2", title}})) + sID3Literal("TPE1\xFF\xFF\xFF\xFF\x00\x00\x00" "A")),
            sID3Bytes(sID3String(sMakeID3v2Tag(3, {{"TIT2", title}})) + sID3Literal("TPE1\x00\x00\x00\x03\x00\x00\x00" "A")),
            sID3Bytes(sID3String(sMakeID3v2Tag(4, {{"TIT2", title}})) + sID3Literal("TPE1\x80\x80\x80\x82\x00\x00\x00" "A")),
            sID3Bytes(sID3String(sMakeID3v2Tag(2, {{"TT2", title}})) + sID3Literal("TP1\xFF\xFF\xFF\x00" "A")),
            sID3Bytes(sID3String(sMakeID3v2Tag(3, {{"TIT2", title}})) + sID3Literal("TPE1\x00\x00")),
    };
    for (size_t i = 0; i < tags.size(); i++) {
        CMetadataMap metadata{CDictionaryX()};
        sParseID3v2TagData(tags[i], metadata, 0);
        EXPECT_EQ(sID3UTF8(metadata.getString('TIT2')), "Kick") << i;
        EXPECT_EQ(metadata.hasValue('TPE1'), i == 0) << i;
    }
}

TEST_F(ID3TagTests, ReadsEmptyAndOneByteFramesOfEveryKind)
{
    TPtrArray<const CMetadataItem*> items = sGetID3Items();
    for (UInt32 version = 3; version <= 4; version++) {
        std::vector<SID3TestFrame> frames;
        for (UInt32 i = 0; i < items.getCount(); i++) {
            std::string id = CString(items[i]->getItemID(), CString::EOSTypeForm::kUnquoted).getCString().getBytes();
            // Each item comes twice, with no data and with a single byte that runs through 0 to 3,
            // the values an encoding byte can have.
            frames.push_back({id, ""});
            frames.push_back({id, std::string(1, (char) (i % 4))});
        }
        frames.push_back({"TDRC", ""});
        frames.push_back({"TDOR", std::string(1, '\x03')});
        CData tag = sMakeID3v2Tag((UInt8) version, frames);
        CFileBackedMetadata metadata(tag);
        sParseID3v2TagData(tag, metadata, 0);
        EXPECT_FALSE(metadata.hasValue('TIT2'));
        EXPECT_FALSE(metadata.hasValue('TYER'));
        EXPECT_TRUE(metadata.hasValue('APIs'));
        // No result is checked here or in the loop below. The point is that reading a picture or a
        // text from next to no data returns at all.
        CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);
        for (UInt32 i = 0; i < items.getCount(); i++)
            items[i]->getValueAsString(metadata, true);
    }
    for (const char* data : {"", "\x01", "\x01\xFF\xFE", "\x01\xFF\xFE\x41", "\x02\x00", "\x01\xFE\xFF\x00\x41\x00"}) {
        CMetadataMap metadata{CDictionaryX()};
        sParseID3v2TagData(sMakeID3v2Tag(3, {{"TIT2", data}, {"COMM", data}, {"TXXX", data}, {"APIC", data}}), metadata, 0);
        CID3TagComments(metadata.getData('COMM'));
    }
}

TEST_F(ID3TagTests, TakesFlaggedTagsAndFramesRaw)
{
    CData tag = sMakeID3v2Tag(3, {{"TIT2", sID3Literal("\x00Kick")}, {"TPE1", sID3Literal("\x00" "A")}});
    UInt8* bytes = (UInt8*) tag.getMutableBytePtr();
    // Byte 5 holds the tag's flags, and bytes 18 and 19 those of the first frame, whose header
    // starts at 10. The flags are passed over: the frame data is neither unpacked nor shifted, and
    // the next frame is still found.
    bytes[5] = 0xE0;
    bytes[10 + 8] = 0xC0;
    bytes[10 + 9] = 0xE0;
    CMetadataMap metadata{CDictionaryX()};
    sParseID3v2TagData(tag, metadata, 0);
    EXPECT_EQ(sID3UTF8(metadata.getString('TIT2')), "Kick");
    EXPECT_EQ(sID3UTF8(metadata.getString('TPE1')), "A");

    // An extended header is read as frames: its bytes cannot make a frame past the tag.
    CData extended = sID3Bytes(sHeader(3, 20) + sID3Literal("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00") +
            std::string(10, '\0'));
    // Read as a frame header, the ten bytes have the ID 00 00 00 06 and a size of 0, which matches
    // no item.
    CMetadataMap other{CDictionaryX()};
    sParseID3v2TagData(extended, other, 0);
    EXPECT_EQ(other.getValueCount(), 0U);
}

// MARK: Fuzzing

TEST_F(ID3TagTests, SurvivesMutatedTags)
{
    CMetadataMap full{CDictionaryX()};
    sFillWithEveryID3Item(full);
    // One seed for each format. The version 2.4 tag is put together by hand, with UTF-8 and UTF-16
    // texts, since the writers used here make versions 2.2, 2.3 and ID3v1 only.
    std::vector<std::string> seeds = {sID3String(sCreateID3v23TagData(full)), sID3String(sCreateID3v22TagData(full)),
            sID3String(sMakeID3v2Tag(4, {{"TDRC", sID3Literal("\x03" "2004")}, {"TPE1", sID3Literal("\x03" "A\x00" "B")},
                    {"COMM", sID3Literal("\x01" "eng\xFF\xFE\x00\x00\xFF\xFEh\x00")},
                    {"APIC", sID3String(sMakeID3TestPicture().getFrameData(2))}}, 30)),
            sID3String(sCreateID3v1TagData(full))};
    sFuzzID3Parsers(seeds, 3000);
}

} // namespace
