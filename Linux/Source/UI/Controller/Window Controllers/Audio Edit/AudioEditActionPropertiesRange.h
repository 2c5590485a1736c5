// The time range that the fade, loop and region sheets edit: a start S and a duration D inside a file of duration
// M, kept there while the user types or picks markers. The end shown and typed is inclusive (S + D - 1 sample).
// Typed values are limited to the file and never give an empty range; picked markers are used as they are, so a
// pick past the other end leaves a range of length 0. On an empty file (M = 0) every typed change leaves start 0
// and duration 0. Times without a usable sample rate take the file's, so that one sample is always defined.

#pragma once

#include "CTimeInfo.h"

class CAudioEditActionPropertiesRange {
public:
    CAudioEditActionPropertiesRange(const CTimeInfo& start, const CTimeInfo& duration, const CTimeInfo& maxDuration);

    // Texts are read in the time format; what cannot be read becomes what CTimeInfo makes of it, then is limited.
    void startChanged(const CString& text, UInt32 timeFormat);
    void endChanged(const CString& text, UInt32 timeFormat);
    void durationChanged(const CString& text, UInt32 timeFormat);
    void startMarkerSelected(const CTimeInfo& markerTime);
    void endMarkerSelected(const CTimeInfo& markerTime);

    const CTimeInfo& getStartTime() const { return mStartTime; }
    const CTimeInfo& getDuration() const { return mDuration; }
    CTimeInfo getInclusiveEnd() const;

    // A single time (a marker's) inside the file: from 0 to M - 1 sample, 0 on an empty file.
    static void limitToFile(CTimeInfo& time, const CTimeInfo& maxDuration);
    // The time with the file's sample rate when its own is not usable.
    static CTimeInfo withUsableRate(const CTimeInfo& time, const CTimeInfo& maxDuration);

private:
    // E = S + 1 sample when E is at or before S; E = M when E is at or after M; then S below E and D = E - S.
    void setEnd(CTimeInfo end);
    void limitForEmptyFile();

    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    CTimeInfo mMaxDuration;
};
