// The whole of a sound in one strip: all channels, its fades, loops, markers and regions, the selection, the play
// head and, shaded, what lies outside the view window. Two kinds of owner: the editor, whose delegate handles the
// view window (a plain click or drag moves or sets it, Option selects), and the asset waveform pane, whose delegate
// has none (every click and drag selects). Drawing and geometry come from a waveform element, made once a track or
// a working file is given; until then the view draws nothing and ignores the mouse.

#pragma once

#include "CTimeInfo.h"
#include "ClickCounter.h"
#include "GraphicsTypes.h"
#include "NotificationObserver.h"
#include "WaveformItemDrag.h"

#include <QWidget>

#include <memory>

class CAudioDisplaySettings;
class CAudioTrackMediaInfo;
class CAudioWaveformChannelGUIElement;
class CColorRegistry;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class DrawContext;
class QFAudioWaveformOverviewView;

// Times are at the view's sample rate. The two first messages are required; the others do nothing unless a
// delegate overrides them, and the two asked about by the implements... calls are sent only when those answer true.
class QFAudioWaveformOverviewViewDelegate {
public:
    virtual ~QFAudioWaveformOverviewViewDelegate() = default;

    virtual void audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView& view, const CTimeInfo& start,
                                                           const CTimeInfo& duration) = 0;
    virtual void audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView& view) = 0;

    // Whether the owner has a view window: then plain gestures move it and Option selects.
    virtual bool implementsViewWindowChanged() const { return false; }
    virtual bool implementsSelectionWillChange() const { return false; }

    virtual void audioWaveformOverviewViewSelectionWillChange(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewSelectionDidFinishChanging(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewViewWindowChanged(QFAudioWaveformOverviewView&, const CTimeInfo&,
                                                            const CTimeInfo&) {}
    virtual void audioWaveformOverviewViewFadeMoveStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewLoopMoveStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewMarkerMoveStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewRegionMoveStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewFadeResizeStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewLoopResizeStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewRegionResizeStarted(QFAudioWaveformOverviewView&) {}
    virtual void audioWaveformOverviewViewShowFadeProperties(QFAudioWaveformOverviewView&, CFade&) {}
    virtual void audioWaveformOverviewViewShowLoopProperties(QFAudioWaveformOverviewView&, CLoop&) {}
    virtual void audioWaveformOverviewViewShowMarkerProperties(QFAudioWaveformOverviewView&, CMarker&) {}
    virtual void audioWaveformOverviewViewShowRegionProperties(QFAudioWaveformOverviewView&, CRegion&) {}
    // The press's position on the screen, for the menu.
    virtual void audioWaveformOverviewViewShowFadeContextualMenu(QFAudioWaveformOverviewView&, CFade&,
                                                                 const QPoint&) {}
    virtual void audioWaveformOverviewViewShowLoopContextualMenu(QFAudioWaveformOverviewView&, CLoop&,
                                                                 const QPoint&) {}
    virtual void audioWaveformOverviewViewShowMarkerContextualMenu(QFAudioWaveformOverviewView&, CMarker&,
                                                                   const QPoint&) {}
    virtual void audioWaveformOverviewViewShowRegionContextualMenu(QFAudioWaveformOverviewView&, CRegion&,
                                                                   const QPoint&) {}
};

class QFAudioWaveformOverviewView : public QWidget, public NotificationObserver {
public:
    explicit QFAudioWaveformOverviewView(QWidget* parent = nullptr);
    ~QFAudioWaveformOverviewView() override;

    // The registry whose 'PAEW' changes redraw every overview, and whose 'Back' fills them.
    static void setColorRegistry(CColorRegistry* registry);

    // Neither is owned; both must be given before a track or a file.
    void setupWithAudioDisplaySettings(CAudioDisplaySettings* settings, CMediaFileMetadata* metadata,
                                       double extraSpacingLeft);
    // Null removes the element.
    void setAudioTrackMediaInfo(CAudioTrackMediaInfo* track);
    void setEditMediaFile(CEditMediaFile* file);
    // Null times break a precondition (fatal path).
    void updateSamplesAddedStartTime(const CTimeInfo* start, const CTimeInfo* duration);
    void updateSamplesRemovedStartTime(const CTimeInfo* start, const CTimeInfo* duration);
    void updateSamplesChangedStartTime(const CTimeInfo* start, const CTimeInfo* duration);
    void updateMediaFileMetadataChangedStartTime(const CTimeInfo& start, const CTimeInfo* durationOrNil);

    Float32 getSampleRate() const;
    CTimeInfo getDuration() const;
    CAudioWaveformChannelGUIElement* getElement() const { return mAudioWaveformChannelGUIElement.get(); }

    // Not owned.
    QFAudioWaveformOverviewViewDelegate* getDelegate() const { return mDelegate; }
    void setDelegate(QFAudioWaveformOverviewViewDelegate* delegate) { mDelegate = delegate; }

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
    void makeElement(CAudioTrackMediaInfo* track, CEditMediaFile* file);
    // The element point of a view point; false when it lies outside the waveform rectangle.
    bool getElementPoint(const QPointF& point, Host::SPoint& elementPoint) const;
    bool hasViewWindow() const;
    CTimeInfo getTime(UInt64 sample) const;
    UInt64 getTotalSamples() const;
    UInt64 getSampleOf(const CTimeInfo& time) const;
    UInt64 getSampleAt(const Host::SPoint& point, bool snap) const;
    // The stretch widened for the view window to follow it, inside the file.
    void sendFollowingViewWindow(UInt64 start, UInt64 duration);
    void sendViewWindow(Float64 startSeconds, Float64 durationSeconds);
    void centreViewWindowOn(UInt64 sample);
    void mouseClick(const Host::SPoint& point, UInt32 modifiers);
    void mouseDoubleClick(const Host::SPoint& point, UInt32 modifiers);
    void mouseTripleClick(UInt32 modifiers);
    void mouseDragged(const Host::SPoint& point);
    void rightMouseDown(const Host::SPoint& point, const QPoint& globalPosition);
    void handlePress(QMouseEvent* event);

    CAudioDisplaySettings* mAudioDisplaySettings = nullptr;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
    std::unique_ptr<CAudioWaveformChannelGUIElement> mAudioWaveformChannelGUIElement;
    CEditMediaFile* mEditMediaFile = nullptr;
    CMediaFileMetadata* mMediaFileMetadata = nullptr;
    double mGUISpacingLeft = 1.0;
    QFAudioWaveformOverviewViewDelegate* mDelegate = nullptr;
    bool mMouseDragUpdatingSelection = false;
    CWaveformItemDrag mItemDrag;
    UInt64 mMouseDragAnchoredSample = 0;
    ClickCounter mClickCounter;
    int mClickCount = 0;
    QSize mElementViewSize;
};
