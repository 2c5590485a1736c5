/*
 * Lets the user match each column of a table file to a metadata field, beside a preview of the
 * file's first lines. setUpForImporter drives the work: it reads the preview rows, makes one
 * pop-up and label per file column, wraps each pair in a record and then applies the saved
 * choices. The table model keeps no data and reads the window's two arrays directly, so a change
 * to them has to be followed by reload(). Records report changes through a callback that decides
 * again whether Import is enabled.
 */
#include "IdentifyFieldsWindow.h"

#include "CArray.h"
#include "CPreferences.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "StringsTable.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

struct IdentifyFieldsWindow::STableModel : QAbstractTableModel {
    explicit STableModel(const IdentifyFieldsWindow& window) : mWindow(window) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The row count follows the records, not the preview's fields, so there is one table row
        // for each pop-up even when the first lines are empty. A valid parent gets 0 because a
        // flat table has no child items.
        return parent.isValid() ? 0 : (int) mWindow.columnRecords().size();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kPreviewLineCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole) || !index.isValid())
            return QVariant();
        return mWindow.previewText(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if ((role != Qt::DisplayRole) || (orientation != Qt::Horizontal))
            return QVariant();
        return QString::number(section + 1);
    }
    // The model has no copy of its own to compare with, so it announces a full reset and the view
    // asks for the counts and cells again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    const IdentifyFieldsWindow& mWindow;
};

IdentifyFieldsWindow::IdentifyFieldsWindow(const char* stringsTable, QWidget* parent) :
        QFWindow(parent), mStringsTable(stringsTable), mTableModel(std::make_unique<STableModel>(*this))
{
    auto* layout = new QVBoxLayout(this);
    mHeaderLayout = new QVBoxLayout();
    layout->addLayout(mHeaderLayout);

    auto* body = new QHBoxLayout();
    auto* scrollArea = new QScrollArea(this);
    scrollArea->setObjectName("columnsScrollArea");
    scrollArea->setWidgetResizable(true);
    scrollArea->setMinimumWidth(380);
    mColumnsView = new QWidget(scrollArea);
    mColumnsView->setObjectName("columnsView");
    mColumnsLayout = new QGridLayout(mColumnsView);
    mColumnsLayout->setColumnStretch(1, 1);
    scrollArea->setWidget(mColumnsView);
    body->addWidget(scrollArea);

    auto* previewLayout = new QVBoxLayout();
    previewLayout->addWidget(new QLabel(localized("previewTitle"), this));
    mTableView = new QFTableView(this);
    mTableView->setObjectName("tableView");
    mTableView->setModel(mTableModel.get());
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    mTableView->setWordWrap(false);
    mTableView->verticalHeader()->hide();
    mTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    previewLayout->addWidget(mTableView);
    body->addLayout(previewLayout, 1);
    layout->addLayout(body, 1);

    mButtonLayout = new QHBoxLayout();
    mButtonLayout->addStretch();
    layout->addLayout(mButtonLayout);
    mCancelButton = new QPushButton(localized("cancelButtonTitle"), this);
    mCancelButton->setObjectName("cancelButton");
    mImportButton = new QPushButton(localized("importButtonTitle"), this);
    mImportButton->setObjectName("importButton");
    mImportButton->setDefault(true);
    mButtonLayout->addWidget(mCancelButton);
    mButtonLayout->addWidget(mImportButton);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(mImportButton, &QPushButton::clicked, this, [this] { import(); });
    setShouldCloseHandler([this] {
        cancel();
        return false;
    });
    resize(860, 520);
}

IdentifyFieldsWindow::~IdentifyFieldsWindow()
{
    // The records let go of their pop-ups before the widgets go.
    mColumnRecordsArray.clear();
}

QString IdentifyFieldsWindow::localized(const char* key) const
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(mStringsTable), CString(key)));
}

// The kind is needed since the two tag runs overlap: with 150 columns, tag 250 is on the pop-up of
// column index 149 and on the label of column index 49.
QWidget* IdentifyFieldsWindow::viewWithTag(int tag, bool isPopUp) const
{
    for (QWidget* child : mColumnsView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant value = child->property(kTagProperty);
        bool isKind = (dynamic_cast<PopUpButton*>(child) != nullptr) == isPopUp;
        if (isKind && value.isValid() && (value.toInt() == tag))
            return child;
    }
    return nullptr;
}

// Rows and columns are swapped against the file: row 0, column 2 reads mFirstLinesArray[2][0], the
// first field of the third line. Lines may differ in length, so a row past the end of a short line
// gives an empty text.
QString IdentifyFieldsWindow::previewText(int row, int column) const
{
    if ((column < 0) || ((size_t) column >= mFirstLinesArray.size()) || (row < 0))
        return QString();
    const std::vector<CString>& line = mFirstLinesArray[(size_t) column];
    return ((size_t) row < line.size()) ? PaneTexts::oneLine(line[(size_t) row]) : QString();
}

