/*
 * Draws a whole sound through a waveform element and turns mouse gestures on it into delegate
 * messages. Setting a track or file builds the element, which from then on supplies the drawing,
 * the sample count and the conversion between points, times and samples. A press goes through the
 * click counter and getElementPoint to the handler for its click count, which reads the current
 * ranges from the display settings and reports new ones to the delegate instead of storing them.
 * The first press leaves an anchor, a selecting flag and perhaps a picked item, which later moves
 * and the release work from. The display settings must be given before the track or file, since
 * the element is built with them.
 */
#include "QFAudioWaveformOverviewView.h"

#include "Assertions.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CNotificationCenter.h"
#include "ColorConversion.h"
#include "DrawContext.h"
#include "KeyMap.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;

// Shared by all overviews and not owned. While it is null the background is clear, and views
// constructed then observe no colour changes.
CColorRegistry* sColorRegistry = nullptr;

const CString kColorChangedNotification("colorRegistryColorChangedNotification");

// The dark edge runs along the left and top, the light one along the right and bottom, so the
// strip looks sunken.
constexpr SDrawColor kDarkEdge{0.2, 0.2, 0.2, 1.0};
constexpr SDrawColor kLightEdge{0.4, 0.4, 0.4, 1.0};

void sLine(DrawContext& context, const SDrawColor& color, double x0, double y0, double x1, double y1)
{
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    context.setAllowsAntialiasing(true);
    context.strokeLines({{x0, y0}, {x1, y1}});
}

// Whether the sample lies inside the stretch that starts at start and covers duration samples.
bool sContains(UInt64 start, UInt64 duration, UInt64 sample)
{
    // Subtracting after the first test avoids start + duration, which could wrap. With start 100
    // and duration 50, sample 149 is inside and 150 is not; a duration of 0 contains nothing.
    return (sample >= start) && (sample - start < duration);
}

using SDelegate = QFAudioWaveformOverviewViewDelegate;
using SStartMessages = CWaveformItemDrag::SStartMessages<SDelegate, QFAudioWaveformOverviewView>;

// The members are in the order fade, loop, marker, region, and the resize table below must keep
// the same order.
constexpr SStartMessages kMoveStarted{&SDelegate::audioWaveformOverviewViewFadeMoveStarted,
        &SDelegate::audioWaveformOverviewViewLoopMoveStarted, &SDelegate::audioWaveformOverviewViewMarkerMoveStarted,
        &SDelegate::audioWaveformOverviewViewRegionMoveStarted};
// Markers have no resize message, hence the null in their place.
constexpr SStartMessages kResizeStarted{&SDelegate::audioWaveformOverviewViewFadeResizeStarted,
        &SDelegate::audioWaveformOverviewViewLoopResizeStarted, nullptr,
        &SDelegate::audioWaveformOverviewViewRegionResizeStarted};

} // namespace

QFAudioWaveformOverviewView::QFAudioWaveformOverviewView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and the hover cursor would
    // never change.
    setMouseTracking(true);
    // Observation starts only here, so the registry has to be set before a view is constructed for
    // that view to follow its colour changes.
    if (sColorRegistry != nullptr)
        registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard, kColorChangedNotification,
                sColorRegistry);
}

// Defined here, where the element's class is complete; the header only declares that class, and
// the unique_ptr needs the full type to delete it.
QFAudioWaveformOverviewView::~QFAudioWaveformOverviewView() = default;

// Only replaces the pointer: existing views are neither registered with the new registry nor
// repainted.
void QFAudioWaveformOverviewView::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

void QFAudioWaveformOverviewView::setupWithAudioDisplaySettings(CAudioDisplaySettings* settings,
                                                                CMediaFileMetadata* metadata, double extraSpacingLeft)
{
    mAudioDisplaySettings = settings;
    mMediaFileMetadata = metadata;
    // The extra 1 is the left edge line, so this is the x at which the waveform begins. An element
    // that already exists is not rebuilt for new spacing.
    mGUISpacingLeft = extraSpacingLeft + 1.0;
}

