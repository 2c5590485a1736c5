/*
 * Edits a private list of naming options through a one-column table and a sheet, and hands the
 * list to the registry on commit. loadView() has to come first: it builds the widgets and the
 * model that the other methods use without checking. The table model reads the controller's array
 * directly, so each change to the array is followed by reloadTable(), which also brings the
 * buttons up to date. New and Edit share beginEditsForNamingOption(), and
 * namingOptionSheetDidEnd() tells them apart by whether mEditNamingOptionToAddOnOK holds an
 * option.
 */
#include "NamingOptionsViewController.h"

#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "NamingOptionSettingsWindow.h"
#include "PaneTexts.h"
#include "QFTableView.h"
#include "WindowSheets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const TableColumn kNameColumn{"name", "Naming Option", 300.0, false};

} // namespace

// The one column: each option's name on one line, its tool tip the whole name.
class NamingOptionsTableModel : public TableColumnsModel {
public:
    // Keeps a reference, not a copy: the array must outlive the model, which the order of the
    // controller's members ensures.
    explicit NamingOptionsTableModel(const TPtrArray<CNamingOption*>& options) : mOptions(options) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // The model is a flat list, so only column 0 of an existing row under the root gets an
        // index. With 3 options, row 3 is refused.
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column == 0)) ? createIndex(row, column)
                                                                                        : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : (int) mOptions.getCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index made before a removal can lie past the end; it gets an empty value instead of
        // reading outside the array.
        if (!index.isValid() || (index.row() >= rowCount()))
            return {};
        const CString& name = mOptions[(UInt32) index.row()]->getName();
        switch (role) {
            case Qt::DisplayRole: return PaneTexts::oneLine(name);
            case Qt::ToolTipRole: return PaneTexts::toQString(name);
            default: return {};
        }
    }
    // The array has already changed when this is called, so the reset encloses no work; it makes
    // the views read everything again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const TPtrArray<CNamingOption*>& mOptions;
};

// Constructor and destructor are defined here because the unique_ptr members need the complete
// types, which the header only declares.
NamingOptionsViewController::NamingOptionsViewController() = default;

// The view goes before the members are destroyed, so the table never outlives its model or the
// array. Both pointers are QPointers: a widget that its Qt parent has already deleted reads as
// null, and deleting null does nothing.
NamingOptionsViewController::~NamingOptionsViewController()
{
    delete mNamingOptionSettingsWindow.data();
    delete mView.data();
}

QWidget* NamingOptionsViewController::loadView()
{
    // Must precede the filling, since reloadTable() needs the model and the buttons.
    buildView();
    mEditNamingOptions.removeAll();
    for (CNamingOption* copy : CNamingOptionsRegistry::copyNamingOptions())
        mEditNamingOptions.add(copy);
    reloadTable();
    QObject::connect(mTableView, &QAbstractItemView::doubleClicked, mView, [this] { editNamingOption(); });
    mDisallowSpacesCheckBox->setChecked(CNamingOptionsRegistry::isSpacesDisallowed());

    return mView;
}

void NamingOptionsViewController::buildView()
{
    mView = new QWidget();
    mView->setObjectName("NamingOptionsView");
    auto* layout = new QVBoxLayout(mView);
    mTableView = new QFTableView(mView);
    mTableView->setObjectName("namingOptionsTableView");
    mTableView->getTableColumns().addTableColumn(kNameColumn);
    mTableModel = std::make_unique<NamingOptionsTableModel>(mEditNamingOptions);
    mTableView->setModel(mTableModel.get());
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setWordWrap(false);
    mTableView->setTextElideMode(Qt::ElideRight);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->hide();
    layout->addWidget(mTableView);
    // Has to follow setModel(), which gives the table a new selection model; a connection made
    // earlier would watch the old one.
    QObject::connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, mView,
                     [this] { tableViewSelectionDidChange(); });

    auto* buttons = new QHBoxLayout();
    mNewButton = new QPushButton(QStringLiteral("New..."), mView);
    mNewButton->setObjectName("newButton");
    mEditButton = new QPushButton(QStringLiteral("Edit..."), mView);
    mEditButton->setObjectName("editButton");
    mRemoveButton = new QPushButton(QStringLiteral("Remove"), mView);
    mRemoveButton->setObjectName("removeButton");
    for (QPushButton* button : {mNewButton, mEditButton, mRemoveButton})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(mNewButton, &QPushButton::clicked, mView, [this] { newNamingOption(); });
    QObject::connect(mEditButton, &QPushButton::clicked, mView, [this] { editNamingOption(); });
    QObject::connect(mRemoveButton, &QPushButton::clicked, mView, [this] { removeNamingOption(); });

    mDisallowSpacesCheckBox = new QCheckBox(QStringLiteral("Do not allow spaces in file names"), mView);
    mDisallowSpacesCheckBox->setObjectName("disallowSpacesCheckBox");
    layout->addWidget(mDisallowSpacesCheckBox);
}

