/*
 * Checks pictures that come from encoded bytes, files, URLs or a ready raster, and follows them
 * through type lookup, decoding, copying, writing and trimming. Most tests build a small PNG in
 * memory with makePNG, hand it to an image and compare the size, bytes or raster that come back.
 * Copies are expected to share one decoded raster and one set of file bytes, which the tests prove
 * by comparing pointers or by changing the file. Tests that use files begin with an empty folder
 * of their own, and those that count log lines make a recorder first, since making it clears the
 * shared lists.
 */
#include "CImageX.h"

#include "CCGUtils.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CRasterImage.h"
#include "CString.h"
#include "FatalPathExpectations.h"
#include "GraphicsTestSupport.h"
#include "../Files/FilesTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace FilesTestSupport;
using namespace GraphicsTestSupport;

namespace {

CFileX sFile(const std::string& path)
{
    return CFileX(makeFileURL(path), 0);
}

// Passes the size along, because picture bytes contain zeros that would end a plain C string
// early.
std::string sBytes(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

CData sData(const std::vector<uint8_t>& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

} // namespace

TEST(CImageXTests, MapsTypesLikeTheToolbox)
{
    struct SCase {
        std::vector<uint8_t> mBytes;
        OSType mType;
    };
    // JPEG data is recognised by the JFIF or Exif name at bytes 6 to 9, so the third case, cut
    // after 9 bytes, gives 0. For PNG the first four bytes are enough.
    const SCase cases[] = {
            {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, CImageX::kImageTypeJPEG},
            {{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}, CImageX::kImageTypeJPEG},
            {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I'}, 0},
            {{0x89, 'P', 'N', 'G'}, CImageX::kImageTypePNG},
            {{'G', 'I', 'F', '8', '9', 'a'}, 0},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CImageX::sGetTypeForData(sData(testCase.mBytes)), testCase.mType) << testCase.mBytes.size();

    EXPECT_EQ(CImageX::sGetTypeForFileExtension(CString("png")), CImageX::kImageTypePNG);
    // Extensions are matched without regard to case, and the JPE spelling counts as JPEG.
    EXPECT_EQ(CImageX::sGetTypeForFileExtension(CString("COVER.JPE")), CImageX::kImageTypeJPEG);
    EXPECT_EQ(CImageX::sGetTypeForFileExtension(CString("tiff")), 0U);
    // The MIME lookup also accepts a bare "jpg" without the "image/" part.
    EXPECT_EQ(CImageX::sGetTypeForMIMEType(CString("jpg")), CImageX::kImageTypeJPEG);
    EXPECT_EQ(CImageX::sGetTypeForMIMEType(CString("image/gif")), 0U);
    EXPECT_EQ(CImageX::sGetFileExtensionForType(CImageX::kImageTypeJPEG), CString(".jpg"));
    EXPECT_EQ(CImageX::sGetFileExtensionForType(CImageX::kImageTypePNG), CString(".png"));
    EXPECT_EQ(CImageX::sGetFileExtensionForType('TIFF'), CString::mEmpty);
    EXPECT_EQ(CImageX::sGetMIMETypeForType(CImageX::kImageTypePNG), CString("image/png"));
    EXPECT_EQ(CErrorRegistry::getMessage(kImageXUnknownTypeError), CString("unknown image type"));
    EXPECT_EQ(CErrorRegistry::getMessage(kImageXCannotCreateError), CString("cannot create error"));
}

TEST(CImageXTests, DecodesBytesOnFirstUse)
{
    CData png = makePNG(3, 2, TRect<SInt32>(0, 0, 3, 2), {1, 2, 3, 255});
    CImageX image(png, CImageX::kImageTypePNG);
    // Copied before anything is decoded. The equal raster pointers below show that a decode
    // started through one object serves the other as well.
    CImageX copy(image);
    EXPECT_EQ(copy.getType(), CImageX::kImageTypePNG);
    EXPECT_EQ(image.getSize(), TSize<UInt32>(3, 2));
    EXPECT_EQ(copy.getCGImageRef(), image.getCGImageRef());
    EXPECT_TRUE(copy.getData() == png);

    CImageX damaged(CData("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 13), CImageX::kImageTypeJPEG);
    // Undecodable bytes give no raster and a size of 0 by 0, not a fatal stop.
    EXPECT_EQ(damaged.getCGImageRef(), nullptr);
    EXPECT_EQ(damaged.getSize(), TSize<UInt32>(0, 0));

    SLogRecorder recorder;
    // A nonzero type that is not supported is accepted by the constructor. The PNG bytes are good,
    // so it is the type alone that makes getCGImageRef() return null and log one error.
    CImageX unknown(png, 'GIF ');
    EXPECT_EQ(unknown.getCGImageRef(), nullptr);
    EXPECT_EQ(SLogRecorder::countErrors("\"unknown image type\" when creating image, in getCGImageRef()"), 1U);
}

TEST(CImageXTests, ReadsItsFileOnceForAllCopies)
{
    std::string folder = makeTestFolder("CImageXFile");
    CData png = makePNG(2, 2, TRect<SInt32>(0, 0, 1, 1), {9, 9, 9, 255});
    // The upper-case extension must still lead to the PNG type.
    writeFile(folder + "/cover.PNG", sBytes(png));
    CImageX image(sFile(folder + "/cover.PNG"), CImageX::kImageTypeFromExtension);
    EXPECT_EQ(image.getType(), CImageX::kImageTypePNG);
    EXPECT_EQ(image.getSize(), TSize<UInt32>(2, 2));
    CImageX copy(image);
    EXPECT_TRUE(image.getData() == png);
    // The file is overwritten after its first use; the copy must still return the old bytes, so it
    // cannot be reading the file again.
    writeFile(folder + "/cover.PNG", "changed");
    EXPECT_TRUE(copy.getData() == png);

    // No such file exists in the fresh folder: the type comes from the name alone, and building an
    // image from a URL does not need the file.
    CImageX fromURL(makeFileURL(folder + "/art.jpeg"), CImageX::kImageTypeFromExtension);
    EXPECT_EQ(fromURL.getType(), CImageX::kImageTypeJPEG);
    CImageX fromText(CURLCFImplementation(CString("https://example.test/a/cover.png")),
            CImageX::kImageTypeFromExtension);
    EXPECT_EQ(fromText.getType(), CImageX::kImageTypePNG);
    // A web URL gets its type from the path's extension, but it yields no raster. The file URL
    // below does.
    EXPECT_EQ(fromText.getCGImageRef(), nullptr);

    writeFile(folder + "/url.png", sBytes(png));
    CImageX fileURL(makeFileURL(folder + "/url.png"), CImageX::kImageTypePNG);
    EXPECT_EQ(fileURL.getSize(), TSize<UInt32>(2, 2));
}

TEST(CImageXTests, TakesTheInterfacesImage)
{
    uint8_t pixels[4] = {1, 2, 3, 4};
    Host::CRasterImage* raster = Host::CRasterImage::createCopying(pixels, 1, 1, 4, Host::kPixelLayoutRGBA8888);
    CImageX image(raster);
    // The test gives up its own reference here, so the image must hold one for the raster to stay
    // usable below.
    raster->release();
    // A raster comes without encoded bytes or a name, so the type keeps this value.
    EXPECT_EQ(image.getType(), CImageX::kImageTypeFromExtension);
    EXPECT_EQ(image.getSize(), TSize<UInt32>(1, 1));

    CImageX assigned(CData("x", 1), CImageX::kImageTypePNG);
    // Replaces the undecodable bytes by the other image's raster, which both objects then share.
    assigned = image;
    EXPECT_EQ(assigned.getCGImageRef(), image.getCGImageRef());
}

TEST(CImageXTests, WritesFilesThatOthersRead)
{
    std::string folder = makeTestFolder("CImageXWrite");
    CImageX image(makePNG(16, 8, TRect<SInt32>(0, 0, 8, 8), {200, 40, 40, 255}), CImageX::kImageTypePNG);
    // An unknown type is refused before a file is created.
    EXPECT_EQ(image.writeToFile(sFile(folder + "/out.tiff"), 'TIFF'), kImageXUnknownTypeError);
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.tiff"));

    ASSERT_EQ(image.writeToFile(sFile(folder + "/out.png"), CImageX::kImageTypePNG), kNoError);
    CImageX readBack(sFile(folder + "/out.png"), CImageX::kImageTypeFromExtension);
    EXPECT_EQ(readBack.getSize(), TSize<UInt32>(16, 8));
    const Host::CRasterImage* pixels = readBack.getCGImageRef();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->getPixels()[0], 200);
    // Byte 8 * 4 + 3 = 35 is the alpha of the ninth pixel in the top row, the first one right of
    // the coloured half.
    EXPECT_EQ(pixels->getPixels()[8 * 4 + 3], 0);

    ASSERT_EQ(image.writeToFile(sFile(folder + "/out.jpg"), CImageX::kImageTypeJPEG), kNoError);
    // Only the size is compared, because JPEG does not keep exact colours.
    EXPECT_EQ(CImageX(sFile(folder + "/out.jpg"), CImageX::kImageTypeJPEG).getSize(), TSize<UInt32>(16, 8));

    SLogRecorder recorder;
    // Four bytes are enough to look like a PNG but not to decode. The write must report the error
    // and leave no file behind.
    CImageX damaged(CData("\x89PNG", 4), CImageX::kImageTypePNG);
    EXPECT_EQ(damaged.writeToFile(sFile(folder + "/damaged.png"), CImageX::kImageTypePNG), kImageXCannotCreateError);
    EXPECT_EQ(SLogRecorder::countErrors("\"cannot create error\" when finalizing destination, in writeToFile()"), 1U);
    EXPECT_FALSE(std::filesystem::exists(folder + "/damaged.png"));
}

TEST(CImageXTests, TrimsTransparentEdges)
{
    CImageX image(makePNG(6, 5, TRect<SInt32>(2, 1, 2, 3), {10, 20, 30, 255}), CImageX::kImageTypePNG);
    UInt32 x, y, width, height;
    image.trimTransparentEdges(x, y, width, height);
    // The results are the opaque rectangle within the old picture, counted from the top left.
    EXPECT_EQ(std::vector<UInt32>({x, y, width, height}), std::vector<UInt32>({2, 1, 2, 3}));
    // The image itself is cropped as well, so its first pixel is now the coloured one that was at
    // (2, 1).
    EXPECT_EQ(image.getSize(), TSize<UInt32>(2, 3));
    EXPECT_EQ(image.getCGImageRef()->getPixels()[0], 10);

    // An empty rectangle leaves every pixel transparent. Only the height is checked, and it must
    // be 0.
    CImageX clear(makePNG(3, 3, TRect<SInt32>(0, 0, 0, 0), {0, 0, 0, 0}), CImageX::kImageTypePNG);
    clear.trimTransparentEdges(x, y, width, height);
    EXPECT_EQ(height, 0U);
}

TEST(CImageXDeathTests, BrokenPreconditionsAreFatal)
{
    std::string folder = makeTestFolder("CImageXDeath");
    EXPECT_FATAL_IN(CImageX(sFile(folder + "/missing.png"), CImageX::kImageTypePNG), "CImageX");
    EXPECT_FATAL_IN(CImageX(CData(), CImageX::kImageTypePNG), "CImageX");
    // Bare bytes have no name to take an extension from, so the type must be given.
    EXPECT_FATAL_IN(CImageX(CData("x", 1), CImageX::kImageTypeFromExtension), "CImageX");
    // A type of 0 is refused for a URL, even though its extension would give one.
    EXPECT_FATAL_IN(CImageX(makeFileURL(folder + "/a.png"), 0), "CImageX");
}
