/*
 * Implements the toolbox string as one counted reference to a text object of UTF-16 units, which
 * copies of the string share. Constructors decode bytes, units or data, or format numbers, into a
 * new text; editing methods build another text and leave the old one to its other holders. The
 * reference is non-null once a constructor ends, because the destructor releases it unchecked, so
 * a path that borrows a shared text must retain it while one that receives a newly created text
 * must not. Lengths, indexes and ranges count UTF-16 units, not characters.
 */
#include "CString.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CData.h"
#include "CParallelRuns.h"
#include "CStringUtilities.h"
#include "CText.h"
#include "SDecimalText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Host::CText;

namespace {

using SUnits = std::u16string;

// Ends of the range that the UInt16 constructor accepts; the check relies on the encoding
// constants between them being UTF-16 forms too.
constexpr UInt32 kUTF16EncodingFirst = CString::kEncodingUTF16;
constexpr UInt32 kUTF16EncodingLast = CString::kEncodingUTF16LE;
// Number texts with no width and up to this many digits after the point are formed without printf.
constexpr UInt32 kMostPlainFixedDigits = 40;

// An encoding not listed is treated as UTF-8 rather than refused.
Host::ETextEncoding sGetHostEncoding(UInt32 encoding)
{
    switch (encoding) {
        case CString::kEncodingASCII:           return Host::kTextEncodingASCII;
        case CString::kEncodingMacRoman:        return Host::kTextEncodingMacRoman;
        case CString::kEncodingISOLatin1:       return Host::kTextEncodingISOLatin1;
        case CString::kEncodingUTF16:
        case CString::kEncodingUTF16Native:     return Host::kTextEncodingUTF16;
        case CString::kEncodingUTF16BE:         return Host::kTextEncodingUTF16BE;
        case CString::kEncodingUTF16LE:         return Host::kTextEncodingUTF16LE;
        case CString::kEncodingUTF32Native:     return Host::kTextEncodingUTF32;
        case CString::kEncodingUTF32BE:         return Host::kTextEncodingUTF32BE;
        case CString::kEncodingUTF32LE:         return Host::kTextEncodingUTF32LE;
        default:                                return Host::kTextEncodingUTF8;
    }
}

// Just these four characters count, so a no-break space survives trimming and removal.
bool sIsLineWhitespace(char16_t unit)
{
    return (unit == ' ') || (unit == '\t') || (unit == '\n') || (unit == '\r');
}

CString sMakeFromUnits(const char16_t* units, size_t count)
{
    return CString((const UInt16*) units, (UInt32) count, CString::kEncodingUTF16Native);
}

// data() is non-null even for an empty std::u16string, as the constructor's assertion requires.
CString sMakeFromUnits(const SUnits& units)
{
    return sMakeFromUnits(units.data(), units.size());
}

// The explicit length keeps zero units inside the text.
SUnits sGetUnits(const CString& string)
{
    return SUnits(string.getOSString()->getUnits(), string.getLength());
}

// The width and zero-fill rules of the number forms: zero-filled widths are printf precisions (they count digits
// only), blank-filled widths are field widths, and hexadecimal counts only where a width is given.
template <typename T> CString sFormatInteger(T value, UInt32 width, bool zeroFill, bool hexadecimal,
        const char* zeroFormat, const char* blankFormat, const char* hexZeroFormat,
        const char* hexBlankFormat)
{
    if (width == 0)
        return SDecimalText().addInteger(value).getString();
    // For 255, zero-filled width 4 gives "0x00ff", as the prefix is not counted, while
    // blank-filled width 6 gives "  0xff", where it is. printf adds no prefix to zero.
    if (hexadecimal)
        return CString::make(zeroFill ? hexZeroFormat : hexBlankFormat, (int) width, value);

    // With width 5, 42 becomes "00042" or "   42", and a zero-filled -42 becomes "-00042" because
    // the sign is not counted. The cast is needed because printf reads a "*" argument as an int.
    return CString::make(zeroFill ? zeroFormat : blankFormat, (int) width, value);
}

// The hexadecimal formats can be null because false is passed for hexadecimal, so they are not
// reached.
template <typename T> CString sFormatSigned(T value, UInt32 width, bool zeroFill, const char* zeroFormat,
        const char* blankFormat)
{
    return sFormatInteger(value, width, zeroFill, false, zeroFormat, blankFormat, nullptr, nullptr);
}

// First character in the high byte; a zero byte ends the code, and bytes from 0x80 are Mac OS Roman (MP4 item
// codes begin with 0xA9).
CString sFormatOSType(OSType code, bool quoted)
{
    // The code 0x41420000 gives the bytes 'A', 'B', 0, 0 and so the text "AB", or "'AB'" when
    // quoted.
    UInt8 bytes[4];
    Host::putFourCharCode(bytes, code);
    CString text((const char*) bytes, 4, CString::kEncodingMacRoman);

    return quoted ? (CString("'") + text + CString("'")) : text;
}

// The UTF-8 bytes up to the first zero byte, '?' for what UTF-8 cannot carry (a surrogate without its partner),
// encoded unit by unit as they are added, into a local hasher the compiler keeps in a register.
void sAddUTF8(CHasher& hasher, const CText& text)
{
    const char16_t* units = text.getUnits();
    UInt32 length = text.getLength();
    CHasher local = hasher;
    for (UInt32 i = 0; i < length; i++) {
        UInt32 unit = units[i];
        if (unit < 0x80) {
            if (unit == 0)
                break;
            local.add((char) unit);
        } else if (unit < 0x800) {
            // Two bytes: U+00E9 adds 0xC3, 0xA9.
            local.add((char) (0xC0 | (unit >> 6)));
            local.add((char) (0x80 | (unit & 0x3F)));
        } else if ((unit & 0xF800) != 0xD800) {
            // Three bytes. The mask in the condition sends the whole surrogate range, 0xD800 to
            // 0xDFFF, on to the branches below.
            local.add((char) (0xE0 | (unit >> 12)));
            local.add((char) (0x80 | ((unit >> 6) & 0x3F)));
            local.add((char) (0x80 | (unit & 0x3F)));
        } else if ((unit < 0xDC00) && (i + 1 < length) && ((units[i + 1] & 0xFC00) == 0xDC00)) {
            // The increment consumes the partner, which would otherwise be met again as a lone
            // surrogate. The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, added
            // as 0xF0, 0x9F, 0x98, 0x80.
            UInt32 codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
            local.add((char) (0xF0 | (codePoint >> 18)));
            local.add((char) (0x80 | ((codePoint >> 12) & 0x3F)));
            local.add((char) (0x80 | ((codePoint >> 6) & 0x3F)));
            local.add((char) (0x80 | (codePoint & 0x3F)));
        } else
            local.add('?');
    }
    // The caller's hasher changes here alone, after the loop, so the steps above must keep working
    // on the local copy.
    hasher = local;
}

constinit const Host::TStaticText sEmptyText(u"");
constinit const Host::TStaticText sCommaText(u",");
constinit const Host::TStaticText sPeriodText(u".");
constinit const Host::TStaticText sSpaceText(u" ");
constinit const Host::TStaticText sSpaceX4Text(u"    ");
constinit const Host::TStaticText sTabText(u"\t");
constinit const Host::TStaticText sNewlineText(u"\n");
constinit const Host::TStaticText sReturnText(u"\r");
constinit const Host::TStaticText sNewlineReturnText(u"\n\r");
constinit const Host::TStaticText sUnableToCreateText(
        u"<Unable to create string - likely bad characters or wrong encoding>");

} // namespace

