/*
 * Reads and writes the bytes of ID3 picture, comment and user-defined frames, using hand-written
 * byte strings whose parts can be counted. Some tests build a value from frame bytes, often cut
 * short, and check its parts and the bytes it writes back. Others store values in metadata maps,
 * read them back, combine them over several maps and remove them. When maps are combined, a part
 * that differs is replaced by the placeholder the caller passes, except for the picture type and
 * the language, which come from the first map.
 */
#include "CArray.h"
#include "CDictionaryX.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CImageX.h"
#include "CMetadataMap.h"
#include "ID3TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The second constructor argument selects the layout: 0 has three letters for the format, 1 and 2
// a MIME type ended by a zero byte. The order of the parts is the same: encoding byte, format,
// picture type, description with its terminator, image bytes.
TEST(ID3FrameValuesTests, ReadsPicturesOfEveryVersion)
{
    // Version 2.2 names its format in three letters.
    CID3TagAttachedPicture old(sID3Bytes(sID3Literal("\x00JPG\x03" "Front\x00\xFF\xD8")), 0);
    EXPECT_EQ(old.getImageFormat(), 'JPEG');
    EXPECT_EQ(old.getPictureType(), 3U);
    EXPECT_EQ(sID3UTF8(old.getDescription()), "Front");
    EXPECT_EQ(sID3Hex(old.getImageData()), "FF D8");
    // The layout to write does not depend on the one that was read, so JPG comes out as
    // image/jpeg.
    EXPECT_EQ(sID3String(old.getFrameData(1)), sID3Literal("\x00image/jpeg\x00\x03" "Front\x00\xFF\xD8"));
    EXPECT_EQ(sID3String(old.getFrameData(0)), sID3Literal("\x00JPG\x03" "Front\x00\xFF\xD8"));

    // An unknown MIME type gives format 0; its bytes are kept, written with an empty MIME type.
    CID3TagAttachedPicture gif(sID3Bytes(sID3Literal("\x00image/gif\x00\x00\x00GIF")), 1);
    EXPECT_EQ(gif.getImageFormat(), 0U);
    // isEmpty() is true although three image bytes are held, so it does not tell whether bytes are
    // there.
    EXPECT_TRUE(gif.isEmpty());
    EXPECT_EQ(sID3String(gif.getImageData()), "GIF");
    // The four zero bytes are the encoding, the end of the empty MIME type, picture type 0 and the
    // end of the empty description.
    EXPECT_EQ(sID3String(gif.getFrameData(1)), sID3Literal("\x00\x00\x00\x00GIF"));

    // A UTF-8 description is skipped by its bytes.
    CID3TagAttachedPicture utf8(sID3Bytes(sID3Literal("\x03image/png\x00\x00Gr\xC3\xBC\xC3\x9F" "e\x00\x89PNG")), 2);
    EXPECT_EQ(utf8.getImageFormat(), 'PNG ');
    // The literal is split because a hex escape takes in every hex digit after it, and e is one.
    EXPECT_EQ(sID3UTF8(utf8.getDescription()), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(sID3String(utf8.getImageData()), "\x89PNG");

    // FF FE marks little-endian text, ended by a zero pair on a two-byte boundary. In 42 00 00 00
    // 07 08 the first two zeros in a row straddle two units; ending there would leave 00 07 08 as
    // the image.
    CID3TagAttachedPicture utf16(sID3Bytes({1, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 4, 0xFF, 0xFE, 'B', 0,
            0, 0, 7, 8}), 1);
    EXPECT_EQ(sID3UTF8(utf16.getDescription()), "B");
    EXPECT_EQ(utf16.getPictureType(), 4U);
    EXPECT_EQ(sID3Hex(utf16.getImageData()), "07 08");
}

struct SCutPictureCase {
    std::string mFrame;
    UInt32 mVersionIndex;
    UInt32 mFormat;
    UInt32 mType;
    const char* mImage;
};

TEST(ID3FrameValuesTests, ReadsCutPicturesWithoutLeavingTheFrame)
{
    // What was read before the cut is kept, and the rest stays 0 or empty. An unterminated
    // description takes the remaining bytes, so desc leaves no image. JP is too short for three
    // letters, so J is read as the picture type. In the last row the single A after the byte order
    // mark is no whole UTF-16 unit and is left as image data.
    const SCutPictureCase cases[] = {
            {std::string(), 1, 0, 0, ""},
            {sID3Literal("\x00"), 1, 0, 0, ""},
            {sID3Literal("\x00image/jp"), 1, 0, 0, ""},
            {sID3Literal("\x00image/png\x00"), 1, 'PNG ', 0, ""},
            {sID3Literal("\x00image/png\x00\x05" "desc"), 1, 'PNG ', 5, ""},
            {sID3Literal("\x00JP"), 0, 0, 'J', ""},
            {sID3Literal("\x01PNG\x02\xFF\xFE" "A"), 0, 'PNG ', 2, "A"},
    };
    for (const SCutPictureCase& testCase : cases) {
        CID3TagAttachedPicture picture(sID3Bytes(testCase.mFrame), testCase.mVersionIndex);
        EXPECT_EQ(picture.getImageFormat(), testCase.mFormat) << sID3Hex(sID3Bytes(testCase.mFrame));
        EXPECT_EQ(picture.getPictureType(), testCase.mType) << sID3Hex(sID3Bytes(testCase.mFrame));
        EXPECT_EQ(sID3String(picture.getImageData()), testCase.mImage) << sID3Hex(sID3Bytes(testCase.mFrame));
    }
}

TEST(ID3FrameValuesTests, HoldsPicturesUnderOneItem)
{
    CMetadataMap first{CDictionaryX()}, second{CDictionaryX()};
    // The maps start with values under two other picture items; setting the picture has to remove
    // them and leave it under 'APIC'.
    first.setData('API2', sID3Bytes({1}));
    second.setDictionary('APIs', CDictionaryX());
    TPtrArray<CMetadataValueStorage*> storages;
    storages.add(&first).add(&second);
    CID3TagAttachedPicture picture('PNG ', sID3Bytes({9, 9}), 3, sID3Text("\xE6\x97\xA5"));
    picture.setInMetadataValueStorages(storages);
    for (CMetadataMap* map : {&first, &second}) {
        EXPECT_FALSE(map->hasValue('API2'));
        EXPECT_FALSE(map->hasValue('APIs'));
        EXPECT_EQ(sID3Hex(map->getData('APIC')), sID3Hex(picture.getFrameData(1)));
        CID3TagAttachedPicture read = CID3TagAttachedPicture::sGetFromMetadataValueProvider(*map);
        EXPECT_EQ(read.getImageFormat(), 'PNG ');
        EXPECT_EQ(sID3UTF8(read.getDescription()), "\xE6\x97\xA5");
        EXPECT_EQ(sID3Hex(read.getImageData()), "09 09");
    }
    CID3TagAttachedPicture::sRemoveFromMetadataValueStorages(storages);
    EXPECT_EQ(first.getValueCount(), 0U);
    EXPECT_TRUE(CID3TagAttachedPicture::sGetFromMetadataValueProvider(first).isEmpty());
}

TEST(ID3FrameValuesTests, ReadsReferencedPicturesFromTheFile)
{
    CData frame = CID3TagAttachedPicture('JPEG', sID3Bytes({0xFF, 0xD8, 0xFF}), 3, sID3Text("Cover")).getFrameData(0);
    // Ten digits go before the frame, so it starts at offset 10. The reference holds start, byte
    // count and layout, and the version must be 0 because the frame was built with
    // getFrameData(0).
    CData file = sID3Bytes("0123456789").appendData(frame);
    CFileBackedMetadata metadata(file);
    CDictionaryX reference;
    reference.setUInt64(CID3TagAttachedPicture::kStartKey, 10);
    reference.setUInt32(CID3TagAttachedPicture::kCountKey, frame.getSize());
    reference.setSInt32(CID3TagAttachedPicture::kID3TagVersionKey, 0);
    metadata.setDictionary('APIs', reference);
    CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);
    EXPECT_EQ(picture.getImageFormat(), 'JPEG');
    EXPECT_EQ(sID3UTF8(picture.getDescription()), "Cover");
    EXPECT_EQ(sID3Hex(picture.getImageData()), "FF D8 FF");

    // Bytes that cannot be read give the empty picture.
    reference.setUInt64(CID3TagAttachedPicture::kStartKey, 1000);
    // The file has far fewer than 1000 bytes, so the new start lies past its end.
    metadata.setDictionary('APIs', reference);
    EXPECT_TRUE(CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata).isEmpty());
}

