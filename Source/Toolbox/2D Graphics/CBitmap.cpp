/*
 * Keeps a pixel buffer with its format, size and row stride in reference-counted internals that
 * copies of a bitmap share; setPixel asks for internals it may write to before it changes them.
 * New internals come from sMakeInternals, which checks the dimensions and allocates a buffer when
 * it is given none. The converting and the transforming constructor then fill that buffer pixel by
 * pixel. Conversion looks up a function for the pair of formats in a table, while a transform
 * copies each pixel whole and computes only where it lands.
 */
#include "CBitmap.h"

#include "Assertions.h"
#include "CColor.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The state that bitmaps share. The pixel size is derived from the format once, here; mBytesPerRow
// is separate because rows may be padded beyond width × pixel size.
struct CBitmapInternals : public TCopyOnWriteReferenceCountable<CBitmapInternals> {
    CBitmapInternals(EPixelFormat format, const TSize<SInt32>& size, const CData& pixels, UInt32 bytesPerRow) :
            mFormat(format), mSize(size), mPixels(pixels), mBytesPerPixel(CBitmap::getBytesPerPixel(format)),
            mBytesPerRow(bytesPerRow) {}

    // Steps by the row stride, so padding at the end of rows is skipped. The row is not checked:
    // callers keep it from 0 to height - 1.
    const UInt8* getRow(SInt32 row) const
            { return static_cast<const UInt8*>(mPixels.getBytePtr()) + (size_t) row * mBytesPerRow; }
    UInt8* getMutableRow(SInt32 row)
            { return static_cast<UInt8*>(mPixels.getMutableBytePtr()) + (size_t) row * mBytesPerRow; }

    EPixelFormat mFormat;
    TSize<SInt32> mSize;
    CData mPixels;
    UInt16 mBytesPerPixel;
    UInt32 mBytesPerRow;
};