void IdentifyFieldsWindow::setUpForImporter()
{
    mColumnRecordsArray.clear();
    mFirstLinesArray.clear();
    TNArray<TArray<CString>> rows;
    readPreviewRows(kPreviewLineCount, rows);
    size_t widest = 0;
    for (UInt32 i = 0; (i < rows.getCount()) && (i < (UInt32) kPreviewLineCount); i++) {
        std::vector<CString> line;
        const TArray<CString>& fields = rows[i];
        for (UInt32 field = 0; (field < fields.getCount()) && (field < (UInt32) kMaximumColumnCount); field++)
            line.push_back(fields[field]);
        widest = std::max(widest, line.size());
        mFirstLinesArray.push_back(std::move(line));
    }
    // Lines of 3, 5 and 4 fields give five pairs. With no rows widest is 0, and the clamp still
    // gives one pair.
    makeColumnControls(std::clamp((int) widest, 1, kMaximumColumnCount));
    makeColumnRecords();

    // Saved choices are applied by position. With six saved and four columns the last two are
    // ignored; with fewer saved, the remaining columns keep what their new record started with.
    TNumericArray<UInt32> selections = CPreferences::getUInt32Array(columnSelectionsPref(), CString::mEmpty);
    for (UInt32 i = 0; (i < selections.getCount()) && (i < (UInt32) mColumnRecordsArray.size()); i++)
        mColumnRecordsArray[i]->setMetadataID(selections[i]);
    mTableModel->reload();
    // Needed even after the loop, which sets nothing when no choices are saved and would then
    // leave Import as it was for the previous file.
    columnRecordUpdatedNotification();
}

void IdentifyFieldsWindow::makeColumnControls(int count)
{
    // The records refer to the pop-ups deleted next, so they have to go first.
    mColumnRecordsArray.clear();
    // Deleted at once rather than with deleteLater: makeColumnRecords searches the same parent
    // right afterwards and would otherwise find old controls with the same tags.
    for (QWidget* child : mColumnsView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    for (int i = 0; i < count; i++) {
        auto* popUp = new PopUpButton(mColumnsView);
        popUp->setProperty(kTagProperty, kFirstPopUpTag + i);
        popUp->setObjectName(QStringLiteral("popUp%1").arg(kFirstPopUpTag + i));
        popUp->setMinimumWidth(170);
        auto* field = new QLabel(mColumnsView);
        field->setProperty(kTagProperty, kFirstTextFieldTag + i);
        field->setObjectName(QStringLiteral("textField%1").arg(kFirstTextFieldTag + i));
        field->setMinimumWidth(140);
        mColumnsLayout->addWidget(popUp, i, 0);
        mColumnsLayout->addWidget(field, i, 1);
    }
    mColumnsLayout->setRowStretch(count, 1);
}

void IdentifyFieldsWindow::makeColumnRecords()
{
    mColumnRecordsArray.clear();
    // Past 100 columns the pop-ups' tags run into the fields' (tag 201 is both): each kind is looked up apart.
    std::map<int, PopUpButton*> popUps;
    std::map<int, QLabel*> fields;
    for (QWidget* child : mColumnsView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant value = child->property(kTagProperty);
        if (!value.isValid())
            continue;
        if (auto* popUp = dynamic_cast<PopUpButton*>(child))
            popUps[value.toInt()] = popUp;
        else if (auto* field = dynamic_cast<QLabel*>(child))
            fields[value.toInt()] = field;
    }
    // A pop-up belongs to the label tagged 100 higher, so 101 and 201 give column 0, 102 and 202
    // column 1. With three pairs the loop ends at tag 204, as there is no pop-up 104.
    for (int tag = kFirstTextFieldTag;; tag++) {
        auto popUp = popUps.find(tag - 100);
        auto field = fields.find(tag);
        if ((popUp == popUps.end()) || (field == fields.end()))
            break;
        PopUpButton* popUpButton = popUp->second;
        QLabel* textField = field->second;
        std::unique_ptr<IdentifyFieldsColumnRecord> record = newColumnRecord(tag - kFirstTextFieldTag, popUpButton,
                                                                            textField);
        record->setUpdatedProc([this](IdentifyFieldsColumnRecord&) { columnRecordUpdatedNotification(); });
        mColumnRecordsArray.push_back(std::move(record));
    }
    mTableModel->reload();
}

void IdentifyFieldsWindow::columnRecordUpdatedNotification()
{
    mImportButton->setEnabled(canImport());
}

// Written in column order under the preference that setUpForImporter reads, so position is the
// only link between a stored choice and its column.
void IdentifyFieldsWindow::storeColumnSelections(const TNumericArray<unsigned int>& selections) const
{
    CPreferences::set(columnSelectionsPref(), selections);
}
