/*
 * Checks the equality, ordering, encoding conversions and lifetime of CText, in large part by
 * getting the same answer in two ways. sEqualityTexts supplies difficult texts and sKey uses ICU
 * to build the form in which two texts must match; equals is held against that for every pair.
 * compare is in turn held against equals, and the UTF-8 conversion into a large buffer against the
 * one into an exact buffer. An SText owns each text a test keeps, so a failed ASSERT that leaves
 * the test early still releases it.
 */
#include "CText.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace Host;

namespace {

// Owns one reference for the length of a test.
struct SText {
    // Takes over the caller's reference without retaining. The pointer may be null, as
    // createWithBytes returns null for malformed input, so a test must check it before
    // dereferencing.
    SText(const CText* text) : mText(text) {}
    SText(const char* utf8) : mText(CText::createWithBytes(utf8, std::strlen(utf8), kTextEncodingUTF8)) {}
    ~SText() { if (mText != nullptr) mText->release(); }

    const CText& operator*() const { return *mText; }
    const CText* operator->() const { return mText; }

    const CText* mText;
};

std::string sEncode(const CText& text, ETextEncoding encoding, uint8_t lossByte = 0, bool external = false)
{
    // The buffer is made large enough for the whole text, so a short result means that the
    // conversion stopped at a character the encoding lacks, as it does with loss byte 0, and not
    // that room ran out.
    std::string bytes(CText::getMaximumSizeForEncoding(text.getLength(), encoding) + 4, 0);
    size_t length = text.getBytes(0, text.getLength(), encoding, lossByte, external, (uint8_t*) bytes.data(),
            bytes.size(), nullptr);
    bytes.resize(length);

    return bytes;
}

// What equality under the options means, built the long way: the case-folded (full folding), then decomposed
// (NFD) forms of the whole texts.
std::u16string sKey(const CText& text, uint32_t options)
{
    // With neither option set the key is the plain units, so equality is literal. Lengths are
    // passed explicitly throughout, which keeps a U+0000 inside a text from ending it.
    std::u16string key(text.getUnits(), text.getLength());
    UErrorCode error = U_ZERO_ERROR;
    if (options & kTextCompareCaseInsensitive) {
        // Full folding makes at most three units out of one, and the extra unit leaves room for
        // ICU's terminator.
        std::u16string folded(key.size() * 3 + 1, 0);
        int32_t length = u_strFoldCase((UChar*) folded.data(), (int32_t) folded.size(), (const UChar*) key.data(),
                (int32_t) key.size(), U_FOLD_CASE_DEFAULT, &error);
        key.assign(folded.data(), length);
    }
    // Decomposition has to come after folding, because folding can itself yield composed
    // characters: U+00C9 folds to U+00E9, which only then splits into e and U+0301. One unit gives
    // at most four here.
    if (options & kTextCompareNonliteral) {
        std::u16string normalized(key.size() * 4 + 1, 0);
        int32_t length = unorm2_normalize(unorm2_getNFDInstance(&error), (const UChar*) key.data(),
                (int32_t) key.size(), (UChar*) normalized.data(), (int32_t) normalized.size(), &error);
        key.assign(normalized.data(), length);
    }
    // ICU calls do nothing once the error code holds a failure, so one check at the end covers
    // them all. It is an EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(U_SUCCESS(error));

    return key;
}

// Pieces whose first difference the quick equality must judge: case, composed and decomposed forms, marks in
// either order, expanding foldings, letters beyond the first plane and surrogates without their partner.
std::vector<std::u16string> sEqualityTexts()
{
    // The U+0000 piece is built by count, since a literal would end at its first null and give the
    // empty text again.
    const std::u16string pieces[] = {u"", u"a", u"A", u"b", u"\u00E9", u"e\u0301", u"E\u0301", u"\u00C9", u"e",
            u"\u0301", u"a\u0301\u0323", u"a\u0323\u0301", u"\u1EA1\u0301", u"\u00DF", u"ss", u"SS", u"\uFB01",
            u"fi", u"\u212A", u"k", u"\u0130", u"i\u0307", u"\U00010400", u"\U00010428", u"\U00010401",
            u"\xD801", u"\xDC00", u"\uAC00", u"\u1100\u1161", u"\u03B9", u"\u0345", u"\u1FB3", u"\u03B1\u0345",
            u"9", u"10", u"010", std::u16string(1, u'\0'), u"\u01D5", u"\u00DC\u0304", u"U\u0308\u0304", u"\u00C5",
            u"\u212B", u"\u01FA", u"\u00FF"};
    std::vector<std::u16string> texts;
    // The prefixes move the difference away from the start, with or without a difference in case
    // before it, and the suffix puts equal text after it. The 44 pieces become 264 texts, and
    // comparing them pairwise takes 69,696 comparisons for each option set, so added pieces cost
    // quadratically.
    for (const std::u16string& piece : pieces)
        for (const std::u16string& prefix : {std::u16string(), std::u16string(u"File "), std::u16string(u"FILE ")})
            for (const std::u16string& suffix : {std::u16string(), std::u16string(u" 2.wav")})
                texts.push_back(prefix + piece + suffix);

    return texts;
}

} // namespace

