// Immutable, reference-counted UTF-16 text: the platform string the toolbox's text value is built on.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Host {

enum ETextEncoding : uint32_t {
    kTextEncodingASCII,
    kTextEncodingMacRoman,
    kTextEncodingUTF8,
    kTextEncodingISOLatin1,
    kTextEncodingUTF16,         // platform byte order
    kTextEncodingUTF16BE,
    kTextEncodingUTF16LE,
    kTextEncodingUTF32,         // platform byte order
    kTextEncodingUTF32BE,
    kTextEncodingUTF32LE,
};

enum : uint32_t {
    kTextCompareCaseInsensitive = 0x01,
    kTextCompareBackwards = 0x02,
    kTextCompareNonliteral = 0x04,
    kTextCompareLocalized = 0x08,
    kTextCompareNumerically = 0x10,
};

enum ECharacterSet : uint32_t {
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

struct STextRange {
    uint32_t start;
    uint32_t length;
};

// Every create... function returns a text with one reference that the caller owns (or null where it says so).
// The units live inline after the object, so a text is one allocation.
class CText {
public:
    static const CText& getEmpty();

    // Null when the bytes are not valid in the encoding.
    static const CText* createWithBytes(const void* bytes, size_t byteCount, ETextEncoding encoding);
    static const CText* createWithUnits(const char16_t* units, uint32_t count);
    static const CText* createConcatenation(const CText& first, const CText& second);

    // A static text is not counted: threads that make and drop empty strings side by side would otherwise all
    // write the one empty text's count.
    void retain() const
    {
        if (!mIsStatic)
            mReferenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    void release() const;

    uint32_t getLength() const { return mLength; }
    const char16_t* getUnits() const { return reinterpret_cast<const char16_t*>(this + 1); }
    bool isASCII() const { return mIsASCII; }
    // Whether the units are already in canonical decomposed form (NFD).
    bool isNFD() const;

    // Encodes units [start, start + count). With a loss byte of 0 the conversion stops before the first character
    // the encoding cannot represent. Writes at most bufferSize bytes (buffer may be null to measure) and returns
    // the bytes the converted characters need; usedCount receives how many units were converted.
    size_t getBytes(uint32_t start, uint32_t count, ETextEncoding encoding, uint8_t lossByte,
                    bool externalRepresentation, uint8_t* buffer, size_t bufferSize, uint32_t* usedCount) const;
    static size_t getMaximumSizeForEncoding(uint32_t length, ETextEncoding encoding);

    // Negative, zero or positive; zero exactly when equals() with the same options is true.
    int32_t compare(const CText& other, uint32_t options) const;
    // Work over [0, count) in runs [start, end) of runLength (the last shorter), which may be done side by side;
    // returns when every run is done.
    using FRuns = std::function<void(uint64_t count, uint64_t runLength,
                                     const std::function<void(uint64_t start, uint64_t end)>& body)>;
    // Orders texts by localized options as the C library's qsort_r over the references with compare() does (the
    // same comparisons give the same order, equal texts included), looking at each text with the collator once.
    // Long lists make their collation keys and sort in the runs' work when there are runs, else here.
    static void sortCollated(const CText** texts, size_t count, uint32_t options, const FRuns& runs = {});
    // The same order as the positions of the texts: outOrder[i] is the index of the text that sorts i-th.
    static void sortCollatedIndexes(const CText* const* texts, size_t count, uint32_t options, uint32_t* outOrder,
                                    const FRuns& runs = {});
    bool equals(const CText& other, uint32_t options) const;
    // Texts that equals() finds equal under the options have the same value, so that they can be hashed.
    uint64_t getHashForOptions(uint32_t options) const;
    bool contains(const CText& other, uint32_t options) const;
    // Literal search within [start, start + count); {0, 0} when not found.
    STextRange find(const CText& other, uint32_t start, uint32_t count) const;

    const CText* createSubText(uint32_t start, uint32_t count) const;
    const CText* createLowercased() const;
    const CText* createUppercased() const;

    // A value that a client derives from the units alone (the toolbox's hash) may be kept with the text, so that
    // it is worked out once: false until it was kept. Any thread.
    bool getKeptValue(uint32_t& value) const;
    void keepValue(uint32_t value) const;

    // The leading decimal number (blanks skipped, sign, digits, point, exponent); 0 when there is none.
    double getDoubleValue() const;

    static bool isCharacterInSet(uint32_t character, ECharacterSet set);

private:
    template <uint32_t N> friend class TStaticText;

    enum : uint8_t {
        kFactNFDKnown = 0x01,
        kFactIsNFD = 0x02,
        kFactValueKept = 0x04,
    };

    // Every character below U+0300 (where the combining marks begin) decomposes on its own, into a letter and
    // marks, and no two of them alike: texts of such characters have equal normal forms exactly when their units
    // are equal.
    static constexpr char16_t kFirstCombiningMark = 0x0300;

    constexpr CText(uint32_t length, char16_t highestUnit, bool isStatic) :
            mReferenceCount(1), mLength(length), mIsASCII(highestUnit < 0x80),
            mIsBelowCombiningMarks(highestUnit < kFirstCombiningMark), mFacts(0), mIsStatic(isStatic), mKeptValue(0)
    {}
    static CText* allocate(uint32_t length);
    void finishCreating();

    mutable std::atomic<uint32_t> mReferenceCount;
    uint32_t mLength;
    bool mIsASCII;
    bool mIsBelowCombiningMarks;
    // Learnt on first need and kept, since the units never change.
    mutable std::atomic<uint8_t> mFacts;
    bool mIsStatic;
    mutable std::atomic<uint32_t> mKeptValue;
};

// Text with static storage, constant-initialized so that it is there before any dynamic initialisation runs.
// It is not counted, and never freed.
template <uint32_t N> class TStaticText {
public:
    constexpr TStaticText(const char16_t (&units)[N + 1]) : mText(N, sGetHighestUnit(units), true), mUnits{}
    {
        for (uint32_t i = 0; i < N; i++)
            mUnits[i] = units[i];
    }

    constexpr const CText& getText() const { return mText; }

private:
    static constexpr char16_t sGetHighestUnit(const char16_t (&units)[N + 1])
    {
        char16_t highest = 0;
        for (uint32_t i = 0; i < N; i++)
            highest = (units[i] > highest) ? units[i] : highest;
        return highest;
    }

    CText mText;
    char16_t mUnits[(N == 0) ? 1 : N];   // the units follow the text object, as in every text
};

template <size_t M> TStaticText(const char16_t (&)[M]) -> TStaticText<(uint32_t) (M - 1)>;

static_assert(sizeof(TStaticText<2>) == sizeof(CText) + 2 * sizeof(char16_t));

}
