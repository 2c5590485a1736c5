/*
 * Checks how CImage recognises picture types and turns encoded bytes into a CBitmap. Pictures are
 * made by the fixtures, wrapped in an in-memory data source and read through a CByteParceller, so
 * position, closing and read errors can be controlled. Whatever goes wrong, be it an unknown type,
 * cut data, a failed read or a lack of memory, the caller gets a small fallback bitmap instead of
 * an error, and sIsFallback recognises it.
 */
#include "CImage.h"

#include "AddressSpaceLimit.h"
#include "CByteParceller.h"
#include "CDataSource.h"
#include "CString.h"
#include "../Add On - Image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ImageFixtures;

namespace {

// Bytes in memory; a source can be told to fail its reads.
class CMemoryDataSource : public CDataSource {
public:
    CMemoryDataSource(std::vector<uint8_t> bytes, SError readError = kNoError) :
            mBytes(std::move(bytes)), mReadError(readError) {}

    UInt64 getSize() override { return mBytes.size(); }
    SError readData(void* buffer, UInt64 length) override
    {
        if (mReadError != kNoError)
            return mReadError;
        // A read that asks for more than is left fails as a whole: nothing is copied and the
        // position stays.
        if (length > mBytes.size() - mPosition)
            return kDataSourceReadBeyondEndError;
        // An empty vector may have a null data pointer, which must not reach memcpy even for zero
        // bytes.
        if (length > 0)
            std::memcpy(buffer, mBytes.data() + mPosition, length);
        mPosition += length;
        return kNoError;
    }
    UInt64 getPos() override { return mPosition; }
    SError setPos(UInt32 whence, SInt64 offset) override
    {
        // The offset is taken as counted from the start, whatever whence says.
        mPosition = (UInt64) offset;
        return kNoError;
    }
    void close() override { mClosed = true; }

    // Public so that a test holding the source can see whether the decoder closed it.
    bool mClosed = false;

private:
    std::vector<uint8_t> mBytes;
    SError mReadError;
    UInt64 mPosition = 0;
};

CData sData(const std::vector<uint8_t>& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// The fallback is a single RGBA8888 pixel whose data equals a fresh CData of 4 bytes.
bool sIsFallback(const CBitmap& bitmap)
{
    return (bitmap.getSize() == TSize<SInt32>(1, 1)) && (bitmap.getPixelFormat() == kPixelFormatRGBA8888) &&
            (bitmap.getPixelData() == CData(4U));
}

// Stands for a picture type that CImage does not recognise, both in detection and in decoding.
std::vector<uint8_t> sGIF()
{
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3B};
}

} // namespace

TEST(CImageTests, DetectsTypesFromTheFirstBytes)
{
    struct SCase {
        std::vector<uint8_t> mBytes;
        TOptional<OSType> mType;
    };
    // A JPEG is recognised only once its JFIF or Exif marker text is there: the third case stops
    // after "JFI" and gives no type. For PNG the first four bytes are enough.
    const SCase cases[] = {
            {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}, CImage::kTypeJPEG},
            {{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0}, CImage::kTypeJPEG},
            {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I'}, TOptional<OSType>()},
            {{0x89, 'P', 'N', 'G'}, CImage::kTypePNG},
            {sGIF(), TOptional<OSType>()},
            {{}, TOptional<OSType>()},
    };
    for (const SCase& testCase : cases)
        EXPECT_TRUE(CImage::sGetTypeForData(sData(testCase.mBytes)) == testCase.mType) << testCase.mBytes.size();
}

TEST(CImageTests, MapsExtensionsAndMIMETypes)
{
    struct SCase {
        const char* mText;
        TOptional<OSType> mType;
    };
    // Case does not matter, and both a bare extension and a whole file name are accepted.
    const SCase extensions[] = {
            {"Cover.JPEG", CImage::kTypeJPEG}, {"png", CImage::kTypePNG}, {"gif", TOptional<OSType>()},
            {"a.jfif", CImage::kTypeJPEG}, {"JPE", CImage::kTypeJPEG}, {"jfi", CImage::kTypeJPEG},
            {"", TOptional<OSType>()},
    };
    for (const SCase& testCase : extensions)
        EXPECT_TRUE(CImage::sGetTypeForFileExtension(CString(testCase.mText)) == testCase.mType) << testCase.mText;
    // The subtype may stand alone, but a prefix other than image/ is refused, as "text/png" shows.
    const SCase mimeTypes[] = {
            {"PNG", CImage::kTypePNG}, {"image/jpeg", CImage::kTypeJPEG}, {"Image/JPG", CImage::kTypeJPEG},
            {"jpg", CImage::kTypeJPEG}, {"image/gif", TOptional<OSType>()}, {"text/png", TOptional<OSType>()},
    };
    for (const SCase& testCase : mimeTypes)
        EXPECT_TRUE(CImage::sGetTypeForMIMEType(CString(testCase.mText)) == testCase.mType) << testCase.mText;

    EXPECT_EQ(CImage::sGetFileExtensionForType(CImage::kTypeJPEG), CString("jpg"));
    EXPECT_EQ(CImage::sGetFileExtensionForType(CImage::kTypePNG), CString("png"));
    // A type without an entry gives the empty string in both directions of lookup that start from
    // a type.
    EXPECT_EQ(CImage::sGetFileExtensionForType('GIF '), CString::mEmpty);
    EXPECT_EQ(CImage::sGetMIMETypeForType(CImage::kTypeJPEG), CString("image/jpeg"));
    EXPECT_EQ(CImage::sGetMIMETypeForType(CImage::kTypePNG), CString("image/png"));
    EXPECT_EQ(CImage::sGetMIMETypeForType(0), CString::mEmpty);
}

