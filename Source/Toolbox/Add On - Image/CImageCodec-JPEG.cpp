/*
 * Decodes JPEG bytes into an RGB888 bitmap and encodes bitmaps to JPEG, both through libjpeg. A
 * fatal library error does not return: sErrorExit jumps back to the setjmp in sDecode or sEncode,
 * which destroys the library object and reports false. The state the library works on therefore
 * lives in SDecoding or SEncoding, owned by the public method and passed in. Input is handed over
 * as one memory block, and decoded rows go straight into the bitmap unless they are CMYK, which
 * pass through a row buffer first.
 */
#include "CImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The library knows only the jpeg_error_mgr, so it has to be the first member: sErrorExit casts
// that pointer back to reach the jump buffer.
struct SErrorManager {
    jpeg_error_mgr mManager;
    std::jmp_buf mJump;
};

[[noreturn]] void sErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SErrorManager*>(info->err)->mJump, 1);
}

// The encoded bytes as one buffer: asking for more, or skipping past the end, is the library's end-of-input error.
void sInitSource(j_decompress_ptr info)
{
    // An empty buffer makes the first read call sFillInputBuffer.
    info->src->next_input_byte = nullptr;
    info->src->bytes_in_buffer = 0;
}

struct SMemorySource {
    jpeg_source_mgr mManager;
    const JOCTET* mBytes;
    size_t mSize;
    bool mHandedOver;
};

boolean sFillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SMemorySource*>(info->src);
    // The whole input goes out in one piece on the first call. A second call means the decoder
    // wants more than there is, so a cut-off picture fails instead of being padded.
    if (source->mHandedOver || (source->mSize == 0))
        ERREXIT(info, JERR_INPUT_EOF);
    source->mHandedOver = true;
    info->src->next_input_byte = source->mBytes;
    info->src->bytes_in_buffer = source->mSize;

    return TRUE;
}

void sSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    // With 10 bytes left, a skip of 9 leaves one to read, while a skip of 10 already fails.
    if ((size_t) count >= info->src->bytes_in_buffer)
        ERREXIT(info, JERR_INPUT_EOF);
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= (size_t) count;
}

void sTermSource(j_decompress_ptr) {}

// CMYK as pictures store it: Adobe's writers store the inks inverted (255 is no ink).
void sConvertCMYKRow(const UInt8* cmyk, UInt8* rgb, UInt32 width, bool inverted)
{
    for (UInt32 x = 0; x < width; x++, cmyk += 4, rgb += 3) {
        // Both values become the light an ink lets through, 255 being no ink, and their product is
        // scaled back with rounding: 200 and 150 give (30000 + 127) / 255 = 118.
        UInt32 black = inverted ? cmyk[3] : 255 - cmyk[3];
        for (UInt32 i = 0; i < 3; i++) {
            UInt32 ink = inverted ? cmyk[i] : 255 - cmyk[i];
            rgb[i] = (UInt8) ((ink * black + 127) / 255);
        }
    }
}

// What outlives a jump back from the library: only this, so that the jump skips no destructor.
struct SDecoding {
    jpeg_decompress_struct mInfo;
    SErrorManager mError;
    SMemorySource mSource;
    TOptional<CBitmap> mBitmap;
    std::vector<UInt8> mCMYKRow;
};

void sSetUpSource(SDecoding& decoding, const CData& data)
{
    decoding.mSource.mManager.init_source = sInitSource;
    decoding.mSource.mManager.fill_input_buffer = sFillInputBuffer;
    decoding.mSource.mManager.skip_input_data = sSkipInputData;
    decoding.mSource.mManager.resync_to_restart = jpeg_resync_to_restart;
    decoding.mSource.mManager.term_source = sTermSource;
    decoding.mSource.mBytes = static_cast<const JOCTET*>(data.getBytePtr());
    decoding.mSource.mSize = data.getSize();
    decoding.mSource.mHandedOver = false;
    decoding.mInfo.src = &decoding.mSource.mManager;
}

