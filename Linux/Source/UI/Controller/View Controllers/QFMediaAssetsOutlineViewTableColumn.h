// A column of the asset list: a metadata item's column, made from its view info in the window's column settings,
// or the bin check-box column. The identifier is the item ID's four characters (the bin column's "Bin "), which is
// also the key of the column's sort descriptor.

#pragma once

#include "TableColumns.h"

#include "BasicTypes.h"

#include <string>

class CMetadataItemViewInfo;

class QFMediaAssetsOutlineViewTableColumn {
public:
    static constexpr UInt32 kBinColumnID = 'Bin ';
    static constexpr double kMinimumWidth = 30.0;
    static constexpr double kMaximumWidth = 2000.0;
    static constexpr double kBinColumnWidth = 40.0;

    // The item's column: its width, minimum 30, maximum 2000, the item's name with its family as title.
    explicit QFMediaAssetsOutlineViewTableColumn(CMetadataItemViewInfo& metadataItemViewInfo);
    static QFMediaAssetsOutlineViewTableColumn initBinColumn();

    static std::string identifierForMetadataItemViewInfo(const CMetadataItemViewInfo& metadataItemViewInfo);
    static std::string identifierForBinColumn();
    // "%4.4s" of the big-endian bytes.
    static std::string identifierForItemID(UInt32 itemID);

    void updateHeaderCell();
    UInt32 metadataItemID() const;
    // Null for the bin column.
    CMetadataItemViewInfo* metadataItemViewInfo() const { return mMetadataItemViewInfo; }
    const TableColumn& getTableColumn() const { return mTableColumn; }
    double getMinimumWidth() const { return mMinimumWidth; }
    double getMaximumWidth() const { return mMaximumWidth; }
    bool isEditable() const { return mIsEditable; }
    // The key of the ascending sort-descriptor prototype.
    const std::string& getSortKey() const { return mTableColumn.mIdentifier; }

private:
    QFMediaAssetsOutlineViewTableColumn() = default;

    CMetadataItemViewInfo* mMetadataItemViewInfo = nullptr;
    TableColumn mTableColumn;
    double mMinimumWidth = kMinimumWidth;
    double mMaximumWidth = kMaximumWidth;
    bool mIsEditable = false;
};
