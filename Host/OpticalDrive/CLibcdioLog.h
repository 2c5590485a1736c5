// libcdio guards its logging against recursion with one flag that is no thread's own: two threads logging at once
// end the process. The calls that log in their ordinary course (opening a drive or a sheet, paranoia's set-up,
// CD-TEXT, listing the devices, ejecting) run under this lock; reads log only when they fail.

#pragma once

#include <mutex>

namespace Host {

class CLibcdioLog {
public:
    // Held for one call into libcdio; the first also silences libcdio's own handler, which ends the process on an
    // error message (a sheet that does not parse).
    static std::unique_lock<std::mutex> lock();
};

}
