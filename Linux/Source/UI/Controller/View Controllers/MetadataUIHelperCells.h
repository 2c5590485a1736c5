// The Qt delegates that draw a table column from MetadataUIHelper's shared cells: before each row is drawn the
// table fills the cell for that row (setup), and the row is drawn in its font (small, bold, italic) and colour
// (gray). The text-and-button delegate remembers the row its button was pressed on, so that the helper opens that
// row's editor.

#pragma once

#include "ImageAndTextCells.h"

#include <functional>

struct SMetadataUIHelperCell;

class MetadataUIHelperCellLook {
public:
    // The helper's cell for the row, filled; null leaves the row's look as it is.
    using Setup = std::function<const SMetadataUIHelperCell*(const QModelIndex& index)>;

    // The option drawn for the row.
    static QStyleOptionViewItem styledOption(const QStyleOptionViewItem& option, const SMetadataUIHelperCell* cell);

    static constexpr double kSmallFontScale = 11.0 / 13.0;
};

class MetadataUIHelperTextCell : public TextFieldCell {
public:
    explicit MetadataUIHelperTextCell(MetadataUIHelperCellLook::Setup setup, QObject* parent = nullptr) :
            TextFieldCell(parent), mSetup(std::move(setup)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    MetadataUIHelperCellLook::Setup mSetup;
};

class MetadataUIHelperTextAndButtonCell : public TextAndButtonCell {
public:
    // The pressed button's row, set up again, goes to the action.
    using Action = std::function<void(const SMetadataUIHelperCell& cell)>;

    MetadataUIHelperTextAndButtonCell(MetadataUIHelperCellLook::Setup setup, Action action, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    MetadataUIHelperCellLook::Setup mSetup;
    QPersistentModelIndex mPressedIndex;
};