namespace {

// Nearest-value widening and narrowing of channels, in integer arithmetic.
constexpr UInt8 sWiden(UInt32 value, UInt32 bits)
{
    UInt32 maximum = (1U << bits) - 1;

    // Adding half the divisor rounds to the nearest value: with 5 bits, 16 gives (4080 + 15) / 31
    // = 132, and the maximum 31 gives 255.
    return (UInt8) ((value * 255 + maximum / 2) / maximum);
}

constexpr UInt32 sNarrow(UInt8 value, UInt32 bits)
{
    // 127 is half of 255, again for rounding: 132 at 5 bits gives (4092 + 127) / 255 = 16, the
    // value that sWiden turns into 132.
    return ((UInt32) value * ((1U << bits) - 1) + 127) / 255;
}

UInt16 sReadUInt16(const UInt8* bytes)
{
    UInt16 value;
    // Copied bytewise because a pixel's address need not be even, for example in rows with an odd
    // stride. The word is in the machine's byte order.
    std::memcpy(&value, bytes, sizeof(value));

    return value;
}

void sWriteUInt16(UInt8* bytes, UInt16 value)
{
    std::memcpy(bytes, &value, sizeof(value));
}

void sRGB565ToRGBA8888(const UInt8* source, UInt8* target)
{
    UInt16 value = sReadUInt16(source);
    // Red is taken from the top 5 bits, green from the middle 6 and blue from the low 5: 0x8410
    // splits into 16, 32 and 16 and becomes 132, 130, 132. The source has no alpha, so the result
    // is opaque.
    target[0] = sWiden(value >> 11, 5);
    target[1] = sWiden((value >> 5) & 0x3F, 6);
    target[2] = sWiden(value & 0x1F, 5);
    target[3] = 255;
}

void sRGBA4444ToRGBA8888(const UInt8* source, UInt8* target)
{
    UInt16 value = sReadUInt16(source);
    // The shifts run 12, 8, 4, 0, from red in the top four bits to alpha in the lowest. Widening 4
    // bits amounts to multiplying by 17, so 0x8 becomes 136.
    for (UInt32 i = 0; i < 4; i++)
        target[i] = sWiden((value >> (12 - 4 * i)) & 0xF, 4);
}

void sRGBA5551ToRGBA8888(const UInt8* source, UInt8* target)
{
    UInt16 value = sReadUInt16(source);
    // The shifts 11, 6 and 1 leave out bit 0, which holds alpha and is handled after the loop.
    for (UInt32 i = 0; i < 3; i++)
        target[i] = sWiden((value >> (11 - 5 * i)) & 0x1F, 5);
    target[3] = (value & 1) ? 255 : 0;
}

void sRGB888ToRGBA8888(const UInt8* source, UInt8* target)
{
    std::memcpy(target, source, 3);
    target[3] = 255;
}

void sRGBA8888ToRGB565(const UInt8* source, UInt8* target)
{
    // Alpha is dropped. Pure red (255, 0, 0) narrows to 31, 0, 0 and is stored as 0xF800.
    sWriteUInt16(target, (UInt16) ((sNarrow(source[0], 5) << 11) | (sNarrow(source[1], 6) << 5) |
            sNarrow(source[2], 5)));
}

void sRGBA8888ToRGBA4444(const UInt8* source, UInt8* target)
{
    // Channels that were widened from 4 bits return unchanged: 136 narrows to 8 again.
    sWriteUInt16(target, (UInt16) ((sNarrow(source[0], 4) << 12) | (sNarrow(source[1], 4) << 8) |
            (sNarrow(source[2], 4) << 4) | sNarrow(source[3], 4)));
}

void sRGBA8888ToRGBA5551(const UInt8* source, UInt8* target)
{
    // Alpha keeps only its top bit, so 128 and above become opaque, 127 and below fully
    // transparent.
    sWriteUInt16(target, (UInt16) ((sNarrow(source[0], 5) << 11) | (sNarrow(source[1], 5) << 6) |
            (sNarrow(source[2], 5) << 1) | (source[3] >> 7)));
}

using FConvertPixel = void (*)(const UInt8* source, UInt8* target);

// One pair of formats. A row has either a function or a name: a null mConvert marks a pair that is
// known but has no conversion, and mName must then be set for the error report.
struct SConversion {
    EPixelFormat mSource;
    EPixelFormat mTarget;
    FConvertPixel mConvert;
    // The operation that a missing pair is reported under.
    const char* mName;
};

// Each row with a function has RGBA8888 as its source or its target. A pair that is not listed,
// such as a format to itself, is a fatal error reported under "CBitmap".
constexpr SConversion kConversions[] = {
        {kPixelFormatRGB565, kPixelFormatRGBA8888, sRGB565ToRGBA8888, nullptr},
        {kPixelFormatRGBA4444, kPixelFormatRGBA8888, sRGBA4444ToRGBA8888, nullptr},
        {kPixelFormatRGBA5551, kPixelFormatRGBA8888, sRGBA5551ToRGBA8888, nullptr},
        {kPixelFormatRGB888, kPixelFormatRGBA8888, sRGB888ToRGBA8888, nullptr},
        {kPixelFormatRGBA8888, kPixelFormatRGB565, sRGBA8888ToRGB565, nullptr},
        {kPixelFormatRGBA8888, kPixelFormatRGBA4444, sRGBA8888ToRGBA4444, nullptr},
        {kPixelFormatRGBA8888, kPixelFormatRGBA5551, sRGBA8888ToRGBA5551, nullptr},
        {kPixelFormatRGB565, kPixelFormatRGB888, nullptr, "sConvertRGB565ToRGB888"},
        {kPixelFormatRGB565, kPixelFormatARGB8888, nullptr, "sConvertRGB565ToARGB8888"},
        {kPixelFormatRGBA4444, kPixelFormatARGB8888, nullptr, "sConvertRGBA4444ToARGB8888"},
        {kPixelFormatRGBA5551, kPixelFormatARGB8888, nullptr, "sConvertRGBA5551ToARGB8888"},
        {kPixelFormatRGB888, kPixelFormatRGB565, nullptr, "sConvertRGB888ToRGB565"},
        {kPixelFormatRGB888, kPixelFormatRGBA4444, nullptr, "sConvertRGB888ToRGBA4444"},
        {kPixelFormatRGB888, kPixelFormatRGBA5551, nullptr, "sConvertRGB888ToRGBA5551"},
        {kPixelFormatRGB888, kPixelFormatARGB8888, nullptr, "sConvertRGB888ToARGB8888"},
        {kPixelFormatRGBA8888, kPixelFormatARGB8888, nullptr, "sConvertRGBA8888ToARGB8888"},
        {kPixelFormatARGB8888, kPixelFormatRGBA4444, nullptr, "sConvertARGB8888ToRGBA4444"},
        {kPixelFormatARGB8888, kPixelFormatRGBA5551, nullptr, "sConvertARGB8888ToRGBA5551"},
        {kPixelFormatARGB8888, kPixelFormatRGBA8888, nullptr, "sConvertARGB8888ToRGBA8888"},
};

FConvertPixel sGetConversion(EPixelFormat source, EPixelFormat target)
{
    const char* name = "CBitmap";
    for (const SConversion& conversion : kConversions) {
        if ((conversion.mSource != source) || (conversion.mTarget != target))
            continue;
        if (conversion.mConvert != nullptr)
            return conversion.mConvert;
        name = conversion.mName;
    }
    CLogServices::logFatalError(kUnimplementedError, __FILE__, name, __LINE__);
}

// Where the source pixel in column c of row r goes, for a source W × H.
TPoint<SInt32> sGetTarget(EBitmapTransform transform, SInt32 c, SInt32 r, SInt32 w, SInt32 h)
{
    // For a 3 × 2 source turned clockwise, the top left pixel (0, 0) goes to (1, 0), the top right
    // of the 2 × 3 target, and the bottom left one (0, 1) goes to (0, 0).
    switch (transform) {
        case kBitmapTransformNone:              return {c, r};
        case kBitmapTransformRotate90CW:        return {h - 1 - r, c};
        case kBitmapTransformRotate180:         return {w - 1 - c, h - 1 - r};
        case kBitmapTransformRotate90CCW:       return {r, w - 1 - c};
        case kBitmapTransformMirrorLeftRight:   return {w - 1 - c, r};
        case kBitmapTransformTranspose:         return {r, c};
        case kBitmapTransformMirrorTopBottom:   return {c, h - 1 - r};
        case kBitmapTransformTransverse:        return {h - 1 - r, w - 1 - c};
    }
    AssertFailUnimplemented();
}

// The constructors' preconditions, reported under the constructor's name.
void sAssertForConstructor(bool condition, UInt32 line)
{
    // The line comes from the caller, so the report points at the check that failed and not at
    // this helper.
    if (!condition)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "CBitmap", line);
}

