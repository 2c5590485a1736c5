/*
 * Chooses what the pane shows for the current selection and keeps the display settings it shares
 * with the waveform view. setMediaAssets is the centre: it drops any running analysis, then picks
 * a message, the finished overview or a new analysis. An update report for the shown asset goes
 * through it again, which is how the preparing view gives way to the waveform. Selection changes
 * come from the view, are stored in the settings and passed to the listener if there is one. The
 * view must be built before the first selection is set.
 */
#include "MediaAssetAudioWaveformViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "CNotificationCenter.h"
#include "MediaInfosPreferences.h"
#include "StringsTable.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QString sLocalized(const char* key)
{
    return QString::fromStdString(StringsTable::get("MediaInfosView").getString(std::string(key)));
}

QLabel* sMessage(QWidget* parent, QVBoxLayout* layout, const char* key, const char* name)
{
    auto* label = new QLabel(sLocalized(key), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// The first file's first audio track; null when the asset has no file or that file no audio.
CAudioTrackMediaInfo* sFirstAudioTrack(const CMediaAsset& mediaAsset)
{
    CFileMediaInfo* file = mediaAsset.getFileMediaInfoAtIndex(0);
    return (file->getAudioTrackMediaInfoCount() != 0) ? file->getAudioTrackMediaInfoAtIndex(0) : nullptr;
}

bool sHasCompletedOverviewBlock(CAudioTrackMediaInfo& track)
{
    CAudioWaveformOverview* overview = track.getWaveformOverview();
    if (overview == nullptr)
        return false;
    // The call fills four values together, but only the block count matters here. An overview that
    // exists with no blocks counts as not ready, so the asset is analysed.
    UInt32 samplesPerBlock = 0, bitsPerValue = 0, valuesPerBlock = 0, blockCount = 0;
    overview->getFormatInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount);
    return blockCount > 0;
}

} // namespace

std::shared_ptr<MediaAssetAudioWaveformViewController> MediaAssetAudioWaveformViewController::create(QWidget* parent)
{
    // The constructor is private, which rules out make_shared. Building waits until the shared
    // pointer exists because viewDidLoad calls weak_from_this, and it comes before viewDidLoad
    // because that already sets the labels' visibility.
    std::shared_ptr<MediaAssetAudioWaveformViewController> controller(new MediaAssetAudioWaveformViewController);
    controller->buildView(parent);
    controller->viewDidLoad();
    return controller;
}

MediaAssetAudioWaveformViewController::~MediaAssetAudioWaveformViewController()
{
    // Notifications stop before anything is taken apart, and the analyzer goes while the event
    // bridge it was given still exists.
    unregisterNotificationObserverForNotificationCenter(CNotificationCenter::mStandard);
    mMediaAssetAnalyzer.reset();
    // The view may outlive the pane in its parent: it then shows nothing of the pane's.
    if (mAudioWaveformOverviewView != nullptr) {
        mAudioWaveformOverviewView->setDelegate(nullptr);
        mAudioWaveformOverviewView->setAudioTrackMediaInfo(nullptr);
    }
}

void MediaAssetAudioWaveformViewController::buildView(QWidget* parent)
{
    mView = new QWidget(parent);
    // Owned here only without a parent; otherwise the parent deletes the view and a second owner
    // would delete it again.
    if (parent == nullptr)
        mOwnedView.reset(mView);
    mView->setObjectName(QStringLiteral("mediaAssetAudioWaveformView"));
    auto* layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);
    mAudioWaveformOverviewView = new QFAudioWaveformOverviewView(mView);
    mAudioWaveformOverviewView->setObjectName(QStringLiteral("audioWaveformOverviewView"));
    mAudioWaveformOverviewView->setMinimumHeight(60);
    mAudioWaveformOverviewView->setDelegate(this);
    // The waveform and the preparing view both get stretch 1, but they are not shown together, so
    // whichever is visible takes the spare height.
    layout->addWidget(mAudioWaveformOverviewView, 1);
    mNoSelectionTextField = sMessage(mView, layout, "noSelection", "noSelectionTextField");
    mMultipleSelectionTextField = sMessage(mView, layout, "multipleSelection", "multipleSelectionTextField");
    mNeedsToBeRippedFromCDTextField = sMessage(mView, layout, "needsToBeRippedFromCD",
            "needsToBeRippedFromCDTextField");
    mNoAudioTrackTextField = sMessage(mView, layout, "noAudioTrack", "noAudioTrackTextField");
    mPreparingAudioWaveformView = new QWidget(mView);
    mPreparingAudioWaveformView->setObjectName(QStringLiteral("preparingAudioWaveformView"));
    auto* preparingLayout = new QVBoxLayout(mPreparingAudioWaveformView);
    auto* preparingLabel = new QLabel(sLocalized("preparingAudioWaveform"), mPreparingAudioWaveformView);
    preparingLabel->setAlignment(Qt::AlignCenter);
    preparingLayout->addWidget(preparingLabel);
    mPreparingAudioWaveformProgressIndicator = new QProgressBar(mPreparingAudioWaveformView);
    mPreparingAudioWaveformProgressIndicator->setObjectName(QStringLiteral("preparingAudioWaveformProgressIndicator"));
    mPreparingAudioWaveformProgressIndicator->setTextVisible(false);
    preparingLayout->addWidget(mPreparingAudioWaveformProgressIndicator);
    layout->addWidget(mPreparingAudioWaveformView, 1);
}

