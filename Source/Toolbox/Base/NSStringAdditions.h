// The interface's text conversions, each to an exact format: path components, joining, word wrapping with a
// caller's measure, comma- and tab-separated fields with quoting, hexadecimal numbers, clock times and timecodes,
// amounts in cents, an e-mail address check, random strings, numbered names, and the text forms of points, sizes
// and rectangles. Free of any interface toolkit: a widget measures and draws, these only compute.
//
// Number readings take the C library's rules (leading blanks, a sign, then digits) and saturate at the limits of
// SInt64; sums and products saturate likewise. A frame rate that is not a positive finite number reads as 0 and
// writes the empty text; times before 0 or not finite count as 0.

#pragma once

#include "CArray.h"
#include "CString.h"
#include "TGeometry.h"

#include <functional>

namespace NSStringAdditions {

// Path components as the platform splits a path: "/" first for an absolute path and last after a trailing slash,
// empty pieces dropped.
TArray<CString> getPathComponents(const CString& path);
// Empty for an empty text.
CString firstPathComponent(const CString& path);
CString stringByDeletingFirstPathComponent(const CString& path);
// When the text begins with the prefix (plain comparison), as many leading components fewer as the prefix has;
// else the text unchanged.
CString stringByDeletingFirstPathComponents(const CString& path, const CString& prefix);
// Exact, case-sensitive; an empty list gives true.
bool startsWithPathComponents(const CString& path, const TArray<CString>& components);

// The width of a line in the caller's font.
using FMeasure = std::function<Float64(const CString& line)>;
// Lines of words split at single blanks, each within the first width (the first line) or the other width; a word
// wider than its line stands alone. The last line comes even when empty.
TArray<CString> stringsWrappedForFont(const CString& text, const FMeasure& measure, Float64 firstLineWidth,
                                      Float64 followingLineWidths);

// The number at the end of the text (0 when there is none) plus the value, written without leading zeros after
// the text before it: "A007" and 1 give "A8".
CString stringByAddingValue(const CString& text, SInt64 value);
// Two labels or more after the last "@", none empty; with the check, ending in a listed generic name or any
// two-character country code.
bool isValidEmailAddress(const CString& text, bool checkTopLevelDomain);

// Fields split at "," (at a tab); double quotes protect separators and are dropped, and inside quotes two of
// them give one literal double quote. A field of one blank is empty, except the last. An empty text gives one
// empty field, a trailing separator a last empty one.
TArray<CString> csvComponents(const CString& text);
TArray<CString> tabDelimitedComponents(const CString& text);

// Upper-case hexadecimal digits from the start up to the first other character, wrapping at 64 bits.
UInt64 valueAsHexString(const CString& text);
// "h:m:s" (s with a fraction); 0 for any other count of parts.
Float64 seconds(const CString& text);
// "hh:mm:ss:ff": the whole seconds times the rate, truncated, plus the frames; 0 for any other count of parts,
// and for a negative total.
UInt64 frameCountFromTimeCodeWithFPS(const CString& text, Float64 fps);
Float64 timeIntervalFromTimeCodeWithFPS(const CString& text, Float64 fps);
// "$" dropped; "12.5" is 1250 and "12.345" 1234: the part after "." is hundredths, the fraction takes the
// amount's sign; more than one "." gives 0.
SInt64 currencyValueInCents(const CString& text);

// The elements joined by the separator.
CString stringWithComponents(const TArray<CString>& components, const CString& separator);
// "%u x %u", truncated; what does not fit 0 to 4294967295 is held at those ends.
CString stringWithSize(const TSize<Float64>& size);
// Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12.
CString stringForNewUUID();
// "%06llx"; the digit count changes nothing.
CString hexStringForValue(UInt64 value, UInt32 digitCount);
// Characters drawn at random from the alphabet (a surrogate pair counts as one); empty for an empty alphabet.
CString randomCharactersOfLength(UInt32 length, const CString& alphabet);
// Format 1 "01:02:05.50" (rounded to hundredths first), 2 "01:02:06" (rounded to seconds first), 4 a timecode
// at 24 frames a second; any other format the empty text.
CString stringWithTime(Float64 seconds, UInt32 format);
// "hh:mm:ss:ff", the hours not wrapped.
CString timecodeStringForFrameCount(UInt64 frameCount, Float64 fps);
// "hh:mm:ss:ff" of the clock (wrapped at 24 hours) with the delimiter; frames rounded, a frame that reaches the
// rate carries into the seconds.
CString timecodeStringForTimeInterval(Float64 seconds, Float64 fps, const CString& delimiter = CString(":"));
// "$123.45" or "123.45".
CString currencyStringWithValueInCents(UInt64 cents, bool addDollarSign);

// The rectangle a text of the font size is drawn into for the vertical alignment: 1 centred, 2 at the far end of
// y, any other unchanged; the height stays.
TRect<Float64> getVerticallyAlignedRect(const TRect<Float64>& rect, UInt32 alignment, Float64 fontSize);

} // namespace NSStringAdditions

// The text forms of geometry, "{%f,%f}" and "{{%f,%f},{%f,%f}}"; read back through 32-bit floats, the zero value
// for a text of another shape.
CString stringFromPoint(const TPoint<Float64>& point);
TPoint<Float64> pointFromString(const CString& text);
CString stringFromSize(const TSize<Float64>& size);
TSize<Float64> sizeFromString(const CString& text);
CString stringFromRect(const TRect<Float64>& rect);
TRect<Float64> rectFromString(const CString& text);
