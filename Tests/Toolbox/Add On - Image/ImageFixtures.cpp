/*
 * Builds JPEG and PNG files in memory by driving libjpeg and libpng directly, so tests get encoded
 * bytes with known content. Both PNG functions go through one writer, which either emits the rows
 * it is given or stops after a token data chunk. The JPEG header variant instead encodes a real
 * one-pixel picture and overwrites the size in its frame header. A header can thus claim a huge
 * picture while the returned vector stays tiny.
 */
#include "ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace ImageFixtures {

std::vector<uint8_t> makeJPEG(EJPEGKind kind, int width, int height, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    // The row length further down is derived from this count: a CMYK row of 5 pixels takes 5 × 4 =
    // 20 bytes, so pixels must hold height × 20 bytes.
    info.input_components = (kind == kJPEGGray) ? 1 : (kind == kJPEGCMYK) ? 4 : 3;
    info.in_color_space = (kind == kJPEGGray) ? JCS_GRAYSCALE : (kind == kJPEGCMYK) ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space and also set write_JFIF_header, so the colour space
    // has to be set before this call and the Exif override after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (kind == kJPEGExif)
        info.write_JFIF_header = FALSE;
    jpeg_start_compress(&info, TRUE);
    if (kind == kJPEGExif) {
        static const uint8_t sExif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
        // Extra markers are accepted only between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&info, JPEG_APP0 + 1, sExif, sizeof(sExif));
    }
    size_t rowBytes = (size_t) width * info.input_components;
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is both the row index and the loop's
        // end condition. The cast is needed because the library's row type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library allocated the buffer with malloc, and its address and size are final only after
    // jpeg_finish_compress. The bytes are copied before the buffer is freed.
    std::vector<uint8_t> result(buffer, buffer + size);
    std::free(buffer);

    return result;
}

namespace {

void sWrite(png_structp png, png_bytep bytes, size_t count)
{
    auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    target->insert(target->end(), bytes, bytes + count);
}

// The bytes already sit in the vector, so nothing needs flushing. A null flush function would
// select libpng's default, which treats the I/O pointer as a FILE.
void sFlush(png_structp) {}

// The whole picture, or its header up to a short first data chunk.
std::vector<uint8_t> sWritePNG(const SPNG& picture, bool isHeaderOnly)
{
    std::vector<uint8_t> result;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng reports a failure by jumping back here, where it turns
    // into an exception.
    if (setjmp(png_jmpbuf(png)) != 0)
        throw std::runtime_error("png fixture");
    png_set_write_fn(png, &result, sWrite, sFlush);
    png_set_IHDR(png, info, (png_uint_32) picture.mWidth, (png_uint_32) picture.mHeight, picture.mBitDepth,
            picture.mColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete last triple is ignored: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < picture.mPalette.size(); i += 3)
        palette.push_back({picture.mPalette[i], picture.mPalette[i + 1], picture.mPalette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), (int) palette.size());
    png_color_16 transparent{};
    if (!picture.mTransparency.empty() && (picture.mColorType == PNG_COLOR_TYPE_PALETTE))
        png_set_tRNS(png, info, picture.mTransparency.data(), (int) picture.mTransparency.size(), nullptr);
    else if (!picture.mTransparency.empty()) {
        transparent.gray = picture.mTransparency[0];
        transparent.red = picture.mTransparency[0];
        // The modulo lets one value serve all three channels: {9} gives 9, 9, 9, while {10, 20,
        // 30} gives red 10, green 20, blue 30.
        transparent.green = picture.mTransparency[1 % picture.mTransparency.size()];
        transparent.blue = picture.mTransparency[2 % picture.mTransparency.size()];
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    png_write_info(png, info);
    if (isHeaderOnly) {
        static const png_byte sData[] = {0x78, 0x9C, 0x03, 0x00};
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), sData, sizeof(sData));
    } else {
        // The row length comes from dividing the data evenly, so the height must not be 0: 24
        // bytes over 4 rows make 6 bytes each.
        size_t rowBytes = picture.mRows.size() / (size_t) picture.mHeight;
        for (int row = 0; row < picture.mHeight; row++)
            png_write_row(png, picture.mRows.data() + (size_t) row * rowBytes);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);

    return result;
}

} // namespace

std::vector<uint8_t> makePNG(const SPNG& picture)
{
    return sWritePNG(picture, false);
}

std::vector<uint8_t> makePNGHeader(int colorType, int width, int height)
{
    return sWritePNG({colorType, 8, width, height, {}, {}, {}}, true);
}

std::vector<uint8_t> makeJPEGHeader(int width, int height)
{
    // A 1 × 1 gray picture has every segment a decoder needs before its scan; the size is then patched in SOF0.
    std::vector<uint8_t> picture = makeJPEG(kJPEGGray, 1, 1, {128});
    // The search starts behind the two-byte start marker, and the bound keeps the last patched
    // byte, i + 8, inside the vector.
    for (size_t i = 2; i + 8 < picture.size(); i++) {
        if ((picture[i] == 0xFF) && (picture[i + 1] == 0xC0)) {
            // Marker, segment length and sample precision take 5 bytes, then height and width
            // follow, high byte first: 300 becomes 1 and 44. Sizes above 65535 lose their upper
            // bits.
            picture[i + 5] = (uint8_t) (height >> 8);
            picture[i + 6] = (uint8_t) height;
            picture[i + 7] = (uint8_t) (width >> 8);
            picture[i + 8] = (uint8_t) width;
            break;
        }
    }

    return picture;
}

} // namespace ImageFixtures
