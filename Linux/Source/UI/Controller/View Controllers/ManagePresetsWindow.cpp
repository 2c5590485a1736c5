/*
 * Renames and removes presets straight in the global preset list, of which the table model keeps
 * no copy. A name edit travels from the cell's editor through the model's setData to the preset. A
 * press on the remove button first stores its row in the shared cell, then the cell's action
 * reaches removePreset, which deletes that preset and resets the model. Closing commits an open
 * editor before the sheet ends.
 */
#include "ManagePresetsWindow.h"

#include "CMediaAssetProcessSettingsPreset.h"
#include "PaneTexts.h"
#include "QFTableView.h"
#include "Resources.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr int kMargin = 20;
constexpr int kWidth = 400;
constexpr int kTableHeight = 220;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;
constexpr int kRowHeight = 20;
// The single column fills the table: 400 - 2 * 20 = 360.
const TableColumn kNameColumn{"name", "Preset", (double) (kWidth - 2 * kMargin), false};
const char* const kEllipsis = "\u2026";

// Turns a row that is negative or past the end into null, so callers can test one result instead
// of repeating the range check.
const CMediaAssetProcessSettingsPreset* sPresetAt(int row)
{
    return ((row >= 0) && ((UInt32) row < CMediaAssetProcessSettingsPreset::getPresetCount()))
            ? CMediaAssetProcessSettingsPreset::getPresetAtIndex((UInt32) row)
            : nullptr;
}

// The longest start of the text that fits the width with an ellipsis after it; the text itself when it fits.
std::string sTruncatedTail(const std::string& text, const SDrawFont& font, double width)
{
    if (DrawContext::measureText(text, font).mWidth <= width)
        return text;
    // Cutting is done on UTF-16 units, because a cut at a byte of the UTF-8 string could split a
    // character.
    QString whole = QString::fromStdString(text);
    auto withEllipsis = [&whole](qsizetype length) { return (whole.left(length) + kEllipsis).toStdString(); };
    qsizetype fits = 0;
    qsizetype tooLong = whole.size();
    // Binary search for the cut. tooLong stays a length that does not fit, fits one that does,
    // except that its starting 0 is never measured, so a very narrow cell still gets the bare
    // ellipsis. With 10 units of which 6 fit, the middles 5, 7 and 6 are tried, and the loop ends
    // with fits 6 and tooLong 7.
    while (tooLong - fits > 1) {
        qsizetype middle = (fits + tooLong) / 2;
        if (DrawContext::measureText(withEllipsis(middle), font).mWidth <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    // Never half a surrogate pair.
    if ((fits > 0) && whole.at(fits - 1).isHighSurrogate())
        fits--;
    return withEllipsis(fits);
}

} // namespace

// One row per preset: the name on one line, the whole name to edit; an edit renames the preset.
class ManagePresetsTableModel : public TableColumnsModel {
public:
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column == 0)) ? createIndex(row, column)
                                                                                        : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Asks the preset list on every call. A valid parent gives 0 because the rows have no
        // children.
        return parent.isValid() ? 0 : (int) CMediaAssetProcessSettingsPreset::getPresetCount();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Items are not selectable, which matches the table's NoSelection mode.
        return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsEditable) : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const CMediaAssetProcessSettingsPreset* preset = index.isValid() ? sPresetAt(index.row()) : nullptr;
        if (preset == nullptr)
            return {};
        switch (role) {
            case Qt::DisplayRole: return PaneTexts::oneLine(preset->getName());
            case Qt::EditRole:
            case Qt::ToolTipRole: return PaneTexts::toQString(preset->getName());
            default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // The row is checked again because the preset list can shrink independently of an index
        // made earlier.
        if (!index.isValid() || (role != Qt::EditRole) || (sPresetAt(index.row()) == nullptr))
            return false;
        CMediaAssetProcessSettingsPreset::getPresetAtIndex((UInt32) index.row())
                ->setName(PaneTexts::toCString(value.toString()));
        emit dataChanged(index, index);
        return true;
    }
    void reload()
    {
        // Nothing happens between the two calls because the model holds no rows; the reset alone
        // makes attached views drop their indexes and ask for the count again.
        beginResetModel();
        endResetModel();
    }
};

// ManagePresetsCell

ManagePresetsCell::ManagePresetsCell(QObject* parent) : TextAndButtonCell(parent)
{
    setButtonNormalImage(Resources::getImage("RemovePresetUp", nullptr));
    setButtonPressedImage(Resources::getImage("RemovePresetDown", nullptr));
    setButtonOverImage(Resources::getImage("RemovePresetOver", nullptr));
    setEditable(true);
}

