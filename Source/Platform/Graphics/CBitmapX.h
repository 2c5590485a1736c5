// The platform layer's older bitmap: pixels in one of the toolbox's pixel formats that it owns or borrows, with a
// drawing context over them made on first use. Not shared: a copy owns a copy of the pixels.

#pragma once

#include "CBitmap.h"

class CImageX;
struct CBitmapInternalsX;

namespace Host {
class CDrawingContext;
}

class CBitmapX {
public:
    // Without pixels it owns zeroed ones with computed rows. Width or height below 1 is fatal.
    CBitmapX(const TSize<SInt32>& size, EPixelFormat format, UInt8* pixels, UInt32 bytesPerRow, bool ownsPixels);
    // RGBA8888 of the image's size with the image drawn over it; an image of type 0 is fatal.
    explicit CBitmapX(const CImageX& image);
    CBitmapX(const CBitmapX& other);
    virtual ~CBitmapX();
    CBitmapX& operator=(const CBitmapX& other) = delete;

    // A new size gets zeroed, owned pixels; the same size keeps them.
    virtual void setSize(const TSize<SInt32>& size);

    TSize<SInt32> getSize() const;
    EPixelFormat getPixelFormat() const;
    UInt32 getBytesPerRow() const;
    UInt32 getBytesPerPixel() const;
    UInt8* getPixels() const;
    // Null for a format without one.
    Host::CDrawingContext* getContext();

    void clearPixels();
    // In drawing coordinates (origin bottom-left); the rectangle must lie inside the bitmap.
    void clearPixels(const TRect<SInt32>& rect);
    // The packing of CBitmap::setPixel.
    void setPixel(const TPoint<SInt32>& point, const CColor& color);
    // Rows y to y + h − 1 from the top; the rectangle must lie inside the bitmap.
    void setPixels(const TRect<SInt32>& rect, const CColor& color);

private:
    void ownZeroedPixels(const TSize<SInt32>& size);
    // A toolbox bitmap over these pixels, sharing them.
    CBitmap getBitmapView() const;

    CBitmapInternalsX* mInternals;
};
