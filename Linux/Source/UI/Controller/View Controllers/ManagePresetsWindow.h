// The sheet that renames and removes processing presets: one row per preset in the list's order, its name edited
// in place (a rename is saved at once), and a remove button at the end of every row that removes that row's preset
// without asking. There is no reordering. Done ends editing and the sheet with 1. Main thread.

#pragma once

#include "ImageAndTextCells.h"
#include "QFWindow.h"

#include <memory>

class ManagePresetsTableModel;
class QFTableView;
class QPushButton;

// The one cell of every row: the name, cut at the end with an ellipsis when it does not fit, and the remove
// button; it remembers the row it stands for when its button is pressed.
class ManagePresetsCell : public TextAndButtonCell {
public:
    explicit ManagePresetsCell(QObject* parent = nullptr);

    int getRepresentedRow() const { return mRepresentedRow; }
    void setRepresentedRow(int row) { mRepresentedRow = row; }

    void drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Commits the name being typed, if any, and closes its editor.
    void endEditing();

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int mRepresentedRow = -1;
    mutable QPointer<QWidget> mEditor;
};

class ManagePresetsWindow : public QFWindow {
public:
    static constexpr int kCodeClosed = 1;

    explicit ManagePresetsWindow(QWidget* parent = nullptr);
    ~ManagePresetsWindow() override;

    // Reloads the table from the preset list.
    void updateUI();
    // Removes the preset of the sender's represented row and reloads.
    void removePreset(const ManagePresetsCell& sender);
    // Commits a name being typed and ends the sheet with 1.
    void closeSheet();

    QFTableView* getTableView() const { return mTableView; }
    // Made on first use, shared by every row.
    ManagePresetsCell& getTextAndButtonCell();
    QPushButton* getDoneButton() const { return mDoneButton; }

private:
    QFTableView* mTableView;
    std::unique_ptr<ManagePresetsTableModel> mTableModel;
    std::unique_ptr<ManagePresetsCell> mTextAndButtonCell;
    QPushButton* mDoneButton;
};
