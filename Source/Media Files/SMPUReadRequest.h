// How far one pull through a pipeline, or one decode, reads: mode 0 first positions at the time, mode 1 reads on
// after the last read; any other mode is the business of the unit that receives it. Codecs and media files take it
// as well as processing units, so it lives here on its own, without a library behind it.

#pragma once

#include "CTimeInfo.h"

struct SMPUReadRequest {
    enum : SInt32 { kModeSeek = 0, kModeContinue = 1 };

    SInt32 mMode;
    CTimeInfo mTime;

    // Continue from a zero time: what every output unit passes. Made on first use, so static initialisers may
    // use it.
    static const SMPUReadRequest& getDefault()
    {
        static const SMPUReadRequest sDefault{kModeContinue, CTimeInfo()};
        return sDefault;
    }
};