TEST(CTextTests, EqualityAgreesWithTheNormalForms)
{
    std::vector<std::u16string> texts = sEqualityTexts();
    // A deque leaves its elements in place as it grows. A vector would copy them, and as SText's
    // copy does not retain, each copied reference would be released twice.
    std::deque<SText> made;
    for (const std::u16string& units : texts)
        made.emplace_back(CText::createWithUnits(units.data(), (uint32_t) units.size()));
    // The expected answer depends only on the two options sKey reads, so any further bits in these
    // sets must leave equality unchanged.
    for (uint32_t options : {0x00U, 0x01U, 0x04U, 0x05U, 0x0CU, 0x0DU, 0x1DU}) {
        std::vector<std::u16string> keys;
        for (const SText& text : made)
            keys.push_back(sKey(*text, options));
        // Every pair is tried in both orders and every text against itself, so symmetry is tested
        // as well.
        for (size_t i = 0; i < made.size(); i++)
            for (size_t j = 0; j < made.size(); j++)
                ASSERT_EQ(made[i]->equals(*made[j], options), keys[i] == keys[j])
                        << std::string(texts[i].begin(), texts[i].end()) << " / "
                        << std::string(texts[j].begin(), texts[j].end()) << " / " << options;
    }
}

// Why texts below U+0300 compare by their units when case counts: each such character decomposes into one
// starter and marks that are no starters, so the decomposed form splits back into its characters, and no two
// characters share a decomposition.
TEST(CTextTests, CharactersBelowTheCombiningMarksDecomposeApart)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
    std::set<std::u16string> forms;
    for (char16_t character = 0; character < 0x300; character++) {
        // Eight units are ample: U+01D5, for one, becomes U, U+0308 and U+0304. A longer form
        // would set the error code and fail the ASSERT.
        char16_t form[8];
        int32_t length = unorm2_normalize(nfd, (const UChar*) &character, 1, (UChar*) form, 8, &error);
        ASSERT_TRUE(U_SUCCESS(error));
        ASSERT_GE(length, 1);
        EXPECT_EQ(u_getCombiningClass(form[0]), 0) << (int) character;
        for (int32_t i = 1; i < length; i++)
            EXPECT_NE(u_getCombiningClass(form[i]), 0) << (int) character;
        forms.insert(std::u16string(form, length));
    }
    // The set drops duplicates, so it reaches 0x300 entries only if no two characters share a
    // form.
    EXPECT_EQ(forms.size(), 0x300U);
}

TEST(CTextTests, ConvertsToUTF8AtOnceAsCharacterByCharacter)
{
    for (const std::u16string& units : sEqualityTexts()) {
        SText text(CText::createWithUnits(units.data(), (uint32_t) units.size()));
        // The loss byte decides what becomes of a unit that cannot be converted, such as a
        // surrogate without its partner. Both ways of converting must decide alike, in the bytes
        // written and in the units counted as used.
        for (uint8_t lossByte : {(uint8_t) '?', (uint8_t) 0, (uint8_t) 0xFF}) {
            // Measuring goes character by character, and so does a buffer of exactly the size needed when that is
            // less than the most any text of the length could need; a larger buffer converts at once.
            uint32_t measuredCount = 0, usedCount = 0;
            size_t size = text->getBytes(0, text->getLength(), kTextEncodingUTF8, lossByte, false, nullptr, 0,
                    &measuredCount);
            // UTF-8 needs at most three bytes for a unit, as a surrogate pair takes four bytes for
            // two units. The spare eight put the buffer above that bound even for the empty text.
            std::string exact(size, 0), large(text->getLength() * 3 + 8, 0);
            ASSERT_EQ(text->getBytes(0, text->getLength(), kTextEncodingUTF8, lossByte, false, (uint8_t*) exact.data(),
                    size, nullptr), size);
            large.resize(text->getBytes(0, text->getLength(), kTextEncodingUTF8, lossByte, false,
                    (uint8_t*) large.data(), large.size(), &usedCount));
            EXPECT_EQ(large, exact);
            EXPECT_EQ(usedCount, measuredCount);
        }
    }
}

TEST(CTextTests, MacRomanRoundTripsEveryByte)
{
    for (int byte = 0; byte < 256; byte++) {
        char source = (char) byte;
        SText text(CText::createWithBytes(&source, 1, kTextEncodingMacRoman));
        ASSERT_NE(text.mText, nullptr);
        EXPECT_EQ(text->getLength(), 1U);
        EXPECT_EQ(sEncode(*text, kTextEncodingMacRoman), std::string(1, source)) << byte;
    }
    // A round trip alone would not notice two mappings swapped in both directions, so one is
    // pinned down: byte F0 is the Apple logo, which lies in the private use area at U+F8FF.
    SText apple(CText::createWithBytes("\xF0", 1, kTextEncodingMacRoman));
    EXPECT_EQ(apple->getUnits()[0], 0xF8FF);
}

