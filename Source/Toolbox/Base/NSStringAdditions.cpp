/*
 * Converts between text and paths, delimited fields, numbers, clock times, money and geometry,
 * using free functions that keep no state between calls. Byte-level parsing takes its input
 * through sBytes, splits it with sSplitAtAnyOf or scans it, and turns pieces back into CString
 * with sText. Input of the wrong shape yields a fallback such as 0, false or an empty value rather
 * than an error. The signed sums behind timecodes and amounts saturate, and floating-point results
 * are bounded before they become unsigned integers. Larger formats build on smaller ones: a
 * rectangle on a point and a size, clock format 4 on the timecode writer.
 */
#include "NSStringAdditions.h"

#include "CUUID.h"
#include "RandomNumbers.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string sBytes(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

CString sText(const std::string& bytes)
{
    return CString(bytes.data(), (SInt32) bytes.size());
}

SInt64 sSaturatingAdd(SInt64 a, SInt64 b)
{
    SInt64 sum;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed: INT64_MAX plus 1 stays INT64_MAX.
    return __builtin_add_overflow(a, b, &sum) ? ((b < 0) ? INT64_MIN : INT64_MAX) : sum;
}

SInt64 sSaturatingMultiply(SInt64 a, SInt64 b)
{
    SInt64 product;
    // An overflowing product has no zero factor, so differing signs mean the lower limit and equal
    // signs the upper one.
    return __builtin_mul_overflow(a, b, &product) ? (((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX) : product;
}

bool sIsRate(Float64 fps)
{
    return std::isfinite(fps) && (fps > 0.0);
}

// Times before 0, and those that are not finite, count as 0; the largest kept whole in a UInt64 of hundredths.
Float64 sClockTime(Float64 seconds)
{
    // At the cap the hundredths come to 1.0e17, well below the UInt64 limit of about 1.8e19, so
    // stringWithTime can convert them directly.
    return (std::isfinite(seconds) && (seconds > 0.0)) ? std::min(seconds, 1.0e15) : 0.0;
}

UInt64 sToUInt64(Float64 value)
{
    // The negated comparison also catches NaN, which compares false with everything; converting it
    // to an integer would be undefined.
    if (!(value > 0.0))
        return 0;
    // The bound is 2 to the 64th power, the first value that does not fit, because UINT64_MAX
    // itself has no exact Float64.
    return (value >= 18446744073709551616.0) ? UINT64_MAX : (UInt64) value;
}

UInt32 sToUInt32(Float64 value)
{
    if (!(value > 0.0))
        return 0;
    return (value >= 4294967295.0) ? UINT32_MAX : (UInt32) value;
}

// The pieces between every character of the set, the empty ones included.
std::vector<std::string> sSplitAtAnyOf(const std::string& text, const char* set)
{
    // One empty piece is there from the start, so the result is never empty and callers may read
    // the first or last piece unchecked; n separators give n + 1 pieces.
    std::vector<std::string> pieces(1);
    for (char character : text) {
        if (std::string_view(set).find(character) != std::string_view::npos)
            pieces.emplace_back();
        else
            pieces.back() += character;
    }
    return pieces;
}

// A single scan with a quote flag: the line a,"b,""c""",d gives the fields a, then b,"c", then d.
TArray<CString> sSeparatedFields(const CString& text, char separator)
{
    std::string bytes = sBytes(text), field;
    TNArray<CString> fields;
    bool isQuoted = false;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '"') {
            // The pair is tested before the flag is flipped, and the second quote is skipped;
            // otherwise a doubled quote would close and reopen the quoted part and add nothing to
            // the field.
            if (isQuoted && (i + 1 < bytes.size()) && (bytes[i + 1] == '"')) {
                field += '"';
                i++;
            } else
                isQuoted = !isQuoted;
        } else if ((bytes[i] == separator) && !isQuoted) {
            // The quotes are already gone from the field here, so a single blank in quotes becomes
            // empty too.
            fields.add((field == " ") ? CString() : sText(field));
            field.clear();
        } else
            field += bytes[i];
    }
    // The last field has no separator after it and is added here. An unclosed quote leaves the
    // rest of the text, separators included, in this field.
    fields.add(sText(field));
    return fields;
}

