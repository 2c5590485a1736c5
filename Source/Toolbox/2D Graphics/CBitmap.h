// The toolbox's pixel buffer: a value with shared, copy-on-write storage holding a rectangle of packed pixels.
// Row 0 is the top row; pixel (x, y) starts at byte y × bytes-per-row + x × bytes-per-pixel.

#pragma once

#include "CData.h"
#include "TGeometry.h"

class CColor;
struct CBitmapInternals;

enum EPixelFormat : UInt32 {
    // 16-bit formats are one UInt16 in the machine's byte order.
    kPixelFormatRGB565 = 0,
    kPixelFormatRGBA4444 = 1,
    kPixelFormatRGBA5551 = 2,
    kPixelFormatRGB888 = 3,
    kPixelFormatRGBA8888 = 4,
    kPixelFormatARGB8888 = 5,
};

enum EBitmapTransform : UInt32 {
    kBitmapTransformNone = 0,
    kBitmapTransformRotate90CW = 1,
    kBitmapTransformRotate180 = 2,
    kBitmapTransformRotate90CCW = 3,
    kBitmapTransformMirrorLeftRight = 4,
    kBitmapTransformTranspose = 5,
    kBitmapTransformMirrorTopBottom = 6,
    kBitmapTransformTransverse = 7,
};

class CBitmap {
public:
    // Zero pixels; bytesPerRow 0 means bytes-per-pixel × width. Width and height below 1 are fatal.
    CBitmap(const TSize<SInt32>& size, EPixelFormat format, UInt32 bytesPerRow = 0);
    // Over the given pixels, shared, not copied; they must hold height × bytes-per-row bytes. Empty data gives
    // zero pixels.
    CBitmap(const TSize<SInt32>& size, EPixelFormat format, const CData& pixels, UInt32 bytesPerRow = 0);
    // Converted: only the pairs to and from RGBA8888 that the drawing code needs exist; others are fatal.
    CBitmap(const CBitmap& source, EPixelFormat format);
    CBitmap(const CBitmap& source, EBitmapTransform transform);
    CBitmap(const CBitmap& other);
    virtual ~CBitmap();

    CBitmap& operator=(const CBitmap& other);

    TSize<SInt32> getSize() const;
    EPixelFormat getPixelFormat() const;
    UInt16 getBytesPerPixel() const;
    UInt32 getBytesPerRow() const;
    const CData& getPixelData() const;

    // Separates these internals and pixels from copies first.
    void setPixel(const TPoint<SInt32>& point, const CColor& color);

    // Platform half. These write the shared pixels in place: every bitmap sharing these internals sees it.
    // The rectangle is in drawing coordinates (origin bottom-left) and must lie inside the bitmap.
    void clearPixels(const TRect<SInt32>& rect);
    // Rows y to y + h − 1 from the top; a rectangle outside the bitmap is ignored.
    void setPixels(const TRect<SInt32>& rect, const CColor& color);
    // For the drawing code: the shared pixels, written in place.
    void* getMutablePixelBytes();

    static UInt16 getBytesPerPixel(EPixelFormat format);

private:
    CBitmapInternals* mInternals;
};
