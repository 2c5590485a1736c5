/*
 * Creates the bitmap that the decoders fill, after checking the picture's size against the codec's
 * limits, and registers the message for the error logged when a picture is refused.
 */
#include "CImageCodec.h"

#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CString.h"

namespace {

struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
            { CErrorRegistry::registerMessage(CImageCodec::kImageTooLargeError, CString("image too large")); }
} sErrorMessagesRegistration;

bool sCheckDecodedSize(UInt32 width, UInt32 height, UInt32 bytesPerPixel)
{
    // At 3 bytes per pixel, 20000 by 20000 needs 1200000000 bytes and is refused, the limit being
    // 1073741824. The row check also guards the product: with a row under 2^31 bytes and a height
    // under 2^32, it stays below 2^63 and cannot wrap.
    if ((width > 0) && (height > 0) &&
            ((UInt64) width * height * bytesPerPixel <= CImageCodec::kMaximumDecodedBytes) &&
            ((UInt64) width * bytesPerPixel <= (UInt64) INT32_MAX))
        return true;
    LogErrorCode(CImageCodec::kImageTooLargeError, CString("decoding image"));

    return false;
}

} // namespace

TOptional<CBitmap> CImageCodec::createDecodedBitmap(UInt32 width, UInt32 height, EPixelFormat format)
{
    UInt32 bytesPerPixel = CBitmap::getBytesPerPixel(format);
    if (!sCheckDecodedSize(width, height, bytesPerPixel))
        return TOptional<CBitmap>();
    // Within the limit, so the product fits.
    TOptional<CData> pixels = CData::createZeroFilled(width * bytesPerPixel * height);
    if (!pixels.hasValue()) {
        LogErrorCode(kCannotCreateError, CString("decoding image"));
        return TOptional<CBitmap>();
    }

    return CBitmap(TSize<SInt32>((SInt32) width, (SInt32) height), format, *pixels);
}
