#include "CText.h"
#include "ByteLayout.h"
#include "CSmallBlocks.h"
#include "CTextCaseFolding.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

namespace {

using SUnits = std::u16string;
using SUnitView = std::u16string_view;

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

// Mac OS Roman is a single-byte encoding: ICU's converter fills both directions once.
struct SMacRomanTables {
    std::array<char16_t, 256> mToUnicode{};
    std::array<std::pair<char16_t, uint8_t>, 128> mFromUnicode{};   // sorted by unit, for bytes 0x80 and above

    SMacRomanTables()
    {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("macintosh", &error);
        for (int byte = 0; byte < 256; byte++) {
            char source = (char) byte;
            UChar unit = (UChar) byte;
            if (converter != nullptr) {
                error = U_ZERO_ERROR;
                ucnv_toUChars(converter, &unit, 1, &source, 1, &error);
                ucnv_reset(converter);
            }
            mToUnicode[byte] = unit;
        }
        if (converter != nullptr)
            ucnv_close(converter);
        for (int byte = 0x80; byte < 256; byte++)
            mFromUnicode[byte - 0x80] = {mToUnicode[byte], (uint8_t) byte};
        std::sort(mFromUnicode.begin(), mFromUnicode.end());
    }

    bool encode(char32_t codePoint, uint8_t& byte) const
    {
        if (codePoint < 0x80) {
            byte = (uint8_t) codePoint;
            return true;
        }
        auto it = std::lower_bound(mFromUnicode.begin(), mFromUnicode.end(),
                std::pair<char16_t, uint8_t>((char16_t) codePoint, 0));
        if ((codePoint > 0xFFFF) || (it == mFromUnicode.end()) || (it->first != codePoint))
            return false;
        byte = it->second;
        return true;
    }

