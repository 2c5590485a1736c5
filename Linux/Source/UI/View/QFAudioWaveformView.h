// The editor's main waveform display: one channel strip per channel of the working file, stacked in a split view,
// above a row of controls: the zoom anchor (left edge, centre, right edge, play head), the horizontal zoom slider,
// the scroller and the two vertical zoom buttons. The view owns the zoom scale, the anchor, the vertical zoom,
// scrolling and the mute and solo bitmaps of the display settings; everything that concerns the document goes to
// its delegate, which stores a new view window in the settings before its viewWindowChanged message returns.
//
// Layout (y downward): the split view fills (0, 0, width, height − 19), each pane at least 35 high; the controls
// sit in the bottom 19 points, the scroller from the slider's right edge + 3 to the zoom-out button. Zoom entries
// are fractions of the file; the slider's value m + i shows entry i. Nothing is owned but the widgets and the zoom
// table. Main thread only.

#pragma once

#include "CTimeInfo.h"
#include "NotificationObserver.h"
#include "QFAudioWaveformViewChannelUIView.h"

#include <QWidget>

#include <vector>

class CAudioDisplaySettings;
class CColorRegistry;
class CDictionaryX;
class CEditMediaFile;
class CMediaFileMetadata;
class DrawContext;
class QAbstractButton;
class QButtonGroup;
class QFAudioWaveformView;
class QFSplitView;
class QScrollBar;
class QSlider;
class QToolButton;

// What the view tells its owner, the editor window, each message with the view first. Times are at the file's
// sample rate.
class QFAudioWaveformViewDelegate {
public:
    virtual ~QFAudioWaveformViewDelegate() = default;

