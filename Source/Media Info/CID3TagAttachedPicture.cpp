/*
 * Converts pictures between ID3 frame data and separate fields, and moves them in and out of
 * metadata. Reading starts in sGetFromMetadataValueProvider, which finds the item that holds the
 * picture and passes its bytes to the parsing constructor; storing goes through getFrameData,
 * which writes the same fields in the same order. The version index decides only how the image
 * format is written in the frame and which text encodings are allowed, so both directions must be
 * given the same index for the same bytes.
 */
#include "CID3TagAttachedPicture.h"

#include "CArray.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CMetadataValueStorage.h"
#include "CString.h"
#include "ID3TextEncoding.h"

namespace {

constexpr UInt32 kVersionIndex22 = 0;
constexpr UInt32 kVersionIndex23 = 1;

// The three-letter image format of a version 2.2 picture.
CData sGetID3v22ImageFormat(UInt32 imageFormat)
{
    switch (imageFormat) {
        case CImageX::kImageTypeJPEG: return CData("JPG", 3);
        case CImageX::kImageTypePNG: return CData("PNG", 3);
        // Any other format still fills three bytes, so that the picture type after it stays where
        // a version 2.2 reader expects it.
        default: return CData((UInt32) 3);
    }
}

// Reads the format field: three letters in version 2.2, a MIME type with its zero byte in later versions.
UInt32 sReadImageFormat(CID3FrameDataReader& reader, UInt32 versionIndex)
{
    // With fewer than three bytes left the format is 0 and nothing is consumed.
    if (versionIndex == kVersionIndex22)
        return (reader.getRemainingCount() >= 3) ? CImageX::sGetTypeForMIMEType(reader.readLatin1(3)) : 0;
    if (reader.getRemainingCount() == 0)
        return 0;

    return CImageX::sGetTypeForMIMEType(reader.readTerminatedText(CString::kEncodingISOLatin1));
}

} // namespace

// The constructor fills this with a brace list, so the order of the fields must match the order of
// its arguments.
struct CID3TagAttachedPictureInternals {
    UInt32 mImageFormat;
    CData mImageData;
    UInt32 mPictureType;
    CString mDescription;
};

CID3TagAttachedPicture::CID3TagAttachedPicture() : CID3TagAttachedPicture(0, CData(), 0, CString::mEmpty)
{
}

CID3TagAttachedPicture::CID3TagAttachedPicture(UInt32 imageFormat, const CData& imageData, UInt32 pictureType,
        const CString& description) :
        mInternals(new CID3TagAttachedPictureInternals{imageFormat, imageData, pictureType, description})
{
}

// The default constructor runs first, so empty frame data leaves an empty picture. The reader
// advances with each call, which makes the order of the reads below the order of the fields in the
// frame.
CID3TagAttachedPicture::CID3TagAttachedPicture(const CData& frameData, UInt32 versionIndex) : CID3TagAttachedPicture()
{
    if (frameData.isEmpty())
        return;

    CID3FrameDataReader reader(frameData);
    UInt32 encoding = sGetID3TextEncoding(reader.readByte());
    mInternals->mImageFormat = sReadImageFormat(reader, versionIndex);
    mInternals->mPictureType = reader.readByte();
    // Only the description follows the encoding byte; the format before it is ISO Latin 1. The
    // encoding also decides what ends the description, and whatever comes after that is image
    // data, so a wrong encoding would shift the start of the image.
    mInternals->mDescription = reader.readTerminatedText(encoding);
    mInternals->mImageData = reader.readRemainingData();
}

CID3TagAttachedPicture::CID3TagAttachedPicture(const CID3TagAttachedPicture& other) :
        mInternals(new CID3TagAttachedPictureInternals(*other.mInternals))
{
}

CID3TagAttachedPicture::~CID3TagAttachedPicture()
{
    delete mInternals;
}

