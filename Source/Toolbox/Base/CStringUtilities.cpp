/*
 * Turns numbers into display text and text back into numbers, and splits or checks text. A number
 * with options goes to the formatter for decimal bytes, binary bytes or amounts, and these share
 * sGetDigits for plain or comma-grouped digits. The integer readers hand the text to the strto
 * functions of the C library, so they read a leading number and give 0 when there is none.
 * Quote-aware splitting works on UTF-16 units, which one helper takes from a CString and another
 * turns back into one.
 */
#include "CStringUtilities.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CString.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Digits of a count with "," between groups of three from the right, for at most the given number of groups:
// the leading group takes the digits beyond them.
CString sGetDigits(UInt64 value, bool isSeparated, UInt32 maximumGroups)
{
    std::string digits = std::to_string(value);
    // Going from the right keeps the later insert positions valid. 1234567 becomes "1234,567" and
    // then "1,234,567"; with at most 5 groups, 18446744073709551615 gives
    // "18446744,073,709,551,615".
    if (isSeparated)
        for (size_t end = digits.size(), groups = 1; (end > 3) && (groups < maximumGroups); end -= 3, groups++)
            digits.insert(end - 3, ",");

    return CString(digits.c_str());
}

struct SByteUnits {
    UInt32 mShortBit, mExactBit, mSeparatedBit, mUnitBit;
    // Above (not at) the giga threshold; at or above the mega and kilo ones.
    UInt64 mGigaAbove, mMegaFrom, mKiloFrom;
    Float64 mGiga, mMega, mKilo;
    const char* mUnits[3];
};

// 1000000000 itself still reads "1000.00MB", 1000000 reads "1000.00KB", and 3997 stays "3997
// bytes" while 3998 becomes "4.00KB".
const SByteUnits sDecimalUnits = {SNumberTextOptions::kDecimalBytesShort, SNumberTextOptions::kDecimalBytesExact,
        SNumberTextOptions::kDecimalBytesExactSeparated, SNumberTextOptions::kDecimalBytesExactWithUnit,
        1000000000, 1000001, 3998, 1e9, 1e6, 1e3, {"GB", "MB", "KB"}};
// The mega threshold lies below its divisor, so 1024000 reads "1000.00KiB" but 1024001 reads
// "0.98MiB".
const SByteUnits sBinaryUnits = {SNumberTextOptions::kBinaryBytesShort, SNumberTextOptions::kBinaryBytesExact,
        SNumberTextOptions::kBinaryBytesExactSeparated, SNumberTextOptions::kBinaryBytesExactWithUnit,
        1ULL << 30, 1024001, 4098, 1073741824.0, 1048576.0, 1024.0, {"GiB", "MiB", "KiB"}};

// With all four bits set, 5000 in decimal units gives "5.00KB (5,000 bytes)", while 500 is below
// the kilo threshold and gives just "500 bytes". With neither the short nor the exact bit the text
// stays empty.
CString sGetByteCountText(UInt64 count, UInt32 options, const SByteUnits& units)
{
    bool isShort = (options & units.mShortBit) != 0, isExact = (options & units.mExactBit) != 0;
    bool isScaled = isShort && (count >= units.mKiloFrom);
    CString text;
    if (isScaled) {
        UInt32 unit = (count > units.mGigaAbove) ? 0 : (count >= units.mMegaFrom) ? 1 : 2;
        Float64 divisor = (unit == 0) ? units.mGiga : (unit == 1) ? units.mMega : units.mKilo;
        text = CString::make("%.2f%s", (Float64) count / divisor, units.mUnits[unit]);
    } else if (isShort && !isExact)
        text = sGetDigits(count, false, 0) + CString(" bytes");
    if (!isExact)
        return text;

    if (isScaled)
        text += CString(" (");
    text += sGetDigits(count, (options & units.mSeparatedBit) != 0, 5);
    if ((options & units.mUnitBit) != 0)
        text += CString(" bytes");
    if (isScaled)
        text += CString(")");

    return text;
}

// 123456 with dollar, separators and cents gives "$1,234.56". Without cents the remainder is cut,
// not rounded, so 199 gives "1".
CString sGetAmountText(UInt64 hundredths, UInt32 options)
{
    CString text((options & SNumberTextOptions::kAmountDollar) != 0 ? "$" : "");
    text += sGetDigits(hundredths / 100, (options & SNumberTextOptions::kAmountSeparated) != 0, UINT32_MAX);
    if ((options & SNumberTextOptions::kAmountCents) != 0)
        text += CString::make(".%02u", (unsigned) (hundredths % 100));

    return text;
}

// The host's own byte order, so that a UInt16 holds a code unit that can be compared as a number.
constexpr UInt32 kEncodingUTF16InMemory =
        (std::endian::native == std::endian::little) ? CString::kEncodingUTF16LE : CString::kEncodingUTF16BE;

std::vector<UInt16> sGetUnits(const CString& string)
{
    std::vector<UInt16> units(string.getLength());
    if (!units.empty())
        string.get(units.data(), (UInt32) units.size(), kEncodingUTF16InMemory);

    return units;
}

CString sMakeFromUnits(const std::vector<UInt16>& units)
{
    return units.empty() ? CString() : CString(units.data(), (UInt32) units.size(), kEncodingUTF16InMemory);
}

} // namespace

// When bits of several kinds are set, decimal bytes come before binary bytes and these before
// amounts. With none of them the text stays empty.
CString::CString(UInt64 value, SNumberTextOptions options) : CString()
{
    if ((options.mBits & SNumberTextOptions::kDecimalBytes) != 0)
        *this = sGetByteCountText(value, options.mBits, sDecimalUnits);
    else if ((options.mBits & SNumberTextOptions::kBinaryBytes) != 0)
        *this = sGetByteCountText(value, options.mBits, sBinaryUnits);
    else if ((options.mBits & SNumberTextOptions::kAmount) != 0)
        *this = sGetAmountText(value, options.mBits);
}

