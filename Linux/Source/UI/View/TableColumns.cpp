/*
 * Keeps a view's columns and sort order, saves and restores them as a dictionary, and supplies a
 * model with its column count and titles. Changes end in didChange, except a new width, which is
 * only stored. The view's callback then refreshes the model and calls applyTo for the header. A
 * new sort order also calls the sort listener, after the header was updated. Column i corresponds
 * to the header's logical section i, and identifiers link columns to stored entries and sort keys.
 */
#include "TableColumns.h"

#include "CArray.h"
#include "CDictionary.h"
#include "CString.h"

#include <QHeaderView>

#include <cmath>
#include <set>

namespace {

const CString sColumnsInfoKey("tableColumnsInfo");
const CString sSortDescriptorsInfoKey("sortDescriptorsInfo");
const CString sIdentifierKey("identifier");
const CString sWidthKey("width");
const CString sIsHiddenKey("isHidden");
const CString sKeyKey("key");
const CString sAscendingKey("ascending");

CString sToCString(const std::string& text)
{
    return CString(text.c_str(), (SInt32) text.size());
}

std::string sToString(const CString& text)
{
    return text.getCString().getBytes();
}

// Gives null both for an absent key and for a value of another type, so callers need one check for
// damaged data.
const SDictionaryValue* sValue(const CDictionary& dictionary, const CString& key, SDictionaryValue::EType type)
{
    if (!dictionary.contains(key))
        return nullptr;
    const SDictionaryValue& value = dictionary.getValue(key);
    return (value.mType == type) ? &value : nullptr;
}

bool sIsNumber(const SDictionaryValue& value)
{
    // This relies on the enum keeping its number types together between kFloat32 and kUInt64; a
    // type inserted between them would count as a number.
    return (value.mType >= SDictionaryValue::kFloat32) && (value.mType <= SDictionaryValue::kUInt64);
}

// A stored number or boolean; nothing for any other type.
std::optional<double> sNumber(const CDictionary& dictionary, const CString& key)
{
    if (!dictionary.contains(key))
        return std::nullopt;
    const SDictionaryValue& value = dictionary.getValue(key);
    // A boolean reads as 1 or 0, so flags are accepted whether they were stored as booleans or as
    // numbers.
    if (value.mType == SDictionaryValue::kBool)
        return CDictionary::getBool(&value, false) ? 1.0 : 0.0;
    if (!sIsNumber(value))
        return std::nullopt;
    return CDictionary::getFloat64(&value, 0.0);
}

const TArray<CDictionary>* sEntries(const CDictionary& info, const CString& key)
{
    const SDictionaryValue* value = sValue(info, key, SDictionaryValue::kArrayOfDictionaries);
    // Static because the returned pointer may refer to this fallback after the function has ended.
    static const TArray<CDictionary> sNone;
    return (value != nullptr) ? &CDictionary::getArrayOfDictionaries(value, sNone) : nullptr;
}

} // namespace

int TableColumns::getIndexOfColumn(const std::string& identifier) const
{
    for (size_t i = 0; i < mColumns.size(); i++) {
        if (mColumns[i].mIdentifier == identifier)
            return (int) i;
    }
    return -1;
}

void TableColumns::addTableColumn(const TableColumn& column)
{
    mColumns.push_back(column);
    didChange();
}

void TableColumns::setColumns(std::vector<TableColumn> columns)
{
    mColumns = std::move(columns);
    didChange();
}

// Only ever shortens the list: of three columns, a keep of 1 leaves the first, and a keep of 5
// leaves all three. The listener is told in either case.
void TableColumns::removeAllTableColumns(size_t keep)
{
    if (mColumns.size() > keep)
        mColumns.resize(keep);
    didChange();
}

// Sends no notification, since the width comes from the header itself and a notification would
// reset the model during the user's drag.
void TableColumns::setColumnWidth(size_t index, double width)
{
    if (index < mColumns.size())
        mColumns[index].mWidth = width;
}

void TableColumns::setSortDescriptors(std::vector<SSortDescriptor> descriptors)
{
    // An equal list stops here, so neither the header nor the sort listener runs for nothing.
    if (descriptors == mSortDescriptors)
        return;
    std::vector<SSortDescriptor> old = std::move(mSortDescriptors);
    mSortDescriptors = std::move(descriptors);
    // The new list is in place and the header shows it before the listener runs, so the listener
    // can read the new order here and compare it with the old one.
    didChange(false);
    if (mSortProc)
        mSortProc(old);
}

void TableColumns::clickColumn(size_t index)
{
    if (index >= mColumns.size())
        return;
    const std::string& key = mColumns[index].mIdentifier;
    // Works on a copy, because setSortDescriptors compares against the current list and would see
    // no change if that had been edited directly.
    std::vector<SSortDescriptor> descriptors = mSortDescriptors;
    if (!descriptors.empty() && (descriptors.front().mKey == key)) {
        descriptors.front().mAscending = !descriptors.front().mAscending;
    } else {
        // An earlier entry for the key is removed first, so it is not listed twice; the others
        // stay as lower-ranking keys. With a, b both ascending, a click on b gives b, a, and a
        // second click makes b descending.
        std::erase_if(descriptors, [&key](const SSortDescriptor& descriptor) { return descriptor.mKey == key; });
        descriptors.insert(descriptors.begin(), SSortDescriptor{key, true});
    }
    setSortDescriptors(std::move(descriptors));
}