// Replaces the element with one for the track or, failing that, the file; with both null none is
// left and the view goes blank. The size leaves out the edge lines and the left spacing: a view of
// 400 by 100 with an extra spacing of 10 has mGUISpacingLeft 11 and gets an element of 388 by 98.
// The setters store their source before calling this, because getTime takes the sample rate from
// it.
void QFAudioWaveformOverviewView::makeElement(CAudioTrackMediaInfo* track, CEditMediaFile* file)
{
    mAudioWaveformChannelGUIElement.reset();
    // Remembered so that resizeEvent can pass on the difference from the size the element was made
    // for.
    mElementViewSize = size();
    double elementWidth = width() - mGUISpacingLeft - 1.0;
    double elementHeight = height() - 2.0;
    if (track != nullptr)
        mAudioWaveformChannelGUIElement = std::make_unique<SElement>(track, mAudioDisplaySettings,
                mMediaFileMetadata, SElement::kFlagShadeOutsideViewWindow, elementWidth, elementHeight, 1.0);
    else if (file != nullptr)
        mAudioWaveformChannelGUIElement = std::make_unique<SElement>(file, mAudioDisplaySettings, mMediaFileMetadata,
                -1, SElement::kFlagShadeOutsideViewWindow, elementWidth, elementHeight, 1.0);
    // Has to follow construction, as the total sample count comes from the element itself.
    if (mAudioWaveformChannelGUIElement)
        mAudioWaveformChannelGUIElement->setDisplayRange(getTime(0), getTime(getTotalSamples()));
    update();
}

void QFAudioWaveformOverviewView::setAudioTrackMediaInfo(CAudioTrackMediaInfo* track)
{
    mAudioTrackMediaInfo = track;
    // The other source is cleared because getSampleRate and getDuration prefer a track over a
    // file; at most one of them is set.
    mEditMediaFile = nullptr;
    makeElement(track, nullptr);
}

void QFAudioWaveformOverviewView::setEditMediaFile(CEditMediaFile* file)
{
    mEditMediaFile = file;
    mAudioTrackMediaInfo = nullptr;
    makeElement(nullptr, file);
}

void QFAudioWaveformOverviewView::updateSamplesAddedStartTime(const CTimeInfo* start, const CTimeInfo* duration)
{
    AssertNotNil(start);
    AssertNotNil(duration);
    // The strip shows the whole sound, so the element also gets the full range again, with the
    // duration the track or file reports at this moment.
    if (mAudioWaveformChannelGUIElement)
        mAudioWaveformChannelGUIElement->samplesAdded(*start, *duration, getTime(0), getDuration());
    update();
}

void QFAudioWaveformOverviewView::updateSamplesRemovedStartTime(const CTimeInfo* start, const CTimeInfo* duration)
{
    AssertNotNil(start);
    AssertNotNil(duration);
    if (mAudioWaveformChannelGUIElement)
        mAudioWaveformChannelGUIElement->samplesRemoved(*start, *duration, getTime(0), getDuration());
    update();
}

void QFAudioWaveformOverviewView::updateSamplesChangedStartTime(const CTimeInfo* start, const CTimeInfo* duration)
{
    AssertNotNil(start);
    AssertNotNil(duration);
    // No range is passed, since changed samples leave the length as it was.
    if (mAudioWaveformChannelGUIElement)
        mAudioWaveformChannelGUIElement->samplesChanged(*start, *duration);
    update();
}

// Both times are ignored and the whole strip is repainted.
void QFAudioWaveformOverviewView::updateMediaFileMetadataChangedStartTime(const CTimeInfo&, const CTimeInfo*)
{
    update();
}

// Gives 0 without a source; code that divides by the rate must test for that first.
Float32 QFAudioWaveformOverviewView::getSampleRate() const
{
    if (mAudioTrackMediaInfo != nullptr)
        return mAudioTrackMediaInfo->getSampleRate(false);
    return (mEditMediaFile != nullptr) ? mEditMediaFile->getSampleRate() : 0.0f;
}

CTimeInfo QFAudioWaveformOverviewView::getDuration() const
{
    if (mAudioTrackMediaInfo != nullptr)
        return mAudioTrackMediaInfo->getDuration();
    return (mEditMediaFile != nullptr) ? mEditMediaFile->getDuration() : CTimeInfo();
}

