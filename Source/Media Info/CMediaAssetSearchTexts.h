// What a search keeps of one asset between searches: the texts of the searched items, case-folded and decomposed
// (NFD) as CString::contains makes them when ignoring case nonliterally, so that a name written composed and one
// written decomposed read alike, with the change counts of the values they were made from.
// The next search with the same items reads them instead of the values, and makes them again only after the
// asset's values (or those of its first file, from which the asset answers the values it lacks) changed.
//
// One allocation holds the texts, joined by an 'A': folding turns every 'A' into 'a', and neither it nor the
// decomposition after it makes one, so no folded text or key holds one, and a key found in the joined texts lies
// inside one of them. When every folded unit lies below 256 the units take a byte each, else they stay UTF-16
// (a decomposed accent lies above).
//
// An item's text is taken to follow from the asset's values alone (an item without a value gives the empty
// text). Searches make and replace the texts; the asset drops them when its files change.

#pragma once

#include "CMetadataObject.h"

#include <string>
#include <string_view>

class CMediaAsset;
class CMetadataItem;

class CMediaAssetSearchTexts {
public:
    static constexpr char16_t kSeparator = u'A';

    // The items' texts of the asset as it is now; itemListID names the list of items, in its order.
    static CMediaAssetSearchTexts* create(const CMediaAsset& asset, CMetadataItem* const* items, UInt32 itemCount,
                                          UInt32 itemListID);
    static void destroy(CMediaAssetSearchTexts* texts);
    // Into buffer: the text as CString::contains compares it when ignoring case nonliterally.
    static std::u16string_view fold(const CString& text, std::u16string& buffer);
    // Whether every unit lies below 256, so that the text can take a byte per unit.
    static bool fitsInBytes(std::u16string_view text);

    CMediaAssetSearchTexts(const CMediaAssetSearchTexts&) = delete;
    CMediaAssetSearchTexts& operator=(const CMediaAssetSearchTexts&) = delete;

    // True while the asset's values (with this change count) are those the texts were made from, for the same
    // list of items.
    bool isCurrent(UInt32 changeCount, UInt32 itemListID) const
    {
        return (mChangeCount == changeCount) && (mItemListID == itemListID) &&
                ((mFile == nullptr) || (mFile->getChangeCount() == mFileChangeCount));
    }
    bool isNarrow() const { return mIsNarrow; }
    std::string_view getNarrowText() const { return std::string_view(reinterpret_cast<const char*>(this + 1), mLength); }
    std::u16string_view getWideText() const
    {
        return std::u16string_view(reinterpret_cast<const char16_t*>(this + 1), mLength);
    }

private:
    CMediaAssetSearchTexts(const CMediaAsset& asset, UInt32 itemListID, UInt32 length, bool isNarrow);

    // Valid while the asset keeps the texts: it drops them whenever its files change.
    const CMetadataObject* mFile;
    UInt32 mChangeCount;
    UInt32 mFileChangeCount;
    UInt32 mItemListID;
    // In units; the units follow the fields.
    UInt32 mLength;
    bool mIsNarrow;
};