bool sDecode(SDecoding& decoding, const CData& data)
{
    jpeg_decompress_struct& info = decoding.mInfo;
    // jpeg_std_error fills in the default handlers, so error_exit is replaced only after it; the
    // default one would end the process.
    info.err = jpeg_std_error(&decoding.mError.mManager);
    decoding.mError.mManager.error_exit = sErrorExit;
    // Armed before the first library call that can fail: it returns 0 now, and 1 when sErrorExit
    // jumps here.
    if (setjmp(decoding.mError.mJump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The library's own buffers (progressive pictures keep all coefficients) stay bounded too.
    info.mem->max_memory_to_use = (long) CImageCodec::kMaximumDecodedBytes;
    sSetUpSource(decoding, data);
    jpeg_read_header(&info, TRUE);

    bool isCMYK = (info.jpeg_color_space == JCS_CMYK) || (info.jpeg_color_space == JCS_YCCK);
    // libjpeg turns YCCK into CMYK but neither into RGB, so both are read as CMYK and converted
    // row by row below.
    info.out_color_space = isCMYK ? JCS_CMYK : JCS_RGB;
    // Gives the output size before decompression starts, so that an oversized picture is refused
    // before jpeg_start_decompress does its work.
    jpeg_calc_output_dimensions(&info);
    decoding.mBitmap = CImageCodec::createDecodedBitmap(info.output_width, info.output_height, kPixelFormatRGB888);
    if (!decoding.mBitmap.hasValue()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    if (isCMYK)
        decoding.mCMYKRow.resize((size_t) info.output_width * 4);
    auto* pixels = static_cast<UInt8*>(decoding.mBitmap->getMutablePixelBytes());
    UInt32 bytesPerRow = decoding.mBitmap->getBytesPerRow();
    while (info.output_scanline < info.output_height) {
        UInt8* row = pixels + (size_t) info.output_scanline * bytesPerRow;
        JSAMPROW target = isCMYK ? decoding.mCMYKRow.data() : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
        if (isCMYK)
            sConvertCMYKRow(decoding.mCMYKRow.data(), row, info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    return true;
}

struct SEncoding {
    jpeg_compress_struct mInfo;
    SErrorManager mError;
    unsigned char* mBuffer = nullptr;
    unsigned long mSize = 0;
    std::vector<UInt8> mRow;
    // libjpeg's scale, 0 to 100.
    int mQuality = 90;
};

bool sEncode(SEncoding& encoding, const CBitmap& bitmap)
{
    jpeg_compress_struct& info = encoding.mInfo;
    info.err = jpeg_std_error(&encoding.mError.mManager);
    encoding.mError.mManager.error_exit = sErrorExit;
    if (setjmp(encoding.mError.mJump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0 the library allocates the output itself with malloc, which is
    // why encodeJPEG releases it with std::free.
    jpeg_mem_dest(&info, &encoding.mBuffer, &encoding.mSize);
    info.image_width = (JDIMENSION) bitmap.getSize().mWidth;
    info.image_height = (JDIMENSION) bitmap.getSize().mHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so the input fields come first, and sets a default quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.mQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto* pixels = static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr());
    UInt32 bytesPerPixel = bitmap.getBytesPerPixel();
    while (info.next_scanline < info.image_height) {
        const UInt8* source = pixels + (size_t) info.next_scanline * bitmap.getBytesPerRow();
        // For RGBA pixel 2, source bytes 8 to 10 go to row bytes 6 to 8 and the alpha at 11 is
        // dropped.
        for (UInt32 x = 0; x < info.image_width; x++)
            for (UInt32 i = 0; i < 3; i++)
                encoding.mRow[x * 3 + i] = source[x * bytesPerPixel + i];
        JSAMPROW row = encoding.mRow.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    return true;
}

} // namespace

TOptional<CBitmap> CImageCodec::decodeJPEG(const CData& data)
{
    SDecoding decoding{};
    if (!sDecode(decoding, data))
        return TOptional<CBitmap>();

    return decoding.mBitmap;
}

TOptional<CData> CImageCodec::encodeJPEG(const CBitmap& bitmap, Float32 quality)
{
    EPixelFormat format = bitmap.getPixelFormat();
    if ((format != kPixelFormatRGB888) && (format != kPixelFormatRGBA8888))
        return TOptional<CData>();
    SEncoding encoding{};
    // 0.875 gives 87.5 and rounds to 88; 1.7 is clamped to 1 and gives 100.
    encoding.mQuality = (int) std::lround(std::clamp(quality, 0.0F, 1.0F) * 100.0F);
    encoding.mRow.resize((size_t) bitmap.getSize().mWidth * 3);
    bool encoded = sEncode(encoding, bitmap);
    TOptional<CData> result;
    if (encoded && (encoding.mSize <= UINT32_MAX))
        result = CData(encoding.mBuffer, (UInt32) encoding.mSize);
    std::free(encoding.mBuffer);

    return result;
}
