/*
 * Makes reference-counted images that either own a buffer or point at pixels kept elsewhere;
 * reading goes through one pointer in both cases. A crop copies its rows, so it neither needs its
 * source afterwards nor shows later changes to it.
 */
#include "CRasterImage.h"

#include <algorithm>
#include <cstring>

namespace Host {

CRasterImage::CRasterImage(int width, int height, int bytesPerRow, EPixelLayout layout) :
        mReferenceCount(1), mWidth(width), mHeight(height), mBytesPerRow(bytesPerRow), mLayout(layout),
        mPixels(nullptr)
{
}

CRasterImage* CRasterImage::createCopying(const void* pixels, int width, int height, int bytesPerRow,
                                          EPixelLayout layout)
{
    auto* image = new CRasterImage(width, height, bytesPerRow, layout);
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    image->mOwnedPixels.assign(bytes, bytes + (size_t) height * (size_t) bytesPerRow);
    // Taken only after the buffer has its final size, since growing the buffer could move it.
    image->mPixels = image->mOwnedPixels.data();

    return image;
}

CRasterImage* CRasterImage::createOverPixels(const void* pixels, int width, int height, int bytesPerRow,
                                             EPixelLayout layout)
{
    auto* image = new CRasterImage(width, height, bytesPerRow, layout);
    image->mPixels = static_cast<const uint8_t*>(pixels);

    return image;
}

CRasterImage* CRasterImage::createCropped(int x, int y, int width, int height) const
{
    // The rectangle is cut to the image: x = -3 with width 8 keeps columns 0 to 4.
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    int right = std::min(x + width, mWidth);
    int bottom = std::min(y + height, mHeight);
    if ((right <= left) || (bottom <= top))
        return nullptr;

    int bytesPerPixel = getBytesPerPixel(mLayout);
    int rowBytes = (right - left) * bytesPerPixel;
    auto* image = new CRasterImage(right - left, bottom - top, rowBytes, mLayout);
    image->mOwnedPixels.resize((size_t) rowBytes * (size_t) (bottom - top));
    // The copy's rows are packed without padding, so the two sides advance by different row sizes.
    for (int row = top; row < bottom; row++)
        std::memcpy(image->mOwnedPixels.data() + (size_t) (row - top) * rowBytes,
                mPixels + (size_t) row * mBytesPerRow + (size_t) left * bytesPerPixel, rowBytes);
    image->mPixels = image->mOwnedPixels.data();

    return image;
}

void CRasterImage::release() const
{
    // The value returned is the count before the subtraction, so 1 marks the last reference.
    if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

} // namespace Host