// Titles are not stored; setup takes them from the columns that already exist.
CDictionary TableColumns::getInfo() const
{
    TNArray<CDictionary> columns;
    for (const TableColumn& column : mColumns) {
        CDictionary entry;
        entry.set(sIdentifierKey, sToCString(column.mIdentifier));
        entry.set(sWidthKey, (Float64) column.mWidth);
        entry.set(sIsHiddenKey, column.mIsHidden);
        columns.add(entry);
    }
    TNArray<CDictionary> descriptors;
    for (const SSortDescriptor& descriptor : mSortDescriptors) {
        CDictionary entry;
        entry.set(sKeyKey, sToCString(descriptor.mKey));
        entry.set(sAscendingKey, descriptor.mAscending);
        descriptors.add(entry);
    }
    CDictionary info;
    info.set(sColumnsInfoKey, columns);
    info.set(sSortDescriptorsInfoKey, descriptors);
    return info;
}

// Restores onto the existing columns, so these must have been added first. Stored entries set the
// order, and columns they don't mention follow in their current order with width and visibility
// unchanged. With columns a, b, c and stored entries c, x, a, c, the result is c, a, b: x is
// unknown and the second c is a repeat.
void TableColumns::setup(const CDictionary& info)
{
    std::vector<TableColumn> ordered;
    std::set<std::string> taken;
    if (const TArray<CDictionary>* entries = sEntries(info, sColumnsInfoKey)) {
        for (const CDictionary& entry : *entries) {
            const SDictionaryValue* identifierValue = sValue(entry, sIdentifierKey, SDictionaryValue::kString);
            std::optional<double> width = sNumber(entry, sWidthKey);
            std::optional<double> isHidden = sNumber(entry, sIsHiddenKey);
            if ((identifierValue == nullptr) || !width || !isHidden || !std::isfinite(*width) || (*width < 0.0) ||
                    (*width > kMaximumWidth))
                continue;
            std::string identifier = sToString(CDictionary::getString(identifierValue, CString()));
            int index = getIndexOfColumn(identifier);
            // The index is tested first, so an unknown identifier never enters the taken set.
            if ((index < 0) || !taken.insert(identifier).second)
                continue;
            TableColumn column = mColumns[(size_t) index];
            column.mWidth = *width;
            column.mIsHidden = *isHidden != 0.0;
            ordered.push_back(column);
        }
    }
    for (const TableColumn& column : mColumns) {
        if (!taken.contains(column.mIdentifier))
            ordered.push_back(column);
    }
    // The columns go in before the sort order, so the header can find the sorted column at its new
    // position.
    setColumns(std::move(ordered));

    std::vector<SSortDescriptor> descriptors;
    if (const TArray<CDictionary>* entries = sEntries(info, sSortDescriptorsInfoKey)) {
        for (const CDictionary& entry : *entries) {
            const SDictionaryValue* keyValue = sValue(entry, sKeyKey, SDictionaryValue::kString);
            std::optional<double> ascending = sNumber(entry, sAscendingKey);
            if ((keyValue != nullptr) && ascending)
                descriptors.push_back({sToString(CDictionary::getString(keyValue, CString())), *ascending != 0.0});
        }
    }
    // Information without a usable sort list clears the sort order. Keys are not checked against
    // the columns; applyTo shows no indicator for a first key that matches none.
    setSortDescriptors(std::move(descriptors));
}

void TableColumns::applyTo(QHeaderView& header) const
{
    // The header may have fewer sections than there are columns, for example before a model is
    // set.
    for (size_t i = 0; (i < mColumns.size()) && ((int) i < header.count()); i++) {
        header.setSectionHidden((int) i, mColumns[i].mIsHidden);
        // The header reports the rounded width back: 99.6 is applied as 100 and would replace the
        // stored value if the view did not ignore resizes while applying.
        if (!mColumns[i].mIsHidden)
            header.resizeSection((int) i, (int) std::lround(mColumns[i].mWidth));
    }
    int sorted = mSortDescriptors.empty() ? -1 : getIndexOfColumn(mSortDescriptors.front().mKey);
    header.setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        header.setSortIndicator(sorted, mSortDescriptors.front().mAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TableColumns::didChange(bool columnsChanged)
{
    if (mChangeProc)
        mChangeProc(columnsChanged);
}

// TableColumnsModel

void TableColumnsModel::setTableColumns(const TableColumns* columns)
{
    beginResetModel();
    // The pointer is borrowed, so the columns must live as long as the model uses them.
    mTableColumns = columns;
    endResetModel();
}

void TableColumnsModel::tableColumnsDidChange()
{
    beginResetModel();
    endResetModel();
}

// Returns a reference, valid until the columns change; the static empty string serves for a column
// out of range or a model without columns.
const std::string& TableColumnsModel::getColumnIdentifier(int column) const
{
    static const std::string sNone;
    if ((mTableColumns == nullptr) || (column < 0) || ((size_t) column >= mTableColumns->getColumns().size()))
        return sNone;
    return mTableColumns->getColumns()[(size_t) column].mIdentifier;
}

// The parent is ignored, so each level of an outline has the same number of columns.
int TableColumnsModel::columnCount(const QModelIndex& parent) const
{
    return (mTableColumns != nullptr) ? (int) mTableColumns->getColumns().size() : 0;
}

QVariant TableColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((orientation != Qt::Horizontal) || (role != Qt::DisplayRole) || (mTableColumns == nullptr) || (section < 0) ||
            ((size_t) section >= mTableColumns->getColumns().size()))
        return {};
    return QString::fromStdString(mTableColumns->getColumns()[(size_t) section].mTitle);
}
