/*
 * Checks how the text of an ID3 frame is encoded and decoded, byte by byte. One test path encodes
 * a text or a pair for a version index and compares the bytes; the other decodes a whole frame,
 * encoding byte included, back to text. sTextFrame joins the two: it puts the encoding byte in
 * front of an encoded text, which makes it a frame that sDecodeID3Text can read. Bytes are
 * compared as hex so that a failure shows them.
 */
#include "ID3TestSupport.h"
#include "ID3TextEncoding.h"

#include <gtest/gtest.h>

namespace {

// The encoding byte and the first text, as a text frame is written.
CData sTextFrame(const SID3EncodedText& encoded)
{
    return CData(sGetID3EncodingByte(encoded.mEncoding)).appendData(encoded.mFirst);
}

struct SEncodeCase {
    const char* mText;
    UInt32 mVersionIndex;
    std::initializer_list<int> mFrame;
};

TEST(ID3TextEncodingTests, ChoosesTheEncodingOfOneText)
{
    // The expected encoding is the narrowest that fits: Latin-1 whenever the text allows it, even
    // at index 2. The Japanese text does not fit, so it becomes UTF-16 with a byte order mark at 0
    // and 1 (U+65E5 is E5 65), and UTF-8 at 2.
    const SEncodeCase cases[] = {
            {"", 1, {0x00, 0x00}},
            {"", 2, {0x00, 0x00}},
            {"Caf\xC3\xA9", 1, {0x00, 'C', 'a', 'f', 0xE9, 0x00}},
            {"Caf\xC3\xA9", 2, {0x00, 'C', 'a', 'f', 0xE9, 0x00}},
            {"\xE6\x97\xA5\xE6\x9C\xAC", 0, {0x01, 0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67, 0x00, 0x00}},
            {"\xE6\x97\xA5\xE6\x9C\xAC", 1, {0x01, 0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67, 0x00, 0x00}},
            {"\xE6\x97\xA5\xE6\x9C\xAC", 2, {0x03, 0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0x00}},
    };
    for (const SEncodeCase& testCase : cases) {
        SID3EncodedText encoded = sEncodeID3Text(sID3Text(testCase.mText), testCase.mVersionIndex);
        EXPECT_EQ(sID3Hex(sTextFrame(encoded)), sID3Hex(sID3Bytes(testCase.mFrame)))
                << testCase.mText << " " << testCase.mVersionIndex;
        // With a single text the second one still holds a one-byte terminator, even when the first
        // is UTF-16.
        EXPECT_EQ(sID3Hex(encoded.mSecond), "00");
    }
}

TEST(ID3TextEncodingTests, EncodesAPairWithOneEncoding)
{
    // "d" alone would fit Latin-1, but a frame has one encoding byte for both texts, so the
    // snowman (U+2603, bytes 03 26) forces "d" into UTF-16 too. Each text has its own byte order
    // mark and two-byte terminator.
    SID3EncodedText both = sEncodeID3TextPair(sID3Text("d"), sID3Text("\xE2\x98\x83"), 1);
    EXPECT_EQ(both.mEncoding, CString::kEncodingUTF16);
    EXPECT_EQ(sID3Hex(both.mFirst), "FF FE 64 00 00 00");
    EXPECT_EQ(sID3Hex(both.mSecond), "FF FE 03 26 00 00");

    SID3EncodedText utf8 = sEncodeID3TextPair(sID3Text("d"), sID3Text("\xE2\x98\x83"), 2);
    EXPECT_EQ(utf8.mEncoding, CString::kEncodingUTF8);
    EXPECT_EQ(sID3Hex(utf8.mFirst), "64 00");
    EXPECT_EQ(sID3Hex(utf8.mSecond), "E2 98 83 00");

    SID3EncodedText latin1 = sEncodeID3TextPair(CString::mEmpty, sID3Text("x"), 1);
    EXPECT_EQ(latin1.mEncoding, CString::kEncodingISOLatin1);
    EXPECT_EQ(sID3Hex(latin1.mFirst), "00");
    EXPECT_EQ(sID3Hex(latin1.mSecond), "78 00");

    SID3EncodedText empty = sEncodeID3TextPair(CString::mEmpty, CString::mEmpty, 1);
    EXPECT_EQ(empty.mEncoding, CString::kEncodingISOLatin1);
    EXPECT_EQ(sID3Hex(empty.mFirst + empty.mSecond), "00 00");
}

struct SDecodeCase {
    std::initializer_list<int> mFrame;
    const char* mText;
};

TEST(ID3TextEncodingTests, DecodesFrameText)
{
    // Byte 07 names no encoding and is read as Latin-1. In 01 00 00 69 the two zeros belong to
    // different units, so the text is U+0100 and "i". An odd last byte is dropped, and half a byte
    // order mark or an empty frame gives an empty text.
    const SDecodeCase cases[] = {
            {{0x00, 'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9"},
            {{0x07, 'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9"},
            {{0x03, 'C', 'a', 'f', 0xC3, 0xA9, 0x00, 'x'}, "Caf\xC3\xA9"},
            // Version 2.4 lists: only the first string is kept.
            {{0x00, 'A', 0x00, 'B', 0x00}, "A"},
            {{0x01, 0xFF, 0xFE, 'h', 0x00, 'i', 0x00, 0x00, 0x00}, "hi"},
            {{0x01, 0xFE, 0xFF, 0x00, 'h', 0x00, 'i'}, "hi"},
            {{0x02, 0x00, 'h', 0x00, 'i', 0x00, 0x00, 0x00, 'x'}, "hi"},
            // A zero unit ends the text only at a unit boundary.
            {{0x02, 0x01, 0x00, 0x00, 'i'}, "\xC4\x80i"},
            {{0x01, 0xFF, 0xFE, 'h', 0x00, 'i'}, "h"},
            {{0x01, 0xFF, 0xFE}, ""},
            {{0x01, 0xFF}, ""},
            {{0x01}, ""},
            {{}, ""},
    };
    for (const SDecodeCase& testCase : cases) {
        CData frame = sID3Bytes(testCase.mFrame);
        EXPECT_EQ(sID3UTF8(sDecodeID3Text(frame)), testCase.mText) << sID3Hex(frame);
    }
}

TEST(ID3TextEncodingTests, WrittenTextReadsBackWithoutItsTerminator)
{
    // The second literal is split because "e" is a hex digit and would otherwise be taken into the
    // \x9F escape.
    const char* texts[] = {"Kick", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", ""};
    for (const char* text : texts) {
        for (UInt32 versionIndex = 0; versionIndex < 3; versionIndex++) {
            CData frame = sTextFrame(sEncodeID3Text(sID3Text(text), versionIndex));
            EXPECT_EQ(sID3UTF8(sDecodeID3Text(frame)), text) << sID3Hex(frame);
        }
    }
}

TEST(ID3TextEncodingTests, MapsEncodingBytes)
{
    EXPECT_EQ(sGetID3TextEncoding(0), CString::kEncodingISOLatin1);
    EXPECT_EQ(sGetID3TextEncoding(1), CString::kEncodingUTF16);
    EXPECT_EQ(sGetID3TextEncoding(2), CString::kEncodingUTF16BE);
    EXPECT_EQ(sGetID3TextEncoding(3), CString::kEncodingUTF8);
    // Bytes beyond the four known ones fall back to Latin-1, and so does, the other way round, an
    // encoding without an ID3 byte, such as MacRoman.
    EXPECT_EQ(sGetID3TextEncoding(200), CString::kEncodingISOLatin1);
    EXPECT_EQ(sGetID3EncodingByte(CString::kEncodingUTF16BE), 2);
    EXPECT_EQ(sGetID3EncodingByte(CString::kEncodingMacRoman), 0);
}

} // namespace
