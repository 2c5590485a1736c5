/*
 * Maps a bitmap's pixel format to a host pixel layout and builds a drawing context directly over
 * the caller's pixel memory, giving null where the format has no layout.
 */
#include "BitmapContext.h"

#include "CDrawingContext.h"

TOptional<Host::EPixelLayout> getBitmapPixelLayout(EPixelFormat format)
{
    switch (format) {
        case kPixelFormatRGBA8888:  return Host::kPixelLayoutRGBA8888Premultiplied;
        case kPixelFormatARGB8888:  return Host::kPixelLayoutARGB8888Premultiplied;
        case kPixelFormatRGB888:    return Host::kPixelLayoutRGB888;
        case kPixelFormatRGB565:    return Host::kPixelLayoutRGB565;
        default:                    return TOptional<Host::EPixelLayout>();
    }
}

Host::CDrawingContext* createBitmapContext(void* pixels, const TSize<SInt32>& size, UInt32 bytesPerRow,
                                           EPixelFormat format)
{
    TOptional<Host::EPixelLayout> layout = getBitmapPixelLayout(format);
    // The row length goes to the host as an int, so a value above INT32_MAX is turned away before
    // the cast could make it negative.
    if (!layout.hasValue() || (bytesPerRow > (UInt32) INT32_MAX))
        return nullptr;

    return Host::CDrawingContext::createOverPixels(pixels, size.mWidth, size.mHeight, (int) bytesPerRow, *layout);
}