TEST(ID3FrameValuesTests, CombinesPicturesOfSeveralAssets)
{
    // Different bytes and formats make it possible to tell which of the two images was returned:
    // 01 for no picture, 02 for differing ones.
    CImageX noPicture(sID3Bytes({1}), 'PNG '), different(sID3Bytes({2}), 'JPEG');
    CMetadataMap first{CDictionaryX()}, second{CDictionaryX()}, third{CDictionaryX()};
    CID3TagAttachedPicture('PNG ', sID3Bytes({5}), 3, sID3Text("A")).setInMetadataValueStorages(&first);
    CID3TagAttachedPicture('PNG ', sID3Bytes({5}), 4, sID3Text("B")).setInMetadataValueStorages(&second);
    CID3TagAttachedPicture('PNG ', sID3Bytes({6}), 4, sID3Text("A")).setInMetadataValueStorages(&third);

    TPtrArray<CMetadataValueStorage*> same;
    same.add(&first).add(&second);
    CID3TagAttachedPicture common = CID3TagAttachedPicture::sGetCommonPicture(same, noPicture, different,
            sID3Text("<different>"));
    EXPECT_EQ(sID3Hex(common.getImageData()), "05");
    // The types 3 and 4 differ, but there is no placeholder for a type, so the first one is used.
    EXPECT_EQ(common.getPictureType(), 3U);
    EXPECT_EQ(sID3UTF8(common.getDescription()), "<different>");

    TPtrArray<CMetadataValueStorage*> differing;
    differing.add(&first).add(&third);
    common = CID3TagAttachedPicture::sGetCommonPicture(differing, noPicture, different, sID3Text("<different>"));
    EXPECT_EQ(common.getImageFormat(), 'JPEG');
    EXPECT_EQ(sID3Hex(common.getImageData()), "02");
    EXPECT_EQ(sID3UTF8(common.getDescription()), "A");

    CMetadataMap empty{CDictionaryX()};
    common = CID3TagAttachedPicture::sGetCommonPicture(&empty, noPicture, different, sID3Text("<different>"));
    EXPECT_EQ(common.getImageFormat(), 'PNG ');
    EXPECT_EQ(sID3Hex(common.getImageData()), "01");
}

