// The asset list of the search and audio-convert windows: a row per asset, a column per displayed metadata item
// of the window's column settings (after an optional bin check-box column), single-file assets of several tracks
// opened like folders into a row per track. It sorts by one column, keeps its displayed columns and sort in the
// preference keys its owner hands it, saves and restores the selection and the opened rows for the owner's
// session, and shows values through the metadata cells, asked of the assets whenever a cell is drawn (nothing is
// cached). Records that match no row (damaged, of other libraries) select or open nothing. A file name column
// whose settings hold no width widens to the names, up to half the list, until the user sizes it. Main thread.

#pragma once

#include "MetadataUIHelperListener.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"
#include "QFMediaAssetsOutlineViewTableColumn.h"

#include "CMediaAssetArray.h"
#include "CPreferences.h"
#include "NotificationObserver.h"

#include <functional>
#include <memory>
#include <vector>

class CArrayX;
class CFileX;
class CMetadataItem;
class CMediaInfo;
class CMetadataItemViewInfos;
class CQFMetadataRegistry;
class MetadataUIHelper;
class QFMediaAssetsOutlineViewListener;
struct SMetadataUIHelperCell;

class QFMediaAssetsOutlineView : public QFOutlineView,
                                 public OutlineViewDataSourceDelegate,
                                 public MetadataUIHelperListener,
                                 public NotificationObserver {
public:
    enum : UInt64 {
        kOptionTrackRows = 1,
        kOptionDraggable = 2,
        kOptionRenameFiles = 4,
        kOptionBinColumn = 8,
    };
    // The sort-order preference's values.
    enum : UInt32 { kSortOrderAscending = 1, kSortOrderDescending = 2 };

    static constexpr const char* kPreferencesWereUpdatedNotification =
            "qfMediaAssetsOutlineViewPreferencesWereUpdatedNotification";
    static constexpr const char* kOutlineColumnIdentifier = "Outline";
    static constexpr double kOutlineColumnWidth = 24.0;
    // The file name column, fitted to the names while its settings hold no width.
    static constexpr UInt32 kNameColumnItemID = 'FlNm';

    explicit QFMediaAssetsOutlineView(QWidget* parent = nullptr);
    ~QFMediaAssetsOutlineView() override;

    // Before set-up.
    UInt64 options() const { return mOptions; }
    void setOptions(UInt64 options) { mOptions = options; }
    QFMediaAssetsOutlineViewListener* listener() const { return mListener; }
    void setListener(QFMediaAssetsOutlineViewListener* listener) { mListener = listener; }
    QMenu* contextualMenu() const { return mContextualMenu; }
    void setContextualMenu(QMenu* menu) { mContextualMenu = menu; }
    const SUInt32Pref& sortTypePref() const { return mSortTypePref; }
    void setSortTypePref(const SUInt32Pref& pref) { mSortTypePref = pref; }
    const SUInt32Pref& sortOrderPref() const { return mSortOrderPref; }
    void setSortOrderPref(const SUInt32Pref& pref) { mSortOrderPref = pref; }

    // The keys must outlive the list.
    void setupWithMetadataItemViewInfos(const CMetadataItemViewInfos* metadataItemViewInfos,
                                        const CQFMetadataRegistry* qfMetadataRegistry,
                                        const SPref& displayedColumnsArrayPref, UInt32 sortType, UInt32 sortOrder);

    void setMediaAssets(const CMediaAssetArray& mediaAssets);
    // The assets not listed yet, inserted where the sort puts them (the rows shown, the selection and the scroll
    // position stay).
    void addMediaAssets(const CMediaAssetArray& mediaAssets);
    void removeMediaAssets(const CMediaAssetArray& mediaAssets);
    void currentMediaAssetsUpdated();
    const CMediaAssetArray& allMediaAssets() const { return mMediaAssets; }
    // Assets and tracks of the selected rows, in row order.
    TPtrArray<CMediaInfo*> selectedMediaInfos() const;
    CMediaAssetArray selectedMediaAssets() const;
    // With a selection, its assets; without one, every asset row in display order.
    CMediaAssetArray actionMediaAssets() const;
    UInt32 actionMediaAssetsCount() const;
    void setCurrentPlaybackMediaAsset(CMediaAsset* mediaAsset);
    CMediaAsset* currentPlaybackMediaAsset() const { return mCurrentPlaybackMediaAsset; }
    // From the first sort descriptor, else the sort preferences' defaults.
    void currentOutSortType(UInt32& outSortType, UInt32& outSortOrder) const;

    void mediaAssetsOpenedAsContainersOutArray(CArrayX& outArray) const;
    void setMediaAssetsOpenedAsContainersArray(const CArrayX& array);
    void selectedMediaInfosOutArray(CArrayX& outArray) const;
    // Adds the rows of the stored records to the selection.
    void setSelectedMediaInfosArray(const CArrayX& array);

    void updateMetadataItemViewInfos(bool fromPreference, UInt32* outFirstColumnMetadataIDOrNil);
    void addMediaAssetsOutlineViewTableColumn(const QFMediaAssetsOutlineViewTableColumn& column);
    // The first column but the outline column with the item ID; null when none.
    const QFMediaAssetsOutlineViewTableColumn* tableColumnForMetadataItemID(UInt32 itemID) const;
    // The list's columns after the outline column, in model order.
    const std::vector<QFMediaAssetsOutlineViewTableColumn>& getMediaAssetsTableColumns() const { return mColumns; }
    void updateDisplayedColumnsArrayInPreferences();
    // The user resized a column to the width: a metadata column's view info keeps it in whole points.
    void tableColumnDidResize(int logicalIndex, double width);
    void fitNameColumnWithoutStoredWidth();

    // "mediaFileBrowserDoubleClickAction": 0 nothing, 1 play, 2 edit, 3 the waveform editor.
    static UInt32 assetListDoubleClickAction();
    static void setAssetListDoubleClickAction(UInt32 action);
    static bool displaysHelp();
    static void preferencesWereUpdated();

    // The row's object: an asset, or a track of an opened container; null off the rows.
    CMediaInfo* mediaInfoForIndex(const QModelIndex& index) const;
    // The asset of a row (a track row's container asset).
    CMediaAsset* mediaAssetForIndex(const QModelIndex& index) const;
    bool isMediaAssetInBin(const CMediaAsset& mediaAsset);
    // The cell a metadata column draws for the row, filled; null in other columns.
    const SMetadataUIHelperCell* cellForIndex(const QModelIndex& index);
    // The cell's tool tip, empty when none is shown.
    QString toolTipForIndex(const QModelIndex& index);
    MetadataUIHelper& metadataUIHelper() const { return *mMetadataUIHelper; }
    OutlineViewDataSource& dataSource() const { return *mDataSource; }
    bool isMetadataUIHelperSheetVisible() const { return mMetadataUIHelperSheetVisible; }

    // OutlineViewDataSourceDelegate
    UInt32 getAnsweredMessages() const override;
    // Reads the options and the asset's files only: answered from any thread.
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource& dataSource) override;
    void sortOutlineViewDataSourceItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem& parent,
                                        SOutlineViewDataSourceItem** items, size_t count,
                                        const std::vector<SSortDescriptor>& sortDescriptors) override;

    // MetadataUIHelperListener
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper& helper) override;
    void metadataUIHelperShowingSheet(MetadataUIHelper& helper) override;
    void metadataUIHelperHidingSheet(MetadataUIHelper& helper) override;
    void metadataUIHelper(MetadataUIHelper& helper,
                          const TPtrArray<CMetadataValueStorage*>& metadataEditsPendingForMetadataValueStorages) override;

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

    // Every asset of allMediaAssets (the owner's order, not the sort; no track rows) as a line of comma-separated
    // UTF-8 fields, one per metadata column in display order, after a line of the column names. A field holding a
    // comma, a double quote, a line feed or a carriage return is quoted. The file (the caller's, not open) is
    // written whole beside itself and then takes the old file's place: a failure leaves an old file as it was.
    SError exportAllMediaAssetsAsCSVToFile(const CFileX& file) const;

    // In-place editing. A metadata cell of an asset row may be edited when its item is editable, or is the file
    // name and the list renames files; the outline and bin columns and track rows never are.
    bool isCellEditable(const QModelIndex& index) const;
    // Whether an edit of the cell may start for the event being handled (none: a command). A back-tab that comes
    // right after the list took the focus starts none; any other request ends that state.
    bool shouldEditCell(const QModelIndex& index, const QEvent* event);
    // Exactly one asset selected, of one file, present, with a file-name column shown.
    bool isRenameSelectedMediaAssetAvailable() const;
    // The bin check box asks the listener; a metadata cell's text goes to the selected rows (asking first when
    // several are selected and "mediaFileBrowserDisplayChangeAllSheet" is 1), a file name to its row alone.
    void setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                        const SOutlineViewDataSourceItem& item, const std::string& tableColumn) override;

    // The drag type of assets: 8 bytes a dragged asset, its identity in this process.
    static constexpr const char* kMediaAssetsDragType = "'MeAs'";
    // With the drag option, the asset rows' identities and the first files of the present ones; track rows add
    // nothing, and items without an asset start no drag.
    bool writeItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem* items, size_t count,
                    QMimeData& pasteboard) override;
    // The picture dragged with the rows: the file icon of the first asset whose files are all present, else the
    // first asset's file names in small gray text (italic for an asset without files), exactly their size; a null
    // image without an asset row.
    QImage dragImageForRows(const QModelIndexList& rows) const;

    // By "mediaFileBrowserDoubleClickAction": 1 reports the selection and plays it, 2 edits the clicked cell when
    // it may be edited, 3 opens the selection in the waveform editor; the clicked index is invalid off the cells.
    void doubleClick(const QModelIndex& clicked);
    // On a row: the row selected alone unless it is part of the selection, and the owner's menu.
    QMenu* menuForTableColumnItem(const TableColumn* column, const QModelIndex& item) override;
    // The slot that opens a cell's editor stays in sight beside the override below.
    using QFOutlineView::edit;
    void doItemsLayout() override;

