// The MP4 cover-art item 'M4Cv'. A picture is held either as its stored form under 'M4Cv' or, as the MP4 reader
// leaves it so that listing files loads no pictures, as a reference 'MsCv' to its bytes inside the file
// ({"imageType", "start", "count"}; older references carry "iType", 13 for JPEG and 14 for PNG). 'M4Cv' is read
// first, so a picture set over a reference wins. The item shows a hint text, never the picture; a reference whose
// bytes cannot be read gives its type and no bytes.

#pragma once

#include "CMetadataItem.h"

class CImageX;
class CMP4CoverArt;

// "JPEG: View/Edit by clicking icon", "PNG: ..." or, for other types, the empty text.
CString sGetMP4CoverArtDisplayString(const CMP4CoverArt& coverArt);

class CMP4CoverArtMetadataItem : public CMetadataItem {
public:
    CMP4CoverArtMetadataItem();

    UInt32 getValueTypeID() const override { return 'MP4C'; }
    CMetadataItem* copy() const override { return new CMP4CoverArtMetadataItem(); }
    bool hasValue(const CMetadataValueProvider& provider) const override;
    // Reads the picture (through the file for a reference) and stores it as 'M4Cv'.
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    // A reference's type is shown without reading its bytes.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    SMetadataValueProviderInfo* newValueProviderInfo(const CMetadataValueProvider& provider) const override;

    static CMP4CoverArt sGetCoverArt(const CMetadataValueProvider& provider);
    static void sSetCoverArt(const CMP4CoverArt& coverArt, const TPtrArray<CMetadataValueStorage*>& storages);
    static void sRemoveCoverArt(const TPtrArray<CMetadataValueStorage*>& storages);
    static void sSetCoverArtReference(UInt32 imageType, UInt64 start, UInt32 count, CMetadataValueStorage& storage);
    // The selection's common picture: noPicture's when none has one, severalPictures' as soon as two differ.
    static CMP4CoverArt sGetCommonCoverArt(const TPtrArray<const CMetadataValueProvider*>& providers,
            const CImageX& noPicture, const CImageX& severalPictures);
};
