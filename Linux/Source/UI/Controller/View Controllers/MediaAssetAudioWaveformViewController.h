// The waveform pane of the search and convert windows: the overview of the one selected asset's first audio track,
// on which the user selects a time range, with the play head following playback. No asset, several assets, an asset
// still to be ripped from a CD and an asset without audio each show a message instead; an asset not yet analysed
// gets a private analyzer and a "preparing" view until the window reports the asset updated. Selection changes go
// to the listener. Shown assets are not owned. Main thread only.

#pragma once

#include "CAudioDisplaySettings.h"
#include "CEventHandlerBridge.h"
#include "NotificationObserver.h"
#include "QFAudioWaveformOverviewView.h"

#include <QPointer>

#include <memory>

class CDictionaryX;
class CMediaAsset;
class CMediaAssetAnalyzer;
class CMediaAssetArray;
class MediaAssetAudioWaveformViewController;
class QLabel;
class QProgressBar;
class QWidget;

class MediaAssetAudioWaveformViewControllerListener {
public:
    virtual ~MediaAssetAudioWaveformViewControllerListener() = default;

    virtual void mediaAssetAudioWaveformViewControllerSelectionWillChange(
            MediaAssetAudioWaveformViewController& controller) = 0;
    // Play preview: the selection's start moved (not only its length).
    virtual void mediaAssetAudioWaveformViewController(MediaAssetAudioWaveformViewController& controller,
                                                       const CTimeInfo& selectionChangedStartTime,
                                                       const CTimeInfo& duration, bool playPreview) = 0;
    virtual void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
            MediaAssetAudioWaveformViewController& controller) = 0;
};

class MediaAssetAudioWaveformViewController :
        public QFAudioWaveformOverviewViewDelegate,
        public CEventHandlerBridge::CInterfaceObject,
        public NotificationObserver,
        public std::enable_shared_from_this<MediaAssetAudioWaveformViewController> {
public:
    // Made shared, for the event bridge; the view is built and loaded at once.
    static std::shared_ptr<MediaAssetAudioWaveformViewController> create(QWidget* parent = nullptr);
    ~MediaAssetAudioWaveformViewController() override;

    // Owned by its parent, or by the controller when it has none.
    QWidget* getView() const { return mView; }

    void setMediaAssets(const CMediaAssetArray& mediaAssets);
    // Shows the shown asset again when it is among them.
    void notifyMediaAssetsUpdated(const CMediaAssetArray& mediaAssets);
    void playheadChangedToTime(const CTimeInfo& time);
    // The pane keeps no settings.
    CDictionaryX getUISettings() const;
    void setUISettings(const CDictionaryX& settings);
    // Handles nothing: analysis results come through notifyMediaAssetsUpdated.
    SError handleEvent(const CEvent* event) override;

    MediaAssetAudioWaveformViewControllerListener* getListener() const { return mListener; }
    void setListener(MediaAssetAudioWaveformViewControllerListener* listener) { mListener = listener; }

    static void preferencesWereUpdated();

    const CAudioDisplaySettings& getAudioDisplaySettings() const { return mAudioDisplaySettings; }
    CMediaAsset* getMediaAsset() const { return mMediaAsset; }
    CMediaAssetAnalyzer* getMediaAssetAnalyzer() const { return mMediaAssetAnalyzer.get(); }

    // Outlets.
    QFAudioWaveformOverviewView* getAudioWaveformOverviewView() const { return mAudioWaveformOverviewView; }
    QLabel* getNoSelectionTextField() const { return mNoSelectionTextField; }
    QLabel* getMultipleSelectionTextField() const { return mMultipleSelectionTextField; }
    QLabel* getNeedsToBeRippedFromCDTextField() const { return mNeedsToBeRippedFromCDTextField; }
    QLabel* getNoAudioTrackTextField() const { return mNoAudioTrackTextField; }
    QWidget* getPreparingAudioWaveformView() const { return mPreparingAudioWaveformView; }
    QProgressBar* getPreparingAudioWaveformProgressIndicator() const
            { return mPreparingAudioWaveformProgressIndicator; }

    // Overview delegate.
    void audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView& view, const CTimeInfo& start,
                                                   const CTimeInfo& duration) override;
    void audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView& view) override;
    bool implementsSelectionWillChange() const override { return true; }
    void audioWaveformOverviewViewSelectionWillChange(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewSelectionDidFinishChanging(QFAudioWaveformOverviewView& view) override;

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

private:
    MediaAssetAudioWaveformViewController() = default;

    void buildView(QWidget* parent);
    void viewDidLoad();
    // Shows that message alone (null: none) and hides the overview and the preparing view.
    void showMessage(QLabel* message);
    void showOverviewOf(CMediaAsset& mediaAsset);
    void startAnalyzing(CMediaAsset& mediaAsset);

    CAudioDisplaySettings mAudioDisplaySettings;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    CMediaAsset* mMediaAsset = nullptr;
    std::unique_ptr<CMediaAssetAnalyzer> mMediaAssetAnalyzer;
    MediaAssetAudioWaveformViewControllerListener* mListener = nullptr;
    std::unique_ptr<QWidget> mOwnedView;
    QWidget* mView = nullptr;
    // Guarded: a parent that goes first takes the view with it.
    QPointer<QFAudioWaveformOverviewView> mAudioWaveformOverviewView;
    QLabel* mNoSelectionTextField = nullptr;
    QLabel* mMultipleSelectionTextField = nullptr;
    QLabel* mNeedsToBeRippedFromCDTextField = nullptr;
    QLabel* mNoAudioTrackTextField = nullptr;
    QWidget* mPreparingAudioWaveformView = nullptr;
    QProgressBar* mPreparingAudioWaveformProgressIndicator = nullptr;
};
