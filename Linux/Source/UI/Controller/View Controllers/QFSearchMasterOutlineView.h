// The search window's source list: five headings (libraries, sets, smart sets, bins, recent searches) with their
// rows, drawn as the window's CSearchMasterListCore answers. Everything about rows, marks, selection and the
// commands' enabling lives in that list; this view shows what it says, hands it the user's input and turns its
// events into outline operations. Commands are named by their action ("mbRemoveBin", "cmNewBin", "removeAsset",
// "itemActionClearBin"): menu items carry them as their objectName. Main thread only.
//
// The column widths and the sort ("visualState") come from the session's settings, else the preference
// "searchMasterListVisualState", else the defaults (103, 100, 100, by name ascending); damaged values are
// replaced by the defaults. While no name width is stored, the name column widens to the names, up to half the
// list, until the user sizes it; the width in force is what is stored.

#pragma once

#include "CEventHandlerBridge.h"
#include "ColumnFitter.h"
#include "CSMLItem.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"

#include "CDictionaryX.h"
#include "CMediaAssetArray.h"

#include <memory>
#include <string>

class CSearchMasterListCore;
class CSearchSession;
class ImageAndTextAndButtonAndButtonCell;
class QAction;
class QFSearchMasterOutlineViewListener;
class QMenu;
class QStyledItemDelegate;
class TextFieldCell;

