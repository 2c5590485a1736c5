// JPEG and PNG coding of bitmaps. Decoders read untrusted bytes (cover art from tags): they never read outside
// the data, and they refuse pictures too large to hold before allocating them.

#pragma once

#include "CBitmap.h"

class CImageCodec {
public:
    // RGB888, or none when the library rejects the data; colour, gray and CMYK pictures all come out as RGB.
    static TOptional<CBitmap> decodeJPEG(const CData& data);
    // RGB888 for RGB pictures, RGBA8888 (straight alpha) for all others, 8 bits per channel; or none.
    static TOptional<CBitmap> decodePNG(const CData& data);

    // From RGB888 or RGBA8888 pixels (JPEG drops alpha); none when the library fails. Quality from 0 to 1 (1 is
    // libjpeg's 100).
    static TOptional<CData> encodeJPEG(const CBitmap& bitmap, Float32 quality = 0.9F);
    static TOptional<CData> encodePNG(const CBitmap& bitmap);

    // Larger decoded pictures are refused with a logged 'CIma' 2.
    static constexpr UInt64 kMaximumDecodedBytes = 1ULL << 30;
    static constexpr SError kImageTooLargeError = makeError('CIma', 2);

    // The zero pixels a decoder fills, packed rows of the format's own bytes per pixel. None, logged, for a
    // picture over the limit ('CIma' 2) or pixels that cannot be had now: a decode failure, never the fatal path.
    static TOptional<CBitmap> createDecodedBitmap(UInt32 width, UInt32 height, EPixelFormat format);
};