// Constant-initialized, so units that build their own constants from these during static initialisation find
// them ready whatever the order of initialisation.
constinit const CString CString::mEmpty(sEmptyText.getText(), SStatic());
constinit const CString CString::mComma(sCommaText.getText(), SStatic());
constinit const CString CString::mPeriod(sPeriodText.getText(), SStatic());
constinit const CString CString::mSpace(sSpaceText.getText(), SStatic());
constinit const CString CString::mSpaceX4(sSpaceX4Text.getText(), SStatic());
constinit const CString CString::mTab(sTabText.getText(), SStatic());
constinit const CString CString::mNewline(sNewlineText.getText(), SStatic());
constinit const CString CString::mReturn(sReturnText.getText(), SStatic());
constinit const CString CString::mNewlineReturn(sNewlineReturnText.getText(), SStatic());
// Shares its text object with mNewline.
constinit const CString CString::mLineEnd(sNewlineText.getText(), SStatic());
// The byte constructor falls back to this text when decoding fails.
constinit const CString CString::mUnableToCreate(sUnableToCreateText.getText(), SStatic());

// Even an empty string holds a counted reference, which balances the release in the destructor.
CString::CString() : mStringRef(&CText::getEmpty())
{
    mStringRef->retain();
}

CString::CString(const CString& other) : mStringRef(other.mStringRef)
{
    mStringRef->retain();
}