// The whole seconds of "hh:mm:ss" pieces, read as integers.
SInt64 sWholeSeconds(const TArray<CString>& parts)
{
    // Reads three parts, so both callers check for four first. "01:02:05:10" gives 3600 + 120 + 5
    // = 3725; the frames in the fourth part are left to the caller.
    return sSaturatingAdd(sSaturatingAdd(sSaturatingMultiply(parts[0].getSInt64(), 3600),
                                         sSaturatingMultiply(parts[1].getSInt64(), 60)),
                          parts[2].getSInt64());
}

CString sGeometryNumber(Float64 value)
{
    return CString::make("%f", value);
}

} // namespace

namespace NSStringAdditions {

// For example, "/usr//lib/" gives "/", "usr", "lib" and "/".
TArray<CString> getPathComponents(const CString& path)
{
    std::string bytes = sBytes(path);
    TNArray<CString> components;
    if (!bytes.empty() && (bytes[0] == '/'))
        components.add(CString("/"));
    for (const std::string& piece : sSplitAtAnyOf(bytes, "/"))
        if (!piece.empty())
            components.add(sText(piece));
    // The length test keeps a lone "/" from being listed twice, as the start and again as the end.
    if ((bytes.size() > 1) && (bytes.back() == '/'))
        components.add(CString("/"));
    return components;
}

namespace {

// The path of the components from the index on: a leading "/" makes it absolute, a trailing one ends it.
CString sPathFrom(const TArray<CString>& components, UInt32 first)
{
    std::string path;
    // An index at or past the count skips the loop and gives an empty path.
    for (UInt32 i = first; i < components.getCount(); i++) {
        std::string component = sBytes(components[i]);
        if (component == "/") {
            if (path.empty() || (path.back() != '/'))
                path += '/';
            continue;
        }
        // No separator is added after a slash, so "/" and "usr" make "/usr" and not "//usr".
        if (!path.empty() && (path.back() != '/'))
            path += '/';
        path += component;
    }
    return sText(path);
}

} // namespace

CString firstPathComponent(const CString& path)
{
    TArray<CString> components = getPathComponents(path);
    return components.isEmpty() ? CString() : components[0];
}

CString stringByDeletingFirstPathComponent(const CString& path)
{
    // The root counts as a component: "/usr/lib" becomes the relative "usr/lib".
    return sPathFrom(getPathComponents(path), 1);
}

CString stringByDeletingFirstPathComponents(const CString& path, const CString& prefix)
{
    if (!sBytes(path).starts_with(sBytes(prefix)))
        return path;
    // Path and prefix are split by the same rule, so their counts match up: "/usr" is two
    // components, and "/usr/lib" without them is "lib".
    return sPathFrom(getPathComponents(path), getPathComponents(prefix).getCount());
}

bool startsWithPathComponents(const CString& path, const TArray<CString>& components)
{
    TArray<CString> own = getPathComponents(path);
    // Keeps the loop below from indexing past the end of the path's own components.
    if (own.getCount() < components.getCount())
        return false;
    for (UInt32 i = 0; i < components.getCount(); i++)
        if (sBytes(own[i]) != sBytes(components[i]))
            return false;
    return true;
}

// Fills each line greedily. With one unit per character and widths of 5 and 6, "aaa bbb cc" first
// tries "aaa bbb" (7), emits "aaa", then fits "bbb cc" (6) on the second line.
TArray<CString> stringsWrappedForFont(const CString& text, const FMeasure& measure, Float64 firstLineWidth,
                                      Float64 followingLineWidths)
{
    std::vector<std::string> words = sSplitAtAnyOf(sBytes(text), " ");
    TNArray<CString> lines;
    std::string line = words[0], previous;
    for (size_t i = 1; i < words.size();) {
        previous = line;
        if (!line.empty())
            line += ' ';
        line += words[i];
        Float64 limit = lines.isEmpty() ? firstLineWidth : followingLineWidths;
        // Only a width strictly above the limit breaks the line; an exact fit stays.
        if (!(measure(sText(line)) > limit)) {
            i++;
            continue;
        }
        if (!previous.empty()) {
            // The word goes to the next line, and is taken again there.
            lines.add(sText(previous));
            // The index stays where it is. The next pass starts with an empty line, so the word
            // then either fits or is emitted alone, and the loop cannot stall.
            line.clear();
        } else {
            // The word alone does not fit: it is a line of its own.
            lines.add(sText(line));
            line.clear();
            i++;
        }
    }
    lines.add(sText(line));
    return lines;
}

CString stringByAddingValue(const CString& text, SInt64 value)
{
    UInt32 end = text.getLength(), start = end;
    // Only digits are taken, so a minus sign stays in the text before the number: "x-5" and 1 give
    // "x-6".
    while ((start > 0) && CString::isCharacterInSet(text.getCharacterAtIndex(start - 1), CString::kCharacterSetDecimalDigit))
        start--;
    SInt64 number = (start < end) ? text.getSubString(start).getSInt64() : 0;
    // The number is free to change its length, so "A9" and 1 give "A10"; at the limit of SInt64 it
    // stays there.
    return text.getSubString(0, start) + CString::make("%lld", (long long) sSaturatingAdd(number, value));
}

bool isValidEmailAddress(const CString& text, bool checkTopLevelDomain)
{
    static const char* sGenericNames[] = {"aero", "asia", "biz", "cat", "com", "coop", "edu", "gov", "info", "int",
            "jobs", "mil", "mobi", "museum", "name", "net", "org", "pro", "tel", "travel"};
    std::vector<std::string> parts = sSplitAtAnyOf(sBytes(text), "@");
    if (parts.size() < 2)
        return false;
    std::vector<std::string> labels = sSplitAtAnyOf(parts.back(), ".");
    if (labels.size() < 2)
        return false;
    for (const std::string& label : labels)
        if (label.empty())
            return false;
    if (!checkTopLevelDomain)
        return true;
    const std::string& topLevel = labels.back();
    // The length is taken from a CString, not from the bytes, so that characters are counted.
    if (CString(topLevel.c_str()).getLength() == 2)
        return true;
    // The comparison is exact, so "COM" does not match the listed "com".
    for (const char* name : sGenericNames)
        if (topLevel == name)
            return true;
    return false;
}

TArray<CString> csvComponents(const CString& text)
{
    return sSeparatedFields(text, ',');
}

TArray<CString> tabDelimitedComponents(const CString& text)
{
    return sSeparatedFields(text, '\t');
}

UInt64 valueAsHexString(const CString& text)
{
    UInt64 value = 0;
    // Each digit shifts the value by four bits: "1Fa" gives 1, then 1 * 16 + 15 = 31, and stops at
    // the lower-case "a".
    for (char digit : sBytes(text)) {
        if ((digit >= '0') && (digit <= '9'))
            value = value * 16 + (UInt64) (digit - '0');
        else if ((digit >= 'A') && (digit <= 'F'))
            value = value * 16 + (UInt64) (digit - 'A' + 10);
        else
            break;
    }
    return value;
}

Float64 seconds(const CString& text)
{
    TArray<CString> parts = text.components(CString(":"), true);
    if (parts.getCount() != 3)
        return 0.0;
    // Only the last part is read as a fraction: "01:02:05.5" is 3600 + 120 + 5.5 = 3725.5.
    return (Float64) parts[0].getSInt64() * 3600.0 + (Float64) parts[1].getSInt64() * 60.0 + parts[2].getFloat64();
}

UInt64 frameCountFromTimeCodeWithFPS(const CString& text, Float64 fps)
{
    TArray<CString> parts = text.components(CString(":"), true);
    if ((parts.getCount() != 4) || !sIsRate(fps))
        return 0;
    // The product is truncated before the frames are added. At 29.97, "00:00:10:05" is 299.7 cut
    // to 299, plus 5, or 304, which timecodeStringForFrameCount turns back into the same text.
    Float64 frames = std::trunc((Float64) sWholeSeconds(parts) * fps) + (Float64) parts[3].getSInt64();
    return sToUInt64(frames);
}

Float64 timeIntervalFromTimeCodeWithFPS(const CString& text, Float64 fps)
{
    TArray<CString> parts = text.components(CString(":"), true);
    if ((parts.getCount() != 4) || !sIsRate(fps))
        return 0.0;
    // Here the seconds are not scaled by the rate; only the frames are divided: "00:00:10:05" at
    // 25 is 10 + 5 / 25 = 10.2.
    return (Float64) sWholeSeconds(parts) + (Float64) parts[3].getSInt64() / fps;
}

SInt64 currencyValueInCents(const CString& text)
{
    std::string bytes = sBytes(text);
    if (!bytes.empty() && (bytes[0] == '$'))
        bytes.erase(0, 1);
    std::vector<std::string> parts = sSplitAtAnyOf(bytes, ".");
    if (parts.size() > 2)
        return 0;
    SInt64 cents = sSaturatingMultiply(sText(parts[0]).getSInt64(), 100);
    if (parts.size() == 1)
        return cents;
    // Hundredths: "5" is 50, digits past the second are dropped.
    std::string digits;
    for (char digit : parts[1]) {
        // Reading ends at the first character that is not a digit, so "12.3x" counts as "12.3".
        if ((digit < '0') || (digit > '9') || (digits.size() == 2))
            break;
        digits += digit;
    }
    // At most two digits get here, so std::stoll can neither overflow nor meet text it cannot
    // read.
    SInt64 fraction = digits.empty() ? 0 : std::stoll(digits) * ((digits.size() == 1) ? 10 : 1);
    // "-0.5" is negative too: the sign is the text's, not the whole part's.
    size_t first = parts[0].find_first_not_of(" \t\n\v\f\r");
    bool isNegative = (first != std::string::npos) && (parts[0][first] == '-');
    // The whole part already carries its sign, so the fraction must move the same way: "-12.5" is
    // -1200 - 50 = -1250.
    return sSaturatingAdd(cents, isNegative ? -fraction : fraction);
}

CString stringWithComponents(const TArray<CString>& components, const CString& separator)
{
    CString joined;
    for (UInt32 i = 0; i < components.getCount(); i++)
        joined += (i == 0) ? components[i] : separator + components[i];
    return joined;
}

CString stringWithSize(const TSize<Float64>& size)
{
    return CString::make("%u x %u", (unsigned) sToUInt32(size.mWidth), (unsigned) sToUInt32(size.mHeight));
}

CString stringForNewUUID()
{
    return CUUID().getString().uppercased();
}

CString hexStringForValue(UInt64 value, UInt32)
{
    // Six is a minimum width: 255 gives "0000ff", and larger values take as many digits as they
    // need.
    return CString::make("%06llx", (unsigned long long) value);
}

CString randomCharactersOfLength(UInt32 length, const CString& alphabet)
{
    if (alphabet.isEmpty())
        return CString();
    // Whole characters: a surrogate pair is drawn as one, so that no half of one stands alone.
    std::vector<CString> characters;
    for (UInt32 i = 0; i < alphabet.getLength();) {
        // A whole pair reads as its code point.
        UInt32 count = (alphabet.getCharacterAtIndex(i) > 0xFFFF) ? 2 : 1;
        characters.push_back(alphabet.getSubString(i, count));
        i += count;
    }
    CString drawn;
    // The upper end is exclusive, so the index stays inside the list, which has at least one entry
    // because the alphabet is not empty. A character repeated in the alphabet is drawn
    // proportionally more often.
    for (UInt32 i = 0; i < length; i++)
        drawn += characters[getRandomUInt32(0, (UInt32) characters.size())];
    return drawn;
}

CString stringWithTime(Float64 seconds, UInt32 format)
{
    seconds = sClockTime(seconds);
    // Rounded before it is split, so that no field shows 60.
    switch (format) {
        case 1: {
            // 59.999 seconds round to 6000 hundredths, which is minute 1 and "00:01:00.00";
            // splitting first would have shown "60.00".
            UInt64 hundredths = (UInt64) std::round(seconds * 100.0), minutes = hundredths / 6000;
            return CString::make("%02llu:%02llu:%05.2f", (unsigned long long) (minutes / 60),
                                 (unsigned long long) (minutes % 60), (Float64) (hundredths % 6000) / 100.0);
        }
        case 2: {
            UInt64 whole = (UInt64) std::round(seconds), minutes = whole / 60;
            return CString::make("%02llu:%02llu:%02llu", (unsigned long long) (minutes / 60),
                                 (unsigned long long) (minutes % 60), (unsigned long long) (whole % 60));
        }
        // Unlike formats 1 and 2, whose hours keep growing, this one wraps at 24 hours.
        case 4: return timecodeStringForTimeInterval(seconds, 24.0);
        default: return CString();
    }
}

CString timecodeStringForFrameCount(UInt64 frameCount, Float64 fps)
{
    if (!sIsRate(fps))
        return CString();
    UInt64 whole = sToUInt64(std::floor((Float64) frameCount / fps));
    Float64 counted = std::trunc((Float64) whole * fps);
    // The frames are those left after the whole seconds, counted with the same truncation as in
    // frameCountFromTimeCodeWithFPS. The comparison keeps floating-point rounding from producing a
    // negative remainder.
    UInt64 frames = ((Float64) frameCount > counted) ? sToUInt64((Float64) frameCount - counted) : 0;
    return CString::make("%02llu:%02llu:%02llu:%02llu", (unsigned long long) (whole / 3600),
                         (unsigned long long) ((whole / 60) % 60), (unsigned long long) (whole % 60),
                         (unsigned long long) frames);
}

CString timecodeStringForTimeInterval(Float64 seconds, Float64 fps, const CString& delimiter)
{
    if (!sIsRate(fps))
        return CString();
    seconds = sClockTime(seconds);
    Float64 whole = std::floor(seconds);
    Float64 frames = std::round((seconds - whole) * fps);
    // A frame count that reaches the rate is the next second's first frame.
    if (frames >= fps) {
        // At 24 frames a second, 1.99 seconds give 0.99 * 24 = 23.76, rounded to 24, so the text
        // is "00:00:02:00".
        frames = 0.0;
        whole += 1.0;
    }
    // Wrapped after the carry, so that a carry at the end of the day gives hour 00 and not 24.
    UInt64 clock = (UInt64) std::fmod(whole, 86400.0);
    // Held in a local because its characters must stay valid until the text is formatted.
    std::string separator = sBytes(delimiter);
    return CString::make("%02llu%s%02llu%s%02llu%s%02llu", (unsigned long long) (clock / 3600), separator.c_str(),
                         (unsigned long long) ((clock % 3600) / 60), separator.c_str(),
                         (unsigned long long) (clock % 60), separator.c_str(), (unsigned long long) sToUInt64(frames));
}

CString currencyStringWithValueInCents(UInt64 cents, bool addDollarSign)
{
    // Two digits are forced for the cents, so 5 becomes "0.05".
    return CString::make(addDollarSign ? "$%llu.%02u" : "%llu.%02u", (unsigned long long) (cents / 100),
                         (unsigned) (cents % 100));
}

// Only the origin's y moves. With a height of 20 and a font size of 12, alignment 1 adds 4 and
// alignment 2 adds 8; a font larger than the height moves it the other way.
TRect<Float64> getVerticallyAlignedRect(const TRect<Float64>& rect, UInt32 alignment, Float64 fontSize)
{
    TRect<Float64> aligned = rect;
    if (alignment == 1)
        aligned.mOrigin.mY += (rect.mSize.mHeight - fontSize) / 2.0;
    else if (alignment == 2)
        aligned.mOrigin.mY += rect.mSize.mHeight - fontSize;
    return aligned;
}

} // namespace NSStringAdditions

