/*
 * Maps a gain to a knob position and back through one table of breakpoints, in which decibels are
 * piecewise linear over the travel. Only the gain is stored: the knob's place, its image and the
 * label are worked out from it at each use. Mouse changes pass through changeGain, which tells the
 * listener, while setGain stores and repaints without telling it.
 */
#include "QFPlaybackVolumeView.h"

#include "CAudioTrackMediaInfo.h"
#include "PlaybackViewGeometry.h"
#include "Resources.h"

#include <QMouseEvent>

#include <algorithm>

namespace G = PlaybackViewGeometry;

namespace {

// The segments' ends: ratio and decibels.
struct SBreakpoint {
    double mRatio;
    double mDecibels;
};
// Both columns must ascend, since the two lookups stop at the first breakpoint above their value,
// and neighbours must differ, since sInterpolate divides by their distance.
constexpr SBreakpoint kBreakpoints[] = {{0.0, -200.0}, {0.04, -60.0}, {0.16, -40.0}, {0.52, -10.0}, {1.0, 10.0}};
constexpr size_t kSegmentCount = std::size(kBreakpoints) - 1;

double sInterpolate(double value, double fromStart, double fromEnd, double toStart, double toEnd)
{
    return toStart + (value - fromStart) * (toEnd - toStart) / (fromEnd - fromStart);
}

} // namespace

QFPlaybackVolumeView::QFPlaybackVolumeView(QWidget* parent) :
        QWidget(parent),
        mBGImage(Resources::getImage("VolumeControlBG", nullptr)),
        mKnobImage(Resources::getImage("VolumeControlKnob", nullptr)),
        mKnobMuteImage(Resources::getImage("VolumeControlKnobMute", nullptr))
{
}

void QFPlaybackVolumeView::setGain(Float32 gain)
{
    mGain = gain;
    update();
}

// A ratio of 0.76 falls in the last segment, from 0.52 to 1.0: -10 + 0.24 * 20 / 0.48 gives 0 dB,
// a gain of 1.
Float32 QFPlaybackVolumeView::gainFromPixelsRatio(double ratio)
{
    // The segment is that of the first breakpoint, in single precision, that the ratio is below.
    size_t segment = kSegmentCount - 1;
    for (size_t index = 1; index < kSegmentCount; index++) {
        if (ratio < (Float32) kBreakpoints[index].mRatio) {
            segment = index - 1;
            break;
        }
    }
    const SBreakpoint& start = kBreakpoints[segment];
    const SBreakpoint& end = kBreakpoints[segment + 1];
    auto decibels = (Float32) sInterpolate(ratio, start.mRatio, end.mRatio, start.mDecibels, end.mDecibels);
    return CAudioTrackMediaInfo::sDecibelsToLevel(decibels, 1.0F);
}

// The inverse of gainFromPixelsRatio: -25 dB lies between -40 and -10, so that 0.16 + 15 * 0.36 /
// 30 gives 0.34.
double QFPlaybackVolumeView::pixelsRatioFromGain() const
{
    Float32 decibels = CAudioTrackMediaInfo::sLevelToDecibels(mGain, 1.0F);
    // Also a gain of 0 (minus infinity) and below (not a number).
    if (!(decibels >= kBreakpoints[0].mDecibels))
        return 0.0;
    for (size_t index = 1; index <= kSegmentCount; index++) {
        const SBreakpoint& start = kBreakpoints[index - 1];
        const SBreakpoint& end = kBreakpoints[index];
        if (decibels < end.mDecibels)
            return sInterpolate(decibels, start.mDecibels, end.mDecibels, start.mRatio, end.mRatio);
    }
    // Gains of 10 dB and more all rest at the travel's end, though mGain keeps its value.
    return 1.0;
}

Host::SRect QFPlaybackVolumeView::getKnobRect() const
{
    return G::imageRect(G::imageX(pixelsRatioFromGain(), mKnobImage.width()), mKnobImage);
}

std::string QFPlaybackVolumeView::getLabel() const
{
    // The exact comparison holds because the bottom of the range gives exactly 0.0, either by the
    // early return or by interpolating from the first breakpoint.
    if (pixelsRatioFromGain() == 0.0)
        return "-∞dB";
    std::string text = CAudioTrackMediaInfo::sGetLevelAsDecibelString(mGain, 1.0F).getCString().getBytes();
    return (mGain > 1.0F) ? "+" + text : text;
}

void QFPlaybackVolumeView::updateGainFromMousePoint(const QPointF& point)
{
    // Without the clamp, a pointer dragged past the end would extrapolate the last segment to
    // gains above 10 dB.
    changeGain(gainFromPixelsRatio(std::clamp(G::ratioAt(point.x()), 0.0, 1.0)));
}

void QFPlaybackVolumeView::changeGain(Float32 gain)
{
    mGain = gain;
    if (mListener != nullptr)
        mListener->playbackVolumeView(*this, mGain);
    update();
}

void QFPlaybackVolumeView::draw(DrawContext& context) const
{
    G::drawTrackAndLabel(context, mBGImage, getLabel());
    context.drawImage((pixelsRatioFromGain() > 0.0) ? mKnobImage : mKnobMuteImage, getKnobRect());
}

QSize QFPlaybackVolumeView::sizeHint() const
{
    return {(int) G::kTrackX + mBGImage.width(), mBGImage.height()};
}

void QFPlaybackVolumeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mIsDraggingKnob = false;
    // With Alt held, a press neither drags nor jumps; the reset waits for the release.
    if (event->modifiers() & Qt::AltModifier)
        return;
    QPointF point = event->position();
    mIsDraggingKnob = G::contains(getKnobRect(), point.x(), point.y());
    if (!mIsDraggingKnob)
        updateGainFromMousePoint(point);
}

void QFPlaybackVolumeView::mouseMoveEvent(QMouseEvent* event)
{
    if (mIsDraggingKnob)
        updateGainFromMousePoint(event->position());
}

void QFPlaybackVolumeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mIsDraggingKnob = false;
    // Alt is read at the release itself, so that pressing it during a drag also ends in the reset.
    if (event->modifiers() & Qt::AltModifier)
        changeGain(1.0F);
}

void QFPlaybackVolumeView::paintEvent(QPaintEvent*)
{
    PixelDrawContext context(width(), height());
    draw(context);
    context.paintOnto(this);
}
