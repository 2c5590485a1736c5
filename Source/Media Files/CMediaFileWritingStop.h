// Whether the writing that runs on this thread is to stop: a job that drives writers on threads of its own names,
// for each of them, how to ask for its stop, and a writer whose finishing is long (a copy of all of its audio) asks
// between pieces and answers kMediaFileWritingStoppedError, its output left incomplete. Without a procedure named
// for the thread nothing stops.
//
// Threads: each thread has its own procedure; it is asked on that thread and must be safe to call there.

#pragma once

#include "SError.h"

constexpr SError kMediaFileWritingStoppedError = makeError('MFil', 7);

class CMediaFileWritingStop {
public:
    using FShouldStop = bool (*)(void* userData);

    // The procedure and its data must outlive their use on the thread; null takes them back.
    static void setOnThisThread(FShouldStop shouldStop, void* userData);
    static bool isRequested();
};
