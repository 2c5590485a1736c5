/*
 * Lets the user pick and rename regions before an export, working on copies of their flags and
 * names. Setup fills two parallel arrays from the region list, the model reads and edits them
 * through the window by column identifier and row, and writeValues() copies them back by position.
 * Row n of the table, entry n of both arrays and region n of the list belong together, so the
 * arrays have to be filled in step and the model reloaded afterwards. The OK button depends on the
 * include flags and is refreshed after setup and after an edit of a flag.
 */
#include "AudioEditActionExportRegionsWindow.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"
#include "QFTableView.h"
#include "SettingsControlGroups.h"
#include "WidgetNames.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using WidgetNames::named;

// MARK: AudioEditActionExportRegionsModel

AudioEditActionExportRegionsModel::AudioEditActionExportRegionsModel(AudioEditActionExportRegionsWindow& window) :
        mWindow(window)
{
}

QModelIndex AudioEditActionExportRegionsModel::index(int row, int column, const QModelIndex& parent) const
{
    // A position outside the table gives an invalid index, which data(), flags() and setData()
    // each turn away before they ask the window.
    return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column >= 0) && (column < columnCount()))
            ? createIndex(row, column)
            : QModelIndex();
}

QModelIndex AudioEditActionExportRegionsModel::parent(const QModelIndex&) const
{
    return {};
}

int AudioEditActionExportRegionsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children here; without the 0 the whole table
    // would appear again beneath each cell.
    return parent.isValid() ? 0 : mWindow.numberOfRowsInTableView();
}

bool AudioEditActionExportRegionsModel::isIncludeColumn(const QModelIndex& index) const
{
    return getColumnIdentifier(index.column()) == AudioEditActionExportRegionsWindow::kIncludeInExportColumn;
}

QVariant AudioEditActionExportRegionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    QVariant value = mWindow.objectValueForTableColumn(getColumnIdentifier(index.column()), index.row());
    // The flag is served as a check state alone. Returning nothing for the display role keeps the
    // word "true" or "false" from being drawn beside the box.
    if (isIncludeColumn(index))
        return (role == Qt::CheckStateRole) ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    return ((role == Qt::DisplayRole) || (role == Qt::EditRole)) ? value : QVariant();
}

Qt::ItemFlags AudioEditActionExportRegionsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The two columns are edited in different ways: the flag by its box, with no text editor, and
    // the name by a text editor, with no box.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (isIncludeColumn(index) ? Qt::ItemIsUserCheckable
                                                                              : Qt::ItemIsEditable);
}

bool AudioEditActionExportRegionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Each column takes just the role that it serves, a check state for the flag and edited text
    // for the name. Anything else returns false and changes nothing.
    if (!index.isValid() || (role != (isIncludeColumn(index) ? Qt::CheckStateRole : Qt::EditRole)))
        return false;
    // The check state arrives as a number: Qt::Checked (2) becomes true, while unchecked (0) and
    // partially checked (1) become false.
    QVariant objectValue = isIncludeColumn(index) ? QVariant(value.toInt() == Qt::Checked) : value;
    mWindow.setObjectValueForTableColumn(objectValue, getColumnIdentifier(index.column()), index.row());
    // Sent after the window has stored the value, because a view answers the signal by reading the
    // cell again through data().
    emit dataChanged(index, index);
    return true;
}

void AudioEditActionExportRegionsModel::reload()
{
    // A reset makes the view drop its old indexes and selection and ask for the row count anew, as
    // new regions can differ in number from the former ones.
    beginResetModel();
    endResetModel();
}

// MARK: AudioEditActionExportRegionsWindow