    // Zoom, scroller, wheel or auto-scroll moved the window: the delegate stores it in the display settings.
    virtual void audioWaveformViewViewWindowChanged(QFAudioWaveformView& view, const CTimeInfo& startTime,
                                                    const CTimeInfo& duration) = 0;
    virtual void audioWaveformViewSelectionChanged(QFAudioWaveformView& view, const CTimeInfo& startTime,
                                                   const CTimeInfo& duration, UInt64 channelBitmap,
                                                   UInt16 channelCount) = 0;
    // A dragged item changed: the delegate redraws this view and the overview.
    virtual void audioWaveformViewMetaInfoChanged(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewMuteSoloChanged(QFAudioWaveformView& view) = 0;

    virtual void audioWaveformViewFadeMoveStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewFadeResizeStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewLoopMoveStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewLoopResizeStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewMarkerMoveStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewRegionMoveStarted(QFAudioWaveformView& view) = 0;
    virtual void audioWaveformViewRegionResizeStarted(QFAudioWaveformView& view) = 0;

    virtual void audioWaveformViewShowFadeProperties(QFAudioWaveformView& view, CFade& fade) = 0;
    virtual void audioWaveformViewShowLoopProperties(QFAudioWaveformView& view, CLoop& loop) = 0;
    virtual void audioWaveformViewShowMarkerProperties(QFAudioWaveformView& view, CMarker& marker) = 0;
    virtual void audioWaveformViewShowRegionProperties(QFAudioWaveformView& view, CRegion& region) = 0;

    // The press's position on the screen, for the menu.
    virtual void audioWaveformViewShowFadeContextualMenu(QFAudioWaveformView& view, CFade& fade,
                                                         const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewShowLoopContextualMenu(QFAudioWaveformView& view, CLoop& loop,
                                                         const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewShowMarkerContextualMenu(QFAudioWaveformView& view, CMarker& marker,
                                                           const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewShowRegionContextualMenu(QFAudioWaveformView& view, CRegion& region,
                                                           const QPoint& globalPosition) = 0;
};

class QFAudioWaveformView : public QWidget, public QFAudioWaveformViewChannelUIViewListener,
                            public NotificationObserver {
public:
    static constexpr int kControlsHeight = 19;
    static constexpr double kMinimumPaneHeight = 35.0;
    static constexpr int kHorizontalZoomMinimum = 1;
    static constexpr int kHorizontalZoomMaximum = 100;
    // The finest zoom: points per sample.
    static constexpr double kPointsPerSample = 28.0;
    static constexpr Float32 kMinimumVerticalZoomLevel = 0.5f;

    enum EZoomAnchor : SInt32 { kAnchorLeftEdge = 0, kAnchorCentre = 1, kAnchorRightEdge = 2, kAnchorPlayHead = 3 };

    static const char* const kStringsTable;

    explicit QFAudioWaveformView(QWidget* parent = nullptr);
    ~QFAudioWaveformView() override;

    // The registry whose 'PAEW' 'Back' fills the view; the strips get it too.
    static void setColorRegistry(CColorRegistry* registry);

    // Neither is owned; both are needed before a file.
    void setupWithAudioDisplaySettings(CAudioDisplaySettings* settings, CMediaFileMetadata* metadata);
    // Builds one strip per channel; null leaves none.
    void setEditMediaFile(CEditMediaFile* file);
    // "hZoomAnchor" and "vZoomLevel"; strips that exist keep their vertical zoom, strips made later take it.
    CDictionaryX getUISettings() const;
    void setUISettings(const CDictionaryX& settings);
    // The height below which the panes could not keep their minimum (QWidget's own minimumHeight stays Qt's).
    int getMinimumHeight() const;

    // Null times break a precondition (fatal path).
    void updateSamplesAddedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration);
    void updateSamplesRemovedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration);
    void updateSamplesChangedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration);
    void updateMediaFileMetadataChangedStartTime(const CTimeInfo& startTime, const CTimeInfo* durationOrNil);
    // Reads the settings' view window back into the controls and the strips.
    void updateViewWindowChanged();
    // The view and every strip.
    void setNeedsDisplay();

    // The editor's commands.
    void increaseHorizontalZoom();
    void decreaseHorizontalZoom();
    void increaseVerticalZoom();
    void decreaseVerticalZoom();

    // The controls' actions.
    void horizontalZoomLevelChanged();
    void horizontalZoomAnchorChanged(int segment);
    void verticalZoomOut();
    void verticalZoomIn();
    void horizontalScrollerChanged();

    // Enables and sets the controls from the file and the settings' view window.
    void updateUI();
    // A duration of −1 keeps the current one.
    void updateViewWindowSampleStart(SInt64 startSample, SInt64 durationSamples);

    // Entry (slider value − minimum).
    Float64 currentHorizontalZoomLevelValue() const;
    const std::vector<Float64>& getHorizontalZoomLevelValues() const { return mHorizontalZoomLevelValues; }
    Float32 getVerticalZoomLevel() const { return mVerticalZoomLevel; }
    SInt32 getZoomAnchorPoint() const { return mZoomAnchorPoint; }
    // The scroller as position (0 … 1) and knob proportion (0 … 1).
    Float64 getHorizontalScrollerPosition() const;
    Float64 getHorizontalScrollerKnobProportion() const;
    const std::vector<QFAudioWaveformViewChannelUIView*>& getAudioWaveformViewChannelUIViews() const
    {
        return mAudioWaveformViewChannelUIViews;
    }

    QFSplitView* getSplitView() const { return mSplitView; }
    QSlider* getHorizontalZoomSlider() const { return mHorizontalZoomSlider; }
    QAbstractButton* getHorizontalZoomAnchorSegment(int segment) const;
    QScrollBar* getHorizontalScroller() const { return mHorizontalScroller; }
    QToolButton* getVerticalZoomOutButton() const { return mVerticalZoomOutButton; }
    QToolButton* getVerticalZoomInButton() const { return mVerticalZoomInButton; }

    // Not owned.
    QFAudioWaveformViewDelegate* getDelegate() const { return mDelegate; }
    void setDelegate(QFAudioWaveformViewDelegate* delegate) { mDelegate = delegate; }

    // The frame and the background.
    void draw(DrawContext& context) const;

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

    // From the strips.
    void audioWaveformViewChannelUIViewSetMuteOn(QFAudioWaveformViewChannelUIView& view, bool muteOn,
                                                 UInt16 channel) override;
    void audioWaveformViewChannelUIViewSetSoloOn(QFAudioWaveformViewChannelUIView& view, bool soloOn,
                                                 UInt16 channel) override;
    void audioWaveformViewChannelUIViewViewWindowChanged(QFAudioWaveformViewChannelUIView& view,
                                                         const CTimeInfo& startTime,
                                                         const CTimeInfo& duration) override;
    void audioWaveformViewChannelUIViewSelectionChanged(QFAudioWaveformViewChannelUIView& view,
                                                        const CTimeInfo& startTime, const CTimeInfo& duration,
                                                        UInt64 channelBitmap, UInt16 channelCount) override;
    void audioWaveformViewChannelUIViewMetaInfoChanged(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewFadeMoveStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewLoopMoveStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewMarkerMoveStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewRegionMoveStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewFadeResizeStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewLoopResizeStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewRegionResizeStarted(QFAudioWaveformViewChannelUIView& view) override;
    void audioWaveformViewChannelUIViewShowFadeProperties(QFAudioWaveformViewChannelUIView& view,
                                                          CFade& fade) override;
    void audioWaveformViewChannelUIViewShowLoopProperties(QFAudioWaveformViewChannelUIView& view,
                                                          CLoop& loop) override;
    void audioWaveformViewChannelUIViewShowMarkerProperties(QFAudioWaveformViewChannelUIView& view,
                                                            CMarker& marker) override;
    void audioWaveformViewChannelUIViewShowRegionProperties(QFAudioWaveformViewChannelUIView& view,
                                                            CRegion& region) override;
    void audioWaveformViewChannelUIViewShowFadeContextualMenu(QFAudioWaveformViewChannelUIView& view, CFade& fade,
                                                              const QPoint& globalPosition) override;
    void audioWaveformViewChannelUIViewShowLoopContextualMenu(QFAudioWaveformViewChannelUIView& view, CLoop& loop,
                                                              const QPoint& globalPosition) override;
    void audioWaveformViewChannelUIViewShowMarkerContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                CMarker& marker,
                                                                const QPoint& globalPosition) override;
    void audioWaveformViewChannelUIViewShowRegionContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                CRegion& region,
                                                                const QPoint& globalPosition) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct SSampleWindow {
        UInt64 mStart = 0;
        UInt64 mDuration = 0;
    };

