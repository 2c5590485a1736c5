// Work over a range of indexes split into runs of neighbouring indexes, done side by side by the caller and up to
// one thread per core it may use (eight at most): a run's objects are made together and lie together in memory,
// and a run is long enough that taking it costs nothing beside its work. For the reading of large documents,
// which would otherwise keep one core busy while the others wait.

#pragma once

#include "BasicTypes.h"

#include <functional>

class CParallelRuns {
public:
    using Body = std::function<void(UInt64 start, UInt64 end)>;

    // Calls body for each run [start, end) of [0, count), runLength long but the last. Returns when every run is
    // done; the first exception a body threw is thrown here, and runs not yet taken are then not done. Fewer
    // threads than runs need, or none at all if none can be made, do the same work.
    static void run(UInt64 count, UInt64 runLength, const Body& body);
};