AudioEditActionExportRegionsWindow::AudioEditActionExportRegionsWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionExportRegionsWindow", parent),
        mModel(std::make_unique<AudioEditActionExportRegionsModel>(*this)),
        mTableView(named(new QFTableView(this), "tableView"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    TableColumns& columns = mTableView->getTableColumns();
    columns.addTableColumn(TableColumn{kIncludeInExportColumn,
                                       getLocalizedString("includeInExportColumnTitle").toStdString(), 60.0, false});
    columns.addTableColumn(TableColumn{kNameColumn, getLocalizedString("nameColumnTitle").toStdString(), 260.0,
                                       false});
    mTableView->setModel(mModel.get());
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A plain click on a name just selects its row; editing takes a double click or the platform's
    // edit key.
    mTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    // One height for every row: nothing is measured per region.
    mTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mTableView->verticalHeader()->hide();
    mTableView->setMinimumSize(360, 240);
    getBody().addWidget(mTableView);
    setRemoveButtonShown(false);
    finishLayout();
}

// Members are destroyed before the QWidget base deletes its children, so mModel would be gone
// while the table still pointed to it. Detaching the model here closes that gap.
AudioEditActionExportRegionsWindow::~AudioEditActionExportRegionsWindow()
{
    // The table's model goes before the table would ask it anything more.
    mTableView->setModel(nullptr);
}

void AudioEditActionExportRegionsWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionExportRegionsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    // Without metadata the list is null and both arrays stay empty: the table has no rows, OK is
    // disabled and writeValues() writes nothing.
    mRegionList = (request.mMediaFileMetadata != nullptr) ? &request.mMediaFileMetadata->getEditableRegions() : nullptr;
    // Both arrays start empty on each setup; otherwise the new regions would be appended to the
    // earlier ones and the rows would no longer match the list.
    mRegionIncludeInExportArray.clear();
    mRegionNamesArray.clear();
    if (mRegionList != nullptr)
        for (const CRegion* region : *mRegionList) {
            mRegionIncludeInExportArray.push_back(region->mIncludeInExport);
            mRegionNamesArray.push_back(region->mName);
        }
    mModel->reload();
    updateUI();
}

int AudioEditActionExportRegionsWindow::numberOfRowsInTableView() const
{
    // The names stand for both arrays, which setup always fills in pairs, so a row that passes
    // this bound is valid for the flags too.
    return (int) mRegionNamesArray.size();
}

QVariant AudioEditActionExportRegionsWindow::objectValueForTableColumn(const std::string& column, int row) const
{
    if ((row < 0) || (row >= numberOfRowsInTableView()))
        return {};
    if (column == kIncludeInExportColumn)
        return QVariant((bool) mRegionIncludeInExportArray[(size_t) row]);
    return SettingsControls::toQString(mRegionNamesArray[(size_t) row]);
}

void AudioEditActionExportRegionsWindow::setObjectValueForTableColumn(const QVariant& value, const std::string& column,
                                                                      int row)
{
    if ((row < 0) || (row >= numberOfRowsInTableView()))
        return;
    if (column == kIncludeInExportColumn) {
        // Only a flag can change whether OK is allowed, so this branch refreshes the button and
        // the name branch does not.
        mRegionIncludeInExportArray[(size_t) row] = value.toBool();
        updateUI();
        return;
    }
    // An edit that leaves the text as shown keeps the stored name, which the text may not spell exactly.
    CString& name = mRegionNamesArray[(size_t) row];
    if (value.toString() != SettingsControls::toQString(name))
        name = SettingsControls::toCString(value.toString());
}

void AudioEditActionExportRegionsWindow::updateUI()
{
    // OK needs at least one chosen region: flags of false, true enable it, while false, false or
    // no rows at all make the search run to the end and disable it.
    getOKButton()->setEnabled(std::find(mRegionIncludeInExportArray.begin(), mRegionIncludeInExportArray.end(),
                                        true) != mRegionIncludeInExportArray.end());
}

void AudioEditActionExportRegionsWindow::writeValues()
{
    // The smaller count keeps both the list and the arrays within bounds if their lengths differ:
    // with 5 regions and 3 rows, regions 0 to 2 are written.
    UInt32 count = (mRegionList != nullptr) ? std::min(mRegionList->getCount(), (UInt32) mRegionNamesArray.size()) : 0;
    for (UInt32 row = 0; row < count; row++) {
        // Regions are matched by position, not by name or identity, so the list must still be in
        // the order it had at setup.
        CRegion* region = (*mRegionList)[row];
        region->mIncludeInExport = mRegionIncludeInExportArray[row];
        region->mName = mRegionNamesArray[row];
    }
}
