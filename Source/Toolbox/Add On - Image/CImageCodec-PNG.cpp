/*
 * Decodes PNG bytes into RGB888 or RGBA8888 bitmaps and encodes such bitmaps to PNG, both through
 * libpng. The public methods create and destroy the library structs, while sDecode and sEncode do
 * the work under a setjmp and report false when libpng jumps back. Reading copies from a bounded
 * view of the input, and writing appends to a byte vector. Both directions give libpng a table of
 * row pointers into the bitmap's pixels, so no row is copied in between.
 */
#include "CImageCodec.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

struct SReader {
    const UInt8* mBytes;
    size_t mSize;
    size_t mPosition;
};

void sRead(png_structp png, png_bytep target, size_t count)
{
    auto* reader = static_cast<SReader*>(png_get_io_ptr(png));
    // The position never passes the size, so the subtraction cannot wrap, as adding a huge count
    // to the position could. At position 90 of 100, a count of 20 exceeds the 10 left, and
    // png_error jumps away before the copy.
    if (count > reader->mSize - reader->mPosition)
        png_error(png, "Read Error: not enough data");
    std::memcpy(target, reader->mBytes + reader->mPosition, count);
    reader->mPosition += count;
}

// What outlives a jump back from the library: only this, so that the jump skips no destructor.
struct SDecoding {
    png_structp mPNG = nullptr;
    png_infop mInfo = nullptr;
    SReader mReader = {};
    TOptional<CBitmap> mBitmap;
    std::vector<png_bytep> mRows;
};

