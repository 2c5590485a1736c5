/*
 * Keeps a picture's type and bytes in a private struct and converts them to and from one block of
 * data: getStoredData joins the parts, and the constructor from stored data splits them at the
 * first zero byte. Each object owns its struct, so copying duplicates the fields and never shares
 * the pointer.
 */
#include "CMP4CoverArt.h"

#include "CData.h"
#include "CImageX.h"
#include "CString.h"

#include <cstring>

struct CMP4CoverArtInternals {
    UInt32 mImageType;
    CData mImageData;
};

CMP4CoverArt::CMP4CoverArt() : CMP4CoverArt(0, CData::mEmpty)
{
}

CMP4CoverArt::CMP4CoverArt(UInt32 imageType, const CData& imageData) :
        mInternals(new CMP4CoverArtInternals{imageType, imageData})
{
}

CMP4CoverArt::CMP4CoverArt(const CData& storedData) : CMP4CoverArt()
{
    const char* bytes = static_cast<const char*>(storedData.getBytePtr());
    UInt32 size = storedData.getSize();
    const void* zeroByte = (size > 0) ? std::memchr(bytes, 0, size) : nullptr;
    UInt32 textLength = (zeroByte != nullptr) ? (UInt32) (static_cast<const char*>(zeroByte) - bytes) : size;
    // At least one picture byte must follow the zero byte. "image/png", a zero byte and 100
    // picture bytes give size 110 and textLength 9; 10 < 110, so the picture starts at offset 10.
    // Otherwise the empty value from the delegated constructor stays.
    if ((textLength + 1) >= size)
        return;

    mInternals->mImageType =
            CImageX::sGetTypeForMIMEType(CString(bytes, (SInt32) textLength, CString::kEncodingISOLatin1));
    mInternals->mImageData = CData(bytes + textLength + 1, size - textLength - 1);
}

CMP4CoverArt::CMP4CoverArt(const CMP4CoverArt& other) : mInternals(new CMP4CoverArtInternals(*other.mInternals))
{
}

CMP4CoverArt::~CMP4CoverArt()
{
    delete mInternals;
}

CMP4CoverArt& CMP4CoverArt::operator=(const CMP4CoverArt& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

bool CMP4CoverArt::operator==(const CMP4CoverArt& other) const
{
    return (mInternals->mImageType == other.mInternals->mImageType) &&
            (mInternals->mImageData == other.mInternals->mImageData);
}

UInt32 CMP4CoverArt::getImageType() const
{
    return mInternals->mImageType;
}

const CData& CMP4CoverArt::getImageData() const
{
    return mInternals->mImageData;
}

CData CMP4CoverArt::getStoredData() const
{
    // The empty value becomes a lone zero byte, which reads back as empty because 0 + 1 >= 1.
    CData data = CImageX::sGetMIMETypeForType(mInternals->mImageType).getData(CString::kEncodingISOLatin1);
    data.appendData(CData::mZeroByte).appendData(mInternals->mImageData);

    return data;
}
