// The attached picture of an ID3v2 tag ('APIC', in version 2.2 'PIC'): image format ('JPEG', 'PNG ' or 0 for any
// other), the encoded image bytes, the one-byte picture type and a description.
//
// In metadata a picture is held under one of three items: 'APIC' (version 2.3 frame data, what the program
// stores), 'API2' (version 2.2 frame data, only ever read) or 'APIs' (a reference into the media file that the tag
// reader stores, read through the provider's readFileData when the picture is needed). Storing a picture under one
// item removes the other two. Frame data too short for a field gives the empty or default value of that field.

#pragma once

#include "CData.h"

class CImageX;
class CMetadataValueProvider;
class CMetadataValueStorage;
class CString;
template <typename T> class TPtrArray;
struct CID3TagAttachedPictureInternals;

class CID3TagAttachedPicture {
public:
    CID3TagAttachedPicture();
    CID3TagAttachedPicture(UInt32 imageFormat, const CData& imageData, UInt32 pictureType,
            const CString& description);
    CID3TagAttachedPicture(const CData& frameData, UInt32 versionIndex);
    CID3TagAttachedPicture(const CID3TagAttachedPicture& other);
    ~CID3TagAttachedPicture();
    CID3TagAttachedPicture& operator=(const CID3TagAttachedPicture& other);

    UInt32 getImageFormat() const;
    const CData& getImageData() const;
    UInt32 getPictureType() const;
    const CString& getDescription() const;
    bool isEmpty() const { return getImageFormat() == 0; }
    CImageX createImage() const;

    CData getFrameData(UInt32 versionIndex) const;
    void setInMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) const;

    static void sRemoveFromMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages);
    // Without reading the file, a reference gives its fields and no image bytes (enough to show the picture's text).
    static CID3TagAttachedPicture sGetFromMetadataValueProvider(const CMetadataValueProvider& provider,
            bool readFileData = true);
    // What the picture sheet shows for several assets: differing pictures or descriptions show the given stand-ins,
    // and no picture at all the no-picture image.
    static CID3TagAttachedPicture sGetCommonPicture(const TPtrArray<CMetadataValueStorage*>& providers,
            const CImageX& noPictureImage, const CImageX& differentPicturesImage,
            const CString& differentDescriptionsText);

    // The keys of an 'APIs' reference.
    static constexpr const char* kStartKey = "start";
    static constexpr const char* kCountKey = "count";
    static constexpr const char* kImageTypeKey = "imageType";
    static constexpr const char* kAttachedPictureTypeKey = "attachedPictureType";
    static constexpr const char* kDescriptionKey = "description";
    static constexpr const char* kID3TagVersionKey = "id3TagVersion";

private:
    CID3TagAttachedPictureInternals* mInternals;
};