// Copies the fields into the internals this object already has, so each object keeps deleting its
// own.
CID3TagAttachedPicture& CID3TagAttachedPicture::operator=(const CID3TagAttachedPicture& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

UInt32 CID3TagAttachedPicture::getImageFormat() const
{
    return mInternals->mImageFormat;
}

const CData& CID3TagAttachedPicture::getImageData() const
{
    return mInternals->mImageData;
}

UInt32 CID3TagAttachedPicture::getPictureType() const
{
    return mInternals->mPictureType;
}

const CString& CID3TagAttachedPicture::getDescription() const
{
    return mInternals->mDescription;
}

CImageX CID3TagAttachedPicture::createImage() const
{
    return CImageX(mInternals->mImageData, mInternals->mImageFormat);
}

// The description is encoded first because the result decides the encoding byte, which has to lead
// the frame.
CData CID3TagAttachedPicture::getFrameData(UInt32 versionIndex) const
{
    SID3EncodedText description = sEncodeID3Text(mInternals->mDescription, versionIndex);
    CData data(sGetID3EncodingByte(description.mEncoding));
    if (versionIndex == kVersionIndex22)
        data.appendData(sGetID3v22ImageFormat(mInternals->mImageFormat));
    else
        data.appendData(CImageX::sGetMIMETypeForType(mInternals->mImageFormat).getData(CString::kEncodingISOLatin1))
                .appendData(CData::mZeroByte);
    // One byte is all the frame has for the type, so only the low eight bits are kept: 259 would
    // be written as 3.
    data.appendData(CData((UInt8) mInternals->mPictureType));
    data.appendData(description.mFirst).appendData(mInternals->mImageData);

    return data;
}

// The frame is built once, in version 2.3 form, and given to each storage. A picture that came
// from version 2.2 data or from a reference is therefore held as 'APIC' after being stored.
void CID3TagAttachedPicture::setInMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) const
{
    CData frameData = getFrameData(kVersionIndex23);
    for (UInt32 i = 0; i < storages.getCount(); i++) {
        storages[i]->removeValue('API2');
        storages[i]->setData('APIC', frameData);
        storages[i]->removeValue('APIs');
    }
}

void CID3TagAttachedPicture::sRemoveFromMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (UInt32 i = 0; i < storages.getCount(); i++) {
        storages[i]->removeValue('API2');
        storages[i]->removeValue('APIC');
        storages[i]->removeValue('APIs');
    }
}

// Frame data held in the metadata wins over a reference into the file, and version 2.3 data over
// version 2.2 data. Without any of the three items the result is the empty picture.
CID3TagAttachedPicture CID3TagAttachedPicture::sGetFromMetadataValueProvider(const CMetadataValueProvider& provider,
        bool readFileData)
{
    if (provider.hasValue('APIC'))
        return CID3TagAttachedPicture(provider.getData('APIC'), kVersionIndex23);
    if (provider.hasValue('API2'))
        return CID3TagAttachedPicture(provider.getData('API2'), kVersionIndex22);
    if (!provider.hasValue('APIs'))
        return CID3TagAttachedPicture();

    CDictionaryX reference = provider.getDictionary('APIs');
    if (!readFileData)
        return CID3TagAttachedPicture(reference.getUInt32(kImageTypeKey, 0), CData(),
                reference.getUInt32(kAttachedPictureTypeKey, 0), reference.getString(kDescriptionKey, CString::mEmpty));

    // The referenced bytes are a whole frame body, so format, type and description are parsed from
    // them and the copies in the reference are not used. A reference without a version is read as
    // version 2.3.
    CData frameData = provider.readFileData(reference.getUInt64(kStartKey, 0), reference.getUInt32(kCountKey, 0));

    return CID3TagAttachedPicture(frameData, reference.getUInt32(kID3TagVersionKey, kVersionIndex23));
}

CID3TagAttachedPicture CID3TagAttachedPicture::sGetCommonPicture(const TPtrArray<CMetadataValueStorage*>& providers,
        const CImageX& noPictureImage, const CImageX& differentPicturesImage, const CString& differentDescriptionsText)
{
    CID3TagAttachedPicture common =
            providers.isEmpty() ? CID3TagAttachedPicture() : sGetFromMetadataValueProvider(*providers[0]);
    for (UInt32 i = 1; i < providers.getCount(); i++) {
        // Comparing needs the image bytes, so a picture held as a reference is read from its file
        // here.
        CID3TagAttachedPicture picture = sGetFromMetadataValueProvider(*providers[i]);
        if ((picture.getImageFormat() != common.getImageFormat()) ||
                !(picture.getImageData() == common.getImageData())) {
            common.mInternals->mImageFormat = differentPicturesImage.getType();
            common.mInternals->mImageData = differentPicturesImage.getData();
        }
        if (!(picture.getDescription() == common.getDescription()))
            common.mInternals->mDescription = differentDescriptionsText;
    }
    // Emptiness is judged by the format alone, so a common picture with format 0 gives way to the
    // no-picture image, and its description is dropped with it.
    if (!common.isEmpty())
        return common;

    return CID3TagAttachedPicture(noPictureImage.getType(), noPictureImage.getData(), 0, CString::mEmpty);
}
