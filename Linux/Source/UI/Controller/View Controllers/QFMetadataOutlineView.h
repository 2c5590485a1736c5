// The outline that edits the metadata a conversion writes: the file-format tag families as categories (closed at
// first), their displayable or custom-edited items as rows, and a row for the file comment. Each item shows what
// the output gets: the asset's own value, a value typed in, nothing, or another item's value. Values are edited in
// place through the metadata cells (Alt-click, or double-click when the lists' double-click setting edits) and
// through a contextual menu. The source belongs to the owner, who hears of every change through the listener.
// Rows are never selected. Main thread.

#pragma once

#include "MetadataUIHelperListener.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"

#include "CDictionaryX.h"
#include "CMediaAssetArray.h"

#include <memory>

class CMetadataItem;
class CMetadataRegistry;
class CMetadataSource;
class MetadataUIHelper;
class QFMetadataOutlineViewListener;
struct SMetadataUIHelperCell;

class QFMetadataOutlineView : public QFOutlineView,
                              public OutlineViewDataSourceDelegate,
                              public MetadataUIHelperListener,
                              public QFOutlineViewDelegate {
public:
    // A row record's kind, in its mItem.
    enum : uintptr_t { kRowKindCategory = 1, kRowKindItem = 2 };

    static constexpr const char* kMetadataColumnIdentifier = "metadata";
    static constexpr const char* kValueColumnIdentifier = "value";

    explicit QFMetadataOutlineView(QWidget* parent = nullptr);
    ~QFMetadataOutlineView() override;

    // The registry first, then the source (again whenever the owner replaces it).
    void setMetadataRegistry(const CMetadataRegistry* metadataRegistry) { mMetadataRegistry = metadataRegistry; }
    void setMetadataSource(CMetadataSource* metadataSource);
    CMetadataSource* metadataSource() const { return mMetadataSource; }
    void setMediaAssets(const CMediaAssetArray& mediaAssets) { mMediaAssets = mediaAssets; }
    // The families the contextual menu offers as value sources.
    void setMetadataItemsCategories(UInt32 familyMask) { mMetadataItemsCategories = familyMask; }
    UInt32 metadataItemsCategories() const { return mMetadataItemsCategories; }
    bool showContextualMenu() const { return mShowContextualMenu; }
    void setShowContextualMenu(bool show) { mShowContextualMenu = show; }
    QFMetadataOutlineViewListener* listener() const { return mListener; }
    void setListener(QFMetadataOutlineViewListener* listener) { mListener = listener; }

    // "sortKey", "sortOrder" and "expandedCategoryIDs".
    CDictionaryX UISettings() const;
    void setUISettings(const CDictionaryX& settings);

    // The first asset's values of the tag families, read-only items left out.
    void setMetadataItemsFromMediaAsset();
    // Every value and every mapping goes.
    void resetAllMetadataItems();

    CString titleStringForItem(uintptr_t kind, const void* itemUserData) const;
    // The value column's text of an item by its mapping.
    CString valueStringForMetadataItem(const CMetadataItem& metadataItem) const;

    // The row record of an index, null off the rows.
    const SOutlineViewDataSourceItem* rowForIndex(const QModelIndex& index) const;
    // The cell the column draws for the row, filled.
    const SMetadataUIHelperCell* cellForIndex(const QModelIndex& index);
    // Whether the index's cell may be edited now: an unmapped item's value.
    bool canEditIndex(const QModelIndex& index) const;
    // Starts editing the cell with its text selected.
    void editIndex(const QModelIndex& index);
    void doubleClick(const QModelIndex& index);
    QMenu* menuForTableColumnItem(const TableColumn* column, const QModelIndex& item) override;
    // The contextual menu's commands, on the row of the last menu.
    void cmMenuUseAssetValue();
    void cmMenuUseSpecifiedValue();
    void cmMenuExcludeDuringExport();
    void cmMenuUseSource(UInt32 sourceItemID);

    MetadataUIHelper& metadataUIHelper() const { return *mMetadataUIHelper; }
    OutlineViewDataSource& dataSource() const { return *mDataSource; }

    // OutlineViewDataSourceDelegate
    UInt32 getAnsweredMessages() const override;
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;
    void setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                        const SOutlineViewDataSourceItem& item, const std::string& tableColumn) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource& dataSource) override;
    void sortOutlineViewDataSourceItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem& parent,
                                        SOutlineViewDataSourceItem** items, size_t count,
                                        const std::vector<SSortDescriptor>& sortDescriptors) override;

    // MetadataUIHelperListener
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper& helper) override;
    void metadataUIHelper(MetadataUIHelper& helper,
                          const TPtrArray<CMetadataValueStorage*>& metadataEditsPendingForMetadataValueStorages) override;

    // QFOutlineViewDelegate
    bool outlineViewShouldEditTableColumn(QFOutlineView& outline, const TableColumn* column,
                                          const QModelIndex& item) override;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    const CMetadataItem* metadataItemOfRow(const SOutlineViewDataSourceItem* row) const;
    bool isMapped(const CMetadataItem& metadataItem) const;
    // The value column's text of a row, as shown and sorted.
    CString valueTextOfRow(const SOutlineViewDataSourceItem& row) const;
    void metadataDidChange();
    // Closes the open editor of the editing row without applying its text.
    void abortEditing();

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
    CMetadataSource* mMetadataSource = nullptr;
    const CMetadataRegistry* mMetadataRegistry = nullptr;
    CMediaAssetArray mMediaAssets;
    UInt32 mMetadataItemsCategories = 0;
    std::unique_ptr<MetadataUIHelper> mMetadataUIHelper;
    std::unique_ptr<OutlineViewDataSource> mDataSource;
    QFMetadataOutlineViewListener* mListener = nullptr;
    bool mShowContextualMenu = true;
    bool mIsEditing = false;
    const CMetadataItem* mSelectedMetadataItem = nullptr;
    QPersistentModelIndex mSelectedItem;
    QPersistentModelIndex mEditingItem;
};
