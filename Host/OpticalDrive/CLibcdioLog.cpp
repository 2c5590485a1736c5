/*
 * Hands out one process-wide lock; the first call also installs a handler that discards libcdio's
 * messages.
 */
#include "CLibcdioLog.h"

#include <cdio/logging.h>

namespace Host {

std::unique_lock<std::mutex> CLibcdioLog::lock()
{
    static std::mutex sMutex;
    static const bool sIsQuiet = (cdio_log_set_handler([](cdio_log_level_t, const char*) {}), true);
    (void) sIsQuiet;
    return std::unique_lock<std::mutex>(sMutex);
}

}