TEST(CTextTests, HonoursByteOrderMarksOnlyInPlatformOrderForms)
{
    // FE FF is taken as the mark and dropped, leaving 00 41 in big-endian order, which is A. With
    // the order named by the encoding, the same two bytes stay in the text as U+FEFF, hence the
    // length of 2 below.
    SText bigEndian(CText::createWithBytes("\xFE\xFF\x00\x41", 4, kTextEncodingUTF16));
    ASSERT_EQ(bigEndian->getLength(), 1U);
    EXPECT_EQ(bigEndian->getUnits()[0], u'A');

    SText explicitOrder(CText::createWithBytes("\xFE\xFF\x00\x41", 4, kTextEncodingUTF16BE));
    EXPECT_EQ(explicitOrder->getLength(), 2U);

    // Three bytes cannot be whole UTF-16 units, and the UTF-32 value below is D800, a surrogate
    // and so no character. Both give null and not a shortened text.
    EXPECT_EQ(CText::createWithBytes("\x00\x41\x00", 3, kTextEncodingUTF16BE), nullptr);
    EXPECT_EQ(CText::createWithBytes("\x00\xD8\x00\x00", 4, kTextEncodingUTF32LE), nullptr);

    SText text("A");
    // The mark and the letter take two bytes each. The lengths given to std::string below are
    // needed because the expected bytes begin with a null.
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF16, 0, true).size(), 4U);
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF16BE, 0, true), std::string("\x00\x41", 2));
    EXPECT_EQ(sEncode(*text, kTextEncodingUTF32BE), std::string("\x00\x00\x00\x41", 4));
}

TEST(CTextTests, StopsOrSubstitutesWhereAnEncodingFallsShort)
{
    // The literal is split before the b, which would otherwise be read as one more digit of the
    // hex escape.
    SText text("a\xE2\x82\xAC" "b\xF0\x9F\x8E\xB5");     // a € b 🎵
    EXPECT_EQ(sEncode(*text, kTextEncodingASCII), "a");
    // The last character takes two units but is replaced by a single loss byte. MacRoman, further
    // down, has the euro sign at DB, so there only that last character is replaced.
    EXPECT_EQ(sEncode(*text, kTextEncodingASCII, '?'), "a?b?");
    EXPECT_EQ(sEncode(*text, kTextEncodingISOLatin1, '_'), "a_b_");
    EXPECT_EQ(sEncode(*text, kTextEncodingMacRoman, '?'), "a\xDB" "b?");

    // A full buffer ends the conversion before a character that would not fit whole.
    uint8_t buffer[4];
    uint32_t used = 0;
    // The a takes one byte and the euro sign three, four in all against a limit of 3, so only the
    // a is written and counted.
    EXPECT_EQ(text->getBytes(0, text->getLength(), kTextEncodingUTF8, 0, false, buffer, 3, &used), 1U);
    EXPECT_EQ(used, 1U);
}

TEST(CTextTests, ComparisonAgreesWithEquality)
{
    // file10 and file010 are not equal by folding or decomposition, so whatever order the options
    // give them, it must not be a tie.
    const char* texts[] = {"", "a", "A", "\xC3\xA9", "e\xCC\x81", "\xC3\x89", "file9", "file10", "file010",
            "Stra\xC3\x9F" "e", "STRASSE", "\xEF\xAC\x81", "fi", "z", "\xF0\x9F\x8E\xB5"};
    const uint32_t optionSets[] = {0x00, 0x01, 0x04, 0x05, 0x08, 0x0C, 0x0D, 0x10, 0x1D};
    for (const char* first : texts)
        for (const char* second : texts)
            for (uint32_t options : optionSets) {
                SText a(first), b(second);
                int32_t forward = a->compare(*b, options), backward = b->compare(*a, options);
                EXPECT_EQ(forward == 0, a->equals(*b, options)) << first << " / " << second << " / " << options;
                // Only the sign of a comparison counts, so both results are reduced to -1, 0 or 1
                // before checking that swapping the texts reverses the order.
                EXPECT_EQ((forward > 0) - (forward < 0), -((backward > 0) - (backward < 0)))
                        << first << " / " << second << " / " << options;
            }
}

// Creating a text of no units gives the one shared empty text. Each SText here releases it on
// leaving the loop body, and it must still be readable afterwards.
TEST(CTextTests, StaticAndEmptyTextsAreNeverFreed)
{
    const CText& empty = CText::getEmpty();
    for (int i = 0; i < 3; i++) {
        SText made(CText::createWithUnits(u"", 0));
        EXPECT_EQ(made.mText, &empty);
    }
    EXPECT_EQ(empty.getLength(), 0U);

    // The é counts as one unit, which gives the length of 5, and is what makes isASCII false. This
    // text lives in static storage, so the release must not hand it to the allocator.
    static constinit const TStaticText sHello(u"h\u00E9llo");
    EXPECT_EQ(sHello.getText().getLength(), 5U);
    EXPECT_FALSE(sHello.getText().isASCII());
    sHello.getText().retain();
    sHello.getText().release();
}
