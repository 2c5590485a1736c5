// The sets and smart sets of the database (nested) for choosing one in a dialog, for instance the parent of a new
// set. The outline follows the database: a set added, updated or removed reloads the whole tree, the selection
// staying where its set still has a row. Every row shows the one set image shared by all sets outlines.

#pragma once

#include "QFMediaAssetCollectionsOutlineView.h"

#include "CEventHandlerBridge.h"

class CMediaAssetSet;
class QFMediaAssetSetsOutlineView;

class QFMediaAssetSetsOutlineViewListener {
public:
    virtual ~QFMediaAssetSetsOutlineViewListener() = default;

    // After every selection change; null when no row is selected.
    virtual void qfMediaAssetSetsOutlineViewMediaAssetSetSelected(QFMediaAssetSetsOutlineView& outline,
                                                                  CMediaAssetSet* set) = 0;
    virtual void qfMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(QFMediaAssetSetsOutlineView& outline,
                                                                       CMediaAssetSet* set) = 0;
};

class QFMediaAssetSetsOutlineView : public QFMediaAssetCollectionsOutlineView {
public:
    explicit QFMediaAssetSetsOutlineView(QWidget* parent = nullptr);
    ~QFMediaAssetSetsOutlineView() override;

    // A copy, shown by every sets outline from its next paint.
    static void setMediaAssetSetImage(const QImage& image);
    static const QImage& getMediaAssetSetImage();
    // Whether the target set is one of the sets or lies inside one of them: a set moved there would contain itself.
    static bool isMediaAssetSetInSubtreeOf(const CMediaAssetSet* target, const CMediaAssetSet* const* sets,
                                           size_t count);

    void setSelectedMediaAssetSet(CMediaAssetSet* set) { selectCollection(set); }
    // Each setter reloads the whole tree.
    void setDisplayChildMediaAssetSets(bool display);
    bool displayChildMediaAssetSets() const { return mDisplayChildMediaAssetSets; }
    void setDisplayRegularMediaAssetSets(bool display);
    bool displayRegularMediaAssetSets() const { return mDisplayRegularMediaAssetSets; }
    void setDisplaySmartMediaAssetSets(bool display);
    bool displaySmartMediaAssetSets() const { return mDisplaySmartMediaAssetSets; }
    QFMediaAssetSetsOutlineViewListener* getListener() const { return mListener; }
    // Not retained.
    void setListener(QFMediaAssetSetsOutlineViewListener* listener) { mListener = listener; }

    // 'SeAd', 'SeUp' and 'SeRm' reload the tree; any other event is not handled.
    SError handleEvent(const CEvent& event);

    QImage getRowImage(const SOutlineViewDataSourceItem& item) const override;
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;

protected:
    QString getRowName(const SOutlineViewDataSourceItem& item) const override;
    void collectionSelected(void* collection) override;
    void collectionDoubleClicked(void* collection) override;

private:
    struct SBridgeTarget;

    bool isSetListed(const CMediaAssetSet& set) const;

    bool mDisplayChildMediaAssetSets = true;
    bool mDisplayRegularMediaAssetSets = true;
    bool mDisplaySmartMediaAssetSets = true;
    QFMediaAssetSetsOutlineViewListener* mListener = nullptr;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
};