class QFSearchMasterOutlineView : public QFOutlineView,
                                  public OutlineViewDataSourceDelegate,
                                  public QFOutlineViewDelegate {
public:
    static constexpr const char* kNameColumn = "name";
    static constexpr const char* kSpecialColumn = "special";
    static constexpr const char* kCommentColumn = "comment";
    static constexpr const char* kLocationColumn = "location";
    static constexpr const char* kStringsTable = "QFSearchMasterOutlineView";
    // Drag types: the quoted four-character codes, each element an 8-byte identity of an object of this process.
    static constexpr const char* kMediaAssetsType = "'MeAs'";
    static constexpr const char* kMediaAssetSetsType = "'MASe'";
    static constexpr const char* kVisualStatePreference = "searchMasterListVisualState";
    // The list's own "sortOrder" values.
    enum : UInt16 { kSortOrderDescending = 0, kSortOrderAscending = 1 };

    // The contextual menus, in the order of the row types they serve.
    enum EContextualMenu { kMasterMenu, kLibraryMenu, kSetMenu, kSmartSetMenu, kBinMenu, kRecentSearchMenu };

    explicit QFSearchMasterOutlineView(QWidget* parent = nullptr);
    ~QFSearchMasterOutlineView() override;

    // Once, after the window is built; the session outlives the view.
    void setupWithSearchSession(CSearchSession* searchSession, const CDictionaryX& uiSettings);
    CDictionaryX uiSettings() const;
    void saveVisualStateToPreferences() const;
    // The master list's scope of new searches, valid until its next event.
    const CMediaAssetArray& searchedMediaAssets() const;

    QFSearchMasterOutlineViewListener* listener() const { return mListener; }
    // Not retained.
    void setListener(QFSearchMasterOutlineViewListener* listener) { mListener = listener; }
    QMenu* contextualMenu(EContextualMenu which) const { return mContextualMenus[which]; }
    CSearchMasterListCore* searchMasterListCore() const { return mSearchMasterListCore.get(); }
    OutlineViewDataSource& dataSource() const { return *mDataSource; }

    // Commands. The item, when given, is retitled as the command's state asks.
    bool validateMenuItem(QAction& item);
    bool isActionEnabled(const std::string& action, QAction* item);
    // A menu-bar command or "removeAsset".
    void performAction(const std::string& action);
    // A contextual command, a row button's command (on its row's item) or what performAction does.
    void runAction(const std::string& action, CSMLItem* rowItem = nullptr);
    void doubleClick(const QModelIndex& clicked);
    QMenu* menuForTableColumnItem(const TableColumn* column, const QModelIndex& item) override;

    // Rows and their cells.
    CSMLItem* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const CSMLItem* item, int column = 0) const;
    // Starts editing an item's name with its bare text selected.
    void editNameOfItem(CSMLItem* item);
    QString toolTipForIndex(const QModelIndex& index) const;
    // The row's font: bold for the list's bold style; grey text for its grey style.
    QFont fontForItem(const CSMLItem& item) const;
    QColor textColorForItem(const CSMLItem& item) const;
    // Fills the name cell for a row: its icon and its two buttons.
    void prepareNameCell(ImageAndTextAndButtonAndButtonCell& cell, CSMLItem* item) const;
    // The right special cell: check box, radio button or an empty text cell.
    TextFieldCell* specialCellForItem(const CSMLItem& item) const;
    ImageAndTextAndButtonAndButtonCell& nameCell() const { return *mNameCell; }
    void setWasJustFocused(bool wasJustFocused) { mWasJustFocused = wasJustFocused; }

    // QFOutlineViewDelegate
    bool outlineViewShouldEditTableColumn(QFOutlineView& outline, const TableColumn* column,
                                          const QModelIndex& item) override;

    // OutlineViewDataSourceDelegate
    UInt32 getAnsweredMessages() const override;
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;
    void setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                        const SOutlineViewDataSourceItem& item, const std::string& tableColumn) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource& dataSource) override;
    int compareOutlineViewDataSourceItem(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem& first,
                                         const SOutlineViewDataSourceItem& second,
                                         const std::vector<SSortDescriptor>& oldDescriptors,
                                         const std::vector<SSortDescriptor>& newDescriptors) override;

    // Drags of regular sets only; drops of sets or assets onto a regular set or the empty area.
    bool writeItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem* items, size_t count,
                    QMimeData& pasteboard) override;
    Qt::DropAction validateDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                                const SOutlineViewDataSourceItem* container, int childItemIndex,
                                const SOutlineViewDataSourceItem* child) override;
    bool acceptDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                    const SOutlineViewDataSourceItem* container, int itemIndex,
                    const SOutlineViewDataSourceItem* child) override;

    // The list's events ('SMC1' to 'SMC7'); every one answers 0.
    SError handleEvent(const CEvent& event);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    class CEventReceiver;

    void buildView();
    void applyVisualState(const CDictionaryX& uiSettings);
    CDictionaryX visualState() const;
    void reloadChildren(CSMLItem* parent, const CSMLItem::Items& items);
    void selectModelSelection();
    CSMLItem::Items selectedModelItems() const;
    void showMediaAssets(const CMediaAssetArray& mediaAssets);
    bool isRemoveAssetEnabled(QAction* item);
    void columnDidResize(int logicalIndex);
    // The target set of a drop: none for the empty area; false when the drop may not go there at all.
    bool dropTarget(const SOutlineViewDataSourceItem* container, int childItemIndex, CMediaAssetSet*& target) const;

    std::shared_ptr<CEventReceiver> mEventReceiver;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CSearchMasterListCore> mSearchMasterListCore;
    CSearchSession* mSearchSession = nullptr;
    QFSearchMasterOutlineViewListener* mListener = nullptr;
    std::unique_ptr<OutlineViewDataSource> mDataSource;
    std::unique_ptr<ImageAndTextAndButtonAndButtonCell> mNameCell;
    std::unique_ptr<TextFieldCell> mSpecialCheckboxButtonCell;
    std::unique_ptr<TextFieldCell> mSpecialRadioButtonCell;
    std::unique_ptr<TextFieldCell> mSpecialTextFieldSubcell;
    std::unique_ptr<TextFieldCell> mTextCell;
    std::unique_ptr<QStyledItemDelegate> mSpecialColumnCell;
    // Follows the names while no name column width is stored.
    ColumnFitter* mNameColumnFitter = nullptr;
    QMenu* mContextualMenus[6] = {};
    QImage mFolderImage;
    QImage mClearImage;
    bool mWasJustFocused = false;
    bool mEditingActive = false;
    bool mAcceptNameChange = false;
    bool mRespondToColumnDidResize = false;
    bool mApplyingModelSelection = false;
};