// Width and height at least 1 (raised after the report), rows wide enough for their pixels, the buffer within
// the 32-bit size of byte buffers.
CBitmapInternals* sMakeInternals(TSize<SInt32> size, EPixelFormat format, const CData& pixels, UInt32 bytesPerRow)
{
    sAssertForConstructor((size.mWidth >= 1) && (size.mHeight >= 1), __LINE__);
    size = TSize<SInt32>(std::max(size.mWidth, 1), std::max(size.mHeight, 1));
    // Computed in 64 bits so that the check below sees the true size: 1,500,000,000 pixels of 4
    // bytes make 6,000,000,000, which 32 bits would wrap.
    UInt64 minimumRow = (UInt64) size.mWidth * CBitmap::getBytesPerPixel(format);
    sAssertForConstructor(minimumRow <= UINT32_MAX, __LINE__);
    // 0 asks for packed rows without alignment: 5 pixels of RGB888 take 15 bytes.
    if (bytesPerRow == 0)
        bytesPerRow = (UInt32) minimumRow;
    sAssertForConstructor(bytesPerRow >= minimumRow, __LINE__);
    UInt64 byteCount = (UInt64) bytesPerRow * (UInt64) size.mHeight;
    sAssertForConstructor(byteCount <= UINT32_MAX, __LINE__);
    // A buffer passed in may be larger than needed but not smaller; an empty one asks for a new
    // buffer of byteCount bytes.
    sAssertForConstructor(pixels.isEmpty() || (pixels.getSize() >= byteCount), __LINE__);

    return new CBitmapInternals(format, size, pixels.isEmpty() ? CData((UInt32) byteCount) : pixels, bytesPerRow);
}

} // namespace

