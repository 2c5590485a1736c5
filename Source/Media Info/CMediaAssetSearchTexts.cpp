#include "CMediaAssetSearchTexts.h"

#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMetadataItem.h"
#include "CString.h"
#include "CText.h"
#include "CTextCaseFolding.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

const CMetadataObject* sGetFirstFile(const CMediaAsset& asset)
{
    return (asset.getFileMediaInfoCount() > 0) ? asset.getFileMediaInfoAtIndex(0) : nullptr;
}

bool sIsNarrow(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x100; });
}

} // namespace

std::u16string_view CMediaAssetSearchTexts::fold(const CString& text, std::u16string& buffer)
{
    // Texts of ASCII alone, nearly all of them, are folded here without making a new text.
    const Host::CText& units = *text.getOSString();
    if (units.isASCII()) {
        buffer.assign(units.getUnits(), units.getLength());
        for (char16_t& unit : buffer)
            if ((unit >= u'A') && (unit <= u'Z'))
                unit = (char16_t) (unit + (u'a' - u'A'));
    } else {
        const Host::CText* folded = Host::createCaseFolded(units);
        buffer.assign(folded->getUnits(), folded->getLength());
        folded->release();
    }

    return buffer;
}

CMediaAssetSearchTexts::CMediaAssetSearchTexts(const CMediaAsset& asset, UInt32 itemListID, UInt32 textCount) :
        mFile(sGetFirstFile(asset)), mChangeCount(asset.getChangeCount()),
        mFileChangeCount((mFile != nullptr) ? mFile->getChangeCount() : 0), mItemListID(itemListID),
        mTextCount(textCount)
{
}

CMediaAssetSearchTexts* CMediaAssetSearchTexts::create(const CMediaAsset& asset, CMetadataItem* const* items,
                                                       UInt32 itemCount, UInt32 itemListID)
{
    // Kept by each thread that searches, so that making the texts allocates nothing but the result.
    thread_local std::vector<std::u16string> sFolded;
    if (sFolded.size() < itemCount)
        sFolded.resize(itemCount);

    size_t byteCount = 0;
    for (UInt32 i = 0; i < itemCount; i++) {
        const CMetadataItem& item = *items[i];
        fold(item.hasValue(asset) ? item.getValueAsString(asset, false) : CString(), sFolded[i]);
        byteCount = sIsNarrow(sFolded[i]) ? byteCount + sFolded[i].size() :
                ((byteCount + 1) & ~(size_t) 1) + (sFolded[i].size() * sizeof(char16_t));
    }

    void* memory = ::operator new(sizeof(CMediaAssetSearchTexts) + (itemCount * sizeof(UInt32)) + byteCount);
    auto* texts = new (memory) CMediaAssetSearchTexts(asset, itemListID, itemCount);
    auto* ends = const_cast<UInt32*>(texts->getEnds());
    auto* units = const_cast<UInt8*>(texts->getUnits());
    size_t end = 0;
    for (UInt32 i = 0; i < itemCount; i++) {
        const std::u16string& text = sFolded[i];
        if (sIsNarrow(text)) {
            std::transform(text.begin(), text.end(), units + end, [](char16_t unit) { return (UInt8) unit; });
            end += text.size();
            ends[i] = (UInt32) end;
        } else {
            end = (end + 1) & ~(size_t) 1;
            std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(units + end));
            end += text.size() * sizeof(char16_t);
            ends[i] = (UInt32) end | kWideFlag;
        }
    }

    return texts;
}

void CMediaAssetSearchTexts::destroy(CMediaAssetSearchTexts* texts)
{
    if (texts == nullptr)
        return;

    texts->~CMediaAssetSearchTexts();
    ::operator delete(texts);
}

bool CMediaAssetSearchTexts::isCurrent(const CMediaAsset& asset, UInt32 itemListID) const
{
    return (mItemListID == itemListID) && (mChangeCount == asset.getChangeCount()) &&
            ((mFile == nullptr) || (mFile->getChangeCount() == mFileChangeCount));
}

std::string_view CMediaAssetSearchTexts::getNarrowText(UInt32 index) const
{
    UInt32 start = getStart(index);
    return std::string_view(reinterpret_cast<const char*>(getUnits()) + start, getEnds()[index] - start);
}

std::u16string_view CMediaAssetSearchTexts::getWideText(UInt32 index) const
{
    UInt32 start = (getStart(index) + 1) & ~1U;
    return std::u16string_view(reinterpret_cast<const char16_t*>(getUnits() + start),
            ((getEnds()[index] & ~kWideFlag) - start) / sizeof(char16_t));
}

UInt32 CMediaAssetSearchTexts::getStart(UInt32 index) const
{
    return (index > 0) ? (getEnds()[index - 1] & ~kWideFlag) : 0;
}
