/*
 * Lists the registry's extension sets and runs the sheet that edits one. The table model keeps no
 * copy: cells are fetched from the registry by row number, so a change to the sets has to be
 * followed by reloadTable. New and edit both go through beginEditsForSplitAudioFileExtensionSet
 * and end in extensionSetSheetDidEnd, with mSplitAudioFileExtensionSetToRemoveOnCancel telling the
 * two apart. loadView must run before any call that touches the table or the buttons.
 * commitChanges saves the sets, and cancelChanges loads them afresh.
 */
#include "SplitAudioFileExtensionSetsViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "CSplitAudioFileRegistry.h"
#include "ExtensionListWindow.h"
#include "ItemViewAdditions.h"
#include "PaneTexts.h"
#include "QFTableView.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTable = "SplitAudioFileExtensionSets";
// Columns are told apart by these names rather than by position; a column that matches neither
// shows the extensions.
const std::string kChannelsIdentifier = "channels";
const std::string kDefaultIdentifier = "default";
// What a new set starts as: two channels, "1" and "2".
constexpr UInt16 kNewSetChannelMap = 2;

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

QString sDefaultToolTip(const CSplitAudioFileExtensionSet& set, bool isDefault)
{
    UInt8 count = CSplitAudioFileRegistry::getChannelCount(set);
    QString text = isDefault ? QStringLiteral("This extension set will be used when exporting ")
                             : QStringLiteral("Click to use this extension set when exporting ");
    // A count of 1 ends in "1 channel", a count of 6 in "6 channels".
    return text + ((count == 1) ? QStringLiteral("1 channel") : QString::number(count) + QStringLiteral(" channels"));
}

} // namespace

// Every set of the registry, in its order: arrangement, default box, extensions.
class SplitAudioFileExtensionSetsModel : public TableColumnsModel {
public:
    explicit SplitAudioFileExtensionSetsModel(std::function<void()> defaultChanged) :
            mDefaultChanged(std::move(defaultChanged))
    {
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column >= 0) && (column < columnCount()))
                ? createIndex(row, column)
                : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The 0 here and in setAt asks for the sets of all channel counts. Both must pass the same
        // value, or row numbers would no longer match the registry's indexes.
        return parent.isValid() ? 0 : (int) CSplitAudioFileRegistry::getExtensionSetCount(0);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        bool isDefault = false;
        const CSplitAudioFileExtensionSet* set = setAt(index, &isDefault);
        if (set == nullptr)
            return {};
        const std::string& identifier = getColumnIdentifier(index.column());
        // This column answers only for its box and its tooltip; the empty value for other roles
        // leaves the cell without text.
        if (identifier == kDefaultIdentifier) {
            if (role == Qt::CheckStateRole)
                return isDefault ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::ToolTipRole)
                return sDefaultToolTip(*set, isDefault);
            return {};
        }
        // The tooltip repeats the cell's text, which a narrow column may cut off. The check-state
        // role gets an empty value, so these columns show no box.
        if ((role != Qt::DisplayRole) && (role != Qt::ToolTipRole))
            return {};
        if (identifier == kChannelsIdentifier)
            return PaneTexts::toQString(
                    CAudioTrackMediaInfo::sGetChannelsAsString(CSplitAudioFileRegistry::getChannelMap(*set), true));
        return PaneTexts::oneLine(CSplitAudioFileRegistry::getExtensionsAsString(*set));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The checkable flag is what lets a click on the box reach setData.
        return (getColumnIdentifier(index.column()) == kDefaultIdentifier) ? (flags | Qt::ItemIsUserCheckable) : flags;
    }
    // Only ticking a box does something: the set becomes its count's one default. Clearing the default's box
    // changes nothing, so every count keeps a default.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const CSplitAudioFileExtensionSet* set = setAt(index, nullptr);
        if ((set == nullptr) || (role != Qt::CheckStateRole) ||
                (getColumnIdentifier(index.column()) != kDefaultIdentifier) ||
                (value.value<Qt::CheckState>() != Qt::Checked))
            return false;
        // The callback reloads the whole table instead of emitting dataChanged for this index,
        // because the box of the former default, in another row, changes as well.
        CSplitAudioFileRegistry::setDefaultExtensionSet(*set);
        mDefaultChanged();
        return true;
    }
    // There is no data to swap: the empty reset makes the view drop what it knows, its selection
    // included, and ask again. The controller's reloadTable wraps this and puts the selection
    // back.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // Null for an invalid index or a row that is gone. isDefault may be null when the caller has
    // no use for it.
    const CSplitAudioFileExtensionSet* setAt(const QModelIndex& index, bool* isDefault) const
    {
        if (!index.isValid() || (index.row() >= rowCount()))
            return nullptr;
        return CSplitAudioFileRegistry::getExtensionSetAtIndex((UInt32) index.row(), isDefault, 0);
    }

    std::function<void()> mDefaultChanged;
};