protected:
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool shouldEdit(const TableColumn* column, const QModelIndex& rowIndex) override;
    void focusInEvent(QFocusEvent* event) override;
    // No row is selected or deselected while one of the metadata helper's sheets shows.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    void reloadRows();
    void installColumnCells();
    void columnWasMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void containerDidChange();
    // The model's column of an identifier; -1 when none.
    const QFMediaAssetsOutlineViewTableColumn* columnForModelColumn(int column) const;
    UInt32 optionsForIndex(const QModelIndex& index) const;
    // Editing: the objects of the selected rows with their assets, as captured when an edit ends.
    struct SEditedObject {
        CMediaInfo* mMediaInfo;
        CMediaAsset* mMediaAsset;
    };
    std::vector<SEditedObject> selectedEditedObjects() const;
    // The captured objects whose assets the list still shows.
    std::vector<SEditedObject> remainingEditedObjects(const std::vector<SEditedObject>& objects) const;
    void applyEditedText(const CMetadataItem& item, const CString& text, const std::vector<SEditedObject>& objects);
    // The helper's pending edits to the storages (none: nothing), then the list shows them.
    void applyPendingMetadataEdits(MetadataUIHelper& helper, const TPtrArray<CMetadataValueStorage*>& storages);
    // Gives the asset's one file the name; a name that is no plain free file name renames nothing.
    void renameFileOfMediaAsset(CMediaAsset& mediaAsset, const CString& name);
    void metadataWasEdited(const std::vector<SEditedObject>& objects);
    // The change-all question; the completion gets whether the answer was to change all, when there was one.
    void askChangeAll(std::function<void(bool changeAll)> completion);

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
    QFMediaAssetsOutlineViewListener* mListener = nullptr;
    CMediaAssetArray mMediaAssets;
    const CMetadataItemViewInfos* mMetadataItemViewInfos = nullptr;
    const CQFMetadataRegistry* mQFMetadataRegistry = nullptr;
    std::unique_ptr<MetadataUIHelper> mMetadataUIHelper;
    UInt64 mOptions = 0;
    std::unique_ptr<OutlineViewDataSource> mDataSource;
    SPref mDisplayedColumnsArrayPref{""};
    SUInt32Pref mSortTypePref{"", 0};
    SUInt32Pref mSortOrderPref{"", kSortOrderAscending};
    CMediaAsset* mCurrentPlaybackMediaAsset = nullptr;
    QMenu* mContextualMenu = nullptr;
    std::vector<QFMediaAssetsOutlineViewTableColumn> mColumns;
    bool mMetadataUIHelperSheetVisible = false;
    // From taking the focus to the next editing decision.
    bool mWasJustFocused = false;
    bool mIgnoreColumnResizeNotifications = false;
    bool mIgnoreColumnMoves = false;
};