// Used for lengths as well as positions: a length is simply its sample count at the view's rate.
CTimeInfo QFAudioWaveformOverviewView::getTime(UInt64 sample) const
{
    return CTimeInfo(CTimeInfo::kFormatSamples, sample, getSampleRate());
}

UInt64 QFAudioWaveformOverviewView::getTotalSamples() const
{
    return mAudioWaveformChannelGUIElement ? mAudioWaveformChannelGUIElement->getTotalSampleCount() : 0;
}

// Needs an element. The mouse handlers reach this only after getElementPoint has found one.
UInt64 QFAudioWaveformOverviewView::getSampleOf(const CTimeInfo& time) const
{
    return mAudioWaveformChannelGUIElement->getSampleOf(time);
}

void QFAudioWaveformOverviewView::draw(DrawContext& context) const
{
    if (!mAudioWaveformChannelGUIElement)
        return;
    double w = width(), h = height();
    sLine(context, kDarkEdge, 0.5, h + 0.5, 0.5, 0.5);
    sLine(context, kDarkEdge, 0.5, 0.5, w + 0.5, 0.5);
    // Drawn after the dark lines, so the light ones win the two corners they share, top right and
    // bottom left.
    sLine(context, kLightEdge, w - 0.5, 0.0, w - 0.5, h);
    sLine(context, kLightEdge, w, h - 0.5, 0.0, h - 0.5);
    CColor background = (sColorRegistry != nullptr) ?
            sColorRegistry->getCurrentColorSet().getColor(SElement::kColorGroupID, 'Back', CColor::mClear) :
            CColor::mClear;
    context.setFillColor(ColorConversion::toDrawColor(background));
    // The fill covers everything within the edge lines, including the left spacing that the
    // waveform leaves free.
    context.fillRect({1.0, 1.0, w - 2.0, h - 2.0});
    // This origin and size must agree with the size in makeElement and the offset in
    // getElementPoint, or clicks would land on other samples than those drawn under the mouse.
    mAudioWaveformChannelGUIElement->draw(context, {mGUISpacingLeft, 1.0, w - 1.0 - mGUISpacingLeft, h - 2.0});
}

void QFAudioWaveformOverviewView::paintEvent(QPaintEvent*)
{
    // The strip is drawn into a pixel context of the view's size and then painted onto the widget
    // in one go.
    PixelDrawContext context(width(), height());
    draw(context);
    context.paintOnto(this);
}

void QFAudioWaveformOverviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without an element the size need not be recorded, because makeElement takes the current one.
    if (!mAudioWaveformChannelGUIElement || (size() == mElementViewSize))
        return;
    // The element takes differences, not sizes: going from 400 to 450 wide passes 50. The
    // remembered size is updated only afterwards, since the difference is measured from it.
    mAudioWaveformChannelGUIElement->resizeBy(width() - mElementViewSize.width(),
                                              height() - mElementViewSize.height());
    mElementViewSize = size();
}

void QFAudioWaveformOverviewView::handleNotificationWithName(const CString&, const void*, const CDictionary& info)
{
    // Changes in other colour groups are ignored, and so is a notification without a group, which
    // reads as 0.
    if (info.getUInt32(CColorRegistry::mGroupIDKey, 0) == SElement::kColorGroupID)
        update();
}

// The gate for presses and moves: past it the element, the settings and the delegate are known to
// exist, and the handlers use them without further tests. With mGUISpacingLeft 11, the view point
// (111, 41) becomes (100, 40). The frame's left and top belong to it, its right and bottom do not.
bool QFAudioWaveformOverviewView::getElementPoint(const QPointF& point, Host::SPoint& elementPoint) const
{
    if (!mAudioWaveformChannelGUIElement || (mAudioDisplaySettings == nullptr) || (mDelegate == nullptr))
        return false;
    elementPoint = {point.x() - mGUISpacingLeft, point.y() - 1.0};
    Host::SRect frame = mAudioWaveformChannelGUIElement->getFrame();
    return (elementPoint.mX >= frame.mX) && (elementPoint.mX < frame.mX + frame.mWidth) &&
            (elementPoint.mY >= frame.mY) && (elementPoint.mY < frame.mY + frame.mHeight);
}

