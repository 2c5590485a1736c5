// How often a running job may ask its window to show the progress sheet again after a prompt hid it: at most once
// per 0.1 second, so that a job stepping fast does not flood the window with requests. Main thread.

#pragma once

#include "SUniversalTime.h"

struct SShowSheetThrottle {
    static constexpr Float64 kInterval = 0.1;

    // True, with the current time stored, when it is later than the stored time by more than the interval.
    static bool pass(Float64& lastShowSheetTime)
    {
        Float64 now = SUniversalTime::getCurrent();
        if (!(now > lastShowSheetTime + kInterval))
            return false;
        lastShowSheetTime = now;
        return true;
    }
};