SplitAudioFileExtensionSetsViewController::SplitAudioFileExtensionSetsViewController() = default;

SplitAudioFileExtensionSetsViewController::~SplitAudioFileExtensionSetsViewController()
{
    // The sheet is a child of the window, not of the view, so it needs its own delete. Both
    // QPointers read null if Qt has already destroyed the widget. The view goes here, before
    // mTableModel is destroyed as a member, so the table does not outlive its model.
    delete mExtensionListWindow.data();
    delete mView.data();
}

// The controller is no QObject, so the connections use mView as their context and end when the
// view is destroyed.
QWidget* SplitAudioFileExtensionSetsViewController::loadView()
{
    mView = new QWidget();
    mView->setObjectName(QStringLiteral("SplitAudioFileExtensionSetsView"));
    auto* layout = new QVBoxLayout(mView);
    mTableView = new QFTableView(mView);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->getTableColumns().addTableColumn(
            TableColumn{kChannelsIdentifier, sLocalized("channelsColumnTitle").toStdString(), 120.0, false});
    mTableView->getTableColumns().addTableColumn(
            TableColumn{kDefaultIdentifier, sLocalized("defaultColumnTitle").toStdString(), 60.0, false});
    mTableView->getTableColumns().addTableColumn(
            TableColumn{"extensions", sLocalized("extensionsColumnTitle").toStdString(), 240.0, false});
    mTableModel = std::make_unique<SplitAudioFileExtensionSetsModel>([this] { reloadTable(); });
    mTableView->setModel(mTableModel.get());
    NSTableViewAdditions::setUpSingleSelectionList(*mTableView);
    layout->addWidget(mTableView);
    // setModel installs a new selection model, so this connection has to come after it.
    QObject::connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, mView,
                     [this] { tableViewSelectionDidChange(); });
    QObject::connect(mTableView, &QAbstractItemView::doubleClicked, mView, [this] { editExtensionSet(); });

    auto* buttons = new QHBoxLayout();
    mNewButton = new QPushButton(sLocalized("newButtonTitle"), mView);
    mNewButton->setObjectName(QStringLiteral("newButton"));
    mEditButton = new QPushButton(sLocalized("editButtonTitle"), mView);
    mEditButton->setObjectName(QStringLiteral("editButton"));
    mRemoveButton = new QPushButton(sLocalized("removeButtonTitle"), mView);
    mRemoveButton->setObjectName(QStringLiteral("removeButton"));
    for (QPushButton* button : {mNewButton, mEditButton, mRemoveButton})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(mNewButton, &QPushButton::clicked, mView, [this] { newExtensionSet(); });
    QObject::connect(mEditButton, &QPushButton::clicked, mView, [this] { editExtensionSet(); });
    QObject::connect(mRemoveButton, &QPushButton::clicked, mView, [this] { removeExtensionSet(); });
    // Nothing is selected yet, so Edit and Remove start out disabled.
    tableViewSelectionDidChange();

    return mView;
}

// A reload keeps the selected row while the table still has it.
void SplitAudioFileExtensionSetsViewController::reloadTable()
{
    // Read before the reset clears the selection. The row number is kept, not the set: removing
    // row 2 of five leaves the following set selected, while removing row 4, the last, leaves
    // none, as 4 is not below the new count of 4.
    int selected = getSelectedRow();
    mTableModel->reload();
    if ((selected >= 0) && (selected < mTableModel->rowCount()))
        mTableView->selectRow(selected, false);
    // A model reset clears the selection without emitting selectionChanged, so the buttons are
    // brought up to date by hand.
    tableViewSelectionDidChange();
}

