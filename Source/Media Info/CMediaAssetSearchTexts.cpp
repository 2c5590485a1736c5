/*
 * Builds the block of folded text a search reads for one asset. The items' texts are folded one by
 * one, joined with separators in item order and stored directly behind the object in a single
 * allocation, at one or two bytes a unit. The change counts, first file and item list number
 * stored with them record what the texts were made from.
 */
#include "CMediaAssetSearchTexts.h"

#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMetadataItem.h"
#include "CString.h"
#include "CText.h"
#include "CTextCaseFolding.h"

#include <algorithm>
#include <new>

namespace {

const CMetadataObject* sGetFirstFile(const CMediaAsset& asset)
{
    return (asset.getFileMediaInfoCount() > 0) ? asset.getFileMediaInfoAtIndex(0) : nullptr;
}

} // namespace

bool CMediaAssetSearchTexts::fitsInBytes(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x100; });
}

// The returned view points into buffer, so it holds only until buffer is next changed.
std::u16string_view CMediaAssetSearchTexts::fold(const CString& text, std::u16string& buffer)
{
    // Texts of ASCII alone, nearly all of them, are folded here without making a new text; they need no
    // decomposing.
    const Host::CText& units = *text.getOSString();
    if (units.isASCII()) {
        buffer.assign(units.getUnits(), units.getLength());
        for (char16_t& unit : buffer)
            if ((unit >= u'A') && (unit <= u'Z'))
                unit = (char16_t) (unit + (u'a' - u'A'));
    } else {
        const Host::CText* folded = Host::createCaseFoldedDecomposed(units);
        buffer.assign(folded->getUnits(), folded->getLength());
        folded->release();
    }

    return buffer;
}

// Sets only the header fields; create() fills in the units behind the object. An asset without
// files gets a null file and a change count of 0.
CMediaAssetSearchTexts::CMediaAssetSearchTexts(const CMediaAsset& asset, UInt32 itemListID, UInt32 length,
                                               bool isNarrow) :
        mFile(sGetFirstFile(asset)), mChangeCount(asset.getChangeCount()),
        mFileChangeCount((mFile != nullptr) ? mFile->getChangeCount() : 0), mItemListID(itemListID),
        mLength(length), mIsNarrow(isNarrow)
{
}

CMediaAssetSearchTexts* CMediaAssetSearchTexts::create(const CMediaAsset& asset, CMetadataItem* const* items,
                                                       UInt32 itemCount, UInt32 itemListID)
{
    // Kept by each thread that searches, so that making the texts allocates nothing but the result.
    thread_local std::u16string sJoined;
    thread_local std::u16string sFolded;
    sJoined.clear();
    for (UInt32 i = 0; i < itemCount; i++) {
        const CMetadataItem& item = *items[i];
        if (i > 0)
            sJoined.push_back(kSeparator);
        // An item without a value adds an empty text but keeps its separator, so texts stay in
        // step with items: "a", none, "b" gives 4 units, two of them separators.
        sJoined += fold(item.hasValue(asset) ? item.getValueAsString(asset, false) : CString(), sFolded);
    }

    // One unit of 0x100 or more makes the whole block wide: 10 units then take 20 bytes instead of
    // 10, while the length passed on stays 10.
    bool isNarrow = fitsInBytes(sJoined);
    size_t byteCount = sJoined.size() * (isNarrow ? 1 : sizeof(char16_t));
    void* memory = ::operator new(sizeof(CMediaAssetSearchTexts) + byteCount);
    auto* texts = new (memory) CMediaAssetSearchTexts(asset, itemListID, (UInt32) sJoined.size(), isNarrow);
    if (isNarrow)
        std::transform(sJoined.begin(), sJoined.end(), reinterpret_cast<UInt8*>(texts + 1),
                [](char16_t unit) { return (UInt8) unit; });
    else
        std::copy(sJoined.begin(), sJoined.end(), reinterpret_cast<char16_t*>(texts + 1));

    return texts;
}

void CMediaAssetSearchTexts::destroy(CMediaAssetSearchTexts* texts)
{
    if (texts == nullptr)
        return;

    // Matches the placement new in create(): the destructor is run by hand, then the raw block is
    // freed, units included.
    texts->~CMediaAssetSearchTexts();
    ::operator delete(texts);
}
