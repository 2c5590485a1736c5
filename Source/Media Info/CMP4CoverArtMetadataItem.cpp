/*
 * Reads, shows and writes a cover picture that is held in one of two forms, the stored bytes or a
 * reference to a range in the media file. sGetCoverArt turns both into a CMP4CoverArt, and copying
 * and comparing go through it, while the display text needs only the type. Setting a picture
 * leaves an existing reference in place, so a reader has to ask for kItemID before
 * kReferenceItemID.
 */
#include "CMP4CoverArtMetadataItem.h"

#include "CArray.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CMP4CoverArt.h"
#include "MetadataFamilyNames.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataValueStorage.h"
#include "CString.h"

namespace {

constexpr UInt32 kItemID = 'M4Cv';
constexpr UInt32 kReferenceItemID = 'MsCv';

const CString sImageTypeKey("imageType");
const CString sStartKey("start");
const CString sCountKey("count");
const CString sOldImageTypeKey("iType");

UInt32 sGetReferenceImageType(const CDictionaryX& reference)
{
    // The newer key decides when it holds a nonzero type. Otherwise {"iType": 13} gives JPEG, and
    // any other value than 13 or 14, or no key at all, gives 0.
    UInt32 imageType = reference.getUInt32(sImageTypeKey, 0);
    if (imageType != 0)
        return imageType;

    switch (reference.getUInt32(sOldImageTypeKey, 0)) {
        case 13: return CImageX::kImageTypeJPEG;
        case 14: return CImageX::kImageTypePNG;
        default: return 0;
    }
}

} // namespace

CString sGetMP4CoverArtDisplayString(const CMP4CoverArt& coverArt)
{
    switch (coverArt.getImageType()) {
        case CImageX::kImageTypeJPEG: return CString("JPEG: View/Edit by clicking icon");
        case CImageX::kImageTypePNG: return CString("PNG: View/Edit by clicking icon");
        default: return CString::mEmpty;
    }
}

CMP4CoverArtMetadataItem::CMP4CoverArtMetadataItem() :
        CMetadataItem(kItemID, sGetMPEG4ItemName(kItemID, false), sGetMPEG4ItemName(kItemID, true),
                kMetadataItemFlagDisplayable | kMetadataItemFlagCustomEditor)
{
}

bool CMP4CoverArtMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue(kItemID) || provider.hasValue(kReferenceItemID);
}

void CMP4CoverArtMetadataItem::copyValue(const CMetadataValueProvider& source,
        CMetadataValueStorage& destination) const
{
    // The destination gets the picture itself, since a reference's start and count hold only for
    // the source's own file.
    sSetCoverArt(sGetCoverArt(source), TPtrArray<CMetadataValueStorage*>(&destination));
}

CString CMP4CoverArtMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    if (provider.hasValue(kItemID))
        return sGetMP4CoverArtDisplayString(CMP4CoverArt(provider.getData(kItemID)));
    if (provider.hasValue(kReferenceItemID))
        return sGetMP4CoverArtDisplayString(
                CMP4CoverArt(sGetReferenceImageType(provider.getDictionary(kReferenceItemID)), CData::mEmpty));

    return sGetMP4CoverArtDisplayString(CMP4CoverArt());
}

SMetadataValueProviderInfo* CMP4CoverArtMetadataItem::newValueProviderInfo(
        const CMetadataValueProvider& provider) const
{
    return new TMetadataValueProviderInfo<CString>(&provider, getValueAsString(provider, false));
}

CMP4CoverArt CMP4CoverArtMetadataItem::sGetCoverArt(const CMetadataValueProvider& provider)
{
    if (provider.hasValue(kItemID))
        return CMP4CoverArt(provider.getData(kItemID));
    if (!provider.hasValue(kReferenceItemID))
        return CMP4CoverArt();

    CDictionaryX reference = provider.getDictionary(kReferenceItemID);

    // A missing start or count reads as 0. The type is kept whatever the read returns, so a JPEG
    // reference with unreadable bytes still differs from the empty value.
    return CMP4CoverArt(sGetReferenceImageType(reference),
            provider.readFileData(reference.getUInt64(sStartKey, 0), reference.getUInt32(sCountKey, 0)));
}

void CMP4CoverArtMetadataItem::sSetCoverArt(const CMP4CoverArt& coverArt,
        const TPtrArray<CMetadataValueStorage*>& storages)
{
    CData storedData = coverArt.getStoredData();
    for (CMetadataValueStorage* storage : storages)
        storage->setData(kItemID, storedData);
}

void CMP4CoverArtMetadataItem::sRemoveCoverArt(const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (CMetadataValueStorage* storage : storages) {
        // Both forms have to go: with only 'M4Cv' removed, an older reference underneath would
        // show again.
        storage->removeValue(kItemID);
        storage->removeValue(kReferenceItemID);
    }
}

void CMP4CoverArtMetadataItem::sSetCoverArtReference(UInt32 imageType, UInt64 start, UInt32 count,
        CMetadataValueStorage& storage)
{
    CDictionaryX reference;
    reference.setUInt32(sImageTypeKey, imageType);
    reference.setUInt64(sStartKey, start);
    reference.setUInt32(sCountKey, count);
    // 'M4Cv' is not touched, so a picture already stored there still hides this reference.
    storage.setDictionary(kReferenceItemID, reference);
}

CMP4CoverArt CMP4CoverArtMetadataItem::sGetCommonCoverArt(const TPtrArray<const CMetadataValueProvider*>& providers,
        const CImageX& noPicture, const CImageX& severalPictures)
{
    CMP4CoverArt common = providers.isEmpty() ? CMP4CoverArt() : sGetCoverArt(*providers[0]);
    // Comparing with the first provider is enough, and the first difference ends the loop before
    // further pictures are read. One provider with a picture and one without also count as
    // different.
    for (UInt32 i = 1; i < providers.getCount(); i++) {
        if (!(sGetCoverArt(*providers[i]) == common))
            return CMP4CoverArt(severalPictures.getType(), severalPictures.getData());
    }
    // Reached for an empty selection too, as common then starts out as the empty value.
    if (common == CMP4CoverArt())
        return CMP4CoverArt(noPicture.getType(), noPicture.getData());

    return common;
}