bool QFAudioWaveformOverviewView::hasViewWindow() const
{
    return mDelegate->implementsViewWindowChanged();
}

UInt64 QFAudioWaveformOverviewView::getSampleAt(const Host::SPoint& point, bool snap) const
{
    return mItemDrag.getSampleAt(*mAudioWaveformChannelGUIElement, point, snap);
}

// Seconds are rounded to the nearest sample, so 1.00001 s at 44100 gives 44100. Negative values
// become 0 before the cast, as converting them to an unsigned type is undefined.
void QFAudioWaveformOverviewView::sendViewWindow(Float64 startSeconds, Float64 durationSeconds)
{
    Float32 rate = getSampleRate();
    auto samples = [rate](Float64 seconds) {
        return (UInt64) std::max(0.0, std::floor(seconds * rate + 0.5));
    };
    mDelegate->audioWaveformOverviewViewViewWindowChanged(*this, getTime(samples(startSeconds)),
            getTime(samples(durationSeconds)));
}

void QFAudioWaveformOverviewView::sendFollowingViewWindow(UInt64 start, UInt64 duration)
{
    Float32 rate = getSampleRate();
    // Written this way round, the test also turns away a rate that is not a number.
    if (!(rate > 0.0f))
        return;
    Float64 startSeconds = (Float64) start / rate, durationSeconds = (Float64) duration / rate;
    Float64 endOfFile = (Float64) getTotalSamples() / rate;
    // The window is 1.3 times the stretch, with 15 percent of its length ahead of it. A stretch
    // from 10 s lasting 10 s gives 8.5 to 21.5 s, or 8.5 to 20 s in a file of 20 s. When the start
    // is held at 0 the length stays: a stretch from 1 s lasting 10 s gives 0 to 13 s.
    auto windowStart = (Float64) std::max(0.0f, (Float32) (startSeconds - 0.15 * durationSeconds));
    auto windowEnd = (Float64) std::min((Float32) (windowStart + 1.3 * durationSeconds), (Float32) endOfFile);
    sendViewWindow(windowStart, windowEnd - windowStart);
}

