// One channel of the editor's working file over the view window, one strip of the waveform view, with a mute and a
// solo button at its left edge. It turns the mouse into selection changes, drags of fades, loops, markers and
// regions, contextual menus and properties requests: a dragged item is changed in place in the shared metadata and
// then announced; everything else is a request to its listener (the waveform view), which decides. The picture and
// all geometry come from its waveform element.
//
// Layout (widget coordinates, y downward): the element fills (19, 1, width − 20, height − 2), so a widget point
// (x, y) is the element point (x − 19, y − 1), which is (x − 19, height − y′ − 1) for y′ measured upward. The mute
// button sits at the top-left corner (1, 1, 16, 17), the solo button below it (1, 17, 16, 17). Strips of channels
// from 64 up have no buttons: the mute and solo bitmaps hold 64.
//
// Nothing of the metadata is kept beyond a call but the item of a drag in progress (items may be removed between
// events); the file, settings and metadata are not owned and outlive the strip. Main thread only.

#pragma once

#include "CTimeInfo.h"
#include "ClickCounter.h"
#include "GraphicsTypes.h"
#include "NotificationObserver.h"
#include "WaveformItemDrag.h"

#include <QWidget>

#include <memory>

namespace Host {
class CRunLoopTimer;
}

class CAudioDisplaySettings;
class CAudioWaveformChannelGUIElement;
class CColorRegistry;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class DrawContext;
class QFAudioWaveformViewChannelUIView;
class QFImageButton;

// What a strip asks of its owner, each message with the strip first. Times are at the file's sample rate.
class QFAudioWaveformViewChannelUIViewListener {
public:
    static constexpr UInt16 kAllChannels = 0xFFFF;

    virtual ~QFAudioWaveformViewChannelUIViewListener() = default;

    // A mute or solo button: the state for one channel, or for every channel (kAllChannels).
    virtual void audioWaveformViewChannelUIViewSetMuteOn(QFAudioWaveformViewChannelUIView& view, bool muteOn,
                                                         UInt16 channel) = 0;
    virtual void audioWaveformViewChannelUIViewSetSoloOn(QFAudioWaveformViewChannelUIView& view, bool soloOn,
                                                         UInt16 channel) = 0;
    // Auto-scroll during a drag moved the view window.
    virtual void audioWaveformViewChannelUIViewViewWindowChanged(QFAudioWaveformViewChannelUIView& view,
                                                                 const CTimeInfo& startTime,
                                                                 const CTimeInfo& duration) = 0;
    virtual void audioWaveformViewChannelUIViewSelectionChanged(QFAudioWaveformViewChannelUIView& view,
                                                                const CTimeInfo& startTime, const CTimeInfo& duration,
                                                                UInt64 channelBitmap, UInt16 channelCount) = 0;
    // A dragged item changed; the strip does not redraw itself for it.
    virtual void audioWaveformViewChannelUIViewMetaInfoChanged(QFAudioWaveformViewChannelUIView& view) = 0;

    // Sent before the item is first changed, so that the owner can save its undo state.
    virtual void audioWaveformViewChannelUIViewFadeMoveStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewLoopMoveStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewMarkerMoveStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewRegionMoveStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewFadeResizeStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewLoopResizeStarted(QFAudioWaveformViewChannelUIView& view) = 0;
    virtual void audioWaveformViewChannelUIViewRegionResizeStarted(QFAudioWaveformViewChannelUIView& view) = 0;

    virtual void audioWaveformViewChannelUIViewShowFadeProperties(QFAudioWaveformViewChannelUIView& view,
                                                                  CFade& fade) = 0;
    virtual void audioWaveformViewChannelUIViewShowLoopProperties(QFAudioWaveformViewChannelUIView& view,
                                                                  CLoop& loop) = 0;
    virtual void audioWaveformViewChannelUIViewShowMarkerProperties(QFAudioWaveformViewChannelUIView& view,
                                                                    CMarker& marker) = 0;
    virtual void audioWaveformViewChannelUIViewShowRegionProperties(QFAudioWaveformViewChannelUIView& view,
                                                                    CRegion& region) = 0;

    // The press's position on the screen, for the menu.
    virtual void audioWaveformViewChannelUIViewShowFadeContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                      CFade& fade, const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewChannelUIViewShowLoopContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                      CLoop& loop, const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewChannelUIViewShowMarkerContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                        CMarker& marker,
                                                                        const QPoint& globalPosition) = 0;
    virtual void audioWaveformViewChannelUIViewShowRegionContextualMenu(QFAudioWaveformViewChannelUIView& view,
                                                                        CRegion& region,
                                                                        const QPoint& globalPosition) = 0;
};

class QFAudioWaveformViewChannelUIView : public QWidget, public NotificationObserver {
public:
    static constexpr double kElementLeft = 19.0;
    static constexpr UInt16 kMaxButtonChannels = 64;
    static constexpr UInt16 kAllChannels = QFAudioWaveformViewChannelUIViewListener::kAllChannels;

    // The strip takes audioWaveformSize as its size, the settings' view window as its display range and the bits
    // of its channel in the settings' mute and solo bitmaps as its buttons' states.
    QFAudioWaveformViewChannelUIView(const QSize& audioWaveformSize, Float32 verticalZoomLevel,
                                     CEditMediaFile* editMediaFile, UInt16 channelIndex,
                                     CAudioDisplaySettings* audioDisplaySettings,
                                     CMediaFileMetadata* mediaFileMetadata, QWidget* parent = nullptr);
    ~QFAudioWaveformViewChannelUIView() override;

