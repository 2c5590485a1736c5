// The text value of the whole system: an immutable value over shared, reference-counted UTF-16 text. Lengths and
// indexes count UTF-16 units.

#pragma once

#include "CEquatable.h"
#include "TOptional.h"

#include <cstdarg>
#include <memory>

namespace Host { class CText; }

class CData;
template <typename T> class TArray;

// A NUL-terminated byte copy of a text; copies share the bytes.
struct SCString {
    SCString(std::shared_ptr<char[]> bytes) : mBytes(std::move(bytes)) {}

    operator const char*() const { return mBytes.get(); }
    const char* getBytes() const { return mBytes.get(); }

private:
    std::shared_ptr<char[]> mBytes;
};

// The option word of the number text of byte counts and amounts, kept apart from a field width by its type.
struct SNumberTextOptions {
    enum : UInt32 {
        kDecimalBytes = 0x0001,
        kDecimalBytesShort = 0x0002,
        kDecimalBytesExact = 0x0004,
        kDecimalBytesExactSeparated = 0x0008,
        kDecimalBytesExactWithUnit = 0x0010,
        kBinaryBytes = 0x0020,
        kBinaryBytesShort = 0x0040,
        kBinaryBytesExact = 0x0080,
        kBinaryBytesExactSeparated = 0x0100,
        kBinaryBytesExactWithUnit = 0x0200,
        kAmount = 0x0400,
        kAmountDollar = 0x0800,
        kAmountSeparated = 0x1000,
        kAmountCents = 0x2000,
        // How file sizes are shown.
        kFileSize = kBinaryBytes | kBinaryBytesShort,
    };

    UInt32 mBits;
};

struct SStringRange {
    UInt32 mStart;
    UInt32 mLength;

    bool operator==(const SStringRange& other) const = default;
};

class CString : public CHashable {
public:
    enum : UInt32 {
        kEncodingASCII = 0,
        kEncodingMacRoman = 1,
        kEncodingUTF8 = 2,
        kEncodingISOLatin1 = 3,
        kEncodingUTF16 = 4,
        kEncodingUTF16Native = 5,
        kEncodingUTF16BE = 6,
        kEncodingUTF16LE = 7,
        kEncodingUTF32Native = 8,
        kEncodingUTF32BE = 9,
        kEncodingUTF32LE = 10,
    };

    enum : UInt32 {
        kCompareCaseInsensitive = 0x01,
        kCompareBackwards = 0x02,
        kCompareNonliteral = 0x04,
        kCompareLocalized = 0x08,
        kCompareNumerically = 0x10,
        kCompareDefault = kCompareNonliteral | kCompareLocalized,
        kCompareSortByName = kCompareCaseInsensitive | kCompareNonliteral | kCompareLocalized | kCompareNumerically,
    };

    enum : UInt32 {
        kCharacterSetControl,
        kCharacterSetWhitespace,
        kCharacterSetWhitespaceAndNewline,
        kCharacterSetDecimalDigit,
        kCharacterSetLetter,
        kCharacterSetLowercaseLetter,
        kCharacterSetUppercaseLetter,
        kCharacterSetNonBase,
        kCharacterSetDecomposable,
        kCharacterSetAlphaNumeric,
        kCharacterSetPunctuation,
        kCharacterSetIllegal,
        kCharacterSetCapitalizedLetter,
        kCharacterSetSymbol,
    };

    enum class EOSTypeForm { kUnquoted, kQuoted };

    CString();
    CString(const CString& other);
    CString(const CString& other, const TOptional<UInt32>& maximumLength);
    // Shares (retains) the platform text.
    explicit CString(const Host::CText* text);
    CString(const char* bytes, SInt32 length = -1, UInt32 encoding = kEncodingUTF8);
    CString(const UInt16* units, UInt32 count, UInt32 encoding);
    CString(const UInt32* codePoints, UInt32 count, UInt32 encoding);
    // Decodes an external representation: a leading byte-order mark counts for the UTF-16 and UTF-32 forms.
    CString(const CData& data, UInt32 encoding);
    CString(Float32 value, UInt32 width, UInt32 digits, bool zeroFill = false);
    CString(Float64 value, UInt32 width, UInt32 digits, bool zeroFill = false);
    CString(SInt8 value, UInt32 width = 0, bool zeroFill = false);
    CString(SInt16 value, UInt32 width = 0, bool zeroFill = false);
    CString(SInt32 value, UInt32 width = 0, bool zeroFill = false);
    CString(SInt64 value, UInt32 width = 0, bool zeroFill = false);
    CString(UInt8 value, UInt32 width = 0, bool zeroFill = false, bool hexadecimal = false);
    CString(UInt16 value, UInt32 width = 0, bool zeroFill = false, bool hexadecimal = false);
    CString(UInt32 value, UInt32 width = 0, bool zeroFill = false, bool hexadecimal = false);
    CString(UInt64 value, UInt32 width = 0, bool zeroFill = false, bool hexadecimal = false);
    CString(OSType code, EOSTypeForm form);
    // Byte counts in decimal or 1024-based units, or an amount of hundredths; the empty text without a group.
    CString(UInt64 value, SNumberTextOptions options);
    explicit CString(const void* pointer);
    ~CString() override;

