/*
 * Finds the fade, loop, marker or region under the pointer and changes its times as the pointer
 * drags it. A drag starts with pick, which remembers the part hit, the item and the starting
 * sample; dragTo then moves the item by its name tab or resizes it by an edge. The times are
 * written straight into the picked item, so it has to stay alive until the drag ends. Positions
 * are handled as samples and kept within bounds before they are stored.
 */
#include "WaveformItemDrag.h"

#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CMediaFileMetadata.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

using SElement = CAudioWaveformChannelGUIElement;

CTimeInfo sTime(const SElement& element, UInt64 sample)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, sample, element.getSampleRate());
}

// A time of the item as a sample inside the file.
SInt64 sSampleInFile(const SElement& element, const CTimeInfo& time)
{
    // The limit is applied while the value is still unsigned, so a huge damaged time can't turn
    // negative in the cast.
    return (SInt64) std::min(element.getSampleOf(time), element.getTotalSampleCount());
}

// The first item of the list whose span holds the sample, its ends included, without overflow for damaged times.
template <typename T> T* sItemHolding(const SElement& element, const TPtrArray<T*>& items, UInt64 sample)
{
    for (T* item : items) {
        UInt64 start = element.getSampleOf(item->mStartTime);
        if ((sample >= start) && (sample - start <= element.getSampleOf(item->mDuration)))
            return item;
    }
    return nullptr;
}

} // namespace

// Checks the displayed kinds in a fixed order: fades, loops, markers, regions. The first hit wins,
// so at most one pointer in the result is set.
CWaveformItemDrag::SItem CWaveformItemDrag::findContextualItem(const SElement& element,
                                                               const CAudioDisplaySettings& settings,
                                                               const CMediaFileMetadata& metadata,
                                                               const Host::SPoint& point)
{
    UInt64 sample = element.getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, (Float32) point.mX);
    SItem item;
    if (settings.mDisplayFades && ((item.mFade = sItemHolding(element, metadata.getFades(), sample)) != nullptr))
        return item;
    if (settings.mDisplayLoops && ((item.mLoop = sItemHolding(element, metadata.getLoops(), sample)) != nullptr))
        return item;
    // A marker has no length, so it is matched by its drawn position, within 1.0 to either side of
    // the point.
    if (settings.mDisplayMarkers)
        for (CMarker* marker : metadata.getMarkers())
            if (std::fabs(element.getXForSample(element.getSampleOf(marker->mTime)) - point.mX) <= 1.0) {
                item.mMarker = marker;
                return item;
            }
    if (settings.mDisplayRegions)
        item.mRegion = sItemHolding(element, metadata.getRegions(), sample);
    return item;
}

// The times a drag changes: a fade's, loop's or region's start and duration, or a marker's time.
struct CWaveformItemDrag::SItemTimes {
    CTimeInfo* mStart = nullptr;
    CTimeInfo* mDuration = nullptr;
};

void CWaveformItemDrag::showHoverCursor(const SElement& element, const Host::SPoint& point, QWidget& view)
{
    SInt32 part = element.getItemAtPoint(nullptr, nullptr, nullptr, nullptr, point.mX, point.mY);
    if (part == SElement::kPartNameTab)
        showGrabCursor(view, false);
    else
        view.setCursor((part == SElement::kPartNone) ? Qt::ArrowCursor : Qt::SizeHorCursor);
}

void CWaveformItemDrag::showGrabCursor(QWidget& view, bool closed)
{
    view.setCursor(closed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void CWaveformItemDrag::reset()
{
    *this = CWaveformItemDrag();
}

void CWaveformItemDrag::pick(const SElement& element, const Host::SPoint& point, UInt64 sample)
{
    // A fade left from an earlier drag would win in getItemTimes over a newly picked loop, so the
    // old state goes first.
    reset();
    mLastSample = sample;
    mPart = element.getItemAtPoint(&mFade, &mLoop, &mMarker, &mRegion, point.mX, point.mY);
}

bool CWaveformItemDrag::isDraggingItem() const
{
    return mPart != SElement::kPartNone;
}

bool CWaveformItemDrag::isMoving() const
{
    return mPart == SElement::kPartNameTab;
}

UInt64 CWaveformItemDrag::getSampleAt(const SElement& element, const Host::SPoint& point, bool snap) const
{
    return element.getSampleAtPoint(snap, mFade, mLoop, mMarker, mRegion, (Float32) point.mX);
}

// Relies on the part that pick stored, so it has to run before reset.
void CWaveformItemDrag::showReleaseCursor(QWidget& view) const
{
    if (isMoving())
        showGrabCursor(view, false);
}

CWaveformItemDrag::SItemTimes CWaveformItemDrag::getItemTimes() const
{
    if (mFade != nullptr)
        return {&mFade->mStartTime, &mFade->mDuration};
    if (mLoop != nullptr)
        return {&mLoop->mStartTime, &mLoop->mDuration};
    if (mRegion != nullptr)
        return {&mRegion->mStartTime, &mRegion->mDuration};
    // A marker has no duration; the null makes move count it as zero and makes resize do nothing.
    if (mMarker != nullptr)
        return {&mMarker->mTime, nullptr};
    return {};
}

void CWaveformItemDrag::dragTo(const SElement& element, UInt64 sample)
{
    // The name tab also counts as dragging an item, so moving has to be tested first.
    if (isMoving())
        move(element, sample);
    else if (isDraggingItem())
        resize(element, sample);
}

void CWaveformItemDrag::move(const SElement& element, UInt64 sample)
{
    SItemTimes times = getItemTimes();
    if (times.mStart == nullptr)
        return;
    auto total = (SInt64) element.getTotalSampleCount();
    SInt64 start = sSampleInFile(element, *times.mStart);
    SInt64 duration = (times.mDuration != nullptr) ? sSampleInFile(element, *times.mDuration) : 0;
    // The difference is signed, so leftward drags work. In a file of 1000 samples, an item at 900
    // lasting 80, dragged from 500 to 600, would reach 1000 and is held at 920. The duration is
    // never above the total, so the upper bound can't fall below 0.
    SInt64 moved = start + ((SInt64) sample - (SInt64) mLastSample);
    *times.mStart = sTime(element, (UInt64) std::clamp<SInt64>(moved, 0, total - duration));
    // Each step counts from the last one, so after being held at an end the item follows as soon
    // as the pointer turns back.
    mLastSample = sample;
}

// Dragging the start edge keeps the end fixed, while the other edge keeps the start. With start
// 100 and duration 50, dragging the end to 180 gives 81, since the sample under the pointer is
// included; a position before the start gives 1.
void CWaveformItemDrag::resize(const SElement& element, UInt64 sample) const
{
    SItemTimes times = getItemTimes();
    if (times.mDuration == nullptr)
        return;
    SInt64 start = sSampleInFile(element, *times.mStart);
    SInt64 end = start + sSampleInFile(element, *times.mDuration);
    auto position = (SInt64) sample;
    if (mPart == SElement::kPartStartEdge) {
        // With the end at 150, position 120 gives start 120 and duration 30, while position 200
        // gives start 149 and duration 1.
        SInt64 newStart = (position >= end) ? std::max<SInt64>(end - 1, 0) : position;
        *times.mStart = sTime(element, (UInt64) newStart);
        *times.mDuration = sTime(element, (UInt64) (end - newStart));
    } else {
        *times.mDuration = sTime(element, (UInt64) std::max<SInt64>(position - start + 1, 1));
    }
}