struct SCommentCase {
    std::string mFrame;
    const char* mLanguage;
    const char* mDescription;
    const char* mText;
};

TEST(ID3FrameValuesTests, ReadsComments)
{
    // A language needs three bytes after the encoding byte: de is too short, so it becomes the
    // description and the language stays eng. Without a terminator the rest is description, as in
    // engMood, and the text is empty. With encoding 1 each string has its own byte order mark,
    // while encoding 2 is big-endian without one. A last single byte is dropped.
    const SCommentCase cases[] = {
            {std::string(), "eng", "", ""},
            {sID3Literal("\x00"), "eng", "", ""},
            {sID3Literal("\x00" "de"), "eng", "de", ""},
            {sID3Literal("\x00" "deu"), "deu", "", ""},
            {sID3Literal("\x00" "engMood\x00hit\x00"), "eng", "Mood", "hit"},
            {sID3Literal("\x00" "engMood"), "eng", "Mood", ""},
            {sID3Literal("\x03" "engGr\xC3\xBC\x00\xC3\x9F" "e"), "eng", "Gr\xC3\xBC", "\xC3\x9F" "e"},
            {sID3Literal("\x01" "fra\xFF\xFE\x00\x00\xFF\xFEh\x00i\x00\x00\x00"), "fra", "", "hi"},
            {sID3Literal("\x02" "eng\x00" "d\x00\x00\x00h\x00i"), "eng", "d", "hi"},
            {sID3Literal("\x01" "eng\xFF\xFE" "d"), "eng", "", ""},
    };
    for (const SCommentCase& testCase : cases) {
        CID3TagComments comments(sID3Bytes(testCase.mFrame));
        EXPECT_EQ(sID3UTF8(comments.getLanguage()), testCase.mLanguage) << sID3Hex(sID3Bytes(testCase.mFrame));
        EXPECT_EQ(sID3UTF8(comments.getDescription()), testCase.mDescription) << sID3Hex(sID3Bytes(testCase.mFrame));
        EXPECT_EQ(sID3UTF8(comments.getText()), testCase.mText) << sID3Hex(sID3Bytes(testCase.mFrame));
    }
}