void QFAudioWaveformOverviewView::handlePress(QMouseEvent* event)
{
    QPointF position = event->position();
    // Counted before any test, so presses outside the waveform or with other buttons reach the
    // counter too. It takes seconds, while Qt's timestamp is in milliseconds.
    int count = mClickCounter.registerClick((double) event->timestamp() / 1000.0, position.x(), position.y(),
            (int) event->button());
    Host::SPoint point{};
    if (!getElementPoint(position, point))
        return;
    UInt32 modifiers = KeyMap::getModifierFlags((int) event->modifiers());
    if (event->button() == Qt::RightButton) {
        rightMouseDown(point, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Kept for mouseMoveEvent, which drags only after a single click. Each press of a series runs
    // its own handler, so mouseClick has already run when a double click arrives; a fourth press
    // does nothing.
    mClickCount = count;
    if (count == 1)
        mouseClick(point, modifiers);
    else if (count == 2)
        mouseDoubleClick(point, modifiers);
    else if (count == 3)
        mouseTripleClick(modifiers);
}

void QFAudioWaveformOverviewView::mousePressEvent(QMouseEvent* event)
{
    handlePress(event);
}

// The platform turns the second press of a double click into this event.
void QFAudioWaveformOverviewView::mouseDoubleClickEvent(QMouseEvent* event)
{
    handlePress(event);
}

void QFAudioWaveformOverviewView::mouseClick(const Host::SPoint& point, UInt32 modifiers)
{
    bool viewWindow = hasViewWindow();
    // Option selects, and without a view window there is nothing else to move, so every press
    // selects. This choice holds until the release unless an item is picked below.
    mMouseDragUpdatingSelection = ((modifiers & KeyMap::kOptionKeyMask) != 0) || !viewWindow;
    mItemDrag.reset();
    // Not snapped, so that items are picked by where the mouse really is.
    UInt64 pressSample = getSampleAt(point, false);
    mMouseDragAnchoredSample = 0;
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;

    if ((modifiers & KeyMap::kShiftKeyMask) != 0) {
        // The far end of the stretch stays.
        UInt64 sample = pressSample;
        UInt64 start = getSampleOf(mMouseDragUpdatingSelection ? settings.mSelectionStartTime :
                settings.mViewWindowStartTime);
        UInt64 duration = getSampleOf(mMouseDragUpdatingSelection ? settings.mSelectionDuration :
                settings.mViewWindowDuration);
        // The nearer end will follow the mouse. For a stretch from 1000 lasting 400, a press at
        // 1100 is before the middle at 1200 and anchors 1400; a press at 1300 anchors 1000.
        mMouseDragAnchoredSample = (sample < start + duration / 2) ? start + duration : start;
    } else {
        // Shift skips this, so extending a stretch never grabs an item.
        mItemDrag.pick(*mAudioWaveformChannelGUIElement, point, pressSample);
        if (mItemDrag.isDraggingItem()) {
            // An item goes before selecting: clearing the flag keeps the selection messages below,
            // and the one at the release, from being sent.
            mMouseDragUpdatingSelection = false;
            mItemDrag.sendStarted(*mDelegate, *this, kMoveStarted, kResizeStarted);
        } else {
            // Read again because a selection snaps its anchor, while the view window uses the
            // exact place.
            mMouseDragAnchoredSample = getSampleAt(point, mMouseDragUpdatingSelection);
            if (!mMouseDragUpdatingSelection)
                centreViewWindowOn(mMouseDragAnchoredSample);
        }
    }
    if (mMouseDragUpdatingSelection && mDelegate->implementsSelectionWillChange()) {
        mDelegate->audioWaveformOverviewViewSelectionWillChange(*this);
        // An empty selection at the anchor, which dragging then extends.
        mDelegate->audioWaveformOverviewViewSelectionChanged(*this, getTime(mMouseDragAnchoredSample), getTime(0));
    }
}

// The view window, its length kept, centred on the sample and kept inside the file.
void QFAudioWaveformOverviewView::centreViewWindowOn(UInt64 sample)
{
    Float32 rate = getSampleRate();
    if (!(rate > 0.0f))
        return;
    Float32 windowDuration = mAudioDisplaySettings->mViewWindowDuration.getSecondCount();
    Float32 endOfFile = (Float32) ((Float64) getTotalSamples() / rate);
    // With a window of 10 s in a file of 60 s, a click at 3 s gives -2, held at 0. A click at 58 s
    // gives 53, which would end at 63, so the start moves back to 50. A window longer than the
    // file starts at 0 and keeps its length.
    Float32 start = std::max(0.0f, (Float32) ((Float64) sample / rate) - windowDuration / 2.0f);
    if (start + windowDuration > endOfFile)
        start = std::max(0.0f, endOfFile - windowDuration);
    sendViewWindow(start, windowDuration);
}

void QFAudioWaveformOverviewView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves outside the waveform are dropped, so a drag that leaves it stays at the last point
    // inside.
    Host::SPoint point{};
    if (!getElementPoint(event->position(), point))
        return;
    if ((event->buttons() & Qt::LeftButton) == 0) {
        CWaveformItemDrag::showHoverCursor(*mAudioWaveformChannelGUIElement, point, *this);
        return;
    }
    // A drag after a double or triple click is ignored, or the slightest movement would replace
    // the range that click had just set.
    if (mClickCount == 1)
        mouseDragged(point);
}

void QFAudioWaveformOverviewView::mouseDragged(const Host::SPoint& point)
{
    bool draggingItem = mItemDrag.isDraggingItem();
    // Items and selections snap; a view window being drawn does not.
    UInt64 sample = getSampleAt(point, draggingItem || mMouseDragUpdatingSelection);
    if (draggingItem) {
        // The item is changed first, so the delegate finds the new values when it is told. Nothing
        // here asks for a repaint.
        mItemDrag.dragTo(*mAudioWaveformChannelGUIElement, sample);
        mDelegate->audioWaveformOverviewViewMediaFileMetadataChanged(*this);
        return;
    }
    UInt64 anchor = mMouseDragAnchoredSample;
    if (mMouseDragUpdatingSelection) {
        UInt64 start = (sample < anchor) ? sample : anchor;
        // To the right the sample under the mouse is included, to the left the anchor is not. From
        // anchor 100, dragging to 110 gives 100 with length 11 and dragging to 90 gives 90 with
        // length 10. On the anchor itself the length is 1.
        UInt64 duration = (sample < anchor) ? anchor - sample : sample - anchor + 1;
        mDelegate->audioWaveformOverviewViewSelectionChanged(*this, getTime(start), getTime(duration));
        if (hasViewWindow())
            sendFollowingViewWindow(start, duration);
    } else if (sample != anchor) {
        // Here both ends are included, so from anchor 100 a drag to 90 gives length 11. An unmoved
        // mouse sends nothing, which keeps the window centred by the press from shrinking to one
        // sample.
        UInt64 start = std::min(sample, anchor);
        UInt64 duration = std::max(sample, anchor) - start + 1;
        mDelegate->audioWaveformOverviewViewViewWindowChanged(*this, getTime(start), getTime(duration));
    }
}

void QFAudioWaveformOverviewView::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is not tested, so a selection also ends when the button is released outside the
    // waveform.
    if ((event->button() != Qt::LeftButton) || !mAudioWaveformChannelGUIElement || (mDelegate == nullptr))
        return;
    if (mMouseDragUpdatingSelection) {
        mDelegate->audioWaveformOverviewViewSelectionDidFinishChanging(*this);
        // Cleared so that the release after a double click, which reports its own end, does not
        // report it again.
        mMouseDragUpdatingSelection = false;
    }
    mItemDrag.showReleaseCursor(*this);
}