void MediaAssetAudioWaveformViewController::viewDidLoad()
{
    // The controller owns the bridge, so it hands over a weak pointer; a shared one would form a
    // cycle and keep both alive.
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(weak_from_this());
    mAudioDisplaySettings.mHUnits = (SInt32) CAudioDisplaySettings::getDefaultHUnits();
    mAudioDisplaySettings.mSnapToGridEnabled = false;
    mAudioDisplaySettings.mSnapToZeroCrossingEnabled = false;
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard,
            MediaInfosPreferences::getPreferencesWereUpdatedNotificationName());
    // An empty selection puts the new pane into its "no selection" state, so exactly one message
    // is visible from the start.
    setMediaAssets(CMediaAssetArray());
}

// Also serves as the reset between states: callers run it first and then make visible what they
// need, since it hides the waveform and the preparing view and clears the track.
void MediaAssetAudioWaveformViewController::showMessage(QLabel* message)
{
    for (QLabel* label : {mNoSelectionTextField, mMultipleSelectionTextField, mNeedsToBeRippedFromCDTextField,
                          mNoAudioTrackTextField})
        label->setVisible(label == message);
    mPreparingAudioWaveformView->setVisible(false);
    // A range other than 0 to 0 ends the busy animation that startAnalyzing begins.
    mPreparingAudioWaveformProgressIndicator->setRange(0, 1);
    mAudioWaveformOverviewView->setAudioTrackMediaInfo(nullptr);
    mAudioWaveformOverviewView->setVisible(false);
}

void MediaAssetAudioWaveformViewController::setMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // Dropped before any decision, so no path leaves an analyzer working for an earlier selection.
    mMediaAssetAnalyzer.reset();
    if (mediaAssets.getCount() != 1) {
        mMediaAsset = nullptr;
        showMessage((mediaAssets.getCount() == 0) ? mNoSelectionTextField : mMultipleSelectionTextField);
        return;
    }
    // A plain pointer without ownership: it has to stay valid until the next call replaces or
    // clears it.
    mMediaAsset = mediaAssets.getItemAt(0);
    if (mMediaAsset->getFileMediaInfoCount() == 0) {
        showMessage(mNeedsToBeRippedFromCDTextField);
        return;
    }
    // The order of the tests matters: files first, then an audio track, then finished blocks. A
    // track with 0 blocks starts an analysis, one with 1 or more is shown at once.
    CAudioTrackMediaInfo* track = sFirstAudioTrack(*mMediaAsset);
    if (track == nullptr)
        showMessage(mNoAudioTrackTextField);
    else if (sHasCompletedOverviewBlock(*track))
        showOverviewOf(*mMediaAsset);
    else
        startAnalyzing(*mMediaAsset);
}

void MediaAssetAudioWaveformViewController::showOverviewOf(CMediaAsset& mediaAsset)
{
    mAudioDisplaySettings.mSelectionStartTime = CTimeInfo();
    mAudioDisplaySettings.mSelectionDuration = CTimeInfo();
    mAudioDisplaySettings.mPlayHeadCurrentTime = CTimeInfo();
    // The play head keeps the asset's sample rate, because playheadChangedToTime later replaces
    // only the seconds.
    mAudioDisplaySettings.mPlayHeadCurrentTime.setSampleRate(mediaAsset.getAudioSampleRate(0));
    // Has to precede the setup below, since it would otherwise clear the track and hide the view
    // again.
    showMessage(nullptr);
    mAudioWaveformOverviewView->setupWithAudioDisplaySettings(&mAudioDisplaySettings,
            &mediaAsset.getMediaFileMetadata(), 0.0);
    mAudioWaveformOverviewView->setAudioTrackMediaInfo(sFirstAudioTrack(mediaAsset));
    mAudioWaveformOverviewView->setVisible(true);
}

