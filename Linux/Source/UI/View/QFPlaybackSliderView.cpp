/*
 * Turns a playback time into the place of a tab on a track, and mouse positions back into times.
 * Setters from the owner only store and repaint, while a mouse change also goes to the listener.
 * Drawing, hit testing and dragging all work from the current and total times through the geometry
 * helpers, so that the tab is drawn where a press will find it.
 */
#include "QFPlaybackSliderView.h"

#include "CAudioDisplaySettings.h"
#include "CString.h"
#include "PlaybackViewGeometry.h"
#include "Resources.h"

#include <QMouseEvent>

namespace G = PlaybackViewGeometry;

QFPlaybackSliderView::QFPlaybackSliderView(QWidget* parent) :
        QWidget(parent),
        mBGImage(Resources::getImage("PlayControlBG", nullptr)),
        mTabActiveImage(Resources::getImage("PlayControlTabActive", nullptr)),
        mTabInactiveImage(Resources::getImage("PlayControlTabInactive", nullptr))
{
}

void QFPlaybackSliderView::setCurrentTime(const CTimeInfo& time)
{
    // Calls with an unchanged second count cost no repaint.
    if (time.getSecondCount() == mCurrentTime.getSecondCount())
        return;
    mCurrentTime = time;
    update();
}

void QFPlaybackSliderView::setTotalTime(const CTimeInfo& time)
{
    if (time.getSecondCount() == mTotalTime.getSecondCount())
        return;
    mTotalTime = time;
    update();
}

void QFPlaybackSliderView::setTimeInfoFlags(UInt32 flags)
{
    mTimeInfoFlags = flags;
    mTimeInfoFlagsSet = true;
    update();
}

Host::SRect QFPlaybackSliderView::getTabRect() const
{
    // Not above 0 (or not a number): the tab rests at the travel's start.
    double total = mTotalTime.getSecondCount();
    // With a total of 200 seconds and a current time of 50, the ratio is 0.25.
    double ratio = (total > 0.0) ? mCurrentTime.getSecondCount() / total : 0.0;
    return G::imageRect(G::imageX(ratio, mTabActiveImage.width()), mTabActiveImage);
}

void QFPlaybackSliderView::updateCurrentTimeFromMousePoint(const QPointF& point)
{
    // The ratio is not clamped here: a pointer beyond either end of the travel is caught by the
    // comparisons below, which give 0 or the total time.
    auto seconds = (Float32) (G::ratioAt(point.x()) * mTotalTime.getSecondCount());
    // Written as a negation so that a value that is not a number also ends at 0.
    if (!(seconds > 0.0F))
        mCurrentTime = CTimeInfo(0.0F);
    else if (CTimeInfo(seconds) > mTotalTime)
        mCurrentTime = mTotalTime;
    else
        mCurrentTime = CTimeInfo(seconds);
    if (mListener != nullptr)
        mListener->playbackSliderView(*this, mCurrentTime);
    update();
}

UInt32 QFPlaybackSliderView::getLabelFlags() const
{
    if (mTimeInfoFlagsSet)
        return mTimeInfoFlags;
    // Asked anew at each draw, so that the next repaint follows a changed setting as long as no
    // flags were given.
    return CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
}

void QFPlaybackSliderView::draw(DrawContext& context) const
{
    if (isEnabled()) {
        G::drawTrackAndLabel(context, mBGImage,
                             std::string(mCurrentTime.getTimeString(getLabelFlags()).getCString().getBytes()));
        context.drawImage(mTabActiveImage, getTabRect());
    } else {
        G::drawTrackAndLabel(context, mBGImage, "");
        // Disabled, the tab is centred on the travel's start whatever the current time, and the
        // label is empty.
        context.drawImage(mTabInactiveImage,
                          G::imageRect(G::round(G::kTravelStart - 0.5 * mTabInactiveImage.width()), mTabInactiveImage));
    }
}

QSize QFPlaybackSliderView::sizeHint() const
{
    return {(int) G::kTrackX + mBGImage.width(), mBGImage.height()};
}

void QFPlaybackSliderView::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || (event->button() != Qt::LeftButton))
        return;
    if (mListener != nullptr)
        mListener->playbackSliderViewPlayheadWillChange(*this);
    QPointF point = event->position();
    // A press on the tab leaves the time alone until the pointer moves. A press elsewhere jumps
    // once and starts no drag, so that later moves are ignored.
    mIsDraggingKnob = G::contains(getTabRect(), point.x(), point.y());
    if (!mIsDraggingKnob)
        updateCurrentTimeFromMousePoint(point);
}

void QFPlaybackSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (isEnabled() && mIsDraggingKnob)
        updateCurrentTimeFromMousePoint(event->position());
}

void QFPlaybackSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || (event->button() != Qt::LeftButton))
        return;
    mIsDraggingKnob = false;
    if (mListener != nullptr)
        mListener->playbackSliderViewPlayheadDidChange(*this);
}

void QFPlaybackSliderView::paintEvent(QPaintEvent*)
{
    PixelDrawContext context(width(), height());
    draw(context);
    context.paintOnto(this);
}