    static const SMacRomanTables& get()
    {
        static const SMacRomanTables sTables;
        return sTables;
    }
};

char16_t sGetHighestUnit(const char16_t* units, uint32_t count)
{
    char16_t highest = 0;
    for (uint32_t i = 0; i < count; i++)
        highest = std::max(highest, units[i]);
    return highest;
}

bool sHasByteOrderMark(const uint8_t* bytes, size_t byteCount, size_t unitSize, bool& bigEndian)
{
    if (byteCount < unitSize)
        return false;
    if (unitSize == 2) {
        if ((bytes[0] == 0xFE) && (bytes[1] == 0xFF)) {
            bigEndian = true;
            return true;
        }
        if ((bytes[0] == 0xFF) && (bytes[1] == 0xFE)) {
            bigEndian = false;
            return true;
        }
        return false;
    }
    if ((bytes[0] == 0) && (bytes[1] == 0) && (bytes[2] == 0xFE) && (bytes[3] == 0xFF)) {
        bigEndian = true;
        return true;
    }
    if ((bytes[0] == 0xFF) && (bytes[1] == 0xFE) && (bytes[2] == 0) && (bytes[3] == 0)) {
        bigEndian = false;
        return true;
    }
    return false;
}

// Splits the UTF-16 and UTF-32 encodings into unit size and byte order; false for the byte encodings.
bool sGetWideForm(ETextEncoding encoding, size_t& unitSize, bool& bigEndian, bool& platformOrder)
{
    platformOrder = (encoding == kTextEncodingUTF16) || (encoding == kTextEncodingUTF32);
    bigEndian = platformOrder ? (std::endian::native == std::endian::big) :
            ((encoding == kTextEncodingUTF16BE) || (encoding == kTextEncodingUTF32BE));
    switch (encoding) {
        case kTextEncodingUTF16:
        case kTextEncodingUTF16BE:
        case kTextEncodingUTF16LE:  unitSize = 2;   return true;
        case kTextEncodingUTF32:
        case kTextEncodingUTF32BE:
        case kTextEncodingUTF32LE:  unitSize = 4;   return true;
        default:                                    return false;
    }
}

bool sDecodeWide(const uint8_t* bytes, size_t byteCount, ETextEncoding encoding, SUnits& units)
{
    size_t unitSize;
    bool bigEndian, platformOrder;
    if (!sGetWideForm(encoding, unitSize, bigEndian, platformOrder) || (byteCount % unitSize != 0))
        return false;
    if (platformOrder && sHasByteOrderMark(bytes, byteCount, unitSize, bigEndian)) {
        bytes += unitSize;
        byteCount -= unitSize;
    }
    EByteOrder order = bigEndian ? EByteOrder::kBigEndian : EByteOrder::kLittleEndian;
    units.reserve(byteCount / unitSize);
    for (size_t offset = 0; offset < byteCount; offset += unitSize) {
        uint32_t value = (uint32_t) getUnsigned(bytes + offset, (uint32_t) unitSize, order);
        if (unitSize == 2)
            units.push_back((char16_t) value);
        else if ((value > 0x10FFFF) || U_IS_SURROGATE(value))
            return false;
        else if (value > 0xFFFF) {
            units.push_back(U16_LEAD(value));
            units.push_back(U16_TRAIL(value));
        } else
            units.push_back((char16_t) value);
    }

    return true;
}

bool sDecode(const uint8_t* bytes, size_t byteCount, ETextEncoding encoding, SUnits& units)
{
    switch (encoding) {
        case kTextEncodingASCII:
            for (size_t i = 0; i < byteCount; i++) {
                if (bytes[i] >= 0x80)
                    return false;
                units.push_back(bytes[i]);
            }
            return true;

        case kTextEncodingISOLatin1:
            units.assign(bytes, bytes + byteCount);
            return true;

        case kTextEncodingMacRoman: {
            const auto& tables = SMacRomanTables::get();
            units.resize(byteCount);
            for (size_t i = 0; i < byteCount; i++)
                units[i] = tables.mToUnicode[bytes[i]];
            return true;
        }

        case kTextEncodingUTF8: {
            if (byteCount > INT32_MAX)
                return false;
            UErrorCode error = U_ZERO_ERROR;
            int32_t length = 0;
            u_strFromUTF8(nullptr, 0, &length, (const char*) bytes, (int32_t) byteCount, &error);
            if ((error != U_BUFFER_OVERFLOW_ERROR) && U_FAILURE(error))
                return false;
            units.resize(length);
            error = U_ZERO_ERROR;
            u_strFromUTF8((UChar*) units.data(), length, nullptr, (const char*) bytes, (int32_t) byteCount, &error);
            return U_SUCCESS(error);
        }

        default:
            return sDecodeWide(bytes, byteCount, encoding, units);
    }
}

// The bytes of one code point in a byte encoding; 0 when the encoding cannot represent it.
size_t sEncodeNarrow(char32_t codePoint, ETextEncoding encoding, uint8_t* bytes)
{
    switch (encoding) {
        case kTextEncodingASCII:
            bytes[0] = (uint8_t) codePoint;
            return (codePoint < 0x80) ? 1 : 0;

        case kTextEncodingISOLatin1:
            bytes[0] = (uint8_t) codePoint;
            return (codePoint < 0x100) ? 1 : 0;

        case kTextEncodingMacRoman:
            return SMacRomanTables::get().encode(codePoint, bytes[0]) ? 1 : 0;

        default: {
            if (U_IS_SURROGATE(codePoint))
                return 0;
            size_t length = 0;
            UBool isError = false;
            U8_APPEND((uint8_t*) bytes, length, 4, codePoint, isError);
            return isError ? 0 : length;
        }
    }
}

// UTF-8 in one pass where no character can be left out: a buffer with room for any text of the count, and an
// ASCII loss byte (one byte, as the character-wise conversion writes it). False where that does not hold (nothing
// is then known to be written).
bool sConvertToUTF8(const char16_t* units, uint32_t count, ETextEncoding encoding, uint8_t lossByte, uint8_t* buffer,
        size_t bufferSize, size_t& written)
{
    if ((encoding != kTextEncodingUTF8) || (lossByte == 0) || (lossByte >= 0x80) || (buffer == nullptr) ||
            (bufferSize < (size_t) count * 3) || (bufferSize > INT32_MAX))
        return false;

    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub((char*) buffer, (int32_t) bufferSize, &length, (const UChar*) units, (int32_t) count,
            lossByte, nullptr, &error);
    if (U_FAILURE(error))
        return false;
    written = (size_t) length;

    return true;
}

const UNormalizer2* sGetNFD()
{
    UErrorCode error = U_ZERO_ERROR;
    static const UNormalizer2* sNFD = unorm2_getNFDInstance(&error);

    return sNFD;
}


// The form in which two texts are equal under the options exactly when their units are identical.
SUnits sMakeKey(const CText& text, uint32_t options)
{
    SUnits key(text.getUnits(), text.getLength());
    if (options & kTextCompareCaseInsensitive) {
        if (text.isASCII())
            for (auto& unit : key)
                unit = (char16_t) (((unit >= 'A') && (unit <= 'Z')) ? (unit + 32) : unit);
        else {
            UErrorCode error = U_ZERO_ERROR;
            SUnits folded(key.size() * 3 + 1, 0);
            int32_t length = u_strFoldCase((UChar*) folded.data(), (int32_t) folded.size(), (const UChar*) key.data(),
                    (int32_t) key.size(), U_FOLD_CASE_DEFAULT, &error);
            if (U_SUCCESS(error))
                key.assign(folded.data(), length);
        }
    }
    if ((options & kTextCompareNonliteral) && !text.isASCII()) {
        UErrorCode error = U_ZERO_ERROR;
        SUnits normalized(key.size() * 4 + 1, 0);
        int32_t length = unorm2_normalize(sGetNFD(), (const UChar*) key.data(), (int32_t) key.size(),
                (UChar*) normalized.data(), (int32_t) normalized.size(), &error);
        if (U_SUCCESS(error))
            key.assign(normalized.data(), length);
    }

    return key;
}

int32_t sSign(int value)
{
    return (value > 0) - (value < 0);
}

char16_t sFoldASCII(char16_t unit)
{
    return ((unit >= 'A') && (unit <= 'Z')) ? (char16_t) (unit + 32) : unit;
}

// The index of the first differing unit of a word of four.
uint32_t sGetFirstDifference(uint64_t word1, uint64_t word2)
{
    uint64_t difference = word1 ^ word2;
    int bit = (std::endian::native == std::endian::little) ? std::countr_zero(difference) :
            std::countl_zero(difference);

    return (uint32_t) bit / 16;
}

// How many units the two runs have in common from the start: sixteen at a time, then four, then one.
uint32_t sCountEqualUnits(const char16_t* units1, const char16_t* units2, uint32_t count)
{
    uint32_t index = 0;
    for (; index + 16 <= count; index += 16) {
        uint64_t words1[4], words2[4];
        std::memcpy(words1, units1 + index, sizeof(words1));
        std::memcpy(words2, units2 + index, sizeof(words2));
        if ((words1[0] ^ words2[0]) | (words1[1] ^ words2[1]) | (words1[2] ^ words2[2]) | (words1[3] ^ words2[3]))
            break;
    }
    for (; index + 4 <= count; index += 4) {
        uint64_t word1, word2;
        std::memcpy(&word1, units1 + index, sizeof(word1));
        std::memcpy(&word2, units2 + index, sizeof(word2));
        if (word1 != word2)
            return index + sGetFirstDifference(word1, word2);
    }
    while ((index < count) && (units1[index] == units2[index]))
        index++;

    return index;
}

constexpr int32_t kNoCharacter = -1;
constexpr int32_t kUnknownStart = -2;

// The first code point of the key (sMakeKey) of the units from a character on, when that does not depend on the
// units before: the case-folded character's first code point, and under the non-literal option the first of its
// decomposition, when it starts a new normalization segment; kUnknownStart where it may join what comes before.
int32_t sGetKeyStart(const char16_t* units, uint32_t count, uint32_t options)
{
    if (count == 0)
        return kNoCharacter;
    bool fold = options & kTextCompareCaseInsensitive;
    if (units[0] < 0x80)
        return fold ? sFoldASCII(units[0]) : units[0];

    uint32_t index = 0;
    UChar32 codePoint;
    U16_NEXT(units, index, count, codePoint);
    UErrorCode error = U_ZERO_ERROR;
    if (fold) {
        UChar folded[8];
        int32_t length = u_strFoldCase(folded, 8, (const UChar*) units, (int32_t) index, U_FOLD_CASE_DEFAULT, &error);
        if (U_FAILURE(error) || (length == 0))
            return kUnknownStart;
        int32_t offset = 0;
        U16_NEXT(folded, offset, length, codePoint);
    }
    if (!(options & kTextCompareNonliteral))
        return codePoint;
    if (!unorm2_hasBoundaryBefore(sGetNFD(), codePoint))
        return kUnknownStart;

    UChar decomposition[8];
    int32_t length = unorm2_getDecomposition(sGetNFD(), codePoint, decomposition, 8, &error);
    if (U_SUCCESS(error) && (length > 0)) {
        int32_t offset = 0;
        U16_NEXT(decomposition, offset, length, codePoint);
    }

    return codePoint;
}

enum class EEquality { kEqual, kUnequal, kUnknown };

// The texts agree before the index (identical, or but for ASCII case when case is ignored): their keys differ
// when the keys of the rest begin differently. Seldom needed, so kept apart from the quick comparison.
[[gnu::noinline]] EEquality sCompareKeyStarts(const CText& first, const CText& second, uint32_t index,
        uint32_t options)
{
    const char16_t* units1 = first.getUnits();
    const char16_t* units2 = second.getUnits();
    // Back to the start of a character split by the difference.
    if ((index > 0) && U16_IS_LEAD(units1[index - 1]))
        index--;
    int32_t start1 = sGetKeyStart(units1 + index, first.getLength() - index, options);
    int32_t start2 = sGetKeyStart(units2 + index, second.getLength() - index, options);
    if ((start1 == kUnknownStart) || (start2 == kUnknownStart) || (start1 == start2))
        return EEquality::kUnknown;

    return EEquality::kUnequal;
}

// Equality under the options, decided from the units where that is quick: the texts agree up to the first unit
// where they differ beyond ASCII case (when case is ignored); the keys of what follows then differ when their
// first code points do. Folding and decomposing work character by character and the normalization of a segment
// does not reach back, so the part before stands apart.
EEquality sGetQuickEquality(const CText& first, const CText& second, uint32_t options)
{
    const char16_t* units1 = first.getUnits();
    const char16_t* units2 = second.getUnits();
    uint32_t length1 = first.getLength(), length2 = second.getLength();
    // Folding and decomposing keep the length of ASCII text.
    if (first.isASCII() && second.isASCII() && (length1 != length2))
        return EEquality::kUnequal;

    bool fold = options & kTextCompareCaseInsensitive;
    uint32_t shorter = std::min(length1, length2), index = 0;
    for (;;) {
        index += sCountEqualUnits(units1 + index, units2 + index, shorter - index);
        if ((index == shorter) || !fold || (units1[index] >= 0x80) || (units2[index] >= 0x80) ||
                (sFoldASCII(units1[index]) != sFoldASCII(units2[index])))
            break;
        index++;
    }
    if ((index == length1) && (index == length2))
        return EEquality::kEqual;
    if (!(options & (kTextCompareCaseInsensitive | kTextCompareNonliteral)))
        return EEquality::kUnequal;
    // Two ASCII characters that differ (beyond case) are the starts of their keys.
    if ((index < shorter) && (units1[index] < 0x80) && (units2[index] < 0x80))
        return EEquality::kUnequal;


    return sCompareKeyStarts(first, second, index, options);
}

int32_t sCompareUnits(SUnitView first, SUnitView second)
{
    return sSign(first.compare(second));
}

int sDigitValue(char16_t unit)
{
    return u_charDigitValue(unit);
}

// Runs of digits compare by their value; every other unit by its code.
int32_t sCompareNumerically(SUnitView first, SUnitView second)
{
    size_t i = 0, j = 0;
    while ((i < first.size()) && (j < second.size())) {
        if ((sDigitValue(first[i]) >= 0) && (sDigitValue(second[j]) >= 0)) {
            size_t runStart1 = i, runStart2 = j;
            while ((i < first.size()) && (sDigitValue(first[i]) >= 0)) i++;
            while ((j < second.size()) && (sDigitValue(second[j]) >= 0)) j++;
            size_t significant1 = runStart1, significant2 = runStart2;
            while ((significant1 + 1 < i) && (sDigitValue(first[significant1]) == 0)) significant1++;
            while ((significant2 + 1 < j) && (sDigitValue(second[significant2]) == 0)) significant2++;
            if ((i - significant1) != (j - significant2))
                return ((i - significant1) < (j - significant2)) ? -1 : 1;
            for (; significant1 < i; significant1++, significant2++)
                if (sDigitValue(first[significant1]) != sDigitValue(second[significant2]))
                    return (sDigitValue(first[significant1]) < sDigitValue(second[significant2])) ? -1 : 1;
        } else {
            if (first[i] != second[j])
                return (first[i] < second[j]) ? -1 : 1;
            i++;
            j++;
        }
    }
    if ((i < first.size()) || (j < second.size()))
        return (i < first.size()) ? 1 : -1;

    return sCompareUnits(first, second);
}

// Collators of the user's locale, one per case and numeric choice; comparing through a shared collator is safe.
const UCollator* sGetCollator(uint32_t options)
{
    static std::array<UCollator*, 4> sCollators{};
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        for (size_t index = 0; index < sCollators.size(); index++) {
            // The POSIX locale orders by code, which is no order for people: use the root collation there.
            const char* locale = uloc_getDefault();
            UErrorCode error = U_ZERO_ERROR;
            UCollator* collator = ucol_open((std::strncmp(locale, "en_US_POSIX", 11) == 0) ? "" : locale, &error);
            if (U_FAILURE(error))
                collator = ucol_open("", &error);
            ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
            ucol_setAttribute(collator, UCOL_STRENGTH, (index & 1) ? UCOL_SECONDARY : UCOL_TERTIARY, &error);
            ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, (index & 2) ? UCOL_ON : UCOL_OFF, &error);
            sCollators[index] = collator;
        }
    });

    return sCollators[((options & kTextCompareCaseInsensitive) ? 1 : 0) |
            ((options & kTextCompareNumerically) ? 2 : 0)];
}

