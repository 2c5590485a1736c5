// The metadata pane of the media-info assets view: one two-column table ("metadata" names, "value" the text the
// shown assets share) of one metadata family's items, the family chosen by the assets view. Values are edited in
// place into every shown asset, structured items through MetadataUIHelper's editor sheets; each edit reloads the
// table and reports the assets updated. Rows are never selected. Main thread only.

#pragma once

#include "CMediaAssetArray.h"
#include "MediaInfoMediaAssetsPaneView.h"
#include "MetadataUIHelperListener.h"
#include "QFTableView.h"

#include <memory>

class CMetadataItem;
class CQFMetadataRegistry;
class MetadataUIHelper;
struct SMetadataFamily;
struct SMetadataUIHelperCell;

class MediaInfoMediaAssetsMetadataPaneView : public MediaInfoMediaAssetsPaneView,
                                             public QFTableViewDelegate,
                                             public MetadataUIHelperListener {
public:
    static constexpr const char* kMetadataColumn = "metadata";
    static constexpr const char* kValueColumn = "value";

    explicit MediaInfoMediaAssetsMetadataPaneView(QWidget* parent = nullptr);
    ~MediaInfoMediaAssetsMetadataPaneView() override;

    // Ends any edit first; the rows become the family's displayable items and those with an editor of their own.
    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
                                        const CQFMetadataRegistry* qfMetadataRegistry,
                                        const SMetadataFamily* metadataFamily);

    // The model's answers, by row and column identifier.
    int numberOfRows() const { return (int) mMetadataItemArray.getCount(); }
    QVariant objectValue(const std::string& column, int row) const;
    QVariant toolTip(const std::string& column, int row) const;
    bool isEditable(const std::string& column, int row) const;
    void setObjectValue(const QString& value, const std::string& column, int row);
    // The helper's cell of a value row, filled for display; null for the names and for items it has no cell for.
    const SMetadataUIHelperCell* dataCell(const std::string& column, int row);

    void tableViewSortDescriptorsDidChange();
    void tableViewCellDoubleClick(const QModelIndex& index);

    // QFTableViewDelegate
    bool tableViewShouldEditTableColumn(QFTableView& table, const TableColumn* column, int row) override;
    void qfTableViewWillBeginEditing(QFTableView& table) override { mIsEditing = true; }
    void qfTableViewDidBeginEditing(QFTableView& table) override { mIsEditing = false; }

    // MetadataUIHelperListener
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper& helper) override;
    void metadataUIHelper(MetadataUIHelper& helper,
                          const TPtrArray<CMetadataValueStorage*>& metadataEditsPendingForMetadataValueStorages) override;

    const CMediaAssetArray& getMediaAssets() const { return mMediaAssets; }
    const TPtrArray<const CMetadataItem*>& getMetadataItemArray() const { return mMetadataItemArray; }
    MetadataUIHelper& getMetadataUIHelper() const { return *mMetadataUIHelper; }
    // Outlet.
    QFTableView* getTableView() const { return mTableView; }

private:
    void reloadData();
    void postMediaAssetsUpdated();
    TPtrArray<CMetadataValueStorage*> getMetadataValueStorages() const;
    CString getCommonValue(const CMetadataItem& item, bool firstValueWhenDifferent) const;

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
    std::unique_ptr<MetadataUIHelper> mMetadataUIHelper;
    CMediaAssetArray mMediaAssets;
    TPtrArray<const CMetadataItem*> mMetadataItemArray;
    const CQFMetadataRegistry* mQFMetadataRegistry = nullptr;
    bool mIsEditing = false;
    QFTableView* mTableView;
};
