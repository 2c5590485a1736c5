// The columns of a table or outline view, in display order, and its sort descriptors. Models answer cells by a
// column's identifier; the column information dictionary captures and restores the order, widths, visibility and
// sort order.

#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <string>
#include <vector>

class CDictionary;
class QHeaderView;

struct TableColumn {
    std::string mIdentifier;
    std::string mTitle;
    double mWidth = 100.0;
    bool mIsHidden = false;
};

struct SSortDescriptor {
    std::string mKey;
    bool mAscending = true;

    bool operator==(const SSortDescriptor& other) const = default;
};

class TableColumns {
public:
    // columnsChanged false: only the sort descriptors changed.
    using ChangeProc = std::function<void(bool columnsChanged)>;
    using SortProc = std::function<void(const std::vector<SSortDescriptor>& oldDescriptors)>;

    const std::vector<TableColumn>& getColumns() const { return mColumns; }
    // -1 when there is none.
    int getIndexOfColumn(const std::string& identifier) const;
    void addTableColumn(const TableColumn& column);
    void setColumns(std::vector<TableColumn> columns);
    // Keeps the first `keep` columns (the outline column of an outline).
    void removeAllTableColumns(size_t keep = 0);
    void setColumnWidth(size_t index, double width);

    const std::vector<SSortDescriptor>& getSortDescriptors() const { return mSortDescriptors; }
    // Tells the sort listener with the old list when it changed.
    void setSortDescriptors(std::vector<SSortDescriptor> descriptors);
    // A header click: the column's key goes first, ascending; when it was first already, its direction toggles.
    void clickColumn(size_t index);

    CDictionary getInfo() const;
    // Damaged entries (wrong types, bad widths, repeated identifiers) are skipped.
    void setup(const CDictionary& info);

    // The model or header to refresh after the columns changed, and who sorts after the descriptors changed.
    void setChangeProc(ChangeProc proc) { mChangeProc = std::move(proc); }
    void setSortProc(SortProc proc) { mSortProc = std::move(proc); }

    // Shows the columns' widths, visibility and the first sort descriptor in a header.
    void applyTo(QHeaderView& header) const;

    static constexpr double kMaximumWidth = 100000.0;

private:
    void didChange(bool columnsChanged = true);

    std::vector<TableColumn> mColumns;
    std::vector<SSortDescriptor> mSortDescriptors;
    ChangeProc mChangeProc;
    SortProc mSortProc;
};

// A model whose columns are a view's TableColumns: the column count and titles, reset when they change.
class TableColumnsModel : public QAbstractItemModel {
public:
    explicit TableColumnsModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    void setTableColumns(const TableColumns* columns);
    void tableColumnsDidChange();
    // The identifier of a model column, empty past the end.
    const std::string& getColumnIdentifier(int column) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TableColumns* mTableColumns = nullptr;
};