int SplitAudioFileExtensionSetsViewController::getSelectedRow() const
{
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void SplitAudioFileExtensionSetsViewController::tableViewSelectionDidChange()
{
    bool hasSelection = getSelectedRow() >= 0;
    mEditButton->setEnabled(hasSelection);
    mRemoveButton->setEnabled(hasSelection);
}

// The set joins the registry before the sheet opens, so the sheet edits it like any other; the
// remembered pointer is what lets a cancel take it out again.
void SplitAudioFileExtensionSetsViewController::newExtensionSet()
{
    mSplitAudioFileExtensionSetToRemoveOnCancel = CSplitAudioFileRegistry::addExtensionSet(kNewSetChannelMap);
    beginEditsForSplitAudioFileExtensionSet(mSplitAudioFileExtensionSetToRemoveOnCancel);
}

void SplitAudioFileExtensionSetsViewController::editExtensionSet()
{
    int row = getSelectedRow();
    if (row < 0)
        return;
    // Cleared so that cancelling the edit of an existing set does not remove it; the sheet itself
    // puts its old values back.
    mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    beginEditsForSplitAudioFileExtensionSet(CSplitAudioFileRegistry::getExtensionSetAtIndex((UInt32) row, nullptr, 0));
}

void SplitAudioFileExtensionSetsViewController::removeExtensionSet()
{
    int row = getSelectedRow();
    if (row < 0)
        return;
    if (CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex((UInt32) row, nullptr, 0))
        CSplitAudioFileRegistry::removeExtensionSet(*set);
    reloadTable();
}

void SplitAudioFileExtensionSetsViewController::beginEditsForSplitAudioFileExtensionSet(
        CSplitAudioFileExtensionSet* set)
{
    if (set == nullptr)
        return;
    QWidget* window = mView->window();
    auto* sheet = new ExtensionListWindow(window);
    // The sheet is filled and connected before it opens, so its end cannot be missed.
    sheet->setupWithSplitAudioFileExtensionSet(set);
    QObject::connect(sheet, &QDialog::finished, mView, [this](int code) { extensionSetSheetDidEnd(code); });
    if (!WindowSheets::openSheet(window, sheet)) {
        // Another sheet is up: this one never shows, and a new set it was for goes with it.
        extensionSetSheetDidEnd(ExtensionListWindow::kCodeCancel);
        return;
    }
    // Recorded only after a successful opening, so the getter does not hand out a sheet that was
    // refused.
    mExtensionListWindow = sheet;
}

// Ends an edit for either code. It also runs when the opening was refused and no sheet was
// recorded, hence the null test.
void SplitAudioFileExtensionSetsViewController::extensionSetSheetDidEnd(int code)
{
    if (mExtensionListWindow != nullptr) {
        mExtensionListWindow->hide();
        // This normally runs inside the sheet's own finished signal, so the deletion waits for the
        // event loop; deleting at once would destroy the sender while it is still emitting.
        mExtensionListWindow->deleteLater();
        mExtensionListWindow = nullptr;
    }
    // A sheet that ran has by now restored the new set and dropped its pointer to it, so the set
    // can leave the registry.
    if ((code == ExtensionListWindow::kCodeCancel) && (mSplitAudioFileExtensionSetToRemoveOnCancel != nullptr))
        CSplitAudioFileRegistry::removeExtensionSet(*mSplitAudioFileExtensionSetToRemoveOnCancel);
    // After a removal the pointer would dangle, and after OK the new set is there to stay.
    mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    reloadTable();
}

void SplitAudioFileExtensionSetsViewController::commitChanges()
{
    CSplitAudioFileRegistry::saveExtensionSets();
}

// Loading comes first, so that the reload fetches its rows from the sets just read. The model
// holds no set pointers of its own that this could leave stale.
void SplitAudioFileExtensionSetsViewController::cancelChanges()
{
    CSplitAudioFileRegistry::loadExtensionSets();
    reloadTable();
}
