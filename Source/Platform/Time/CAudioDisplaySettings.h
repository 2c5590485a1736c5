// The editor's display settings of waveforms. The platform layer owns this declaration and defines the app-wide
// time units: the unit in which times are shown ("timeReferenceUnits") and the vertical unit of the waveform
// displays ("audioVerticalUnits"), read from the preferences once at first use and stored at once when set.

#pragma once

#include "BasicTypes.h"

class CAudioDisplaySettings {
public:
    static UInt32 getDefaultHUnits();
    static UInt32 getDefaultVUnits();
    static void setDefaultHUnits(UInt32 units);
    static void setDefaultVUnits(UInt32 units);

    // The time format word (CTimeInfo) of a horizontal unit; showUnits adds unit suffixes where the unit has them.
    static UInt32 getTimeInfoFlagsForHUnits(UInt32 units, UInt8 showUnits);

    // Of the edited file, bit i for channel i: a muted channel is silent, and while any is soloed so is every
    // channel that is not.
    UInt64 mMuteChannelBitmap = 0;
    UInt64 mSoloChannelBitmap = 0;
};
