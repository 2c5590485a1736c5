/*
 * Turns encoded bytes into a bitmap and translates between picture types, file extensions and MIME
 * types. getBitmap reads the source, closes it, settles the type and passes the bytes to a
 * decoder; a failure at any of these stages ends in the fallback bitmap. Source and type sit in
 * one reference-counted CImageInternals, so a type detected through one copy also serves the
 * others. The static lookups use no image state.
 */
#include "CImage.h"

#include "CByteParceller.h"
#include "CImageCodec.h"
#include "CLogServices.h"
#include "CString.h"
#include "TReferenceCountable.h"

#include <cstring>

struct CImageInternals : public TReferenceCountable<CImageInternals> {
    CImageInternals(const CByteParceller& source, const TOptional<OSType>& type) :
            mSource(source), mType(type), mHasType(type.hasValue()) {}

    CByteParceller mSource;
    TOptional<OSType> mType;
    // Detection runs once, also when it finds no type.
    bool mHasType;
};

namespace {

CBitmap sGetFallbackBitmap()
{
    return CBitmap(TSize<SInt32>(1, 1), kPixelFormatRGBA8888);
}

} // namespace

CImage::CImage(const CByteParceller& source, const TOptional<OSType>& type) :
        mInternals(new CImageInternals(source, type))
{
}

CImage::CImage(const CImage& other) : mInternals(other.mInternals->addReference())
{
}

CImage::~CImage()
{
    mInternals->removeReference();
}

CBitmap CImage::getBitmap() const
{
    SError error = kNoError;
    CData data = mInternals->mSource.readRemainingData(error);
    // Closing comes before the error check, so the source is closed on the failure path too.
    mInternals->mSource.close();
    if (error != kNoError) {
        LogErrorCode(error, CString("reading image"));
        return sGetFallbackBitmap();
    }
    if (!mInternals->mHasType) {
        // The result is stored through the shared internals, which is why a const method can
        // record it.
        mInternals->mType = sGetTypeForData(data);
        mInternals->mHasType = true;
    }
    if (!mInternals->mType.hasValue())
        return sGetFallbackBitmap();

    // Every type other than JPEG goes to the PNG decoder, including an unrelated type given to the
    // constructor.
    TOptional<CBitmap> bitmap = (*mInternals->mType == kTypeJPEG) ? CImageCodec::decodeJPEG(data) :
            CImageCodec::decodePNG(data);

    return bitmap.hasValue() ? *bitmap : sGetFallbackBitmap();
}

CBitmap CImage::sGetBitmap(const CByteParceller& source)
{
    return CImage(source).getBitmap();
}

TOptional<OSType> CImage::sGetTypeForData(const CData& data)
{
    static const UInt8 sJPEGStart[] = {0xFF, 0xD8, 0xFF};
    static const UInt8 sPNGStart[] = {0x89, 'P', 'N', 'G'};
    const void* bytes = data.getBytePtr();
    // The size is tested first, so memcmp never reads past the end of short data.
    if ((data.getSize() >= 10) && (std::memcmp(bytes, sJPEGStart, sizeof(sJPEGStart)) == 0))
        return kTypeJPEG;
    if ((data.getSize() >= 4) && (std::memcmp(bytes, sPNGStart, sizeof(sPNGStart)) == 0))
        return kTypePNG;

    return TOptional<OSType>();
}

TOptional<OSType> CImage::sGetTypeForFileExtension(const CString& extension)
{
    static const char* sJPEGEndings[] = {"jpg", "jpeg", "jpe", "jif", "jfif", "jfi"};
    CString lowercased = extension.lowercased();
    for (const char* ending : sJPEGEndings) {
        // Only the ending counts and no dot is required: "Photo.JPEG" becomes "photo.jpeg" and
        // matches "jpeg".
        if (lowercased.hasSuffix(CString(ending)))
            return kTypeJPEG;
    }
    if (lowercased.hasSuffix(CString("png")))
        return kTypePNG;

    return TOptional<OSType>();
}

TOptional<OSType> CImage::sGetTypeForMIMEType(const CString& mimeType)
{
    static const UInt32 kCompareOptions = 0x0C;
    CString prefix("image/");
    CString lowercased = mimeType.lowercased();
    // A bare subtype is completed before comparing: "PNG" becomes "png", then "image/png".
    if (!lowercased.hasPrefix(prefix))
        lowercased = prefix + lowercased;
    if (lowercased.equals(CString("image/jpeg"), kCompareOptions) ||
            lowercased.equals(CString("image/jpg"), kCompareOptions))
        return kTypeJPEG;
    if (lowercased.equals(CString("image/png"), kCompareOptions))
        return kTypePNG;

    return TOptional<OSType>();
}

CString CImage::sGetFileExtensionForType(OSType type)
{
    switch (type) {
        case kTypePNG:  return CString("png");
        case kTypeJPEG: return CString("jpg");
        default:        return CString::mEmpty;
    }
}

CString CImage::sGetMIMETypeForType(OSType type)
{
    switch (type) {
        case kTypePNG:  return CString("image/png");
        case kTypeJPEG: return CString("image/jpeg");
        default:        return CString::mEmpty;
    }
}
