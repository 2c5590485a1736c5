// SIGTERM, SIGINT and SIGHUP end the run as a quit does (the database saved first): the signal handler only
// writes a byte to a pipe, which the main loop reads and then calls the procedure on the main thread.

#pragma once

#include <functional>

class CTerminationSignals {
public:
    // Once, on the main thread, with the toolkit's application made.
    static void install(std::function<void()> onSignal);
};