TEST(CImageTests, DecodesFromTheSourcePositionAndCloses)
{
    std::vector<uint8_t> png = makePNG({PNG_COLOR_TYPE_RGB, 8, 2, 1, {1, 2, 3, 4, 5, 6}, {}, {}});
    // The two extra bytes in front would hide the PNG signature if decoding began at 0 instead of
    // at the parceller's position, 2.
    std::vector<uint8_t> prefixed = {'x', 'y'};
    prefixed.insert(prefixed.end(), png.begin(), png.end());
    auto* source = new CMemoryDataSource(prefixed);
    CByteParceller parceller(source);
    parceller.setPos(0, 2);
    CBitmap bitmap = CImage::sGetBitmap(parceller);
    EXPECT_TRUE(source->mClosed);
    EXPECT_EQ(bitmap.getSize(), TSize<SInt32>(2, 1));
    EXPECT_TRUE(bitmap.getPixelData() == sData({1, 2, 3, 4, 5, 6}));

    std::vector<uint8_t> jpeg = makeJPEG(kJPEGExif, 16, 16, std::vector<uint8_t>(16 * 16 * 3, 128));
    CBitmap exif = CImage::sGetBitmap(CByteParceller(new CMemoryDataSource(jpeg)));
    EXPECT_EQ(exif.getSize(), TSize<SInt32>(16, 16));
    EXPECT_EQ(exif.getPixelFormat(), kPixelFormatRGB888);

    // A given type wins over the bytes.
    CImage asPNG(CByteParceller(new CMemoryDataSource(jpeg)), CImage::kTypePNG);
    // These bytes decode as a JPEG just above, so getting the fallback shows that the PNG type was
    // followed.
    EXPECT_TRUE(sIsFallback(asPNG.getBitmap()));
}

TEST(CImageTests, GivesTheFallbackForWhatItCannotDecode)
{
    std::vector<uint8_t> jpeg = makeJPEG(kJPEGColor, 16, 16, std::vector<uint8_t>(16 * 16 * 3, 128));
    // An unknown type, no bytes at all, a JPEG cut to nine bytes, too few to detect its type, and
    // one cut halfway through.
    const std::vector<uint8_t> inputs[] = {sGIF(), {}, {jpeg.begin(), jpeg.begin() + 9},
                                           {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}};
    for (const std::vector<uint8_t>& input : inputs)
        EXPECT_TRUE(sIsFallback(CImage::sGetBitmap(CByteParceller(new CMemoryDataSource(input))))) << input.size();

    // The bytes are a whole JPEG, so only the failing reads can lead to the fallback.
    CByteParceller failing(new CMemoryDataSource(jpeg, makePOSIXError(5)));
    EXPECT_TRUE(sIsFallback(CImage::sGetBitmap(failing)));

    // A picture within the decode limit whose pixels cannot be had now.
    std::vector<uint8_t> large = makePNGHeader(PNG_COLOR_TYPE_RGB_ALPHA, 16384, 16384);
    sLetChildAllocatorsAnswerNull();
    // 16384 × 16384 pixels of 4 bytes need 1 GiB, while the child may grow by 256 MiB only. The
    // limit is set inside the child, so later tests keep their memory. Exit code 2 means that the
    // limit could not be set, and 1 that something other than the fallback came back.
    EXPECT_EXIT(
            {
                if (!sLimitAddressSpaceGrowth(256ULL << 20))
                    _exit(2);
                _exit(sIsFallback(CImage::sGetBitmap(CByteParceller(new CMemoryDataSource(large)))) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}
