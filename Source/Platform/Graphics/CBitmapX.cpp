/*
 * Holds one block of pixels with its format and row length, and lends out a drawing context made
 * over the same memory on first request. The block is either the caller's or a zeroed one
 * allocated here, and a flag records which, because only an owned block is freed. Writes to single
 * pixels and rectangles are range-checked first, then go through a short-lived toolbox bitmap over
 * the same bytes. When the pixels are replaced the context goes first, since it draws into them.
 */
#include "CBitmapX.h"

#include "Assertions.h"
#include "BitmapContext.h"
#include "CDrawingContext.h"
#include "CImageX.h"
#include "CRasterImage.h"

#include <cstdlib>
#include <cstring>
#include <memory>

struct CBitmapInternalsX {
    ~CBitmapInternalsX() { releasePixels(); }

    void releasePixels()
    {
        // The context points into the pixels, so it must be gone before they are freed.
        mContext.reset();
        if (mOwnsPixels)
            std::free(mPixels);
        // Nulling the pointer makes a second release harmless, since freeing null does nothing.
        mPixels = nullptr;
    }

    EPixelFormat mFormat = kPixelFormatRGBA8888;
    // An owned block ends in std::free, so a caller that hands over ownership must have allocated
    // it with malloc or calloc.
    bool mOwnsPixels = false;
    TSize<SInt32> mSize;
    UInt8* mPixels = nullptr;
    UInt32 mBytesPerPixel = 4;
    // May exceed width times bytes per pixel for borrowed pixels, so step from row to row with
    // this value.
    UInt32 mBytesPerRow = 0;
    std::unique_ptr<Host::CDrawingContext> mContext;
};

namespace {

// Every precondition of the pixel operations, asserted in this order.
void sAssertInside(const TRect<SInt32>& rect, const TSize<SInt32>& size, const char* method)
{
    // Widened to 64 bits so that x + w cannot wrap: x = 2147483647 with w = 1 gives 2147483648 and
    // is refused.
    SInt64 x = rect.mOrigin.mX;
    SInt64 y = rect.mOrigin.mY;
    SInt64 w = rect.mSize.mWidth;
    SInt64 h = rect.mSize.mHeight;
    // The origin must lie strictly inside even for an empty rectangle: at width 10, x = 9 with w =
    // 1 passes, while x = 10 with w = 0 fails.
    bool conditions[] = {(x >= 0) && (x < size.mWidth), (y >= 0) && (y < size.mHeight),
                         (x + w >= 0) && (x + w <= size.mWidth), (y + h >= 0) && (y + h <= size.mHeight), w >= 0,
                         h >= 0};
    for (bool condition : conditions)
        if (!condition)
            CLogServices::logFatalError(kAssertFailedError, __FILE__, method, __LINE__);
}

} // namespace

CBitmapX::CBitmapX(const TSize<SInt32>& size, EPixelFormat format, UInt8* pixels, UInt32 bytesPerRow,
                   bool ownsPixels) :
        mInternals(new CBitmapInternalsX())
{
    if ((size.mWidth < 1) || (size.mHeight < 1))
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "CBitmapX", __LINE__);
    mInternals->mFormat = format;
    mInternals->mBytesPerPixel = CBitmap::getBytesPerPixel(format);
    // Without pixels the row length and ownership arguments are ignored. The format is already
    // stored because the allocation needs its bytes per pixel.
    if (pixels == nullptr) {
        ownZeroedPixels(size);
        return;
    }
    mInternals->mSize = size;
    mInternals->mPixels = pixels;
    mInternals->mOwnsPixels = ownsPixels;
    // A row length of 0 means packed rows: 10 pixels of 4 bytes give 40.
    mInternals->mBytesPerRow = (bytesPerRow != 0) ? bytesPerRow : size.mWidth * mInternals->mBytesPerPixel;
}

CBitmapX::CBitmapX(const CImageX& image) : mInternals(new CBitmapInternalsX())
{
    if (image.getType() == 0)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "CBitmapX", __LINE__);
    TSize<UInt32> size = image.getSize();
    // getSize has already decoded the image into its shared record, so a successful decode is not
    // repeated here.
    const Host::CRasterImage* platformImage = image.getCGImageRef();
    if (platformImage == nullptr)
        return;
    ownZeroedPixels(TSize<SInt32>((SInt32) size.mWidth, (SInt32) size.mHeight));
    if (getContext() != nullptr)
        getContext()->drawImage(*platformImage, {0.0, 0.0, (double) size.mWidth, (double) size.mHeight});
}

