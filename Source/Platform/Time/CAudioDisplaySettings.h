// The view state of one waveform display: which markup is shown, the selection (time range and channels), the
// visible window, the play head, muted and soloed channels, the units of both axes and the snap switches. The edit
// session keeps one, every undo snapshot a copy, and edit-session documents its dictionary form.
//
// The platform layer owns this class, since the media model and the processing units read it, and defines the
// app-wide units: the unit in which times are shown ("timeReferenceUnits") and the vertical unit of the waveform
// displays ("audioVerticalUnits"), read from the preferences once at first use and stored at once when set.
// Times keep the form (samples, frames or seconds) in which they were set. There is no comparison.

#pragma once

#include "CTimeInfo.h"

class CDictionaryX;

class CAudioDisplaySettings {
public:
    static UInt32 getDefaultHUnits();
    static UInt32 getDefaultVUnits();
    static void setDefaultHUnits(UInt32 units);
    static void setDefaultVUnits(UInt32 units);

    // The time format word (CTimeInfo) of a horizontal unit; showUnits adds unit suffixes where the unit has them.
    static UInt32 getTimeInfoFlagsForHUnits(UInt32 units, UInt8 showUnits);

    // Every markup shown, both snaps on, no selection, the app-wide default units.
    CAudioDisplaySettings();
    // A missing key reads as the default of its member; the units as unsigned 16-bit values.
    explicit CAudioDisplaySettings(const CDictionaryX& dictionary);

    // All seventeen keys, the units as their low 16 bits.
    CDictionaryX getDictionary() const;

    bool mDisplayFades = true;
    bool mDisplayLoops = true;
    bool mDisplayMarkers = true;
    // Stepping through regions works only while they are shown.
    bool mDisplayRegions = true;
    CTimeInfo mSelectionStartTime;
    // Zero: no range is selected.
    CTimeInfo mSelectionDuration;
    UInt16 mSelectionChannelCount = 0;
    // Bit n for channel n; channels past the 64th have no bit.
    UInt64 mSelectionChannelBitmap = 0;
    CTimeInfo mViewWindowStartTime;
    CTimeInfo mViewWindowDuration;
    CTimeInfo mPlayHeadCurrentTime;
    // Of the edited file, bit i for channel i: a muted channel is silent, and while any is soloed so is every
    // channel that is not.
    UInt64 mMuteChannelBitmap = 0;
    UInt64 mSoloChannelBitmap = 0;
    // 0 to 8, see getTimeInfoFlagsForHUnits.
    SInt32 mHUnits;
    // Read by the waveform views.
    SInt32 mVUnits;
    bool mSnapToGridEnabled = true;
    bool mSnapToZeroCrossingEnabled = true;
};