// With a maximum, createSubText hands over a new reference; without one the text is shared and has
// to be retained in the body.
CString::CString(const CString& other, const TOptional<UInt32>& maximumLength) :
        mStringRef(maximumLength.hasValue() ?
                other.mStringRef->createSubText(0, maximumLength.getValue()) : other.mStringRef)
{
    if (!maximumLength.hasValue())
        mStringRef->retain();
}

// Takes a reference of its own; the caller still owns the one it had. Use adopting to hand over a
// newly created text.
CString::CString(const CText* text) : mStringRef(text)
{
    AssertNotNil(text);
    mStringRef->retain();
}

// A negative length means that the bytes end at a zero byte. Failed decoding gives the visible
// mUnableToCreate text, whereas the other decoding constructors give an empty string. Zero bytes
// are looked for whatever the encoding, so "ab", 0, "cd" with length 5 gives "ab", and text whose
// encoding contains zero bytes belongs in the constructors for units, code points or data.
CString::CString(const char* bytes, SInt32 length, UInt32 encoding) : mStringRef(nullptr)
{
    AssertNotNil(bytes);

    // A zero byte among counted bytes ends the text too.
    size_t byteCount = (length < 0) ? std::strlen(bytes) : strnlen(bytes, (size_t) length);
    // A created text arrives with its reference; the shared one used on failure needs a retain.
    const CText* text = CText::createWithBytes(bytes, byteCount, sGetHostEncoding(encoding));
    mStringRef = (text != nullptr) ? text : mUnableToCreate.mStringRef;
    if (text == nullptr)
        mStringRef->retain();
}

CString::CString(const UInt16* units, UInt32 count, UInt32 encoding) : mStringRef(nullptr)
{
    AssertNotNil(units);
    AssertFailIf((encoding < kUTF16EncodingFirst) || (encoding > kUTF16EncodingLast));

    // The count is widened before doubling, so that a large count does not wrap in 32 bits.
    const CText* text = CText::createWithBytes(units, (size_t) count * 2, sGetHostEncoding(encoding));
    mStringRef = (text != nullptr) ? text : &CText::getEmpty();
    if (text == nullptr)
        mStringRef->retain();
}

CString::CString(const UInt32* codePoints, UInt32 count, UInt32 encoding) : mStringRef(nullptr)
{
    AssertNotNil(codePoints);
    // Unlike the UInt16 constructor, this one asks for a stated byte order and refuses the native
    // form.
    AssertFailIf((encoding != kEncodingUTF32BE) && (encoding != kEncodingUTF32LE));

    // Code points that cannot be text leave the empty string.
    const CText* text = CText::createWithBytes(codePoints, (size_t) count * 4, sGetHostEncoding(encoding));
    mStringRef = (text != nullptr) ? text : &CText::getEmpty();
    if (text == nullptr)
        mStringRef->retain();
}

