/*
 * Shows a one-column list of colour set titles and ends the sheet with a confirm or cancel code.
 * The window keeps its own array of sets, and a small table model holds no data but reads row
 * count and titles back from the window on demand. Filling the array therefore has to be followed
 * by a model reset before the list shows it. After the sheet ends, the caller asks for the
 * selected set, which is looked up by row number in that same array.
 */
#include "SelectColorRegistryPresetWindow.h"

#include "ColorWindowController.h"
#include "WidgetNames.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using WidgetNames::named;

// Answers the rows the window has, as the list asks for them.
class SelectColorRegistryPresetWindow::CPresetsModel : public QAbstractTableModel {
public:
    explicit CPresetsModel(SelectColorRegistryPresetWindow& window) : QAbstractTableModel(&window), mWindow(window) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : mWindow.numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return (role == Qt::DisplayRole) ? QVariant(mWindow.objectValueForRow(index.row())) : QVariant();
    }

    // The reset makes the view ask for the row count and titles again, and it also drops the
    // selection, so a row must be selected afterwards.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    SelectColorRegistryPresetWindow& mWindow;
};

SelectColorRegistryPresetWindow::SelectColorRegistryPresetWindow(QWidget* parent) :
        QFWindow(parent), mPresetsModel(new CPresetsModel(*this)),
        mPresetsTableView(named(new QTableView(this), "presetsTableView")),
        mCancelButton(named(new QPushButton(ColorWindowController::getLocalizedString("cancelButtonTitle"), this),
                            "cancelButton")),
        mOKButton(named(new QPushButton(ColorWindowController::getLocalizedString("okButtonTitle"), this),
                        "okButton"))
{
    setObjectName(QStringLiteral("selectPresetWindow"));
    mPresetsTableView->setModel(mPresetsModel);
    mPresetsTableView->horizontalHeader()->hide();
    mPresetsTableView->horizontalHeader()->setStretchLastSection(true);
    mPresetsTableView->verticalHeader()->hide();
    mPresetsTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mPresetsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mPresetsTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mPresetsTableView->setMinimumSize(240, 160);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mPresetsTableView);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    // Otherwise Cancel would become the default button whenever it has the focus, and Return would
    // cancel instead of confirming.
    mCancelButton->setAutoDefault(false);
    mOKButton->setDefault(true);
    connect(mPresetsTableView, &QTableView::doubleClicked, this, [this] { confirmSheet(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    awakeFromNib();
}

void SelectColorRegistryPresetWindow::setupWithColorSets(const TArray<CColorSet>& colorSets)
{
    // The order matters: the model reads this array during the reset, and the reset would clear a
    // selection made earlier. With an empty array, selecting row 0 selects nothing.
    mColorSets = colorSets;
    mPresetsModel->reload();
    mPresetsTableView->selectRow(0);
}

// The pointer leads into the window's own array, so it is good only until the next setup or the
// window's end; copy the set to keep it longer.
const CColorSet* SelectColorRegistryPresetWindow::selectedColorSet() const
{
    QModelIndexList rows = mPresetsTableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || (rows.front().row() >= numberOfRowsInTableView()))
        return nullptr;
    return &mColorSets[(UInt32) rows.front().row()];
}

void SelectColorRegistryPresetWindow::cancelSheet()
{
    done(kCancelReturnCode);
}

void SelectColorRegistryPresetWindow::confirmSheet()
{
    // Confirms even with no row selected, so a caller must still check the selected set for null.
    done(kConfirmReturnCode);
}

int SelectColorRegistryPresetWindow::numberOfRowsInTableView() const
{
    return (int) mColorSets.getCount();
}

QString SelectColorRegistryPresetWindow::objectValueForRow(int row) const
{
    return ColorWindowController::getTitleForColorSet(mColorSets[(UInt32) row]);
}