    // The registry whose 'PAEW' changes redraw the strips made afterwards; the waveform view hands its own on.
    static void setColorRegistry(CColorRegistry* registry);
    static CColorRegistry* getColorRegistry();

    bool isMuteOn() const { return mMuteOn; }
    bool isSoloOn() const { return mSoloOn; }
    void setMuteOn(bool muteOn);
    void setSoloOn(bool soloOn);

    // Null times break a precondition (fatal path).
    void updateSamplesAddedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration,
                                     const CTimeInfo* newDisplayStartTime, const CTimeInfo* newDisplayDuration);
    void updateSamplesRemovedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration,
                                       const CTimeInfo* newDisplayStartTime, const CTimeInfo* newDisplayDuration);
    void updateSamplesChangedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration);
    void updateViewWindowChangedNewDisplayStartTime(const CTimeInfo& newDisplayStartTime,
                                                    const CTimeInfo& newDisplayDuration);
    void setVerticalZoomLevel(Float32 zoom);

    // The button actions; Option (KeyMap's mask) asks for this strip's state on every channel.
    void toggleMute(UInt32 modifierFlags);
    void toggleSolo(UInt32 modifierFlags);

    UInt16 getChannelIndex() const { return mChannelIndex; }
    CAudioWaveformChannelGUIElement& getElement() const { return *mAudioWaveformChannelGUIElement; }
    // The element's full height when the strip was made.
    double getPreResizeAudioWaveformChannelGUIElementHeight() const
    {
        return mPreResizeAudioWaveformChannelGUIElementHeight;
    }
    // Null for channels from 64 up.
    QFImageButton* getMuteButton() const { return mMuteButton; }
    QFImageButton* getSoloButton() const { return mSoloButton; }

    // Not owned.
    QFAudioWaveformViewChannelUIViewListener* getListener() const { return mListener; }
    void setListener(QFAudioWaveformViewChannelUIViewListener* listener) { mListener = listener; }

    // The two border lines, then the element.
    void draw(DrawContext& context) const;

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    using FSamplesUpdate = void (CAudioWaveformChannelGUIElement::*)(const CTimeInfo&, const CTimeInfo&,
                                                                     const CTimeInfo&, const CTimeInfo&);

    // The element told of samples added or removed (null times break a precondition), then a repaint.
    void updateSamples(FSamplesUpdate update, const CTimeInfo* startTime, const CTimeInfo* duration,
                       const CTimeInfo* newDisplayStartTime, const CTimeInfo* newDisplayDuration);
    QFImageButton* makeButton(const char* toolTipKey, void (QFAudioWaveformViewChannelUIView::*action)(UInt32));
    void updateButtonImages();
    // The element point of a widget point.
    Host::SPoint getElementPoint(const QPointF& point) const;
    bool isInsideWaveform(const Host::SPoint& elementPoint) const;
    bool isInsideWaveformHorizontally(double elementX) const;
    CTimeInfo getTime(UInt64 sample) const;
    UInt64 getSampleOf(const CTimeInfo& time) const;
    UInt64 getTotalSamples() const;
    UInt64 getSampleAt(const Host::SPoint& point, bool snap) const;
    UInt64 getAllChannelsBitmap() const;
    void sendSelection(UInt64 start, UInt64 duration, UInt64 channelBitmap, UInt16 channelCount);
    void handlePress(QMouseEvent* event);
    void mouseClick(const Host::SPoint& point, UInt32 modifiers);
    void mouseDoubleClick(const Host::SPoint& point, UInt32 modifiers);
    void mouseTripleClick(UInt32 modifiers);
    void rightMouseDown(const Host::SPoint& point, const QPoint& globalPosition);
    void mouseDragged(const Host::SPoint& point);
    void mouseDraggedToCurrentSample(UInt64 sample);
    void startAutoScroll();
    void stopAutoScroll();
    void mouseDragAutoScrollTimerProc();
    static void sAutoScrollTimerProc(Host::CRunLoopTimer& timer, void* userData);

    bool mMuteOn = false;
    bool mSoloOn = false;
    CAudioDisplaySettings* mAudioDisplaySettings;
    CEditMediaFile* mEditMediaFile;
    double mPreResizeAudioWaveformChannelGUIElementHeight = 0.0;
    CMediaFileMetadata* mMediaFileMetadata;
    QFAudioWaveformViewChannelUIViewListener* mListener = nullptr;
    std::unique_ptr<Host::CRunLoopTimer> mMouseDragAutoScrollTimer;
    bool mMouseDragUpdatingSelection = false;
    bool mMouseDragTogglingChannel = false;
    CWaveformItemDrag mItemDrag;
    CTimeInfo mMouseDragStartTime;
    CTimeInfo mMouseDragDuration;
    UInt16 mMouseDragChannelCount = 0;
    UInt64 mMouseDragChannelBitmap = 0;
    UInt64 mMouseDragAnchoredSample = 0;
    UInt16 mChannelIndex;
    std::unique_ptr<CAudioWaveformChannelGUIElement> mAudioWaveformChannelGUIElement;
    QFImageButton* mMuteButton = nullptr;
    QFImageButton* mSoloButton = nullptr;
    ClickCounter mClickCounter;
    int mClickCount = 0;
    // The size the element was last given.
    QSize mElementViewSize;
    // The element x of the drag's last move, where auto-scroll looks.
    double mMouseDragElementX = 0.0;
};
