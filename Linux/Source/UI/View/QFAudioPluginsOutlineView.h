// The lists of plug-ins: the store (the registry's families, each listing its enabled plug-ins by their shared
// default instances), the manager (every usable plug-in of every family, named by family type and index, with an
// "enabled" check box that writes the registry at once) and a processing setting's chain (its plug-ins in
// processing order, edited in place). Store plug-ins are dragged into chains, where the chain gets its own copy;
// chain plug-ins are reordered by dragging and removed by dragging them where nothing takes them; the manager
// takes part in no drag. A double click asks the class-wide settings handler to edit a plug-in (one without an
// editor has nothing to edit; without a handler nothing happens).
//
// Drags carry the types "storePlugin" and "piplinePlugin" with a serial of the drag, never an address: a drop is
// taken only from a drag that one of this program's plug-in lists is making, and the plug-in comes from that
// list's record of its drag. Rows own nothing: the registry owns default instances, the chain its plug-ins.
// Main thread only.

#pragma once

#include "CMediaAssetArray.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"

#include <map>
#include <memory>

class CAudioPlugin;
class ImageAndTextCell;
class QStyledItemDelegate;
class QFAudioPluginsOutlineView;

class QFAudioPluginsOutlineViewListener {
public:
    virtual ~QFAudioPluginsOutlineViewListener() = default;

    // The user changed the chain, or accepted a chain plug-in's settings.
    virtual void QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(QFAudioPluginsOutlineView& outline) = 0;
};

class QFAudioPluginsOutlineViewSettingsHandler {
public:
    virtual ~QFAudioPluginsOutlineViewSettingsHandler() = default;

    // Shows the plug-in's settings with the assets for preview; true when the user accepted them.
    virtual bool QFAudioPluginsOutlineViewPiplelinePluginArray(QFAudioPluginsOutlineView& outline,
                                                               CAudioPlugin& showSettingsForAudioPlugin,
                                                               CMediaAssetArray* mediaAssets) = 0;
};

class QFAudioPluginsOutlineView : public QFOutlineView, public OutlineViewDataSourceDelegate {
public:
    enum : UInt64 {
        // Drags and drops of the two plug-in types.
        kStoreOptionDragAndDrop = 1,
        // A double click edits the plug-in's settings.
        kStoreOptionDoubleClickSettings = 2,
        // The manager: rows name plug-ins by family type and index, every usable one is listed, and every column
        // but "plugin" is the live enabled flag.
        kStoreOptionManager = 4,
    };
    static constexpr const char* kStorePluginType = "storePlugin";
    static constexpr const char* kPipelinePluginType = "piplinePlugin";
    static constexpr const char* kPluginColumn = "plugin";
    static constexpr const char* kEnabledColumn = "enabled";

    explicit QFAudioPluginsOutlineView(QWidget* parent = nullptr);
    ~QFAudioPluginsOutlineView() override;

    // Kept for the program's life; null removes it.
    static void setSettingsHandler(std::shared_ptr<QFAudioPluginsOutlineViewSettingsHandler> handler);

    void setupAsPluginStoreWithOptions(UInt64 options);
    // The chain (a CAudioPluginPipeline's array) must outlive the list or be replaced first.
    void setupWithPipelinePluginArray(TPtrArray<CAudioPlugin*>* pipelinePluginArray);
    // Rebuilds the chain's rows after the owner changed the chain itself.
    void pipelineUpdated();
    // A copy of the assets.
    void setMediaAssets(const CMediaAssetArray* mediaAssets);
    // Whether rows hold plug-in objects: all but the manager's do.
    bool hasAudioPluginPtr() const { return !(mPluginStoreOptions & kStoreOptionManager); }
    bool isShowingPipeline() const { return mPipelinePluginArray != nullptr; }

    QFAudioPluginsOutlineViewListener* getListener() const { return mListener; }
    // Not retained.
    void setListener(QFAudioPluginsOutlineViewListener* listener) { mListener = listener; }
    OutlineViewDataSource* getDataSource() const { return mDataSource.get(); }

    void doubleClick();
    // The end of a drag this list started: with no operation, a chain plug-in dragged out goes (the listener is
    // told first) and is disposed. Ends the drag's record either way.
    void draggedImageEndedAt(Qt::DropAction operation);

    // The data source's delegate.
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
    bool writeItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem* items, size_t count,
                    QMimeData& pasteboard) override;
    Qt::DropAction validateDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                                const SOutlineViewDataSourceItem* container, int childItemIndex,
                                const SOutlineViewDataSourceItem* child) override;
    bool acceptDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                    const SOutlineViewDataSourceItem* container, int itemIndex,
                    const SOutlineViewDataSourceItem* child) override;

    // A row's plug-in, or null for a family row and for every row of the manager.
    CAudioPlugin* getRowPlugin(const SOutlineViewDataSourceItem& item) const;
    // A manager row's enabled flag; false for any other row.
    bool isRowEnabled(const SOutlineViewDataSourceItem& item) const;
    // The record of the row at a model index, or null.
    SOutlineViewDataSourceItem* getRowRecord(const QModelIndex& index) const;
    // The family icon of a plug-in row, the tool tip of any row.
    QImage getRowImage(const SOutlineViewDataSourceItem& item);
    QString getRowToolTip(const SOutlineViewDataSourceItem& item) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void makeDataSource();
    void registerForDraggedTypes();
    bool isManager() const { return !hasAudioPluginPtr(); }
    // The plug-in the drag data name: that of the drag a plug-in list of this program is making, when the data
    // carry its type and serial; else null.
    static CAudioPlugin* findDraggedPlugin(const QMimeData& drag, const char* type);

    CAudioPlugin* mPipelineDraggingPlugin = nullptr;
    CMediaAssetArray mMediaAssets;
    QFAudioPluginsOutlineViewListener* mListener = nullptr;
    UInt64 mPluginStoreOptions = 0;
    std::unique_ptr<OutlineViewDataSource> mDataSource;
    TPtrArray<CAudioPlugin*>* mPipelinePluginArray = nullptr;
    std::unique_ptr<ImageAndTextCell> mImageAndTextCell;
    // The manager's check box of its enabled columns, made on first use; the view's child.
    QStyledItemDelegate* mEnabledCell = nullptr;
    std::map<OSType, QImage> mFamilyImages;
};