CString::CString(const CData& data, UInt32 encoding) : mStringRef(nullptr)
{
    static const UInt8 sNoBytes = 0;
    // Gives the decoder a valid address for empty data, where the size passed is 0.
    const void* bytes = data.isEmpty() ? &sNoBytes : data.getBytePtr();
    mStringRef = CText::createWithBytes(bytes, data.getSize(), sGetHostEncoding(encoding));
    if (mStringRef == nullptr) {
        // The failure is logged, and the string is then left empty rather than null.
        LogErrorCode(kParameterError, CString("creating CFStringRef from external representation"));
        mStringRef = &CText::getEmpty();
        mStringRef->retain();
    }
}

CString::CString(Float32 value, UInt32 width, UInt32 digits, bool zeroFill) :
        CString((Float64) value, width, digits, zeroFill)
{
}

// Here zero filling is a field width, which counts the sign and the point, unlike the integer
// forms: -3.14159 with width 8 and 2 digits gives "-0003.14", or "   -3.14" when blank-filled.
// More than 40 digits go to printf even with no width, where a width of 0 pads nothing.
CString::CString(Float64 value, UInt32 width, UInt32 digits, bool zeroFill) :
        CString(((width == 0) && (digits <= kMostPlainFixedDigits)) ? SDecimalText().addFixed(value, digits).getString() :
                make(((width != 0) && zeroFill) ? "%0*.*f" : "%*.*f", (int) width, (int) digits, value))
{
}

// Widened so that the value is formatted as a number and not taken for a character.
CString::CString(SInt8 value, UInt32 width, bool zeroFill) : CString((SInt16) value, width, zeroFill)
{
}

CString::CString(SInt16 value, UInt32 width, bool zeroFill) :
        CString(sFormatSigned((int) value, width, zeroFill, "%.*hi", "%*hi"))
{
}

CString::CString(SInt32 value, UInt32 width, bool zeroFill) :
        CString(sFormatSigned(value, width, zeroFill, "%.*d", "%*d"))
{
}

// The cast makes the argument match "%lld" whatever type SInt64 is built on.
CString::CString(SInt64 value, UInt32 width, bool zeroFill) :
        CString(sFormatSigned((long long) value, width, zeroFill, "%.*lld", "%*lld"))
{
}

CString::CString(UInt8 value, UInt32 width, bool zeroFill, bool hexadecimal) :
        CString((UInt16) value, width, zeroFill, hexadecimal)
{
}

// Passed on as unsigned int, which is why the hexadecimal formats carry no "h".
CString::CString(UInt16 value, UInt32 width, bool zeroFill, bool hexadecimal) :
        CString(sFormatInteger((unsigned int) value, width, zeroFill, hexadecimal, "%.*hu", "%*hu", "%#.*x",
                "%#*x"))
{
}

CString::CString(UInt32 value, UInt32 width, bool zeroFill, bool hexadecimal) :
        CString(sFormatInteger(value, width, zeroFill, hexadecimal, "%.*u", "%*u", "%#.*x", "%#*x"))
{
}

CString::CString(UInt64 value, UInt32 width, bool zeroFill, bool hexadecimal) :
        CString(sFormatInteger((unsigned long long) value, width, zeroFill, hexadecimal, "%.*llu", "%*llu",
                "%#.*llx", "%#*llx"))
{
}

CString::CString(OSType code, EOSTypeForm form) : CString(sFormatOSType(code, form == EOSTypeForm::kQuoted))
{
}

CString::CString(const void* pointer) : CString(make("%p", pointer))
{
}

CString::~CString()
{
    mStringRef->release();
}

// The string is complete before va_end, so nothing reads the arguments afterwards.
CString CString::make(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CString string = make(format, arguments);
    va_end(arguments);

    return string;
}