TEST(ID3FrameValuesTests, WritesCommentsAndUserValues)
{
    CID3TagComments plain(sID3Text("eng"), CString::mEmpty, sID3Text("hit"));
    EXPECT_EQ(sID3Hex(plain.getFrameData()), "00 65 6E 67 00 68 69 74 00");
    // One character outside Latin-1 puts both strings into UTF-16, so even d is written as FF FE
    // 64 00 with a two-byte terminator. The language stays three single bytes.
    CID3TagComments wide(sID3Text("deu"), sID3Text("d"), sID3Text("Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83"));
    EXPECT_EQ(sID3Hex(wide.getFrameData()),
            "01 64 65 75 FF FE 64 00 00 00 FF FE 47 00 72 00 FC 00 DF 00 65 00 20 00 03 26 00 00");
    CID3TagComments back(wide.getFrameData());
    EXPECT_EQ(sID3UTF8(back.getLanguage()), "deu");
    EXPECT_EQ(sID3UTF8(back.getText()), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83");

    // A language read as zero bytes keeps its three bytes, so the description stays where readers look.
    CID3TagComments noLanguage(sID3Bytes(sID3Literal("\x00\x00\x00\x00" "d\x00t\x00")));
    EXPECT_EQ(sID3Hex(noLanguage.getFrameData()), "00 00 00 00 64 00 74 00");

    CID3TagUserDefinedText text(sID3Text("key"), sID3Text("value"));
    EXPECT_EQ(sID3String(text.getFrameData()), sID3Literal("\x00key\x00value\x00"));
    // The URL is read up to the end of the frame without a terminator, but written with one.
    CID3TagUserDefinedURL url(sID3Bytes(sID3Literal("\x00site\x00https://example.org/")));
    EXPECT_EQ(sID3UTF8(url.getDescription()), "site");
    EXPECT_EQ(sID3UTF8(url.getText()), "https://example.org/");
    EXPECT_EQ(sID3String(url.getFrameData()), sID3Literal("\x00site\x00https://example.org/\x00"));
    CID3TagUserDefinedText wideText(CID3TagUserDefinedText(sID3Text("\xE6\x97\xA5"), sID3Text("x")).getFrameData());
    EXPECT_EQ(sID3UTF8(wideText.getDescription()), "\xE6\x97\xA5");
    EXPECT_EQ(sID3UTF8(wideText.getText()), "x");
}

TEST(ID3FrameValuesTests, KeepsUserURLsInLatin1)
{
    // Other taggers write the URL in ISO Latin 1 behind a UTF-16 description.
    CID3TagUserDefinedURL read(sID3Bytes(sID3Literal("\x01\xFF\xFE\xEE\x00\x00\x00http://a.example/")));
    EXPECT_EQ(sID3UTF8(read.getDescription()), "\xC3\xAE");
    EXPECT_EQ(sID3UTF8(read.getText()), "http://a.example/");
    CID3TagUserDefinedURL written(sID3Text("\xE2\x98\x83"), sID3Text("http://a.example/"));
    // The encoding byte applies only to the description: U+2603 is written as 03 26 and ends with
    // two zero bytes, the URL with one.
    EXPECT_EQ(sID3String(written.getFrameData()), sID3Literal("\x01\xFF\xFE\x03\x26\x00\x00http://a.example/\x00"));
}

TEST(ID3FrameValuesTests, StoresAndCombinesCommentsAndUserValues)
{
    CMetadataMap first{CDictionaryX()}, second{CDictionaryX()};
    TPtrArray<CMetadataValueStorage*> both;
    both.add(&first).add(&second);
    CID3TagComments(sID3Text("deu"), sID3Text("d"), sID3Text("same")).setInMetadataValueStorages(&first);
    CID3TagComments(sID3Text("fra"), sID3Text("e"), sID3Text("same")).setInMetadataValueStorages(&second);
    CID3TagComments common = CID3TagComments::sGetCommonComments(both, sID3Text("<multiple>"));
    EXPECT_EQ(sID3UTF8(common.getLanguage()), "deu");
    EXPECT_EQ(sID3UTF8(common.getDescription()), "<multiple>");
    EXPECT_EQ(sID3UTF8(common.getText()), "same");
    // With no storage at all the language is still eng, as for an empty frame.
    EXPECT_EQ(sID3UTF8(CID3TagComments::sGetCommonComments(TPtrArray<CMetadataValueStorage*>(), CString::mEmpty)
                    .getLanguage()), "eng");

    CID3TagUserDefinedText(sID3Text("k"), sID3Text("a")).setInMetadataValueStorages(&first);
    CID3TagUserDefinedText(sID3Text("k"), sID3Text("b")).setInMetadataValueStorages(&second);
    CID3TagUserDefinedText commonText = CID3TagUserDefinedText::sGetCommonValue(both, sID3Text("<multiple>"));
    EXPECT_EQ(sID3UTF8(commonText.getDescription()), "k");
    EXPECT_EQ(sID3UTF8(commonText.getText()), "<multiple>");
    EXPECT_FALSE(first.hasValue('WXXX'));

    // No URL was stored, so the first call has nothing to remove; after all three, both maps have
    // to be empty.
    CID3TagUserDefinedURL::sRemoveFromMetadataValueStorages(both);
    CID3TagUserDefinedText::sRemoveFromMetadataValueStorages(both);
    CID3TagComments::sRemoveFromMetadataValueStorages(both);
    EXPECT_EQ(first.getValueCount() + second.getValueCount(), 0U);
    EXPECT_EQ(sID3UTF8(CID3TagComments::sGetFromMetadataValueProvider(first).getLanguage()), "eng");
}

} // namespace
