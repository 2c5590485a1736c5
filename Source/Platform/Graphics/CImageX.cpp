/*
 * Represents an image that starts as a file, encoded bytes, a URL or a platform image, and decodes
 * it only when pixels or a size are first asked for. Copies share one counted record, so a decoded
 * or trimmed image shows up in all of them. The record's type, not its content, chooses the
 * decoder. Writing goes the other way: the decoded pixels are brought to straight alpha, encoded
 * again and written through a temporary-mode file.
 */
#include "CImageX.h"

#include "Assertions.h"
#include "CBitmap.h"
#include "CDrawingContext.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CImage.h"
#include "CImageCodec.h"
#include "CRasterImage.h"
#include "CString.h"
#include "CURL.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The global object below registers the error texts during static initialisation, so no other code
// has to call for it.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CImageX::registerErrorMessages(); }
} sErrorMessagesRegistration;

// The record that all copies share.
struct SImageRecord {
    ~SImageRecord()
    {
        if (mImage != nullptr)
            mImage->release();
    }

    // Takes over one reference without adding its own: pass a newly created image, one already
    // retained for the record, or null to drop the current one.
    void setImage(const Host::CRasterImage* image)
    {
        if (mImage != nullptr)
            mImage->release();
        mImage = image;
    }

    // The encoded bytes: given at construction, or filled by getData from the file. They do not
    // follow later changes to the decoded image.
    CData mBytes;
    std::unique_ptr<CFileX> mFile;
    // Null until the first successful decode; the record holds one reference to it.
    const Host::CRasterImage* mImage = nullptr;
    OSType mType = 0;
    std::unique_ptr<CURLCFImplementation> mURL;
    // Starts at 1 for the object that makes the record. A plain integer without a lock, so copies
    // must not be made or destroyed on several threads at once.
    UInt32 mReferenceCount = 1;
};

void sAssertForConstructor(bool condition, UInt32 line)
{
    if (!condition)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "CImageX", line);
}

CData sReadFile(const CFileX& file)
{
    // Opening needs a file object that may change, so a copy is opened and the caller's is left
    // alone.
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return CData();
    SError error = kNoError;
    CData bytes = reader.readData(reader.getSize(), &error);
    reader.close();

    // A failed read gives empty data, never part of the file; callers take empty to mean no image.
    return (error == kNoError) ? bytes : CData();
}

// The encoded bytes a platform image is made from: the record's own, else its file's or its file URL's.
CData sGetEncodedBytes(const SImageRecord& record)
{
    if (!record.mBytes.isEmpty())
        return record.mBytes;
    if (record.mFile)
        return sReadFile(*record.mFile);
    // A URL that is not a file location yields no bytes: nothing is downloaded here.
    if (record.mURL && (record.mURL->getCFURLRef() != nullptr) && record.mURL->getCFURLRef()->isFileURL())
        return sReadFile(CFileX(*record.mURL, 0));

    return CData();
}

const Host::CRasterImage* sMakeImage(const CBitmap& bitmap)
{
    // Formats other than RGB888 are described as RGBA8888, so the bitmap must be in one of these
    // two.
    return Host::CRasterImage::createCopying(bitmap.getPixelData().getBytePtr(), bitmap.getSize().mWidth,
            bitmap.getSize().mHeight, (int) bitmap.getBytesPerRow(),
            (bitmap.getPixelFormat() == kPixelFormatRGB888) ? Host::kPixelLayoutRGB888 : Host::kPixelLayoutRGBA8888);
}