void QFAudioWaveformOverviewView::mouseDoubleClick(const Host::SPoint& point, UInt32 modifiers)
{
    CFade* fade = nullptr;
    CLoop* loop = nullptr;
    CMarker* marker = nullptr;
    CRegion* region = nullptr;
    // The name tab of an item opens its properties; elsewhere the click picks a range around the
    // sample.
    if (mAudioWaveformChannelGUIElement->getItemAtPoint(&fade, &loop, &marker, &region, point.mX, point.mY) ==
            SElement::kPartNameTab) {
        if (fade != nullptr)
            mDelegate->audioWaveformOverviewViewShowFadeProperties(*this, *fade);
        else if (loop != nullptr)
            mDelegate->audioWaveformOverviewViewShowLoopProperties(*this, *loop);
        else if (marker != nullptr)
            mDelegate->audioWaveformOverviewViewShowMarkerProperties(*this, *marker);
        else if (region != nullptr)
            mDelegate->audioWaveformOverviewViewShowRegionProperties(*this, *region);
        return;
    }
    bool viewWindow = hasViewWindow();
    bool selecting = ((modifiers & KeyMap::kOptionKeyMask) != 0) || !viewWindow;
    UInt64 sample = getSampleAt(point, false);
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    const CMediaFileMetadata& metadata = *mMediaFileMetadata;
    UInt64 total = getTotalSamples();
    // The whole sound is the answer when no item contains the sample and markers are hidden or
    // absent.
    UInt64 start = 0, duration = total;
    bool found = false;
    // The first match wins, so a fade goes before a loop and a loop before a region, and within
    // one kind the order of the list decides. Kinds that are not displayed are never tried.
    auto tryRange = [&](const CTimeInfo& itemStart, const CTimeInfo& itemDuration) {
        UInt64 first = getSampleOf(itemStart), length = getSampleOf(itemDuration);
        if (!found && sContains(first, length, sample)) {
            start = first;
            duration = length;
            found = true;
        }
    };
    if (settings.mDisplayFades)
        for (UInt32 i = 0; i < metadata.getFades().getCount(); i++)
            tryRange(metadata.getFades().getItemAt(i)->mStartTime, metadata.getFades().getItemAt(i)->mDuration);
    if (settings.mDisplayLoops)
        for (UInt32 i = 0; i < metadata.getLoops().getCount(); i++)
            tryRange(metadata.getLoops().getItemAt(i)->mStartTime, metadata.getLoops().getItemAt(i)->mDuration);
    if (settings.mDisplayRegions)
        for (UInt32 i = 0; i < metadata.getRegions().getCount(); i++)
            tryRange(metadata.getRegions().getItemAt(i)->mStartTime, metadata.getRegions().getItemAt(i)->mDuration);
    if (!found && settings.mDisplayMarkers) {
        // Over an asset the stored marker order stays; the editor's document is sorted in place.
        if (mAudioTrackMediaInfo == nullptr)
            mMediaFileMetadata->sortMarkers();
        std::vector<UInt64> times;
        for (UInt32 i = 0; i < metadata.getMarkers().getCount(); i++)
            times.push_back(getSampleOf(metadata.getMarkers().getItemAt(i)->mTime));
        // The loop below stops at the first later marker, so the times must ascend even where the
        // stored order does not.
        std::sort(times.begin(), times.end());
        UInt64 end = total;
        // Markers cut the sound into stretches, and the one around the sample is taken. With
        // markers at 100 and 500 in 1000 samples, sample 300 gives 100 with length 400, sample 50
        // gives 0 with length 100, and sample 700 gives 500 with length 500.
        for (UInt64 time : times) {
            if (time <= sample)
                start = time;
            else {
                end = time;
                break;
            }
        }
        // Guards the unsigned subtraction, which would wrap to a huge length if the start were
        // past the end.
        duration = (end > start) ? end - start : 0;
    }
    if (selecting) {
        if (mDelegate->implementsSelectionWillChange())
            mDelegate->audioWaveformOverviewViewSelectionWillChange(*this);
        mDelegate->audioWaveformOverviewViewSelectionChanged(*this, getTime(start), getTime(duration));
        mDelegate->audioWaveformOverviewViewSelectionDidFinishChanging(*this);
        // After selecting, the window follows with a margin around the range; without Option,
        // below, it takes exactly the range.
        if (viewWindow)
            sendFollowingViewWindow(start, duration);
    } else if (viewWindow) {
        mDelegate->audioWaveformOverviewViewViewWindowChanged(*this, getTime(start), getTime(duration));
    }
}