// Every picture comes out with 8-bit channels: RGB for colour type 2, RGBA with alpha for all others.
bool sSetUpTransforms(SDecoding& decoding)
{
    png_structp png = decoding.mPNG;
    png_infop info = decoding.mInfo;
    int colorType = png_get_color_type(png, info);
    png_set_strip_16(png);
    // Samples of 1, 2 or 4 bits come out one to a byte.
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // Palette and gray pictures take alpha from a tRNS chunk if there is one, and otherwise get
    // opaque 255 after the colours. Types with their own alpha need neither. A tRNS chunk in an
    // RGB picture is ignored, which keeps it at three channels.
    if (colorType != PNG_COLOR_TYPE_RGB) {
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        else if ((colorType & PNG_COLOR_MASK_ALPHA) == 0)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must follow the transform settings: it applies them to the info, so that the channel count
    // here and the row size in sDecode describe the output and not the stored picture.
    png_read_update_info(png, info);

    return png_get_channels(png, info) == ((colorType == PNG_COLOR_TYPE_RGB) ? 3 : 4);
}

bool sDecode(SDecoding& decoding)
{
    if (setjmp(png_jmpbuf(decoding.mPNG)) != 0)
        return false;
    png_set_read_fn(decoding.mPNG, &decoding.mReader, sRead);
    png_read_info(decoding.mPNG, decoding.mInfo);
    png_uint_32 width = png_get_image_width(decoding.mPNG, decoding.mInfo);
    png_uint_32 height = png_get_image_height(decoding.mPNG, decoding.mInfo);
    // Taken before sSetUpTransforms, whose png_read_update_info rewrites the stored colour type to
    // that of the output.
    bool isRGB = png_get_color_type(decoding.mPNG, decoding.mInfo) == PNG_COLOR_TYPE_RGB;
    if (!sSetUpTransforms(decoding))
        return false;
    decoding.mBitmap =
            CImageCodec::createDecodedBitmap(width, height, isRGB ? kPixelFormatRGB888 : kPixelFormatRGBA8888);
    // libpng writes its own row size through each row pointer, so a bitmap with any other row
    // length would be overrun or left with gaps.
    if (!decoding.mBitmap.hasValue() ||
            (png_get_rowbytes(decoding.mPNG, decoding.mInfo) != decoding.mBitmap->getBytesPerRow()))
        return false;
    auto* pixels = static_cast<UInt8*>(decoding.mBitmap->getMutablePixelBytes());
    decoding.mRows.resize(height);
    // An interlaced picture is filled in over several passes, so png_read_image needs the pointers
    // to all rows at once.
    for (png_uint_32 row = 0; row < height; row++)
        decoding.mRows[row] = pixels + (size_t) row * decoding.mBitmap->getBytesPerRow();
    png_read_image(decoding.mPNG, decoding.mRows.data());

    return true;
}

void sWrite(png_structp png, png_bytep bytes, size_t count)
{
    static_cast<std::vector<UInt8>*>(png_get_io_ptr(png))->insert(
            static_cast<std::vector<UInt8>*>(png_get_io_ptr(png))->end(), bytes, bytes + count);
}

// Given explicitly because libpng would otherwise use its default flush, which takes the io
// pointer for a FILE.
void sFlush(png_structp) {}

struct SEncoding {
    png_structp mPNG = nullptr;
    png_infop mInfo = nullptr;
    std::vector<UInt8> mBytes;
    std::vector<png_bytep> mRows;
};

bool sEncode(SEncoding& encoding, const CBitmap& bitmap)
{
    if (setjmp(png_jmpbuf(encoding.mPNG)) != 0)
        return false;
    png_set_write_fn(encoding.mPNG, &encoding.mBytes, sWrite, sFlush);
    bool hasAlpha = bitmap.getPixelFormat() == kPixelFormatRGBA8888;
    png_set_IHDR(encoding.mPNG, encoding.mInfo, (png_uint_32) bitmap.getSize().mWidth,
            (png_uint_32) bitmap.getSize().mHeight, 8, hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(encoding.mPNG, encoding.mInfo);
    png_write_image(encoding.mPNG, encoding.mRows.data());
    png_write_end(encoding.mPNG, nullptr);

    return true;
}

} // namespace

TOptional<CBitmap> CImageCodec::decodePNG(const CData& data)
{
    SDecoding decoding;
    decoding.mReader = {static_cast<const UInt8*>(data.getBytePtr()), data.getSize(), 0};
    decoding.mPNG = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (decoding.mPNG == nullptr)
        return TOptional<CBitmap>();
    decoding.mInfo = png_create_info_struct(decoding.mPNG);
    bool decoded = (decoding.mInfo != nullptr) && sDecode(decoding);
    png_destroy_read_struct(&decoding.mPNG, &decoding.mInfo, nullptr);

    // After a failure midway the bitmap exists but is only partly filled, so the result of sDecode
    // decides and not the bitmap's presence.
    return decoded ? decoding.mBitmap : TOptional<CBitmap>();
}

TOptional<CData> CImageCodec::encodePNG(const CBitmap& bitmap)
{
    EPixelFormat format = bitmap.getPixelFormat();
    if ((format != kPixelFormatRGB888) && (format != kPixelFormatRGBA8888))
        return TOptional<CData>();
    SEncoding encoding;
    encoding.mPNG = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (encoding.mPNG == nullptr)
        return TOptional<CData>();
    encoding.mInfo = png_create_info_struct(encoding.mPNG);
    // The library only reads the rows.
    auto* pixels = static_cast<png_bytep>(const_cast<void*>(bitmap.getPixelData().getBytePtr()));
    // The row table is built before sEncode arms its jump, so no vector growth here is cut short
    // by one.
    for (SInt32 row = 0; row < bitmap.getSize().mHeight; row++)
        encoding.mRows.push_back(pixels + (size_t) row * bitmap.getBytesPerRow());
    bool encoded = (encoding.mInfo != nullptr) && sEncode(encoding, bitmap);
    png_destroy_write_struct(&encoding.mPNG, &encoding.mInfo);
    if (!encoded || (encoding.mBytes.size() > UINT32_MAX))
        return TOptional<CData>();

    return CData(encoding.mBytes.data(), (UInt32) encoding.mBytes.size());
}