namespace {

// The numbers at the given pieces of a text split at "{},", when it has exactly that many pieces.
bool sReadGeometry(const CString& text, size_t pieceCount, std::initializer_list<size_t> at, Float64* values)
{
    // Adjacent separators leave empty pieces, which fix the positions: "{1,2}" splits into "",
    // "1", "2" and "". Only the number of pieces is checked, not which separator stood where.
    std::vector<std::string> pieces = sSplitAtAnyOf(sBytes(text), "{},");
    if (pieces.size() != pieceCount)
        return false;
    // The array must have room for one value per index; on a wrong count it stays unwritten, so
    // callers read it only after true.
    for (size_t index : at)
        *values++ = (Float64) sText(pieces[index]).getFloat32();
    return true;
}

} // namespace

CString stringFromPoint(const TPoint<Float64>& point)
{
    return CString("{") + sGeometryNumber(point.mX) + CString(",") + sGeometryNumber(point.mY) + CString("}");
}

TPoint<Float64> pointFromString(const CString& text)
{
    Float64 values[2];
    return sReadGeometry(text, 4, {1, 2}, values) ? TPoint<Float64>(values[0], values[1]) : TPoint<Float64>();
}

CString stringFromSize(const TSize<Float64>& size)
{
    // A size shares the point's form, width first, which lets sizeFromString read it through
    // pointFromString.
    return stringFromPoint(TPoint<Float64>(size.mWidth, size.mHeight));
}

TSize<Float64> sizeFromString(const CString& text)
{
    TPoint<Float64> point = pointFromString(text);
    return TSize<Float64>(point.mX, point.mY);
}

CString stringFromRect(const TRect<Float64>& rect)
{
    return CString("{") + stringFromPoint(rect.mOrigin) + CString(",") + stringFromSize(rect.mSize) + CString("}");
}

TRect<Float64> rectFromString(const CString& text)
{
    Float64 values[4];
    // "{{1,2},{3,4}}" has nine separators and so ten pieces, with the numbers at 2, 3, 6 and 7.
    return sReadGeometry(text, 10, {2, 3, 6, 7}, values) ? TRect<Float64>(values[0], values[1], values[2], values[3]) :
                                                          TRect<Float64>();
}
