/*
 * Fills and clears rectangles directly in a bitmap's shared pixel bytes. The two methods count
 * rows from opposite edges and treat bad input differently: clearPixels counts from the bottom and
 * asserts its bounds, while setPixels counts from the top and returns without drawing. Formats of
 * 4 bytes per pixel are filled by copying a pattern; the others go through a drawing context.
 */
#include "CBitmap.h"

#include "Assertions.h"
#include "BitmapContext.h"
#include "CColor.h"
#include "CDrawingContext.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

UInt8 sGetChannel(Float32 component)
{
    // Clamping keeps the cast within a byte, and the cast drops the fraction: 0.5 gives 127.5,
    // stored as 127.
    return (UInt8) (std::clamp(component, 0.0F, 1.0F) * 255.0F);
}

bool sIsInside(const TRect<SInt32>& rect, const TSize<SInt32>& size)
{
    // The 64-bit sums below cannot overflow, even for an origin and width both near the SInt32
    // limit.
    SInt64 x = rect.mOrigin.mX;
    SInt64 y = rect.mOrigin.mY;

    return (x >= 0) && (x < size.mWidth) && (y >= 0) && (y < size.mHeight) && (x + rect.mSize.mWidth >= 0) &&
            (x + rect.mSize.mWidth <= size.mWidth) && (y + rect.mSize.mHeight >= 0) &&
            (y + rect.mSize.mHeight <= size.mHeight);
}

} // namespace

void CBitmap::clearPixels(const TRect<SInt32>& rect)
{
    TSize<SInt32> size = getSize();
    SInt64 x = rect.mOrigin.mX;
    SInt64 y = rect.mOrigin.mY;
    SInt64 w = rect.mSize.mWidth;
    SInt64 h = rect.mSize.mHeight;
    // The origin must lie on a pixel even for an empty rectangle: x equal to the width fails
    // although w is 0.
    AssertFailUnless((x >= 0) && (x < size.mWidth));
    AssertFailUnless((y >= 0) && (y < size.mHeight));
    AssertFailUnless((x + w >= 0) && (x + w <= size.mWidth));
    AssertFailUnless((y + h >= 0) && (y + h <= size.mHeight));
    AssertFailUnless((w >= 0) && (h >= 0));
    if ((w == 0) || (h == 0))
        return;

    // The rectangle's origin is bottom-left: its rows from the top are height − y − h to height − y − 1. Clearing
    // is all-zero bytes in every format, so it needs no drawing context.
    auto* bytes = static_cast<UInt8*>(getMutablePixelBytes());
    UInt32 bytesPerPixel = getBytesPerPixel();
    // With height 10, y = 2 and h = 3, rows 5 to 7 are cleared. Going row by row leaves pixels
    // beside the rectangle and any row padding untouched.
    for (SInt64 row = size.mHeight - y - h; row < size.mHeight - y; row++)
        std::memset(bytes + (size_t) row * getBytesPerRow() + (size_t) x * bytesPerPixel, 0,
                (size_t) w * bytesPerPixel);
}

void CBitmap::setPixels(const TRect<SInt32>& rect, const CColor& color)
{
    TSize<SInt32> size = getSize();
    // sIsInside accepts a negative extent that stays within the bitmap, so the sizes are tested
    // separately.
    if (!sIsInside(rect, size) || (rect.mSize.mWidth <= 0) || (rect.mSize.mHeight <= 0))
        return;

    if (getBytesPerPixel() != 4) {
        std::unique_ptr<Host::CDrawingContext> context(
                createBitmapContext(getMutablePixelBytes(), size, getBytesPerRow(), getPixelFormat()));
        if (!context)
            return;
        context->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
        // The negative height turns top-based rows into bottom-up coordinates: with height 10, y =
        // 2 and h = 3, the fill spans 8 down to 5, which is rows 2 to 4 from the top.
        context->fillRect({(double) rect.mOrigin.mX, (double) (size.mHeight - rect.mOrigin.mY),
                (double) rect.mSize.mWidth, (double) -rect.mSize.mHeight});
        return;
    }

    // One 4-byte pattern, straight (not premultiplied) alpha.
    UInt8 red = sGetChannel(color.getRed());
    UInt8 green = sGetChannel(color.getGreen());
    UInt8 blue = sGetChannel(color.getBlue());
    UInt8 alpha = sGetChannel(color.getAlpha());
    UInt8 rgba[4] = {red, green, blue, alpha};
    UInt8 argb[4] = {alpha, red, green, blue};
    // Only two formats have 4 bytes per pixel, so anything but ARGB8888 here is RGBA8888.
    const UInt8* pattern = (getPixelFormat() == kPixelFormatARGB8888) ? argb : rgba;
    auto* bytes = static_cast<UInt8*>(getMutablePixelBytes());
    for (SInt32 row = rect.mOrigin.mY; row < rect.mOrigin.mY + rect.mSize.mHeight; row++) {
        UInt8* pixel = bytes + (size_t) row * getBytesPerRow() + (size_t) rect.mOrigin.mX * 4;
        for (SInt32 column = 0; column < rect.mSize.mWidth; column++, pixel += 4)
            std::memcpy(pixel, pattern, 4);
    }
}
