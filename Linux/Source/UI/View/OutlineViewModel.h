// Serves an OutlineViewDataSource's tree to Qt: only the cells asked for, child counts loaded as they are asked,
// each delivery to a shown node one layout change that moves the persistent indexes (and so the selection and
// the expanded rows) to the surviving nodes. Drags and drops go to the data source's delegate.

#pragma once

#include "TableColumns.h"

class OutlineViewDataSource;
class OutlineViewItem;

class OutlineViewModel : public TableColumnsModel {
public:
    explicit OutlineViewModel(OutlineViewDataSource& dataSource);

    OutlineViewItem* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(OutlineViewItem* item, int column = 0) const;
    // Around a change of the tree: persistent indexes on released nodes become invalid, the others follow theirs.
    void beginTreeChange();
    void endTreeChange();
    // Around rows first to last (inclusive) added under the node (null: the top level), nothing else moving.
    void beginInsertChildRows(OutlineViewItem* parent, int first, int last);
    void endInsertChildRows() { endInsertRows(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The pasteboard type of the rows' own drags.
    static constexpr const char* kItemsMimeType = "application/x-sonarium-outline-items";

private:
    OutlineViewItem* nodeOrRoot(const QModelIndex& index) const;

    OutlineViewDataSource& mDataSource;
    int mTreeChangeDepth = 0;
};