CBitmap::CBitmap(const TSize<SInt32>& size, EPixelFormat format, UInt32 bytesPerRow) :
        mInternals(sMakeInternals(size, format, CData::mEmpty, bytesPerRow))
{
}

CBitmap::CBitmap(const TSize<SInt32>& size, EPixelFormat format, const CData& pixels, UInt32 bytesPerRow) :
        mInternals(sMakeInternals(size, format, pixels, bytesPerRow))
{
}

CBitmap::CBitmap(const CBitmap& source, EPixelFormat format) :
        mInternals(sMakeInternals(source.getSize(), format, CData::mEmpty, 0))
{
    // Looked up once for the whole image, so a pair without a conversion fails before any pixel is
    // touched.
    FConvertPixel convert = sGetConversion(source.getPixelFormat(), format);
    const CBitmapInternals& from = *source.mInternals;
    for (SInt32 row = 0; row < from.mSize.mHeight; row++) {
        const UInt8* sourcePixel = from.getRow(row);
        UInt8* targetPixel = mInternals->getMutableRow(row);
        for (SInt32 column = 0; column < from.mSize.mWidth; column++) {
            convert(sourcePixel, targetPixel);
            // The two pointers advance by different amounts, for RGB565 to RGBA8888 by 2 and 4
            // bytes. Both are fetched anew for each row because the source may have padded rows
            // while the target is packed.
            sourcePixel += from.mBytesPerPixel;
            targetPixel += mInternals->mBytesPerPixel;
        }
    }
}

CBitmap::CBitmap(const CBitmap& source, EBitmapTransform transform) : mInternals(nullptr)
{
    const CBitmapInternals& from = *source.mInternals;
    SInt32 width = from.mSize.mWidth;
    SInt32 height = from.mSize.mHeight;
    // Relies on the enumeration giving odd values to exactly those transforms that swap width and
    // height: the two quarter turns, transpose and transverse.
    bool exchanges = (transform & 1) != 0;
    mInternals = sMakeInternals(exchanges ? TSize<SInt32>(height, width) : from.mSize, from.mFormat,
            CData::mEmpty, 0);
    auto* target = static_cast<UInt8*>(mInternals->mPixels.getMutableBytePtr());
    for (SInt32 row = 0; row < height; row++) {
        const UInt8* sourcePixel = from.getRow(row);
        for (SInt32 column = 0; column < width; column++, sourcePixel += from.mBytesPerPixel) {
            TPoint<SInt32> point = sGetTarget(transform, column, row, width, height);
            // In a 2 × 3 RGB888 target the stride is 6, so point (1, 2) starts at byte 2 × 6 + 1 ×
            // 3 = 15, the last pixel of the 18 bytes.
            std::memcpy(target + (size_t) point.mY * mInternals->mBytesPerRow +
                    (size_t) point.mX * from.mBytesPerPixel, sourcePixel, from.mBytesPerPixel);
        }
    }
}

CBitmap::CBitmap(const CBitmap& other) : mInternals(other.mInternals->addReference())
{
}

CBitmap::~CBitmap()
{
    mInternals->removeReference();
}

CBitmap& CBitmap::operator=(const CBitmap& other)
{
    CBitmapInternals* previous = mInternals;
    // The new reference is taken before the old one is given up, so assigning a bitmap to itself
    // cannot release the internals it still needs.
    mInternals = other.mInternals->addReference();
    previous->removeReference();

    return *this;
}

TSize<SInt32> CBitmap::getSize() const
{
    return mInternals->mSize;
}

EPixelFormat CBitmap::getPixelFormat() const
{
    return mInternals->mFormat;
}

UInt16 CBitmap::getBytesPerPixel() const
{
    return mInternals->mBytesPerPixel;
}

UInt32 CBitmap::getBytesPerRow() const
{
    return mInternals->mBytesPerRow;
}

