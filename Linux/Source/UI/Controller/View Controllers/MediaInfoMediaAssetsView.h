// The media-info view of selected assets: a pop-up of panes (general, one per audio track index, one per video
// track index, as many as the asset with the most has) and the chosen pane below it. The choice survives refreshes
// while its pane still exists. Editing the comments writes them into every shown asset at each keystroke and tells
// the database, without rebuilding the pane under the typing user.
//
// Then one metadata table per family given at set-up, in their order.

#pragma once

#include "CQFMetadataRegistry.h"
#include "MediaInfoMediaAssetsMetadataPaneView.h"
#include "MediaInfoMediaAssetsPaneView.h"
#include "MediaInfoView.h"

#include <vector>

class MediaInfoMediaAssetsView;
class PopUpButton;

class MediaInfoMediaAssetsViewListener {
public:
    virtual ~MediaInfoMediaAssetsViewListener() = default;

    virtual bool mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView& view) = 0;
    virtual void mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView& view) = 0;
};

class MediaInfoMediaAssetsView : public MediaInfoView {
public:
    // Pane keys: the kind in the high 32 bits, the index in the low ones.
    static constexpr UInt32 kPaneGeneral = 'Gene';
    static constexpr UInt32 kPaneAudio = 'Audi';
    static constexpr UInt32 kPaneVideo = 'Vide';
    static constexpr UInt32 kPaneMetadata = 'Meta';
    static constexpr UInt64 makePaneKey(UInt32 kind, UInt32 index) { return ((UInt64) kind << 32) | index; }

    explicit MediaInfoMediaAssetsView(QWidget* parent = nullptr);

    // Not owned; options as MediaInfoMediaAssetsGeneralPaneView::setDisplayOptions.
    void setupWithQFMetadataRegistry(const CQFMetadataRegistry* registry,
                                     const TPtrArray<const SMetadataFamily*>& metadataFamilies, UInt32 options);
    // Every element is a CMediaAsset.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;
    void currentMediaInfosUpdated() override;
    void popUpButtonChanged();
    void revealInFinder();

    MediaInfoMediaAssetsViewListener* getListener() const { return mListener; }
    void setListener(MediaInfoMediaAssetsViewListener* listener) { mListener = listener; }

    const std::vector<UInt64>& getPaneViewInfosArray() const { return mPaneViewInfosArray; }
    // Outlets.
    PopUpButton* getPopUpButton() const { return mPopUpButton; }
    QWidget* getPaneParentView() const { return mPaneParentView; }
    MediaInfoMediaAssetsGeneralPaneView* getGeneralPaneView() const { return mGeneralPaneView; }
    MediaInfoMediaAssetsAudioTrackPaneView* getAudioTrackPaneView() const { return mAudioTrackPaneView; }
    MediaInfoMediaAssetsVideoTrackPaneView* getVideoTrackPaneView() const { return mVideoTrackPaneView; }
    MediaInfoMediaAssetsMetadataPaneView* getMetadataPaneView() const { return mMetadataPaneView; }

private:
    void addPaneItem(const QString& title, UInt64 key);
    void showPane(MediaInfoMediaAssetsPaneView* pane);
    void controlTextDidChange(const QString& text);

    MediaInfoMediaAssetInfos mMediaAssetInfosArray;
    std::vector<UInt64> mPaneViewInfosArray;
    UInt64 mAudioTrackCount = 0;
    UInt64 mVideoTrackCount = 0;
    TPtrArray<const SMetadataFamily*> mMetadataFamilies;
    const CQFMetadataRegistry* mQFMetadataRegistry = nullptr;
    MediaInfoMediaAssetsViewListener* mListener = nullptr;
    bool mIgnoreUpdate = false;
    PopUpButton* mPopUpButton;
    QWidget* mPaneParentView;
    MediaInfoMediaAssetsGeneralPaneView* mGeneralPaneView;
    MediaInfoMediaAssetsAudioTrackPaneView* mAudioTrackPaneView;
    MediaInfoMediaAssetsVideoTrackPaneView* mVideoTrackPaneView;
    MediaInfoMediaAssetsMetadataPaneView* mMetadataPaneView;
};