void MediaAssetAudioWaveformViewController::startAnalyzing(CMediaAsset& mediaAsset)
{
    mMediaAssetAnalyzer = std::make_unique<CMediaAssetAnalyzer>();
    // The handler is set before the run starts, so that no event can come too early for it.
    mMediaAssetAnalyzer->setEventHandler(mEventHandlerBridge.get());
    mMediaAssetAnalyzer->addMediaAssets(CMediaAssetArray(&mediaAsset, false));
    mMediaAssetAnalyzer->runNow();
    // Comes before the next two steps because it hides the preparing view and sets the bar's range
    // to 0 to 1.
    showMessage(nullptr);
    mPreparingAudioWaveformView->setVisible(true);
    // A range of nothing animates the bar.
    mPreparingAudioWaveformProgressIndicator->setRange(0, 0);
}

void MediaAssetAudioWaveformViewController::notifyMediaAssetsUpdated(const CMediaAssetArray& mediaAssets)
{
    // Starts over with the same asset: the overview appears if blocks now exist, otherwise a fresh
    // analysis begins. Showing the overview also resets the selection and the play head, without
    // telling the listener.
    if ((mMediaAsset != nullptr) && mediaAssets.contains(mMediaAsset))
        setMediaAssets(CMediaAssetArray(mMediaAsset, false));
}

void MediaAssetAudioWaveformViewController::playheadChangedToTime(const CTimeInfo& time)
{
    // Called with the old time and, after the change, with the new one, so that the place the play
    // head leaves is refreshed as well as the place it reaches.
    mAudioWaveformOverviewView->updateMediaFileMetadataChangedStartTime(mAudioDisplaySettings.mPlayHeadCurrentTime,
            nullptr);
    mAudioDisplaySettings.mPlayHeadCurrentTime.setSecondCount(time.getSecondCount());
    mAudioWaveformOverviewView->updateMediaFileMetadataChangedStartTime(mAudioDisplaySettings.mPlayHeadCurrentTime,
            nullptr);
}

CDictionaryX MediaAssetAudioWaveformViewController::getUISettings() const
{
    return CDictionaryX();
}

void MediaAssetAudioWaveformViewController::setUISettings(const CDictionaryX&)
{
}

SError MediaAssetAudioWaveformViewController::handleEvent(const CEvent*)
{
    return CEvent::kNotHandledError;
}

void MediaAssetAudioWaveformViewController::preferencesWereUpdated()
{
    // Only posts; the panes do not change until the notification reaches
    // handleNotificationWithName.
    MediaInfosPreferences::postPreferencesWereUpdated();
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionChanged(
        QFAudioWaveformOverviewView& view, const CTimeInfo& start, const CTimeInfo& duration)
{
    // Compared before the stored start is overwritten. From start 10 with duration 5, a change to
    // duration 8 gives false, while a move to start 12 gives true.
    bool playPreview = start.getSecondCount() != mAudioDisplaySettings.mSelectionStartTime.getSecondCount();
    mAudioDisplaySettings.mSelectionStartTime = start;
    mAudioDisplaySettings.mSelectionDuration = duration;
    // The play head jumps to the start of the selection, even when only the duration changed.
    mAudioDisplaySettings.mPlayHeadCurrentTime = start;
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewController(*this, start, duration, playPreview);
    view.update();
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewMediaFileMetadataChanged(
        QFAudioWaveformOverviewView& view)
{
    view.update();
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionWillChange(QFAudioWaveformOverviewView&)
{
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewControllerSelectionWillChange(*this);
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionDidFinishChanging(
        QFAudioWaveformOverviewView&)
{
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(*this);
}

// The pane registers for a single notification, so name and sender need no check. The default
// units are read again and the waveform is redrawn; the shown asset and the selection stay.
void MediaAssetAudioWaveformViewController::handleNotificationWithName(const CString&, const void*,
                                                                       const CDictionary&)
{
    mAudioDisplaySettings.mHUnits = (SInt32) CAudioDisplaySettings::getDefaultHUnits();
    mAudioWaveformOverviewView->update();
}