bool sIsIdentical(const CText& first, const CText& second)
{
    return (&first == &second) || ((first.getLength() == second.getLength()) &&
            (std::memcmp(first.getUnits(), second.getUnits(), first.getLength() * sizeof(char16_t)) == 0));
}

// compare() under localized options once the collator's order of the two is known.
int32_t sCompareCollated(const CText& first, const CText& second, int32_t collatedOrder, uint32_t options)
{
    if (collatedOrder != 0)
        return first.equals(second, options) ? 0 : collatedOrder;
    if (sIsIdentical(first, second))
        return 0;

    return sCompareUnits(sMakeKey(first, options), sMakeKey(second, options));
}

// A hash of the key (sMakeKey) of a text, made without building the key of ASCII text: texts whose hashes differ
// are unequal under the options.
uint64_t sHashKey(const CText& text, uint32_t options)
{
    auto hash = [](const char16_t* units, size_t count, bool fold) {
        uint64_t value = 14695981039346656037ULL;
        for (size_t i = 0; i < count; i++)
            value = (value ^ (fold ? sFoldASCII(units[i]) : units[i])) * 1099511628211ULL;
        return value;
    };
    if (text.isASCII())
        return hash(text.getUnits(), text.getLength(), options & kTextCompareCaseInsensitive);
    SUnits key = sMakeKey(text, options);

    return hash(key.data(), key.size(), false);
}