    void buildControls();
    void layoutControls();
    QToolButton* makeButton(const char* titleKey, const char* toolTipKey);
    UInt64 getTotalSamples() const;
    UInt64 getSampleOf(const CTimeInfo& time) const;
    CTimeInfo getTime(UInt64 sample) const;
    // The settings' view window kept inside the file: a damaged document may hold any times.
    SSampleWindow getViewWindowSamples() const;
    void disableControls();
    void fillHorizontalZoomLevelValues();
    void setHorizontalZoomSliderFromViewWindow(UInt64 total);
    void setHorizontalScroller(Float64 position, Float64 knobProportion);
    void updateUIForHorizontalZoomLevelChanged();
    void setVerticalZoomLevel(Float32 zoom);
    // The bit of one channel, or of every channel (kAllChannels), in the bitmap; then the strips and the delegate.
    void setChannelBits(UInt64& bitmap, bool on, UInt16 channel,
                        void (QFAudioWaveformViewChannelUIView::*setOn)(bool));

    bool mDoNotUpdateHorizontalZoomSlider = false;
    bool mDoNotUpdateHorizontalScroller = false;
    CAudioDisplaySettings* mAudioDisplaySettings = nullptr;
    CEditMediaFile* mEditMediaFile = nullptr;
    CMediaFileMetadata* mMediaFileMetadata = nullptr;
    Float32 mVerticalZoomLevel = 1.0f;
    std::vector<Float64> mHorizontalZoomLevelValues;
    QFAudioWaveformViewDelegate* mDelegate = nullptr;
    SInt32 mZoomAnchorPoint = kAnchorPlayHead;
    QFSplitView* mSplitView = nullptr;
    QButtonGroup* mHorizontalZoomAnchorSegmentedControl = nullptr;
    QSlider* mHorizontalZoomSlider = nullptr;
    QScrollBar* mHorizontalScroller = nullptr;
    QToolButton* mVerticalZoomOutButton = nullptr;
    QToolButton* mVerticalZoomInButton = nullptr;
    std::vector<QFAudioWaveformViewChannelUIView*> mAudioWaveformViewChannelUIViews;
};