const CData& CBitmap::getPixelData() const
{
    // The reference points into the shared internals and lasts only as long as they do; do not
    // keep it across an assignment to this bitmap or its destruction.
    return mInternals->mPixels;
}

void CBitmap::setPixel(const TPoint<SInt32>& point, const CColor& color)
{
    AssertFailUnless((point.mX >= 0) && (point.mX < mInternals->mSize.mWidth) && (point.mY >= 0) &&
            (point.mY < mInternals->mSize.mHeight));
    // Must come before the pixel address is taken: the internals may be replaced here, and an
    // address from the earlier ones would not belong to this bitmap's new state.
    mInternals = mInternals->prepareForWrite();
    UInt8* pixel = mInternals->getMutableRow(point.mY) + (size_t) point.mX * mInternals->mBytesPerPixel;

    // Channels truncated toward zero; the 16-bit forms keep red in the low bits.
    auto channel = [](Float32 component, UInt32 maximum)
            { return (UInt32) (std::clamp(component, 0.0F, 1.0F) * (Float32) maximum); };
    // These 8-bit values serve the byte formats only; the 16-bit formats scale the component
    // directly to their own maximum, so 0.5 gives 127 of 255 but 15 of 31.
    UInt32 red = channel(color.getRed(), 255);
    UInt32 green = channel(color.getGreen(), 255);
    UInt32 blue = channel(color.getBlue(), 255);
    UInt32 alpha = channel(color.getAlpha(), 255);
    auto pack = [&](UInt32 bits, UInt32 mask, UInt32 value) {
        // Read again on each call, so successive calls build up one word. With bits 5 and mask
        // 0x3F only bits 5 to 10 are replaced.
        UInt16 word = sReadUInt16(pixel);
        sWriteUInt16(pixel, (UInt16) ((word & ~(mask << bits)) | ((value & mask) << bits)));
    };
    switch (mInternals->mFormat) {
        case kPixelFormatRGB565:
            pack(0, 0x1F, channel(color.getRed(), 31));
            pack(5, 0x3F, channel(color.getGreen(), 63));
            pack(11, 0x1F, channel(color.getBlue(), 31));
            break;
        case kPixelFormatRGBA4444:
            pack(0, 0xF, channel(color.getRed(), 15));
            pack(4, 0xF, channel(color.getGreen(), 15));
            pack(8, 0xF, channel(color.getBlue(), 15));
            pack(12, 0xF, channel(color.getAlpha(), 15));
            break;
        case kPixelFormatRGBA5551:
            pack(0, 0x1F, channel(color.getRed(), 31));
            pack(5, 0x1F, channel(color.getGreen(), 31));
            pack(10, 0x1F, channel(color.getBlue(), 31));
            // Because of the truncation, only an alpha of 1.0 or more sets this bit; 0.99 gives 0.
            pack(15, 0x1, channel(color.getAlpha(), 1));
            break;
        case kPixelFormatRGB888:
            // The byte formats are written in memory order, so their layout does not depend on the
            // machine's byte order.
            pixel[0] = (UInt8) red;
            pixel[1] = (UInt8) green;
            pixel[2] = (UInt8) blue;
            break;
        case kPixelFormatRGBA8888:
            pixel[0] = (UInt8) red;
            pixel[1] = (UInt8) green;
            pixel[2] = (UInt8) blue;
            pixel[3] = (UInt8) alpha;
            break;
        case kPixelFormatARGB8888:
            pixel[0] = (UInt8) alpha;
            pixel[1] = (UInt8) red;
            pixel[2] = (UInt8) green;
            pixel[3] = (UInt8) blue;
            break;
    }
}

void* CBitmap::getMutablePixelBytes()
{
    return mInternals->mPixels.getMutableBytePtr();
}

UInt16 CBitmap::getBytesPerPixel(EPixelFormat format)
{
    // Indexed by the format's numeric value, so the entries must follow the order of the
    // enumeration. A format added after ARGB8888 needs an entry here and a new upper bound in the
    // check below.
    static const UInt16 sBytesPerPixel[] = {2, 2, 2, 3, 4, 4};
    AssertFailUnless(format <= kPixelFormatARGB8888);

    return sBytesPerPixel[format];
}
