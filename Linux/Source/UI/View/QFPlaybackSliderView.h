// The playback position of the current item: a tab on a track, with the position as text on its left. A press
// on the tab drags it; a press elsewhere on the track jumps there. Every press is bracketed by will-change and
// did-change to the listener, with each new position in between. A total time of 0 keeps the tab at the start.

#pragma once

#include "CTimeInfo.h"
#include "GraphicsTypes.h"

#include <QImage>
#include <QWidget>

class DrawContext;
class QFPlaybackSliderView;

class QFPlaybackSliderViewListener {
public:
    virtual ~QFPlaybackSliderViewListener() = default;

    virtual void playbackSliderViewPlayheadWillChange(QFPlaybackSliderView& view) = 0;
    virtual void playbackSliderView(QFPlaybackSliderView& view, const CTimeInfo& changePlaybackTimeTo) = 0;
    virtual void playbackSliderViewPlayheadDidChange(QFPlaybackSliderView& view) = 0;
};

class QFPlaybackSliderView : public QWidget {
public:
    explicit QFPlaybackSliderView(QWidget* parent = nullptr);

    const CTimeInfo& getCurrentTime() const { return mCurrentTime; }
    // A value of the same second count changes nothing.
    void setCurrentTime(const CTimeInfo& time);
    const CTimeInfo& getTotalTime() const { return mTotalTime; }
    void setTotalTime(const CTimeInfo& time);
    // The label's time format; until set, the one of the app-wide time units.
    void setTimeInfoFlags(UInt32 flags);

    // Not owned.
    QFPlaybackSliderViewListener* getListener() const { return mListener; }
    void setListener(QFPlaybackSliderViewListener* listener) { mListener = listener; }

    // Where the active tab stands.
    Host::SRect getTabRect() const;
    void updateCurrentTimeFromMousePoint(const QPointF& point);
    void draw(DrawContext& context) const;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UInt32 getLabelFlags() const;

    bool mIsDraggingKnob = false;
    bool mTimeInfoFlagsSet = false;
    CTimeInfo mCurrentTime;
    CTimeInfo mTotalTime;
    QFPlaybackSliderViewListener* mListener = nullptr;
    UInt32 mTimeInfoFlags = 0;
    QImage mBGImage;
    QImage mTabActiveImage;
    QImage mTabInactiveImage;
};