// RGB888 or RGBA8888 with straight alpha, as the encoders take them.
CBitmap sGetEncodableBitmap(const Host::CRasterImage& image)
{
    TSize<SInt32> size(image.getWidth(), image.getHeight());
    CData pixels(image.getPixels(), (UInt32) image.getBytesPerRow() * (UInt32) image.getHeight());
    switch (image.getLayout()) {
        case Host::kPixelLayoutRGB888:      return CBitmap(size, kPixelFormatRGB888, pixels, image.getBytesPerRow());
        case Host::kPixelLayoutRGBA8888:    return CBitmap(size, kPixelFormatRGBA8888, pixels, image.getBytesPerRow());
        case Host::kPixelLayoutRGB565:
            // The inner bitmap describes the 16-bit pixels as they are; the outer one converts
            // them to RGBA8888.
            return CBitmap(CBitmap(size, kPixelFormatRGB565, pixels, image.getBytesPerRow()), kPixelFormatRGBA8888);
        default:
            break;
    }
    // The layouts left over are handled as four bytes per pixel with premultiplied alpha,
    // differing in whether alpha comes first or last.
    CBitmap result(size, kPixelFormatRGBA8888);
    auto* target = static_cast<UInt8*>(result.getMutablePixelBytes());
    bool alphaFirst = image.getLayout() == Host::kPixelLayoutARGB8888Premultiplied;
    for (SInt32 row = 0; row < size.mHeight; row++) {
        const UInt8* source = image.getPixels() + (size_t) row * image.getBytesPerRow();
        // The target pointer runs on from row to row without a reset, which relies on the new
        // bitmap's rows having no padding; the source is placed anew for each row.
        for (SInt32 column = 0; column < size.mWidth; column++, source += 4, target += 4) {
            UInt32 alpha = alphaFirst ? source[0] : source[3];
            const UInt8* color = alphaFirst ? source + 1 : source;
            for (UInt32 i = 0; i < 3; i++)
                target[i] = (alpha == 0) ? 0 : (UInt8) std::min<UInt32>(255, (color[i] * 255 + alpha / 2) / alpha);
            target[3] = (UInt8) alpha;
        }
    }

    return result;
}

bool sIsZeroPixel(const UInt8* pixel)
{
    // With premultiplied alpha a fully transparent pixel is zero in all four bytes, and any other
    // pixel has at least its alpha set.
    return (pixel[0] | pixel[1] | pixel[2] | pixel[3]) == 0;
}

} // namespace

struct CImageInternalsX {
    SImageRecord* mRecord = nullptr;
};

CImageX::CImageX(const CFileX& file, OSType type) : mInternals(new CImageInternalsX())
{
    // The file must exist now but is read only when its content is needed, so a later read can
    // still fail.
    sAssertForConstructor(file.doesExist() && (type != 0), __LINE__);
    mInternals->mRecord = new SImageRecord();
    mInternals->mRecord->mFile = std::make_unique<CFileX>(file);
    // An extension that is not recognised gives type 0, which the CBitmapX constructor treats as
    // fatal.
    mInternals->mRecord->mType = (type == kImageTypeFromExtension) ? sGetTypeForFileExtension(file.getName()) : type;
}

CImageX::CImageX(const CData& bytes, OSType type) : mInternals(new CImageInternalsX())
{
    // Bare bytes have no name to take an extension from, so the caller must give the real type.
    sAssertForConstructor(!bytes.isEmpty() && (type != 0) && (type != kImageTypeFromExtension), __LINE__);
    mInternals->mRecord = new SImageRecord();
    mInternals->mRecord->mBytes = bytes;
    mInternals->mRecord->mType = type;
}

CImageX::CImageX(const CURLCFImplementation& url, OSType type) : mInternals(new CImageInternalsX())
{
    sAssertForConstructor(type != 0, __LINE__);
    mInternals->mRecord = new SImageRecord();
    mInternals->mRecord->mURL = std::make_unique<CURLCFImplementation>(url);
    // A URL made from a string is judged by its whole text, another by its last path component.
    // Whether anything exists there shows only when the image is decoded.
    if (type == kImageTypeFromExtension)
        type = sGetTypeForFileExtension(url.isMadeFromString() ? url.getURLString() :
                url.getFilesystemLastPathComponent());
    mInternals->mRecord->mType = type;
}

CImageX::CImageX(const Host::CRasterImage* image) : mInternals(new CImageInternalsX())
{
    mInternals->mRecord = new SImageRecord();
    // There is no encoded source here; the value only keeps the type from being 0. A null image is
    // accepted and simply leaves no pixels.
    mInternals->mRecord->mType = kImageTypeFromExtension;
    if (image != nullptr) {
        // The record releases its image in the end, so it needs a reference besides the caller's.
        image->retain();
        mInternals->mRecord->mImage = image;
    }
}

