// What a search keeps of one asset between searches: the texts of the searched items, folded as
// CString::contains folds them when ignoring case, with the change counts of the values they were made from.
// The next search with the same items reads them instead of the values, and makes them again only after the
// asset's values (or those of its first file, from which the asset answers the values it lacks) changed.
// One allocation holds every text: a text whose folded units all lie below 256 keeps one byte per unit, any
// other its UTF-16 units.
//
// An item's text is taken to follow from the asset's values alone (an item without a value gives the empty
// text). Searches only read the texts; the asset drops them when its files change.

#pragma once

#include "BasicTypes.h"

#include <string>
#include <string_view>

class CMediaAsset;
class CMetadataItem;
class CMetadataObject;
class CString;

class CMediaAssetSearchTexts {
public:
    // The items' texts of the asset as it is now; itemListID names the list of items, in its order.
    static CMediaAssetSearchTexts* create(const CMediaAsset& asset, CMetadataItem* const* items, UInt32 itemCount,
                                          UInt32 itemListID);
    static void destroy(CMediaAssetSearchTexts* texts);
    // Into buffer: the text as CString::contains compares it when ignoring case.
    static std::u16string_view fold(const CString& text, std::u16string& buffer);

    CMediaAssetSearchTexts(const CMediaAssetSearchTexts&) = delete;
    CMediaAssetSearchTexts& operator=(const CMediaAssetSearchTexts&) = delete;

    // True while the asset's values are those the texts were made from, for the same list of items.
    bool isCurrent(const CMediaAsset& asset, UInt32 itemListID) const;
    bool isNarrow(UInt32 index) const { return (getEnds()[index] & kWideFlag) == 0; }
    std::string_view getNarrowText(UInt32 index) const;
    std::u16string_view getWideText(UInt32 index) const;

private:
    static constexpr UInt32 kWideFlag = 0x80000000;

    CMediaAssetSearchTexts(const CMediaAsset& asset, UInt32 itemListID, UInt32 textCount);

    // After the fields: each text's end (a byte offset into the units, kWideFlag for UTF-16 units), then the
    // units; a UTF-16 text starts on an even offset.
    const UInt32* getEnds() const { return reinterpret_cast<const UInt32*>(this + 1); }
    const UInt8* getUnits() const { return reinterpret_cast<const UInt8*>(getEnds() + mTextCount); }
    UInt32 getStart(UInt32 index) const;

    // Valid while the asset keeps the texts: it drops them whenever its files change.
    const CMetadataObject* mFile;
    UInt32 mChangeCount;
    UInt32 mFileChangeCount;
    UInt32 mItemListID;
    UInt32 mTextCount;
};
