#include "CText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Host;

namespace {

// Owns one reference for the length of a test.
struct SText {
    SText(const CText* text) : mText(text) {}
    SText(const char* utf8) : mText(CText::createWithBytes(utf8, std::strlen(utf8), kTextEncodingUTF8)) {}
    ~SText() { if (mText != nullptr) mText->release(); }

    const CText& operator*() const { return *mText; }
    const CText* operator->() const { return mText; }

    const CText* mText;
};

std::string sEncode(const CText& text, ETextEncoding encoding, uint8_t lossByte = 0, bool external = false)
{
    std::string bytes(CText::getMaximumSizeForEncoding(text.getLength(), encoding) + 4, 0);
    size_t length = text.getBytes(0, text.getLength(), encoding, lossByte, external, (uint8_t*) bytes.data(),
            bytes.size(), nullptr);
    bytes.resize(length);

    return bytes;
}

} // namespace

TEST(CTextTests, MacRomanRoundTripsEveryByte)
{
    for (int byte = 0; byte < 256; byte++) {
        char source = (char) byte;
        SText text(CText::createWithBytes(&source, 1, kTextEncodingMacRoman));
        ASSERT_NE(text.mText, nullptr);
        EXPECT_EQ(text->getLength(), 1U);
        EXPECT_EQ(sEncode(*text, kTextEncodingMacRoman), std::string(1, source)) << byte;
    }
    SText apple(CText::createWithBytes("\xF0", 1, kTextEncodingMacRoman));
    EXPECT_EQ(apple->getUnits()[0], 0xF8FF);
}

TEST(CTextTests, HonoursByteOrderMarksOnlyInPlatformOrderForms)
{
    SText bigEndian(CText::createWithBytes("\xFE\xFF\x00\x41", 4, kTextEncodingUTF16));
    ASSERT_EQ(bigEndian->getLength(), 1U);
    EXPECT_EQ(bigEndian->getUnits()[0], u'A');

    SText explicitOrder(CText::createWithBytes("\xFE\xFF\x00\x41", 4, kTextEncodingUTF16BE));
    EXPECT_EQ(explicitOrder->getLength(), 2U);

    EXPECT_EQ(CText::createWithBytes("\x00\x41\x00", 3, kTextEncodingUTF16BE), nullptr);
    EXPECT_EQ(CText::createWithBytes("\x00\xD8\x00\x00", 4, kTextEncodingUTF32LE), nullptr);

    SText text("A");
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF16, 0, true).size(), 4U);
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF16BE, 0, true), std::string("\x00\x41", 2));
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF32BE), std::string("\x00\x00\x00\x41", 4));
}

TEST(CTextTests, StopsOrSubstitutesWhereAnEncodingFallsShort)
{
    SText text("a\xE2\x82\xAC" "b\xF0\x9F\x8E\xB5");     // a € b 🎵
    EXPECT_EQ(sEncode(*text, kTextEncodingASCII), "a");
    EXPECT_EQ(sEncode(*text, kTextEncodingASCII, '?'), "a?b?");
    EXPECT_EQ(sEncode(*text, kTextEncodingISOLatin1, '_'), "a_b_");
    EXPECT_EQ(sEncode(*text, kTextEncodingMacRoman, '?'), "a\xDB" "b?");

    // A full buffer ends the conversion before a character that would not fit whole.
    uint8_t buffer[4];
    uint32_t used = 0;
    EXPECT_EQ(text->getBytes(0, text->getLength(), kTextEncodingUTF8, 0, false, buffer, 3, &used), 1U);
    EXPECT_EQ(used, 1U);
}

TEST(CTextTests, ComparisonAgreesWithEquality)
{
    const char* texts[] = {"", "a", "A", "\xC3\xA9", "e\xCC\x81", "\xC3\x89", "file9", "file10", "file010",
            "Stra\xC3\x9F" "e", "STRASSE", "\xEF\xAC\x81", "fi", "z", "\xF0\x9F\x8E\xB5"};
    const uint32_t optionSets[] = {0x00, 0x01, 0x04, 0x05, 0x08, 0x0C, 0x0D, 0x10, 0x1D};
    for (const char* first : texts)
        for (const char* second : texts)
            for (uint32_t options : optionSets) {
                SText a(first), b(second);
                int32_t forward = a->compare(*b, options), backward = b->compare(*a, options);
                EXPECT_EQ(forward == 0, a->equals(*b, options)) << first << " / " << second << " / " << options;
                EXPECT_EQ((forward > 0) - (forward < 0), -((backward > 0) - (backward < 0)))
                        << first << " / " << second << " / " << options;
            }
}

TEST(CTextTests, StaticAndEmptyTextsAreNeverFreed)
{
    const CText& empty = CText::getEmpty();
    for (int i = 0; i < 3; i++) {
        SText made(CText::createWithUnits(u"", 0));
        EXPECT_EQ(made.mText, &empty);
    }
    EXPECT_EQ(empty.getLength(), 0U);

    static constinit const TStaticText sHello(u"h\u00E9llo");
    EXPECT_EQ(sHello.getText().getLength(), 5U);
    EXPECT_FALSE(sHello.getText().isASCII());
    sHello.getText().retain();
    sHello.getText().release();
}