// Qt clears the selection on a model reset without sending selectionChanged, so the buttons are
// updated by hand. After a reload, Edit and Remove stay disabled until a row is chosen again.
void NamingOptionsViewController::reloadTable()
{
    mTableModel->reload();
    tableViewSelectionDidChange();
}

// The table allows a single selected row, so the first entry is the only one. The model never
// reorders, so this row is also the index in mEditNamingOptions.
int NamingOptionsViewController::getSelectedRow() const
{
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void NamingOptionsViewController::tableViewSelectionDidChange()
{
    bool hasSelection = getSelectedRow() >= 0;
    mEditButton->setEnabled(hasSelection);
    mRemoveButton->setEnabled(hasSelection);
}

// The new option stays outside the list while its sheet is open, so Cancel has nothing to take
// back from the table.
void NamingOptionsViewController::newNamingOption()
{
    mEditNamingOptionToAddOnOK = std::make_unique<CNamingOption>();
    beginEditsForNamingOption(mEditNamingOptionToAddOnOK.get());
}

void NamingOptionsViewController::editNamingOption()
{
    int row = getSelectedRow();
    if (row < 0)
        return;

    // With no pending option, OK adds nothing: the sheet writes straight into the option that is
    // already in the list.
    mEditNamingOptionToAddOnOK.reset();
    beginEditsForNamingOption(mEditNamingOptions[(UInt32) row]);
}

void NamingOptionsViewController::removeNamingOption()
{
    int row = getSelectedRow();
    if (row < 0)
        return;

    mEditNamingOptions.removeAtIndex((UInt32) row);
    reloadTable();
}

void NamingOptionsViewController::beginEditsForNamingOption(CNamingOption* option)
{
    QWidget* window = mView->window();
    auto* sheet = new NamingOptionSettingsWindow(window);
    sheet->setupWithNamingOption(option);
    // Connected before the sheet opens, so its end cannot be missed. With mView as the context, a
    // sheet that ends after the view is gone calls nothing.
    QObject::connect(sheet, &QDialog::finished, mView, [this](int code) { namingOptionSheetDidEnd(code); });
    if (!WindowSheets::openSheet(window, sheet)) {
        // Another sheet is up: this one never shows, and a new option it was for goes with it.
        mEditNamingOptionToAddOnOK.reset();
        return;
    }
    // Recorded only after a successful opening, so a refused sheet never replaces the one on
    // record.
    mNamingOptionSettingsWindow = sheet;
}

void NamingOptionsViewController::namingOptionSheetDidEnd(int code)
{
    if (mNamingOptionSettingsWindow != nullptr) {
        mNamingOptionSettingsWindow->hide();
        // This runs inside the sheet's own finished signal, so the sheet is deleted later from the
        // event loop; deleting it at once would destroy the sender while it is still emitting.
        mNamingOptionSettingsWindow->deleteLater();
        mNamingOptionSettingsWindow = nullptr;
    }
    // After New and OK the pending option moves into the list, and release() keeps the reset below
    // from deleting it. After Cancel, that reset discards it. After an edit the pointer is null
    // and only the reload matters.
    if ((code == NamingOptionSettingsWindow::kCodeOK) && (mEditNamingOptionToAddOnOK != nullptr))
        mEditNamingOptions.add(mEditNamingOptionToAddOnOK.release());
    mEditNamingOptionToAddOnOK.reset();
    reloadTable();
}

// Until this call the edits live only in the controller's list and check box.
void NamingOptionsViewController::commitChanges()
{
    CNamingOptionsRegistry::setNamingOptions(mEditNamingOptions);
    CNamingOptionsRegistry::setSpacesDisallowed(mDisallowSpacesCheckBox->isChecked() ? 1 : 0);
}

// Drops the edited copies, takes new ones from the registry and sets the check box back to the
// registry's value.
void NamingOptionsViewController::cancelChanges()
{
    mEditNamingOptions.removeAll();
    for (CNamingOption* copy : CNamingOptionsRegistry::copyNamingOptions())
        mEditNamingOptions.add(copy);
    reloadTable();
    mDisallowSpacesCheckBox->setChecked(CNamingOptionsRegistry::isSpacesDisallowed());
}
