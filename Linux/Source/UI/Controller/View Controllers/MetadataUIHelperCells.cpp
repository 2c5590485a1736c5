/*
 * Paints table cells in a row's look and leads button presses back to that row. Each paint runs
 * the setup callback for its index and passes a restyled copy of the option to the base class; a
 * null cell leaves the style unchanged. The button cell remembers the index of a mouse press,
 * because its action is not given one and must have the shared cell set up again for the right
 * row.
 */
#include "MetadataUIHelperCells.h"

#include "MetadataUIHelper.h"
#include "Resources.h"

#include <QMouseEvent>

QStyleOptionViewItem MetadataUIHelperCellLook::styledOption(const QStyleOptionViewItem& option,
                                                            const SMetadataUIHelperCell* cell)
{
    QStyleOptionViewItem styled = option;
    if (cell == nullptr)
        return styled;
    if (cell->mIsSmall)
        styled.font.setPointSizeF(option.font.pointSizeF() * kSmallFontScale);
    // Assigned in both directions, so a bold or italic font in the incoming option is reset unless
    // the cell asks for it.
    styled.font.setBold(cell->mIsBold);
    styled.font.setItalic(cell->mIsItalic);
    if (cell->mIsGray)
        styled.palette.setColor(QPalette::Text, QColor(128, 128, 128));
    return styled;
}

void MetadataUIHelperTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    TextFieldCell::paint(painter, MetadataUIHelperCellLook::styledOption(option, mSetup(index)), index);
}

MetadataUIHelperTextAndButtonCell::MetadataUIHelperTextAndButtonCell(MetadataUIHelperCellLook::Setup setup,
                                                                     Action action, QObject* parent) :
        TextAndButtonCell(parent), mSetup(std::move(setup))
{
    SError error;
    setButtonNormalImage(Resources::getImage("MetaDataEditUp", &error));
    setButtonPressedImage(Resources::getImage("MetaDataEditDown", &error));
    setButtonOverImage(Resources::getImage("MetaDataEditOver", &error));
    setButtonAction([this, action = std::move(action)](TextFieldCell&) {
        // Other rows may have been painted since the press, leaving their contents in the shared
        // cell, so setup runs again for the pressed row.
        const SMetadataUIHelperCell* cell = mPressedIndex.isValid() ? mSetup(mPressedIndex) : nullptr;
        if (cell != nullptr)
            action(*cell);
    });
}

void MetadataUIHelperTextAndButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    TextAndButtonCell::paint(painter, MetadataUIHelperCellLook::styledOption(option, mSetup(index)), index);
}

bool MetadataUIHelperTextAndButtonCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Noted before the base class handles the event, so that the index is in place whenever the
    // button's action runs.
    if (event->type() == QEvent::MouseButtonPress)
        mPressedIndex = index;
    return TextAndButtonCell::editorEvent(event, model, option, index);
}