// A text's place in a collated sort: the first 24 bytes of its collation key as three big-endian words (zeros after
// the key's end, which has no zero byte before its last), so that most comparisons read nothing else: names that
// differ only in a number after two words differ within them.
constexpr size_t kPrefixWords = 3;
struct SCollatedEntry {
    uint64_t mPrefix[kPrefixWords];
    uint64_t mKeyHash;
    uint32_t mIndex;
};

struct SCollatedSort {
    const CText* const* mTexts;
    uint32_t mOptions;
    // Each text's whole collation key, by index, in the key buffers of the runs that made them.
    std::unique_ptr<const uint8_t*[]> mKeys;
    std::vector<std::vector<uint8_t>> mKeyBuffers;

    // The entries and keys of texts [start, end), in the key buffer of their run.
    void makeEntries(size_t run, size_t start, size_t end, SCollatedEntry* entries)
    {
        const UCollator* collator = sGetCollator(mOptions);
        std::vector<uint8_t>& keys = mKeyBuffers[run];
        // Keys take about two bytes a unit.
        size_t unitCount = 0;
        for (size_t i = start; i < end; i++)
            unitCount += mTexts[i]->getLength();
        keys.reserve(unitCount * 2 + (end - start) * 8);
        std::vector<size_t> offsets(end - start);
        for (size_t i = start; i < end; i++) {
            const CText& text = *mTexts[i];
            size_t offset = keys.size();
            offsets[i - start] = offset;
            keys.resize(offset + 256);
            int32_t size = ucol_getSortKey(collator, (const UChar*) text.getUnits(), (int32_t) text.getLength(),
                    keys.data() + offset, 256);
            if (size > 256) {
                keys.resize(offset + (size_t) size);
                ucol_getSortKey(collator, (const UChar*) text.getUnits(), (int32_t) text.getLength(),
                        keys.data() + offset, size);
            }
            keys.resize(offset + (size_t) size);
            uint8_t prefix[kPrefixWords * 8] = {};
            std::memcpy(prefix, keys.data() + offset, std::min<size_t>((size_t) size, sizeof(prefix)));
            entries[i] = {{getBigEndian64(prefix), getBigEndian64(prefix + 8), getBigEndian64(prefix + 16)},
                    sHashKey(text, mOptions), (uint32_t) i};
        }
        for (size_t i = start; i < end; i++)
            mKeys[i] = keys.data() + offsets[i - start];
    }

