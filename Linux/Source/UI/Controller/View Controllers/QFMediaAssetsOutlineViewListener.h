// What an asset list reports to its window. The required messages are pure; the list sends the optional ones
// without asking, so they answer nothing by default: a window whose list has the bin column answers the three bin
// messages, and every window the waveform-editor message.

#pragma once

class CMediaAsset;
class CMediaAssetArray;
class QFMediaAssetsOutlineView;

class QFMediaAssetsOutlineViewListener {
public:
    virtual ~QFMediaAssetsOutlineViewListener() = default;

    // After the user changed the sort and the sort preferences were written.
    virtual void qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView& view) = 0;
    virtual void qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView& view) = 0;
    // Also right before qfMediaAssetsOutlineViewPlaySelectedMediaAssets on a double-click.
    virtual void qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView& view) = 0;
    // After an edit was applied to assets and the list redisplayed.
    virtual void qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView& view) = 0;
    virtual void qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView& view) = 0;
    // Each time in-place editing of a cell starts, before the field editor opens.
    virtual void qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView& view) = 0;

    virtual void qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(QFMediaAssetsOutlineView& view) {}
    // Whenever the bin column shows, sorts or explains an asset row.
    virtual bool qfMediaAssetsOutlineViewIsMediaAssetInBin(QFMediaAssetsOutlineView& view,
                                                           const CMediaAsset& mediaAsset) { return false; }
    // The user ticked or cleared one asset's bin check box; the array holds that asset.
    virtual void mediaAssetsAddedToCurrentBin(QFMediaAssetsOutlineView& view, const CMediaAssetArray& mediaAssets) {}
    virtual void mediaAssetsRemovedFromCurrentBin(QFMediaAssetsOutlineView& view,
                                                  const CMediaAssetArray& mediaAssets) {}
};