CImageX::CImageX(const CImageX& other) : mInternals(new CImageInternalsX())
{
    mInternals->mRecord = other.mInternals->mRecord;
    if (mInternals->mRecord != nullptr)
        mInternals->mRecord->mReferenceCount++;
}

CImageX::~CImageX()
{
    if ((mInternals->mRecord != nullptr) && (--mInternals->mRecord->mReferenceCount == 0))
        delete mInternals->mRecord;
    delete mInternals;
}

CImageX& CImageX::operator=(const CImageX& other)
{
    SImageRecord* previous = mInternals->mRecord;
    mInternals->mRecord = other.mInternals->mRecord;
    // Counted up before the previous record is counted down: assigning an object to itself goes
    // from 1 to 2 and back to 1, where the reverse order would delete the record still in use.
    if (mInternals->mRecord != nullptr)
        mInternals->mRecord->mReferenceCount++;
    if ((previous != nullptr) && (--previous->mReferenceCount == 0))
        delete previous;

    return *this;
}

OSType CImageX::getType() const
{
    return (mInternals->mRecord != nullptr) ? mInternals->mRecord->mType : 0;
}

const Host::CRasterImage* CImageX::getCGImageRef() const
{
    SImageRecord* record = mInternals->mRecord;
    if (record == nullptr)
        return nullptr;
    // The record keeps ownership: a caller who needs the image beyond the record's life, or across
    // a trim, must retain it.
    if (record->mImage != nullptr)
        return record->mImage;

    CData bytes = sGetEncodedBytes(*record);
    if (bytes.isEmpty())
        return nullptr;
    TOptional<CBitmap> bitmap;
    if (record->mType == kImageTypeJPEG)
        bitmap = CImageCodec::decodeJPEG(bytes);
    else if (record->mType == kImageTypePNG)
        bitmap = CImageCodec::decodePNG(bytes);
    else
        LogErrorCode(kImageXUnknownTypeError, CString("creating image"));
    // A failed decode stores nothing, so the next call reads and decodes again.
    if (bitmap.hasValue())
        record->setImage(sMakeImage(*bitmap));

    return record->mImage;
}

TSize<UInt32> CImageX::getSize() const
{
    // Asking for the size decodes the whole image the first time; no header is read separately.
    const Host::CRasterImage* image = getCGImageRef();
    if (image == nullptr)
        return TSize<UInt32>(0, 0);

    return TSize<UInt32>((UInt32) image->getWidth(), (UInt32) image->getHeight());
}

CData CImageX::getData() const
{
    SImageRecord* record = mInternals->mRecord;
    if (record == nullptr)
        return CData();
    // Only a file is loaded here. An image made from a URL or a platform image has no stored bytes
    // and returns empty data.
    if (record->mBytes.isEmpty() && record->mFile)
        record->mBytes = sReadFile(*record->mFile);

    return record->mBytes;
}

SError CImageX::writeToFile(const CFileX& file, OSType type) const
{
    // Refused before anything is decoded or the target file is opened.
    if ((type != kImageTypeJPEG) && (type != kImageTypePNG))
        return kImageXUnknownTypeError;
    const Host::CRasterImage* image = getCGImageRef();
    TOptional<CData> encoded;
    if (image != nullptr) {
        // Encoding starts from the decoded pixels even when the source already has the wanted
        // type, so a trimmed image is written trimmed.
        CBitmap bitmap = sGetEncodableBitmap(*image);
        encoded = (type == kImageTypeJPEG) ? CImageCodec::encodeJPEG(bitmap) : CImageCodec::encodePNG(bitmap);
    }
    if (!encoded.hasValue()) {
        LogErrorCode(kImageXCannotCreateError, CString("finalizing destination"));
        return kImageXCannotCreateError;
    }

    // A writer left open in this mode removes its file when it goes, so a failed write leaves nothing.
    CFileX writer(file);
    SError error = writer.open(CFileX::kOpenModeTemporaryWrite);
    if (error == kNoError)
        error = writer.writeData(*encoded);
    // The result of closing counts too: the write is a success only once the file has been
    // finished.
    if (error == kNoError)
        error = writer.close();

    return error;
}