    // The C library's merge sort (that of qsort_r): the first count / 2 entries and the rest sorted each, then
    // merged. The buffer holds as many entries.
    void mergeSort(SCollatedEntry* entries, size_t count, SCollatedEntry* buffer) const
    {
        if (count <= 1)
            return;
        size_t half = count / 2;
        mergeSort(entries, half, buffer);
        mergeSort(entries + half, count - half, buffer);
        mergeHalves(entries, half, count, buffer);
    }

    // Entries [start, end) of the merge of [0, half) and [half, count) of entries, written to the same places of
    // merged: the piece starts where a merge of the whole has come to by then, so pieces merged apart make the
    // merge of the whole.
    void mergePiece(const SCollatedEntry* entries, size_t half, size_t count, size_t start, size_t end,
                    SCollatedEntry* merged) const
    {
        size_t firstStart = takenFromFirstHalf(entries, half, count, start);
        size_t firstEnd = takenFromFirstHalf(entries, half, count, end);
        const SCollatedEntry* first = entries + firstStart;
        const SCollatedEntry* second = entries + half + (start - firstStart);
        const SCollatedEntry* firstLast = entries + firstEnd;
        const SCollatedEntry* secondLast = entries + half + (end - firstEnd);
        SCollatedEntry* next = merged + start;
        mergeUntilOneEnds(first, firstLast, second, secondLast, next);
        next = std::copy(first, firstLast, next);
        std::copy(second, secondLast, next);
    }

    // How many of the first half's entries the merge has taken once it has put out as many as taken, by halving:
    // the first half's entry i is taken before the second half's entry (taken - i - 1) unless it compares greater.
    size_t takenFromFirstHalf(const SCollatedEntry* entries, size_t half, size_t count, size_t taken) const
    {
        size_t low = (taken > count - half) ? taken - (count - half) : 0;
        size_t high = std::min(taken, half);
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (compare(entries[middle], entries[half + taken - middle - 1]) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // The merge in place, through the buffer.
    void mergeHalves(SCollatedEntry* entries, size_t half, size_t count, SCollatedEntry* buffer) const
    {
        const SCollatedEntry* first = entries;
        const SCollatedEntry* second = entries + half;
        SCollatedEntry* merged = buffer;
        mergeUntilOneEnds(first, entries + half, second, entries + count, merged);
        // The rest of the second half is in place already.
        merged = std::copy(first, (const SCollatedEntry*) entries + half, merged);
        std::copy(buffer, merged, entries);
    }

    // Merges the two runs into next until one of them ends, each pointer left past what it gave. The merge takes
    // the first run's entry unless it compares greater.
    void mergeUntilOneEnds(const SCollatedEntry*& first, const SCollatedEntry* firstEnd, const SCollatedEntry*& second,
                           const SCollatedEntry* secondEnd, SCollatedEntry*& next) const
    {
        while ((first < firstEnd) && (second < secondEnd))
            *next++ = (compare(*first, *second) <= 0) ? *first++ : *second++;
    }

    // The order of the collation keys (the order of ucol_strcoll); texts of different key hashes are unequal, so
    // that order stands without looking at their units.
    int compare(const SCollatedEntry& first, const SCollatedEntry& second) const
    {
        int order = 0;
        size_t word = 0;
        while ((word < kPrefixWords) && (first.mPrefix[word] == second.mPrefix[word]))
            word++;
        if (word < kPrefixWords)
            order = (first.mPrefix[word] < second.mPrefix[word]) ? -1 : 1;
        else if ((first.mPrefix[kPrefixWords - 1] & 0xFF) != 0)
            // Neither key ended within their equal prefixes.
            order = sSign(std::strcmp((const char*) mKeys[first.mIndex] + kPrefixWords * 8,
                    (const char*) mKeys[second.mIndex] + kPrefixWords * 8));
        if ((order != 0) && (first.mKeyHash != second.mKeyHash))
            return order;

        return sSign(sCompareCollated(*mTexts[first.mIndex], *mTexts[second.mIndex], order, mOptions));
    }
};

const CText* sCreateFromUnits(const SUnits& units)
{
    return CText::createWithUnits(units.data(), (uint32_t) units.size());
}

using FCaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

const CText* sCreateCaseMapped(const CText& text, FCaseMapper mapper)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = mapper(nullptr, 0, (const UChar*) text.getUnits(), (int32_t) text.getLength(), "", &error);
    SUnits units(length, 0);
    error = U_ZERO_ERROR;
    mapper((UChar*) units.data(), length, (const UChar*) text.getUnits(), (int32_t) text.getLength(), "", &error);
    if (U_FAILURE(error)) {
        text.retain();
        return &text;
    }

    return sCreateFromUnits(units);
}

// A number written beyond a double's range, as the reader gives it: infinity when it is too large, zero when too
// small, signed as written. `number` is what the reader took: a sign, digits, a point, an exponent.
double sOutOfRangeValue(const std::string& number)
{
    size_t exponentMark = std::min(number.find('e'), number.size());
    size_t point = std::min(number.find('.'), exponentMark);
    size_t first = std::min(number.find_first_of("123456789"), exponentMark);
    long exponent = 0;
    if (exponentMark < number.size()) {
        const char* digits = number.data() + exponentMark + 1;
        digits += (*digits == '+') ? 1 : 0;
        if (std::from_chars(digits, number.data() + number.size(), exponent).ec != std::errc())
            exponent = (*digits == '-') ? -(1L << 40) : (1L << 40);
    }
    // The power of ten of the first significant digit, within a long for any text a CText can hold.
    long magnitude = exponent + ((first < point) ? (long) (point - first) : -(long) (first - point));
    double value = (magnitude > 0) ? HUGE_VAL : 0.0;

    return (!number.empty() && (number[0] == '-')) ? -value : value;
}

} // namespace