// Formats into a stack buffer first and goes to the heap when the result does not fit. A format
// that vsnprintf rejects gives the empty string.
CString CString::make(const char* format, va_list arguments)
{
    AssertNotNil(format);

    char buffer[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass takes a copy and leaves the
    // original for a second pass.
    va_copy(copy, arguments);
    int length = vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (length < 0)
        return CString();

    std::vector<char> large;
    const char* bytes = buffer;
    // The length leaves out the terminator: 255 characters still fit in the buffer, while 256 need
    // a second pass with room for 257 bytes.
    if ((size_t) length >= sizeof(buffer)) {
        large.resize((size_t) length + 1);
        vsnprintf(large.data(), large.size(), format, arguments);
        bytes = large.data();
    }

    // File names in messages are UTF-8; older texts may still be Mac OS Roman.
    const CText* text = CText::createWithBytes(bytes, (size_t) length, Host::kTextEncodingUTF8);
    // Mac OS Roman has a character for every byte value, so bytes that are not valid UTF-8 still
    // give a text; adopting needs a non-null one.
    if (text == nullptr)
        text = CText::createWithBytes(bytes, (size_t) length, Host::kTextEncodingMacRoman);

    return adopting(text);
}

// Takes over the caller's reference: the constructor adds one and the release drops the creator's,
// in that order so that the count does not reach zero between them. The text must not be null.
CString CString::adopting(const CText* text)
{
    CString string(text);
    text->release();

    return string;
}

CString& CString::operator=(const CString& other)
{
    // Skips self-assignment and strings that already share a text. Retaining before releasing
    // keeps the new text alive if dropping the old one frees whatever held it.
    if (mStringRef != other.mStringRef) {
        other.mStringRef->retain();
        mStringRef->release();
        mStringRef = other.mStringRef;
    }

    return *this;
}

UInt32 CString::getLength() const
{
    return mStringRef->getLength();
}

// The result shares ownership of its buffer, so the bytes stay valid while a copy of it exists.
// Characters that the encoding lacks become '?'.
SCString CString::getCString(UInt32 encoding) const
{
    // Room for a zero terminator as wide as a UTF-32 unit.
    size_t size = CText::getMaximumSizeForEncoding(getLength(), sGetHostEncoding(encoding)) + 4;
    std::shared_ptr<char[]> bytes(new char[size]);
    size_t written = mStringRef->getBytes(0, getLength(), sGetHostEncoding(encoding), '?', false,
            (UInt8*) bytes.get(), size - 4, nullptr);
    // The capacity passed above was size - 4, so these four bytes fit after whatever was written.
    std::memset(bytes.get() + written, 0, 4);

    return SCString(bytes);
}

// A null buffer asks getBytes to measure without writing.
UInt32 CString::getByteCount(UInt32 encoding, UInt8 lossByte, bool externalRepresentation) const
{
    return (UInt32) mStringRef->getBytes(0, getLength(), sGetHostEncoding(encoding), lossByte,
            externalRepresentation, nullptr, 0, nullptr);
}

// Measures, then fills a block of exactly that size. With no loss byte, one character that cannot
// be encoded makes the whole result empty instead of cut short.
CData CString::getData(UInt32 encoding, UInt8 lossByte) const
{
    // Without a loss byte, measuring stops at the first character that the encoding cannot represent.
    Host::ETextEncoding hostEncoding = sGetHostEncoding(encoding);
    UInt32 usedCount = 0;
    size_t size = mStringRef->getBytes(0, getLength(), hostEncoding, lossByte, true, nullptr, 0, &usedCount);
    // CData takes a 32-bit size, so a larger result is refused before the cast could shorten it.
    if ((usedCount < getLength()) || (size > UINT32_MAX)) {
        LogErrorCode(kParameterError, CString("creating external representation"));
        return CData::mEmpty;
    }

    CData data((UInt32) size);
    mStringRef->getBytes(0, getLength(), hostEncoding, lossByte, true, (UInt8*) data.getMutableBytePtr(), size,
            nullptr);

    return data;
}

// Writes what fits and returns the number of bytes, including the added zero: "abc" into 3 bytes
// with a zero gives "ab", 0 and returns 3. With no loss byte, writing also stops at a character
// that the encoding lacks.
UInt32 CString::get(char* buffer, UInt32 size, bool addZeroByte, UInt32 encoding) const
{
    AssertNotNil(buffer);
    AssertFailIf(size == 0);

    UInt32 room = addZeroByte ? (size - 1) : size;
    size_t written = mStringRef->getBytes(0, getLength(), sGetHostEncoding(encoding), 0, false, (UInt8*) buffer,
            room, nullptr);
    if (addZeroByte)
        buffer[written++] = 0;

    return (UInt32) written;
}

// The count is the buffer's capacity in units; the result is the number of units of the text used.
// No terminator is added.
UInt32 CString::get(UInt16* buffer, UInt32 count, UInt32 encoding) const
{
    AssertNotNil(buffer);
    AssertFailIf((encoding != kEncodingUTF16BE) && (encoding != kEncodingUTF16LE));

    UInt32 used = 0;
    mStringRef->getBytes(0, count, sGetHostEncoding(encoding), 0, false, (UInt8*) buffer, (size_t) count * 2, &used);

    return used;
}

// The index counts units. For 0xD83D, 0xDE00, index 0 gives 0x1F600 and index 1 gives 0xDE00 by
// itself, so a caller walking through characters must step over two units after a result above
// 0xFFFF.
UInt32 CString::getCharacterAtIndex(UInt32 index) const
{
    AssertFailIf(index >= getLength());

    const char16_t* units = mStringRef->getUnits();
    char16_t unit = units[index];
    if ((unit >= 0xD800) && (unit < 0xDC00) && (index + 1 < getLength()) && (units[index + 1] >= 0xDC00) &&
            (units[index + 1] < 0xE000))
        return 0x10000 + (((UInt32) unit - 0xD800) << 10) + ((UInt32) units[index + 1] - 0xDC00);

    return unit;
}

Float32 CString::getFloat32() const
{
    return (Float32) mStringRef->getDoubleValue();
}

Float64 CString::getFloat64() const
{
    return mStringRef->getDoubleValue();
}

CString CString::getSubString(UInt32 start, UInt32 count) const
{
    return adopting(mStringRef->createSubText(start, count));
}

// Matches are taken from left to right without overlap, and inserted text is not searched again:
// replacing "aa" with "b" in "aaa" gives "ba".
CString CString::replacingSubStrings(const CString& find, const CString& replacement) const
{
    if (find.isEmpty())
        return *this;

    SUnits units;
    UInt32 position = 0;
    // A length of 0 means no further match. this-> is needed because the parameter find hides the
    // method.
    for (SStringRange range; (range = this->find(find, position)).mLength != 0; position = range.mStart +
            range.mLength) {
        units.append(mStringRef->getUnits() + position, range.mStart - position);
        units.append(replacement.mStringRef->getUnits(), replacement.getLength());
    }
    // A match is at least one unit long and moves position forward, so 0 means that nothing was
    // found and the text can be shared.
    if (position == 0)
        return *this;
    units.append(mStringRef->getUnits() + position, getLength() - position);

    return sMakeFromUnits(units);
}

CString CString::replacingCharacters(UInt32 start, UInt32 count, const CString& replacement) const
{
    SUnits units = sGetUnits(*this);
    // Clamped before the subtraction below, which would otherwise wrap. A start past the end
    // appends, and replacing 99 units from index 1 of "abc" with "X" gives "aX".
    start = std::min(start, getLength());
    units.replace(start, std::min(count, getLength() - start), replacement.mStringRef->getUnits(),
            replacement.getLength());

    return sMakeFromUnits(units);
}

CString CString::lowercased() const
{
    return adopting(mStringRef->createLowercased());
}

CString CString::uppercased() const
{
    return adopting(mStringRef->createUppercased());
}

CString CString::removingLeadingAndTrailingWhitespace() const
{
    const char16_t* units = mStringRef->getUnits();
    UInt32 start = 0, end = getLength();
    while ((start < end) && sIsLineWhitespace(units[start]))
        start++;
    // Comparing with start ends the loop for text that is all whitespace, leaving an empty range.
    while ((end > start) && sIsLineWhitespace(units[end - 1]))
        end--;

    return getSubString(start, end - start);
}

CString CString::removingWhitespace() const
{
    SUnits units = sGetUnits(*this);
    std::erase_if(units, sIsLineWhitespace);

    // An equal size means that nothing was erased, so the existing text is shared.
    return (units.size() == getLength()) ? *this : sMakeFromUnits(units);
}

// Takes off at most one quote at each end, and they need not match. A lone quote is taken by the
// first test, and the second then finds the range empty.
CString CString::removingQuotes() const
{
    const char16_t* units = mStringRef->getUnits();
    UInt32 start = 0, end = getLength();
    if ((start < end) && (units[start] == '"'))
        start++;
    if ((end > start) && (units[end - 1] == '"'))
        end--;

    return getSubString(start, end - start);
}

// Compares unit by unit with no case folding: "abcd" and "abxy" give "ab".
CString CString::getCommonPrefix(const CString& other) const
{
    const char16_t* units = mStringRef->getUnits();
    const char16_t* otherUnits = other.mStringRef->getUnits();
    UInt32 length = 0;
    while ((length < getLength()) && (length < other.getLength()) && (units[length] == otherUnits[length]))
        length++;

    return getSubString(0, length);
}

// Splitting "a,,b" at "," gives "a", "", "b" with includeEmpty and "a", "b" without. An empty
// separator leaves the whole string as one piece.
TArray<CString> CString::components(const CString& separator, bool includeEmpty) const
{
    TNArray<CString> pieces;
    if (isEmpty() && !includeEmpty)
        return pieces;

    UInt32 position = 0;
    SStringRange range;
    while (!separator.isEmpty() && ((range = find(separator, position)).mLength != 0)) {
        if (includeEmpty || (range.mStart > position))
            pieces.add(getSubString(position, range.mStart - position));
        position = range.mStart + range.mLength;
    }
    // The rest after the last separator. With includeEmpty, "a," ends in an empty piece, and an
    // empty string gives one empty piece.
    if (includeEmpty || (position < getLength()))
        pieces.add(getSubString(position));

    return pieces;
}

// If either side is empty, the other's text is shared and nothing is built.
CString CString::operator+(const CString& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;

    return adopting(CText::createConcatenation(*mStringRef, *other.mStringRef));
}

// Switches this string to a new text, so copies made earlier keep the old one.
CString& CString::operator+=(const CString& other)
{
    return *this = *this + other;
}

SInt32 CString::compareTo(const CString& other, UInt32 options) const
{
    SInt32 result = mStringRef->compare(*other.mStringRef, options);

    // Reduces the result to -1, 0 or 1, whatever size compare returned.
    return (result > 0) - (result < 0);
}

bool CString::equals(const CString& other, UInt32 options) const
{
    return mStringRef->equals(*other.mStringRef, options);
}

UInt64 CString::getHashForComparison(UInt32 options) const
{
    return mStringRef->getHashForOptions(options);
}

bool CString::contains(const CString& other, UInt32 options) const
{
    return mStringRef->contains(*other.mStringRef, options);
}

// Callers in this class take a length of 0 as "not found" and ignore the start in that case.
SStringRange CString::find(const CString& other, UInt32 start, UInt32 count) const
{
    Host::STextRange range = mStringRef->find(*other.mStringRef, start, count);

    return {range.start, range.length};
}

// An empty prefix gives false, against the usual convention. The length test must come before
// memcmp, which would otherwise read past this text; the comparison is exact, unit for unit.
bool CString::hasPrefix(const CString& other) const
{
    return !other.isEmpty() && (other.getLength() <= getLength()) &&
            (std::memcmp(mStringRef->getUnits(), other.mStringRef->getUnits(), other.getLength() * 2) == 0);
}

// Follows the rules of hasPrefix; the length test also keeps the start offset from wrapping below
// zero.
bool CString::hasSuffix(const CString& other) const
{
    return !other.isEmpty() && (other.getLength() <= getLength()) &&
            (std::memcmp(mStringRef->getUnits() + getLength() - other.getLength(), other.mStringRef->getUnits(),
                    other.getLength() * 2) == 0);
}

bool CString::isCharacterInSet(UInt32 character, UInt32 set)
{
    // The set is checked before the cast, so a number above the last known set gives false.
    return (set <= kCharacterSetSymbol) && CText::isCharacterInSet(character, (Host::ECharacterSet) set);
}

namespace {

// Long lists make their collation keys and sort on every core the process may use.
void sCollationRuns(uint64_t count, uint64_t runLength, const std::function<void(uint64_t, uint64_t)>& body)
{
    // The body is captured by reference, so its calls must finish before run returns.
    CParallelRuns::run(count, runLength, [&body](UInt64 start, UInt64 end) { body(start, end); });
}

} // namespace

// Without kCompareLocalized the array's own sorting constructor does the work, reading the options
// through a pointer that is valid during that call. The localized path sorts bare text pointers
// and then wraps them.
TArray<CString> CString::sorted(const TArray<CString>& strings, UInt32 options)
{
    if (!(options & kCompareLocalized))
        return TArray<CString>(strings, sCompareStrings, &options);

    std::vector<const CText*> texts;
    texts.reserve(strings.getCount());
    // These pointers are not retained; the input array keeps the texts alive until the CString
    // constructor below takes its own references.
    for (const CString& string : strings)
        texts.push_back(string.mStringRef);
    CText::sortCollated(texts.data(), texts.size(), options, sCollationRuns);

    TNArray<CString> result(strings.getCount());
    for (const CText* text : texts)
        result.add(CString(text));

    return result;
}

// Leaves the strings in place and writes their order as indexes: "b", "a", "c" gives 1, 0, 2.
// outOrder needs room for count entries.
void CString::sortIndexes(const CString* strings, UInt32 count, UInt32 options, UInt32* outOrder)
{
    if (options & kCompareLocalized) {
        std::vector<const CText*> texts;
        texts.reserve(count);
        for (UInt32 i = 0; i < count; i++)
            texts.push_back(strings[i].mStringRef);
        CText::sortCollatedIndexes(texts.data(), count, options, outOrder, sCollationRuns);
        return;
    }
    for (UInt32 i = 0; i < count; i++)
        outOrder[i] = i;
    // A stable sort keeps strings that compare equal in their original order.
    std::stable_sort(outOrder, outOrder + count,
            [&](UInt32 first, UInt32 second) { return strings[first].compareTo(strings[second], options) < 0; });
}

bool CString::operator==(const CEquatable& other) const
{
    // An object of another class gives a null pointer and so compares unequal.
    const CString* string = dynamic_cast<const CString*>(&other);

    return (string != nullptr) && (*this == *string);
}

void CString::hashInto(CHasher& hasher) const
{
    // Keys are hashed again and again: what the text adds to a new hasher is kept with it.
    UInt32 keptValue;
    // Read before the text is added, since that changes the hasher. The kept value fits a new
    // hasher alone, because a hasher that already holds data would end with a different value.
    bool isInitial = hasher.isInitial();
    if (isInitial && mStringRef->getKeptValue(keptValue)) {
        hasher.setValue(keptValue);
        return;
    }
    sAddUTF8(hasher, *mStringRef);
    if (isInitial)
        mStringRef->keepValue(hasher.getValue());
}