    // printf-style text; the result is read as UTF-8, or as Mac OS Roman where it is not valid UTF-8.
    static CString make(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CString make(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

    CString& operator=(const CString& other);

    UInt32 getLength() const;
    bool isEmpty() const { return getLength() == 0; }
    const Host::CText* getOSString() const { return mStringRef; }
    SCString getCString(UInt32 encoding = kEncodingUTF8) const;
    UInt32 getByteCount(UInt32 encoding = kEncodingUTF8, UInt8 lossByte = 0, bool externalRepresentation = false) const;
    // The external representation: platform-order UTF-16 and UTF-32 begin with a byte-order mark.
    CData getData(UInt32 encoding = kEncodingUTF8, UInt8 lossByte = 0) const;
    // Copies as many whole characters as fit; returns the bytes written, counting the zero byte.
    UInt32 get(char* buffer, UInt32 size, bool addZeroByte = true, UInt32 encoding = kEncodingUTF8) const;
    UInt32 get(UInt16* buffer, UInt32 count, UInt32 encoding) const;
    UInt32 getCharacterAtIndex(UInt32 index) const;
    Float32 getFloat32() const;
    Float64 getFloat64() const;
    // The C library's rules on the UTF-8 bytes: leading blanks, a sign, "0x" in base 16, base 0 chooses by the
    // prefix; 0 without digits. Out-of-range values saturate first, then the result is cut to its width.
    SInt8 getSInt8(UInt32 base = 10) const;
    SInt16 getSInt16(UInt32 base = 10) const;
    SInt32 getSInt32(UInt32 base = 10) const;
    SInt64 getSInt64(UInt32 base = 10) const;
    UInt8 getUInt8(UInt32 base = 10) const;
    UInt16 getUInt16(UInt32 base = 10) const;
    UInt32 getUInt32(UInt32 base = 10) const;
    UInt64 getUInt64(UInt32 base = 10) const;
    // The first four UTF-8 bytes, the first in the high byte; missing ones count as 0.
    OSType getOSType() const;
    // A number with an optional unit: "1.5 KiB" is 1536, "2 kb" 2000.
    UInt64 getByteSize() const;

    // Only the domain is examined: two labels or more, none empty, ending in a generic name or a country code.
    bool isValidEmailAddress() const;
    // Separated values where double quotes protect separators; the quotes themselves are dropped, and an empty
    // last piece is left out.
    TArray<CString> componentsRespectingQuotes(const CString& separator) const;

    CString getSubString(UInt32 start, UInt32 count = ~0U) const;
    CString replacingSubStrings(const CString& find, const CString& replacement) const;
    CString replacingCharacters(UInt32 start, UInt32 count, const CString& replacement) const;
    CString lowercased() const;
    CString uppercased() const;
    CString removingLeadingAndTrailingWhitespace() const;
    CString removingWhitespace() const;
    CString removingQuotes() const;
    CString getCommonPrefix(const CString& other) const;
    TArray<CString> components(const CString& separator, bool includeEmpty) const;
    CString operator+(const CString& other) const;
    CString& operator+=(const CString& other);

    SInt32 compareTo(const CString& other, UInt32 options) const;
    bool equals(const CString& other, UInt32 options) const;
    // Equal under the options, equal hashes: for hashed lookups under a comparison other than the literal one.
    UInt64 getHashForComparison(UInt32 options) const;
    bool contains(const CString& other, UInt32 options = kCompareDefault) const;
    SStringRange find(const CString& other, UInt32 start = 0, UInt32 count = ~0U) const;
    bool hasPrefix(const CString& other) const;
    bool hasSuffix(const CString& other) const;
    static bool isCharacterInSet(UInt32 character, UInt32 set);
    // The strings in the order that sorting them with compareTo and these options gives (the array sort, equal
    // strings included); under localized options the collator looks at each string once, not at every comparison.
    static TArray<CString> sorted(const TArray<CString>& strings, UInt32 options);
    // The same order as positions: outOrder[i] is the index of the string that sorts i-th.
    static void sortIndexes(const CString* strings, UInt32 count, UInt32 options, UInt32* outOrder);

    bool operator==(const CEquatable& other) const override;
    bool operator==(const CString& other) const { return equals(other, kCompareDefault); }
    void hashInto(CHasher& hasher) const override;

    static const CString mEmpty;
    static const CString mComma;
    static const CString mPeriod;
    static const CString mSpace;
    static const CString mSpaceX4;
    static const CString mTab;
    static const CString mNewline;
    static const CString mReturn;
    static const CString mNewlineReturn;
    static const CString mLineEnd;
    // What bytes that are not valid in their encoding become.
    static const CString mUnableToCreate;

private:
    struct SStatic {};
    // The constants refer to constant-initialized texts without counting.
    constexpr CString(const Host::CText& staticText, SStatic) : mStringRef(&staticText) {}
    // Takes over a text that was created with one reference for us.
    static CString adopting(const Host::CText* text);

    const Host::CText* mStringRef;
};