const CText& CText::getEmpty()
{
    static constinit const TStaticText<0> sEmpty(u"");
    return sEmpty.getText();
}

CText* CText::allocate(uint32_t length)
{
    void* storage = CSmallBlocks::allocate(sizeof(CText) + (size_t) length * sizeof(char16_t));
    return new (storage) CText(length, u'\uFFFF', false);     // the facts of the units come with them
}

void CText::finishCreating()
{
    char16_t highest = sGetHighestUnit(getUnits(), mLength);
    mIsASCII = highest < 0x80;
    mIsBelowCombiningMarks = highest < kFirstCombiningMark;
}

void CText::release() const
{
    if (!mIsStatic && (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
        size_t size = sizeof(CText) + (size_t) mLength * sizeof(char16_t);
        this->~CText();
        CSmallBlocks::deallocate(const_cast<CText*>(this), size);
    }
}

const CText* CText::createWithUnits(const char16_t* units, uint32_t count)
{
    if (count == 0) {
        getEmpty().retain();
        return &getEmpty();
    }
    CText* text = allocate(count);
    std::memcpy(const_cast<char16_t*>(text->getUnits()), units, count * sizeof(char16_t));
    text->finishCreating();

    return text;
}

const CText* CText::createWithBytes(const void* bytes, size_t byteCount, ETextEncoding encoding)
{
    // Plain ASCII, as most texts are, is widened straight into the text.
    const auto* narrow = (const uint8_t*) bytes;
    if (((encoding == kTextEncodingUTF8) || (encoding == kTextEncodingASCII)) && (byteCount > 0) &&
            (byteCount <= UINT32_MAX) && std::all_of(narrow, narrow + byteCount, [](uint8_t c) { return c < 0x80; })) {
        CText* text = allocate((uint32_t) byteCount);
        std::copy(narrow, narrow + byteCount, const_cast<char16_t*>(text->getUnits()));
        text->finishCreating();
        return text;
    }
    SUnits units;
    if (!sDecode((const uint8_t*) bytes, byteCount, encoding, units) || (units.size() > UINT32_MAX))
        return nullptr;

    return sCreateFromUnits(units);
}

const CText* CText::createConcatenation(const CText& first, const CText& second)
{
    SUnits units(first.getUnits(), first.getLength());
    units.append(second.getUnits(), second.getLength());

    return sCreateFromUnits(units);
}

size_t CText::getBytes(uint32_t start, uint32_t count, ETextEncoding encoding, uint8_t lossByte,
        bool externalRepresentation, uint8_t* buffer, size_t bufferSize, uint32_t* usedCount) const
{
    size_t written = 0;
    start = std::min(start, mLength);
    uint32_t end = start + std::min(count, mLength - start);
    const char16_t* units = getUnits();
    if (sConvertToUTF8(units + start, end - start, encoding, lossByte, buffer, bufferSize, written)) {
        if (usedCount != nullptr)
            *usedCount = end - start;
        return written;
    }

    size_t unitSize;
    bool bigEndian, platformOrder;
    bool wide = sGetWideForm(encoding, unitSize, bigEndian, platformOrder);
    EByteOrder order = bigEndian ? EByteOrder::kBigEndian : EByteOrder::kLittleEndian;

    auto emit = [&](const uint8_t* bytes, size_t length) {
        if ((buffer != nullptr) && (written + length > bufferSize))
            return false;
        if (buffer != nullptr)
            std::memcpy(buffer + written, bytes, length);
        written += length;
        return true;
    };

    uint8_t bytes[8];
    if (wide && platformOrder && externalRepresentation) {
        putUnsigned(bytes, kByteOrderMark, (uint32_t) unitSize, order);
        if (!emit(bytes, unitSize)) {
            if (usedCount != nullptr)
                *usedCount = 0;
            return 0;
        }
    }

    uint32_t index = start;
    while (index < end) {
        uint32_t next = index;
        char32_t codePoint;
        U16_NEXT(units, next, end, codePoint);
        size_t length;
        if (wide && (unitSize == 2)) {
            // A unit, or the two of a surrogate pair.
            length = 2 * (next - index);
            putUnsigned(bytes, units[index], 2, order);
            if (length == 4)
                putUnsigned(bytes + 2, units[index + 1], 2, order);
        } else if (wide) {
            length = U_IS_SURROGATE(codePoint) ? 0 : 4;
            putUnsigned(bytes, codePoint, 4, order);
        } else
            length = sEncodeNarrow(codePoint, encoding, bytes);
        if (length == 0) {
            if (lossByte == 0)
                break;
            bytes[0] = lossByte;
            length = 1;
        }
        if (!emit(bytes, length))
            break;
        index = next;
    }
    if (usedCount != nullptr)
        *usedCount = index - start;

    return written;
}

size_t CText::getMaximumSizeForEncoding(uint32_t length, ETextEncoding encoding)
{
    switch (encoding) {
        case kTextEncodingUTF8:         return (size_t) length * 3;
        case kTextEncodingUTF16:
        case kTextEncodingUTF16BE:
        case kTextEncodingUTF16LE:      return (size_t) length * 2;
        case kTextEncodingUTF32:
        case kTextEncodingUTF32BE:
        case kTextEncodingUTF32LE:      return (size_t) length * 4;
        default:                        return length;
    }
}

bool CText::isNFD() const
{
    if (mIsASCII)
        return true;
    uint8_t facts = mFacts.load(std::memory_order_relaxed);
    if (!(facts & kFactNFDKnown)) {
        UErrorCode error = U_ZERO_ERROR;
        bool isNFD = unorm2_isNormalized(sGetNFD(), (const UChar*) getUnits(), (int32_t) mLength, &error);
        facts = kFactNFDKnown | (isNFD ? kFactIsNFD : 0);
        mFacts.fetch_or(facts, std::memory_order_relaxed);
    }

    return facts & kFactIsNFD;
}

bool CText::equals(const CText& other, uint32_t options) const
{
    if (this == &other)
        return true;
    if (!(options & kTextCompareCaseInsensitive) && mIsBelowCombiningMarks && other.mIsBelowCombiningMarks)
        return sIsIdentical(*this, other);
    EEquality quick = sGetQuickEquality(*this, other, options);
    if (quick != EEquality::kUnknown)
        return quick == EEquality::kEqual;
    if (!(options & kTextCompareCaseInsensitive) && isNFD() && other.isNFD())
        return false;

    return sMakeKey(*this, options) == sMakeKey(other, options);
}

int32_t CText::compare(const CText& other, uint32_t options) const
{
    if (sIsIdentical(*this, other))
        return 0;

    if (options & kTextCompareLocalized)
        return sCompareCollated(*this, other, ucol_strcoll(sGetCollator(options), (const UChar*) getUnits(),
                (int32_t) mLength, (const UChar*) other.getUnits(), (int32_t) other.getLength()), options);

    SUnits key1 = sMakeKey(*this, options), key2 = sMakeKey(other, options);

    return (options & kTextCompareNumerically) ? sCompareNumerically(key1, key2) : sCompareUnits(key1, key2);
}

void CText::sortCollated(const CText** texts, size_t count, uint32_t options, const FRuns& runs)
{
    std::vector<uint32_t> order(count);
    sortCollatedIndexes(texts, count, options, order.data(), runs);
    std::vector<const CText*> sorted(count);
    for (size_t i = 0; i < count; i++)
        sorted[i] = texts[order[i]];
    std::copy(sorted.begin(), sorted.end(), texts);
}

void CText::sortCollatedIndexes(const CText* const* texts, size_t count, uint32_t options, uint32_t* outOrder,
                                const FRuns& runs)
{
    for (size_t i = 0; i < count; i++)
        outOrder[i] = (uint32_t) i;
    if (count < 2)
        return;
    // Runs of a few thousand texts: short lists are done where they are asked for. Keys are made in shorter runs,
    // so that the threads end them together.
    constexpr size_t kTextsPerRun = 16384;
    constexpr size_t kKeysPerRun = 4096;
    FRuns serial = [](uint64_t count, uint64_t runLength, const std::function<void(uint64_t, uint64_t)>& body) {
        for (uint64_t start = 0; start < count; start += runLength)
            body(start, std::min(count, start + runLength));
    };
    const FRuns& inRuns = (runs && (count > kTextsPerRun)) ? runs : serial;

    // The arrays are written whole before they are read: they are left unset, and their pages are first touched
    // by the runs, side by side.
    SCollatedSort sort{texts, options, std::make_unique_for_overwrite<const uint8_t*[]>(count),
            std::vector<std::vector<uint8_t>>((count + kKeysPerRun - 1) / kKeysPerRun)};
    auto entries = std::make_unique_for_overwrite<SCollatedEntry[]>(count);
    inRuns(count, kKeysPerRun, [&](uint64_t start, uint64_t end) {
        sort.makeEntries((size_t) (start / kKeysPerRun), (size_t) start, (size_t) end, entries.get());
    });
    // The C library's merge sort (that of qsort_r), whose halves down to a depth are sorted side by side and then
    // merged a level at a time.
    size_t depth = 0;
    while ((&inRuns != &serial) && ((count >> depth) > kTextsPerRun))
        depth++;
    std::vector<std::vector<std::pair<size_t, size_t>>> levels{{{0, count}}};
    for (size_t level = 1; level <= depth; level++) {
        levels.emplace_back();
        for (auto [start, length] : levels[level - 1])
            levels[level].insert(levels[level].end(), {{start, length / 2}, {start + length / 2, length - length / 2}});
    }
    auto buffer = std::make_unique_for_overwrite<SCollatedEntry[]>(count);
    inRuns(levels.back().size(), 1, [&](uint64_t start, uint64_t end) {
        for (uint64_t part = start; part < end; part++) {
            auto [first, length] = levels.back()[part];
            sort.mergeSort(entries.get() + first, length, buffer.get() + first);
        }
    });
    // Each level's merges are cut into pieces of a run's length, merged side by side from one array into the
    // other: the last levels are a few long merges, which would otherwise keep one thread busy while the rest wait.
    SCollatedEntry* from = entries.get();
    SCollatedEntry* to = buffer.get();
    for (size_t level = depth; level-- > 0;) {
        // Each piece as its merge and its first entry there.
        std::vector<std::pair<size_t, size_t>> pieces;
        for (size_t merge = 0; merge < levels[level].size(); merge++) {
            for (size_t start = 0; start < levels[level][merge].second; start += kTextsPerRun)
                pieces.emplace_back(merge, start);
        }
        inRuns(pieces.size(), 1, [&](uint64_t first, uint64_t end) {
            for (uint64_t piece = first; piece < end; piece++) {
                auto [merge, start] = pieces[piece];
                auto [offset, length] = levels[level][merge];
                sort.mergePiece(from + offset, length / 2, length, start, std::min(length, start + kTextsPerRun),
                                to + offset);
            }
        });
        std::swap(from, to);
    }
    for (size_t i = 0; i < count; i++)
        outOrder[i] = from[i].mIndex;
}

uint64_t CText::getHashForOptions(uint32_t options) const
{
    return sHashKey(*this, options);
}

bool CText::contains(const CText& other, uint32_t options) const
{
    if (other.mLength == 0)
        return false;
    if (!(options & (kTextCompareCaseInsensitive | kTextCompareNonliteral)))
        return find(other, 0, mLength).length != 0;

    return sMakeKey(*this, options).find(sMakeKey(other, options)) != SUnits::npos;
}

STextRange CText::find(const CText& other, uint32_t start, uint32_t count) const
{
    start = std::min(start, mLength);
    count = std::min(count, mLength - start);
    if (other.mLength == 0)
        return {0, 0};
    SUnitView range(getUnits() + start, count);
    size_t found = range.find(SUnitView(other.getUnits(), other.mLength));

    return (found == SUnitView::npos) ? STextRange{0, 0} : STextRange{(uint32_t) (start + found), other.mLength};
}

const CText* CText::createSubText(uint32_t start, uint32_t count) const
{
    start = std::min(start, mLength);
    count = std::min(count, mLength - start);
    if ((start == 0) && (count == mLength)) {
        retain();
        return this;
    }

    return createWithUnits(getUnits() + start, count);
}

const CText* CText::createLowercased() const
{
    return sCreateCaseMapped(*this, u_strToLower);
}

const CText* CText::createUppercased() const
{
    return sCreateCaseMapped(*this, u_strToUpper);
}

const CText* createCaseFoldedDecomposed(const CText& text)
{
    SUnits key = sMakeKey(text, kTextCompareCaseInsensitive | kTextCompareNonliteral);

    return CText::createWithUnits(key.data(), (uint32_t) key.size());
}

bool CText::getKeptValue(uint32_t& value) const
{
    if (!(mFacts.load(std::memory_order_acquire) & kFactValueKept))
        return false;
    value = mKeptValue.load(std::memory_order_relaxed);

    return true;
}

void CText::keepValue(uint32_t value) const
{
    // Whoever keeps it first or again, the value is the same.
    mKeptValue.store(value, std::memory_order_relaxed);
    mFacts.fetch_or(kFactValueKept, std::memory_order_release);
}

double CText::getDoubleValue() const
{
    const char16_t* units = getUnits();
    uint32_t index = 0;
    while ((index < mLength) && u_isWhitespace(units[index]))
        index++;

    std::string number;
    auto takeDigits = [&] {
        size_t taken = 0;
        for (; (index < mLength) && (units[index] >= '0') && (units[index] <= '9'); index++, taken++)
            number.push_back((char) units[index]);
        return taken;
    };
    if ((index < mLength) && ((units[index] == '+') || (units[index] == '-'))) {
        if (units[index] == '-')
            number.push_back('-');
        index++;
    }
    size_t digits = takeDigits();
    if ((index < mLength) && (units[index] == '.')) {
        number.push_back('.');
        index++;
        digits += takeDigits();
    }
    if (digits == 0)
        return 0.0;
    if ((index < mLength) && ((units[index] == 'e') || (units[index] == 'E'))) {
        std::string mantissa = number;
        uint32_t mark = index++;
        number.push_back('e');
        if ((index < mLength) && ((units[index] == '+') || (units[index] == '-')))
            number.push_back((char) units[index++]);
        if (takeDigits() == 0) {
            number = mantissa;
            index = mark;
        }
    }

    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range)
        return sOutOfRangeValue(number);

    return value;
}