// The cast keeps the low 8 bits, so "300" in base 10 gives 44 instead of stopping at 127. Base 0
// lets a "0x" or "0" prefix choose the base.
SInt8 CString::getSInt8(UInt32 base) const
{
    return (SInt8) std::strtol(getCString(), nullptr, (int) base);
}

SInt16 CString::getSInt16(UInt32 base) const
{
    return (SInt16) std::strtol(getCString(), nullptr, (int) base);
}

SInt32 CString::getSInt32(UInt32 base) const
{
    return (SInt32) std::strtol(getCString(), nullptr, (int) base);
}

SInt64 CString::getSInt64(UInt32 base) const
{
    return (SInt64) std::strtoll(getCString(), nullptr, (int) base);
}

// strtoul accepts a minus sign and wraps, so "-1" gives 255.
UInt8 CString::getUInt8(UInt32 base) const
{
    return (UInt8) std::strtoul(getCString(), nullptr, (int) base);
}

UInt16 CString::getUInt16(UInt32 base) const
{
    return (UInt16) std::strtoul(getCString(), nullptr, (int) base);
}

UInt32 CString::getUInt32(UInt32 base) const
{
    return (UInt32) std::strtoul(getCString(), nullptr, (int) base);
}

UInt64 CString::getUInt64(UInt32 base) const
{
    return (UInt64) std::strtoull(getCString(), nullptr, (int) base);
}

OSType CString::getOSType() const
{
    SCString bytes = getCString();
    UInt8 code[4] = {};
    // Shorter text leaves zero bytes at the end and longer text is cut after four bytes.
    std::memcpy(code, bytes.getBytes(), std::min<size_t>(std::strlen(bytes), 4));

    return Host::getFourCharCode(code);
}

UInt64 CString::getByteSize() const
{
    static const struct { const char* mUnit; Float64 mFactor; } sUnits[] = {
            {"GIB", 1073741824.0}, {"GB", 1e9}, {"MIB", 1048576.0}, {"MB", 1e6}, {"KIB", 1024.0}, {"KB", 1e3}};

    CString uppercase = uppercased();
    // The first unit in table order that occurs anywhere in the text decides the factor; a number
    // of 1.5 with "MB" gives 1500000.
    for (const auto& unit : sUnits) {
        if (!uppercase.contains(CString(unit.mUnit), kCompareCaseInsensitive))
            continue;
        // Negative sizes are none; sizes beyond the range stay at its end.
        Float64 size = getFloat64() * unit.mFactor;
        // The negated test also catches NaN, which compares false with everything.
        if (!(size > 0.0))
            return 0;
        // The bound is 2 to the power of 64, because UINT64_MAX has no exact Float64, and
        // converting a value at or above it to UInt64 would be undefined.
        return (size >= 18446744073709551616.0) ? UINT64_MAX : (UInt64) size;
    }

    return getUInt64(10);
}

bool CString::isValidEmailAddress() const
{
    static const char* sGenericNames[] = {"aero", "biz", "com", "edu", "gov", "jobs", "info", "mil", "mobi",
            "museum", "name", "net", "org"};

    TArray<CString> pieces = components(CString("@"), true);
    if (pieces.getCount() < 2)
        return false;
    // Only what follows the last "@" is examined: it needs at least two labels, none of them
    // empty.
    TArray<CString> labels = pieces[pieces.getCount() - 1].components(CString::mPeriod, true);
    if (labels.getCount() < 2)
        return false;
    for (const CString& label : labels)
        if (label.isEmpty())
            return false;

    const CString& topLevel = labels[labels.getCount() - 1];
    // Two-character top-level names pass by length alone, without a list; longer ones must be
    // among the generic names.
    if (topLevel.getLength() == 2)
        return true;
    for (const char* name : sGenericNames)
        if (topLevel.equals(CString(name), kCompareDefault))
            return true;

    return false;
}

// Quotes switch splitting off and on and are themselves dropped: a,"b,c",d at "," gives a then b,c
// then d. A quote left open protects the rest of the text, and an empty separator leaves one
// piece.
TArray<CString> CString::componentsRespectingQuotes(const CString& separator) const
{
    std::vector<UInt16> units = sGetUnits(*this), separatorUnits = sGetUnits(separator), piece;
    TNArray<CString> pieces;
    bool isQuoted = false;
    for (size_t i = 0; i < units.size();) {
        if (units[i] == '"') {
            isQuoted = !isQuoted;
            i++;
        } else if (!isQuoted && !separatorUnits.empty() && (units.size() - i >= separatorUnits.size()) &&
                std::equal(separatorUnits.begin(), separatorUnits.end(), units.begin() + (long) i)) {
            pieces.add(sMakeFromUnits(piece));
            piece.clear();
            i += separatorUnits.size();
        } else
            piece.push_back(units[i++]);
    }
    // An empty last piece is dropped, while empty pieces before a separator are kept: ",a," gives
    // an empty piece and "a".
    if (!piece.empty())
        pieces.add(sMakeFromUnits(piece));

    return pieces;
}

SInt32 sCompareStrings(const CString& string1, const CString& string2, void* compareOptions)
{
    return string1.compareTo(string2, *static_cast<const UInt32*>(compareOptions));
}

SInt32 compareUInt32(UInt32 a, UInt32 b)
{
    // A subtraction would wrap: 0 - 4294967295 is 1 in UInt32, which has the wrong sign.
    return (a < b) ? -1 : (a > b) ? 1 : 0;
}
