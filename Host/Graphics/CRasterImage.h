// An immutable picture of pixels, the stand-in for a platform image: either its own copy of the pixels or a view
// of pixels that its creator keeps alive and may change (the image then shows the change).
//
// Ownership: create... returns one reference that the caller gives back with release(). Counts are atomic.

#pragma once

#include "GraphicsTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Host {

class CRasterImage {
public:
    CRasterImage(const CRasterImage&) = delete;
    CRasterImage& operator=(const CRasterImage&) = delete;

    static CRasterImage* createCopying(const void* pixels, int width, int height, int bytesPerRow,
                                       EPixelLayout layout);
    static CRasterImage* createOverPixels(const void* pixels, int width, int height, int bytesPerRow,
                                          EPixelLayout layout);
    // The part inside the rectangle, rows counted from the top; null when it holds no pixel of the image.
    CRasterImage* createCropped(int x, int y, int width, int height) const;

    void retain() const { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const;

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getBytesPerRow() const { return mBytesPerRow; }
    EPixelLayout getLayout() const { return mLayout; }
    const uint8_t* getPixels() const { return mPixels; }

private:
    CRasterImage(int width, int height, int bytesPerRow, EPixelLayout layout);
    ~CRasterImage() = default;

    mutable std::atomic<uint32_t> mReferenceCount;
    int mWidth;
    int mHeight;
    int mBytesPerRow;
    EPixelLayout mLayout;
    std::vector<uint8_t> mOwnedPixels;
    const uint8_t* mPixels;
};

} // namespace Host