bool CText::isCharacterInSet(uint32_t character, ECharacterSet set)
{
    UChar32 c = (UChar32) character;
    uint32_t mask = U_GET_GC_MASK(c);
    switch (set) {
        case kCharacterSetControl:              return mask & (U_GC_CC_MASK | U_GC_CF_MASK);
        case kCharacterSetWhitespace:           return (mask & U_GC_ZS_MASK) || (c == '\t');
        case kCharacterSetWhitespaceAndNewline:
            return (mask & U_GC_Z_MASK) || ((c >= 0x09) && (c <= 0x0D)) || (c == 0x85);
        case kCharacterSetDecimalDigit:         return mask & U_GC_ND_MASK;
        case kCharacterSetLetter:               return mask & (U_GC_L_MASK | U_GC_M_MASK);
        case kCharacterSetLowercaseLetter:      return mask & U_GC_LL_MASK;
        case kCharacterSetUppercaseLetter:      return mask & (U_GC_LU_MASK | U_GC_LT_MASK);
        case kCharacterSetNonBase:              return mask & U_GC_M_MASK;
        case kCharacterSetDecomposable: {
            UChar decomposition[8];
            UErrorCode error = U_ZERO_ERROR;
            return unorm2_getRawDecomposition(sGetNFD(), c, decomposition, 8, &error) > 0;
        }
        case kCharacterSetAlphaNumeric:         return mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
        case kCharacterSetPunctuation:          return mask & U_GC_P_MASK;
        case kCharacterSetIllegal:              return (mask & U_GC_CN_MASK) || (c > 0x10FFFF);
        case kCharacterSetCapitalizedLetter:    return mask & U_GC_LT_MASK;
        case kCharacterSetSymbol:               return mask & U_GC_S_MASK;
    }

    return false;
}

}