CBitmapX::CBitmapX(const CBitmapX& other) : mInternals(new CBitmapInternalsX())
{
    mInternals->mFormat = other.mInternals->mFormat;
    mInternals->mBytesPerPixel = other.mInternals->mBytesPerPixel;
    // The copy owns its pixels and has packed rows, whatever the other's ownership and row length.
    ownZeroedPixels(other.mInternals->mSize);
    if (other.mInternals->mPixels == nullptr)
        return;
    // Row by row: the other's rows may be longer than its pixels.
    for (SInt32 row = 0; row < mInternals->mSize.mHeight; row++)
        std::memcpy(mInternals->mPixels + (size_t) row * mInternals->mBytesPerRow,
                other.mInternals->mPixels + (size_t) row * other.mInternals->mBytesPerRow, mInternals->mBytesPerRow);
}

CBitmapX::~CBitmapX()
{
    delete mInternals;
}

void CBitmapX::ownZeroedPixels(const TSize<SInt32>& size)
{
    // Must come before the ownership flag is set below, or a borrowed block would be freed.
    mInternals->releasePixels();
    mInternals->mSize = size;
    mInternals->mBytesPerRow = (UInt32) size.mWidth * mInternals->mBytesPerPixel;
    size_t byteCount = (size_t) mInternals->mBytesPerRow * (size_t) size.mHeight;
    // At least one byte is asked for, because calloc may return null for zero bytes and the
    // assertion would take that for a failure.
    mInternals->mPixels = static_cast<UInt8*>(std::calloc(std::max<size_t>(byteCount, 1), 1));
    AssertNotNil(mInternals->mPixels);
    mInternals->mOwnsPixels = true;
}

void CBitmapX::setSize(const TSize<SInt32>& size)
{
    if (size == mInternals->mSize)
        return;
    // The old content is dropped, not scaled or copied, and pointers from getPixels and getContext
    // no longer hold. A bitmap that borrowed its pixels owns them from here on.
    ownZeroedPixels(size);
}

TSize<SInt32> CBitmapX::getSize() const
{
    return mInternals->mSize;
}

EPixelFormat CBitmapX::getPixelFormat() const
{
    return mInternals->mFormat;
}

UInt32 CBitmapX::getBytesPerRow() const
{
    return mInternals->mBytesPerRow;
}

UInt32 CBitmapX::getBytesPerPixel() const
{
    return mInternals->mBytesPerPixel;
}

UInt8* CBitmapX::getPixels() const
{
    return mInternals->mPixels;
}

Host::CDrawingContext* CBitmapX::getContext()
{
    // The context is kept until the pixels are replaced; the bitmap still owns it, so callers must
    // not delete it.
    if (!mInternals->mContext && (mInternals->mPixels != nullptr))
        mInternals->mContext.reset(createBitmapContext(mInternals->mPixels, mInternals->mSize,
                mInternals->mBytesPerRow, mInternals->mFormat));

    return mInternals->mContext.get();
}

CBitmap CBitmapX::getBitmapView() const
{
    UInt32 byteCount = mInternals->mBytesPerRow * (UInt32) mInternals->mSize.mHeight;

    // The view borrows the pixels and must not outlive them; the callers here use it within a
    // single statement.
    return CBitmap(mInternals->mSize, mInternals->mFormat, CData(mInternals->mPixels, byteCount, false),
            mInternals->mBytesPerRow);
}

void CBitmapX::clearPixels()
{
    clearPixels(TRect<SInt32>(0, 0, mInternals->mSize.mWidth, mInternals->mSize.mHeight));
}

void CBitmapX::clearPixels(const TRect<SInt32>& rect)
{
    sAssertInside(rect, mInternals->mSize, "clearPixels");
    // An empty rectangle passes the check when its origin is inside, and then writes nothing.
    if ((rect.mSize.mWidth > 0) && (rect.mSize.mHeight > 0))
        getBitmapView().clearPixels(rect);
}

void CBitmapX::setPixel(const TPoint<SInt32>& point, const CColor& color)
{
    TSize<SInt32> size = mInternals->mSize;
    // The upper bounds are exclusive: in a 10 by 5 bitmap the last valid point is (9, 4).
    if ((point.mX < 0) || (point.mX >= size.mWidth) || (point.mY < 0) || (point.mY >= size.mHeight))
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "setPixel", __LINE__);
    // The view alone holds its borrowed bytes, so the pixel is written in place.
    getBitmapView().setPixel(point, color);
}

void CBitmapX::setPixels(const TRect<SInt32>& rect, const CColor& color)
{
    sAssertInside(rect, mInternals->mSize, "setPixels");
    // The rectangle is handed on unflipped, so the view's own method decides from which edge y
    // counts.
    if ((rect.mSize.mWidth > 0) && (rect.mSize.mHeight > 0))
        getBitmapView().setPixels(rect, color);
}
