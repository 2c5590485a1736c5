#include "ARSUIHRegionNamingImportQueryWindow.h"

#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString("AutoRegionSettingsUIHelper"), CString(key)));
}

} // namespace

// The table's cells, asked of the window as Qt shows them.
class ARSUIHRegionNamingImportQueryWindow::CModel : public QAbstractTableModel {
public:
    explicit CModel(ARSUIHRegionNamingImportQueryWindow& window) : QAbstractTableModel(&window), mWindow(window) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : mWindow.numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : mWindow.numberOfColumns();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return mWindow.tableViewObjectValue(index.column(), index.row());
        // The small system font, as every cell shows it.
        if (role == Qt::FontRole) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
            return font;
        }
        return {};
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ARSUIHRegionNamingImportQueryWindow& mWindow;
};

ARSUIHRegionNamingImportQueryWindow::ARSUIHRegionNamingImportQueryWindow(QWidget* parent) :
        QFWindow(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("regionNamingImportQueryWindow"));
    setWindowTitle(sLocalized("importQueryWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(sLocalized("importQueryMessage"), this);
    message->setObjectName(QStringLiteral("messageTextField"));
    message->setWordWrap(true);
    layout->addWidget(message);

    auto* body = new QHBoxLayout;
    mMatrixView = new QWidget(this);
    mMatrixView->setObjectName(QStringLiteral("matrix"));
    mMatrixView->setFixedWidth(28);
    mMatrix = new QButtonGroup(this);
    for (int row = 0; row < kRowCount; row++) {
        auto* button = new QRadioButton(mMatrixView);
        button->setObjectName(QStringLiteral("matrixRow%1").arg(row));
        mMatrix->addButton(button, row);
    }
    mModel = new CModel(*this);
    mTableView = new QTableView(this);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->setModel(mModel);
    mTableView->horizontalHeader()->hide();
    mTableView->verticalHeader()->hide();
    mTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mTableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    mTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mTableView->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    mTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int frame = 2 * mTableView->frameWidth();
    mTableView->setFixedHeight((kRowCount * kRowHeight) + frame + mTableView->horizontalScrollBar()->sizeHint().height());
    mTableView->setMinimumWidth((3 * kColumnWidth) + frame);
    body->addWidget(mMatrixView);
    body->addWidget(mTableView, 1);
    layout->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mCancelButton = new QPushButton(sLocalized("cancelButtonTitle"), this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mOKButton = new QPushButton(sLocalized("okButtonTitle"), this);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    mOKButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    NSWindowControllerAdditions::setOKButton(*this, *mOKButton);
    NSWindowControllerAdditions::setCancelButton(*this, *mCancelButton);
    resize((4 * kColumnWidth) + 80, sizeHint().height());
    awakeFromNib();
}

ARSUIHRegionNamingImportQueryWindow::~ARSUIHRegionNamingImportQueryWindow() = default;

void ARSUIHRegionNamingImportQueryWindow::setupWithItemsArray(const TArray<TArray<CString>>& items)
{
    mItemsArray = items;
    mModel->reload();
    for (int column = 0; column < numberOfColumns(); column++) {
        mTableView->setColumnWidth(column, kColumnWidth);
    }
    mMatrix->button(0)->setChecked(true);
}

int ARSUIHRegionNamingImportQueryWindow::numberOfColumns() const
{
    return static_cast<int>(std::min<UInt32>(mItemsArray.getCount(), kMaximumColumns));
}

QString ARSUIHRegionNamingImportQueryWindow::tableViewObjectValue(int column, int row) const
{
    if ((column < 0) || (row < 0) || (column >= numberOfColumns()))
        return {};
    const TArray<CString>& line = mItemsArray[static_cast<UInt32>(column)];
    return (static_cast<UInt32>(row) < line.getCount()) ? SettingsControls::toQString(line[static_cast<UInt32>(row)]) :
                                                          QString();
}

void ARSUIHRegionNamingImportQueryWindow::resizeEvent(QResizeEvent* event)
{
    QFWindow::resizeEvent(event);
    placeMatrix();
}

void ARSUIHRegionNamingImportQueryWindow::showEvent(QShowEvent* event)
{
    QFWindow::showEvent(event);
    placeMatrix();
}

void ARSUIHRegionNamingImportQueryWindow::placeMatrix()
{
    // Each button's centre on its row's centre, as the table puts the row.
    QPoint viewportTop = mTableView->viewport()->mapTo(this, QPoint(0, 0));
    QPoint matrixTop = mMatrixView->mapTo(this, QPoint(0, 0));
    for (int row = 0; row < kRowCount; row++) {
        QAbstractButton* button = mMatrix->button(row);
        QSize size = button->sizeHint();
        int centre = viewportTop.y() + mTableView->rowViewportPosition(row) + (mTableView->rowHeight(row) / 2);
        button->setGeometry((mMatrixView->width() - size.width()) / 2, centre - matrixTop.y() - (size.height() / 2),
                            size.width(), size.height());
    }
}