void ManagePresetsCell::drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const
{
    SCellContent truncated = content;
    // Measures against the title's rectangle, not the whole frame. Only the copy is cut, so the
    // preset's name is untouched.
    truncated.mText = sTruncatedTail(content.mText, content.mFont, titleRectForBounds(frame).mWidth);
    TextAndButtonCell::drawWithFrame(context, frame, truncated);
}

QWidget* ManagePresetsCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // Remembered so that endEditing can reach it. The member is mutable because this method is
    // const, and a QPointer because it turns null when the view deletes the editor.
    mEditor = TextAndButtonCell::createEditor(parent, option, index);
    return mEditor;
}

void ManagePresetsCell::endEditing()
{
    if (mEditor == nullptr)
        return;
    QWidget* editor = mEditor;
    // Cleared before the signals, so a nested call to endEditing finds nothing left to do. The
    // commit must come before the close, or the typed name would be lost.
    mEditor = nullptr;
    emit commitData(editor);
    emit closeEditor(editor);
}

// One cell serves all rows, so the pressed row is stored before the base class sees the event;
// removePreset later reads it from the cell.
bool ManagePresetsCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // The button acts on the row pressed.
    if (event->type() == QEvent::MouseButtonPress)
        setRepresentedRow(index.row());
    return TextAndButtonCell::editorEvent(event, model, option, index);
}

// ManagePresetsWindow

ManagePresetsWindow::ManagePresetsWindow(QWidget* parent) :
        QFWindow(parent),
        mTableView(new QFTableView(this)),
        mTableModel(std::make_unique<ManagePresetsTableModel>()),
        mDoneButton(new QPushButton(QStringLiteral("Done"), this))
{
    setObjectName("ManagePresetsWindow");
    setWindowTitle(QStringLiteral("Manage Presets"));
    mTableView->setObjectName("tableView");
    mTableView->getTableColumns().addTableColumn(kNameColumn);
    // The view takes ownership of neither the model nor the delegate set next; the window's unique
    // pointers keep both alive.
    mTableView->setModel(mTableModel.get());
    mTableView->setItemDelegate(&getTextAndButtonCell());
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    mTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    mTableView->setWordWrap(false);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->horizontalHeader()->hide();
    mTableView->verticalHeader()->hide();
    mTableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    mTableView->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kTableHeight);
    // The button's top is 40 + 220 - 8 = 252, which makes the window 252 + 28 + 20 = 300 high.
    int buttonsTop = 2 * kMargin + kTableHeight - 8;
    mDoneButton->setObjectName("doneButton");
    mDoneButton->setDefault(true);
    mDoneButton->setGeometry(kWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(kWidth, buttonsTop + kButtonHeight + kMargin);
    QObject::connect(mDoneButton, &QPushButton::clicked, this, [this] { closeSheet(); });
    awakeFromNib();
}

// Members are destroyed right after this body, but child widgets only later, in the QWidget
// destructor. Without the explicit delete the table would still be alive after its model and
// delegate were gone.
ManagePresetsWindow::~ManagePresetsWindow()
{
    // The view goes with the window, before the model and the cell it uses.
    delete mTableView;
}

ManagePresetsCell& ManagePresetsWindow::getTextAndButtonCell()
{
    if (mTextAndButtonCell == nullptr) {
        mTextAndButtonCell = std::make_unique<ManagePresetsCell>();
        // The window owns the cell, so the captured pointer stays valid as long as the action can
        // run. The cast holds because the action is set on a ManagePresetsCell alone.
        mTextAndButtonCell->setButtonAction([this](TextFieldCell& sender) {
            removePreset(static_cast<const ManagePresetsCell&>(sender));
        });
    }
    return *mTextAndButtonCell;
}

void ManagePresetsWindow::updateUI()
{
    mTableModel->reload();
}

void ManagePresetsWindow::removePreset(const ManagePresetsCell& sender)
{
    // The represented row is -1 until a button has been pressed, and may also lie past the end
    // after a removal.
    if (sPresetAt(sender.getRepresentedRow()) == nullptr)
        return;
    // Later presets move up by one: after row 1 of three is removed, the former row 2 is row 1.
    // The reload brings the table back in step.
    CMediaAssetProcessSettingsPreset::removePresetAtIndex((UInt32) sender.getRepresentedRow());
    updateUI();
}

void ManagePresetsWindow::closeSheet()
{
    // Ending the edit first lets the typed name reach the preset while the sheet is still open.
    getTextAndButtonCell().endEditing();
    setFocus();
    done(kCodeClosed);
}
