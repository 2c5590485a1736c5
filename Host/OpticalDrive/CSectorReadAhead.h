// Reading a run of sectors ahead of its consumer on a thread of its own, so that the consumer's work on the
// sectors it has (a conversion job encoding and writing them) overlaps the reading of the next ones, as a drive
// read through paranoia needs: paranoia's verification takes most of a rip's time.
//
// The sectors are read one after another from the start, each by one call of the read function, at most a ring's
// capacity ahead of what was taken. The first failure ends the reading: the take that reaches the failed sector
// fails with its error, and every sector before it is still delivered.

#pragma once

#include <cstdint>
#include <functional>

namespace Host {

struct CSectorReadAheadInternals;

class CSectorReadAhead {
public:
    static constexpr uint32_t kSectorBytes = 2352;

    // Reads the next sector of the run into the bytes: 0 or an errno value.
    using FRead = std::function<int(uint8_t* bytes)>;

    // The sectors [start, end), read by the function; capacity is the most read and not yet taken (at least 1).
    CSectorReadAhead(FRead read, uint32_t start, uint32_t end, uint32_t capacity);
    // Stops the reading (after the sector in progress) and waits for it.
    ~CSectorReadAhead();
    CSectorReadAhead(const CSectorReadAhead&) = delete;
    CSectorReadAhead& operator=(const CSectorReadAhead&) = delete;

    // The sector the next take starts at.
    uint32_t getNext() const;
    // The next count sectors into the bytes (count × 2352), waiting for them: 0, the read's error when one of them
    // failed, or EIO for sectors past the end. After a read's failure every take that reaches it fails.
    int take(uint32_t count, uint8_t* bytes);
    // Stops the reading, and waits for it, keeping the sectors read ahead; the next take goes on reading where it
    // stopped. The read function is not called while the run is paused.
    void pause();

private:
    CSectorReadAheadInternals* mInternals;
};

} // namespace Host
