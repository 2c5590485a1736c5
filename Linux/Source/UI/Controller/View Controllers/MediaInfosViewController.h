// The media-info area of the search and convert windows: of five views it shows the one that suits what is
// selected in the window's asset list (nothing, a varied selection, audio tracks, video tracks or assets) and hands
// it the selection. The assets view's reveal-in-Finder questions go to the window. Main thread only.

#pragma once

#include "MediaInfoAudioTracksView.h"
#include "MediaInfoMediaAssetsView.h"
#include "MediaInfoVideoTracksView.h"
#include "NotificationObserver.h"

#include <memory>

class CDictionaryX;
class MediaInfosViewController;
class QStackedLayout;

class MediaInfosViewControllerListener {
public:
    virtual ~MediaInfosViewControllerListener() = default;

    // Whether the window's own reveal-in-Finder command is enabled now.
    virtual bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController& controller) = 0;
    virtual void mediaInfosViewControllerRevealInFinder(MediaInfosViewController& controller) = 0;
};

class MediaInfosViewController : public MediaInfoMediaAssetsViewListener, public NotificationObserver {
public:
    // Shows the no-selection view.
    explicit MediaInfosViewController(QWidget* parent = nullptr);
    ~MediaInfosViewController() override;
    MediaInfosViewController(const MediaInfosViewController&) = delete;
    MediaInfosViewController& operator=(const MediaInfosViewController&) = delete;

    // Owned by its parent, or by the controller when it has none.
    QWidget* getView() const { return mView; }

    // The registry is not owned. Options: bit 0 for the convert window's folders.
    void setupWithQFMetadataRegistry(const CQFMetadataRegistry* registry,
                                     const TPtrArray<const SMetadataFamily*>& metadataFamilies, UInt32 options);
    // Elements of one kind choose its view, mixed kinds the varied one; an unknown kind is logged and changes
    // nothing.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos);
    void currentMediaInfosUpdated();
    // The area keeps no settings.
    CDictionaryX getUISettings() const;
    void setUISettings(const CDictionaryX& settings);

    MediaInfosViewControllerListener* getListener() const { return mListener; }
    void setListener(MediaInfosViewControllerListener* listener) { mListener = listener; }

    static void preferencesWereUpdated();

    MediaInfoView* getCurrentMediaInfoView() const { return mCurrentMediaInfoView; }
    // Outlets.
    MediaInfoView* getMediaInfoNoSelectionView() const { return mMediaInfoNoSelectionView; }
    MediaInfoView* getMediaInfoVariedSelectionView() const { return mMediaInfoVariedSelectionView; }
    MediaInfoAudioTracksView* getMediaInfoAudioTracksView() const { return mMediaInfoAudioTracksView; }
    MediaInfoVideoTracksView* getMediaInfoVideoTracksView() const { return mMediaInfoVideoTracksView; }
    MediaInfoMediaAssetsView* getMediaInfoMediaAssetsView() const { return mMediaInfoMediaAssetsView; }

    bool mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView& view) override;
    void mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView& view) override;
    // The preferences notification: nothing here depends on them.
    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

private:
    MediaInfoView* makeFixedView(const char* textKey, const char* name);

    std::unique_ptr<QWidget> mOwnedView;
    QWidget* mView;
    QStackedLayout* mLayout;
    MediaInfosViewControllerListener* mListener = nullptr;
    MediaInfoView* mCurrentMediaInfoView = nullptr;
    MediaInfoView* mMediaInfoNoSelectionView;
    MediaInfoView* mMediaInfoVariedSelectionView;
    MediaInfoAudioTracksView* mMediaInfoAudioTracksView;
    MediaInfoVideoTracksView* mMediaInfoVideoTracksView;
    MediaInfoMediaAssetsView* mMediaInfoMediaAssetsView;
};