void CImageX::trimTransparentEdges(UInt32& x, UInt32& y, UInt32& width, UInt32& height)
{
    // Cleared first, so an image without pixels reports an empty rectangle.
    x = y = width = height = 0;
    const Host::CRasterImage* image = getCGImageRef();
    if (image == nullptr)
        return;
    int imageWidth = image->getWidth();
    int imageHeight = image->getHeight();
    // Zeroed, so whatever the drawing leaves untouched counts as transparent. Rows are packed,
    // which the index arithmetic below relies on.
    std::vector<UInt8> pixels((size_t) imageWidth * imageHeight * 4, 0);
    std::unique_ptr<Host::CDrawingContext> context(Host::CDrawingContext::createOverPixels(pixels.data(),
            imageWidth, imageHeight, imageWidth * 4, Host::kPixelLayoutRGBA8888Premultiplied));
    context->drawImage(*image, {0.0, 0.0, (double) imageWidth, (double) imageHeight});
    // The old platform image may be gone after this, which is why its width and height were copied
    // out above.
    mInternals->mRecord->setImage(nullptr);

    auto isZeroRow = [&](int row) {
        for (int column = 0; column < imageWidth; column++)
            if (!sIsZeroPixel(&pixels[((size_t) row * imageWidth + column) * 4]))
                return false;
        return true;
    };
    int top = 0;
    while ((top < imageHeight) && isZeroRow(top))
        top++;
    // One past the last row kept. With content in rows 2 to 5 and columns 3 to 6, top is 2, bottom
    // 6, left 3 and right 7, so the result is x 3, y 2, width 4, height 4.
    int bottom = imageHeight;
    while ((bottom > top) && isZeroRow(bottom - 1))
        bottom--;
    auto isZeroColumn = [&](int column) {
        // Only the rows kept need checking, as those outside are already known to be zero.
        for (int row = top; row < bottom; row++)
            if (!sIsZeroPixel(&pixels[((size_t) row * imageWidth + column) * 4]))
                return false;
        return true;
    };
    int left = 0;
    // In a fully transparent image no rows remain and each column would count as zero. The test on
    // top and bottom stops that: an 8 by 8 image reports x 0, y 8, width 8, height 0.
    while ((left < imageWidth) && (top < bottom) && isZeroColumn(left))
        left++;
    int right = imageWidth;
    while ((right > left) && (top < bottom) && isZeroColumn(right - 1))
        right--;

    x = (UInt32) left;
    y = (UInt32) top;
    width = (UInt32) (right - left);
    height = (UInt32) (bottom - top);
    // The full-size image is needed only for cropping; its reference is released when this
    // function ends.
    std::unique_ptr<Host::CRasterImage, void (*)(Host::CRasterImage*)> drawn(context->createImage(),
            [](Host::CRasterImage* drawnImage) { drawnImage->release(); });
    // Replaces the image in the shared record, so copies made earlier see the trimmed one as well.
    mInternals->mRecord->setImage(drawn->createCropped(left, top, right - left, bottom - top));
}

OSType CImageX::sGetTypeForFileExtension(const CString& extension)
{
    // An unknown extension becomes 0, the value the constructors refuse as a type; the two lookups
    // below do the same.
    return CImage::sGetTypeForFileExtension(extension).getValue(0);
}

OSType CImageX::sGetTypeForMIMEType(const CString& mimeType)
{
    return CImage::sGetTypeForMIMEType(mimeType).getValue(0);
}

OSType CImageX::sGetTypeForData(const CData& data)
{
    return CImage::sGetTypeForData(data).getValue(0);
}

CString CImageX::sGetFileExtensionForType(OSType type)
{
    CString extension = CImage::sGetFileExtensionForType(type);

    // An unknown type stays empty rather than becoming a lone dot, so the result can be appended
    // to a name as it is.
    return extension.isEmpty() ? extension : CString(".") + extension;
}

CString CImageX::sGetMIMETypeForType(OSType type)
{
    return CImage::sGetMIMETypeForType(type);
}

void CImageX::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kImageXUnknownTypeError, CString("unknown image type"));
    CErrorRegistry::registerMessage(kImageXCannotCreateError, CString("cannot create error"));
}
