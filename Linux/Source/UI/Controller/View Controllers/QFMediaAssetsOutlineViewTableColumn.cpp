/*
 * Turns a metadata item's view info, or fixed values for the bin check box, into a column with
 * identifier, title, width and width limits. A null view info marks the bin column, and the title
 * update and the ID lookup branch on it.
 */
#include "QFMediaAssetsOutlineViewTableColumn.h"

#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CString.h"

#include "StringsTable.h"

#include <algorithm>

QFMediaAssetsOutlineViewTableColumn::QFMediaAssetsOutlineViewTableColumn(CMetadataItemViewInfo& metadataItemViewInfo) :
        mMetadataItemViewInfo(&metadataItemViewInfo)
{
    const CMetadataItem& item = metadataItemViewInfo.getMetadataItem();
    mTableColumn.mIdentifier = identifierForMetadataItemViewInfo(metadataItemViewInfo);
    // A stored width of 12 becomes 30, and one of 2500 becomes 2000.
    mTableColumn.mWidth = std::clamp((double) metadataItemViewInfo.getWidth(), kMinimumWidth, kMaximumWidth);
    mIsEditable = item.isEditable();
    updateHeaderCell();
}

QFMediaAssetsOutlineViewTableColumn QFMediaAssetsOutlineViewTableColumn::initBinColumn()
{
    QFMediaAssetsOutlineViewTableColumn column;
    column.mTableColumn.mIdentifier = identifierForBinColumn();
    column.mTableColumn.mTitle = StringsTable::get("QFMediaAssetsOutlineView").getString(std::string("binColumnHeaderTitle"));
    column.mTableColumn.mWidth = kBinColumnWidth;
    // Equal minimum and maximum hold the column at its one width.
    column.mMinimumWidth = kBinColumnWidth;
    column.mMaximumWidth = kBinColumnWidth;
    column.mIsEditable = true;
    return column;
}

std::string QFMediaAssetsOutlineViewTableColumn::identifierForItemID(UInt32 itemID)
{
    // The highest byte comes first, so 'FlNm' gives "FlNm". The bytes 41 42 00 43 give "AB", and
    // without a zero byte all four characters stay.
    char characters[4] = {(char) (itemID >> 24), (char) (itemID >> 16), (char) (itemID >> 8), (char) itemID};
    // "%4.4s" stops at a zero byte.
    std::string identifier(characters, 4);
    return identifier.substr(0, identifier.find('\0'));
}

std::string QFMediaAssetsOutlineViewTableColumn::identifierForMetadataItemViewInfo(
        const CMetadataItemViewInfo& metadataItemViewInfo)
{
    return identifierForItemID(metadataItemViewInfo.getMetadataItem().getItemID());
}

std::string QFMediaAssetsOutlineViewTableColumn::identifierForBinColumn()
{
    return identifierForItemID(kBinColumnID);
}

void QFMediaAssetsOutlineViewTableColumn::updateHeaderCell()
{
    // The bin column got its title in initBinColumn and keeps it.
    if (mMetadataItemViewInfo != nullptr)
        mTableColumn.mTitle =
                mMetadataItemViewInfo->getMetadataItem().getName(CMetadataItem::kNameStyleWithFamily).getCString().getBytes();
}

UInt32 QFMediaAssetsOutlineViewTableColumn::metadataItemID() const
{
    return (mMetadataItemViewInfo != nullptr) ? mMetadataItemViewInfo->getMetadataItem().getItemID() : kBinColumnID;
}