// Takes the whole sound: plainly as the view window, with Option as both selection and view
// window, and as the selection alone when the delegate has no view window.
void QFAudioWaveformOverviewView::mouseTripleClick(UInt32 modifiers)
{
    bool viewWindow = hasViewWindow();
    if (((modifiers & KeyMap::kOptionKeyMask) != 0) || !viewWindow)
        mDelegate->audioWaveformOverviewViewSelectionChanged(*this, getTime(0), getTime(getTotalSamples()));
    if (viewWindow)
        mDelegate->audioWaveformOverviewViewViewWindowChanged(*this, getTime(0), getTime(getTotalSamples()));
}

void QFAudioWaveformOverviewView::rightMouseDown(const Host::SPoint& point, const QPoint& globalPosition)
{
    // Only the first item set, in the order below, gets a menu; a press on none of them does
    // nothing.
    CWaveformItemDrag::SItem item = CWaveformItemDrag::findContextualItem(*mAudioWaveformChannelGUIElement,
            *mAudioDisplaySettings, *mMediaFileMetadata, point);
    if (item.mFade != nullptr)
        mDelegate->audioWaveformOverviewViewShowFadeContextualMenu(*this, *item.mFade, globalPosition);
    else if (item.mLoop != nullptr)
        mDelegate->audioWaveformOverviewViewShowLoopContextualMenu(*this, *item.mLoop, globalPosition);
    else if (item.mMarker != nullptr)
        mDelegate->audioWaveformOverviewViewShowMarkerContextualMenu(*this, *item.mMarker, globalPosition);
    else if (item.mRegion != nullptr)
        mDelegate->audioWaveformOverviewViewShowRegionContextualMenu(*this, *item.mRegion, globalPosition);
}

void QFAudioWaveformOverviewView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the mouse is outside, so a cursor set while hovering would
    // otherwise stay.
    setCursor(Qt::ArrowCursor);
}
