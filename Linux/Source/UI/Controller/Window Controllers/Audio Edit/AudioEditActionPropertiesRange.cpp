/*
 * Keeps a start and a duration consistent while one of them, or the end, is changed. Inside the
 * class the end is exclusive, start plus duration; one sample is added to a typed end and taken
 * off again in getInclusiveEnd. Typed changes read the text, limit it, derive the other values and
 * finish with limitForEmptyFile, while marker picks skip those limits.
 */
#include "AudioEditActionPropertiesRange.h"

namespace {

CTimeInfo sAddedSamples(const CTimeInfo& time, SInt64 count)
{
    CTimeInfo added = time;
    added.addSampleCount(count);
    return added;
}

// The same value 0, in its own unit.
void sSetZero(CTimeInfo& time)
{
    time -= time;
}

} // namespace

CAudioEditActionPropertiesRange::CAudioEditActionPropertiesRange(const CTimeInfo& start, const CTimeInfo& duration,
                                                                 const CTimeInfo& maxDuration) :
        mStartTime(withUsableRate(start, maxDuration)), mDuration(withUsableRate(duration, maxDuration)),
        mMaxDuration(maxDuration)
{
}

CTimeInfo CAudioEditActionPropertiesRange::withUsableRate(const CTimeInfo& time, const CTimeInfo& maxDuration)
{
    CTimeInfo usable = time;
    if (!CTimeInfo::isUsableRate(usable.getSampleRate()))
        usable.setSampleRate(maxDuration.getSampleRate());
    return usable;
}

void CAudioEditActionPropertiesRange::limitToFile(CTimeInfo& time, const CTimeInfo& maxDuration)
{
    // With a file of 1000 samples, a time of 1000 or 1200 becomes 999, the last sample.
    if (time < CTimeInfo::mZero)
        sSetZero(time);
    // Counts do not go below 0, so an empty file gives 0.
    if (time >= maxDuration)
        time = sAddedSamples(withUsableRate(maxDuration, time), -1);
}

void CAudioEditActionPropertiesRange::startChanged(const CString& text, UInt32 timeFormat)
{
    // The old end is taken before the start moves, so that it stays put. From start 100 and
    // duration 50, a typed start of 120 leaves 30 samples, and one of 200 pushes the end to 201
    // for a duration of 1.
    CTimeInfo end = mStartTime + mDuration;
    mStartTime.setTimeFromString(text, timeFormat);
    limitToFile(mStartTime, mMaxDuration);
    if (end <= mStartTime)
        end = sAddedSamples(mStartTime, 1);
    mDuration = end - mStartTime;
    limitForEmptyFile();
}

void CAudioEditActionPropertiesRange::endChanged(const CString& text, UInt32 timeFormat)
{
    CTimeInfo end = mDuration;
    end.setTimeFromString(text, timeFormat);
    // A typed end of 149 is the last sample included, so the exclusive end is 150.
    setEnd(sAddedSamples(end, 1));
    limitForEmptyFile();
}

void CAudioEditActionPropertiesRange::durationChanged(const CString& text, UInt32 timeFormat)
{
    mDuration.setTimeFromString(text, timeFormat);
    CTimeInfo oneSample = CTimeInfo::samples(1, mDuration.getSampleRate());
    if (mDuration < oneSample)
        mDuration = oneSample;
    // A duration that is too long is cut at the end of the file: start 900 and a typed 300 in a
    // file of 1000 give 100.
    setEnd(mStartTime + mDuration);
    limitForEmptyFile();
}

void CAudioEditActionPropertiesRange::setEnd(CTimeInfo end)
{
    if (end <= mStartTime)
        end = sAddedSamples(mStartTime, 1);
    if (end >= mMaxDuration)
        end = mMaxDuration;
    // The start moves only if the file's end has cut the range away: a start of 1000 in a file of
    // 1000 goes back to 999, with duration 1.
    if (mStartTime >= end)
        mStartTime = sAddedSamples(withUsableRate(end, mStartTime), -1);
    mDuration = end - mStartTime;
}

void CAudioEditActionPropertiesRange::limitForEmptyFile()
{
    if (mMaxDuration > CTimeInfo::mZero)
        return;
    sSetZero(mStartTime);
    sSetZero(mDuration);
}

void CAudioEditActionPropertiesRange::startMarkerSelected(const CTimeInfo& markerTime)
{
    CTimeInfo end = mStartTime + mDuration;
    mStartTime = withUsableRate(markerTime, mMaxDuration);
    // Picking 200 as the start of a range ending at 150 gives start 200 and duration 0.
    if (end < mStartTime)
        end = mStartTime;
    mDuration = end - mStartTime;
}

void CAudioEditActionPropertiesRange::endMarkerSelected(const CTimeInfo& markerTime)
{
    CTimeInfo end = withUsableRate(markerTime, mMaxDuration);
    if (mStartTime > end)
        mStartTime = end;
    mDuration = end - mStartTime;
}

CTimeInfo CAudioEditActionPropertiesRange::getInclusiveEnd() const
{
    // An empty range at 200 therefore reports 199, one sample before its start.
    return sAddedSamples(mStartTime + mDuration, -1);
}
